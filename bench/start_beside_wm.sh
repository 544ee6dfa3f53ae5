#!/usr/bin/env bash
# start_beside_wm.sh -- how soon the prompt is on the screen when the game starts together with
# its window manager on a busy machine, as a session that starts the game with the desktop does.
#
# Usage: bench/start_beside_wm.sh GAME [--starts N] [--wm openbox|fluxbox|both] [--busy N]
#   GAME is the Linux program (e.g. build/blastboard). Each start is a fresh Xvfb on which the
#   window manager (fluxbox with a fresh home each time, as on its first start) and the game
#   are launched at the same moment, with N busy loops (2 by default) running beside all along.
#   A watcher of our own (prompt_watch.c, built here with cc) looks at the screen every 2 ms:
#   when the game's window came on the screen (its map), and when the prompt's grey first showed
#   in it. Reported for each start and in sum per window manager: from the launch to the map,
#   and from the map to the prompt (worst and median). The goal: the prompt within 1 s of the
#   map, every start. N starts in all (100 by default), the window managers taking turns with
#   --wm both (the default). Exit status: 0 when every start was measured, whether or not it
#   met the goal (a miss is reported); 1 when the watcher or a start could not be run.
#   Uses the real-window test harness (tests/e2e/lib.sh) for the desktops and the game.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
game="${1:?usage: bench/start_beside_wm.sh GAME [--starts N] [--wm openbox|fluxbox|both] [--busy N]}"
shift
starts=100
managers=(openbox fluxbox)
busy=2
while (($#)); do
  case "$1" in
    --starts) starts="${2:?--starts needs a number}"; shift 2 ;;
    --wm)
      case "${2:-}" in
        both) managers=(openbox fluxbox) ;;
        openbox | fluxbox) managers=("$2") ;;
        *) echo "start_beside_wm: --wm takes openbox, fluxbox or both" >&2; exit 2 ;;
      esac
      shift 2
      ;;
    --busy) busy="${2:?--busy needs a number}"; shift 2 ;;
    *) echo "start_beside_wm: unknown option $1" >&2; exit 2 ;;
  esac
done
set -- "$game" "$root"
source "$root/tests/e2e/lib.sh"

GOAL_MS=1000
WATCH_SECONDS=20  # per start, from the launch: far beyond the goal, short of a hang

watch="$WORK_DIR/prompt_watch"
cc -O2 -o "$watch" "$root/bench/prompt_watch.c" -lX11 || fail "cannot build prompt_watch"

busy_pids=()
stop_busy() {
  local pid
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${busy_pids[@]}"; do wait "$pid" 2>/dev/null; done
  busy_pids=()
}
trap 'stop_busy; cleanup' EXIT
for ((i = 0; i < busy; i++)); do
  yes >/dev/null &
  busy_pids+=($!)
done

# Per window manager: the starts measured, the misses, and the map-to-prompt times.
declare -A measured missed times
for ((n = 1; n <= starts; n++)); do
  wm="${managers[(n - 1) % ${#managers[@]}]}"
  start_xvfb >/dev/null
  "$watch" "$WATCH_SECONDS" >"$WORK_DIR/watch" 2>&1 &
  watcher=$!
  rm -rf "$WORK_DIR/home"  # fluxbox writes its settings anew, as on its first start
  start_wm_nowait "$wm"
  launched="$(date +%s%3N)"
  launch_game >/dev/null
  wait "$watcher"
  read -r _ found _ viewable _ last _ prompt <"$WORK_DIR/watch" ||
    fail "start $n: the watcher said: $(head -c 300 "$WORK_DIR/watch")"
  alive=yes
  game_running || alive="no (status $(cat "$GAME_RUN_DIR/status"))"
  measured[$wm]=$((${measured[$wm]:-0} + 1))
  if ((viewable == 0)); then
    line="the window never came on the screen (found: $found; game running: $alive)"
    missed[$wm]=$((${missed[$wm]:-0} + 1))
  elif ((prompt == 0)); then
    line="on the screen $((viewable - launched)) ms after the launch, no prompt within $WATCH_SECONDS s (game running: $alive)"
    missed[$wm]=$((${missed[$wm]:-0} + 1))
  else
    line="map $((viewable - launched)) ms after the launch, prompt $((prompt - viewable)) ms after the map"
    ((last != viewable)) && line+=" ($((prompt - last)) ms after it came on the screen again)"
    ((prompt - viewable > GOAL_MS)) && missed[$wm]=$((${missed[$wm]:-0} + 1)) && line+=": over ${GOAL_MS} ms"
    times[$wm]+="$((prompt - viewable)) "
  fi
  echo "start $n, $wm: $line"
  stop_desktop >/dev/null
done

echo "== $starts starts beside a starting window manager, $busy busy loops beside, load average now $(cut -d ' ' -f 1-3 /proc/loadavg)"
for wm in "${managers[@]}"; do
  sorted="$(tr ' ' '\n' <<<"${times[$wm]:-}" | grep . | sort -n)"
  count="$(grep -c . <<<"$sorted")"
  echo "$wm: ${measured[$wm]:-0} starts, ${missed[$wm]:-0} missed the goal (prompt within ${GOAL_MS} ms of the map);" \
    "map to prompt: worst $(tail -n 1 <<<"$sorted") ms, median $(sed -n "$(((count + 1) / 2))p" <<<"$sorted") ms"
done
stop_busy
