# board.sh -- what the game draws, read from screenshots: the prompt, the board's cells as letters, the cursors, the scores; getting into the match, and the blasts scenario the desktops and the Linux tarball share.

# Board geometry, in client pixels.
BOARD_LEFT=128
BOARD_TOP=16
CELL_SIZE=32
BOARD_COLUMNS=32
BOARD_ROWS=22

# Colours drawn by media/make_media.py (see the top of that script) and by the game.
WHITE_CELL=255,255,255
WHITE_EDGE=200,200,200
RED_CELL=220,40,40
BLUE_CELL=40,80,220
CURSOR_COLOUR=255,220,0
BOMB1_MARK=235,30,30
BOMB2_MARK=0,200,255
PROMPT_GREY=128,128,128
BLACK=0,0,0

# ---- Board cells ----------------------------------------------------------------------------

# cell_pixels DX DY: for every board cell, the colour of the pixel DX, DY from its top-left
# corner in the last screenshot: 22 lines of 32 "r,g,b" fields, one line per board row.
cell_pixels() {
  local points=() c r
  for ((r = 0; r < BOARD_ROWS; r++)); do
    for ((c = 0; c < BOARD_COLUMNS; c++)); do
      points+=($((BOARD_LEFT + c * CELL_SIZE + $1)) $((BOARD_TOP + r * CELL_SIZE + $2)))
    done
  done
  pixels_at "${points[@]}" |
    awk -v n="$BOARD_COLUMNS" '{ line = line (NR % n == 1 ? "" : " ") $0 } NR % n == 0 { print line; line = "" }'
}

# board_letters: the last screenshot's board as 22 lines of 32 letters, one per cell, read at
# the cell's centre: W white, R red, B blue, 1 player 1's bomb, 2 player 2's bomb, K black (a
# cell whose image is missing), ? else.
board_letters() {
  cell_pixels $((CELL_SIZE / 2)) $((CELL_SIZE / 2)) |
    awk -v w="$WHITE_CELL" -v r="$RED_CELL" -v b="$BLUE_CELL" -v b1="$BOMB1_MARK" -v b2="$BOMB2_MARK" \
      -v k="$BLACK" '{
      line = ""
      for (i = 1; i <= NF; i++)
        line = line ($i == w ? "W" : $i == r ? "R" : $i == b ? "B" : $i == b1 ? "1" : $i == b2 ? "2" : $i == k ? "K" : "?")
      print line
    }'
}

# expected_letters BASE LETTER:C,R ...: a board of BASE letters with the given cells changed.
expected_letters() {
  local base="$1" rows=() r entry letter c cr row
  shift
  printf -v row '%*s' "$BOARD_COLUMNS" ''
  row="${row// /$base}"  # no process of its own: a test polls with this many times a second
  for ((r = 0; r < BOARD_ROWS; r++)); do rows+=("$row"); done
  for entry in "$@"; do
    letter="${entry%%:*}" cr="${entry#*:}"
    c="${cr%,*}" r="${cr#*,}"
    rows[r]="${rows[r]:0:c}$letter${rows[r]:c+1}"
  done
  printf '%s\n' "${rows[@]}"
}

# letters_are BASE LETTER:C,R ...: for wait_for, a fresh screenshot's board_letters read as
# expected_letters.
letters_are() {
  local seen
  screenshot
  seen="$(board_letters)"
  WAIT_DETAIL=$'board:\n'"$seen"
  [[ "$seen" == "$(expected_letters "$@")" ]]
}

# plus_cells LETTER C R: LETTER:C,R entries for a blast at (C, R): the cell and its
# on-board neighbours.
plus_cells() {
  local letter="$1" c="$2" r="$3" dc dr dc_dr
  for dc_dr in "0 0" "-1 0" "1 0" "0 -1" "0 1"; do
    read -r dc dr <<<"$dc_dr"
    if ((c + dc >= 0 && c + dc < BOARD_COLUMNS && r + dr >= 0 && r + dr < BOARD_ROWS)); then
      echo "$letter:$((c + dc)),$((r + dr))"
    fi
  done
}

# ---- Cursors --------------------------------------------------------------------------------

# cursor_cells: the cells ("column,row", one a line, in row order) whose top-left pixel in the
# last screenshot is the cursor's colour.
cursor_cells() {
  cell_pixels 0 0 | awk -v k="$CURSOR_COLOUR" '{
      for (i = 1; i <= NF; i++) if ($i == k) print (i - 1) "," (NR - 1)
    }'
}

# cursors_now: a fresh screenshot's cursor cells on one line, "C,R C,R", in row order.
cursors_now() {
  screenshot
  local seen
  seen="$(cursor_cells | tr '\n' ' ')"
  echo "${seen% }"
}

# cursors_are "C,R C,R": a fresh screenshot shows cursors on exactly these cells (in row
# order, then column order); for wait_for.
cursors_are() {
  local seen
  seen="$(cursors_now)"
  WAIT_DETAIL="cursors on ${seen:-no cell}"
  [[ "$seen" == "$1" ]]
}

# cursors_not "C,R C,R": for wait_for, the cursors have left this arrangement.
cursors_not() {
  local seen
  seen="$(cursors_now)"
  WAIT_DETAIL="cursors on ${seen:-no cell}"
  [[ -n "$seen" && "$seen" != "$1" ]]
}

STAY_LAST=""   # cursors_stay's state: the cursors seen last, and for how many polls in a row
STAY_COUNT=0

