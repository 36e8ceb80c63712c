#!/usr/bin/env bash
# A sound device slower to open than the program waits for it: SDL's disk
# driver writing into a FIFO whose reader opens it only seconds after the
# program started. The music is delayed, never lost: once the device
# answers it plays; START starts play, and the close request ends the
# program with code 0 within 5 s.
# Usage: e2e_slow_sound_device.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"

mkfifo "$work/speakers"
cd "$(dirname "$program")"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/speakers" \
  "$program" >"$stdout_file" 2>"$stderr_file" &
pid=$!
# The device's slowness: its reader comes four seconds late (the program
# waits two and a half).
(
  sleep 4
  exec cat "$work/speakers" >"$work/heard.raw"
) &
reader=$!
await_window
# Bytes of sound (not silence) heard so far.
heard() { tr -d '\0' <"$work/heard.raw" 2>/dev/null | wc -c; }
# A second of the music at 44100 Hz in 16-bit stereo, most of its bytes not 0.
enough=$((44100 * 4 / 2))
for _ in $(seq 200); do
  [ "$(heard)" -ge "$enough" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended"
  sleep 0.1
done
[ "$(heard)" -ge "$enough" ] || fail "no music heard once the device answered ($(heard) bytes of sound)"
start_play_holding_shoot
sleep 1
xdotool keyup space
kill -0 "$pid" 2>/dev/null || fail "the program ended during play"
"$close_window" "$window" || fail "close request not sent"
expect_clean_exit "the close request" 5
wait "$reader" || true
echo PASS
