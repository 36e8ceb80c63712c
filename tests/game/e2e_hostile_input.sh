#!/usr/bin/env bash
# Hostile set-ups as a user or an attacker makes them, each in a scratch copy
# of the run folder: a resolution far beyond what OpenGL can hold, a 10 MB
# line of '=' in "config.txt", ruler lines of '=' above the settings, a
# picture full of compressed text, music damaged after a good start, output
# into a pipe nobody reads, and a FIFO where the ship's picture should be.
# The program must neither hang nor crash, must answer the user within
# seconds, must keep its memory and its output small, and must leave
# nothing running behind it.
# Usage: e2e_hostile_input.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"

# new_case <name>: $scratch, a copy of the run folder for the case.
new_case() {
  case_name="$1"
  scratch="$work/$1"
  stdout_file="$scratch/stdout"
  stderr_file="$scratch/stderr"
  copy_run_folder "$scratch"
}

# The top-level window with exactly this name ("" when none).
window_named() {
  xwininfo -root -tree | awk -v name="\"$1\":" '$2 == name {print $1; exit}'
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

# A resolution of 2147483647 x 2147483647: every render target is held to
# what the GL can hold, and the game runs and closes as usual.
new_case huge_resolution
sed -i 's/^resolution *=.*/resolution = 2147483647,2147483647/' "$scratch/config.txt"
grep -q '^resolution = 2147483647,2147483647$' "$scratch/config.txt" || fail "no resolution line to change"
launched=$SECONDS
start_game "$scratch"
sleep 3
kill -0 "$pid" 2>/dev/null || fail "ended on its own"
shot huge
rgb="$(mean_rgb "$work/huge.png" 0 0 "$WIDTH" "$HEIGHT")"
awk -v rgb="$rgb" 'BEGIN { split(rgb, c, " "); exit !(c[1] < 0.5 && c[2] < 0.5 && c[3] < 0.5) }' ||
  fail "the window is painted white ($rgb): an incomplete target was composited"
# Three targets of GL's largest size are gigabytes of memory: the thread
# sanitizer's build takes half a minute to give them back.
close_and_expect_exit 60

# A 10 MB line of '=' in "config.txt": the title screen within 5 s.
new_case long_config_line
head -c 10000000 /dev/zero | tr '\0' '=' >>"$scratch/config.txt"
echo >>"$scratch/config.txt"
launched=$SECONDS
start_game "$scratch"
expect_title_within 5
expect_small_peak
close_and_expect_exit

# Ruler lines of 80 '=' above the settings and the asset names, as people
# decorate files: every setting is read, silently, and the title screen
# shows at the window size "config.txt" gives.
new_case ruler_lines
ruler="$(printf '=%.0s' $(seq 80))"
for file in config.txt config.txt factory.txt factory.txt factory.txt; do
  sed -i "1i $ruler" "$scratch/$file"
done
launched=$SECONDS
start_game "$scratch"
expect_title_within 5
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 720 ] || fail "a window of ${WIDTH}x$HEIGHT"
expect_small_peak
close_and_expect_exit
expect_quiet 2

# A 512 x 512 picture of the ship carrying 240 compressed text chunks of
# 4 MiB each (a file of about a megabyte): the game runs, in small memory.
new_case text_chunks
ship="$scratch/images/ship.png"
convert -size 512x512 xc:'#8090a0' "PNG32:$ship"
perl -MCompress::Zlib -e '
  local $/;
  open(my $in, "<:raw", $ARGV[0]) or die; my $png = <$in>; close $in;
  my $text = "k\0\0" . compress("\0" x (4 << 20), 9);
  my $chunk = pack("N", length $text) . "zTXt" . $text;
  $chunk .= pack("N", crc32(substr($chunk, 4)));
  my $end = length($png) - 12;
  open(my $out, ">:raw", $ARGV[0]) or die;
  print $out substr($png, 0, $end), $chunk x 240, substr($png, $end);
  close $out;' "$ship"
[ "$(stat -c %s "$ship")" -lt 2000000 ] || fail "the picture is not small"
launched=$SECONDS
start_game "$scratch"
expect_title_within 10
kill -0 "$pid" 2>/dev/null || fail "ended on its own"
expect_small_peak
close_and_expect_exit
expect_quiet 2

# Music whose frames turn to noise after a good start (2 MB of the music
# with every byte's top bit flipped): it plays on the title screen for
# seconds, and the library adds no lines of its own to the program's few
# (its decode errors run on without line ends; a device for the odd formats
# of false frames may fail to open).
new_case damaged_music
music="$scratch/sounds/music.mp3"
head -c 100000 "$music" >"$work/music.mp3"
for _ in 1 2; do tail -c +100001 "$music" | tr '\000-\377' '\200-\377\000-\177' >>"$work/music.mp3"; done
mv "$work/music.mp3" "$music"
launched=$SECONDS
start_game "$scratch"
expect_title_within 5
sleep 3
kill -0 "$pid" 2>/dev/null || fail "ended on its own"
expect_small_peak
close_and_expect_exit
expect_quiet 10

# Standard output into a pipe whose reader has gone (quillfen | true), with
# a diagnostic at start-up and the final line at the end: the program runs,
# and ends with code 0 after the close request.
new_case closed_pipe
sed -i '/^UP = /d' "$scratch/config.txt"
(cd "$scratch" && exec "$program" 2>"$stderr_file" > >(exit 0)) &
pid=$!
window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Quillfen!$' | head -n 1)" ||
  fail "no window named Quillfen!"
eval "$(xdotool getwindowgeometry --shell "$window")"
origin_x=$X
origin_y=$Y
launched=$SECONDS
expect_title_within 5
"$close_window" "$window" || fail "close request not sent"
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "still running 10 s after the close request"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "exit code $status"
echo "ok: $case_name"

# A FIFO as the ship's picture: "Could not load graphics" within 5 s,
# Escape answers the box, the program ends with code 0, and nothing of it
# (no process of its session, no box) is left.
new_case fifo_as_ship
rm "$scratch/images/ship.png"
mkfifo "$scratch/images/ship.png"
launched=$SECONDS
(cd "$scratch" && exec setsid "$program" >stdout 2>stderr) &
pid=$!
box=""
while [ "$SECONDS" -le $((launched + 5)) ]; do
  box="$(window_named Error)"
  [ -n "$box" ] && break
  kill -0 "$pid" 2>/dev/null || fail "ended without a box"
  sleep 0.1
done
[ -n "$box" ] || fail "no box within 5 s: start-up hangs on the FIFO"
grep -q -F 'Could not load graphics' "$stderr_file" || fail "the box does not say \"Could not load graphics\""
sleep 0.3
xdotool key Escape
session=$pid
expect_clean_exit "Escape on the box"
for _ in $(seq 20); do
  pgrep -s "$session" >/dev/null || break
  sleep 0.1
done
left="$(pgrep -a -s "$session" || true)"
[ -z "$left" ] || fail "left running: $left"
[ -z "$(window_named Error)" ] || fail "the box is still on the screen"
echo "ok: $case_name"
echo "PASS"
