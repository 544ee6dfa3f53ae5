# test_match.sh -- the Windows build under Wine: one whole match of 6001 frames, paced at about 60 Hz, standing still while another window has the focus; the prompt comes back after it, Escape ends the game.
#
# Run as `bash test_match.sh <blastboard-<version>-win64.zip> <repo-root>`.
# Under Wine keys reach only the active window, so a paused match cannot be told from one that
# hears nothing by pressing keys (as test_pause.sh does on Linux): the match's clock shows it.
# Another window takes the focus PAUSE_AT s into the match and keeps it for PAUSE_SECONDS,
# past the time the match would have ended had it run on; at the end of that time the board
# must still show, and after it the match must run out in a plausible time for 6001 frames
# at about 60 Hz (100 s).
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
[[ "$GAME_BUILD" == windows ]] || fail "this test runs the Windows build: give it the zip, not $GAME"

MATCH_FRAMES=6001
PAUSE_AT=50
PAUSE_SECONDS=60
# The match's own time (the time it ran, without the pause): 100 s at 60 Hz; generous bounds
# for a loaded machine (52 Hz seen with the machine busy building), narrow enough that 40 Hz or
# no pacing fails.
LEAST_SECONDS=90
MOST_SECONDS=135

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# wait_while_running SECONDS: sleeps that long, failing at once if the game ends.
wait_while_running() {
  local until=$(($(now_ms) + $1 * 1000))
  while (($(now_ms) < until)); do
    game_running || fail "the game ended during the match (status $(cat "$GAME_RUN_DIR/status"))"
    sleep 1
  done
}

start_desktop
start_wine
unpack_game "$WORK_DIR/unpacked"
start_game
spawn_focus_thief
activate_game
start_match
started_ms="$(now_ms)"

wait_while_running "$PAUSE_AT"
screenshot
showing_board || fail "the match was over within $PAUSE_AT s: $(screen_summary)"
activate "$THIEF_WID"
pause_started_ms="$(now_ms)"
wait_while_running "$PAUSE_SECONDS"
screenshot
showing_board || fail "the match ran on while another window had the focus: after $((($(now_ms) - started_ms) / 1000)) s it is over ($(screen_summary))"
activate_game
resumed_ms="$(now_ms)"

POLL_SECONDS=0.5
wait_for 400 "the prompt after the match" prompt_back
POLL_SECONDS=0.1
ended_ms="$(now_ms)"

total_ms=$((ended_ms - started_ms))
paused_ms=$((resumed_ms - pause_started_ms))
running_ms=$((total_ms - paused_ms))
rate=$((MATCH_FRAMES * 100000 / running_ms))  # frames a second, times 100
log "the match took $total_ms ms, $paused_ms ms of it paused: $MATCH_FRAMES frames in $running_ms ms," \
  "$(printf '%d.%02d' $((rate / 100)) $((rate % 100))) frames a second"
((running_ms >= LEAST_SECONDS * 1000 && running_ms <= MOST_SECONDS * 1000)) ||
  fail "$MATCH_FRAMES frames ran in $running_ms ms (paused $paused_ms ms not counted), expected $LEAST_SECONDS to $MOST_SECONDS s at about 60 Hz"

# After the match a key only redraws the prompt.
key_tap Return
sleep 1
screenshot
showing_prompt || fail "a key left the prompt after the match: $(screen_summary)"

key_tap Escape
wait_game_exit
((GAME_STATUS == 0)) || fail "Escape after the match: exit status $GAME_STATUS, expected 0"
