# Sourced after program_under_test.sh by the end-to-end scripts that move
# and resize the game's window, with or without a window manager. Provides
# the screen's and the client area's geometry, the title and play screens
# as drawn at any window size, the cursor's confinement, and a real window
# manager (Openbox) for the scripts that need one. The mouse and keyboard are
# driven through point_at, click, key_down and key_up, which a desktop whose
# input arrives another way (desktop_under_test.sh) defines anew.

# Sets screen_width and screen_height.
screen_size() {
  eval "$(xwininfo -root | awk '/ Width:/ {print "screen_width=" $2} / Height:/ {print "screen_height=" $2}')"
}
screen_size

# point_at <x> <y>: the pointer to that point of the client area. (xdotool at
# times waits on for a pointer that has arrived: bounded.)
point_at() { timeout 2 xdotool mousemove --window "$window" "$1" "$2" || true; }
# click: the left button pressed and released where the pointer is.
click() { xdotool click 1; }
# key_down <key>, key_up <key>: the key pressed on the game's window once it
# has the keyboard focus, and released.
key_down() {
  await_focus
  xdotool keydown "$1"
}
key_up() { xdotool keyup "$1"; }

# Sets cx and cy (the client area's top-left corner on the screen), cw and
# ch (its size), and origin_x and origin_y for mean_rgb.
client_geometry() {
  eval "$(xwininfo -id "$window" | awk '
    /Absolute upper-left X:/ {print "cx=" $4} /Absolute upper-left Y:/ {print "cy=" $4}
    / Width:/ {print "cw=" $2} / Height:/ {print "ch=" $2}')"
  origin_x=$cx
  origin_y=$cy
}

# wait_for_client <what> <awk condition on cx cy cw ch>: until the client
# area's geometry passes it (at most 30 s).
wait_for_client() {
  local deadline=$((SECONDS + 30))
  while [ "$SECONDS" -le "$deadline" ]; do
    client_geometry
    awk -v cx="$cx" -v cy="$cy" -v cw="$cw" -v ch="$ch" "BEGIN { exit !($2) }" && return 0
    sleep 0.1
  done
  fail "$1: the client area is ${cw}x${ch} at ($cx, $cy)"
}

# The share (0 to 1) of a client rectangle's pixels whose colour passes an
# awk test on r g b (0 to 255), of its part on the screen (a rectangle
# wholly off the screen has none that fails):
# share <shot> <x> <y> <width> <height> <condition>
share() {
  local left=$((cx + $2)) top=$((cy + $3))
  local right=$((left + $4)) bottom=$((top + $5))
  left=$((left > 0 ? left : 0)) top=$((top > 0 ? top : 0))
  right=$((right < screen_width ? right : screen_width))
  bottom=$((bottom < screen_height ? bottom : screen_height))
  if [ "$left" -ge "$right" ] || [ "$top" -ge "$bottom" ]; then
    echo 1
    return
  fi
  convert "$work/$1.png" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
    -format %c histogram:info:- |
    awk -v total="$(((right - left) * (bottom - top)))" '
      { n = $1 + 0; split(substr($2, 2, length($2) - 2), c, ","); r = c[1]; g = c[2]; b = c[3] }
      '"$6"' { hit += n }
      END { printf "%.3f\n", hit / total }'
}
at_least() { awk -v v="$1" -v min="$2" 'BEGIN { exit !(v >= min) }'; }

green='g > 150 && r < 60 && b < 60'
white='r > 150 && g > 150 && b > 150'
# The play field, each channel within 6 of (45, 45, 75).
field='r >= 39 && r <= 51 && g >= 39 && g <= 51 && b >= 69 && b <= 81'

