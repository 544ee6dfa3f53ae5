#!/usr/bin/env bash
# idle.sh -- how often the game wakes and how much of a core it uses while nothing happens: at
# the prompt (the pointer resting over the window, then away from it), in a match paused by
# another active window, and in a match minimised.
#
# Usage: bench/idle.sh [build-dir] [--seconds N] [--wine PROGRAM.exe | --wine GAME.zip]
#   The game (build-dir/blastboard, build defaulting to build; or the Windows build under 64-bit
#   Wine, a zip unpacked first) runs under a private Xvfb with openbox, as a player runs it. Each
#   state is held N seconds (15 by default) with nothing touching the window, and measured over
#   the whole process, every thread: wake-ups (voluntary and involuntary context switches,
#   /proc/PID/task/*/status) and CPU (utime + stime, /proc/PID/task/*/stat, and the exact run
#   time of /proc/PID/task/*/schedstat; the larger share counts). Targets: <= 5 wake-ups a second
#   and <= 0.2 % of a core. The game must then end with 0: by SIGTERM on Linux, by the close
#   under Wine (where SIGTERM kills the process). On Linux the same is measured again for the
#   game with a virtual joypad attached (build-dir/bench/blastboard_bench --game-with-joypad),
#   when that is built. Exit status: 0 when every state was measured and every run ended with
#   0, 1 otherwise; a missed target is reported, not failed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="build"
seconds=15
wine_game=""
while (($#)); do
  case "$1" in
    --seconds) seconds="${2:?--seconds needs a number}"; shift 2 ;;
    --wine) wine_game="${2:?--wine needs a program or zip}"; shift 2 ;;
    *) build="$1"; shift ;;
  esac
