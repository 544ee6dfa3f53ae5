# test_fault_font.sh -- with no font to be found the game says so, draws no text, and plays and quits as usual.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# A valid fontconfig file that names no font folder: fontconfig finds no font at all.
FONT_CONFIG="$WORK_DIR/no-fonts.conf"
echo '<fontconfig></fontconfig>' >"$FONT_CONFIG"

# margins_black WHEN: the margins left and right of the board (where the scores stand) are
# wholly black in the last screenshot.
margins_black() {
  local right_x=$((BOARD_LEFT + BOARD_COLUMNS * CELL_SIZE))
  local right_width=$((CLIENT_WIDTH - right_x)) left right
  left="$(count_colour 0 0 "$BOARD_LEFT" "$CLIENT_HEIGHT" "$BLACK")"
  right="$(count_colour "$right_x" 0 "$right_width" "$CLIENT_HEIGHT" "$BLACK")"
  ((left == BOARD_LEFT * CLIENT_HEIGHT && right == right_width * CLIENT_HEIGHT)) ||
    fail "$1: $((BOARD_LEFT * CLIENT_HEIGHT - left)) pixels left of the board and" \
      "$((right_width * CLIENT_HEIGHT - right)) right of it are not black"
}

start_desktop
start_game FONTCONFIG_FILE="$FONT_CONFIG"
wait_first_frame
showing_prompt || fail "the game did not open on the prompt: $(screen_summary)"

grep -qi 'font' "$GAME_RUN_DIR/stderr" || fail "nothing about the missing font on stderr: $(head -c 1000 "$GAME_RUN_DIR/stderr")"
log "stderr: $(head -c 500 "$GAME_RUN_DIR/stderr")"

# The panel (x 0..638, y 0..478) is all grey, with no text on it, and nothing on the
# screen is white.
grey="$(count_colour 0 0 639 479 "$PROMPT_GREY")"
((grey == 639 * 479)) || fail "$((639 * 479 - grey)) pixels of the prompt's panel are not grey"
white="$(count_colour 0 0 "$CLIENT_WIDTH" "$CLIENT_HEIGHT" "$WHITE_CELL")"
((white == 0)) || fail "$white white pixels on the prompt without a font"

start_match
wait_for "$WAIT_SECONDS" "the cursors on their start cells" cursors_are "0,0 31,21"
screenshot
margins_black "at the start of the match"

# The board plays: player 1 steps right, drops, lights; the blast paints from (1,0).
tap_moves Right "1,0 31,21"
key_tap k
wait_for "$WAIT_SECONDS" "player 1's bomb" letters_are W 1:1,0
key_tap l
mapfile -t red < <(plus_cells R 1 0)
wait_for "$WAIT_SECONDS" "player 1's blast" letters_are W "${red[@]}"
margins_black "after a blast"

key_tap Escape
wait_game_exit
((GAME_STATUS == 0)) || fail "Escape gave exit status $GAME_STATUS, expected 0"
wait_for "$WAIT_SECONDS" "the window to be gone" game_window_gone
