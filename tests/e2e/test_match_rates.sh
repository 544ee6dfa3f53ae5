# test_match_rates.sh -- on displays at 59.52, 144 and 50 Hz (Xorg's dummy driver), a whole match of 6001 flips lasts 6001 / rate: one flip per refresh at the display's exact rate, counted through X DAMAGE.
#
# SDL reports 59.52 Hz as 60: paced by that number the match would end 0.8 % early. The flips
# are counted from outside, with the server's time stamps, from the first flip of the match to
# the last.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

for rate in 59.52 144 50; do
  start_xorg_desktop "$rate"
  check_match_length "$rate"
  stop_desktop
done
