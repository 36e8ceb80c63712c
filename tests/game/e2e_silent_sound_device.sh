#!/usr/bin/env bash
# A sound device that never answers, as a user may have one: SDL's disk
# driver writing into a FIFO that nobody reads, or whose reader stops
# reading and keeps it open, and a sound server that accepts the connection
# and never replies. The game goes on without sound:
# the title screen shows, START starts play, the ship fires with SHOOT held,
# and the close request ends the program with code 0 within 5 s.
# Usage: e2e_silent_sound_device.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"

# Pixels of a client rectangle whose colour passes an awk test on r g b
# (0 to 255): count <shot> <x> <y> <width> <height> <condition>
count() {
  convert "$work/$1.png" -crop "$4x$5+$((origin_x + $2))+$((origin_y + $3))" +repage \
    -format %c histogram:info:- |
    awk '
      { n = $1 + 0; split(substr($2, 2, length($2) - 2), c, ","); r = c[1]; g = c[2]; b = c[3] }
      '"$6"' { total += n }
      END { print total + 0 }'
}
# The play field's colour, each channel within 6.
field_colour='(r >= 39 && r <= 51 && g >= 39 && g <= 51 && b >= 69 && b <= 81)'

# play_without_sound <environment...>: the program from its run folder with
# the environment given; the title screen, START, two seconds of play with
# SHOOT held, then the close request.
play_without_sound() {
  cd "$(dirname "$program")"
  env "$@" "$program" >"$stdout_file" 2>"$stderr_file" &
  pid=$!
  await_window
  local lit=0
  for _ in $(seq 100); do
    shot title
    lit="$(count title 440 200 400 100 'r > 150 && g > 150 && b > 150')"
    [ "$lit" -gt 20000 ] && break
    sleep 0.2
  done
  [ "$lit" -gt 20000 ] || fail "no title screen"
  start_play_holding_shoot
  sleep 2
  xdotool mousemove --window "$window" 640 600
  sleep 0.3
  shot play
  xdotool keyup space
  kill -0 "$pid" 2>/dev/null || fail "the program ended during play"
  [ "$(count play 0 0 1280 720 "$field_colour")" -gt 300000 ] || fail "no play screen after START"
  "$close_window" "$window" || fail "close request not sent"
  expect_clean_exit "the close request" 5
}

case_name="a FIFO nobody reads"
mkfifo "$work/speakers"
play_without_sound SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/speakers"

case_name="a FIFO whose reader stops reading"
mkfifo "$work/stalled"
# Two blocks of the device are read, then the FIFO is held open unread: a
# write stops with the device's stdio stream holding data.
( exec 0<"$work/stalled"; head -c 16384 >/dev/null; exec sleep 600 ) &
reader=$!
play_without_sound SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/stalled"
kill "$reader"

case_name="a sound server that never answers"
if command -v python3 >/dev/null; then
  # Listens and never accepts: the system takes connections into the backlog.
  python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1]); s.listen(16)
print("listening", flush=True)
time.sleep(600)' "$work/silent-server" >"$work/listener" &
  listener=$!
  for _ in $(seq 100); do
    [ -s "$work/listener" ] && break
    sleep 0.05
  done
  play_without_sound SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="unix:$work/silent-server"
  kill "$listener"
else
  echo "SKIP ($case_name): python3 is not installed"
fi
echo PASS
