# What the cases that play through a private sound server which goes away
# and comes back share. Sourced after program_under_test.sh, with
# server_script (tests/audio/pulse_server.sh or pipewire_server.sh) and
# server_name (for the skip message) set; the server's folder is $server.

server="$work/server"
mkdir -p "$server"

stop_server() { bash "$server_script" stop "$server"; }

# start_server_or_skip <log> [recording]: the server, or the case skipped
# (exit 77) where none can start here; stopped when the case ends.
start_server_or_skip() {
  local status=0
  bash "$server_script" start "$server" "$@" || status=$?
  if [ "$status" = 77 ]; then
    echo "SKIP: no $server_name server can start here"
    exit 77
  fi
  [ "$status" = 0 ] || fail "$(basename "$server_script") failed"
  trap 'stop_server; cleanup' EXIT
}

alive() { kill -0 "$pid" 2>/dev/null || fail "the program ended $1"; }

# Seconds of silence at the start of a recording of the sink (16-bit stereo
# at 44100 Hz), or "none" when it holds no sound.
lead_silence() {
  local size
  size="$(stat -c %s "$1")"
  local differ
  differ="$(cmp -n "$size" "$1" /dev/zero 2>/dev/null | awk '{ print $5 }' | tr -d ,)" || true
  [ -n "$differ" ] && awk -v b="$differ" 'BEGIN { printf "%.3f", (b - 1) / 4 / 44100 }' || echo none
}

# restart_server_and_close <log> <recording>: with the game in play, SHOOT
# held, the server is stopped and, a moment later, started again recording
# into the file given; the game keeps running throughout and the close
# request ends it with code 0. Sets back: the seconds of silence the
# recording starts with, which must be under one, and no sanitizer may have
# reported a fault.
restart_server_and_close() {
  stop_server
  sleep 1.5
  alive "while the server was away"
  bash "$server_script" start "$server" "$1" "$2" || fail "the server did not start again"
  sleep 3
  alive "after the server came back"
  xdotool keyup space
  "$close_window" "$window" || fail "close request not sent"
  expect_clean_exit "the close request" 5
  stop_server

  back="$(lead_silence "$2")"
  [ "$back" != none ] || fail "no sound after the server came back"
  awk -v s="$back" 'BEGIN { exit !(s < 1.0) }' || fail "sound back only $back s after the server's return"
  if grep -q "ERROR: \(Address\|Leak\|Undefined\|Thread\)Sanitizer\|runtime error:" "$stderr_file"; then
    fail "the sanitizers reported a fault"
  fi
}
