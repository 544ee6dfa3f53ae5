# keys.sh -- key presses through XTEST (on the Wayland desktop a virtual keyboard), to the focused window, as a player's keyboard gives them.
#
# Keys are X keysym names (Right, w, Escape); wtype takes the same names. Never xdotool's
# --window: it sends synthetic events that reach even an unfocused window (test_pause.sh does
# so on purpose).

# wayland_key_hold KEY SECONDS: holds KEY for SECONDS on the Wayland desktop's seat, from one
# wtype (a keyboard of its own, with a keymap of the keys it types).
wayland_key_hold() {
  wtype -P "$1" -s "$(awk -v s="$2" 'BEGIN { printf "%d", s * 1000 }')" -p "$1" ||
    fail "wtype could not hold $1"
  keep_keyboard  # the seat's keyboard, gone with this wtype: see keep_keyboard
}

# key_hold KEY SECONDS: holds KEY for SECONDS.
key_hold() {
  [[ "$DESKTOP_KIND" == wayland ]] && { wayland_key_hold "$1" "$2"; return; }
  xdotool keydown "$1" || fail "xdotool keydown $1 failed"
  sleep "$2"
  xdotool keyup "$1" || fail "xdotool keyup $1 failed"
}

# key_tap KEY: a press long enough for a once-a-frame snapshot to see it (under Wine too,
# where a tap shorter than a frame can be missed).
key_tap() { key_hold "$1" 0.15; }

# key_tap_short KEY [SECONDS]: holds KEY for SECONDS (default 0.1: 6 frames, fewer than the
# 11 of a cursor's repeat), down and up from one xdotool process so that no process start
# lengthens the hold.
key_tap_short() {
  [[ "$DESKTOP_KIND" == wayland ]] && { wayland_key_hold "$1" "${2:-0.1}"; return; }
  xdotool keydown "$1" sleep "${2:-0.1}" keyup "$1" || fail "xdotool keydown/keyup $1 failed"
}