# The cursors have stayed on the same cells for 3 polls (STAY_* reset by wait_cursors_still).
cursors_stay() {
  local seen
  seen="$(cursors_now)"
  WAIT_DETAIL="cursors on ${seen:-no cell}"
  if [[ "$seen" == "$STAY_LAST" ]]; then STAY_COUNT=$((STAY_COUNT + 1)); else STAY_COUNT=0; fi
  STAY_LAST="$seen"
  ((STAY_COUNT >= 3))
}

# wait_cursors_still: waits until the cursors have stopped moving.
wait_cursors_still() {
  STAY_LAST=""
  STAY_COUNT=0
  wait_for "$WAIT_SECONDS" "the cursors to stop moving" cursors_stay
}

# tap_moves KEY "C,R C,R": a short tap of KEY moves the cursors to exactly these cells and
# no further (the cursors stay there once still).
tap_moves() {
  key_tap_short "$1"
  wait_for "$WAIT_SECONDS" "a tap of $1 to move the cursors to $2" cursors_are "$2"
  wait_cursors_still
  [[ "$STAY_LAST" == "$2" ]] || fail "after a tap of $1 the cursors went on from $2 to $STAY_LAST"
}

# ---- Scores ---------------------------------------------------------------------------------

# The scores' pixels in the last screenshot: "%d" in white at (0,360) and (1152,360).
left_score() { region_mask 0 360 48 24 "$WHITE_CELL"; }
right_score() { region_mask 1152 360 48 24 "$WHITE_CELL"; }

# ---- Prompt or match ------------------------------------------------------------------------

# The prompt's grey panel is on screen (last screenshot).
showing_prompt() { [[ "$(pixel_at 300 300)" == "$PROMPT_GREY" ]]; }

# The board is on screen with no prompt over it (last screenshot): the middle of the board
# shows a cell colour and the left margin is black.
showing_board() {
  local middle margin
  middle="$(pixel_at $((BOARD_LEFT + 10 * CELL_SIZE + 16)) $((BOARD_TOP + 10 * CELL_SIZE + 16)))"
  margin="$(pixel_at 64 100)"
  [[ "$margin" == "$BLACK" && ("$middle" == "$WHITE_CELL" || "$middle" == "$RED_CELL" || "$middle" == "$BLUE_CELL") ]] &&
    ! showing_prompt
}

screen_summary() { echo "(300,300) is $(pixel_at 300 300), (64,100) is $(pixel_at 64 100)"; }

first_frame() {
  screenshot
  WAIT_DETAIL="$(screen_summary)"
  showing_prompt || showing_board
}

# wait_first_frame: the game has drawn the prompt or the board.
wait_first_frame() { wait_for "$WAIT_SECONDS" "the prompt or the board" first_frame; }

board_shown() {
  screenshot
  WAIT_DETAIL="$(screen_summary)"
  showing_board
}

# wait_board: waits until the board shows (with no prompt over it).
wait_board() { wait_for "$WAIT_SECONDS" "the match board" board_shown; }

# prompt_back: for wait_for, a fresh screenshot shows the prompt's panel (after a whole match:
# poll it slowly); fails the test if the game has ended meanwhile.
prompt_back() {
  game_running || fail "the game ended before the prompt came back (status $(cat "$GAME_RUN_DIR/status"))"
  screenshot
  WAIT_DETAIL="$(screen_summary)"
  showing_prompt
}

MATCH_PRESSES=0  # Returns pressed by start_match and start_match_any

match_showing() {
  screenshot
  showing_board && return 0
  if showing_prompt && ((MATCH_PRESSES < 5)); then
    key_tap Return
    MATCH_PRESSES=$((MATCH_PRESSES + 1))
  fi
  WAIT_DETAIL="$(screen_summary)"
  false
}

# start_match: from the prompt (if the game shows one) into the match: presses Return, a key
# with no role in the match, until the board shows.
start_match() {
  MATCH_PRESSES=0
  wait_for "$WAIT_SECONDS" "the match board" match_showing
}

prompt_gone() {
  screenshot
  WAIT_DETAIL="$(screen_summary)"
  if showing_prompt; then
    ((MATCH_PRESSES < 5)) && key_tap Return && MATCH_PRESSES=$((MATCH_PRESSES + 1))
    return 1
  fi
  [[ "$(pixel_at 64 100)" == "$BLACK" ]]
}

# start_match_any: like start_match, for a board that may have no cell images: presses
# Return until the prompt's panel has gone.
start_match_any() {
  MATCH_PRESSES=0
  wait_for "$WAIT_SECONDS" "the prompt to give way to the match" prompt_gone
}

# scenario_blasts: keys, blasts and scores in a match started from the prompt: each player drops
# and lights a bomb on their start cell; the blast paints and scores. One step of the desktops'
# and the Linux tarball's scenario lists.
scenario_blasts() {
  start_match
  screenshot
  local zero three
  zero="$(left_score)"
  key_tap k
  wait_for "$WAIT_SECONDS" "player 1's bomb on cell 0,0" letters_are W 1:0,0
  key_tap l
  wait_for "$WAIT_SECONDS" "player 1's blast" letters_are W R:0,0 R:1,0 R:0,1
  three="$(left_score)"
  [[ "$three" != "$zero" ]] || fail "player 1's score did not change after painting 3 cells"
  key_tap z
  key_tap x
  wait_for "$WAIT_SECONDS" "player 2's blast" letters_are W R:0,0 R:1,0 R:0,1 B:31,21 B:30,21 B:31,20
  [[ "$(right_score)" == "$three" ]] || fail "player 2's score does not read like player 1's after 3 cells each"
  log "keys, blasts and scores"
}
