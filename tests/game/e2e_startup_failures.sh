#!/usr/bin/env bash
# Each start-up failure as a user meets it: the built program started from a
# scratch copy of its run folder that lacks one thing shows exactly one
# message box titled "Error" with its text, in small memory; once the box's
# OK is clicked the program ends with code 0 and its final line.
# Usage: e2e_startup_failures.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"

# The geometry WxH+X+Y of every top-level window named "Error", one a line.
error_boxes() {
  xwininfo -root -tree | awk '/"Error":/' | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' || true
}

# try <case name> <box text> <command preparing the scratch folder>
#     [<command the program is started through>]
try() {
  case_name="$1"
  local text="$2"
  local launcher="${4:-}"
  scratch="$work/$case_name"
  stdout_file="$scratch/stdout"
  stderr_file="$scratch/stderr"
  copy_run_folder "$scratch"
  (cd "$scratch" && eval "$3")

  (cd "$scratch" && exec $launcher "$program" >stdout 2>stderr) &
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

try no_config 'Could not load "config.txt"' 'rm config.txt'
try no_factory 'Could not load "factory.txt"' 'rm factory.txt'
try no_sounds_section 'Could not load sounds' \
  "sed -i '/^\\[sounds\\]/,\$d' factory.txt"
try missing_texture 'Could not load graphics' 'rm images/ship.png'
# The font with its unitsPerEm patched to 16: every glyph comes out far too
# large and is refused, and a face without a glyph is no font.
try unusable_font 'Could not load graphics' "perl -e '
  local \$/; my \$face = \"fonts/DejaVuSansMono.ttf\";
  open(my \$in, \"<:raw\", \$face) or die; my \$bytes = <\$in>; close \$in;
  for my \$i (0 .. unpack(\"n\", substr(\$bytes, 4, 2)) - 1) {
    next unless substr(\$bytes, 12 + 16 * \$i, 4) eq \"head\";
    substr(\$bytes, unpack(\"N\", substr(\$bytes, 20 + 16 * \$i, 4)) + 18, 2) = pack(\"n\", 16);
  }
  open(my \$out, \">:raw\", \$face) or die; print \$out \$bytes; close \$out;'"
grep -q -F 'Error: FreeType face has no usable glyph!' "$work/unusable_font/stdout" ||
  { case_name=unusable_font; stdout_file="$work/unusable_font/stdout"; fail "no font message"; }
expect_quiet 6
# No thread may be started (a user allowed a single process): the game
# thread cannot start. Root is not held to the limit, so root starts the
# program as nobody. (The address sanitizer's leak check needs a thread of
# its own at exit, which the limit forbids too.)
few_processes="env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 prlimit --nproc=1"
[ "$(id -u)" = 0 ] && few_processes="setpriv --reuid=65534 --regid=65534 --clear-groups $few_processes"
try no_game_thread 'Could not start the game thread' 'true' "$few_processes"
# Sparse files of gigabytes: refused before they are read, with one line.
try huge_config 'Could not load "config.txt"' 'truncate -s 2G config.txt'
try huge_factory 'Could not load "factory.txt"' 'truncate -s 2G factory.txt'
grep -q -F '[!] Config::load: "config.txt" is larger than 32 MiB; it is not read' \
  "$work/huge_config/stdout" || { case_name=huge_config; stdout_file="$work/huge_config/stdout"; fail "no size message"; }
grep -q 'Sound::load: Could not find \[sounds\] section' "$work/no_sounds_section/stdout" ||
  { case_name=no_sounds_section; stdout_file="$work/no_sounds_section/stdout"; fail "no [sounds] message"; }
echo "PASS"
