# test_display_follow.sh -- two displays side by side at 144 and 60 Hz (Xorg's dummy driver): the flips of a running match follow the display the window is on, when it moves onto the other display and when that display's mode changes to 100 Hz, counted through X DAMAGE.
#
# Each rate is measured over a window that starts a second after the change (the goal is the
# new rate within 2 s) and lasts MEASURE_MS. Several seconds, because the server's time stamps
# are whole milliseconds and a flip at either end of the window may come a few ms late on a
# loaded machine: over 6 s that is at most about 0.2 %. The deadlines are absolute, so flips
# that came late are made up by the next ones; but a stall longer than the pacer makes up (60
# periods: 0.4 s at 144 Hz, seen on two cores under a load of 20) starts its schedule anew and
# those flips are lost. That is the machine, not the rate the flips follow: such a gap is left
# out of the window's time and count, and the log says how many there were.
# The log also reports, for each change, how soon a whole second of flips matched the new rate
# and the flip intervals around the change (the goal there: none under half the new period).
#
#   bash test_display_follow.sh GAME SOURCE_DIR
#
# The Linux build only. Under Wine 8 on the same two displays a running Windows program is told
# of the move (MonitorFromWindow gives the second monitor and EnumDisplaySettings its 60 Hz)
# but not of a mode changed with xrandr (no WM_DISPLAYCHANGE, and the monitor still reads its
# old rate), and Wine paints the window to X on its own schedule, merging flips on a busy machine
# (one in seven at 60 Hz under a load of 20): its flips cannot be counted within 1 % here.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

FIRST_RATE=144    # the first display (DUMMY0, primary), where the game starts
SECOND_RATE=60    # the second display (DUMMY1), right of the first
CHANGED_RATE=100  # the second display's mode after the change
START_AFTER_MS=1000
MEASURE_MS=6000
TOLERANCE_PERMILLE=10  # 1 %
SETTLE_MS=300  # flips counted past a window's end, for a burst that ends after it

last_flip_ms() { tail -n 1 "$FLIPS_FILE" | cut -d ' ' -f 1; }

# flips_until MS: for wait_for, a flip at or after the server time MS has been counted; fails the
# test if the game ended.
flips_until() {
  game_running || fail "the game ended (status $(cat "$GAME_RUN_DIR/status")): $(head -c 2000 "$GAME_RUN_DIR/stderr")"
  local last
  last="$(last_flip_ms)"
  WAIT_DETAIL="$(flips_counted) flips, the last at ${last:-none} ms"
  [[ -n "$last" ]] && ((last >= $1))
}

# flip_rates CHANGE_MS EXACT_RATE: from the flips, prints
#   RATE STALLS SETTLED_MS SHORT LATER_SHORT AROUND
# RATE the flips a second over [CHANGE_MS + START_AFTER_MS, + MEASURE_MS] by the server's time
# stamps, leaving out the STALLS gaps longer than the pacer makes up (60 periods of EXACT_RATE);
# SETTLED_MS how long after CHANGE_MS the first whole second of flips (windows started
# every 10 ms) was within 1 % of EXACT_RATE; SHORT how many intervals between flips were shorter
# than half a period of EXACT_RATE from 0.2 s before the change to 2 s after it, LATER_SHORT how
# many in as long a stretch from 3 s after it (a busy machine or server makes some anywhere);
# AROUND the intervals up to 0.4 s after the change, comma-separated. Intervals are taken from
# the server's time stamps (whole ms): the counter's own clock tells when it read an event, and
# it reads several at once.
flip_rates() {
  awk -v change="$1" -v exact="$2" -v from="$START_AFTER_MS" -v span="$MEASURE_MS" '
    # The first flip at or after the server time T that is not followed at once (within half a
    # period) by another: flips held up together (the game late, or the server busy) and then
    # handled in a burst count wholly in or wholly out of a window, so that a burst across
    # either edge of the window does not stand for a faster rate.
    function settled_at(t,    i) {
      for (i = 1; i < NR; i++)
        if (server[i] >= t && server[i + 1] - server[i] >= half) return i
      return NR
    }
    # The flips a second between the server times A and B, gaps over LONGEST ms left out (and
    # counted in stalls).
    function rate_in(a, b, longest,    i, first, last, count, time, gap) {
      count = time = stalls = 0
      first = settled_at(a)
      last = settled_at(b)
      for (i = first + 1; i <= last; i++) {
        gap = server[i] - server[i - 1]
        if (gap > longest) { stalls++; continue }
        count++
        time += gap
      }
      return time > 0 ? count * 1000 / time : 0
    }
    { server[NR] = $1 }
    END {
      half = 500 / exact
      rate = rate_in(change + from, change + from + span, 60 * 1000 / exact)
      whole_stalls = stalls
      settled = -1
      for (start = change; start <= change + from + span - 1000 && settled < 0; start += 10) {
        r = rate_in(start, start + 1000, 1e9)
        if (r >= exact * 0.99 && r <= exact * 1.01) settled = start - change
      }
      short = later = 0
      around = ""
      for (i = 2; i <= NR; i++) {
        gap = server[i] - server[i - 1]
        if (server[i] >= change - 200 && server[i] <= change + 2000) {
          if (gap < half) short++
          if (server[i] <= change + 400) around = around (around == "" ? "" : ",") gap
        }
        if (server[i] >= change + 3000 && server[i] <= change + 5200 && gap < half) later++
      }
      printf "%.3f %d %d %d %d %s\n", rate, whole_stalls, settled, short, later, around
    }' "$FLIPS_FILE"
}

