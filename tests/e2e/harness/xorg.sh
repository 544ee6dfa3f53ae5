# xorg.sh -- a desktop on Xorg's dummy driver: a real X server whose one mode runs at a chosen refresh rate.
#
# Xvfb reports no refresh rate at all, so under it the game always paces at its 60 Hz fallback.
# Xorg's dummy driver takes any modeline: 1600 x 900 with htotal 1680 and vtotal 920, the pixel
# clock (whole kHz, as Xorg keeps it) giving the rate. start_xorg_desktop RATE starts it with
# the window manager; stop_desktop stops it with the rest.

XORG_PID=""
XORG_HTOTAL=1680
XORG_VTOTAL=920

# xorg_clock_khz RATE: the modeline's pixel clock in kHz for RATE Hz (a decimal number).
xorg_clock_khz() {
  awk -v rate="$1" -v h="$XORG_HTOTAL" -v v="$XORG_VTOTAL" 'BEGIN { printf "%d", rate * h * v / 1000 + 0.5 }'
}

# xorg_mode_rate RATE: the rate the mode really has, in Hz with 6 decimals (the clock is whole kHz).
xorg_mode_rate() {
  awk -v khz="$(xorg_clock_khz "$1")" -v h="$XORG_HTOTAL" -v v="$XORG_VTOTAL" 'BEGIN { printf "%.6f", khz * 1000 / (h * v) }'
}

xorg_ready() {
  process_alive "$XORG_PID" || fail "Xorg ended at start: $(grep -F '(EE)' "$WORK_DIR/xorg.log" | tail -n 5)"
  [[ "$(cat "$WORK_DIR/display" 2>/dev/null)" =~ ^[0-9]+$ ]]
}

# xorg_modeline NAME RATE: a modeline of 1600 x 900 at RATE Hz.
xorg_modeline() {
  local clock
  clock="$(xorg_clock_khz "$2")"
  echo "  Modeline \"$1\" $((clock / 1000)).$(printf '%03d' $((clock % 1000))) 1600 1624 1656 $XORG_HTOTAL 900 903 908 $XORG_VTOTAL"
}

# start_xorg RATE [RATE2...]: starts Xorg with the dummy driver on a free display, its first
# output at mode "test", 1600 x 900 at RATE Hz, waits until it answers and exports DISPLAY (no
# window manager yet). Each further rate is one more mode (test2, test3...) of the same size,
# and room is left for a second display. Xorg reads only the configuration written here: an
# empty configuration folder keeps the machine's own snippets (input devices and such) out.
start_xorg() {
  local rate="$1" modelines virtual_width=1600 index=1 more
  modelines="$(xorg_modeline test "$rate")"
  for more in "${@:2}"; do
    index=$((index + 1))
    modelines+=$'\n'"$(xorg_modeline "test$index" "$more")"
    virtual_width=3200
  done
  mkdir -p "$WORK_DIR/xorg.conf.d"
  cat >"$WORK_DIR/xorg.conf" <<CONF
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
EndSection
Section "Device"
  Identifier "Card"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "Monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-1000.0
$modelines
EndSection
Section "Screen"
  Identifier "Screen"
  Device "Card"
  Monitor "Monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "test"
    Virtual $virtual_width 900
  EndSubSection
EndSection
CONF
  rm -f "$WORK_DIR/display"
  Xorg -displayfd 3 -config "$WORK_DIR/xorg.conf" -configdir "$WORK_DIR/xorg.conf.d" -noreset \
    -nolisten tcp -logfile "$WORK_DIR/xorg.log" 3>"$WORK_DIR/display" >"$WORK_DIR/xorg.out" 2>&1 &
  XORG_PID=$!
  wait_for "$WAIT_SECONDS" "Xorg to report its display" xorg_ready
  DISPLAY=":$(cat "$WORK_DIR/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
  grep -q 'using initial mode test' "$WORK_DIR/xorg.log" ||
    fail "Xorg did not take the $rate Hz mode: $(grep -F 'Not using mode "test"' "$WORK_DIR/xorg.log")"
  SCREEN_WIDTH=1600
  SCREEN_HEIGHT=900
  start_session_bus "$WORK_DIR" || fail "no session bus for the desktop"
  log "Xorg (dummy driver, $(xorg_mode_rate "$rate") Hz) on $DISPLAY"
}

# start_xorg_desktop RATE [openbox|fluxbox]: start_xorg, then the window manager, both waited for.
start_xorg_desktop() {
  start_xorg "$1"
  shift
  start_wm_nowait "$@"
  wait_for "$WAIT_SECONDS" "$WM_NAME to manage the screen" wm_ready
}

# monitors_are COUNT: for wait_for, RandR lists COUNT monitors.
monitors_are() {
  WAIT_DETAIL="$(xrandr --listmonitors 2>&1 | tr '\n' ' ')"
  [[ "$(xrandr --listmonitors 2>/dev/null | head -n 1)" == "Monitors: $1" ]]
}

# turn_on_second_display MODE: the second output (DUMMY1) shows MODE (test2, test3...) right of
# the first, every further mode added to it for set_second_display_mode; waits until RandR lists
# two monitors.
turn_on_second_display() {
  local mode
  for mode in $(awk '$1 == "Modeline" && $2 != "\"test\"" { gsub(/"/, "", $2); print $2 }' "$WORK_DIR/xorg.conf"); do
    xrandr --addmode DUMMY1 "$mode" || fail "xrandr cannot add mode $mode to DUMMY1"
  done
  xrandr --output DUMMY1 --mode "$1" --pos 1600x0 || fail "xrandr cannot turn DUMMY1 on at $1"
  wait_for "$WAIT_SECONDS" "two monitors" monitors_are 2
}

# set_second_display_mode MODE: the second display changes its mode (and so its rate) while
# programs run.
set_second_display_mode() {
  xrandr --output DUMMY1 --mode "$1" || fail "xrandr cannot set DUMMY1 to $1"
}

# stop_xorg: SIGTERM and a wait, like Xvfb (a killed server leaves its lock file); then the
# desktop's session bus.
stop_xorg() {
  [[ -n "$XORG_PID" ]] || return 0
  stop_pid "$XORG_PID" 10
  XORG_PID=""
  stop_session_bus
}
