#!/usr/bin/env bash
# Each start-up failure as a user meets it: the built program started from a
# scratch copy of its run folder that lacks one thing shows exactly one
# message box titled "Error" with its text, in small memory; once the box's
# OK is clicked the program ends with code 0 and its final line.
# Usage: e2e_startup_failures.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"
source "$(dirname "$0")/error_box_case.sh"

try no_config 'Could not load "config.txt"' 'rm config.txt'
try no_factory 'Could not load "factory.txt"' 'rm factory.txt'
try no_sounds_section 'Could not load sounds' \
  "sed -i '/^\\[sounds\\]/,\$d' factory.txt"
try missing_texture 'Could not load graphics' 'rm images/ship.png'
grep -q 'Sound::load: Could not find \[sounds\] section' "$work/no_sounds_section/stdout" ||
  { case_name=no_sounds_section; stdout_file="$work/no_sounds_section/stdout"; fail "no [sounds] message"; }
echo "PASS"
