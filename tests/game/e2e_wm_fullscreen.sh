#!/usr/bin/env bash
# The game under a real window manager (Openbox): made fullscreen and back
# on the title screen, then once during play. After every change the
# picture fills the window at its new size: the pointer over the start
# button, where the scaled picture draws it, lights it; a click on it opens
# the play screen over the whole window; during play the cursor stays
# confined to the window where it is now. Closed, the program ends with
# code 0. Skipped when Openbox cannot start.
# Usage: e2e_wm_fullscreen.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"
source "$(dirname "$0")/window_under_test.sh"

fullscreen() { wmctrl -i -r "$window" -b "$1,fullscreen"; }

start_window_manager
start_game
screen_size
wait_for_client "opened" 'cw == 1280 && ch == 720'
expect_title "opened"
restored="cw == 1280 && ch == 720 && cx == $cx && cy == $cy"
whole_screen="cx == 0 && cy == 0 && cw == $screen_width && ch == $screen_height"

fullscreen add
wait_for_client "fullscreen" "$whole_screen"
expect_title "fullscreen"
fullscreen remove
wait_for_client "back from fullscreen" "$restored"
expect_title "back from fullscreen"
expect_play "back from fullscreen"
expect_confined "back from fullscreen"

fullscreen add
wait_for_client "fullscreen in play" "$whole_screen"
expect_field "fullscreen in play"
expect_confined "fullscreen in play"
fullscreen remove
wait_for_client "back from fullscreen in play" "$restored"
expect_field "back from fullscreen in play"
expect_confined "back from fullscreen in play"
back_to_title
expect_title "back from play"

"$close_window" "$window" || fail "close request not sent"
expect_clean_exit "the window was closed"
echo "PASS"
