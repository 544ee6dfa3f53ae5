# test_late_window.sh -- a window that the window manager shows late, never focused, shows the prompt within 1 s of its map, and again within 1 s of a move into a new frame.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# A desktop that is still starting may put the game's window in its frame and show the frame
# only later, give the focus to a window of its own, and frame the window anew. Here
# late_mapping_wm does all three every time: the game draws its prompt while its window is
# mapped in a frame that is not on the screen (that picture is lost), and the frame is shown a
# second after the game fell asleep in its wait. The prompt must then be on the screen within
# 1 s, without any key or focus; the same after the window moves into a frame of its own.
SHOW_MS=1000
WM=late_mapping_wm

# The time in the window manager's line "WORD MS" (its first such line).
wm_said() {
  sed -n "s/^$1 //p" "$WORK_DIR/$WM.out" | head -n 1
}

wm_says() { [[ -n "$(wm_said "$1")" ]]; }

SINCE_MS=""  # set before waiting for game_shows_prompt_since
WAIT_LOOKS=0

# For wait_for: a screenshot of the game window WID shows the prompt. Each look notes when it
# began: a look begun more than SHOW_MS after SINCE_MS that still finds no prompt fails the test
# (a slow look that finds it does not: the prompt was there by then).
game_shows_prompt_since() {
  local began
  began="$(date +%s%3N)"
  WAIT_LOOKS=$((WAIT_LOOKS + 1))
  if x_shot "$WID" "$SHOT" 2>"$WORK_DIR/shot.log" && showing_prompt; then
    log "$1: the prompt is on the screen in a look begun $((began - SINCE_MS)) ms after it (look $WAIT_LOOKS)"
    return 0
  fi
  WAIT_DETAIL="$(screen_summary 2>/dev/null) $(head -c 200 "$WORK_DIR/shot.log")"
  ((began - SINCE_MS <= SHOW_MS)) ||
    fail "no prompt $((began - SINCE_MS)) ms after $1: $WAIT_DETAIL"
  return 1
}

start_xvfb
start_own_wm "$WM"
notice="$(wm_said ready)"

launch_game
wait_for "$WAIT_SECONDS" "the window manager to frame the game's window" wm_says framed
WID="$(wm_said framed)"
log "game window $WID, in a frame not yet shown"
wait_for "$WAIT_SECONDS" "the game asleep in its wait, then its frame shown" wm_says shown
log "the game fell asleep at $(wm_said asleep), its frame was shown at $(wm_said shown)"
SINCE_MS="$(wm_said shown)" WAIT_LOOKS=0
wait_for "$WAIT_SECONDS" "the prompt on the late window" game_shows_prompt_since "the frame's map"
focus="$(xdotool getwindowfocus 2>/dev/null)"
[[ "$focus" == "$notice" ]] || fail "the focus is on window $focus, not on the window manager's notice $notice"

# Moved into a frame of its own: unmapped, mapped again elsewhere, on black.
kill -USR1 "$WM_PID"
wait_for "$WAIT_SECONDS" "the window manager to move the game's window" wm_says reparented
SINCE_MS="$(wm_said reparented)" WAIT_LOOKS=0
wait_for "$WAIT_SECONDS" "the prompt in the new frame" game_shows_prompt_since "the move"
game_running || fail "the game ended: $(head -c 500 "$GAME_RUN_DIR/stderr")"
