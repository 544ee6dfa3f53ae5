# test_window.sh -- the window: client area 1280 x 720, titled "DxLib", not resizable, centred.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_desktop
start_game
wait_first_frame

info="$(xwininfo -id "$WID")" || fail "xwininfo -id $WID failed"
field() { awk -F: -v name="$1" '$1 ~ name { gsub(/ /, "", $2); print $2 }' <<<"$info"; }
left="$(field 'Absolute upper-left X')"
top="$(field 'Absolute upper-left Y')"
width="$(field '^ *Width')"
height="$(field '^ *Height')"
log "client area ${width}x${height} at ($left,$top)"
[[ "$width" == "$CLIENT_WIDTH" && "$height" == "$CLIENT_HEIGHT" ]] ||
  fail "client area is ${width}x${height}, expected ${CLIENT_WIDTH}x${CLIENT_HEIGHT}"

# Under openbox the frame, not the client, is centred: allow its decorations' size.
dx=$((left + CLIENT_WIDTH / 2 - SCREEN_WIDTH / 2))
dy=$((top + CLIENT_HEIGHT / 2 - SCREEN_HEIGHT / 2))
((dx * dx <= 40 * 40 && dy * dy <= 40 * 40)) ||
  fail "client centre is ($((left + CLIENT_WIDTH / 2)),$((top + CLIENT_HEIGHT / 2))), not near the screen's ($((SCREEN_WIDTH / 2)),$((SCREEN_HEIGHT / 2)))"

title="$(xprop -id "$WID" _NET_WM_NAME WM_NAME)" || fail "xprop of the title failed"
grep -qx '_NET_WM_NAME(UTF8_STRING) = "DxLib"' <<<"$title" ||
  grep -qx 'WM_NAME([A-Z_]*) = "DxLib"' <<<"$title" || fail "window title is not \"DxLib\": $title"

hints="$(xprop -id "$WID" WM_NORMAL_HINTS)" || fail "xprop WM_NORMAL_HINTS failed"
if ! grep -q "minimum size: $CLIENT_WIDTH by $CLIENT_HEIGHT\$" <<<"$hints" ||
  ! grep -q "maximum size: $CLIENT_WIDTH by $CLIENT_HEIGHT\$" <<<"$hints"; then
  fail "WM_NORMAL_HINTS do not fix the size at ${CLIENT_WIDTH}x${CLIENT_HEIGHT}: $hints"
fi
