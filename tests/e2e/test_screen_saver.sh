# test_screen_saver.sh -- the screen saver is held off from the moment the window shows, and let go again (its cookie handed back) on every way out.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Each case: where the game is (prompt, match, paused: the match with another window active)
# and how it ends (escape, close: the close through the window manager, SIGTERM, SIGINT).
# Every way out and every place at least once.
CASES=(
  "prompt escape"
  "match close"
  "match SIGTERM"
  "paused SIGINT"
  "paused close"
)

# The Linux build: under Wine the screen saver is Windows' business, and SIGTERM kills at once.
[[ "$GAME" != *.exe && "$GAME" != *.zip ]] || fail "this test runs the Linux build only, not $GAME"

# A program started in the background of a script has SIGINT ignored from its start; from a
# terminal it has Ctrl+C. Give the game the terminal's disposition.
REAL_GAME="$GAME"
GAME="$WORK_DIR/blastboard-sigint"
printf '#!/bin/sh\nexec env --default-signal=INT %q\n' "$REAL_GAME" >"$GAME"
chmod +x "$GAME"

SAVER_LOG="$WORK_DIR/screen-saver.log"

# saver_calls FROM: the stand-in's lines after the first FROM ones.
saver_calls() { tail -n "+$(($1 + 1))" "$SAVER_LOG"; }
saver_lines() { wc -l <"$SAVER_LOG"; }
# let_go FROM: for wait_for, an UnInhibit has come in after the first FROM lines.
let_go() {
  WAIT_DETAIL="$(saver_calls "$1" | tr '\t\n' ' ;')"
  saver_calls "$1" | grep -q '^uninhibit'
}

# still_held FROM WHAT: fails the test if a hold was let go after the first FROM lines.
still_held() {
  local calls
  calls="$(saver_calls "$1")"
  ! grep -q '^uninhibit' <<<"$calls" || fail "$2: the hold was let go while the game still ran: $calls"
}

# For wait_for: the stand-in owns its name; fails the test if it has ended.
saver_ready() {
  process_alive "${HELPER_PIDS[-1]}" ||
    fail "the screen saver stand-in ended: $(tail -n 5 "$WORK_DIR/screen-saver.err")"
  grep -qx ready "$SAVER_LOG" 2>/dev/null
}

start_desktop
# Debian's own Python, where python3-dbus and python3-gi live (not one a developer put first).
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/screen_saver_standin.py" "$SAVER_LOG" \
  2>"$WORK_DIR/screen-saver.err" &
HELPER_PIDS+=($!)
wait_for "$WAIT_SECONDS" "the screen saver stand-in to own its name on the bus" saver_ready
spawn_focus_thief  # the window that takes the focus for the paused match

declare -A PLACE=([prompt]="at the prompt" [match]="in the match" [paused]="in the paused match")

for case_line in "${CASES[@]}"; do
  read -r where how <<<"$case_line"
  at="$how ${PLACE[$where]}"
  log "case: $at"
  from="$(saver_lines)"
  start_game
  wait_first_frame

  # Held off by the time the window shows: one hold, asked by the game itself, not let go.
  calls="$(saver_calls "$from")"
  inhibits="$(awk -F '\t' -v pid="$GAME_PID" '$1 == "inhibit" && $4 == pid' <<<"$calls")"
  [[ -n "$inhibits" && "$inhibits" != *$'\n'* ]] ||
    fail "$at: expected one Inhibit from the game (pid $GAME_PID) once its window showed; the stand-in saw: ${calls:-nothing}"
  cookie="$(cut -f 2 <<<"$inhibits")"
  sender="$(cut -f 3 <<<"$inhibits")"  # the game's connection to the bus
  still_held "$from" "$at"
  log "held off: $(tr '\t' ' ' <<<"$inhibits")"

  case "$where" in
    match) start_match ;;
    paused)
      start_match
      activate "$THIEF_WID"
      ;;
  esac
  # Still held in the match and while another window is active.
  still_held "$from" "$at"

  case "$how" in
    escape) key_tap Escape ;;
    close) close_window || fail "wmctrl could not close window $WID" ;;
    SIGTERM) kill -TERM "$GAME_PID" ;;
    SIGINT) kill -INT "$GAME_PID" ;;
  esac
  wait_game_exit
  ((GAME_STATUS == 0)) || fail "$at: exit status $GAME_STATUS, expected 0; stderr: $(head -c 1000 "$GAME_RUN_DIR/stderr")"

  # Let go as the game ended: the same cookie came back, once, over the game's connection.
  # The call needs no answer, so it may reach the stand-in after the game has gone.
  wait_for "$WAIT_SECONDS" "$at: the game (pid $GAME_PID, $sender) to hand back cookie $cookie" let_go "$from"
  back="$(awk -F '\t' '$1 == "uninhibit"' <<<"$(saver_calls "$from")")"
  [[ "$back" == "uninhibit"$'\t'"$cookie"$'\t'"$sender" ]] ||
    fail "$at: expected cookie $cookie back once from $sender; the stand-in saw: $(saver_calls "$from")"
  log "let go: $(tr '\t' ' ' <<<"$back")"
done
