# pictures.sh -- the README's two pictures: the prompt, and a match played from a fixed script of keys; written as PNG (tools/screenshot) and compared with the committed ones (test_readme_pictures.sh).

PICTURE_FOLDER="$REPO_ROOT/docs/images"  # where the README finds them
PICTURE_PNG="$(dirname "${BASH_SOURCE[0]}")/../picture_png.py"

PICTURE_CELLS=()  # what the match script has put on the board so far: LETTER:C,R on white
PICTURE_AT=""     # where the cursors are: "C,R C,R", player 1's first

# picture_key_toward FROM TO RIGHT LEFT DOWN UP: the key that moves a cursor from cell FROM
# toward cell TO ("C,R" each), across first, then down or up, and how many cells that way:
# "KEY COUNT", or nothing when the cursor is there.
picture_key_toward() {
  local from_c="${1%,*}" from_r="${1#*,}" to_c="${2%,*}" to_r="${2#*,}"
  if ((from_c < to_c)); then echo "$3 $((to_c - from_c))"
  elif ((from_c > to_c)); then echo "$4 $((from_c - to_c))"
  elif ((from_r < to_r)); then echo "$5 $((to_r - from_r))"
  elif ((from_r > to_r)); then echo "$6 $((from_r - to_r))"
  fi
}

