# flips.sh -- the game's flips counted from outside: X DAMAGE on its window, one line a flip, and the run of flips that is a match.
#
# flip_counter (tests/e2e/flip_counter.c, built here with the system's cc: the Windows build's
# tests need it too, and its build tree makes Windows programs) prints, for each repaint of the
# whole window, the server's time stamp in ms and its own monotonic clock in ns.

FLIPS_FILE=""  # the running counter's output

# wayland_flips: on the Wayland desktop, the game's flips from its own log of its Wayland requests
# (the game started with WAYLAND_DEBUG=client): each picture handed to the compositor is one
# wl_surface.attach of a buffer, logged with the time (ms, to the us) it was sent. Written to
# FLIPS_FILE in flip_counter's form (the time in ms, then in ns).
wayland_flips() {
  awk '/-> wl_surface@[0-9]+\.attach\(wl_buffer@/ {
      t = $0; sub(/^\[ */, "", t); sub(/\].*$/, "", t)  # "[%7u.%03u]"
      printf "%d %.0f\n", t, t * 1000000 }' \
    "$GAME_RUN_DIR/stderr" >"$FLIPS_FILE"
}

# start_flip_counter: starts counting the flips of the game's window WID into a new file
# (FLIPS_FILE), once it watches; stop_desktop stops it. On the Wayland desktop the game itself
# logs them (wayland_flips); through Xwayland the counter watches the X window under sway's
# container WID.
start_flip_counter() {
  local counter="$WORK_DIR/flip_counter" window="$WID"
  FLIPS_FILE="$WORK_DIR/flips.$GAME_RUN"
  if [[ "$DESKTOP_KIND" == wayland ]]; then
    [[ -s "$GAME_RUN_DIR/stderr" ]] || fail "no Wayland log from the game: start it with WAYLAND_DEBUG=client"
    return 0
  fi
  [[ "$DESKTOP_KIND" == xwayland ]] && window="$(xdotool search --onlyvisible --name '^DxLib$' | head -n 1)"
  if [[ ! -x "$counter" ]]; then
    cc -O2 -o "$counter" "$(dirname "${BASH_SOURCE[0]}")/../flip_counter.c" -lXdamage -lXfixes -lX11 \
      2>"$WORK_DIR/flip_counter.build" || fail "cannot build flip_counter: $(cat "$WORK_DIR/flip_counter.build")"
  fi
  "$counter" "$window" >"$FLIPS_FILE" 2>"$FLIPS_FILE.err" &
  HELPER_PIDS+=($!)
  wait_for "$WAIT_SECONDS" "the flip counter to watch window $WID" grep -q ready "$FLIPS_FILE.err"
}

# favour_timing: the game, the X server (or sway and its Xwayland) and the counter get a higher priority than the rest of
# the machine (where the test may, as root), so that builds running beside the test do not
# starve the game of the processor: the test measures the pacing, not the machine's load.
favour_timing() {
  local pids=("$GAME_PID" "${XORG_PID:-}" $(sway_servers) "${HELPER_PIDS[@]}") pid
  for pid in "${pids[@]}"; do
    [[ -n "$pid" ]] && renice -n -10 -p "$pid" >/dev/null 2>&1
  done
  if ((WINE_STARTED)); then
    for pid in $(wine_processes); do renice -n -10 -p "$pid" >/dev/null 2>&1; done
  fi
  return 0
}

flips_counted() {
  if [[ "$DESKTOP_KIND" == wayland ]]; then
    grep -c -- '-> wl_surface@[0-9]*\.attach(wl_buffer@' "$GAME_RUN_DIR/stderr"
    return
  fi
  wc -l <"$FLIPS_FILE"
}

# flips_stopped LEAST: for wait_for, at least LEAST flips counted and no new one for over a
# second and a half (the match has run out: the prompt does not flip by itself); fails the test
# if the game ended.
FLIPS_LAST_COUNT=-1
FLIPS_LAST_CHANGE=0
flips_stopped() {
  game_running || fail "the game ended during the match (status $(cat "$GAME_RUN_DIR/status"))"
  local count now
  count="$(flips_counted)"
  now="$(date +%s%N)"
  WAIT_DETAIL="$count flips"
  if ((count != FLIPS_LAST_COUNT)); then
    FLIPS_LAST_COUNT=$count
    FLIPS_LAST_CHANGE=$now
    return 1
  fi
  ((count >= $1 && now - FLIPS_LAST_CHANGE > 1500000000))
}

