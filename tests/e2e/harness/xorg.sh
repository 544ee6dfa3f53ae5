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

# start_xorg RATE: starts Xorg with the dummy driver on a free display, its one mode 1600 x 900
# at RATE Hz, waits until it answers and exports DISPLAY (no window manager yet). Xorg reads
# only the configuration written here: an empty configuration folder keeps the machine's own
# snippets (input devices and such) out.
start_xorg() {
  local rate="$1" clock
  clock="$(xorg_clock_khz "$rate")"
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
  Modeline "test" $((clock / 1000)).$(printf '%03d' $((clock % 1000))) 1600 1624 1656 $XORG_HTOTAL 900 903 908 $XORG_VTOTAL
EndSection
Section "Screen"
  Identifier "Screen"
  Device "Card"
  Monitor "Monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "test"
    Virtual 1600 900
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

# stop_xorg: SIGTERM and a wait, like Xvfb (a killed server leaves its lock file); then the
# desktop's session bus.
stop_xorg() {
  [[ -n "$XORG_PID" ]] || return 0
  stop_pid "$XORG_PID" 10
  XORG_PID=""
  stop_session_bus
}
