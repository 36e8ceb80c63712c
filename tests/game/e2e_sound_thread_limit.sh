#!/usr/bin/env bash
# A user at the limit of their tasks when the game's sound starts: the
# program runs under task limits a little below what it has on the title
# screen, so that one of them meets its sound threads (the decoder's, the
# mixer's, the sound device's). Whatever the limit refuses, nothing aborts:
# where the title screen shows, START starts play, SHOOT fires, and the
# close request ends the program with code 0 and main's final line; and
# under one of the limits at least, the device's refused thread is told as
# its silence ("[!] Could not open device."). A limit that stops the game
# itself from starting is the start-up refusals' case and is passed over
# here.
#
# The limit counts every task of the user, and root is not held to it: the
# program runs as a user id nobody else uses, from a copy of the program and
# its run folder that any user can reach.
# Usage: e2e_sound_thread_limit.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"
unprivileged="$(realpath "$(dirname "$0")/../unprivileged.sh")"

# A run folder of the case's own, and a folder the user may write into.
shared="$(mktemp -d)"
chmod 755 "$shared"
trap 'cleanup; rm -rf "$shared"' EXIT
copy_run_folder "$shared/run"
cp "$program" "$shared/run/quillfen"
mkdir -m 777 "$shared/out"
stdout_file="$shared/out/stdout"
stderr_file="$shared/out/stderr"

# tasks: the user's tasks now.
tasks() { ps -L -u "$user" --no-headers | wc -l; }

# launch [limit]: the copy, as the user, under the task limit given.
launch() {
  local limit=()
  # (The address sanitizer's leak check needs a thread of its own at exit,
  # which the limit may forbid.)
  [ -n "${1:-}" ] && limit=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    prlimit --nproc="$1")
  rm -f "$shared/out/"*
  (exec "${limit[@]}" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$shared/out/audio.raw" \
    "$unprivileged" --whole-folder "$shared/run/quillfen" >"$stdout_file" 2>"$stderr_file") &
  pid=$!
  user="$("$unprivileged" --user-of "$pid")"
}

# The title screen's tasks without a limit: the game's own and its music's.
launch
await_window
sleep 1
title_tasks="$(tasks)"
"$close_window" "$window" || fail "close request not sent"
expect_clean_exit "the close request" 5

told=0
for limit in $(seq $((title_tasks - 4)) "$title_tasks"); do
  case_name="at most $limit tasks"
  launch "$limit"
  window=""
  for _ in $(seq 300); do
    grep -q '^Error: ' "$stderr_file" 2>/dev/null && break
    window="$(xdotool search --onlyvisible --name '^Quillfen!$' 2>/dev/null | head -n 1)" || true
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "ended before its window showed"
    sleep 0.1
  done
  if grep -q '^Error: ' "$stderr_file"; then
    echo "($case_name: the game itself cannot start: $(grep '^Error: ' "$stderr_file"))"
    kill -9 "$pid"
    wait "$pid" || true
    pid=""
    continue
  fi
  [ -n "$window" ] || fail "no window named Quillfen!"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  origin_x=$X
  origin_y=$Y
  start_play_holding_shoot
  sleep 1.5
  xdotool keyup space
  kill -0 "$pid" 2>/dev/null || fail "the program ended during play"
  "$close_window" "$window" || fail "close request not sent"
  expect_clean_exit "the close request" 5
  if grep -q -F '[!] Could not open device.' "$stdout_file"; then
    told=$((told + 1))
  fi
  echo "($case_name: ended cleanly; $(grep -c -F '[!] Could not open device.' "$stdout_file" || true) refused devices told)"
done
[ "$told" -gt 0 ] || fail "no limit met the sound device's thread (title screen: $title_tasks tasks)"
echo PASS
