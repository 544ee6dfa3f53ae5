# test_prompt.sh -- the game opens on the grey "Press AnyKey" panel; Caps Lock leaves it, a letter starts the match.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_desktop
start_game
wait_first_frame
showing_prompt || fail "the game did not open on the prompt: $(screen_summary)"

# The panel covers x 0..638, y 0..478; the rest is black.
expect_pixels "$PROMPT_GREY" 0 0 638 0 0 478 638 478 300 300 600 100
expect_pixels "$BLACK" 639 0 0 479 639 479 700 100 1000 600 1279 719

# "Press AnyKey" in white at (250,194): white pixels there and nowhere else.
text_pixels="$(count_colour 250 194 140 24 "$WHITE_CELL")"
all_white="$(count_colour 0 0 "$CLIENT_WIDTH" "$CLIENT_HEIGHT" "$WHITE_CELL")"
((text_pixels >= 100)) || fail "only $text_pixels white pixels where \"Press AnyKey\" should be"
((all_white == text_pixels)) || fail "$((all_white - text_pixels)) white pixels outside the prompt's text"
# The text's ink box: 12 characters of a 10-px advance whose line's top-left corner is (250,194).
read -r ink_left ink_top ink_right ink_bottom < <(region_mask 0 0 640 480 "$WHITE_CELL" | awk '
  { i = index($0, "#"); if (i) { if (!top) top = NR; bottom = NR; if (!left || i < left) left = i
      r = length($0) - index(reverse($0), "#") + 1; if (r > right) right = r } }
  function reverse(s,  t, k) { t = ""; for (k = length(s); k > 0; k--) t = t substr(s, k, 1); return t }
  END { print left - 1, top - 1, right - 1, bottom - 1 }')
log "prompt text ink from ($ink_left,$ink_top) to ($ink_right,$ink_bottom)"
((ink_left >= 250 && ink_left <= 254 && ink_top >= 194 && ink_top <= 202 &&
  ink_right >= 350 && ink_right < 370 && ink_bottom > 200 && ink_bottom < 194 + 19)) ||
  fail "the prompt's text is not where \"Press AnyKey\" at (250,194) would be: ink ($ink_left,$ink_top)-($ink_right,$ink_bottom)"

# Caps Lock is no key for the prompt (pressed twice to leave the lock as it was).
key_tap Caps_Lock
key_tap Caps_Lock
sleep 1  # time enough for many polls of the prompt
screenshot
showing_prompt || fail "Caps Lock started the match: $(screen_summary)"

key_tap q
wait_board
