# test_match_rates.sh -- the Windows build under Wine on displays at 144 and 50 Hz (Xorg's dummy driver): a whole match of 6001 flips lasts 6001 / rate, counted through X DAMAGE.
#
# Run as `bash test_match_rates.sh <blastboard-<version>-win64.zip> <repo-root>`.
# Wine hands Windows programs whole rates only (EnumDisplaySettings, the compositor's timing and
# the display path are all made from the whole number), so this test keeps to whole rates;
# 59.94 Hz labels and the compositor's own period need a real Windows display.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
[[ "$GAME_BUILD" == windows ]] || fail "this test runs the Windows build: give it the zip, not $GAME"

# Wine repaints the window on its own schedule and may merge two flips into one repaint (at
# 144 Hz on a busy machine about 4 % were): the match's length still shows from the first
# repaint to the last.
MATCH_FLIPS_SEEN_PERCENT=90

# The rates after ZIP and SOURCE_DIR (default both; ctest runs one rate a test, side by side).
RATES=("${@:3}")
((${#RATES[@]})) || RATES=(144 50)
unpack_game "$WORK_DIR/unpacked"
for rate in "${RATES[@]}"; do
  start_xorg_desktop "$rate"
  # A fresh prefix for each desktop: Wine keeps to the display its first process saw. Each in
  # a folder of its own, so that nothing of the last prefix's server can be taken for the new
  # one's.
  start_wine "$WORK_DIR/wine-$rate"
  check_match_length "$rate"
  stop_desktop
  wine_left_nothing || exit 1
  rm -rf "$WORK_DIR/wine-$rate"
done
