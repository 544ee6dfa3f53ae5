# keys.sh -- key presses through XTEST, to the focused window, as a player's keyboard gives them.
#
# Keys are X keysym names (Right, w, Escape). Never xdotool's --window: it sends synthetic
# events that reach even an unfocused window (test_pause.sh does so on purpose).

# key_hold KEY SECONDS: holds KEY for SECONDS.
key_hold() {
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
  xdotool keydown "$1" sleep "${2:-0.1}" keyup "$1" || fail "xdotool keydown/keyup $1 failed"
}
