#!/usr/bin/env bash
# The game on a Wayland desktop (Weston with Xwayland) with SDL_VIDEODRIVER
# set to wayland, as many Wayland users set it for every SDL program: it
# opens its window, shows its title screen, plays and returns to the title
# screen on Esc; closed, it ends with code 0. With no X display at all it
# says so in its own words and ends with code 0.
# Usage: e2e_weston_wayland_driver.sh <quillfen in its run folder> <close tool>,
# on a Wayland desktop of its own (tests/own_wayland_desktop.sh)
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"
source "$(dirname "$0")/window_under_test.sh"
source "$(dirname "$0")/desktop_under_test.sh"

export SDL_VIDEODRIVER=wayland
start_game
wait_for_client "opened" 'cw == 1280 && ch == 720'
expect_title "opened"
expect_play "started"
back_to_title
expect_title "back from play"
"$close_window" "$window" || fail "close request not sent"
expect_clean_exit "the window was closed"

case_name="no X display"
(
  cd "$(dirname "$program")"
  unset DISPLAY
  exec "$program" >"$stdout_file" 2>"$stderr_file"
) &
pid=$!
expect_clean_exit "a start without an X display"
grep -q '^\[!\] No X display to open (DISPLAY is not set)' "$stdout_file" ||
  fail "the program does not say that it found no X display"
echo "PASS"
