#!/usr/bin/env bash
# A request the X server refuses, as a user on a forwarded X connection
# meets it: the program asks for indirect GL contexts (LIBGL_ALWAYS_INDIRECT),
# which the X server refuses (Xvfb does unless started with +iglx). The
# program tells the refusal in one line of its own, shows one "Error" box
# with "Could not initialise GLEW", and ends with code 0 and its final line
# once the box's OK is clicked; Xlib's own handler, which ends the process,
# never speaks.
# Usage: e2e_x_error.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"

(cd "$(dirname "$program")" &&
  LIBGL_ALWAYS_INDIRECT=1 SDL_AUDIODRIVER=dummy exec "$program" >"$stdout_file" 2>"$stderr_file") &
pid=$!

# The box's geometry WxH+X+Y, waiting for it.
box=""
for _ in $(seq 200); do
  box="$(xwininfo -root -tree | awk '/"Error":/' | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' || true)"
  [ -n "$box" ] && break
  kill -0 "$pid" 2>/dev/null || fail "ended without a box"
  sleep 0.1
done
[ -n "$box" ] || fail "no box within 20 s"
[ "$(echo "$box" | wc -l)" = 1 ] || fail "more than one box: $box"
peak_kib="$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")"

IFS='x+' read -r w h x y <<<"$box"
xdotool mousemove $((x + w / 2)) $((y + h - 27)) click 1
expect_clean_exit "the box was closed"

[ "$(grep -c -F 'Error: Could not initialise GLEW' "$stderr_file")" = 1 ] ||
  fail "the box text is not on standard error once"
! grep -q 'X Error of failed request' "$stderr_file" || fail "Xlib's own handler spoke"
[ "$(grep -c '^\[!\] X error: the display server refused request ' "$stdout_file")" = 1 ] ||
  fail "the refusal is not told in one line"
lines="$(wc -l <"$stdout_file")"
[ "$lines" -le 4 ] || fail "$lines lines of output"
[ "$peak_kib" -lt $((200 * 1024)) ] || fail "peak resident memory $peak_kib KiB"
echo "PASS (peak resident memory $((peak_kib / 1024)) MiB)"
