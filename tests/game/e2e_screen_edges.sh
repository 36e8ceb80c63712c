#!/usr/bin/env bash
# The game's window partly off the screen, with no window manager: on a
# screen smaller than the window (which opens centred, past the left edge),
# and on a larger one with the window moved past its left and top edges
# before play and during play. Each time the start button starts play, the
# game plays on for 2 s (with the cursor confined to the window's part of
# the screen when play began there), and a close request ends it with code
# 0 and its final line.
# (Confining the cursor asked X for a barrier beyond the screen, which X
# refuses; Xlib's own handler then ended the program with code 1.)
# Usage: e2e_screen_edges.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"
source "$(dirname "$0")/window_under_test.sh"

# move_window <x> <y>: the client area's top-left corner there.
move_window() {
  xdotool windowmove -- "$window" "$1" "$2"
  wait_for_client "moved to ($1, $2)" "cx == $1 && cy == $2"
}

# play_two_seconds <what>: START, 2 s of play with the pointer pushed about
# in the confinement, then Esc back to the title screen.
play_two_seconds() {
  expect_title "$1"
  expect_play "$1"
  local began=$SECONDS
  expect_confined "$1"
  sleep $((2 - (SECONDS - began) > 0 ? 2 - (SECONDS - began) : 0))
  kill -0 "$pid" 2>/dev/null || fail "$1: the program ended during play"
}

start_game
wait_for_client "opened" 'cw == 1280 && ch == 720'
if [ "$screen_width" -lt "$cw" ]; then
  [ "$cx" -lt 0 ] || fail "the window does not reach past the left edge of the ${screen_width}-wide screen"
  play_two_seconds "on a screen smaller than the window"
else
  move_window -300 200
  play_two_seconds "moved past the left edge before play"
  back_to_title
  move_window 200 -150
  play_two_seconds "moved past the top edge before play"
  back_to_title
  move_window 200 200
  play_two_seconds "on the screen"
  move_window -300 200
  expect_field "moved past the left edge during play"
  expect_confined "moved past the left edge during play"
  move_window 200 -150
  expect_field "moved past the top edge during play"
  expect_confined "moved past the top edge during play"
  sleep 2
  kill -0 "$pid" 2>/dev/null || fail "the program ended during play past the screen's edges"
fi

"$close_window" "$window" || fail "close request not sent"
expect_clean_exit "the window was closed"
! grep -q 'X Error of failed request' "$stderr_file" || fail "Xlib's own handler spoke"
echo "PASS"
