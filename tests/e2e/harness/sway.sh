# sway.sh -- a Wayland desktop: a headless sway (wlroots) with Xwayland, its one output 1920 x 1080 at 144 Hz, run by an unprivileged user; and how keys, pictures and windows are reached there.
#
# sway refuses to run as root: as root the desktop runs as nobody (as any other user, as that
# user), with a runtime folder of its own and a session bus of its own (dbus-run-session, which
# ends it with sway). The game and the X clients a test starts run as that user too; the test's
# own tools (swaymsg, grim, wtype, xdotool) reach the desktop from the test's shell: root may
# open the user's sockets, and Xwayland lets root in (xhost).
#
# start_sway_desktop wayland|xwayland sets DESKTOP_KIND, which the harness's key, picture and
# window functions (keys.sh, screen.sh, window.sh, flips.sh) follow: "wayland" runs the game on
# SDL's Wayland driver (keys through a virtual keyboard, wtype), "xwayland" on its X11 driver
# through Xwayland (keys through XTest: wtype's own keymaps do not reach X programs as a real
# keyboard's do). Windows are sway's containers: WID is a container id. stop_desktop stops it.

SWAY_PID=""        # dbus-run-session, which runs sway and ends the bus after it
SWAY_COMPOSITOR_PID=""  # sway itself (its pid is in its socket's name)
SWAY_RUN=""        # the desktop's runtime folder (the desktop user's own)
SWAY_RATE=144      # the output's refresh rate, exact (sway's custom mode)
SWAY_ENV=()        # the environment of every program started as the desktop user
KEEPER_PID=""      # the virtual keyboard kept on the seat (wtype, asleep)
SEAT_KEYBOARD=1    # 0: the Wayland desktop's seat has no keyboard (drop_keyboard)
SWAY_UID=65534     # the desktop user when the test runs as root: nobody
SWAY_GID=65534

# as_desktop_user COMMAND...: runs COMMAND as the desktop's user, in SWAY_ENV only. In a
# subshell (started with &, say) COMMAND takes the subshell's place: its pid is the program's.
as_desktop_user() {
  local run=(env -i "${SWAY_ENV[@]}" "$@")
  ((EUID == 0)) && run=(setpriv --reuid="$SWAY_UID" --regid="$SWAY_GID" --clear-groups "${run[@]}")
  if ((BASHPID != $$)); then exec "${run[@]}"; fi
  "${run[@]}"
}

# A folder of the test's the desktop user owns, mode 0700.
desktop_user_folder() {
  mkdir -p -m 0700 "$1" || fail "cannot make $1"
  if ((EUID == 0)); then chown "$SWAY_UID:$SWAY_GID" "$1" || fail "cannot give $1 to the desktop user"; fi
}

sway_session_ready() {
  process_alive "$SWAY_PID" || fail "sway ended at start: $(tail -n 5 "$WORK_DIR/sway.log")"
  grep -q '^WAYLAND_DISPLAY=' "$SWAY_RUN/session.env" 2>/dev/null &&
    grep -q '^DBUS_SESSION_BUS_ADDRESS=' "$SWAY_RUN/session.env"
}

# The value of NAME in the session's environment (as sway's own programs get it).
session_value() { sed -n "s/^$1=//p" "$SWAY_RUN/session.env" | head -n 1; }

output_at_rate() {
  WAIT_DETAIL="$(swaymsg -t get_outputs 2>&1 | grep -E '"(refresh|width|height)"' | head -n 6 | tr -d ' \n')"
  swaymsg -t get_outputs 2>/dev/null | grep -q "\"refresh\": $((SWAY_RATE * 1000))"
}

xwayland_open() { xdpyinfo >/dev/null 2>&1; }

