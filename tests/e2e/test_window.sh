# test_window.sh -- the window: client area 1280 x 720, titled "DxLib", not resizable, centred with its frame.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_desktop
start_game
wait_first_frame

# The client area's size and its top-left corner on the screen, from the X server itself
# (xdotool's geometry is off under openbox).
client_geometry() {
  local info
  info="$(xwininfo -id "$WID")" || fail "xwininfo -id $WID failed"
  field() { awk -F: -v name="$1" '$1 ~ name { gsub(/ /, "", $2); print $2 }' <<<"$info"; }
  left="$(field 'Absolute upper-left X')"
  top="$(field 'Absolute upper-left Y')"
  width="$(field '^ *Width')"
  height="$(field '^ *Height')"
}

# The window manager's frame around the client: _NET_FRAME_EXTENTS as "left right top bottom".
frame_extents() {
  xprop -id "$WID" _NET_FRAME_EXTENTS 2>/dev/null |
    sed -n 's/^_NET_FRAME_EXTENTS(CARDINAL) = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1 \2 \3 \4/p'
}

# For wait_for: the client's top-left corner lies within 2 px of where a centred outer window
# (client plus frame and title bar) puts it: ((screen - outer) / 2) on each axis. The window
# manager may publish the extents and the game move its window a few ms after the map.
placed_centred() {
  local extents frame_left frame_right frame_top frame_bottom
  extents="$(frame_extents)"
  if [[ -z "$extents" ]]; then
    WAIT_DETAIL="no _NET_FRAME_EXTENTS on window $WID"
    return 1
  fi
  read -r frame_left frame_right frame_top frame_bottom <<<"$extents"
  client_geometry
  want_left=$(((SCREEN_WIDTH - (CLIENT_WIDTH + frame_left + frame_right)) / 2))
  want_top=$(((SCREEN_HEIGHT - (CLIENT_HEIGHT + frame_top + frame_bottom)) / 2))
  WAIT_DETAIL="client ${width}x${height} at ($left,$top), frame extents $extents (left right top bottom), expected the client at ($want_left,$want_top)"
  ((left - want_left <= 2 && want_left - left <= 2 && top - want_top <= 2 && want_top - top <= 2))
}

client_geometry
log "client area ${width}x${height} at ($left,$top)"
[[ "$width" == "$CLIENT_WIDTH" && "$height" == "$CLIENT_HEIGHT" ]] ||
  fail "client area is ${width}x${height}, expected ${CLIENT_WIDTH}x${CLIENT_HEIGHT}"

wait_for 10 "the window centred with its frame, within 2 px" placed_centred
log "$WAIT_DETAIL"

title="$(xprop -id "$WID" _NET_WM_NAME WM_NAME)" || fail "xprop of the title failed"
grep -qx '_NET_WM_NAME(UTF8_STRING) = "DxLib"' <<<"$title" ||
  grep -qx 'WM_NAME([A-Z_]*) = "DxLib"' <<<"$title" || fail "window title is not \"DxLib\": $title"

hints="$(xprop -id "$WID" WM_NORMAL_HINTS)" || fail "xprop WM_NORMAL_HINTS failed"
if ! grep -q "minimum size: $CLIENT_WIDTH by $CLIENT_HEIGHT\$" <<<"$hints" ||
  ! grep -q "maximum size: $CLIENT_WIDTH by $CLIENT_HEIGHT\$" <<<"$hints"; then
  fail "WM_NORMAL_HINTS do not fix the size at ${CLIENT_WIDTH}x${CLIENT_HEIGHT}: $hints"
fi

# Still there once the title and hints have been read: the window does not drift away.
placed_centred || fail "the window moved off centre: $WAIT_DETAIL"
