# lib_extra.sh -- more helpers for the real-window tests: launch options, board letters, short taps, process checks.
#
# Sourced after lib.sh. start_game_with starts the game like start_game but from another
# folder, with another runtime folder or extra variables, and marks it so that
# marked_processes finds it and anything it started.

# start_game_with [-C FOLDER] [-x RUNTIME_FOLDER] [NAME=VALUE...]: start_game, with the game
# run from FOLDER (default the repository root), XDG_RUNTIME_DIR set to RUNTIME_FOLDER
# (default the run's own) and the variables given. Sets GAME_MARK.
start_game_with() {
  local folder="$REPO_ROOT" runtime="" variables=() variable
  while (($#)); do
    case "$1" in
      -C) folder="$2"; shift 2 ;;
      -x) runtime="$2"; shift 2 ;;
      *) variables+=("$1"); shift ;;
    esac
  done
  GAME_MARK="BLASTBOARD_E2E_RUN=$WORK_DIR/run$((GAME_RUN + 1))"
  local launcher="$WORK_DIR/launch$((GAME_RUN + 1)).sh"
  {
    echo '#!/bin/bash'
    printf 'cd %q || exit 127\n' "$folder"
    [[ -n "$runtime" ]] && printf 'export XDG_RUNTIME_DIR=%q\n' "$runtime"
    for variable in "$GAME_MARK" "${variables[@]}"; do printf 'export %q\n' "$variable"; done
    printf 'exec %q\n' "$GAME"
  } >"$launcher"
  chmod +x "$launcher"
  # exec keeps the process id: GAME_PID is the game itself once it runs.
  local GAME="$launcher"
  start_game
}

GAME_MARK=""  # NAME=VALUE in the environment of the game started last by start_game_with

# The ids of the running processes whose environment holds GAME_MARK: the game and whatever
# it started (children inherit the environment), one a line.
marked_processes() {
  [[ -n "$GAME_MARK" ]] || fail "marked_processes: no game started with start_game_with"
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid="${environ#/proc/}"
    pid="${pid%/environ}"
    # Zombies and processes gone meanwhile have no readable environment: skipped.
    if tr '\0' '\n' <"$environ" 2>/dev/null | grep -qxF "$GAME_MARK"; then echo "$pid"; fi
  done
}

# key_tap_short KEY [SECONDS]: holds KEY for SECONDS (default 0.1: 6 frames, fewer than the
# 11 of a cursor's repeat), down and up from one xdotool process so that no process start
# lengthens the hold.
key_tap_short() {
  xdotool keydown "$1" sleep "${2:-0.1}" keyup "$1" || fail "xdotool keydown/keyup $1 failed"
}

# tap_moves KEY "C,R C,R": a short tap of KEY moves the cursors to exactly these cells and
# no further (the cursors stay there once still).
tap_moves() {
  key_tap_short "$1"
  wait_for "$WAIT_SECONDS" "a tap of $1 to move the cursors to $2" cursors_are "$2"
  wait_cursors_still
  [[ "$STAY_LAST" == "$2" ]] || fail "after a tap of $1 the cursors went on from $2 to $STAY_LAST"
}

# ---- The board as letters ------------------------------------------------------------------

# board_letters: board_grid, with K for a black cell centre (a cell whose image is missing).
board_letters() {
  cell_pixels $((CELL_SIZE / 2)) $((CELL_SIZE / 2)) |
    awk -v w="$WHITE_CELL" -v r="$RED_CELL" -v b="$BLUE_CELL" -v b1="$BOMB1_MARK" -v b2="$BOMB2_MARK" \
      -v k="$BLACK" '{
      line = ""
      for (i = 1; i <= NF; i++)
        line = line ($i == w ? "W" : $i == r ? "R" : $i == b ? "B" : $i == b1 ? "1" : $i == b2 ? "2" : $i == k ? "K" : "?")
      print line
    }'
}

