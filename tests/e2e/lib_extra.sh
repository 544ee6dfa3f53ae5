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

# ---- Checks that let a test go on -----------------------------------------------------------

FAILED_CHECKS=()  # what check_for saw fail, one entry per failed check

# check_for SECONDS DESCRIPTION COMMAND...: wait_for, but when SECONDS have passed it records
# the failure and returns 1 instead of ending the test, so that the test's other cases still
# run; checks_passed ends the test as failed after them.
check_for() {
  local limit="$1" what="$2"
  shift 2
  local deadline=$((SECONDS + limit))
  WAIT_DETAIL=""
  until "$@"; do
    if ((SECONDS >= deadline)); then
      FAILED_CHECKS+=("waited ${limit} s for: $what${WAIT_DETAIL:+ (last seen: $WAIT_DETAIL)}")
      echo "CHECK FAILED [$TEST_NAME]: ${FAILED_CHECKS[-1]}" >&2
      return 1
    fi
    sleep "$POLL_SECONDS"
  done
}

# checks_passed: fails the test if any check_for failed, listing every failure.
checks_passed() {
  ((${#FAILED_CHECKS[@]} == 0)) ||
    fail "${#FAILED_CHECKS[@]} check(s) failed:$(printf '\n  %s' "${FAILED_CHECKS[@]}")"
}

# ---- Whole pictures -------------------------------------------------------------------------

KEPT_PICTURE=""  # set by keep_picture

# keep_picture: keeps the last screenshot as the picture that same_picture compares with.
keep_picture() {
  KEPT_PICTURE="$WORK_DIR/kept.rgb"
  cp "$SHOT" "$KEPT_PICTURE" || fail "cannot keep the screenshot"
}

# picture_difference: how the last screenshot differs from the kept picture, on one line: the
# number of pixels that differ, their bounding box and the first of them, seen and kept.
picture_difference() {
  perl -e '
    my ($seen_file, $kept_file, $width) = @ARGV;
    my @images;
    for my $file ($seen_file, $kept_file) {
      open(my $in, "<:raw", $file) or die "cannot read $file: $!\n";
      local $/; push @images, scalar <$in>;
    }
    my ($seen, $kept) = @images;
    my $row = $width * 3;
    my ($count, $x0, $y0, $x1, $y1, $first) = (0);
    for my $y (0 .. length($kept) / $row - 1) {
      next if substr($seen, $y * $row, $row) eq substr($kept, $y * $row, $row);
      for my $x (0 .. $width - 1) {
        my ($a, $b) = map { substr($_, $y * $row + $x * 3, 3) } $seen, $kept;
        next if $a eq $b;
        $count++;
        $first //= sprintf("(%d,%d) is %s, was %s", $x, $y, join(",", unpack("C3", $a)), join(",", unpack("C3", $b)));
        $x0 = $x if !defined $x0 || $x < $x0;
        $x1 = $x if !defined $x1 || $x > $x1;
        $y0 //= $y;
        $y1 = $y;
      }
    }
    print $count ? "$count pixels differ within ($x0,$y0)-($x1,$y1); first $first\n" : "no pixel differs\n";
  ' "$SHOT" "$KEPT_PICTURE" "$CLIENT_WIDTH"
}

# same_picture: for wait_for and check_for, a fresh screenshot is the kept picture, pixel for
# pixel.
same_picture() {
  screenshot
  cmp -s "$SHOT" "$KEPT_PICTURE" && return 0
  WAIT_DETAIL="$(picture_difference)"
  return 1
}

# ---- Covering the game window ---------------------------------------------------------------

# The colour of the covering window: one the game never draws, so that what it leaves behind
# on the game window shows.
COVER_COLOUR=60,179,113
COVER_HEX='#3cb371'
COVER_PID=""
COVER_POINTS=()  # screen points that show the cover's background while it is up

CLIENT_X=""  # the game window's client area on the screen: its top-left corner
CLIENT_Y=""

# client_origin: sets CLIENT_X and CLIENT_Y from the X server (xwininfo; xdotool's geometry
# is off under openbox).
client_origin() {
  local info
  info="$(xwininfo -id "$WID")" || fail "xwininfo -id $WID failed"
  CLIENT_X="$(awk -F: '/Absolute upper-left X/ { gsub(/ /, "", $2); print $2 }' <<<"$info")"
  CLIENT_Y="$(awk -F: '/Absolute upper-left Y/ { gsub(/ /, "", $2); print $2 }' <<<"$info")"
  [[ "$CLIENT_X" =~ ^-?[0-9]+$ && "$CLIENT_Y" =~ ^-?[0-9]+$ ]] || fail "no client position in: $info"
}

# screen_pixels X Y [X Y...]: "r,g,b" of each screen pixel (X, Y), one a line, read from the
# root window (what is on the screen, whichever window drew it).
screen_pixels() {
  local file="$WORK_DIR/screen.rgb"
  timeout 10 import -window root -depth 8 "rgb:$file" 2>"$WORK_DIR/import.log" ||
    fail "no screenshot of the screen: $(head -c 500 "$WORK_DIR/import.log")"
  pixels_in "$file" "$SCREEN_WIDTH" "$@"
}

cover_shown() {
  local seen
  seen="$(screen_pixels "${COVER_POINTS[@]}" | tr '\n' ' ')"
  WAIT_DETAIL="screen points (${COVER_POINTS[*]}) are ${seen% }"
  [[ "${seen% }" == "$COVER_COLOUR $COVER_COLOUR" ]]
}

# cover_window X Y WIDTH HEIGHT: puts an xclock over the game window, its frame's top-left
# corner on the client pixel (X, Y), WIDTH x HEIGHT large, and waits until the screen shows
# it there. xclock never takes the focus: the game stays as active or inactive as it was.
cover_window() {
  local x="$1" y="$2" width="$3" height="$4"
  client_origin
  x=$((CLIENT_X + x)) y=$((CLIENT_Y + y))
  spawn xclock -geometry "${width}x${height}+$x+$y" -bg "$COVER_HEX" -fg "$COVER_HEX" \
    -hd "$COVER_HEX" -hl "$COVER_HEX"
  COVER_PID="${HELPER_PIDS[-1]}"
  # Two corners of the clock's face, away from its ticks and hands (below its title bar).
  COVER_POINTS=($((x + 12)) $((y + 32)) $((x + 12)) $((y + height - 12)))
  wait_for "$WAIT_SECONDS" "the covering xclock on the screen" cover_shown
}

# uncover_window: ends the xclock of cover_window and waits until the screen no longer shows it.
uncover_window() {
  [[ -n "$COVER_PID" ]] || fail "uncover_window: nothing covers the game"
  kill -TERM "$COVER_PID" 2>/dev/null
  wait "$COVER_PID" 2>/dev/null
  COVER_PID=""
  wait_for "$WAIT_SECONDS" "the covering xclock to go" cover_gone
}

cover_gone() {
  local ids
  ids="$(xdotool search --onlyvisible --class '^XClock$' 2>/dev/null)"
  WAIT_DETAIL="xclock windows: ${ids:-none}"
  [[ -z "$ids" ]]
}

# ---- Minimising the game window -------------------------------------------------------------

# window_map_state ID: IsViewable, IsUnMapped or IsUnviewable.
window_map_state() { xwininfo -id "$1" 2>/dev/null | awk '/Map State:/ { print $3 }'; }

game_viewable() {
  local state
  state="$(window_map_state "$WID")"
  WAIT_DETAIL="map state ${state:-unknown}"
  [[ "$state" == IsViewable ]]
}

game_unmapped() {
  local state
  state="$(window_map_state "$WID")"
  WAIT_DETAIL="map state ${state:-unknown}"
  [[ "$state" == IsUnMapped ]]
}

# minimise_game: minimises the game window and waits until it is off the screen.
minimise_game() {
  xdotool windowminimize --sync "$WID" >/dev/null 2>&1 || fail "xdotool windowminimize failed"
  wait_for "$WAIT_SECONDS" "the game window to be minimised" game_unmapped
}

# restore_game_unfocused: shows the minimised game window again without giving it the focus
# (the window manager drops its hidden state; activate would focus it), and waits until it is
# on the screen.
restore_game_unfocused() {
  wmctrl -i -r "$WID" -b remove,hidden || fail "wmctrl could not restore window $WID"
  wait_for "$WAIT_SECONDS" "the game window to be shown again" game_viewable
}

# ---- Hiding the game window and showing it again --------------------------------------------

# Where hide_and_show covers the game window (client pixels: frame corner, size): over the
# middle of the prompt's panel, and over the top-left part of the board with its first rows
# and the left score.
COVER_RECT=(64 0 640 400)

# hide_and_show minimise|cover focus|keep: takes the game window off the screen and brings it
# back, minimised and restored or covered by an xclock and uncovered. With "focus" a restore
# gives the window the focus (activate, as a player does from the task bar); with "keep" the
# window never gets the focus from it (an inactive window stays inactive).
hide_and_show() {
  case "$1" in
    minimise)
      minimise_game
      case "$2" in
        focus) activate_game ;;
        keep) restore_game_unfocused ;;
        *) fail "hide_and_show: no focus rule $2" ;;
      esac
      ;;
    cover)
      cover_window "${COVER_RECT[@]}"
      uncover_window
      ;;
    *) fail "hide_and_show: no way $1" ;;
  esac
}
