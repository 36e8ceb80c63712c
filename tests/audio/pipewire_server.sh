#!/usr/bin/env bash
# A private PipeWire server for the tests that play through it: its own
# runtime folder, configuration and session bus; WirePlumber with its sound
# card, Bluetooth and camera monitors off, so that nothing plays aloud;
# pipewire-pulse for PulseAudio's clients; and one null sink ("out", the
# default) recorded through pipewire-pulse.
#
#   pipewire_server.sh start <folder> <log> [recording]
#     Starts the server with its runtime folder at <folder>/runtime; with a
#     recording, parec copies what the sink plays (16-bit stereo at
#     44100 Hz) into that file. Returns once the sink is the default and the
#     recording runs. Exit 77 when no server can start here (PipeWire,
#     WirePlumber, pipewire-pulse, parec or dbus-run-session missing, or the
#     server would not answer).
#   pipewire_server.sh stop <folder>
#     Ends the server, its session bus and the recording, and waits for them.
# Clients reach it with XDG_RUNTIME_DIR=<folder>/runtime (PipeWire's own
# clients) or PULSE_SERVER=unix:<folder>/runtime/pulse/native.
set -u
command="$1"
folder="$2"

source "$(dirname "$0")/pid_file.sh"

pulse() {
  PULSE_SERVER="unix:$folder/runtime/pulse/native" HOME="$folder" "$@"
}

case "$command" in
start)
  log="$3"
  recording="${4:-}"
  for tool in pipewire wireplumber pipewire-pulse parec pactl dbus-run-session; do
    command -v "$tool" >/dev/null || {
      echo "pipewire_server.sh: $tool is not installed" >&2
      exit 77
    }
  done
  mkdir -p "$folder/runtime" "$folder/config/pipewire/pipewire.conf.d" \
    "$folder/config/wireplumber/main.lua.d" "$folder/config/wireplumber/bluetooth.lua.d"
  chmod 700 "$folder/runtime"
  cat >"$folder/config/pipewire/pipewire.conf.d/50-null-sink.conf" <<'CONFIG'
context.objects = [
  { factory = adapter
    args = {
      factory.name = support.null-audio-sink
      node.name = out
      node.description = "Null sink"
      media.class = Audio/Sink
      audio.rate = 44100
      audio.position = [ FL FR ]
      object.linger = true
    }
  }
]
CONFIG
  cat >"$folder/config/wireplumber/main.lua.d/60-no-devices.lua" <<'CONFIG'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
CONFIG
  echo 'bluez_monitor.enabled = false' >"$folder/config/wireplumber/bluetooth.lua.d/60-no-devices.lua"
  # Its own runtime folder, home, configuration and bus: nothing of the
  # user's session is used. A process group of its own, ended as one.
  XDG_RUNTIME_DIR="$folder/runtime" XDG_CONFIG_HOME="$folder/config" HOME="$folder" \
    PIPEWIRE_RUNTIME_DIR="$folder/runtime" DISPLAY="" \
    setsid dbus-run-session -- bash -c \
    'pipewire & until [ -S "$PIPEWIRE_RUNTIME_DIR/pipewire-0" ]; do
       kill -0 $! 2>/dev/null || exit 1; sleep 0.05
     done
     wireplumber & pipewire-pulse & wait' \
    </dev/null >>"$log" 2>&1 &
  echo $! >"$folder/server.pid"
  # WirePlumber and pipewire-pulse start once PipeWire's socket is there
  # (either gives up on a server not yet listening); a busy machine may take
  # seconds for all three.
  ready=0
  deadline=$((SECONDS + 30))
  while [ "$SECONDS" -le "$deadline" ]; do
    if pulse pactl list short sinks 2>/dev/null | grep -q '\bout\b'; then
      pulse pactl set-default-sink out >/dev/null 2>&1 && ready=1 && break
    fi
    kill -0 "$(cat "$folder/server.pid")" 2>/dev/null || break
    sleep 0.05
  done
  if [ "$ready" != 1 ]; then
    echo "pipewire_server.sh: the PipeWire server did not start (log: $log)" >&2
    stop_pid_file "$folder/server.pid" --group
    exit 77
  fi
  if [ -n "$recording" ]; then
    pulse setsid parec -d out.monitor --raw --format=s16le --rate=44100 --channels=2 \
      >"$recording" 2>>"$log" &
    echo $! >"$folder/recorder.pid"
    # Recording once the server lists the recorder's stream.
    deadline=$((SECONDS + 30))
    while [ "$SECONDS" -le "$deadline" ]; do
      pulse pactl list short source-outputs 2>/dev/null | grep -q . && exit 0
      sleep 0.05
    done
    echo "pipewire_server.sh: the recording did not start (log: $log)" >&2
    stop_pid_file "$folder/recorder.pid" --group
    stop_pid_file "$folder/server.pid" --group
    exit 77
  fi
  ;;
stop)
  stop_pid_file "$folder/recorder.pid" --group
  stop_pid_file "$folder/server.pid" --group
  ;;
*)
  echo "usage: pipewire_server.sh start <folder> <log> [recording] | stop <folder>" >&2
  exit 2
  ;;
esac
