# test_play.sh -- the Windows build from its zip under Wine: the window placed by the formula, the prompt, the board, a bomb and its score, one copy at a time, Escape, the close button, a start without media\.
#
# Run as `bash test_play.sh <blastboard-<version>-win64.zip> <repo-root> <window_probe.exe>`.
# One Wine prefix serves every case: making one costs about 7 s and 700 MB.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
WINDOW_PROBE="$(realpath "${3:-}")"
[[ "$GAME_BUILD" == windows ]] || fail "this test runs the Windows build: give it the zip, not $GAME"
[[ -f "$WINDOW_PROBE" ]] || fail "no window probe given (third argument): $WINDOW_PROBE"

# ---- The window's place -----------------------------------------------------------------------

# Under Wine the window manager frames Wine's window, while the game places it from the frame
# that Windows reports (Wine's own borders: title 22, edges 3). Measured both ways: the probe
# asks Windows (in the game's prefix) for the screen, the outer window and its client area; X
# tells where the client area really is. The formula puts the client's top-left corner at
# ((screen - outer) / 2) on each axis, with the outer size that Windows reports; X must show
# the client area at that same point (Wine keeps its client area where Windows has it).
placed_by_formula() {
  local line screen_w screen_h outer_x outer_y outer_w outer_h win_x win_y win_w win_h want_x want_y
  if ! line="$("$WINE64" "$WINDOW_PROBE" 2>"$WORK_DIR/probe.err")"; then
    WAIT_DETAIL="window_probe: $(head -c 300 "$WORK_DIR/probe.err")"
    return 1
  fi
  line="${line//$'\r'/}"  # a Windows console line ends in CR LF
  read -r _ screen_w screen_h _ outer_x outer_y outer_w outer_h _ win_x win_y win_w win_h <<<"$line"
  client_origin
  want_x=$(((screen_w - outer_w) / 2))
  want_y=$(((screen_h - outer_h) / 2))
  WAIT_DETAIL="Windows: screen ${screen_w}x$screen_h, outer ${outer_w}x$outer_h at ($outer_x,$outer_y), client ${win_w}x$win_h at ($win_x,$win_y); X: client at ($CLIENT_X,$CLIENT_Y); expected the client at ($want_x,$want_y)"
  ((screen_w == SCREEN_WIDTH && screen_h == SCREEN_HEIGHT && win_w == CLIENT_WIDTH && win_h == CLIENT_HEIGHT)) &&
    ((outer_w > win_w && outer_h > win_h)) &&
    ((win_x == want_x && win_y == want_y && CLIENT_X == want_x && CLIENT_Y == want_y))
}

# ---- A second copy ----------------------------------------------------------------------------

# second_copy_refused: a second copy started in the same folder and prefix while the first
# runs ends with -1 (255 under Wine), says why in one line and shows no window; the first
# plays on.
second_copy_refused() {
  game_launcher "$WORK_DIR/second.sh"
  timeout -k 5 60 "$WORK_DIR/second.sh" >"$WORK_DIR/second.out" 2>"$WORK_DIR/second.err" &
  local second=$! others="" status
  # Watch the window list while it runs, so a window it shows only briefly is caught too.
  while process_alive "$second"; do
    others+="$(game_windows | grep -vx "$WID")"
    sleep 0.05
  done
  wait "$second"
  status=$?
  ((status != 124 && status != 137)) || fail "the second copy was still running after 60 s"
  ((status == 255)) || fail "second copy: exit status $status, expected 255; stderr: $(head -c 1000 "$WORK_DIR/second.err")"
  [[ -z "$others" ]] || fail "the second copy showed a window: $others"
  # Started from a shell, its standard error reaches the shell: the one line of a failed start.
  (($(wc -l <"$WORK_DIR/second.err") == 1)) && grep -q '^blastboard: ' "$WORK_DIR/second.err" ||
    fail "expected one line \"blastboard: ...\" on the second copy's stderr, got: $(head -c 1000 "$WORK_DIR/second.err")"
  log "second copy: status $status, stderr: $(head -c 300 "$WORK_DIR/second.err")"
  game_running || fail "the first copy ended when the second one started (status $(cat "$GAME_RUN_DIR/status"))"
  [[ "$(game_windows)" == "$WID" ]] || fail "the first copy's window changed: $(game_windows)"
}

nothing_left_by_game() {
  WAIT_DETAIL="$(processes_left_by_game | tr '\n' ' ')"
  [[ -z "$WAIT_DETAIL" ]]
}

