# session_bus.sh -- a private D-Bus session bus for one test desktop: started with the X server, ended with it.
#
# Without a session bus address, libdbus (inside SDL) starts `dbus-launch --autolaunch` and a
# bus daemon of its own where dbus-x11 is installed; those outlive the game and the X server.
# So every desktop gets a bus of its own, and everything started on it (the game, Wine, helper
# clients) finds it in DBUS_SESSION_BUS_ADDRESS. The bus activates no services: nothing it
# could start would be ours to stop. Needs nothing but bash and dbus-daemon (the benchmark
# sources it too): start_session_bus FOLDER, stop_session_bus.

SESSION_BUS_PID=""  # the bus daemon of the current desktop, if one runs

# A bus address a developer's own session exported must never reach a test's programs.
unset DBUS_SESSION_BUS_ADDRESS DBUS_SESSION_BUS_PID DBUS_SESSION_BUS_WINDOWID DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE

# process_running PID: PID is alive and no zombie (a daemon that forked away is reaped by whoever
# adopted it, maybe late).
process_running() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  stat="${stat##*) }"
  [[ -n "$stat" && "${stat:0:1}" != Z ]]
}

# start_session_bus FOLDER: starts a session bus daemon listening in FOLDER/bus (made here,
# its configuration beside it) and exports its address. Returns 1 with a message on standard
# error when it cannot. Call stop_session_bus before starting another.
start_session_bus() {
  local folder="$1/bus" address pid
  stop_session_bus
  mkdir -p "$folder" && chmod 0700 "$folder" || { echo "session bus: cannot make $folder" >&2; return 1; }
  # The session type, a socket in the folder, this user only, and no service activation.
  cat >"$folder/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$folder</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  # --fork returns once the bus listens; the address and the daemon's id come on fds 3 and 4.
  dbus-daemon --config-file="$folder/session.conf" --fork --print-address=3 --print-pid=4 \
    3>"$folder/address" 4>"$folder/pid" </dev/null >"$folder/daemon.log" 2>&1 ||
    { echo "session bus: dbus-daemon failed: $(tail -n 5 "$folder/daemon.log")" >&2; return 1; }
  address="$(head -n 1 "$folder/address")"
  pid="$(head -n 1 "$folder/pid")"
  [[ -n "$address" && "$pid" =~ ^[0-9]+$ ]] ||
    { echo "session bus: dbus-daemon gave no address or id: '$address' '$pid'" >&2; return 1; }
  SESSION_BUS_PID="$pid"
  export DBUS_SESSION_BUS_ADDRESS="$address"
}

# stop_session_bus: ends the bus daemon (SIGTERM, then SIGKILL after 5 s) and waits until it is
# gone; then no bus address is exported. Safe to call twice, and when no bus was started.
stop_session_bus() {
  unset DBUS_SESSION_BUS_ADDRESS
  [[ -n "$SESSION_BUS_PID" ]] || return 0
  local pid="$SESSION_BUS_PID" i
  SESSION_BUS_PID=""
  kill -TERM "$pid" 2>/dev/null || return 0
  # Not our child (it forked away): poll until it has gone.
  for ((i = 0; i < 50; i++)); do
    process_running "$pid" || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  for ((i = 0; i < 20; i++)); do
    process_running "$pid" || return 0
    sleep 0.1
  done
  echo "session bus: daemon $pid did not end" >&2
  return 1
}
