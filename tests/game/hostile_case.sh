# Sourced by the end-to-end scripts of hostile set-ups, after
# program_under_test.sh: a scratch copy of the run folder per case, the
# title screen awaited, and the close request.

# new_case <name>: $scratch, a copy of the run folder for the case.
new_case() {
  case_name="$1"
  scratch="$work/$1"
  stdout_file="$scratch/stdout"
  stderr_file="$scratch/stderr"
  copy_run_folder "$scratch"
}

# The top-level window with exactly this name ("" when none). A window that
# goes away while the tree is read fails xwininfo's query: none is seen
# then, and the caller looks again.
window_named() {
  { xwininfo -root -tree 2>/dev/null || true; } | awk -v name="\"$1\":" '$2 == name {print $1; exit}'
}

# expect_title_within <seconds>: the title screen's start button (logical
# (220, 100), 200 x 50, drawn 2x) is lit within that many seconds of the
# launch.
expect_title_within() {
  local deadline=$((launched + $1))
  while [ "$SECONDS" -le "$deadline" ]; do
    shot title
    rgb="$(mean_rgb "$work/title.png" 440 200 400 100)"
    awk -v rgb="$rgb" 'BEGIN { split(rgb, c, " "); exit !(c[1] > 0.3 && c[2] > 0.3 && c[3] > 0.3) }' &&
      return 0
    sleep 0.2
  done
  fail "no title screen within $1 s of the launch"
}

# close_and_expect_exit [seconds]: the window manager's close request, then
# a clean exit with code 0 within that many seconds (10 by default).
close_and_expect_exit() {
  "$close_window" "$window" || fail "close request not sent"
  expect_clean_exit "the close request" "${1:-10}"
  echo "ok: $case_name"
}
