# test_pause.sh -- the match stands still while the window is inactive or minimised, and goes on after.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Key events sent straight to the game window (xdotool --window) reach it even when it is not
# active: a game that kept running while inactive would move its cursor on them.
send_key() { xdotool "$1" --window "$WID" "$2" || fail "xdotool $1 --window $2 failed"; }

# Holds Down (sent to the game window) for a while with the game window inactive; the
# cursors must stay where they were. A cursor moves every 11th frame while a direction is
# held, so a running match would move it several rows in this time.
hold_down_unseen() {
  send_key keydown Down
  sleep 1.5
  send_key keyup Down
}

start_desktop
start_game
spawn_focus_thief
activate_game
start_match

# Premise: while active, the game hears keys sent to its window.
send_key keydown Right
wait_for "$WAIT_SECONDS" "Right sent to the active window to move player 1's cursor" cursors_not "0,0 31,21"
send_key keyup Right
wait_cursors_still
before="$(cursors_now)"
log "cursors before the pause: $before"

log "case: another window active"
activate "$THIEF_WID"
hold_down_unseen
after="$(cursors_now)"
[[ "$after" == "$before" ]] || fail "the cursor moved while another window was active: $before -> $after"

log "case: minimised"
activate_game
xdotool windowminimize --sync "$WID" || fail "xdotool windowminimize failed"
hold_down_unseen
activate_game
wait_board  # the window shows its picture again
after="$(cursors_now)"
[[ "$after" == "$before" ]] || fail "the cursor moved while the window was minimised: $before -> $after"

log "case: active again"
key_hold Down 0.3
wait_for "$WAIT_SECONDS" "player 1's cursor to move after the window came back" cursors_not "$before"
