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
pipewire_server="$(realpath "$(dirname "$0")/../audio/pipewire_server.sh")"
server="$work/server"
mkdir -p "$server"
status=0
bash "$pipewire_server" start "$server" "$work/log" || status=$?
if [ "$status" = 77 ]; then
  echo "SKIP: no PipeWire server can start here"
  exit 77
fi
[ "$status" = 0 ] || fail "pipewire_server.sh failed"
stop_server() { bash "$pipewire_server" stop "$server"; }
stop_server
trap 'stop_server; cleanup' EXIT

alive() { kill -0 "$pid" 2>/dev/null || fail "the program ended $1"; }
# Seconds of silence at the start of a recording of the sink (16-bit stereo
# at 44100 Hz), or "none" when it holds no sound.
lead_silence() {
  local size
  size="$(stat -c %s "$1")"
  local differ
  differ="$(cmp -n "$size" "$1" /dev/zero 2>/dev/null | awk '{ print $5 }' | tr -d ,)" || true
  [ -n "$differ" ] && awk -v b="$differ" 'BEGIN { printf "%.3f", (b - 1) / 4 / 44100 }' || echo none
}

# restart_mid_music <SDL audio driver>
restart_mid_music() {
  case_name="$1"
  local recorded="$work/$1"
  mkdir -p "$recorded"
  bash "$pipewire_server" start "$server" "$work/log" "$recorded/before.raw" ||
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

  stop_server
  sleep 1.5
  alive "while the server was away"
  bash "$pipewire_server" start "$server" "$work/log" "$recorded/after.raw" ||
    fail "the server did not start again"
  sleep 3
  alive "after the server came back"
  xdotool keyup space
  "$close_window" "$window" || fail "close request not sent"
  expect_clean_exit "the close request" 5
  stop_server

  local back
  back="$(lead_silence "$recorded/after.raw")"
  [ "$back" != none ] || fail "no sound after the server came back"
  awk -v s="$back" 'BEGIN { exit !(s < 1.0) }' || fail "sound back only $back s after the server's return"
  grep -q "ERROR: \(Address\|Leak\|Undefined\|Thread\)Sanitizer\|runtime error:" "$stderr_file" &&
    fail "the sanitizers reported a fault"
  echo "($case_name: sound back $back s after the server's return)"
}

restart_mid_music pipewire
restart_mid_music pulseaudio
echo PASS
