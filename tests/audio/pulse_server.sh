#!/usr/bin/env bash
# A private PulseAudio server for the tests that play through a real sound
# server: its own runtime folder, no configuration of the user's, one sink
# ("out", 16-bit stereo at 44100 Hz) that writes what it plays in real time
# into a FIFO, and a log of debug level (underruns are logged there).
#
#   pulse_server.sh start <folder> <log> [recording]
#     Starts the server with its socket at <folder>/native and the sink's
#     FIFO at <folder>/sink; with a recording, a reader copies the FIFO into
#     that file (otherwise the caller reads the FIFO). Returns once the
#     server answers. Exit 77 when no server can start here (no pulseaudio,
#     or it would not answer).
#   pulse_server.sh stop <folder>
#     Ends the server (and the reader, once it has read all) and waits for
#     both.
# Clients reach it with PULSE_SERVER=unix:<folder>/native.
set -u
command="$1"
folder="$2"

source "$(dirname "$0")/pid_file.sh"

case "$command" in
start)
  log="$3"
  recording="${4:-}"
  command -v pulseaudio >/dev/null && command -v pactl >/dev/null || {
    echo "pulse_server.sh: pulseaudio or pactl is not installed" >&2
    exit 77
  }
  mkdir -p "$folder/runtime"
  [ -p "$folder/sink" ] || mkfifo "$folder/sink"
  cat >"$folder/server.pa" <<CONFIG
load-module module-native-protocol-unix auth-anonymous=1 socket=$folder/native
load-module module-pipe-sink file=$folder/sink sink_name=out format=s16le rate=44100 channels=2 use_system_clock_for_timing=yes
set-default-sink out
CONFIG
  if [ -n "$recording" ]; then
    cat "$folder/sink" >"$recording" &
    echo $! >"$folder/reader.pid"
  fi
  # Its own runtime folder and home: nothing of the user's session is used.
  XDG_RUNTIME_DIR="$folder/runtime" PULSE_RUNTIME_PATH="$folder/runtime" HOME="$folder" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -F "$folder/server.pa" \
    --log-target="file:$log" --log-level=debug </dev/null >/dev/null 2>&1 &
  echo $! >"$folder/server.pid"
  # A busy machine may take seconds for the server to answer.
  deadline=$((SECONDS + 30))
  while [ "$SECONDS" -le "$deadline" ]; do
    if PULSE_SERVER="unix:$folder/native" HOME="$folder" XDG_RUNTIME_DIR="$folder/runtime" \
      pactl info >/dev/null 2>&1; then
      exit 0
    fi
    kill -0 "$(cat "$folder/server.pid")" 2>/dev/null || break
    sleep 0.05
  done
  echo "pulse_server.sh: the PulseAudio server did not start (log: $log)" >&2
  stop_pid_file "$folder/server.pid"
  stop_pid_file "$folder/reader.pid"
  exit 77
  ;;
stop)
  stop_pid_file "$folder/server.pid"
  # The reader ends by itself once the server closed the FIFO.
  if [ -s "$folder/reader.pid" ]; then
    pid="$(cat "$folder/reader.pid")"
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    stop_pid_file "$folder/reader.pid"
  fi
  ;;
*)
  echo "usage: pulse_server.sh start <folder> <log> [recording] | stop <folder>" >&2
  exit 2
  ;;
esac