# ended_cleanly HOW: the game has ended with status 0, its window is gone and it left no
# process of its own behind.
ended_cleanly() {
  wait_for "$WAIT_SECONDS" "the window to go after $1" game_window_gone
  wait_game_exit
  ((GAME_STATUS == 0)) || fail "$1: exit status $GAME_STATUS, expected 0; stderr: $(head -c 1000 "$GAME_RUN_DIR/stderr")"
  wait_for 10 "no process of the game left after $1" nothing_left_by_game
}

start_desktop
start_wine
unpack_game "$WORK_DIR/unpacked"

# ---- Window, prompt, second copy, match, Escape -----------------------------------------------

log "case: the window and the prompt"
start_game
wait_first_frame
info="$(xwininfo -id "$WID")"
size="$(awk -F: '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { gsub(/ /, "", w); gsub(/ /, "", h); print w "x" h }' <<<"$info")"
[[ "$size" == "${CLIENT_WIDTH}x${CLIENT_HEIGHT}" ]] || fail "client area is $size, expected ${CLIENT_WIDTH}x${CLIENT_HEIGHT}"
wait_for 10 "the window placed by the formula" placed_by_formula
log "$WAIT_DETAIL"

showing_prompt || fail "the game did not open on the prompt: $(screen_summary)"
expect_pixels "$PROMPT_GREY" 0 0 638 0 0 478 638 478 300 300 600 100
expect_pixels "$BLACK" 639 0 0 479 639 479 700 100 1000 600 1279 719
# "Press AnyKey" in white at (250,194), in the face that ships beside the program: white
# pixels there and nowhere else.
text_pixels="$(count_colour 250 194 140 24 "$WHITE_CELL")"
all_white="$(count_colour 0 0 "$CLIENT_WIDTH" "$CLIENT_HEIGHT" "$WHITE_CELL")"
log "prompt text: $text_pixels white pixels"
((text_pixels >= 100)) || fail "only $text_pixels white pixels where \"Press AnyKey\" should be"
((all_white == text_pixels)) || fail "$((all_white - text_pixels)) white pixels outside the prompt's text"

log "case: a second copy"
second_copy_refused

log "case: the match"
start_match
wait_for "$WAIT_SECONDS" "the white board" letters_are W
wait_for "$WAIT_SECONDS" "both cursors on their start cells" cursors_are "0,0 31,21"
screenshot
zero="$(left_score)"
[[ "$zero" == *"#"* && "$(right_score)" == "$zero" ]] || fail "the scores do not read alike at the start"
# Player 1 drops (K) and lights (L) a bomb on (0,0): the cell and its neighbours turn red.
key_tap k
wait_for "$WAIT_SECONDS" "player 1's bomb on (0,0)" letters_are W 1:0,0
key_tap l
mapfile -t red < <(plus_cells R 0 0)
wait_for "$WAIT_SECONDS" "player 1's blast on (0,0)" letters_are W "${red[@]}"
screenshot
[[ "$(left_score)" != "$zero" ]] || fail "player 1's score did not change after painting ${#red[@]} cells"
[[ "$(right_score)" == "$zero" ]] || fail "player 2's score changed after player 1's blast"

key_tap Escape
ended_cleanly "Escape in the match"

# ---- The close button -------------------------------------------------------------------------

log "case: the close button"
start_game
wait_first_frame
close_window || fail "wmctrl could not close window $WID"
ended_cleanly "the close button"

# ---- No media\ in the working folder ----------------------------------------------------------

log "case: started from a folder without media\\"
mkdir -p "$WORK_DIR/elsewhere"
start_game -C "$WORK_DIR/elsewhere"
wait_first_frame
start_match_any
# No cell image: every cell black, no cursor drawn; the scores still stand.
wait_for "$WAIT_SECONDS" "a board of black cells" letters_are K
screenshot
zero="$(left_score)"
[[ "$zero" == *"#"* ]] || fail "no score drawn without media"
(($(count_colour "$BOARD_LEFT" "$BOARD_TOP" $((BOARD_COLUMNS * CELL_SIZE)) $((BOARD_ROWS * CELL_SIZE)) \
  "$CURSOR_COLOUR") == 0)) || fail "cursor pixels drawn without a cursor picture"
# It plays: player 1's blast on (0,0) scores, though nothing shows on the board.
key_tap k
key_tap l
changed_score() {
  screenshot
  WAIT_DETAIL=$'left score:\n'"$(left_score)"
  [[ "$(left_score)" != "$zero" ]]
}
wait_for "$WAIT_SECONDS" "player 1's score to change" changed_score
if [[ -s "$GAME_RUN_DIR/stderr" ]]; then log "without media: stderr: $(head -c 500 "$GAME_RUN_DIR/stderr")"; fi
key_tap Escape
ended_cleanly "Escape without media"
