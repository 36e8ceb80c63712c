#!/usr/bin/env bash
# Play through a real PipeWire server that goes away and comes back: the
# built program on a private PipeWire (tests/audio/pipewire_server.sh), once
# through SDL's PipeWire driver, whose stream just stops when the server
# goes (it never reports the device lost), and once through its PulseAudio
# driver and pipewire-pulse. START clicked and SHOOT held; mid-music the
# server is stopped and, a moment later, started again. The game keeps
# running throughout, its sound is back within a second of the server's
# return, and the close request ends it with code 0. Exit 77 (skipped)
# where no PipeWire server can start.
# Usage: e2e_pipewire_restart.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"
server_script="$(realpath "$(dirname "$0")/../audio/pipewire_server.sh")"
server_name=PipeWire
source "$(dirname "$0")/sound_server_case.sh"
start_server_or_skip "$work/log"
stop_server

# restart_mid_music <SDL audio driver>
restart_mid_music() {
  case_name="$1"
  local recorded="$work/$1"
  mkdir -p "$recorded"
  bash "$server_script" start "$server" "$work/log" "$recorded/before.raw" ||
    fail "the server did not start"
  cd "$(dirname "$program")"
  SDL_AUDIODRIVER="$1" PIPEWIRE_RUNTIME_DIR="$server/runtime" \
    PULSE_SERVER="unix:$server/runtime/pulse/native" \
    "$program" >"$stdout_file" 2>"$stderr_file" &
  pid=$!
  await_window
  for _ in $(seq 100); do
    [ "$(lead_silence "$recorded/before.raw")" != none ] && break
    sleep 0.2
  done
  [ "$(lead_silence "$recorded/before.raw")" != none ] || fail "no sound reached the server"
  start_play_holding_shoot
  xdotool mousemove --window "$window" 640 600
  sleep 1
  alive "before the server stopped"

  restart_server_and_close "$work/log" "$recorded/after.raw"
  echo "($case_name: sound back $back s after the server's return)"
}

restart_mid_music pipewire
restart_mid_music pulseaudio
echo PASS
