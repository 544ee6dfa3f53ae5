# test_board.sh -- the board at the start of the match: white cells, black margins, both cursors.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_desktop
start_game
start_match
screenshot

all_white="$(for ((r = 0; r < BOARD_ROWS; r++)); do printf '%*s\n' "$BOARD_COLUMNS" '' | tr ' ' W; done)"
grid="$(board_letters)"
[[ "$grid" == "$all_white" ]] || fail "expected every cell white at the start, board reads:
$grid"

# The strip above the board and the side margins (away from the scores) are black.
expect_pixels "$BLACK" 0 5 640 5 1279 5 0 15 1279 15 64 100 127 700 1152 100 1279 700

# Cells lie at 32-px steps from (128,16): the edges of cell (5,5) and of its neighbours.
expect_pixels "$WHITE_EDGE" 288 176 319 207 287 176 320 207

cursors="$(cursor_cells | tr '\n' ' ')"
[[ "$cursors" == "0,0 31,21 " ]] || fail "expected cursors on cells 0,0 and 31,21, found on: ${cursors:-none}"

# Each cursor: a frame 3 px wide around its cell, see-through inside.
for corner in "128 16" "1120 688"; do
  read -r x y <<<"$corner"
  expect_pixels "$CURSOR_COLOUR" "$x" "$y" $((x + 31)) "$y" "$x" $((y + 31)) $((x + 31)) $((y + 31)) \
    $((x + 2)) $((y + 16)) $((x + 16)) $((y + 29))
  expect_pixels "$WHITE_CELL" $((x + 3)) $((y + 3)) $((x + 28)) $((y + 28)) $((x + 16)) $((y + 16))
done
