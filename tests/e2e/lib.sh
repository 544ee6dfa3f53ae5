# lib.sh -- harness for the real-window tests: Xvfb, openbox, the game, keys, screenshots, clean-up.
#
# Sourced by each test_*.sh, which ctest runs as `bash test_x.sh <blastboard> <repo-root>`.
# A test calls start_desktop, then start_game (repeatable after the game has ended), drives
# the game with key_hold / key_tap / close_window, reads it with screenshot + pixel_at or
# board_grid / cursor_cells, and calls fail with a message when something is wrong. The EXIT
# trap stops everything it started. A test that needs the steps apart (a game launched before
# the window manager is up, several fresh desktops in a row) uses start_xvfb,
# start_wm_nowait, launch_game and stop_desktop.

set -uo pipefail

if (($# < 2)); then
  echo "usage: bash $0 <path-to-blastboard> <repo-root>" >&2
  exit 2
fi
GAME="$(realpath "$1")"
REPO_ROOT="$(realpath "$2")"
TEST_NAME="$(basename "$0" .sh)"

SCREEN_WIDTH=1920
SCREEN_HEIGHT=1080
CLIENT_WIDTH=1280
CLIENT_HEIGHT=720

# Board geometry, in client pixels.
BOARD_LEFT=128
BOARD_TOP=16
CELL_SIZE=32
BOARD_COLUMNS=32
BOARD_ROWS=22

# Colours drawn by media/make_media.py (see the top of that script) and by the game.
WHITE_CELL=255,255,255
WHITE_EDGE=200,200,200
RED_CELL=220,40,40
BLUE_CELL=40,80,220
CURSOR_COLOUR=255,220,0
BOMB1_MARK=235,30,30
BOMB2_MARK=0,200,255
PROMPT_GREY=128,128,128
BLACK=0,0,0

WAIT_SECONDS=30  # default limit of wait_for: generous, so a loaded machine does not flake
POLL_SECONDS=0.1 # pause between two tries of a wait_for condition

WORK_DIR="$(mktemp -d "/tmp/blastboard-e2e.XXXXXX")"
SHOT="$WORK_DIR/shot.rgb"
XVFB_PID=""
WM_PID=""
GAME_PID=""         # the game process itself
GAME_WATCH_PID=""   # the subshell that waits for it and records its exit status
GAME_STATUS=""      # set by wait_game_exit
GAME_RUN=0          # how many times start_game ran; names each run's files
GAME_RUN_DIR=""     # the current run's files: pid, status, stdout, stderr, xdg/
HELPER_PIDS=()      # other X clients a test started (spawn)
WID=""              # the game's window
THIEF_WID=""        # the window of spawn_focus_thief
WAIT_DETAIL=""      # what a wait_for condition saw last, for the failure message

log() { echo "[$TEST_NAME] $*"; }

# Prints the message and ends the test as failed; the EXIT trap cleans up.
fail() {
  echo "FAIL [$TEST_NAME]: $*" >&2
  exit 1
}

# ---- Waiting --------------------------------------------------------------------------------

# wait_for SECONDS DESCRIPTION COMMAND...: runs COMMAND (in this shell) every POLL_SECONDS until it
# succeeds; fails the test when SECONDS have passed. A condition may set WAIT_DETAIL to say
# what it saw.
wait_for() {
  local limit="$1" what="$2"
  shift 2
  local deadline=$((SECONDS + limit))
  WAIT_DETAIL=""
  while true; do
    "$@" && return 0
    ((SECONDS >= deadline)) && fail "waited ${limit} s for: $what${WAIT_DETAIL:+ (last seen: $WAIT_DETAIL)}"
    sleep "$POLL_SECONDS"
  done
}

process_alive() { kill -0 "$1" 2>/dev/null; }

# ---- X server and window manager -----------------------------------------------------------

xvfb_ready() {
  process_alive "$XVFB_PID" || fail "Xvfb ended at start: $(tail -n 5 "$WORK_DIR/xvfb.log")"
  [[ "$(cat "$WORK_DIR/display" 2>/dev/null)" =~ ^[0-9]+$ ]]
}

wm_ready() {
  process_alive "$WM_PID" || fail "openbox ended at start: $(tail -n 5 "$WORK_DIR/openbox.log")"
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# start_xvfb: starts Xvfb on a free display, waits until it answers and exports DISPLAY (no
# window manager yet).
start_xvfb() {
  rm -f "$WORK_DIR/display"
  Xvfb -displayfd 3 -screen 0 "${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24" -nolisten tcp -noreset \
    3>"$WORK_DIR/display" >"$WORK_DIR/xvfb.log" 2>&1 &
  XVFB_PID=$!
  wait_for "$WAIT_SECONDS" "Xvfb to report its display" xvfb_ready
  DISPLAY=":$(cat "$WORK_DIR/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
  log "Xvfb on $DISPLAY"
}

# start_wm_nowait: starts openbox on $DISPLAY and returns at once, before it manages the
# screen (wm_ready tells when it does).
start_wm_nowait() {
  mkdir -p "$WORK_DIR/config"  # a developer's own openbox settings must not count
  XDG_CONFIG_HOME="$WORK_DIR/config" openbox --sm-disable >"$WORK_DIR/openbox.log" 2>&1 &
  WM_PID=$!
}

# Starts Xvfb on a free display and openbox on it, and waits until both answer.
start_desktop() {
  start_xvfb
  start_wm_nowait
  wait_for "$WAIT_SECONDS" "openbox to manage the screen" wm_ready
}

# stop_desktop: stops the game, the other X clients, openbox and Xvfb (in that order, each
# waited for), so that a test can start a fresh desktop afterwards.
stop_desktop() {
  local pid
  stop_game
  for pid in "${HELPER_PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${HELPER_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  HELPER_PIDS=()
  if [[ -n "$WM_PID" ]]; then
    kill -TERM "$WM_PID" 2>/dev/null
    wait "$WM_PID" 2>/dev/null
    WM_PID=""
  fi
  # SIGTERM and a wait: a killed Xvfb leaves a lock file that blocks the display number.
  if [[ -n "$XVFB_PID" ]]; then
    kill -TERM "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
  fi
}

# spawn COMMAND...: starts another X client in the background; it is stopped at the end.
spawn() {
  "$@" >>"$WORK_DIR/helpers.log" 2>&1 &
  HELPER_PIDS+=($!)
}

# ---- The game -------------------------------------------------------------------------------

# Lists the ids of the visible windows titled exactly "DxLib", one a line.
game_windows() {
  xdotool search --onlyvisible --name '^DxLib$' 2>/dev/null
}

SETTLE_LAST=""  # window_settled's state: the ids seen last, and for how many polls in a row
SETTLE_COUNT=0

# One game window whose id has stayed the same for 5 polls (SDL may replace its first window
# right after mapping it).
window_settled() {
  if ! game_running; then
    fail "the game ended before showing its window (status $(cat "$GAME_RUN_DIR/status")): $(head -c 2000 "$GAME_RUN_DIR/stderr")"
  fi
  local ids
  ids="$(game_windows)"
  WAIT_DETAIL="window ids: ${ids:-none}"
  if [[ -n "$ids" && "$ids" != *$'\n'* && "$ids" == "$SETTLE_LAST" ]]; then
    SETTLE_COUNT=$((SETTLE_COUNT + 1))
  else
    SETTLE_COUNT=0
  fi
  SETTLE_LAST="$ids"
  ((SETTLE_COUNT >= 5))
}

# launch_game: starts the game from the repository root (where media/ is) with a runtime
# folder of its own and waits only until its process runs (sets GAME_PID); start_game also
# waits for its window.
launch_game() {
  stop_game
  GAME_RUN=$((GAME_RUN + 1))
  GAME_RUN_DIR="$WORK_DIR/run$GAME_RUN"
  GAME_STATUS=""
  local run="$GAME_RUN_DIR"
  mkdir -p "$run/xdg"
  chmod 0700 "$run/xdg"
  (
    cd "$REPO_ROOT" || exit 127
    XDG_RUNTIME_DIR="$run/xdg" "$GAME" >"$run/stdout" 2>"$run/stderr" &
    echo $! >"$run/pid.new"
    mv "$run/pid.new" "$run/pid"
    wait $!
    echo $? >"$run/status.new"
    mv "$run/status.new" "$run/status"
  ) &
  GAME_WATCH_PID=$!
  wait_for "$WAIT_SECONDS" "the game process to start" test -s "$run/pid"
  GAME_PID="$(cat "$run/pid")"
  log "game started (pid $GAME_PID)"
}

# start_game: launch_game, then waits until the game shows one window that keeps its id (sets
# WID), and makes sure that window has the focus.
start_game() {
  launch_game
  SETTLE_LAST=""
  SETTLE_COUNT=0
  wait_for "$WAIT_SECONDS" "one game window that keeps its id" window_settled
  WID="$SETTLE_LAST"
  log "game window $WID"
  activate_game  # keys go to the focused window
}

game_running() { [[ -n "$GAME_RUN_DIR" && ! -e "$GAME_RUN_DIR/status" ]]; }

# wait_game_exit [SECONDS]: waits until the game has ended and sets GAME_STATUS.
wait_game_exit() {
  wait_for "${1:-$WAIT_SECONDS}" "the game to exit" test -e "$GAME_RUN_DIR/status"
  wait "$GAME_WATCH_PID" 2>/dev/null
  GAME_STATUS="$(cat "$GAME_RUN_DIR/status")"
  log "game exited with status $GAME_STATUS"
}

# The game's standard error of the current run.
game_stderr() { cat "$GAME_RUN_DIR/stderr"; }

# Stops the current game: SIGTERM (a quit request), then SIGKILL if it does not end.
stop_game() {
  [[ -n "$GAME_WATCH_PID" ]] || return 0
  if game_running; then
    kill -TERM "$GAME_PID" 2>/dev/null
    local i
    for ((i = 0; i < 50; i++)); do
      game_running || break
      sleep 0.1
    done
    if game_running; then
      log "the game ignored SIGTERM: killing it"
      kill -KILL "$GAME_PID" 2>/dev/null
    fi
  fi
  wait "$GAME_WATCH_PID" 2>/dev/null
  GAME_WATCH_PID=""
}

# ---- Window manager actions -----------------------------------------------------------------

# window_active ID: for wait_for, window ID has the focus; asks for it again while not.
window_active() {
  local active
  active="$(xdotool getactivewindow 2>/dev/null)"
  WAIT_DETAIL="active window ${active:-none}"
  [[ "$active" == "$1" ]] || { xdotool windowactivate "$1" >/dev/null 2>&1; false; }
}

# activate WINDOW: gives WINDOW the focus and waits until it has it.
activate() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1
  wait_for "$WAIT_SECONDS" "window $1 to become active" window_active "$1"
}

# Gives the game window the focus and waits until it has it.
activate_game() { activate "$WID"; }

thief_shown() {
  THIEF_WID="$(xdotool search --onlyvisible --classname '^blastboard-e2e-thief$' 2>/dev/null | head -n 1)"
  [[ -n "$THIEF_WID" ]]
}

# spawn_focus_thief: shows a small xmessage window in the screen's top-left corner, away from
# the game window, and sets THIEF_WID. Mapping it takes the focus from the game.
spawn_focus_thief() {
  spawn xmessage -geometry +0+0 -name blastboard-e2e-thief "away"
  wait_for "$WAIT_SECONDS" "the xmessage window" thief_shown
}

# Asks the window manager to close the game window politely (WM_DELETE_WINDOW).
close_window() { wmctrl -i -c "$WID"; }

game_window_gone() {
  local ids
  ids="$(game_windows)"
  WAIT_DETAIL="window ids: ${ids:-none}"
  [[ -z "$ids" ]]
}

# ---- Keys -----------------------------------------------------------------------------------

# key_hold KEY SECONDS: holds KEY (an X keysym name such as Right, w, Escape) for SECONDS,
# through XTEST to the focused window.
key_hold() {
  xdotool keydown "$1" || fail "xdotool keydown $1 failed"
  sleep "$2"
  xdotool keyup "$1" || fail "xdotool keyup $1 failed"
}

# key_tap KEY: a press long enough for a once-a-frame snapshot to see it.
key_tap() { key_hold "$1" 0.15; }

# ---- Screenshots ----------------------------------------------------------------------------

# Takes a screenshot of the game window's client area into $SHOT (raw RGB, 3 bytes a pixel).
# A window being mapped again (after a minimise) can give a short image: it tries 5 times.
screenshot() {
  local try size=0
  for ((try = 1; try <= 5; try++)); do
    rm -f "$SHOT"
    if timeout 5 import -window "$WID" -depth 8 "rgb:$SHOT" 2>"$WORK_DIR/import.log"; then
      size="$(stat -c %s "$SHOT")"
      ((size == CLIENT_WIDTH * CLIENT_HEIGHT * 3)) && return 0
    fi
    sleep 0.2
  done
  fail "no whole screenshot of window $WID (last: $size bytes, expected ${CLIENT_WIDTH}x${CLIENT_HEIGHT} RGB): $(head -c 500 "$WORK_DIR/import.log")"
}

# pixels_in FILE WIDTH X Y [X Y...]: prints "r,g,b" of each pixel (X, Y) of a raw RGB image
# WIDTH pixels wide, one a line (one read of the file, however many points).
pixels_in() {
  perl -e '
    my ($file, $width, @points) = @ARGV;
    open(my $in, "<:raw", $file) or die "cannot read $file: $!\n";
    local $/; my $image = <$in>;
    while (my ($x, $y) = splice(@points, 0, 2)) {
      print join(",", unpack("C3", substr($image, ($y * $width + $x) * 3, 3))), "\n";
    }' "$@"
}

# pixels_at X Y [X Y...]: pixels_in for client pixels of the last screenshot.
pixels_at() { pixels_in "$SHOT" "$CLIENT_WIDTH" "$@"; }

pixel_at() { pixels_at "$1" "$2"; }

# pixel X Y: a fresh screenshot, then pixel_at (in $(...) a failed screenshot only prints).
pixel() {
  screenshot
  pixel_at "$1" "$2"
}

# pixel_is X Y COLOUR: a fresh screenshot shows COLOUR at (X, Y); for wait_for.
pixel_is() {
  local seen
  screenshot
  seen="$(pixel_at "$1" "$2")"
  WAIT_DETAIL="($1,$2) is $seen"
  [[ "$seen" == "$3" ]]
}

# expect_pixels COLOUR X Y [X Y...]: each point of the last screenshot has COLOUR.
expect_pixels() {
  local colour="$1" seen x y i
  shift
  local points=("$@")
  mapfile -t seen < <(pixels_at "${points[@]}")
  for ((i = 0; i < ${#points[@]} / 2; i++)); do
    x="${points[2 * i]}" y="${points[2 * i + 1]}"
    [[ "${seen[i]:-}" == "$colour" ]] || fail "pixel ($x,$y) is ${seen[i]:-unreadable}, expected $colour"
  done
}

# region_mask X Y WIDTH HEIGHT COLOUR: the region of the last screenshot as HEIGHT lines of
# WIDTH characters, '#' where the pixel has COLOUR and '.' elsewhere.
region_mask() {
  perl -e '
    my ($file, $width, $x0, $y0, $w, $h, $colour) = @ARGV;
    open(my $in, "<:raw", $file) or die "cannot read $file: $!\n";
    local $/; my $image = <$in>;
    for my $y ($y0 .. $y0 + $h - 1) {
      print join("", map { join(",", unpack("C3", substr($image, ($y * $width + $_) * 3, 3))) eq $colour ? "#" : "." }
        $x0 .. $x0 + $w - 1), "\n";
    }' "$SHOT" "$CLIENT_WIDTH" "$@"
}

# count_colour X Y WIDTH HEIGHT COLOUR: how many pixels of the region have COLOUR.
count_colour() {
  local mask
  mask="$(region_mask "$@" | tr -d '.\n')"
  echo "${#mask}"
}

# cell_pixels DX DY: for every board cell, the colour of the pixel DX, DY from its top-left
# corner in the last screenshot: 22 lines of 32 "r,g,b" fields, one line per board row.
cell_pixels() {
  local points=() c r
  for ((r = 0; r < BOARD_ROWS; r++)); do
    for ((c = 0; c < BOARD_COLUMNS; c++)); do
      points+=($((BOARD_LEFT + c * CELL_SIZE + $1)) $((BOARD_TOP + r * CELL_SIZE + $2)))
    done
  done
  pixels_at "${points[@]}" |
    awk -v n="$BOARD_COLUMNS" '{ line = line (NR % n == 1 ? "" : " ") $0 } NR % n == 0 { print line; line = "" }'
}

# board_grid: the last screenshot's board as 22 lines of 32 letters, one per cell, read at
# the cell's centre: W white, R red, B blue, 1 player 1's bomb, 2 player 2's bomb, ? else.
board_grid() {
  cell_pixels $((CELL_SIZE / 2)) $((CELL_SIZE / 2)) |
    awk -v w="$WHITE_CELL" -v r="$RED_CELL" -v b="$BLUE_CELL" -v b1="$BOMB1_MARK" -v b2="$BOMB2_MARK" '{
      line = ""
      for (i = 1; i <= NF; i++)
        line = line ($i == w ? "W" : $i == r ? "R" : $i == b ? "B" : $i == b1 ? "1" : $i == b2 ? "2" : "?")
      print line
    }'
}

# cursor_cells: the cells ("column,row", one a line, in row order) whose top-left pixel in the
# last screenshot is the cursor's colour.
cursor_cells() {
  cell_pixels 0 0 | awk -v k="$CURSOR_COLOUR" '{
      for (i = 1; i <= NF; i++) if ($i == k) print (i - 1) "," (NR - 1)
    }'
}

# cursors_now: a fresh screenshot's cursor cells on one line, "C,R C,R", in row order.
cursors_now() {
  screenshot
  local seen
  seen="$(cursor_cells | tr '\n' ' ')"
  echo "${seen% }"
}

# cursors_are "C,R C,R": a fresh screenshot shows cursors on exactly these cells (in row
# order, then column order); for wait_for.
cursors_are() {
  local seen
  seen="$(cursors_now)"
  WAIT_DETAIL="cursors on ${seen:-no cell}"
  [[ "$seen" == "$1" ]]
}

# cursors_not "C,R C,R": for wait_for, the cursors have left this arrangement.
cursors_not() {
  local seen
  seen="$(cursors_now)"
  WAIT_DETAIL="cursors on ${seen:-no cell}"
  [[ -n "$seen" && "$seen" != "$1" ]]
}

STAY_LAST=""   # cursors_stay's state: the cursors seen last, and for how many polls in a row
STAY_COUNT=0

# The cursors have stayed on the same cells for 3 polls (STAY_* reset by wait_cursors_still).
cursors_stay() {
  local seen
  seen="$(cursors_now)"
  WAIT_DETAIL="cursors on ${seen:-no cell}"
  if [[ "$seen" == "$STAY_LAST" ]]; then STAY_COUNT=$((STAY_COUNT + 1)); else STAY_COUNT=0; fi
  STAY_LAST="$seen"
  ((STAY_COUNT >= 3))
}

# wait_cursors_still: waits until the cursors have stopped moving.
wait_cursors_still() {
  STAY_LAST=""
  STAY_COUNT=0
  wait_for "$WAIT_SECONDS" "the cursors to stop moving" cursors_stay
}

# ---- Game states ----------------------------------------------------------------------------

# The prompt's grey panel is on screen (last screenshot).
showing_prompt() { [[ "$(pixel_at 300 300)" == "$PROMPT_GREY" ]]; }

# The board is on screen with no prompt over it (last screenshot): the middle of the board
# shows a cell colour and the left margin is black.
showing_board() {
  local middle margin
  middle="$(pixel_at $((BOARD_LEFT + 10 * CELL_SIZE + 16)) $((BOARD_TOP + 10 * CELL_SIZE + 16)))"
  margin="$(pixel_at 64 100)"
  [[ "$margin" == "$BLACK" && ("$middle" == "$WHITE_CELL" || "$middle" == "$RED_CELL" || "$middle" == "$BLUE_CELL") ]] &&
    ! showing_prompt
}

screen_summary() { echo "(300,300) is $(pixel_at 300 300), (64,100) is $(pixel_at 64 100)"; }

first_frame() {
  screenshot
  WAIT_DETAIL="$(screen_summary)"
  showing_prompt || showing_board
}

# wait_first_frame: the game has drawn the prompt or the board.
wait_first_frame() { wait_for "$WAIT_SECONDS" "the prompt or the board" first_frame; }

MATCH_PRESSES=0  # Returns pressed by start_match

match_showing() {
  screenshot
  showing_board && return 0
  if showing_prompt && ((MATCH_PRESSES < 5)); then
    key_tap Return
    MATCH_PRESSES=$((MATCH_PRESSES + 1))
  fi
  WAIT_DETAIL="$(screen_summary)"
  false
}

board_shown() {
  screenshot
  WAIT_DETAIL="$(screen_summary)"
  showing_board
}

# wait_board: waits until the board shows (with no prompt over it).
wait_board() { wait_for "$WAIT_SECONDS" "the match board" board_shown; }

# start_match: from the prompt (if the game shows one) into the match: presses Return, a key
# with no role in the match, until the board shows.
start_match() {
  MATCH_PRESSES=0
  wait_for "$WAIT_SECONDS" "the match board" match_showing
}

# ---- Clean-up -------------------------------------------------------------------------------

cleanup() {
  local status=$? pid
  trap - EXIT
  stop_game
  for pid in "${HELPER_PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${HELPER_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  if [[ -n "$WM_PID" ]]; then
    kill -TERM "$WM_PID" 2>/dev/null
    wait "$WM_PID" 2>/dev/null
  fi
  # SIGTERM and a wait: a killed Xvfb leaves a lock file that blocks the display number.
  if [[ -n "$XVFB_PID" ]]; then
    kill -TERM "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  rm -rf "$WORK_DIR"
  if ((status == 0)); then log "PASS"; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
