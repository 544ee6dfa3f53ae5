# test_bombs_unlit.sh -- a dropped bomb lies unlit until its own player lights it; off the edges a blast paints five cells.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

LIE_MS=1500  # 90 frames at 60 Hz: six times a fuse

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# stays_for MS WHAT LETTERS...: screenshots for MS of wall time all show the board as
# expected_letters W LETTERS and both scores as they were (SCORE1, SCORE2).
stays_for() {
  local ms="$1" what="$2" start shots=0 seen
  shift 2
  local expected
  expected="$(expected_letters W "$@")"
  start="$(now_ms)"
  while (($(now_ms) - start < ms)) || ((shots < 3)); do
    screenshot
    shots=$((shots + 1))
    seen="$(board_letters)"
    [[ "$seen" == "$expected" ]] || fail "$what: after $(($(now_ms) - start)) ms the board changed to:
$seen"
    [[ "$(left_score)" == "$SCORE1" && "$(right_score)" == "$SCORE2" ]] ||
      fail "$what: a score changed after $(($(now_ms) - start)) ms"
  done
  log "$what: unchanged in $shots screenshots over $(($(now_ms) - start)) ms"
}

start_desktop
start_game
start_match
wait_for "$WAIT_SECONDS" "the cursors on their start cells" cursors_are "0,0 31,21"
screenshot
SCORE1="$(left_score)"
SCORE2="$(right_score)"
[[ "$SCORE1" == *"#"* && "$SCORE1" == "$SCORE2" ]] || fail "the scores do not read alike at the start"
zero="$SCORE1"

# Off the edges: player 1 on (1,1), player 2 on (30,20).
tap_moves Right "1,0 31,21"
tap_moves Down "1,1 31,21"
tap_moves a "1,1 30,21"
tap_moves w "1,1 30,20"

key_tap k
key_tap z
wait_for "$WAIT_SECONDS" "both bombs dropped" letters_are W 1:1,1 2:30,20
stays_for "$LIE_MS" "two unlit bombs" 1:1,1 2:30,20

# Player 1's light: its bomb blasts, player 2's lies on.
key_tap l
mapfile -t red < <(plus_cells R 1 1)
wait_for "$WAIT_SECONDS" "player 1's blast on (1,1)" letters_are W "${red[@]}" 2:30,20
screenshot
SCORE1="$(left_score)"
[[ "$SCORE1" != "$zero" ]] || fail "player 1's score did not change after painting 5 cells"
[[ "$(right_score)" == "$zero" ]] || fail "player 2's score changed after player 1's blast"
stays_for "$LIE_MS" "player 2's unlit bomb after player 1's blast" "${red[@]}" 2:30,20

key_tap x
mapfile -t blue < <(plus_cells B 30 20)
wait_for "$WAIT_SECONDS" "player 2's blast on (30,20)" letters_are W "${red[@]}" "${blue[@]}"
screenshot
[[ "$(right_score)" == "$SCORE1" ]] || fail "player 2's score does not read like player 1's after 5 cells each"
[[ "$(left_score)" == "$SCORE1" ]] || fail "player 1's score changed after player 2's blast"
