# test_expose.sh -- a window minimised or covered shows its last picture again when it is back: at the prompt and in a paused match.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Nothing but the game draws its client area: once back on the screen, the window must show
# the last flipped picture again at once, pixel for pixel, with no key pressed and no frame
# played. Where it does not, the area is black (after a restore) or keeps what covered it.
REDRAW_SECONDS=10  # from the window back on the screen to the picture back: generous

# ---- At the prompt before the match --------------------------------------------------------

# prompt_case minimise|cover [NAME=VALUE...]: a fresh game at its prompt (a case that failed
# leaves no prompt to compare with), started with the variables given, hidden and shown
# again: the prompt is back as it was.
prompt_case() {
  local way="$1"
  shift
  log "case: $way at the prompt${*:+ ($*)}"
  start_game "$@"
  wait_first_frame
  showing_prompt || fail "the game did not open on the prompt: $(screen_summary)"
  keep_picture
  hide_and_show "$way" focus
  check_for "$REDRAW_SECONDS" "the prompt back after $way at the prompt${*:+ ($*)}" same_picture
}

# ---- In a match paused by another active window --------------------------------------------

# A held key the paused game must not act on: sent straight to its window (xdotool --window
# reaches even an inactive window), it would move player 1's cursor on the first frame
# played, so a redraw that plays a frame shows in the picture as a moved cursor.
send_key() { xdotool "$1" --window "$WID" "$2" || fail "xdotool $1 --window $2 failed"; }

# pause_match: brings the match on the screen, then makes the xmessage window active so that
# the match stands still, and keeps the picture.
pause_match() {
  activate_game
  wait_board
  activate "$THIEF_WID"
  wait_cursors_still
  [[ "$STAY_LAST" == "1,0 31,21" ]] || fail "the paused match shows the cursors on $STAY_LAST, expected 1,0 31,21"
  keep_picture
}

# paused_case minimise|cover: the paused match hidden and shown again, with the window kept
# inactive all along: the board, cursors and scores are back as they were.
paused_case() {
  log "case: $1 in the paused match"
  pause_match
  send_key keydown Right
  hide_and_show "$1" keep
  check_for "$REDRAW_SECONDS" "the paused match back after $1" same_picture
  send_key keyup Right
  # Premise: the window stayed inactive all along, so the match stayed paused.
  [[ "$(xdotool getactivewindow 2>/dev/null)" == "$THIEF_WID" ]] ||
    fail "$1 in the paused match: the game window became active, the match no longer paused"
}

start_desktop

for way in minimise cover; do
  prompt_case "$way"
done
# The GL renderer may lose its picture at each present: the game keeps a copy to show again.
prompt_case minimise SDL_RENDER_DRIVER=opengl

# A board that is not the start board: player 1's blast on (0,0) has painted three cells red
# and changed the score, and player 1's cursor stands on (1,0).
start_game
start_match
wait_for "$WAIT_SECONDS" "the cursors on their start cells" cursors_are "0,0 31,21"
key_tap k
wait_for "$WAIT_SECONDS" "player 1's bomb on (0,0)" letters_are W 1:0,0
key_tap l
mapfile -t red < <(plus_cells R 0 0)
wait_for "$WAIT_SECONDS" "player 1's blast on (0,0)" letters_are W "${red[@]}"
tap_moves Right "1,0 31,21"
spawn_focus_thief

for way in minimise cover; do
  paused_case "$way"
done

checks_passed
