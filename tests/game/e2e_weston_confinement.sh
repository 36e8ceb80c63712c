#!/usr/bin/env bash
# The game on a Wayland desktop (Weston, the game an X client of Xwayland):
# during play the compositor's cursor, pushed with the mouse past each edge
# of the window, stays on the window; back on the title screen after Esc it
# leaves it. Closed, the program ends with code 0.
# Usage: e2e_weston_confinement.sh <quillfen in its run folder> <close tool>,
# on a Wayland desktop of its own (tests/own_wayland_desktop.sh)
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"
source "$(dirname "$0")/window_under_test.sh"
source "$(dirname "$0")/desktop_under_test.sh"

start_game
wait_for_client "opened" 'cw == 1280 && ch == 720'
expect_title "opened"
expect_play "started"
expect_held "in play"
back_to_title
expect_title "back from play"
expect_free "on the title screen"

"$close_window" "$window" || fail "close request not sent"
expect_clean_exit "the window was closed"
echo "PASS"
