# test_start_at_once.sh -- started together with a fresh X server and window manager (openbox, fluxbox), the game shows its window every time.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# A session that starts the game with the desktop (autostart, kiosk) launches it while the
# window manager is still starting: the window manager and the game are launched at the same
# moment, so the game maps its window around the time the window manager announces itself.
# Ten fresh desktops in a row for each window manager; each must show the game's window with
# the prompt. fluxbox announces itself in two steps: a game started in between must live
# through the X errors that this can bring.
WINDOW_MANAGERS=(openbox fluxbox)
RUNS=10
SHOW_SECONDS=15  # per run, from the launch to the prompt on screen: generous for a loaded machine

# A run's window id once it shows the prompt (set by prompt_on_screen).
RUN_WID=""
RUN_SEEN=""  # what the last look saw, for the failure message

# One look: a visible "DxLib" window whose client area shows the prompt's grey. Unlike
# wait_for's conditions it never fails the test: a run that never shows its window is
# counted, not fatal.
prompt_on_screen() {
  local ids size
  ids="$(game_windows)"
  if [[ -z "$ids" ]]; then
    RUN_SEEN="no visible DxLib window"
    return 1
  fi
  if [[ "$ids" == *$'\n'* ]]; then
    RUN_SEEN="several DxLib windows: $(tr "\n" " " <<<"$ids")"
    return 1
  fi
  rm -f "$SHOT"
  if ! x_shot "$ids" "$SHOT" 2>/dev/null; then
    RUN_SEEN="window $ids shown, no screenshot yet"
    return 1
  fi
  size="$(stat -c %s "$SHOT")"
  if ((size != CLIENT_WIDTH * CLIENT_HEIGHT * 3)); then
    RUN_SEEN="window $ids shown, screenshot of $size bytes"
    return 1
  fi
  RUN_SEEN="window $ids shown, (300,300) is $(pixel_at 300 300)"
  showing_prompt || return 1
  RUN_WID="$ids"
}

failures=()
summary=()  # per window manager: how many starts showed the window, and how long each took
for wm in "${WINDOW_MANAGERS[@]}"; do
  shown=0 times=()
  for ((run = 1; run <= RUNS; run++)); do
    start_xvfb
    start_wm_nowait "$wm"
    launched_ns="$(date +%s%N)"
    launch_game  # at once: no wait for the window manager's _NET_SUPPORTING_WM_CHECK
    launched=$SECONDS
    RUN_WID=""
    RUN_SEEN="nothing looked at yet"
    while ((SECONDS - launched < SHOW_SECONDS)); do
      game_running || break
      prompt_on_screen && break
      sleep 0.1
    done
    shown_ms=$((($(date +%s%N) - launched_ns) / 1000000))
    # A window manager that never came up would say nothing about the game.
    wait_for "$WAIT_SECONDS" "$wm run $run: $wm to manage the screen" wm_ready
    if [[ -n "$RUN_WID" ]]; then
      check_sdl3_loaded
      # How long it took, for the log only: a window asked for again shows later than one
      # mapped at the first request.
      shown=$((shown + 1))
      times+=("$shown_ms")
      log "$wm run $run: window $RUN_WID shows the prompt $shown_ms ms after the launch"
    elif game_running; then
      failures+=("$wm run $run: no prompt on screen within $SHOW_SECONDS s, the game still runs ($RUN_SEEN)")
      log "${failures[-1]}"
    else
      failures+=("$wm run $run: the game ended with status $(cat "$GAME_RUN_DIR/status") without showing the prompt ($RUN_SEEN); stderr: $(head -c 500 "$GAME_RUN_DIR/stderr")")
      log "${failures[-1]}"
    fi
    if [[ -s "$GAME_RUN_DIR/stderr" ]]; then log "$wm run $run: stderr: $(head -c 500 "$GAME_RUN_DIR/stderr")"; fi
    stop_desktop  # a hung game ignores SIGTERM: stop_game escalates to SIGKILL
  done
  summary+=("$wm: the window showed in $shown of $RUNS starts, after ${times[*]:-no} ms")
done
log "$(printf '%s; ' "${summary[@]}")"

((${#failures[@]} == 0)) ||
  fail "${#failures[@]} of $((RUNS * ${#WINDOW_MANAGERS[@]})) starts together with the window manager did not show the window:$(printf '\n  %s' "${failures[@]}")"
