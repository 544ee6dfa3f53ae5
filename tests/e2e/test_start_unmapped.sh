# test_start_unmapped.sh -- under a window manager that never shows the window, the game gives up within about 10 s: exit status 255, one line on standard error, no hang.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# From the launch to the exit: the game's limit is 8 s; generous for a loaded machine, and
# far below a hang.
EXIT_SECONDS=30
EXPECTED_LINE="blastboard: cannot start: the window manager did not show the window"

start_xvfb
start_own_wm never_mapping_wm

launch_game
launched=$SECONDS
wait_game_exit "$EXIT_SECONDS"
log "the game gave up after about $((SECONDS - launched)) s"
((GAME_STATUS == 255)) || fail "exit status $GAME_STATUS, expected 255: $(head -c 500 "$GAME_RUN_DIR/stderr")"
said="$(game_stderr)"
[[ "$said" == "$EXPECTED_LINE" ]] ||
  fail "standard error is not the one line \"$EXPECTED_LINE\": $(head -c 500 <<<"$said")"
[[ -z "$(game_windows)" ]] || fail "a game window is still visible after the exit"
