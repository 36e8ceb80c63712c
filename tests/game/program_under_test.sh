# Sourced by the end-to-end scripts, which run on an X server of their own
# (tests/own_display.sh) and are given: <quillfen in its run folder>
# <the close tool>. Provides the scratch folder, failure reports,
# screenshots, the window manager's close request and the check that the
# program ends cleanly.
program="$(realpath "$1")"
close_window="$(realpath "$2")"
work="$(mktemp -d)"
pid=""
stdout_file="$work/stdout"
stderr_file="$work/stderr"
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Under the asan preset, leaks inside system libraries are not the game's,
# nor is the list of what was suppressed part of its output (the options
# are scripts/test's).
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../lsan.supp"):print_suppressions=0:use_tls=0}"

fail() {
  echo "FAIL${case_name:+ ($case_name)}: $*"
  echo "--- standard output (last lines):"; tail -n 40 "$stdout_file" || true
  echo "--- standard error (last lines):"; tail -n 40 "$stderr_file" || true
  exit 1
}

shot() { import -window root "$work/$1.png"; }

# Mean red, green and blue (0 to 1) of a rectangle of the client area in a
# screenshot: mean_rgb <shot> <x> <y> <width> <height>
mean_rgb() {
  convert "$1" -crop "$4x$5+$((origin_x + $2))+$((origin_y + $3))" +repage \
    -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]' info:
}

# copy_run_folder <folder>: the run folder's files, without the program.
copy_run_folder() {
  mkdir -p "$1"
  (cd "$(dirname "$program")" && tar --exclude=./quillfen -cf - .) | (cd "$1" && tar -xf -)
}

# start_game [folder]: the program from its run folder (or the folder
# given), with SDL's disk driver recording what it plays into
# $work/audio.raw; waits for its window and sets window, origin_x and
# origin_y (the client area's screen position), WIDTH and HEIGHT.
start_game() {
  cd "${1:-$(dirname "$program")}"
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" \
    "$program" >"$stdout_file" 2>"$stderr_file" &
  pid=$!
  await_window
}

# await_window: waits for the program's window and sets window, origin_x and
# origin_y (the client area's screen position), WIDTH and HEIGHT. A search
# is tried again rather than waited on: xdotool dies of an X error when a
# window it walks past goes away (a window manager's own, under it). On a
# busy machine a start under a sanitizer takes long: the wait goes on while
# the program runs, up to 90 s (a case's own limit is 120 s or more).
await_window() {
  window=""
  local deadline=$((SECONDS + 90))
  while [ -z "$window" ] && [ "$SECONDS" -le "$deadline" ]; do
    window="$(xdotool search --onlyvisible --name '^Quillfen!$' 2>/dev/null | head -n 1)" || true
    if [ -z "$window" ]; then
      [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || fail "the program ended before its window showed"
      sleep 0.1
    fi
  done
  [ -n "$window" ] || fail "no window named Quillfen! within 90 s"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  origin_x=$X
  origin_y=$Y
}

# screen_shown <title|play>: a screenshot of the client area shows that
# screen: the title screen by its lit START button (client (440, 200),
# 400 x 100) on a field that is not the play field's colour, the play
# screen by the play field's colour over most of the window.
screen_shown() {
  shot screen
  local field lit
  field="$(convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${origin_x}+${origin_y}" +repage \
    -fuzz 3% -transparent 'rgb(45,45,75)' -alpha extract -format '%[fx:1-mean]' info:)"
  case "$1" in
    title)
      lit="$(convert "$work/screen.png" -crop "400x100+$((origin_x + 440))+$((origin_y + 200))" \
        +repage -colorspace gray -format '%[fx:mean]' info:)"
      awk -v f="$field" -v m="$lit" 'BEGIN { exit !(f < 0.1 && m > 0.4) }' ;;
    play) awk -v f="$field" 'BEGIN { exit !(f > 0.5) }' ;;
  esac
}

# await_screen <title|play> [seconds]: waits until that screen shows, at
# most the seconds given (60 by default: a case's own limit is 120).
await_screen() {
  local deadline=$((SECONDS + ${2:-60}))
  until screen_shown "$1"; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before the $1 screen showed"
    [ "$SECONDS" -le "$deadline" ] || fail "no $1 screen within ${2:-60} s"
    sleep 0.1
  done
}

# await_focus [window]: gives the window (the game's by default) the
# keyboard focus and waits until it has it, so a key sent next reaches it.
await_focus() {
  local target=$((${1:-$window}))
  local deadline=$((SECONDS + 30))
  until [ "$(xdotool getwindowfocus 2>/dev/null)" = "$target" ]; do
    [ "$SECONDS" -le "$deadline" ] || fail "window $target never had the keyboard focus"
    xdotool windowactivate "$target" 2>/dev/null || xdotool windowfocus "$target" 2>/dev/null || true
    sleep 0.1
  done
}

# start_play_holding_shoot: on the title screen at 1280 x 720, START (drawn
# at (640, 250)) clicked until the play screen shows, then Space held down
# in the focused window.
start_play_holding_shoot() {
  await_screen title
  await_focus
  xdotool mousemove --window "$window" 640 250
  local deadline=$((SECONDS + 60))
  until screen_shown play; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended on the title screen"
    [ "$SECONDS" -le "$deadline" ] || fail "no play screen within 60 s of clicking START"
    # A click whose press came before the pointer's move reached the game
    # missed the button: it is given again.
    xdotool mousemove --window "$window" 640 250 click 1
    sleep 0.2
  done
  await_focus
  xdotool keydown space
}

# expect_clean_exit <what ended it> [seconds]: the program ends within that
# many seconds (10 by default), with code 0 and main's final line.
expect_clean_exit() {
  local seconds="${2:-10}"
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "still running $seconds s after $1"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" = 0 ] || fail "exit code $status"
  [ "$(tail -n 1 "$stdout_file")" = "[i] Reached end of main(), de-constructing..." ] ||
    fail "the last line is not the end of main"
}

# expect_small_peak: the program's peak resident memory is below 200 MiB
# (not under a sanitizer, whose shadow memory counts too).
expect_small_peak() {
  case "$(ldd "$program")" in *libasan* | *libtsan*) return 0 ;; esac
  local peak_kib
  peak_kib="$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")"
  [ -n "$peak_kib" ] || fail "no peak memory figure"
  [ "$peak_kib" -lt $((200 * 1024)) ] || fail "peak resident memory $((peak_kib / 1024)) MiB"
}

# expect_quiet <lines>: at most that many lines on standard output and error
# together, besides the two with which SDL's disk driver announces every
# device it opens.
expect_quiet() {
  local lines
  lines=$(cat "$stdout_file" "$stderr_file" | grep -cv '^CRITICAL: .*\(disk i/o audio driver\|Writing to file\)' || true)
  [ "$lines" -le "$1" ] || fail "$lines lines of output"
}
