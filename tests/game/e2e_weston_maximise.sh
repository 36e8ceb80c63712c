#!/usr/bin/env bash
# The game on a Wayland desktop (Weston, the game an X client of Xwayland),
# maximised and restored during play: after each change the play field
# fills the window at its new size, and the compositor's cursor stays on
# the window. Back on the title screen after Esc, closed, the program ends
# with code 0.
# Usage: e2e_weston_maximise.sh <quillfen in its run folder> <close tool>,
# on a Wayland desktop of its own (tests/own_wayland_desktop.sh)
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"
source "$(dirname "$0")/window_under_test.sh"
source "$(dirname "$0")/desktop_under_test.sh"

maximise() { wmctrl -i -r "$window" -b "$1,maximized_vert,maximized_horz"; }

start_game
wait_for_client "opened" 'cw == 1280 && ch == 720'
expect_title "opened"
restored="cw == 1280 && ch == 720 && cx == $cx && cy == $cy"
expect_play "started"
for round in 1 2; do
  maximise add
  wait_for_client "maximised in play ($round)" 'cw > 1280 && ch > 720'
  expect_field "maximised in play ($round)"
  maximise remove
  wait_for_client "restored in play ($round)" "$restored"
  expect_field "restored in play ($round)"
  expect_held "restored in play ($round)"
done
back_to_title
expect_title "back from play"

"$close_window" "$window" || fail "close request not sent"
expect_clean_exit "the window was closed"
echo "PASS"
