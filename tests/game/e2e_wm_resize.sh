#!/usr/bin/env bash
# The game under a real window manager (Openbox): resized from 1280x720 to
# 1000x700 and back, then dragged past the left edge of the screen. After
# every change the picture fills the window at its new size: the pointer
# over the start button, where the scaled picture draws it, lights it; a
# click on it opens the play screen over the whole window; during play the
# cursor stays confined to the window's part of the screen. Closed, the
# program ends with code 0. Skipped when Openbox cannot start.
# Usage: e2e_wm_resize.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"
source "$(dirname "$0")/window_under_test.sh"

# resize <width> <height>; move <x> <y> (the frame's top-left corner).
resize() { wmctrl -i -r "$window" -e "0,-1,-1,$1,$2"; }
move() { wmctrl -i -r "$window" -e "0,$1,$2,-1,-1"; }

start_window_manager
start_game
wait_for_client "opened" 'cw == 1280 && ch == 720'
expect_title "opened"

resize 1000 700
wait_for_client "resized to 1000x700" 'cw == 1000 && ch == 700'
expect_title "resized to 1000x700"
resize 1280 720
wait_for_client "resized back to 1280x720" 'cw == 1280 && ch == 720'
expect_title "resized back to 1280x720"
expect_play "resized back to 1280x720"
expect_confined "resized back to 1280x720"
back_to_title

move -200 100
wait_for_client "dragged past the left edge" 'cx < 0'
expect_title "dragged past the left edge"
expect_play "dragged past the left edge"
expect_confined "dragged past the left edge"
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the program ended during play past the left edge"

"$close_window" "$window" || fail "close request not sent"
expect_clean_exit "the window was closed"
echo "PASS"
