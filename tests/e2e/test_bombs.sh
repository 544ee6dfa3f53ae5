# test_bombs.sh -- each player drops and lights a bomb on the start cell: it shows, blasts, paints, and scores.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# expected_grid LETTER:C,R ...: the all-white board with the given cells changed.
expected_grid() {
  local rows=() r entry letter c cr
  for ((r = 0; r < BOARD_ROWS; r++)); do rows+=("$(printf '%*s' "$BOARD_COLUMNS" '' | tr ' ' W)"); done
  for entry in "$@"; do
    letter="${entry%%:*}" cr="${entry#*:}"
    c="${cr%,*}" r="${cr#*,}"
    rows[r]="${rows[r]:0:c}$letter${rows[r]:c+1}"
  done
  printf '%s\n' "${rows[@]}"
}

# grid_is LETTER:C,R ...: for wait_for, a fresh screenshot's board reads as expected_grid.
grid_is() {
  local seen
  screenshot
  seen="$(board_grid)"
  WAIT_DETAIL=$'board:\n'"$seen"
  [[ "$seen" == "$(expected_grid "$@")" ]]
}

# The scores' pixels: "%d" in white at (0,360) and (1152,360).
left_score() { region_mask 0 360 48 24 "$WHITE_CELL"; }
right_score() { region_mask 1152 360 48 24 "$WHITE_CELL"; }

start_desktop
start_game
start_match

screenshot
zero="$(left_score)"
[[ "$zero" == *"#"* ]] || fail "no score drawn at (0,360)"
[[ "$(right_score)" == "$zero" ]] || fail "the two scores differ at the start"

# Player 1 (K drops, L lights) on cell 0,0; the blast paints the cell and its on-board neighbours.
key_tap k
wait_for "$WAIT_SECONDS" "player 1's bomb on cell 0,0" grid_is 1:0,0
key_tap l
wait_for "$WAIT_SECONDS" "player 1's blast" grid_is R:0,0 R:1,0 R:0,1
three="$(left_score)"
[[ "$three" != "$zero" ]] || fail "player 1's score did not change after painting 3 cells"
[[ "$(right_score)" == "$zero" ]] || fail "player 2's score changed after player 1's blast"

# Player 2 (Z drops, X lights) on cell 31,21.
key_tap z
wait_for "$WAIT_SECONDS" "player 2's bomb on cell 31,21" grid_is R:0,0 R:1,0 R:0,1 2:31,21
key_tap x
wait_for "$WAIT_SECONDS" "player 2's blast" grid_is R:0,0 R:1,0 R:0,1 B:31,21 B:30,21 B:31,20
[[ "$(right_score)" == "$three" ]] || fail "player 2's score does not read like player 1's after 3 cells each:
$(right_score)"
[[ "$(left_score)" == "$three" ]] || fail "player 1's score changed after player 2's blast"
