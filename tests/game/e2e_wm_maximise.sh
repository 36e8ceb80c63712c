#!/usr/bin/env bash
# The game under a real window manager (Openbox) on a screen larger than its
# window: maximised and restored twice on the title screen, then once during
# play. After every change the picture fills the window at its new size: the
# pointer over the start button, where the scaled picture draws it, lights
# it; a click on it opens the play screen over the whole window; during play
# the cursor stays confined to the window where it is now. Closed, the
# program ends with code 0. Skipped when Openbox cannot start.
# Usage: e2e_wm_maximise.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"
source "$(dirname "$0")/window_under_test.sh"

maximise() { wmctrl -i -r "$window" -b "$1,maximized_vert,maximized_horz"; }

start_window_manager
start_game
wait_for_client "opened" 'cw == 1280 && ch == 720'
expect_title "opened"
restored="cw == 1280 && ch == 720 && cx == $cx && cy == $cy"

for round in 1 2; do
  maximise add
  wait_for_client "maximised ($round)" 'cw > 1280 && ch > 720'
  expect_title "maximised ($round)"
  maximise remove
  wait_for_client "restored ($round)" "$restored"
  expect_title "restored ($round)"
  expect_play "restored ($round)"
  expect_confined "restored ($round)"
  back_to_title
done

expect_title "before play"
expect_play "before play"
maximise add
wait_for_client "maximised in play" 'cw > 1280 && ch > 720'
expect_field "maximised in play"
expect_confined "maximised in play"
maximise remove
wait_for_client "restored in play" "$restored"
expect_field "restored in play"
expect_confined "restored in play"
back_to_title
expect_title "back from play"

"$close_window" "$window" || fail "close request not sent"
expect_clean_exit "the window was closed"
echo "PASS"
