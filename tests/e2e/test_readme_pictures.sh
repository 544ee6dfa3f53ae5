# test_readme_pictures.sh -- the README's pictures (docs/images/) still show what the game draws: the prompt as it opens, and the match that tools/screenshot plays (harness/pictures.sh).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# picture_summary NAME: what a picture of NAME must show, read from $SHOT: the prompt's panel
# corners and where its text's pixels lie; the match's board as letters, the cursors' cells and
# both scores' pixels.
picture_summary() {
  case "$1" in
    prompt)
      echo "panel corners and the black beside: $(pixels_at 0 0 638 0 0 478 638 478 639 0 0 479 | tr '\n' ' ')"
      echo "text:"
      region_mask 246 190 150 28 "$WHITE_CELL"
      echo "white pixels in all: $(count_colour 0 0 "$CLIENT_WIDTH" "$CLIENT_HEIGHT" "$WHITE_CELL")"
      ;;
    match)
      echo "board:"
      board_letters
      echo "cursors: $(cursor_cells | tr '\n' ' ')"
      echo "left score:"
      left_score
      echo "right score:"
      right_score
      ;;
  esac
}

# check_picture NAME: the committed NAME.png has the window's size, shows what the game showed
# now ($SHOT) and is, pixel for pixel, that screenshot.
check_picture() {
  local fresh committed
  committed_picture "$1"
  fresh="$(picture_summary "$1")"
  committed="$(SHOT="$COMMITTED_PICTURE" picture_summary "$1")"
  [[ "$committed" == "$fresh" ]] ||
    fail "docs/images/$1.png does not show what the game draws now (make it again with tools/screenshot); the picture, then the game:
$(diff <(echo "$committed") <(echo "$fresh") | head -n 40)"
  KEPT_PICTURE="$COMMITTED_PICTURE"
  cmp -s "$SHOT" "$KEPT_PICTURE" ||
    fail "docs/images/$1.png is not what the game draws now: $(picture_difference) (the picture's pixel second); make it again with tools/screenshot"
  log "docs/images/$1.png is what the game draws"
}

start_desktop
take_pictures check_picture
