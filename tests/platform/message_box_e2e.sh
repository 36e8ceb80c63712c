#!/usr/bin/env bash
# The error box as a user meets it: the program fails at start-up and shows
# its box while its window keeps the pointer; the user answers it, or the
# program is killed meanwhile. Either way nothing of the program is left.
# Usage: message_box_e2e.sh <program> <close tool> <answer> [<slot filler>]
#   answer: return, escape, enter (the keypad's), click (on OK), close (the
#   box's close button), sigterm (the program is killed), long (Return on a
#   box whose text is far wider than the screen), full_server (Return on a
#   box shown when the display server had no client slot left for it: the
#   slot filler takes them all once the program's window is up)
set -u
program=$1
close_tool=$2
answer=$3
filler=${4:-}
out=$(mktemp)
err=$(mktemp)
filled=$(mktemp)
go=$(mktemp -u)
trap 'rm -f "$out" "$err" "$filled" "$go"' EXIT

# A session of its own: whatever the program starts stays in it, findable
# after the program itself has gone.
mode=early_error
text="Could not initialise GLEW"
if [ "$answer" = long ]; then
  mode=long_error
  text=$(printf 'W%.0s' $(seq 21840))
fi
[ "$answer" = full_server ] && mode=told_error
QUILLFEN_TEST_MODE=$mode QUILLFEN_TEST_GO=$go setsid "$program" >"$out" 2>"$err" &
pid=$!

fail() {
  echo "FAIL ($answer): $*"
  pkill -KILL -s "$pid" 2>/dev/null
  echo "--- standard output:"; cat "$out"
  echo "--- standard error:"; cat "$err"
  exit 1
}

# The id of the top-level window with exactly this name ("" when none).
window_named() {
  xwininfo -root -tree | awk -v name="\"$1\":" '$2 == name {print $1; exit}'
}

if [ "$answer" = full_server ]; then
  # The program's own connections are made (its window is up); then every
  # slot left is taken, and only then does the program fail.
  for _ in $(seq 200); do
    [ -n "$(window_named 'Quillfen!')" ] && break
    sleep 0.1
  done
  [ -n "$(window_named 'Quillfen!')" ] || fail "no program window"
  "$filler" Error 30 >"$filled" &
  filler_pid=$!
  for _ in $(seq 200); do
    [ -s "$filled" ] && break
    kill -0 "$filler_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ "$(head -n1 "$filled")" = full ] || fail "the display server's client slots were not taken"
  touch "$go"
  # The filler looks for the box through a slot it holds, and gives them all
  # back once it has seen it (or after its 30 s).
  while kill -0 "$filler_pid" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null; then
      kill "$filler_pid"
      fail "the program ended without showing its box"
    fi
    sleep 0.1
  done
  wait "$filler_pid"
  shown=$(sed -n 2p "$filled")
  [ -n "$shown" ] && [ "$shown" != none ] || fail "no message box while the server was full"
fi

box=""
for _ in $(seq 200); do
  box=$(window_named Error)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "no message box"
# Where a user leaves the pointer: over the program's window, beside the box.
xdotool mousemove 100 100 || fail "pointer not moved"
# The box takes the keyboard once it is shown; a key before that is lost.
deadline=$((SECONDS + 30))
until [ "$(xdotool getwindowfocus 2>/dev/null)" = "$((box))" ]; do
  [ "$SECONDS" -le "$deadline" ] || fail "the box never had the keyboard focus"
  sleep 0.1
done

case $answer in
  return|long|full_server) xdotool key Return ;;
  escape) xdotool key Escape ;;
  enter) xdotool key KP_Enter ;;
  click)
    geometry=$(xwininfo -id "$box" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                                          / Width:/ {w=$2} / Height:/ {h=$2}
                                          END {print int(x + w / 2), y + h - 29}')
    xdotool mousemove $geometry click 1 ;;
  close) "$close_tool" "$box" || fail "close request not sent" ;;
  sigterm) kill -TERM "$pid" ;;
  *) fail "unknown answer" ;;
esac

for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program still runs: the box was not answered"
wait "$pid"
status=$?

# Nothing of the program outlives it: no process of its session, no box.
for _ in $(seq 20); do
  pgrep -s "$pid" >/dev/null || break
  sleep 0.1
done
left=$(pgrep -a -s "$pid")
[ -z "$left" ] || fail "left running: $left"
[ -z "$(window_named Error)" ] || fail "the box is still on the screen"

if [ "$answer" = sigterm ]; then
  [ "$status" -eq 143 ] || fail "exit status $status, not the signal's"
else
  [ "$status" -eq 0 ] || fail "exit code $status"
  final=$'\n[i] Reached end of main(), de-constructing...\n'
  [ "$(tail -c ${#final} "$out" | od -An -c)" = "$(printf '%s' "$final" | od -An -c)" ] ||
    fail "standard output does not end with the final line"
fi
expected_err="Error: $text"
# Xlib tells why the box's own connection was refused.
[ "$answer" = full_server ] && expected_err+=$'\nMaximum number of clients reached'
[ "$(cat "$err")" = "$expected_err" ] || fail "standard error is not the box line"
echo "ok ($answer)"
