# test_fault_media.sh -- with broken pictures the game starts, plays, draws what it has, scores, and exits 0 on Escape.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Each case: a name, then FILE=FAULT for each broken picture of media/.
CASES=(
  "missing siro.png=missing"
  "empty kasoru.png=empty"
  "truncated sp.png=truncated sp2.png=endless"
  "text ao.png=text"
  "folder aka.png=folder"
  "all siro.png=missing kasoru.png=empty sp.png=truncated ao.png=text aka.png=folder"
)

# break_picture FOLDER FILE FAULT: spoils FOLDER/FILE in the way FAULT says.
break_picture() {
  local path="$1/$2"
  case "$3" in
    missing) rm -f "$path" ;;
    empty) : >"$path" ;;
    # Cut in the middle: the header and part of the image data stay.
    truncated) head -c $(($(stat -c %s "$path") / 2)) "$path" >"$path.cut" && mv "$path.cut" "$path" ;;
    # Whole image data, but the closing chunk (IEND, 12 bytes) cut off: still a truncated file.
    endless) head -c $(($(stat -c %s "$path") - 12)) "$path" >"$path.cut" && mv "$path.cut" "$path" ;;
    text) echo "this is not a picture" >"$path" ;;
    folder) rm -f "$path" && mkdir "$path" ;;
    *) fail "unknown fault $3" ;;
  esac
}

score_changed() {
  screenshot
  local seen
  seen="$($1)"
  WAIT_DETAIL=$'score:\n'"$seen"
  [[ "$seen" == *"#"* && "$seen" != "$2" ]]
}

# letters_and_score SCORE_FUNCTION OLD_MASK BASE LETTER:C,R...: for wait_for, the board reads
# as expected and the score drawn by SCORE_FUNCTION is no longer OLD_MASK.
letters_and_score() {
  local score="$1" old="$2"
  shift 2
  letters_are "$@" && score_changed "$score" "$old"
}

start_desktop
for case_line in "${CASES[@]}"; do
  read -r name faults <<<"$case_line"
  log "case: $name ($faults)"
  folder="$WORK_DIR/case-$name"
  mkdir -p "$folder/media"
  cp "$REPO_ROOT"/media/*.png "$folder/media/"
  declare -A broken=()
  for fault in $faults; do
    break_picture "$folder/media" "${fault%%=*}" "${fault#*=}"
    broken[${fault%%=*}]=1
  done
  # What each picture's place shows: its own colour, or what lies under it.
  white=W red=R blue=B bomb1=1 bomb2=2
  if [[ -n "${broken[siro.png]:-}" ]]; then white=K; fi
  if [[ -n "${broken[aka.png]:-}" ]]; then red=K; fi
  if [[ -n "${broken[ao.png]:-}" ]]; then blue=K; fi
  if [[ -n "${broken[sp.png]:-}" ]]; then bomb1=$white; fi
  if [[ -n "${broken[sp2.png]:-}" ]]; then bomb2=$white; fi
  unset broken

  start_game -C "$folder"
  wait_first_frame
  start_match_any
  wait_for "$WAIT_SECONDS" "the board of the $name case" letters_are "$white"
  screenshot
  if [[ "$faults" == *kasoru.png* ]]; then
    (($(count_colour "$BOARD_LEFT" "$BOARD_TOP" $((BOARD_COLUMNS * CELL_SIZE)) $((BOARD_ROWS * CELL_SIZE)) \
      "$CURSOR_COLOUR") == 0)) || fail "$name: cursor pixels drawn without a cursor picture"
  else
    [[ "$(cursor_cells | tr '\n' ' ')" == "0,0 31,21 " ]] || fail "$name: cursors not on their start cells"
  fi
  zero1="$(left_score)"
  zero2="$(right_score)"
  [[ "$zero1" == *"#"* && "$zero1" == "$zero2" ]] || fail "$name: the scores do not read alike at the start"

  # Player 1 steps right, drops and lights: the bomb shows on (1,0) and the blast paints from
  # there (what an unseen cursor did shows in where the blast lands).
  key_tap_short Right
  if [[ "$faults" != *kasoru.png* ]]; then
    wait_for "$WAIT_SECONDS" "player 1's move" cursors_are "1,0 31,21"
  fi
  key_tap k
  wait_for "$WAIT_SECONDS" "player 1's bomb" letters_are "$white" "$bomb1:1,0"
  key_tap l
  wait_for "$WAIT_SECONDS" "player 1's blast and score" letters_and_score left_score "$zero1" \
    "$white" "$red:1,0" "$red:0,0" "$red:2,0" "$red:1,1"

  # Player 2 drops and lights on its start cell, where its pictures are at stake.
  if [[ "$faults" == *ao.png* || "$faults" == *sp2.png* ]]; then
    key_tap z
    wait_for "$WAIT_SECONDS" "player 2's bomb" letters_are "$white" "$red:1,0" "$red:0,0" "$red:2,0" "$red:1,1" \
      "$bomb2:31,21"
    key_tap x
    wait_for "$WAIT_SECONDS" "player 2's blast and score" letters_and_score right_score "$zero2" \
      "$white" "$red:1,0" "$red:0,0" "$red:2,0" "$red:1,1" "$blue:31,21" "$blue:30,21" "$blue:31,20"
    [[ "$(right_score)" != "$(left_score)" ]] || fail "$name: the scores read alike after 4 cells and 3 cells"
  fi

  key_tap Escape
  wait_game_exit
  ((GAME_STATUS == 0)) || fail "$name: Escape gave exit status $GAME_STATUS, expected 0"
  wait_for "$WAIT_SECONDS" "the window to be gone" game_window_gone
  if [[ -s "$GAME_RUN_DIR/stderr" ]]; then log "$name: stderr: $(head -c 500 "$GAME_RUN_DIR/stderr")"; fi
done