done
[[ "$build" = /* ]] || build="$PWD/$build"
max_wakes_per_second=5
max_core_permille=2  # 0.2 %
wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
for tool in Xvfb openbox xdotool xmessage xprop xwininfo wmctrl import; do
  command -v "$tool" >/dev/null || { echo "idle: $tool is not installed" >&2; exit 1; }
done

# The desktop's own session bus: without one SDL's D-Bus code may start a bus daemon that
# outlives the run (and whose wake-ups would count for nothing here).
source "$root/tests/e2e/harness/session_bus.sh"

work="$(mktemp -d /tmp/blastboard-idle.XXXXXX)"
pids=()  # Xvfb, openbox, xmessage: ended in reverse order
game_pid=""
wine_prefix=""
cleanup() {
  if [[ -n "$game_pid" ]] && kill -0 "$game_pid" 2>/dev/null; then
    kill -TERM "$game_pid" 2>/dev/null
    sleep 1
    kill -KILL "$game_pid" 2>/dev/null  # a hung SDL program ignores SIGTERM
  fi
  if [[ -n "$wine_prefix" ]]; then
    WINEPREFIX="$wine_prefix" timeout 30 "$wineserver" -k 2>/dev/null
    WINEPREFIX="$wine_prefix" timeout 30 "$wineserver" -w 2>/dev/null
  fi
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null  # SIGTERM: a killed Xvfb leaves its lock file behind
    wait "${pids[i]}" 2>/dev/null
  done
  stop_session_bus
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

die() {
  echo "idle: FAILED: $*" >&2
  exit 1
}

# wait_until SECONDS WHAT COMMAND...: polls COMMAND every 0.1 s until it succeeds.
wait_until() {
  local limit="$1" what="$2" i
  shift 2
  for ((i = 0; i < limit * 10; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  die "no $what within $limit s"
}

# ---- The desktop ------------------------------------------------------------------------------

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_until 10 "Xvfb" test -s "$work/display"
export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
start_session_bus "$work" || die "no session bus"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_until 10 "openbox" wm_ready
sleep 1  # a window shown right after openbox announces itself may never be mapped

# The window that takes the focus from the game: a small xmessage in the top-left corner.
xmessage -geometry +0+0 -name blastboard-idle-thief "away" 2>/dev/null &
pids+=($!)
thief_shown() {
  thief="$(xdotool search --onlyvisible --classname '^blastboard-idle-thief$' 2>/dev/null | head -n 1)"
  [[ -n "$thief" ]]
}
wait_until 30 "xmessage window" thief_shown

if [[ -n "$wine_game" ]]; then
  [[ -x "$wine64" ]] || die "no $wine64 (Debian package wine64)"
  wine_game="$(realpath "$wine_game")"
  if [[ "$wine_game" == *.zip ]]; then
    # cmake reads zips through libarchive: no unzip needed.
    mkdir -p "$work/unpacked" && (cd "$work/unpacked" && cmake -E tar xf "$wine_game") ||
      die "cannot unpack $wine_game"
    wine_game="$(find "$work/unpacked" -name blastboard.exe | head -n 1)"
    [[ -n "$wine_game" ]] || die "no blastboard.exe in the zip"
  fi
  wine_prefix="$work/wine"
  mkdir -p "$wine_prefix"
  export WINEPREFIX="$wine_prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  "$wineserver" -p || die "wineserver -p failed"
  timeout 300 "$wine64" wineboot -i >"$work/wineboot.log" 2>&1 || die "wineboot -i failed"
fi

# ---- The game's window --------------------------------------------------------------------------

game_window() {
  wid="$(xdotool search --onlyvisible --name '^DxLib$' 2>/dev/null | head -n 1)"
  [[ -n "$wid" ]]
}
# pixel X Y: the colour at (X, Y) of the game's client area, as "R G B".
pixel() {
  timeout 10 import -window "$wid" -crop "1x1+$1+$2" -depth 8 rgb:- 2>/dev/null |
    od -An -tu1 | tr -s ' ' | sed 's/^ //; s/ $//'
}
showing_prompt() { [[ "$(pixel 300 300)" == "128 128 128" ]]; }
showing_board() { [[ "$(pixel 176 64)" == "255 255 255" ]]; }  # a white cell beside the panel
# is_active WINDOW: WINDOW has the focus; asks for it again while not.
is_active() {
  [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]] && return 0
  xdotool windowactivate "$1" >/dev/null 2>&1
  false
}
minimised() { xwininfo -id "$wid" 2>/dev/null | grep -q 'Map State: IsUnMapped'; }
pointer_over_game() {
  local x y
  eval "$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { print "x=" $4 } /Absolute upper-left Y/ { print "y=" $4 }')"
  xdotool mousemove $((x + 900)) $((y + 600))  # over the board, clear of the prompt
}
pointer_away() { xdotool mousemove 1910 1070; }  # the screen's bottom-right corner

# ---- Measuring --------------------------------------------------------------------------------

clock_ticks="$(getconf CLK_TCK)"
# Sums over every thread of the game: context switches, utime + stime ticks, run time in ns;
# then the thread count.
process_counters() {
  local task switches=0 ticks=0 run_ns=0 threads=0 value
  for task in /proc/"$game_pid"/task/*; do
    value="$(awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n + 0 }' \
      "$task/status" 2>/dev/null)" || continue
    switches=$((switches + value))
    value="$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$task/stat" 2>/dev/null)" &&
      ticks=$((ticks + value))
    if [[ -r "$task/schedstat" ]]; then
      value="$(awk '{ print $1 }' "$task/schedstat")" && run_ns=$((run_ns + value))
    fi
    threads=$((threads + 1))
  done
  echo "$switches $ticks $run_ns $threads"
}

measured=0
met=0
missed=0
# measure NAME: holds still for the configured time and prints one row with the verdicts.
measure() {
  local name="$1" s0 t0 n0 h0 s1 t1 n1 h1 start end verdicts
  sleep 1  # the events of getting here are handled
  kill -0 "$game_pid" 2>/dev/null || die "the game ended before \"$name\""
  read -r s0 t0 n0 h0 < <(process_counters)
  start="$(date +%s%N)"
  sleep "$seconds"
  read -r s1 t1 n1 h1 < <(process_counters)
  end="$(date +%s%N)"
  kill -0 "$game_pid" 2>/dev/null || die "the game ended during \"$name\""
  awk -v name="$name" -v wall_ns=$((end - start)) -v switches=$((s1 - s0)) \
    -v ticks=$((t1 - t0)) -v run_ns=$((n1 - n0)) -v hz="$clock_ticks" -v threads="$h0/$h1" \
    -v max_wakes="$max_wakes_per_second" -v max_share="$(awk -v p="$max_core_permille" 'BEGIN { print p / 10 }')" '
    BEGIN {
      wall = wall_ns / 1e9
      wakes = switches / wall
      tick_share = ticks / hz / wall * 100
      run_share = run_ns / 1e9 / wall * 100
      share = tick_share > run_share ? tick_share : run_share
      printf "  %-40s %8.2f wake-ups/s  %6.3f %% of a core  (%.1f s; utime+stime %d ticks, run time %.1f ms; threads %s)\n",
        name, wakes, share, wall, ticks, run_ns / 1e6, threads
      printf "      target <= %d wake-ups/s: %s;  target <= %.1f %% of a core: %s\n", max_wakes,
        wakes <= max_wakes ? "MET" : "MISSED", max_share, share <= max_share ? "MET" : "MISSED"
      exit (wakes <= max_wakes) + (share <= max_share)
    }'
  verdicts=$?
  met=$((met + verdicts))
  missed=$((missed + 2 - verdicts))
  measured=$((measured + 1))
  [[ "$h0" == "$h1" ]] || echo "      note: the thread count changed ($h0 -> $h1): ended threads are not counted"
}

# run_game LABEL FOLDER COMMAND...: starts the game in FOLDER, measures the prompt (the pointer
# over the window, then away), the match paused by another window and the match minimised (the
# pointer away), then ends it and checks its exit status.
run_game() {
  local label="$1" folder="$2" status i how
  shift 2
  rm -rf "$work/xdg"
  mkdir -m 0700 "$work/xdg"
  # exec: the process started here is the game (under Wine, the game's Windows process).
  (cd "$folder" && XDG_RUNTIME_DIR="$work/xdg" exec "$@") >"$work/game.out" 2>&1 &
  game_pid=$!
  wait_until 60 "game window" game_window
  sleep 1  # SDL may replace its first window right after mapping it
  game_window || die "the game window went away"
  wait_until 30 "active game window" is_active "$wid"
  wait_until 30 "prompt" showing_prompt
  pointer_over_game
  measure "prompt, pointer over the window$label"
  pointer_away
  measure "prompt, pointer away$label"

  # Into the match, then another window active: the match stands still.
  xdotool keydown Return
  sleep 0.15
  xdotool keyup Return
  wait_until 30 "match board" showing_board
  wait_until 30 "xmessage window active" is_active "$thief"
  measure "match paused, inactive$label"

  wait_until 30 "active game window" is_active "$wid"
  xdotool windowminimize --sync "$wid" || die "xdotool windowminimize failed"
  wait_until 30 "minimised game window" minimised
  measure "match paused, minimised$label"

  # The end: a quit while the game sleeps ends it with 0.
  if [[ -n "$wine_game" ]]; then
    wmctrl -i -c "$wid" || die "wmctrl could not close the window"
    how="the close"
  else
    kill -TERM "$game_pid"
    how="SIGTERM"
  fi
  for ((i = 0; i < 300; i++)); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  wait "$game_pid"
  status=$?
  game_pid=""
  echo "      ended by $how while minimised: exit status $status"
  ((status == 0)) || die "exit status $status after $how, expected 0; output: $(head -c 1000 "$work/game.out")"
}

echo "date: $(date '+%Y-%m-%d %H:%M %Z'); machine: $(nproc) cores, kernel $(uname -r);" \
  "load average before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "each state held $seconds s with nothing happening, whole process (every thread):"
if [[ -n "$wine_game" ]]; then
  folder="$(dirname "$wine_game")"
  [[ -d "$folder/media" ]] || folder="$root"  # a program beside its build: the media are here
  echo "game: $wine_game under Wine ($("$wine64" --version 2>/dev/null))"
  run_game "" "$folder" "$wine64" "$wine_game"
  runs=1
else
  [[ -x "$build/blastboard" ]] || die "$build/blastboard is not built"
  echo "game: $build/blastboard"
  run_game "" "$root" "$build/blastboard"
  runs=1
  if [[ -x "$build/bench/blastboard_bench" ]]; then
    run_game ", joypad" "$root" "$build/bench/blastboard_bench" --game-with-joypad
    runs=2
  else
    echo "  (no $build/bench/blastboard_bench: the game with a joypad is not measured)"
  fi
fi
echo "load average after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "targets: $met met, $missed missed"
((measured == 4 * runs)) || die "only $measured of $((4 * runs)) states measured"
exit 0
