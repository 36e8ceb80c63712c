# Sourced by the end-to-end scripts of start-up failures, after
# program_under_test.sh: one case is the program started from a scratch copy
# of its run folder, changed for the case, until its one "Error" box is
# answered with OK.

# The geometry WxH+X+Y of every top-level window named "Error", one a line.
error_boxes() {
  xwininfo -root -tree | awk '/"Error":/' | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' || true
}

# try <case name> <box text> <command preparing the scratch folder>
#     [<command the program is started through, words quoted for the shell>]
try() {
  case_name="$1"
  local text="$2"
  local launcher="${4:-}"
  scratch="$work/$case_name"
  stdout_file="$scratch/stdout"
  stderr_file="$scratch/stderr"
  copy_run_folder "$scratch"
  (cd "$scratch" && eval "$3")

  (cd "$scratch" && eval "exec $launcher \"\$program\" >stdout 2>stderr") &
  pid=$!
  local boxes=""
  for _ in $(seq 200); do
    boxes="$(error_boxes)"
    [ -n "$boxes" ] && break
    kill -0 "$pid" 2>/dev/null || fail "ended without a box"
    sleep 0.1
  done
  [ -n "$boxes" ] || fail "no box within 20 s"
  expect_small_peak
  sleep 0.5
  boxes="$(error_boxes)"
  [ "$(echo "$boxes" | wc -l)" = 1 ] || fail "more than one box: $boxes"

  # The box's OK button, centred near its bottom edge.
  local w h x y
  IFS='x+' read -r w h x y <<<"$boxes"
  xdotool mousemove $((x + w / 2)) $((y + h - 27)) click 1

  expect_clean_exit "the box was closed"
  # The layer writes each box's text to standard error as well.
  [ "$(grep -c -F -- "$text" "$scratch/stderr")" = 1 ] || fail "the box text \"$text\" not once"
  [ -z "$(error_boxes)" ] || fail "a box is left"
  echo "ok: $case_name"
}
