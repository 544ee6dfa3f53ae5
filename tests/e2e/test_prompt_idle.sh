# test_prompt_idle.sh -- the prompt left alone for a minute costs under 2 % of a core and its memory stays flat.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

IDLE_SECONDS=60
RSS_AT_SECONDS=5
MAX_CPU_PERMILLE=20   # 2 % of one core
MAX_RSS_GROWTH_KB=1024

CLOCK_TICKS="$(getconf CLK_TCK)"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The game's CPU time so far (user + system), in clock ticks. (In $(...), a failure only
# prints: the caller exits.)
cpu_ticks() {
  local stat
  stat="$(cat "/proc/$GAME_PID/stat")" || fail "the game process is gone"
  # Fields after "pid (name) ": utime and stime are the 12th and 13th.
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' <<<"$stat"
}

# A field of /proc/<game>/status, its number only.
status_field() { awk -v name="$1:" '$1 == name { print $2 }' "/proc/$GAME_PID/status"; }

# wait_until MS: sleeps until now_ms reaches MS, checking every second that the game runs.
wait_until() {
  while (($(now_ms) < $1)); do
    game_running || fail "the game ended while waiting at the prompt (status $(cat "$GAME_RUN_DIR/status"))"
    sleep 1
  done
}

start_desktop
start_game
wait_first_frame
showing_prompt || fail "the game did not open on the prompt: $(screen_summary)"

# From here on nothing touches the window until the minute is over.
start_ms="$(now_ms)"
start_ticks="$(cpu_ticks)" || exit 1
start_switches="$(status_field voluntary_ctxt_switches)"
wait_until $((start_ms + RSS_AT_SECONDS * 1000))
early_rss="$(status_field VmRSS)"
wait_until $((start_ms + IDLE_SECONDS * 1000))
end_ticks="$(cpu_ticks)" || exit 1
end_ms="$(now_ms)"
late_rss="$(status_field VmRSS)"
end_switches="$(status_field voluntary_ctxt_switches)"

wall_ms=$((end_ms - start_ms))
cpu_ms=$(((end_ticks - start_ticks) * 1000 / CLOCK_TICKS))
permille=$((cpu_ms * 1000 / wall_ms))
log "at the prompt for $wall_ms ms: $cpu_ms ms of CPU ($((permille / 10)).$((permille % 10)) %)," \
  "$(((end_switches - start_switches) * 1000 / wall_ms)) wakes a second;" \
  "VmRSS $early_rss kB at ${RSS_AT_SECONDS} s, $late_rss kB at $((wall_ms / 1000)) s"
((permille < MAX_CPU_PERMILLE)) ||
  fail "the idle prompt used $cpu_ms ms of CPU in $wall_ms ms: $((permille / 10)).$((permille % 10)) %, limit $((MAX_CPU_PERMILLE / 10)) %"
((late_rss - early_rss < MAX_RSS_GROWTH_KB)) ||
  fail "VmRSS grew from $early_rss kB to $late_rss kB at the idle prompt"

# Still awake: the prompt shows, and a key starts the match at once.
screenshot
showing_prompt || fail "the prompt is gone after a minute alone: $(screen_summary)"
start_match
key_tap Escape
wait_game_exit
((GAME_STATUS == 0)) || fail "Escape gave exit status $GAME_STATUS, expected 0"