# match_flips AFTER: the match's flips in FLIPS_FILE: those after the first AFTER, from the
# last one that follows a second or more without a flip (the match's first: the prompt before
# it flipped once and then waited for the key) to the prompt's one right after the match (the
# prompt flips once when it comes back, then nothing flips), as
#   COUNT SECONDS MEDIAN_MS P99_MS LATE
# COUNT the flips seen, SECONDS from the first to the last by the server's time stamps; the
# intervals' median and 99th percentile in ms by the counter's clock; LATE the intervals over
# 1.5 times the median.
match_flips() {
  tail -n +$(($1 + 1)) "$FLIPS_FILE" | awk '
    { server[NR] = $1; client[NR] = $2; if (NR > 1 && $1 - server[NR - 1] >= 1000) first = NR }
    END {
      if (!first) first = 1
      n = 0
      for (i = first + 1; i <= NR; i++) gaps[++n] = (client[i] - client[i - 1]) / 1e6
      # percentiles from a count in 0.01 ms buckets: awk has no sort
      for (i = 1; i <= n; i++) bucket[int(gaps[i] * 100)]++
      median = -1; p99 = -1; seen = 0
      for (b = 0; seen < n; b++) {
        seen += bucket[b]
        if (median < 0 && seen >= n / 2) median = b / 100
        if (p99 < 0 && seen >= n * 0.99) p99 = b / 100
      }
      late = 0
      for (i = 1; i <= n; i++) if (gaps[i] > 1.5 * median) late++
      printf "%d %.3f %.2f %.2f %d\n", n + 1, (server[NR] - server[first]) / 1000, median, p99, late
    }'
}

MATCH_FLIPS=6001
MATCH_TOLERANCE_PERMILLE=5  # 0.5 %
# The share of the match's flips that must be seen as repaints of their own. Wine paints a
# window's changes to X on its own schedule and, when it falls behind, two flips become one
# repaint: the Windows build's tests lower it.
MATCH_FLIPS_SEEN_PERCENT=100

# check_match_length RATE: on a desktop at RATE Hz (start_xorg_desktop, and start_wine for the
# Windows build), starts the game, plays a whole match and checks from its flips that 6001 of
# them last 6001 / rate (the mode's exact rate) within MATCH_TOLERANCE_PERMILLE; then the prompt
# is back and Escape ends the game with 0. No screenshot is taken during the match (on 2 cores
# that alone slows it by about 1 %).
check_match_length() {
  local rate="$1" exact expected count seconds median p99 late
  exact="$(xorg_mode_rate "$rate")"
  [[ "$DESKTOP_KIND" != x11 ]] && exact="$SWAY_RATE"  # sway's custom mode: the rate itself
  # Xvfb reports no rate: the game paces at its own fallback, the rate given.
  [[ "$DESKTOP_KIND" == x11 && -z "$XORG_PID" ]] && exact="$rate"
  local variables=()
  [[ "$DESKTOP_KIND" == wayland ]] && variables=(WAYLAND_DEBUG=client)
  start_game "${variables[@]}"
  start_flip_counter
  favour_timing
  local before least
  before="$(flips_counted)"
  least=$((MATCH_FLIPS * MATCH_FLIPS_SEEN_PERCENT / 100))
  start_match
  POLL_SECONDS=1
  wait_for 400 "the match at $rate Hz to run out" flips_stopped $((before + least))
  POLL_SECONDS=0.1
  [[ "$DESKTOP_KIND" == wayland ]] && wayland_flips
  read -r count seconds median p99 late <<<"$(match_flips "$before")"
  # The match's flips and the prompt's after it; one flip more where a key reached the prompt
  # without starting the match.
  ((count >= least + 1 && count <= MATCH_FLIPS + 2)) ||
    fail "$rate Hz: $count flips from the match's first to the prompt after it, expected $((MATCH_FLIPS + 1))"
  expected="$(awk -v n="$MATCH_FLIPS" -v r="$exact" 'BEGIN { printf "%.3f", n / r }')"
  log "$rate Hz ($exact Hz): $MATCH_FLIPS flips took $seconds s, expected $expected s;" \
    "$count flips seen, interval median $median ms, p99 $p99 ms, $late late"
  awk -v t="$seconds" -v e="$expected" -v p="$MATCH_TOLERANCE_PERMILLE" \
    'BEGIN { d = t - e; if (d < 0) d = -d; exit !(d * 1000 <= e * p) }' ||
    fail "$rate Hz: $MATCH_FLIPS flips took $seconds s, expected $expected s within $MATCH_TOLERANCE_PERMILLE per mille"

  screenshot
  showing_prompt || fail "$rate Hz: no prompt after the match: $(screen_summary)"
  key_tap Escape
  wait_game_exit
  ((GAME_STATUS == 0)) || fail "$rate Hz: Escape after the match: exit status $GAME_STATUS, expected 0"
}
