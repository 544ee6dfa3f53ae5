# window.sh -- the game's window and what a player or the window manager does to it: find, focus, close, minimise, cover.

WID=""        # the game's window
THIEF_WID=""  # the window of spawn_focus_thief

# Lists the ids of the visible windows titled exactly "DxLib", one a line (on sway, their
# containers').
game_windows() {
  if [[ "$DESKTOP_KIND" != x11 ]]; then
    sway_views | awk '$8 == "DxLib" && NF == 8 { print $1 }'
    return
  fi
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
  one_steady_window
}

# one_steady_window: true once one game window has kept its id for 5 polls in a row (counted in
# SETTLE_LAST and SETTLE_COUNT, which the waiting caller resets first).
one_steady_window() {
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

# wait_game_window: waits until the running game shows one window that keeps its id; sets WID.
wait_game_window() {
  SETTLE_LAST=""
  SETTLE_COUNT=0
  wait_for "$WAIT_SECONDS" "one game window that keeps its id" window_settled
  WID="$SETTLE_LAST"
  log "game window $WID"
  check_sdl3_loaded
}

game_window_gone() {
  local ids
  ids="$(game_windows)"
  WAIT_DETAIL="window ids: ${ids:-none}"
  [[ -z "$ids" ]]
}

# ---- Focus ----------------------------------------------------------------------------------

# window_active ID: for wait_for, window ID has the focus; asks for it again while not.
window_active() {
  local active
  if [[ "$DESKTOP_KIND" != x11 ]]; then
    active="$(sway_views | awk '$3 == 1 { print $1; exit }')"
    WAIT_DETAIL="active window ${active:-none}"
    [[ "$active" == "$1" ]] || { swaymsg "[con_id=$1] focus" >/dev/null 2>&1; false; }
    return
  fi
  active="$(xdotool getactivewindow 2>/dev/null)"
  WAIT_DETAIL="active window ${active:-none}"
  [[ "$active" == "$1" ]] || { xdotool windowactivate "$1" >/dev/null 2>&1; false; }
}

# activate WINDOW: gives WINDOW the focus and waits until it has it.
activate() {
  [[ "$DESKTOP_KIND" == x11 ]] && xdotool windowactivate --sync "$1" >/dev/null 2>&1
  wait_for "$WAIT_SECONDS" "window $1 to become active" window_active "$1"
}

# Gives the game window the focus and waits until it has it.
activate_game() { activate "$WID"; }

THIEF_PID=""

thief_shown() {
  if [[ "$DESKTOP_KIND" != x11 ]]; then
    THIEF_WID="$(sway_views | awk '$8 == "blastboard-e2e-thief" { print $1; exit }')"
  else
    THIEF_WID="$(xdotool search --onlyvisible --classname '^blastboard-e2e-thief$' 2>/dev/null | head -n 1)"
  fi
  [[ -n "$THIEF_WID" ]] && return 0
  process_alive "$THIEF_PID" || WAIT_DETAIL="xmessage has ended; helpers' output: $(tail -n 5 "$WORK_DIR/helpers.log")"
  return 1
}

# spawn_focus_thief: shows a small xmessage window in the screen's top-left corner, away from
# the game window, and sets THIEF_WID. Mapping it takes the focus from the game. (On sway it
# runs through Xwayland as the desktop's user and sway tiles it.)
spawn_focus_thief() {
  spawn ${GAME_RUNNER[@]+"${GAME_RUNNER[@]}"} xmessage -geometry +0+0 -name blastboard-e2e-thief "away"
  THIEF_PID="${HELPER_PIDS[-1]}"
  wait_for "$WAIT_SECONDS" "the xmessage window" thief_shown
}

# ---- Closing --------------------------------------------------------------------------------

# Asks the window manager to close the game window politely (WM_DELETE_WINDOW), as its close
# button does.
close_window() {
  if [[ "$DESKTOP_KIND" != x11 ]]; then
    swaymsg "[con_id=$WID] kill" >/dev/null  # sway's close: xdg_toplevel.close, or WM_DELETE_WINDOW
    return
  fi
  wmctrl -i -c "$WID"
}

WM_DELETE_TOOL=""

# send_wm_delete WINDOW: sends WINDOW a WM_DELETE_WINDOW client message straight from a client
# of our own, as a window manager does for the close button (no window manager in between).
send_wm_delete() {
  if [[ -z "$WM_DELETE_TOOL" ]]; then
    WM_DELETE_TOOL="$WORK_DIR/wm_delete"
    cc -x c -o "$WM_DELETE_TOOL" - -lX11 2>"$WORK_DIR/wm_delete.log" <<'CODE' ||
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
CODE
      fail "cannot build the WM_DELETE_WINDOW sender: $(head -c 1000 "$WORK_DIR/wm_delete.log")"
  fi
  "$WM_DELETE_TOOL" "$1" || fail "could not send WM_DELETE_WINDOW to window $1"
}

# ---- Place on the screen --------------------------------------------------------------------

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

# ---- Covering the game window ---------------------------------------------------------------

# The colour of the covering window: one the game never draws, so that what it leaves behind
# on the game window shows.
COVER_COLOUR=60,179,113
COVER_HEX='#3cb371'
COVER_PID=""
COVER_POINTS=()  # screen points that show the cover's background while it is up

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
