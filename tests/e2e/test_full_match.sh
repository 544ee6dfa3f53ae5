# test_full_match.sh -- a whole match (about 100 s): it runs out, the prompt comes back for good and survives being hidden, Escape ends the game.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_desktop
start_game
start_match
match_started=$SECONDS

# 6001 frames take about 100 s at 60 Hz: 20 s in, the match must still run.
sleep 20
screenshot
showing_board || fail "the match was over within 20 s: $(screen_summary)"

POLL_SECONDS=1
wait_for 400 "the prompt after the match" prompt_back
POLL_SECONDS=0.1
log "the prompt came back $((SECONDS - match_started)) s after the match started"

# Keys only redraw the prompt: no new match.
for key in Return q Right k; do
  key_tap "$key"
done
sleep 1
for _ in 1 2 3; do
  screenshot
  showing_prompt || fail "a key left the prompt after the match: $(screen_summary)"
  sleep 0.3
done

# A player who switches away after the match comes back to the prompt: minimised and
# restored, or covered and uncovered, the window shows it again with no key pressed.
prompt_redrawn() {
  screenshot
  WAIT_DETAIL="$(screen_summary)"
  showing_prompt && return 0
  key_tap Return  # after the match a key only redraws the prompt
  false
}
for way in minimise cover; do
  log "case: $way after the match"
  # A case that failed leaves no prompt on the screen: a key brings it back for the next.
  wait_for "$WAIT_SECONDS" "the prompt on the screen after the match" prompt_redrawn
  keep_picture
  hide_and_show "$way" focus
  check_for 10 "the prompt back after $way after the match" same_picture
done

key_tap Escape
wait_game_exit
((GAME_STATUS == 0)) || fail "Escape after the match: exit status $GAME_STATUS, expected 0"
checks_passed
