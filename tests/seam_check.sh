#!/usr/bin/env bash
# The seam: only the platform layer's sources (win32/src/) know the machine.
# Every other source of the program (the engine's folders, the layer's
# headers and test panel, the asset generator) may include the C++ standard
# library, the project's own headers and the engine's declared dependencies
# (GLEW and GL, FreeType, LodePNG, mpg123, Vorbis and Ogg), and nothing
# else: a header of the machine (SDL, X11, POSIX, the C library's own
# headers such as <malloc.h> or <unistd.h>) fails the check, whatever its
# name. The tests and benchmarks drive the program from outside and are not
# held to it.
#
# Each source is run through the compiler's preprocessor with its own
# compile command, which prints every include directive as it was resolved
# (macros expanded, conditions decided, repeated ones too); the directives
# written in the project's own files are checked.
# Usage: seam_check.sh <source folder> <compile_commands.json> <C++ compiler>
set -u
source_dir=$(realpath "$1")
commands=$2
compiler=$3
[ -f "$commands" ] || { echo "FAIL: no compile commands at $commands"; exit 1; }

# The standard library's own headers: those the compiler finds for <vector>.
stdlib_dir=$(echo '#include <vector>' | "$compiler" -std=c++20 -x c++ -E -H -o /dev/null - 2>&1 |
             awk '/^\. / {print $2; exit}' | xargs dirname)
[ -d "$stdlib_dir" ] || { echo "FAIL: the C++ standard library's headers were not found"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every compile command of a source outside win32/src/, tests/ and bench/,
# one per file: the command (JSON's escapes undone) with its object output
# and compile-only flags replaced by preprocessing to standard output.
awk -v root="$source_dir/" '
  /^  "directory": / { dir = $0; sub(/^  "directory": "/, "", dir); sub(/",$/, "", dir) }
  /^  "command": / { cmd = $0; sub(/^  "command": "/, "", cmd); sub(/",$/, "", cmd) }
  /^  "file": / {
    file = $0; sub(/^  "file": "/, "", file); sub(/",?$/, "", file)
    if (index(file, root) != 1) next
    rel = substr(file, length(root) + 1)
    if (rel ~ /^(win32\/src|tests|bench)\//) next
    gsub(/\\"/, "\"", cmd); gsub(/\\\\/, "\\", cmd)
    if (!sub(/ -o [^ ]+ -c [^ ]+$/, " -E -dI -o - " file, cmd)) { print "UNPARSED " file; next }
    print dir "\t" cmd
  }' "$commands" >"$work/commands"
if grep -q '^UNPARSED ' "$work/commands"; then
  echo "FAIL: compile commands not understood:"
  sed -n 's/^UNPARSED //p' "$work/commands"
  exit 1
fi
count=$(wc -l <"$work/commands")
[ "$count" -gt 0 ] || { echo "FAIL: no source of the program among the compile commands"; exit 1; }

# One source: every include directive written in a project file outside
# win32/src/, as "file<TAB>header" for each one that is no standard,
# project or dependency header. The current file is the one named by the
# latest line marker; a directive's header is judged by its name as
# resolved, which for a project header is a file in the tree.
check_one() {
  local dir=$1 cmd=$2
  # The project's folders on the include path (-I; system ones come as
  # -isystem).
  local project_dirs
  project_dirs=$(grep -o -- ' -I[^ ]*' <<<"$cmd" | sed 's/^ -I//' | grep "^$source_dir/" | tr '\n' ' ')
  (cd "$dir" && bash -c "$cmd" 2>"$work/error.$BASHPID") |
    awk -v root="$source_dir/" -v stdlib="$stdlib_dir/" -v project_dirs="$project_dirs" '
      function project_file(path) {
        return index(path, root) == 1
      }
      function relative(path) {
        path = substr(path, length(root) + 1)
        # The build tree offers the folders through links (headers/<target>/).
        if (match(path, /\/headers\/[^\/]+\//)) path = substr(path, RSTART + RLENGTH)
        return path
      }
      function exists(path,   line) {
        if ((getline line < path) >= 0) { close(path); return 1 }
        return 0
      }
      function allowed(name, quoted, includer,   folder, i) {
        # The C++ standard library: names without extension or folder (the
        # C library by its C++ names, <cstdio>).
        if (name !~ /[.\/]/ && exists(stdlib name)) return 1
        # The engine declared dependencies.
        if (name ~ /^(GL\/|freetype\/|vorbis\/|ogg\/)/) return 1
        if (name ~ /^(ft2build|lodepng|mpg123)\.h$/) return 1
        # The project own headers, found where the compiler looks first: the
        # including file folder (quoted), then the project folders its
        # command names (-I).
        if (quoted) {
          folder = includer; sub(/[^\/]*$/, "", folder)
          if (exists(folder name)) return 1
        }
        for (i = 1; i <= n_dirs; ++i)
          if (exists(dirs[i] "/" name)) return 1
        return 0
      }
      BEGIN {
        n_dirs = split(project_dirs, all, " ")
        for (i = 1; i <= n_dirs; ++i) dirs[i] = all[i]
      }
      /^# [0-9]+ "/ {
        current = $3; gsub(/"/, "", current)
        next
      }
      /^#include(_next)? / {
        if (!project_file(current)) next
        rel = relative(current)
        if (rel ~ /^win32\/src\//) next
        directive = $0; sub(/^#include(_next)? */, "", directive)
        quoted = directive ~ /^"/
        name = directive; gsub(/[<>"]/, "", name); sub(/[ \t].*$/, "", name)
        if (!allowed(name, quoted, root rel)) print rel "\t" directive
      }'
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "ERROR"$'\t'"$(cat "$work/error.$BASHPID")"; }
  rm -f "$work/error.$BASHPID"
}
export -f check_one
export work source_dir stdlib_dir

tr '\n' '\0' <"$work/commands" |
  xargs -0 -P "$(nproc)" -I{} bash -c 'IFS=$'"'"'\t'"'"' read -r d c <<<"$1"; check_one "$d" "$c"' _ {} \
  >"$work/found"

if grep -q '^ERROR' "$work/found"; then
  echo "FAIL: a source could not be preprocessed:"
  grep '^ERROR' "$work/found" | cut -f2-
  exit 1
fi
if [ -s "$work/found" ]; then
  echo "FAIL: headers of the machine included outside win32/src/ (the layer's sources):"
  sort -u "$work/found" | awk -F'\t' '{print "  " $1 " includes " $2}'
  echo "What the engine needs of the machine is a named call of the layer (win32/README.md)."
  exit 1
fi
echo "ok: $count sources include only the standard library, the project's headers and the engine's dependencies"