# picture_distance "C,R C,R" "C,R C,R": the cells both cursors have to go, added.
picture_distance() {
  local from=($1) to=($2) sum=0 i d
  for i in 0 1; do
    d=$((${from[i]%,*} - ${to[i]%,*})); sum=$((sum + ${d#-}))
    d=$((${from[i]#*,} - ${to[i]#*,})); sum=$((sum + ${d#-}))
  done
  echo "$sum"
}

# picture_players CELLS: the cursors' cells of CELLS (cursor_cells' "C,R C,R" in row order, or
# one cell where both stand) as "C,R C,R", player 1's first: the two cursors look alike, so each
# is taken for the player whose last place (PICTURE_AT) lies nearer.
picture_players() {
  local cells=($1) at="$PICTURE_AT"
  ((${#cells[@]} == 1)) && cells+=("${cells[0]}")
  ((${#cells[@]} == 2)) || fail "expected the two cursors, found them on: ${1:-no cell}"
  if (($(picture_distance "$at" "${cells[0]} ${cells[1]}") <= $(picture_distance "$at" "${cells[1]} ${cells[0]}"))); then
    echo "${cells[0]} ${cells[1]}"
  else
    echo "${cells[1]} ${cells[0]}"
  fi
}

# picture_cursors_to "C,R C,R": moves player 1's cursor to the first cell and player 2's to the
# second. Each step holds both players' keys toward their cells as long as the game takes for
# the fewer of the two counts of cells (a held key moves at once, then every 11th frame), and
# waits until the cursors stand still. A busy machine can stretch or shorten a hold by a move,
# run a held key's frames in a burst, or stall through a whole hold, which then moves nothing:
# the steps that follow put the cursors right; they must be there within twice as many steps
# as the cells of the way.
picture_cursors_to() {
  local target="$1" seen first second count keys hold steps=0 limit i
  screenshot  # the cursors stand still: the script's steps before moved nothing or waited
  seen="$(cursor_cells | tr '\n' ' ')"
  seen="${seen% }"
  PICTURE_AT="$(picture_players "$seen")" || exit 1
  limit=$((2 * $(picture_distance "$PICTURE_AT" "$target") + 2))
  while [[ "$PICTURE_AT" != "$target" ]]; do
    ((steps++ < limit)) || fail "the cursors did not reach $target in $limit steps: they are on $PICTURE_AT"
    read -r -a first <<<"$(picture_key_toward "${PICTURE_AT% *}" "${target% *}" Right Left Down Up)"
    read -r -a second <<<"$(picture_key_toward "${PICTURE_AT#* }" "${target#* }" d a s w)"
    keys="${first[0]:-}+${second[0]:-}"
    keys="${keys#+}"
    keys="${keys%+}"
    count="${first[1]:-${second[1]}}"
    ((${second[1]:-count} < count)) && count="${second[1]}"
    # Held for the frames that give COUNT moves, (COUNT - 1) * 11 + 1 to COUNT * 11 at 60 a
    # second: 4 more than the least, xdotool's own start and stop adding about 2 (measured on
    # a loaded machine: holds 3 frames longer or shorter still gave exactly COUNT moves).
    hold=$((((count - 1) * 11 + 4) * 1000 / 60))
    key_tap_short "$keys" "$((hold / 1000)).$(printf '%03d' $((hold % 1000)))"
    for ((i = 0; i < 20; i++)); do
      cursors_not "$seen" && break
      sleep "$POLL_SECONDS"
    done
    wait_cursors_still
    seen="$STAY_LAST"
    PICTURE_AT="$(picture_players "$seen")" || exit 1
    log "held $keys for $count cell(s): the cursors are on $PICTURE_AT"
  done
}

# picture_keys KEYS WHAT LETTER:C,R...: holds KEYS (a key, or a chord such as k+z) until the
# board shows the cells given over what the script put there before. Held on, a drop key drops
# no second bomb on its cell and a light key lights nothing more once the bomb has blasted.
picture_keys() {
  local keys="$1" what="$2"
  shift 2
  PICTURE_CELLS+=("$@")
  xdotool keydown "$keys" || fail "xdotool keydown $keys failed"
  wait_for "$WAIT_SECONDS" "$what" letters_are W "${PICTURE_CELLS[@]}"
  xdotool keyup "$keys" || fail "xdotool keyup $keys failed"
}

# picture_blasts C,R C,R: the cells that player 1's blast at the first place and player 2's
# at the second paint.
picture_blasts() {
  plus_cells R "${1%,*}" "${1#*,}"
  plus_cells B "${2%,*}" "${2#*,}"
}

# play_picture_match: from the first frame of the match, plays the README's match: in the
# middle of the board each player paints three blasts, player 2's last over two of player 1's
# cells, and leaves a bomb unlit beside the cursor, so that both colours, both players' bombs,
# both cursors and two scores (11 and 13) show. Every step waits until it shows; the blasts
# that meet go one after the other, player 2's last.
play_picture_match() {
  PICTURE_CELLS=()
  PICTURE_AT="0,0 31,21"  # where the match starts them
  local blasts=()
  picture_cursors_to "12,9 19,12"
  picture_keys k+z "both players' first bombs" 1:12,9 2:19,12
  mapfile -t blasts < <(picture_blasts 12,9 19,12)
  picture_keys l+x "both players' first blasts" "${blasts[@]}"
  picture_cursors_to "14,9 17,12"
  picture_keys k+z "both players' second bombs" 1:14,9 2:17,12
  mapfile -t blasts < <(picture_blasts 14,9 17,12)
  picture_keys l+x "both players' second blasts" "${blasts[@]}"
  picture_cursors_to "14,11 15,12"
  picture_keys k+z "both players' third bombs" 1:14,11 2:15,12
  mapfile -t blasts < <(plus_cells R 14 11)
  picture_keys l "player 1's third blast" "${blasts[@]}"
  mapfile -t blasts < <(plus_cells B 15 12)
  picture_keys x "player 2's third blast, over two red cells" "${blasts[@]}"
  picture_cursors_to "11,10 18,13"
  picture_keys k+z "a bomb of each player left unlit" 1:11,10 2:18,13
  picture_cursors_to "10,10 18,14"
}

# take_pictures STEP: starts the game and takes both pictures of it, calling STEP NAME after the
# screenshot of each ($SHOT): the prompt as the game opens, then the end of the README's match.
take_pictures() {
  start_game
  wait_first_frame
  showing_prompt || fail "the game did not open on the prompt: $(screen_summary)"
  "$1" prompt
  start_match
  play_picture_match
  screenshot
  "$1" match
}

# write_picture NAME: writes the last screenshot as NAME.png into PICTURE_FOLDER.
write_picture() {
  mkdir -p "$PICTURE_FOLDER" || fail "cannot make $PICTURE_FOLDER"
  /usr/bin/python3 "$PICTURE_PNG" write "$SHOT" "$CLIENT_WIDTH" "$CLIENT_HEIGHT" \
    "$PICTURE_FOLDER/$1.png" 2>"$WORK_DIR/png.log" ||
    fail "cannot write $PICTURE_FOLDER/$1.png: $(head -c 1000 "$WORK_DIR/png.log")"
  log "wrote $PICTURE_FOLDER/$1.png ($(stat -c %s "$PICTURE_FOLDER/$1.png") bytes)"
}

COMMITTED_PICTURE=""  # set by committed_picture

# committed_picture NAME: decodes the committed NAME.png into a raw RGB file of the test's and
# sets COMMITTED_PICTURE to it; fails the test when the picture is missing, unreadable or not of
# the window's size.
committed_picture() {
  local png="$PICTURE_FOLDER/$1.png" size
  COMMITTED_PICTURE="$WORK_DIR/$1.committed.rgb"
  [[ -f "$png" ]] || fail "the README's picture docs/images/$1.png is missing: make it with tools/screenshot"
  size="$(/usr/bin/python3 "$PICTURE_PNG" read "$png" "$COMMITTED_PICTURE" 2>"$WORK_DIR/png.log")" ||
    fail "cannot read docs/images/$1.png: $(tail -n 1 "$WORK_DIR/png.log")"
  [[ "$size" == "$CLIENT_WIDTH $CLIENT_HEIGHT" ]] ||
    fail "docs/images/$1.png is ${size/ /x}, the game's window ${CLIENT_WIDTH}x$CLIENT_HEIGHT: make it again with tools/screenshot"
}
