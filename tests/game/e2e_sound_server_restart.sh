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
pulse_server="$(realpath "$(dirname "$0")/../audio/pulse_server.sh")"
server="$work/server"
mkdir -p "$server"
status=0
bash "$pulse_server" start "$server" "$work/log1" "$work/before.raw" || status=$?
if [ "$status" = 77 ]; then
  echo "SKIP: no PulseAudio server can start here"
  exit 77
fi
[ "$status" = 0 ] || fail "pulse_server.sh failed"
stop_server() { bash "$pulse_server" stop "$server"; }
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

stop_server
sleep 1.5
alive "while the server was away"
bash "$pulse_server" start "$server" "$work/log2" "$work/after.raw" || fail "the server did not start again"
sleep 3
alive "after the server came back"
xdotool keyup space
"$close_window" "$window" || fail "close request not sent"
expect_clean_exit "the close request" 5
stop_server

back="$(lead_silence "$work/after.raw")"
[ "$back" != none ] || fail "no sound after the server came back"
awk -v s="$back" 'BEGIN { exit !(s < 1.0) }' || fail "sound back only $back s after the server's return"
grep -q "ERROR: \(Address\|Leak\|Undefined\|Thread\)Sanitizer\|runtime error:" "$stderr_file" &&
  fail "the sanitizers reported a fault"
echo "PASS (sound back $back s after the server's return)"