# expect_title <what>: the title screen drawn over the whole client area,
# whatever its size: the pointer over the start button where the picture
# (640 x 360 logical pixels) scaled to the client area puts it lights it
# green, the exit button below it is white. The client area is looked up
# again on every look: a window manager may place a window once it is shown,
# and give a window its new size and its new place one after the other.
expect_title() {
  local exit_y lit="" plain=""
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -le "$deadline" ]; do
    client_geometry
    start_x=$((220 * cw / 640)) start_y=$((100 * ch / 360))
    start_w=$((200 * cw / 640)) start_h=$((50 * ch / 360))
    exit_y=$((170 * ch / 360))
    # Moved there from elsewhere, so the game sees motion, on every look: a
    # motion the game took before the report of the window's new place
    # reached it would stand until the next one.
    point_at $((start_x + start_w / 2 - 20)) $((start_y + start_h / 2))
    point_at $((start_x + start_w / 2)) $((start_y + start_h / 2))
    sleep 0.1
    shot title
    lit="$(share title "$start_x" "$start_y" "$start_w" "$start_h" "$green")"
    plain="$(share title "$start_x" "$exit_y" "$start_w" "$start_h" "$white")"
    at_least "$lit" 0.5 && at_least "$plain" 0.5 && return 0
    sleep 0.2
  done
  fail "$1: in the ${cw}x${ch} window the start button at ($start_x, $start_y) ${start_w}x${start_h} is not lit under the pointer (green $lit) or the exit button below it not drawn (white $plain)"
}

# expect_play <what>: a click on the lit start button opens the play screen.
expect_play() {
  click
  expect_field "$1"
}

# expect_field <what>: the play screen's field fills the client area to its
# corners. The client area is looked up again on every look, as above.
expect_field() {
  local whole="" corner=""
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -le "$deadline" ]; do
    client_geometry
    shot play
    whole="$(share play 0 0 "$cw" "$ch" "$field")"
    # The least share of the four corners' 8 x 8 pixels.
    corner="$(for at in "0 0" "$((cw - 8)) 0" "0 $((ch - 8))" "$((cw - 8)) $((ch - 8))"; do
      share play ${at% *} ${at#* } 8 8 "$field"
    done | sort -n | head -n 1)"
    at_least "$whole" 0.9 && at_least "$corner" 0.75 && return 0
    sleep 0.2
  done
  fail "$1: the play field does not fill the ${cw}x${ch} window (share $whole, corners $corner)"
}

# expect_confined <what>: while playing, the pointer pushed far in each
# direction with relative motion (which the confinement holds; a warp would
# not be held) stays on the client area's part of the screen.
expect_confined() {
  local left=$((cx > 0 ? cx : 0)) top=$((cy > 0 ? cy : 0))
  local right=$((cx + cw < screen_width ? cx + cw : screen_width))
  local bottom=$((cy + ch < screen_height ? cy + ch : screen_height))
  local step X Y
  for step in "200 200" "-200 -200" "200 -200" "-200 200"; do
    for _ in $(seq 8); do xdotool mousemove_relative -- $step; done
    sleep 0.2
    eval "$(xdotool getmouselocation --shell | grep -E '^[XY]=')"
    [ "$X" -ge "$left" ] && [ "$X" -lt "$right" ] && [ "$Y" -ge "$top" ] && [ "$Y" -lt "$bottom" ] ||
      fail "$1: pushed by ($step) steps the pointer left the window for ($X, $Y); the client area's part of the screen is ($left, $top) to ($right, $bottom)"
  done
}

# end_play_with <key>: the key held until the play field has gone (the game
# looks at whether it is down on each pass), then released.
end_play_with() {
  key_down "$1"
  local deadline=$((SECONDS + 30))
  client_geometry
  until shot play && ! at_least "$(share play 0 0 "$cw" "$ch" "$field")" 0.5; do
    [ "$SECONDS" -le "$deadline" ] || { key_up "$1"; fail "$1 held for 30 s: still playing"; }
    sleep 0.1
  done
  key_up "$1"
}

# back_to_title: Esc held until play has ended.
back_to_title() { end_play_with Escape; }

# Openbox on this display, or the script ends as skipped (code 77).
start_window_manager() {
  if ! command -v openbox >/dev/null; then
    echo "SKIP: openbox is not installed (scripts/deps installs it)"
    exit 77
  fi
  HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  manager=$!
  trap 'kill "$manager" 2>/dev/null; cleanup' EXIT
  # As long as it keeps trying, up to a minute: a busy machine starts it late.
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -le "$deadline" ]; do
    [ "$(wmctrl -m 2>/dev/null | awk '/^Name:/ {print $2}')" = Openbox ] && return 0
    kill -0 "$manager" 2>/dev/null || break
    sleep 0.1
  done
  echo "SKIP: openbox could not start on $DISPLAY:"
  cat "$work/openbox.log"
  exit 77
}