# check_rate WHAT RATE CHANGE_MS: waits until the measuring window after CHANGE_MS (a server time
# stamp) has passed, logs the numbers and fails unless the flips a second over it are within 1 %
# of the exact rate of a RATE Hz mode.
check_rate() {
  local what="$1" rate="$2" change="$3" exact measured stalls settled short later around
  exact="$(xorg_mode_rate "$rate")"
  wait_for $((WAIT_SECONDS + (START_AFTER_MS + MEASURE_MS) / 1000)) "flips $what" \
    flips_until $((change + START_AFTER_MS + MEASURE_MS + SETTLE_MS))
  read -r measured stalls settled short later around <<<"$(flip_rates "$change" "$exact")"
  log "$what: $measured flips a second from $START_AFTER_MS ms after the change over" \
    "$MEASURE_MS ms ($stalls stalls left out), expected $exact; a whole second of flips within 1 % from $settled ms after" \
    "the change; intervals under half a period ($(awk -v r="$exact" 'BEGIN { printf "%.2f", 500 / r }')" \
    "ms): $short from 0.2 s before to 2 s after the change, $later in as long a stretch 3 s" \
    "after; intervals (ms) to 0.4 s after: $around"
  awk -v m="$measured" -v e="$exact" -v p="$TOLERANCE_PERMILLE" \
    'BEGIN { d = m - e; if (d < 0) d = -d; exit !(d * 1000 <= e * p) }' ||
    fail "$what: $measured flips a second, expected $exact within $TOLERANCE_PERMILLE per mille"
}

# window_on_second: for wait_for, the game's window lies wholly on the second display.
window_on_second() {
  local x
  x="$(xwininfo -id "$WID" 2>/dev/null | awk '/Absolute upper-left X/ { print $NF }')"
  WAIT_DETAIL="window at x = ${x:-unknown}"
  [[ -n "$x" ]] && ((x >= 1600 && x + 1280 <= 3200))
}

start_xorg "$FIRST_RATE" "$SECOND_RATE" "$CHANGED_RATE"
start_wm_nowait
wait_for "$WAIT_SECONDS" "$WM_NAME to manage the screen" wm_ready
turn_on_second_display test2

start_game
start_flip_counter
favour_timing
start_match  # a running match flips every refresh
wait_for "$WAIT_SECONDS" "the match's flips" flips_until 1
change="$(last_flip_ms)"
check_rate "on the first display, the match started" "$FIRST_RATE" "$change"

change="$(last_flip_ms)"
xdotool windowmove "$WID" 1760 90
wait_for "$WAIT_SECONDS" "the window on the second display" window_on_second
check_rate "moved onto the second display" "$SECOND_RATE" "$change"

change="$(last_flip_ms)"
set_second_display_mode test3
check_rate "after the second display's mode changed" "$CHANGED_RATE" "$change"

stop_game
