# test_second_copy.sh -- a second copy exits 255 at once and opens no window; the first plays on.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_desktop
start_game
wait_first_frame

# Same user session: the same runtime folder as the first copy.
(
  cd "$REPO_ROOT" &&
    exec env XDG_RUNTIME_DIR="$GAME_RUN_DIR/xdg" timeout -k 5 60 "$GAME" \
      >"$WORK_DIR/second.out" 2>"$WORK_DIR/second.err"
) &
second=$!
# Watch the window list while it runs, so a window it shows only briefly is caught too.
others=""
while process_alive "$second"; do
  others+="$(game_windows | grep -vx "$WID")"
  sleep 0.05
done
wait "$second"
status=$?
((status != 124 && status != 137)) || fail "the second copy was still running after 60 s"
((status == 255)) || fail "second copy: exit status $status, expected 255; stderr: $(head -c 2000 "$WORK_DIR/second.err")"
[[ -z "$others" ]] || fail "the second copy showed a window: $others"
(($(wc -l <"$WORK_DIR/second.err") == 1)) ||
  fail "expected one line on the second copy's stderr, got: $(head -c 2000 "$WORK_DIR/second.err")"
log "second copy's stderr: $(cat "$WORK_DIR/second.err")"

game_running || fail "the first copy ended when the second one started (status $(cat "$GAME_RUN_DIR/status"))"
[[ "$(game_windows)" == "$WID" ]] || fail "the first copy's window changed: $(game_windows)"
screenshot
showing_prompt || showing_board || fail "the first copy no longer shows its prompt or board"