# start_sway_desktop wayland|xwayland: starts sway with Xwayland, waits until the output runs at
# SWAY_RATE and Xwayland answers, puts a virtual keyboard on the seat, and gives the desktop user
# a copy of the game (GAME and GAME_FOLDER point at it: the clone may lie where that user cannot
# read, a root's home).
start_sway_desktop() {
  DESKTOP_KIND="$1"
  [[ "$DESKTOP_KIND" == wayland || "$DESKTOP_KIND" == xwayland ]] ||
    fail "start_sway_desktop: no desktop kind $DESKTOP_KIND"
  if ((EUID != 0)); then SWAY_UID="$(id -u)" SWAY_GID="$(id -g)"; fi
  chmod 0711 "$WORK_DIR"  # the desktop user passes through to its own folders only
  SWAY_RUN="$WORK_DIR/sway-run"
  desktop_user_folder "$SWAY_RUN"
  desktop_user_folder "$WORK_DIR/sway-home"
  cat >"$WORK_DIR/sway.conf" <<EOF
output HEADLESS-1 mode --custom 1920x1080@${SWAY_RATE}Hz
xwayland enable
exec env > "$SWAY_RUN/session.env"
EOF
  chmod 0644 "$WORK_DIR/sway.conf"
  SWAY_ENV=(PATH=/usr/local/bin:/usr/bin:/bin HOME="$WORK_DIR/sway-home" XDG_RUNTIME_DIR="$SWAY_RUN"
    "$TEST_MARK" WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=1 WLR_LIBINPUT_NO_DEVICES=1
    WLR_RENDERER=pixman)
  as_desktop_user dbus-run-session -- sway -c "$WORK_DIR/sway.conf" >"$WORK_DIR/sway.log" 2>&1 &
  SWAY_PID=$!
  wait_for "$WAIT_SECONDS" "sway to start its session" sway_session_ready
  # Absolute: the game's runtime folder is its own, not the desktop's.
  WAYLAND_DISPLAY="$SWAY_RUN/$(session_value WAYLAND_DISPLAY)"
  DISPLAY="$(session_value DISPLAY)"
  SWAYSOCK="$(session_value SWAYSOCK)"
  export WAYLAND_DISPLAY DISPLAY SWAYSOCK
  SWAY_COMPOSITOR_PID="${SWAYSOCK%.sock}"
  SWAY_COMPOSITOR_PID="${SWAY_COMPOSITOR_PID##*.}"
  unset SDL_VIDEODRIVER
  SWAY_ENV+=(WAYLAND_DISPLAY="$WAYLAND_DISPLAY" DISPLAY="$DISPLAY" SWAYSOCK="$SWAYSOCK"
    DBUS_SESSION_BUS_ADDRESS="$(session_value DBUS_SESSION_BUS_ADDRESS)")
  [[ "$DESKTOP_KIND" == wayland ]] && SWAY_ENV+=(SDL_VIDEODRIVER=wayland)
  wait_for "$WAIT_SECONDS" "sway's output at $SWAY_RATE Hz" output_at_rate
  # Xwayland starts with its first client: this one lets the test's X tools in.
  as_desktop_user xhost "+si:localuser:$(id -un)" >>"$WORK_DIR/sway.log" 2>&1 ||
    fail "Xwayland did not start: $(tail -n 5 "$WORK_DIR/sway.log")"
  wait_for "$WAIT_SECONDS" "Xwayland to let the test in" xwayland_open
  SCREEN_WIDTH=1920
  SCREEN_HEIGHT=1080
  keep_keyboard
  # The desktop user's copy of the game.
  mkdir -p "$WORK_DIR/game" && cp "$GAME" "$WORK_DIR/game/" && cp -r "$REPO_ROOT/media" "$WORK_DIR/game/" &&
    chmod -R a+rX "$WORK_DIR/game" || fail "cannot copy the game for the desktop user"
  GAME="$WORK_DIR/game/$(basename "$GAME")"
  GAME_FOLDER="$WORK_DIR/game"
  copy_sdl3_for "$WORK_DIR/game"
  GAME_RUNNER=(as_desktop_user)
  log "sway ($DESKTOP_KIND) on $WAYLAND_DISPLAY, Xwayland on $DISPLAY"
}

# keep_keyboard: on the Wayland desktop, a virtual keyboard on the seat for good (wtype,
# asleep after pressing F24, a key the game ignores); with none the seat has no keyboard at all.
# SDL 2.26 crashes (in xkb_state_update_mask) when the seat tells of a keyboard, and its
# modifiers, without a keymap, as sway does once the last keyboard that typed has gone: each key
# is a wtype of its own, so the kept keyboard types again after every key (wayland_key_hold) and
# before every start of the game (launch_game). Through Xwayland the seat gets no keyboard: the
# keymap of a keyboard on the seat becomes Xwayland's, and wtype's holds only the keys it types,
# so XTest's keys would find no key of their own (measured); Xwayland keeps its full default
# keymap otherwise.
keep_keyboard() {
  [[ "$DESKTOP_KIND" == wayland ]] || return 0
  drop_keyboard
  ((SEAT_KEYBOARD)) || return 0
  wtype -k F24 -s 86400000 >>"$WORK_DIR/sway.log" 2>&1 &
  KEEPER_PID=$!
  # It types in the same moment it joins the seat (a few ms).
  wait_for "$WAIT_SECONDS" "the virtual keyboard on the seat" seat_has_keyboard
}

