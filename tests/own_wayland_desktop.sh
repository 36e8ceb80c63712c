#!/usr/bin/env bash
# Runs a command on a Wayland desktop of its own, as a player's session runs
# the game: Weston with its desktop shell and Xwayland, drawn into the X
# server that DISPLAY names (tests/own_display.sh gives each test one). The
# compositor takes that server's mouse and keyboard as a user's device, and
# draws its output there, cursor included.
# The command gets: DISPLAY, Xwayland's display; WAYLAND_DISPLAY and
# XDG_RUNTIME_DIR, the compositor's; DESKTOP_DISPLAY, the X server showing
# the compositor's output, where xdotool drives the mouse and keyboard (its
# pointer moves the compositor's by the same steps, held at the output's
# edges: move it into a corner first to line the two up); DESKTOP_BACKGROUND,
# the desktop's colour as "r g b" (0 to 255).
# Ends with code 77 (skipped) where Weston or Xwayland cannot start.
# Usage: own_wayland_desktop.sh <command...>
set -u

skip() {
  echo "SKIP: $*"
  exit 77
}
command -v weston >/dev/null || skip "weston is not installed (scripts/deps installs it)"
command -v Xwayland >/dev/null || skip "Xwayland is not installed (scripts/deps installs it)"

runtime="$(mktemp -d)"
chmod 700 "$runtime"
compositor=""
stop() {
  [ -n "$compositor" ] && kill "$compositor" 2>/dev/null && wait "$compositor" 2>/dev/null
  rm -rf "$runtime"
}
trap stop EXIT

# One output as large as the X screen, at its top-left corner: the
# compositor's coordinates are the screen's. A plain background and no
# panel, so that what is not a window is one colour.
read -r width height < <(xwininfo -root | awk '/ Width:/ {w = $2} / Height:/ {h = $2} END {print w, h}')
export DESKTOP_BACKGROUND="32 64 96"
cat >"$runtime/weston.ini" <<EOF
[core]
idle-time=0
[shell]
background-color=0xff204060
background-image=
panel-position=none
locking=false
EOF
XDG_RUNTIME_DIR="$runtime" weston --backend=x11-backend.so --shell=desktop-shell.so --xwayland \
  --use-pixman --width="$width" --height="$height" --socket=desktop \
  --config="$runtime/weston.ini" --log="$runtime/weston.log" >/dev/null 2>&1 &
compositor=$!

# Weston names the display Xwayland will answer on (it starts Xwayland on
# the first client's connection).
xwayland_display=""
for _ in $(seq 200); do
  xwayland_display="$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$runtime/weston.log" 2>/dev/null)"
  [ -n "$xwayland_display" ] && break
  kill -0 "$compositor" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$xwayland_display" ]; then
  echo "SKIP: Weston with Xwayland could not start on $DISPLAY:"
  cat "$runtime/weston.log" 2>/dev/null
  exit 77
fi
if ! DISPLAY="$xwayland_display" timeout 20 xwininfo -root >/dev/null 2>&1; then
  echo "SKIP: Xwayland did not answer on $xwayland_display:"
  cat "$runtime/weston.log"
  exit 77
fi

export DESKTOP_DISPLAY="$DISPLAY"
export DISPLAY="$xwayland_display"
export XDG_RUNTIME_DIR="$runtime"
export WAYLAND_DISPLAY=desktop
"$@"
