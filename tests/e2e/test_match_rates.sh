# test_match_rates.sh -- on displays at 59.52, 144 and 50 Hz (Xorg's dummy driver), a whole match of 6001 flips lasts 6001 / rate: one flip per refresh at the display's exact rate, counted through X DAMAGE.
#
# SDL reports 59.52 Hz as 60: paced by that number the match would end 0.8 % early. The flips
# are counted from outside, with the server's time stamps, from the first flip of the match to
# the last.
#
#   bash test_match_rates.sh GAME SOURCE_DIR [RATE...]   (default: all three; ctest runs one
#                                                         rate a test, side by side)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

RATES=("${@:3}")
((${#RATES[@]})) || RATES=(59.52 144 50)
for rate in "${RATES[@]}"; do
  start_xorg_desktop "$rate"
  check_match_length "$rate"
  stop_desktop
done
