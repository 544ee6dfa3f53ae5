# test_close_paths.sh -- every way out (close message, Escape; prompt, match, after the match) exits 0 and leaves nothing running.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Each case: where (prompt, match, after: the prompt after a whole match) and how (delete: a
# WM_DELETE_WINDOW message straight to the window; wmctrl: the close through the window
# manager; escape). test_close.sh and test_escape.sh check the status of wmctrl and Escape in
# the prompt and the match; here every path must also leave no process behind.
CASES=(
  "prompt delete"
  "match delete"
  "prompt escape"
  "match escape"
  "after wmctrl"  # a whole match: about 100 s
)

declare -A PLACE=([prompt]="at the prompt" [match]="in the match" [after]="after the match")

start_desktop
for case_line in "${CASES[@]}"; do
  read -r where how <<<"$case_line"
  at="$how ${PLACE[$where]}"
  log "case: $at"
  start_game
  wait_first_frame
  case "$where" in
    match) start_match ;;
    after)
      start_match
      POLL_SECONDS=1
      wait_for 400 "the prompt after the match" prompt_back
      POLL_SECONDS=0.1
      ;;
  esac

  # The scan finds the game, and the game alone: it has started no process.
  running="$(marked_processes | tr '\n' ' ')"
  [[ "$running" == "$GAME_PID " ]] || fail "$at: processes with the game's mark before the close: ${running:-none} (game $GAME_PID)"

  case "$how" in
    delete)
      xprop -id "$WID" WM_PROTOCOLS | grep -q WM_DELETE_WINDOW ||
        fail "the window does not take WM_DELETE_WINDOW: $(xprop -id "$WID" WM_PROTOCOLS)"
      send_wm_delete "$WID"
      ;;
    wmctrl) close_window || fail "wmctrl could not close window $WID" ;;
    escape) key_tap Escape ;;
  esac
  wait_for "$WAIT_SECONDS" "the window to go after $at" game_window_gone
  wait_game_exit
  ((GAME_STATUS == 0)) || fail "$at: exit status $GAME_STATUS, expected 0; stderr: $(head -c 1000 "$GAME_RUN_DIR/stderr")"
  ! process_alive "$GAME_PID" || fail "$at: process $GAME_PID still there after the exit"
  left="$(marked_processes | tr '\n' ' ')"
  [[ -z "$left" ]] || fail "$at: processes left running after the exit: $left"
done
