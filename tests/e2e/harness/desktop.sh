# desktop.sh -- the desktop a test plays on: Xvfb and its session bus, a window manager, helper clients, and stopping them all.
#
# start_desktop gives a ready desktop; a test that needs the steps apart (the game launched
# before the window manager is up, several fresh desktops in a row) uses start_xvfb,
# start_wm_nowait, wm_ready and stop_desktop; one that needs a window manager of its own
# (tests/e2e/*_wm.c) uses start_xvfb and start_own_wm.

SCREEN_WIDTH=1920
SCREEN_HEIGHT=1080

XVFB_PID=""
WM_PID=""
WM_NAME=openbox  # the window manager of the desktop: openbox or fluxbox
HELPER_PIDS=()   # other X clients a test started (spawn)
# How keys, pictures and windows are reached: x11 (Xvfb or Xorg), or on sway (sway.sh) wayland
# (the game on SDL's Wayland driver) or xwayland (the game on X11 through Xwayland).
DESKTOP_KIND=x11

process_alive() { kill -0 "$1" 2>/dev/null; }

xvfb_ready() {
  process_alive "$XVFB_PID" || fail "Xvfb ended at start: $(tail -n 5 "$WORK_DIR/xvfb.log")"
  [[ "$(cat "$WORK_DIR/display" 2>/dev/null)" =~ ^[0-9]+$ ]]
}

# wm_ready: for wait_for, the window manager manages the screen (it has announced itself).
wm_ready() {
  process_alive "$WM_PID" || fail "$WM_NAME ended at start: $(tail -n 5 "$WORK_DIR/$WM_NAME.log")"
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# start_xvfb: starts Xvfb on a free display, waits until it answers and exports DISPLAY and the
# address of a session bus of its own (no window manager yet).
start_xvfb() {
  rm -f "$WORK_DIR/display"
  Xvfb -displayfd 3 -screen 0 "${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24" -nolisten tcp -noreset \
    3>"$WORK_DIR/display" >"$WORK_DIR/xvfb.log" 2>&1 &
  XVFB_PID=$!
  wait_for "$WAIT_SECONDS" "Xvfb to report its display" xvfb_ready
  DISPLAY=":$(cat "$WORK_DIR/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
  start_session_bus "$WORK_DIR" || fail "no session bus for the desktop"
  log "Xvfb on $DISPLAY, session bus $DBUS_SESSION_BUS_ADDRESS"
}

# start_wm_nowait [openbox|fluxbox]: starts the window manager (default WM_NAME) on $DISPLAY
# and returns at once, before it manages the screen (wm_ready tells when it does). A
# developer's own settings must not count: each gets a configuration folder of the test's own.
start_wm_nowait() {
  WM_NAME="${1:-$WM_NAME}"
  case "$WM_NAME" in
    openbox)
      mkdir -p "$WORK_DIR/config"
      XDG_CONFIG_HOME="$WORK_DIR/config" openbox --sm-disable >"$WORK_DIR/openbox.log" 2>&1 &
      ;;
    fluxbox)
      # fluxbox writes its default settings into ~/.fluxbox on its first start.
      mkdir -p "$WORK_DIR/home"
      HOME="$WORK_DIR/home" fluxbox >"$WORK_DIR/fluxbox.log" 2>&1 &
      ;;
    *) fail "start_wm_nowait: no window manager $WM_NAME" ;;
  esac
  WM_PID=$!
}

# start_own_wm NAME: builds the window manager of the tests' own tests/e2e/NAME.c with the
# system's cc, starts it on $DISPLAY in place of openbox or fluxbox, and waits until it holds the
# screen (its first line of output starts with "ready"). Its output goes to $WORK_DIR/NAME.out.
start_own_wm() {
  WM_NAME="$1"
  local program="$WORK_DIR/$WM_NAME"
  command -v cc >/dev/null || fail "no C compiler to build the window manager $WM_NAME"
  cc -o "$program" "$HARNESS_DIR/../$WM_NAME.c" -lX11 2>"$WORK_DIR/$WM_NAME.build" ||
    fail "cannot build $WM_NAME: $(head -c 1000 "$WORK_DIR/$WM_NAME.build")"
  "$program" >"$WORK_DIR/$WM_NAME.out" 2>"$WORK_DIR/$WM_NAME.log" &
  WM_PID=$!
  wait_for "$WAIT_SECONDS" "$WM_NAME to hold the screen" own_wm_ready
}

own_wm_ready() {
  process_alive "$WM_PID" || fail "$WM_NAME ended at start: $(tail -n 5 "$WORK_DIR/$WM_NAME.log")"
  grep -q '^ready' "$WORK_DIR/$WM_NAME.out"
}

# start_desktop [openbox|fluxbox]: starts Xvfb on a free display and the window manager on
# it, and waits until both answer.
start_desktop() {
  start_xvfb
  start_wm_nowait "$@"
  wait_for "$WAIT_SECONDS" "$WM_NAME to manage the screen" wm_ready
}

# spawn COMMAND...: starts another X client in the background; it is stopped at the end.
spawn() {
  "$@" >>"$WORK_DIR/helpers.log" 2>&1 &
  HELPER_PIDS+=($!)
}

# stop_pid PID [SECONDS]: SIGTERM, then SIGKILL if PID has not ended within SECONDS (default
# 5; fluxbox may not end on SIGTERM), then reaps it.
stop_pid() {
  local pid="$1" tries=$((${2:-5} * 10)) i
  kill -TERM "$pid" 2>/dev/null
  for ((i = 0; i < tries; i++)); do
    process_alive "$pid" || break
    sleep 0.1
  done
  if process_alive "$pid"; then
    log "process $pid ignored SIGTERM: killing it"
    kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null
}

# stop_desktop: stops the game, Wine, the other X clients, the window manager, Xvfb (or Xorg,
# or sway) and its session bus (in that order, each waited for), so that a test can start a fresh desktop
# afterwards. Also the EXIT trap's clean-up.
stop_desktop() {
  local pid
  stop_game
  stop_wine
  for pid in "${HELPER_PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${HELPER_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  HELPER_PIDS=()
  if [[ -n "$WM_PID" ]]; then
    stop_pid "$WM_PID" 5
    WM_PID=""
  fi
  # SIGTERM and a wait: a killed Xvfb leaves a lock file that blocks the display number.
  if [[ -n "$XVFB_PID" ]]; then
    kill -TERM "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
  fi
  stop_xorg
  stop_sway
  stop_session_bus
}
