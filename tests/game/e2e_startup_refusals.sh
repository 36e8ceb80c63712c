#!/usr/bin/env bash
# Start-up on hostile files and a machine that allows too little: a face
# whose every glyph is refused, no thread to spare for the game, sparse
# configuration files of gigabytes. Each ends in exactly one "Error" box
# with its text, in small memory and with few lines of output; once the
# box's OK is clicked the program ends with code 0 and its final line.
# Usage: e2e_startup_refusals.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"
source "$(dirname "$0")/error_box_case.sh"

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
# thread cannot start. Root is not held to the limit, so the program runs
# as an unprivileged user. (The address sanitizer's leak check needs a
# thread of its own at exit, which the limit forbids too.)
unprivileged="$(printf %q "$(realpath "$(dirname "$0")/../unprivileged.sh")")"
few_processes="env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 prlimit --nproc=1 $unprivileged"
try no_game_thread 'Could not start the game thread' 'true' "$few_processes"
# Sparse files of gigabytes: refused before they are read, with one line.
try huge_config 'Could not load "config.txt"' 'truncate -s 2G config.txt'
try huge_factory 'Could not load "factory.txt"' 'truncate -s 2G factory.txt'
grep -q -F '[!] Config::load: "config.txt" is larger than 32 MiB; it is not read' \
  "$work/huge_config/stdout" || { case_name=huge_config; stdout_file="$work/huge_config/stdout"; fail "no size message"; }
echo "PASS"
