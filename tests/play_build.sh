#!/usr/bin/env bash
# What scripts/play builds before the window opens: the targets its build
# line names need the program and every file of its run folder, and nothing
# of the tests or benchmarks (a player waited for every test target once).
# Usage: play_build.sh <source folder> <build folder> <ninja>
set -euo pipefail
source_dir="$1"
build_dir="$2"
ninja="$3"

fail() {
  echo "FAIL: $*"
  exit 1
}

# The words after the preset on scripts/play's call of scripts/build.
read -r -a targets < <(awk '$1 == "scripts/build" { for (i = 3; i <= NF; ++i) printf "%s ", $i }
  END { print "" }' "$source_dir/scripts/play")
[ "${#targets[@]}" -gt 0 ] || fail "scripts/play builds every target (no target named after the preset)"

# One path a line; ninja quotes for the shell a path that needs it (a
# checkout under a folder with a space in its name).
inputs="$("$ninja" -C "$build_dir" -t inputs "${targets[@]}" |
  sed -e "/^'.*'\$/ { s/^'//; s/'\$//; s/'\\\\''/'/g }")"

"$ninja" -C "$build_dir" -t commands "${targets[@]}" | grep -qE -- '-o run/quillfen( |$)' ||
  fail "building ${targets[*]} does not link the program into its run folder"

# Tests' and benchmarks' sources and objects (under tests/ or bench/ of the
# source or build folder, wherever those lie) and their libraries.
extra="$(sed -e "s|^$source_dir/||" -e "s|^$build_dir/||" <<<"$inputs" |
  grep -E '^(tests|bench)/|/lib(gtest|gmock|benchmark)[^/]*$' | head -n 5 || true)"
[ -z "$extra" ] || fail "building ${targets[*]} builds test or benchmark code too, such as:
$extra"

missing=""
while IFS= read -r asset; do
  grep -qxF "$asset" <<<"$inputs" || missing+="$asset"$'\n'
done < <(find "$source_dir/assets" -type f | sort)
[ -z "$missing" ] || fail "building ${targets[*]} leaves out of the run folder:
$missing"

echo "PASS: ${targets[*]} needs the program and its run folder only ($(wc -l <<<"$inputs") inputs)"
