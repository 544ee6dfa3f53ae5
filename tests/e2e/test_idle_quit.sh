# test_idle_quit.sh -- asleep at the prompt or in a paused match, the game waits on its display connection, wakes for a key or the focus, and a close, SIGTERM or SIGINT during the wait ends it with 0 and no X error.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Where the game sleeps: at the prompt before the match (active, waiting for a key), in the
# match with another window active, in the match minimised.
WHERES=(prompt paused minimised)
# How the sleep ends: the close through the window manager (a WM_DELETE_WINDOW message),
# SIGTERM, SIGINT (Ctrl+C in a terminal), or what a player does to go on (a key at the prompt,
# the focus back for the match).
HOWS=(close SIGTERM SIGINT resume)

# The Linux build: under Wine, SIGTERM ends the process at once, without a quit.
[[ "$GAME" != *.exe && "$GAME" != *.zip ]] || fail "this test runs the Linux build only, not $GAME"

# Started from a terminal, the game gets Ctrl+C as SIGINT; a program started in the background
# of a script has SIGINT ignored from its start, and SDL then leaves it ignored.
REAL_GAME="$GAME"
GAME="$WORK_DIR/blastboard-sigint"
printf '#!/bin/sh\nexec env --default-signal=INT %q\n' "$REAL_GAME" >"$GAME"
chmod +x "$GAME"

# The system call the game's main thread sits in: the number, then its arguments.
main_thread_syscall() { cat "/proc/$GAME_PID/task/$GAME_PID/syscall" 2>/dev/null; }

# poll and ppoll: the wait on the display connection. A timed sleep would sit in nanosleep
# or clock_nanosleep instead.
case "$(uname -m)" in
  x86_64) POLL_CALLS=" 7 271 " ;;
  aarch64) POLL_CALLS=" 73 " ;;
  *) POLL_CALLS="" ;;
esac

ASLEEP_COUNT=0
# For wait_for: the main thread has been seen in poll on 5 looks in a row (each look 0.1 s
# apart): asleep on its connection, not polling on a timer.
asleep_on_connection() {
  game_running || fail "the game ended while asleep (status $(cat "$GAME_RUN_DIR/status"))"
  local call
  call="$(main_thread_syscall)"
  WAIT_DETAIL="main thread in system call: ${call:-unknown}"
  if [[ "$POLL_CALLS" == *" ${call%% *} "* ]]; then
    ASLEEP_COUNT=$((ASLEEP_COUNT + 1))
  else
    ASLEEP_COUNT=0
  fi
  ((ASLEEP_COUNT >= 5))
}

wait_asleep() {
  if [[ -z "$POLL_CALLS" ]]; then
    log "poll's system call number on $(uname -m) is not known here: the sleep is not looked at"
    return
  fi
  ASLEEP_COUNT=0
  wait_for "$WAIT_SECONDS" "the game asleep on its display connection $1" asleep_on_connection
}

# go_to WHERE: brings a freshly started game to where it sleeps.
go_to() {
  case "$1" in
    prompt) ;;
    paused)
      start_match
      activate "$THIEF_WID"
      ;;
    minimised)
      start_match
      minimise_game
      ;;
  esac
}

# resume WHERE: a key ends the prompt; the focus ends the pause, and the match goes on (player
# 1's cursor moves). Then Escape ends the game.
resume() {
  if [[ "$1" == prompt ]]; then
    start_match
  else
    local before
    activate_game
    wait_board
    before="$(cursors_now)"
    key_hold Right 0.3
    wait_for "$WAIT_SECONDS" "player 1's cursor to move once the window is back" cursors_not "$before"
  fi
  key_tap Escape
}

start_desktop
spawn_focus_thief
for where in "${WHERES[@]}"; do
  for how in "${HOWS[@]}"; do
    at="$how while asleep ($where)"
    log "case: $at"
    start_game
    wait_first_frame
    showing_prompt || fail "the game did not open on the prompt: $(screen_summary)"
    go_to "$where"
    wait_asleep "($where)"
    case "$how" in
      close) close_window || fail "wmctrl could not close window $WID" ;;
      SIGTERM) kill -TERM "$GAME_PID" ;;
      SIGINT) kill -INT "$GAME_PID" ;;
      resume) resume "$where" ;;
    esac
    wait_game_exit
    ((GAME_STATUS == 0)) || fail "$at: exit status $GAME_STATUS, expected 0; stderr: $(head -c 1000 "$GAME_RUN_DIR/stderr")"
    ! grep -qi 'X error' "$GAME_RUN_DIR/stderr" ||
      fail "$at: an X error on standard error: $(head -c 1000 "$GAME_RUN_DIR/stderr")"
    wait_for "$WAIT_SECONDS" "the window to go after $at" game_window_gone
  done
done
