# Sourced after window_under_test.sh by the end-to-end scripts that run the
# game on a Wayland desktop of its own (tests/own_wayland_desktop.sh): the
# game is an X client of Xwayland, whose display (DISPLAY) tells where its
# windows are, while the mouse and keyboard are the compositor's, driven on
# the X server that shows its output (DESKTOP_DISPLAY), which is where the
# screenshots are taken, the compositor's cursor drawn.

on_desktop() { DISPLAY="$DESKTOP_DISPLAY" "$@"; }

shot() { on_desktop import -window root "$work/$1.png"; }

# The compositor moves its pointer by the steps the desktop's pointer makes,
# held at the output's edges and by a confinement: after a move into the
# corner, the two stand at the same point.
point_at() {
  on_desktop xdotool mousemove 0 0
  on_desktop xdotool mousemove $((cx + $1)) $((cy + $2))
}
click() { on_desktop xdotool click 1; }
# The key goes to the window that has the compositor's keyboard focus: the
# game's, which the compositor focuses as it appears and on a click.
key_down() { on_desktop xdotool keydown "$1"; }
key_up() { on_desktop xdotool keyup "$1"; }

# Sets fx, fy, fw and fh: the rectangle of the window as the compositor
# draws it, its frame, title bar and shadow included (the X window that
# the compositor's window manager put the game's window in).
frame_geometry() {
  local frame
  frame="$(xwininfo -id "$window" -tree | awk '/Parent window id:/ {print $4}')"
  eval "$(xwininfo -id "$frame" | awk '
    /Absolute upper-left X:/ {print "fx=" $4} /Absolute upper-left Y:/ {print "fy=" $4}
    / Width:/ {print "fw=" $2} / Height:/ {print "fh=" $2}')"
}

# cursor_off_window <shot>: the count of the shot's pixels that lie off the
# game's window and are not the desktop's background, which the compositor
# draws nothing else on: those of its cursor.
cursor_off_window() {
  convert "$work/$1.png" -fill "rgb(${DESKTOP_BACKGROUND// /,})" \
    -draw "rectangle $fx,$fy $((fx + fw - 1)),$((fy + fh - 1))" -format %c histogram:info:- |
    awk -v background="${DESKTOP_BACKGROUND// /,}" '
      { n = $1 + 0; if ($2 !~ "^\\(" background "[,)]") off += n }
      END { print off + 0 }'
}

# expect_held <what>: during play, the mouse pushed far in each direction
# leaves the compositor's cursor on the game's window, looked at for a
# second after each push.
expect_held() {
  frame_geometry
  local step off
  for step in "200 200" "-200 -200" "200 -200" "-200 200"; do
    for _ in $(seq 8); do on_desktop xdotool mousemove_relative -- $step; done
    for _ in $(seq 5); do
      sleep 0.2
      shot held
      off="$(cursor_off_window held)"
      [ "$off" = 0 ] ||
        fail "$1: pushed by ($step) steps, the compositor draws $off pixels of its cursor off the window at ($fx, $fy) ${fw}x${fh}"
    done
  done
}

# expect_free <what>: the mouse pushed into the screen's top-left corner
# takes the compositor's cursor off the game's window there.
expect_free() {
  frame_geometry
  local off=0
  for _ in $(seq 50); do
    for _ in $(seq 8); do on_desktop xdotool mousemove_relative -- -200 -200; done
    shot free
    off="$(cursor_off_window free)"
    [ "$off" -gt 0 ] && return 0
    sleep 0.2
  done
  fail "$1: pushed into the corner, the compositor's cursor is not drawn off the window at ($fx, $fy) ${fw}x${fh}"
}
