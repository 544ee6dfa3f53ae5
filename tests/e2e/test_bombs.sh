# test_bombs.sh -- each player drops and lights a bomb on the start cell: it shows, blasts, paints, and scores.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_desktop
start_game
start_match

screenshot
zero="$(left_score)"
[[ "$zero" == *"#"* ]] || fail "no score drawn at (0,360)"
[[ "$(right_score)" == "$zero" ]] || fail "the two scores differ at the start"

# Player 1 (K drops, L lights) on cell 0,0; the blast paints the cell and its on-board neighbours.
key_tap k
wait_for "$WAIT_SECONDS" "player 1's bomb on cell 0,0" letters_are W 1:0,0
key_tap l
wait_for "$WAIT_SECONDS" "player 1's blast" letters_are W R:0,0 R:1,0 R:0,1
three="$(left_score)"
[[ "$three" != "$zero" ]] || fail "player 1's score did not change after painting 3 cells"
[[ "$(right_score)" == "$zero" ]] || fail "player 2's score changed after player 1's blast"

# Player 2 (Z drops, X lights) on cell 31,21.
key_tap z
wait_for "$WAIT_SECONDS" "player 2's bomb on cell 31,21" letters_are W R:0,0 R:1,0 R:0,1 2:31,21
key_tap x
wait_for "$WAIT_SECONDS" "player 2's blast" letters_are W R:0,0 R:1,0 R:0,1 B:31,21 B:30,21 B:31,20
[[ "$(right_score)" == "$three" ]] || fail "player 2's score does not read like player 1's after 3 cells each:
$(right_score)"
[[ "$(left_score)" == "$three" ]] || fail "player 1's score changed after player 2's blast"
