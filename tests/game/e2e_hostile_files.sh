#!/usr/bin/env bash
# Files and surroundings a user or an attacker makes, each in a scratch copy
# of the run folder: ruler lines of '=' above the settings, a picture full
# of compressed text, music damaged after a good start, output into a pipe
# nobody reads. The game runs as usual, in small memory and with few lines
# of output, and ends with code 0 after the close request.
# Usage: e2e_hostile_files.sh <quillfen in its run folder> <close tool>, on an X server of its own
set -euo pipefail

source "$(dirname "$0")/program_under_test.sh"
source "$(dirname "$0")/hostile_case.sh"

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
expect_title_within 20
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
expect_title_within 20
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
expect_title_within 20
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
await_window
launched=$SECONDS
expect_title_within 20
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

echo "PASS"
