#!/usr/bin/env bash
# Play through a real sound server that goes away and comes back: the built
# program on a private PulseAudio server (tests/audio/pulse_server.sh), START
# clicked and SHOOT held; mid-music the server is stopped and, a moment
# later, started again. The game keeps running throughout, its sound is back
# within a second of the server's return, and the close request ends it
# with code 0. Exit 77 (skipped) where no PulseAudio server can start.
# Usage: e2e_sound_server_restart.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"
server_script="$(realpath "$(dirname "$0")/../audio/pulse_server.sh")"
server_name=PulseAudio
source "$(dirname "$0")/sound_server_case.sh"
start_server_or_skip "$work/log1" "$work/before.raw"

cd "$(dirname "$program")"
SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="unix:$server/native" \
  "$program" >"$stdout_file" 2>"$stderr_file" &
pid=$!
await_window
# The title screen is up once the start button (client (440, 200), 400 x 100)
# is lit; its music plays by then.
lit=0
for _ in $(seq 100); do
  shot title
  lit="$(convert "$work/title.png" -crop "400x100+$((X + 440))+$((Y + 200))" +repage \
    -colorspace gray -format '%[fx:mean]' info:)"
  awk -v m="$lit" 'BEGIN { exit !(m > 0.4) }' && break
  sleep 0.2
done
awk -v m="$lit" 'BEGIN { exit !(m > 0.4) }' || fail "no title screen"
start_play_holding_shoot
xdotool mousemove --window "$window" 640 600
for _ in $(seq 100); do
  [ "$(lead_silence "$work/before.raw")" != none ] && break
  sleep 0.2
done
[ "$(lead_silence "$work/before.raw")" != none ] || fail "no sound reached the server"
sleep 1
alive "before the server stopped"

restart_server_and_close "$work/log2" "$work/after.raw"
echo "PASS (sound back $back s after the server's return)"
