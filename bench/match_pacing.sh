#!/usr/bin/env bash
# match_pacing.sh -- one whole match, measured from outside: the game process's share of a core
# and the spread of its flip intervals.
#
# Usage: bench/match_pacing.sh GAME [--rate HZ | --sway wayland|xwayland]
#   GAME is the Linux program (e.g. build/blastboard) or the Windows zip or blastboard.exe (run
#   under 64-bit Wine). The game plays one match (6001 flips) in a real window, on Xvfb (which
#   reports no rate: the game paces at 60 Hz), with --rate on Xorg's dummy driver at that rate,
#   or with --sway on a headless sway at 144 Hz, on SDL's Wayland driver or through Xwayland
#   (the game's own copy, run by the desktop's user: tests/e2e/harness/sway.sh). On the Wayland
#   driver nothing outside the game sees its flips without a cost of its own: the match's length
#   and intervals are left to the test (test_desktops.sh, which has the game log its requests),
#   and the CPU is read from the match's first board on the screen to the prompt back after it.
#   Reported: the match's length against 6001 / rate; CPU of the game process over the
#   match (utime + stime of every thread, and the exact run time of /proc/PID/task/*/schedstat;
#   the larger counts), as a share of one core; the flip intervals seen through X DAMAGE (server
#   time for the length, the counter's monotonic clock for the intervals): median, 99th
#   percentile, and late flips per 1000 (intervals over 1.5 times the median). Other load on
#   the machine shows in all of them: compare runs made one after the other.
#   Uses the real-window test harness (tests/e2e/lib.sh) for the desktop, Wine and the counter.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
game="${1:?usage: bench/match_pacing.sh GAME [--rate HZ]}"
shift
rate=""
sway=""
while (($#)); do
  case "$1" in
    --rate) rate="${2:?--rate needs a number}"; shift 2 ;;
    --sway) sway="${2:?--sway needs wayland or xwayland}"; shift 2 ;;
    *) echo "match_pacing: unknown option $1" >&2; exit 2 ;;
  esac
done
set -- "$game" "$root"
source "$root/tests/e2e/lib.sh"

# Run time of every thread of the game, in ns: the larger of utime + stime and schedstat.
game_cpu_ns() {
  local task ticks=0 run=0 value hz
  hz="$(getconf CLK_TCK)"
  for task in /proc/"$GAME_PID"/task/*; do
    value="$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$task/stat" 2>/dev/null)" &&
      ticks=$((ticks + value))
    value="$(awk '{ print $1 }' "$task/schedstat" 2>/dev/null)" && run=$((run + value))
  done
  ticks=$((ticks * 1000000000 / hz))
  echo $((ticks > run ? ticks : run))
}

if [[ -n "$sway" ]]; then
  start_sway_desktop "$sway"
  expected_rate="$SWAY_RATE"
  where="sway at $SWAY_RATE Hz, $([[ "$sway" == wayland ]] && echo "SDL's Wayland driver" || echo "X11 through Xwayland")"
elif [[ -n "$rate" ]]; then
  start_xorg_desktop "$rate"
  expected_rate="$(xorg_mode_rate "$rate")"
  where="Xorg dummy at $expected_rate Hz"
else
  start_desktop
  expected_rate=60
  where="Xvfb (no rate reported: 60 Hz)"
fi
if [[ "$GAME_BUILD" == windows ]]; then
  start_wine
  [[ "$GAME" == *.zip ]] && unpack_game "$WORK_DIR/unpacked"
  where="$where, Windows build under Wine"
fi
start_game
if [[ "$sway" == wayland ]]; then
  start_match
  cpu_start="$(game_cpu_ns)"
  POLL_SECONDS=1  # a screenshot a second: the prompt costs the game nothing meanwhile
  wait_for 400 "the prompt after the match" prompt_back
  cpu_end="$(game_cpu_ns)"
  awk -v game="$GAME" -v where="$where" -v n="$MATCH_FLIPS" -v cpu=$((cpu_end - cpu_start)) \
    -v r="$expected_rate" 'BEGIN {
    printf "match_pacing: %s on %s\n", game, where
    printf "  game process CPU: %.3f ms a flip (%.2f s over %d flips), %.2f %% of a core at %d Hz\n", cpu / 1e6 / n, cpu / 1e9, n, cpu / 1e9 / (n / r) * 100, r
  }'
  key_tap Escape
  wait_game_exit
  exit 0
fi
start_flip_counter
before="$(flips_counted)"
start_match
cpu_start="$(game_cpu_ns)"
POLL_SECONDS=1
# Wine may merge two flips into one repaint (see flips.sh).
wait_for 400 "the match to run out" flips_stopped $((before + MATCH_FLIPS * 9 / 10))
cpu_end="$(game_cpu_ns)"
read -r count seconds median p99 late <<<"$(match_flips "$before")"
# The CPU was read from the board's first screenshot to 1.5 s after the last flip: the prompt
# costs next to nothing, so the match's own seconds are the divisor.
awk -v game="$GAME" -v where="$where" -v n="$MATCH_FLIPS" -v s="$seconds" -v r="$expected_rate" \
  -v count="$count" -v cpu=$((cpu_end - cpu_start)) -v median="$median" -v p99="$p99" -v late="$late" '
  BEGIN {
    printf "match_pacing: %s on %s\n", game, where
    printf "  %d flips took %.3f s (expected %.3f s, %+.2f %%)\n", n, s, n / r, (s * r / n - 1) * 100
    printf "  game process CPU: %.2f %% of a core (%.2f s over %.2f s), %.3f ms a flip\n", cpu / 1e9 / s * 100, cpu / 1e9, s, cpu / 1e6 / n
    printf "  flip interval: median %.2f ms, p99 %.2f ms, late flips %.1f per 1000 (%d repaints seen)\n", median, p99, late * 1000 / (count - 1), count
  }'
key_tap Escape
wait_game_exit