# expected_letters BASE LETTER:C,R ...: a board of BASE letters with the given cells changed.
expected_letters() {
  local base="$1" rows=() r entry letter c cr
  shift
  for ((r = 0; r < BOARD_ROWS; r++)); do rows+=("$(printf '%*s' "$BOARD_COLUMNS" '' | tr ' ' "$base")"); done
  for entry in "$@"; do
    letter="${entry%%:*}" cr="${entry#*:}"
    c="${cr%,*}" r="${cr#*,}"
    rows[r]="${rows[r]:0:c}$letter${rows[r]:c+1}"
  done
  printf '%s\n' "${rows[@]}"
}

# letters_are BASE LETTER:C,R ...: for wait_for, a fresh screenshot's board_letters read as
# expected_letters.
letters_are() {
  local seen
  screenshot
  seen="$(board_letters)"
  WAIT_DETAIL=$'board:\n'"$seen"
  [[ "$seen" == "$(expected_letters "$@")" ]]
}

# plus_cells LETTER C R: LETTER:C,R entries for a blast at (C, R): the cell and its
# on-board neighbours.
plus_cells() {
  local letter="$1" c="$2" r="$3" dc dr dc_dr
  for dc_dr in "0 0" "-1 0" "1 0" "0 -1" "0 1"; do
    read -r dc dr <<<"$dc_dr"
    if ((c + dc >= 0 && c + dc < BOARD_COLUMNS && r + dr >= 0 && r + dr < BOARD_ROWS)); then
      echo "$letter:$((c + dc)),$((r + dr))"
    fi
  done
}

# ---- Scores ---------------------------------------------------------------------------------

# The scores' pixels in the last screenshot: "%d" in white at (0,360) and (1152,360).
left_score() { region_mask 0 360 48 24 "$WHITE_CELL"; }
right_score() { region_mask 1152 360 48 24 "$WHITE_CELL"; }

# ---- Game states ----------------------------------------------------------------------------

prompt_gone() {
  screenshot
  WAIT_DETAIL="$(screen_summary)"
  if showing_prompt; then
    ((MATCH_PRESSES < 5)) && key_tap Return && MATCH_PRESSES=$((MATCH_PRESSES + 1))
    return 1
  fi
  [[ "$(pixel_at 64 100)" == "$BLACK" ]]
}

# start_match_any: like start_match, for a board that may have no cell images: presses
# Return until the prompt's panel has gone.
start_match_any() {
  MATCH_PRESSES=0
  wait_for "$WAIT_SECONDS" "the prompt to give way to the match" prompt_gone
}

# ---- Closing --------------------------------------------------------------------------------

WM_DELETE_TOOL=""

# send_wm_delete WINDOW: sends WINDOW a WM_DELETE_WINDOW client message straight from a client
# of our own, as a window manager does for the close button (no window manager in between).
send_wm_delete() {
  if [[ -z "$WM_DELETE_TOOL" ]]; then
    WM_DELETE_TOOL="$WORK_DIR/wm_delete"
    cc -x c -o "$WM_DELETE_TOOL" - -lX11 2>"$WORK_DIR/wm_delete.log" <<'EOF' ||
#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Display* Dpy = XOpenDisplay(NULL);
  if (!Dpy) return 1;
  XEvent Event = {0};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = (Window)strtoul(argv[1], NULL, 0);
  Event.xclient.message_type = XInternAtom(Dpy, "WM_PROTOCOLS", False);
  Event.xclient.format = 32;
  Event.xclient.data.l[0] = (long)XInternAtom(Dpy, "WM_DELETE_WINDOW", False);
  Event.xclient.data.l[1] = CurrentTime;
  if (!XSendEvent(Dpy, Event.xclient.window, False, NoEventMask, &Event)) return 1;
  XSync(Dpy, False);
  XCloseDisplay(Dpy);
  return 0;
}
EOF
      fail "cannot build the WM_DELETE_WINDOW sender: $(head -c 1000 "$WORK_DIR/wm_delete.log")"
  fi
  "$WM_DELETE_TOOL" "$1" || fail "could not send WM_DELETE_WINDOW to window $1"
}
