#!/usr/bin/env bash
# Keys bound by their letter in config.txt under other keyboard layouts,
# set with setxkbmap on the test's own X server. With ESC = 81 (Q), the key
# at the place of a US keyboard's Q (X key code 24) ends play under the
# Russian and the Greek layout, whose symbols there are not Latin letters.
# With ESC = 89 (Y), the German layout's own Y (key code 52, where a US
# keyboard has its Z) ends play. Closed, the program ends with code 0.
# Usage: e2e_keyboard_layouts.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"
source "$(dirname "$0")/window_under_test.sh"

command -v setxkbmap >/dev/null || {
  echo "SKIP: setxkbmap is not installed (scripts/deps installs it)"
  exit 77
}

# play_with_esc_bound <code>: the game from a copy of its run folder whose
# Esc is bound to that virtual-key code.
play_with_esc_bound() {
  copy_run_folder "$work/run_$1"
  sed -i "s/^ESC = .*/ESC = $1/" "$work/run_$1/config.txt"
  start_game "$work/run_$1"
  expect_title "opened"
}

# ends_play <layout> <key code>: under the layout, the key held during play
# brings the title screen back.
ends_play() {
  case_name="$1"
  setxkbmap "$1"
  expect_play "started"
  end_play_with "$2"
  expect_title "the key at code $2 held"
}

play_with_esc_bound 81
ends_play ru 24
ends_play gr 24
"$close_window" "$window" || fail "close request not sent"
expect_clean_exit "the window was closed"

setxkbmap us
play_with_esc_bound 89
ends_play de 52
"$close_window" "$window" || fail "close request not sent"
expect_clean_exit "the window was closed"
echo "PASS"
