# test_match_rates.sh -- on displays at 59.52, 144 and 50 Hz (Xorg's dummy driver), a whole match of 6001 flips lasts 6001 / rate: one flip per refresh at the display's exact rate, counted through X DAMAGE.
#
# SDL reports 59.52 Hz as 60: paced by that number the match would end 0.8 % early. The flips
# are counted from outside, with the server's time stamps, from the first flip of the match to
# the last; no screenshot is taken meanwhile (on 2 cores that alone slows a match by about 1 %).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

MATCH_FLIPS=6001
RATES=(59.52 144 50)
TOLERANCE_PERMILLE=5  # 0.5 %

# check_match_rate RATE: plays one match on a fresh desktop at RATE Hz and checks its flips.
check_match_rate() {
  local rate="$1" exact expected took summary count seconds median p99 late
  start_xorg_desktop "$rate"
  exact="$(xorg_mode_rate "$rate")"
  start_game
  start_flip_counter
  favour_timing
  start_match
  POLL_SECONDS=1
  wait_for 400 "the match at $rate Hz to run out" flips_stopped "$MATCH_FLIPS"
  POLL_SECONDS=0.1
  summary="$(match_flips)"
  read -r count seconds median p99 late <<<"$summary"
  # The prompt's flip right after the match and the one of the Return that started it run on
  # the same schedule: the run holds the match's 6001 flips and at most these two.
  ((count >= MATCH_FLIPS && count <= MATCH_FLIPS + 2)) ||
    fail "$rate Hz: a run of $count flips, expected the match's $MATCH_FLIPS"
  expected="$(awk -v n="$MATCH_FLIPS" -v r="$exact" 'BEGIN { printf "%.3f", n / r }')"
  # The run's mean interval, times the match's flips: what 6001 flips took.
  took="$(awk -v s="$seconds" -v c="$count" -v n="$MATCH_FLIPS" 'BEGIN { printf "%.3f", s / (c - 1) * n }')"
  log "$rate Hz ($exact): $MATCH_FLIPS flips took $took s, expected $expected s;" \
    "interval median $median ms, p99 $p99 ms, $late late of $((count - 1))"
  awk -v t="$took" -v e="$expected" -v p="$TOLERANCE_PERMILLE" \
    'BEGIN { d = t - e; if (d < 0) d = -d; exit !(d * 1000 <= e * p) }' ||
    fail "$rate Hz: $MATCH_FLIPS flips took $took s, expected $expected s within $TOLERANCE_PERMILLE per mille"

  screenshot
  showing_prompt || fail "$rate Hz: no prompt after the match: $(screen_summary)"
  key_tap Escape
  wait_game_exit
  ((GAME_STATUS == 0)) || fail "$rate Hz: Escape after the match: exit status $GAME_STATUS, expected 0"
  stop_desktop
}

for rate in "${RATES[@]}"; do
  check_match_rate "$rate"
done
