# test_close.sh -- closing the window takes it off the screen at once and the game exits 0.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_desktop
for where in prompt match; do
  log "case: close in the $where"
  start_game
  wait_first_frame
  [[ "$where" == match ]] && start_match
  close_window || fail "wmctrl could not close window $WID"
  # The window goes at once even when the rest of the match still runs unshown.
  wait_for 10 "the window to go after the close in the $where" game_window_gone
  wait_game_exit 60
  ((GAME_STATUS == 0)) || fail "close in the $where: exit status $GAME_STATUS, expected 0"
done
