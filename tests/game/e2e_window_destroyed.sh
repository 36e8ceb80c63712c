#!/usr/bin/env bash
# The game's window destroyed by another client (xdotool windowclose), on the
# title screen and during play with the cursor confined: the program takes
# it as the window closed and ends with code 0 and its final line (within
# 30 s: the sanitizers' exit on a busy machine takes seconds), instead of
# drawing on with no window left to end it by.
# Usage: e2e_window_destroyed.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"

case_name="title screen"
start_game
await_screen title
xdotool windowclose "$window"
expect_clean_exit "its window was destroyed" 30
expect_quiet 8

case_name="during play"
start_game
start_play_holding_shoot
xdotool keyup space
xdotool windowclose "$window"
expect_clean_exit "its window was destroyed" 30
expect_quiet 8
echo PASS