seat_has_keyboard() {
  process_alive "$KEEPER_PID" || fail "wtype ended: $(tail -n 3 "$WORK_DIR/sway.log")"
  swaymsg -t get_inputs 2>/dev/null | grep -q '"type": "keyboard"'
}

# drop_keyboard: the seat's keyboard goes (keep_keyboard brings it back unless SEAT_KEYBOARD is 0).
drop_keyboard() {
  [[ -n "$KEEPER_PID" ]] || return 0
  kill "$KEEPER_PID" 2>/dev/null
  wait "$KEEPER_PID" 2>/dev/null
  KEEPER_PID=""
  wait_for "$WAIT_SECONDS" "the seat without a keyboard" seat_without_keyboard
}

seat_without_keyboard() { ! swaymsg -t get_inputs 2>/dev/null | grep -q '"type": "keyboard"'; }

# stop_sway: stops the keyboard, sway (its pid is in its socket's name; Xwayland ends with it)
# and dbus-run-session with the bus.
stop_sway() {
  [[ -n "$SWAY_PID" ]] || return 0
  drop_keyboard
  SEAT_KEYBOARD=1
  [[ "$SWAY_COMPOSITOR_PID" =~ ^[0-9]+$ ]] && kill -TERM "$SWAY_COMPOSITOR_PID" 2>/dev/null
  # dbus-run-session ends the bus once sway has gone, and then itself; a SIGTERM would leave
  # the bus behind.
  local i
  for ((i = 0; i < 100; i++)); do
    process_alive "$SWAY_PID" || break
    sleep 0.1
  done
  stop_pid "$SWAY_PID" 10
  SWAY_PID=""
  SWAY_COMPOSITOR_PID=""
  GAME_RUNNER=()
  DESKTOP_KIND=x11
  unset WAYLAND_DISPLAY SWAYSOCK
}

# sway_servers: the ids of sway and of its Xwayland, if they run (for favour_timing).
sway_servers() {
  [[ "$SWAY_COMPOSITOR_PID" =~ ^[0-9]+$ ]] || return 0
  echo "$SWAY_COMPOSITOR_PID"
  pgrep -P "$SWAY_COMPOSITOR_PID" -x Xwayland
  return 0
}

# ---- Windows: sway's containers -------------------------------------------------------------

# sway_views: every view on the desktop as "ID SHELL FOCUSED X Y WIDTH HEIGHT NAME", one a line:
# its container id, xdg_shell or xwayland, 1 if it has the focus, its content's place and size
# on the screen, and its title (or X instance name).
sway_views() {
  swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def walk(node):
    if node.get("pid"):
        r, w = node["rect"], node["window_rect"]
        name = node.get("name") or (node.get("window_properties") or {}).get("instance") or ""
        print(node["id"], node.get("shell"), 1 if node.get("focused") else 0,
              r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"], name)
        instance = (node.get("window_properties") or {}).get("instance")
        if instance and instance != name:
            print(node["id"], node.get("shell"), 1 if node.get("focused") else 0,
                  r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"], instance)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}

# sway_idle_inhibited ID: the program of view ID holds off the screen's idling (an idle
# inhibitor of the compositor's protocol on its surface).
sway_idle_inhibited() {
  swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def find(node):
    if node.get("id") == int(sys.argv[1]):
        return node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        found = find(child)
        if found:
            return found
view = find(json.load(sys.stdin)) or {}
sys.exit(0 if (view.get("idle_inhibitors") or {}).get("application") not in (None, "none") else 1)' "$1"
}

# ---- Pictures: grim -------------------------------------------------------------------------

# sway_shot X Y WIDTH HEIGHT FILE: what the screen shows there as raw RGB into FILE.
sway_shot() {
  grim -t ppm -g "$1,$2 ${3}x$4" - 2>"$WORK_DIR/shot.log" | tail -c $(($3 * $4 * 3)) >"$5"
}
