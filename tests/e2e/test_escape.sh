# test_escape.sh -- Escape ends the game with exit status 0, at the prompt and in the match.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_desktop
for where in prompt match; do
  log "case: Escape in the $where"
  start_game
  wait_first_frame
  [[ "$where" == match ]] && start_match
  key_tap Escape
  wait_game_exit
  ((GAME_STATUS == 0)) || fail "Escape in the $where: exit status $GAME_STATUS, expected 0"
  wait_for "$WAIT_SECONDS" "the window to be gone" game_window_gone
done
