# game.sh -- the game process, for either build: start, exit status, standard error, stop, and what it left running.
#
# GAME is the Linux program, run directly, or blastboard.exe, run under Wine (start_wine
# first); GAME_BUILD says which. Every start goes through launch_game, which writes a small
# launcher script and runs it, so both builds start the same way: in GAME_FOLDER (or the one
# asked for), with a runtime folder of its own, marked with GAME_MARK.

GAME_BUILD=linux          # linux, or windows for blastboard.exe (or the zip it ships in)
case "$GAME" in
  *.exe | *.zip) GAME_BUILD=windows ;;
esac
GAME_FOLDER="$REPO_ROOT"  # where the game starts by default: media/ is there
GAME_PID=""         # the game process itself
GAME_WATCH_PID=""   # the subshell that waits for it and records its exit status
GAME_STATUS=""      # set by wait_game_exit
GAME_RUN=0          # how many times launch_game ran; names each run's files
GAME_RUN_DIR=""     # the current run's files: launcher, pid, status, stdout, stderr, xdg/
GAME_MARK=""        # NAME=VALUE in the environment of the game started last
GAME_LEFT=""        # processes a game started that outlived it (killed): "PID COMMAND" lines
GAME_RUNNER=()      # the command that runs the launcher as the desktop's user (sway.sh), if any

# unpack_game FOLDER: unpacks the Windows zip GAME into FOLDER (new or empty) and points GAME
# at its blastboard.exe and GAME_FOLDER at the folder that holds it, as a player who unpacks
# it and double-clicks the program.
unpack_game() {
  local zip="$GAME" exe
  [[ "$zip" == *.zip ]] || fail "unpack_game: $zip is no zip"
  [[ -f "$zip" ]] || fail "no zip at $zip: build the target windows_zip first"
  mkdir -p "$1"
  [[ -z "$(ls -A "$1")" ]] || fail "unpack_game: $1 is not empty"
  # cmake (a build dependency already) reads zips through libarchive: no unzip needed.
  (cd "$1" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
  exe="$(find "$1" -name blastboard.exe)"
  [[ -n "$exe" && "$exe" != *$'\n'* ]] || fail "expected one blastboard.exe in $zip, found: ${exe:-none}"
  GAME="$exe"
  GAME_FOLDER="$(dirname "$exe")"
  log "unpacked $(basename "$zip") into $GAME_FOLDER"
}

# game_launcher FILE [-C FOLDER] [-x RUNTIME_FOLDER] [NAME=VALUE...]: writes FILE, a script
# that starts the game of this build in FOLDER (default GAME_FOLDER), with XDG_RUNTIME_DIR set
# to RUNTIME_FOLDER (if given), GAME_MARK and the variables given. It ends in exec, so the
# process that runs it is the game (under Wine: the Windows process of the game).
game_launcher() {
  local file="$1" folder="$GAME_FOLDER" runtime="" variables=() variable
  shift
  while (($#)); do
    case "$1" in
      -C) folder="$2"; shift 2 ;;
      -x) runtime="$2"; shift 2 ;;
      *) variables+=("$1"); shift ;;
    esac
  done
  {
    echo '#!/bin/bash'
    printf 'cd %q || exit 127\n' "$folder"
    [[ -n "$runtime" ]] && printf 'export XDG_RUNTIME_DIR=%q\n' "$runtime"
    [[ -n "$GAME_LIBRARY_PATH" ]] && printf 'export LD_LIBRARY_PATH=%q\n' "$GAME_LIBRARY_PATH"
    for variable in ${GAME_MARK:+"$GAME_MARK"} "${variables[@]}"; do printf 'export %q\n' "$variable"; done
    if [[ "$GAME_BUILD" == windows ]]; then
      [[ -n "${WINEPREFIX:-}" ]] || fail "the Windows build starts under Wine: call start_wine first"
      printf 'exec %q %q\n' "$WINE64" "$GAME"
    else
      printf 'exec %q\n' "$GAME"
    fi
  } >"$file"
  chmod +x "$file"
}

# launch_game [-C FOLDER] [-x RUNTIME_FOLDER] [NAME=VALUE...]: starts the game as
# game_launcher says, the runtime folder by default the run's own, and waits only until its
# process runs (sets GAME_PID); start_game also waits for its window.
launch_game() {
  stop_game
  GAME_RUN=$((GAME_RUN + 1))
  GAME_RUN_DIR="$WORK_DIR/run$GAME_RUN"
  GAME_STATUS=""
  GAME_MARK="BLASTBOARD_E2E_RUN=$GAME_RUN_DIR"
  local run="$GAME_RUN_DIR"
  mkdir -p "$run/xdg"
  chmod 0700 "$run/xdg"
  game_launcher "$run/launch.sh" -x "$run/xdg" "$@"
  if ((${#GAME_RUNNER[@]})); then
    desktop_user_folder "$run/xdg"
    [[ "$DESKTOP_KIND" == wayland ]] && keep_keyboard  # see keep_keyboard
  fi
  (
    "${GAME_RUNNER[@]}" "$run/launch.sh" >"$run/stdout" 2>"$run/stderr" &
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

# start_game [-C FOLDER] [-x RUNTIME_FOLDER] [NAME=VALUE...]: launch_game, then waits until the
# game shows one window that keeps its id (sets WID), and makes sure that window has the focus.
start_game() {
  launch_game "$@"
  wait_game_window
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

# Stops the current game: SIGTERM (a quit request; under Wine it ends the process at once),
# then SIGKILL if it does not end.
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
  game_left_nothing
}

# game_left_nothing: run once the game has ended. What it started (a D-Bus helper, say) gets
# 2 s to end too; what is still there then is recorded in GAME_LEFT, for the test's end to
# report, and killed, so that it does not count again for the next run.
game_left_nothing() {
  local left i pid
  for ((i = 0; i < 20; i++)); do
    left="$(processes_left_by_game)"
    [[ -z "$left" ]] && return 0
    sleep 0.1
  done
  GAME_LEFT+="$left"$'\n'
  for pid in $(cut -d ' ' -f 1 <<<"$left"); do kill -KILL "$pid" 2>/dev/null; done
}

# The ids of the running processes whose environment holds GAME_MARK: the game and whatever
# it started (children inherit the environment), one a line.
marked_processes() {
  [[ -n "$GAME_MARK" ]] || fail "marked_processes: no game started yet"
  local environ pid
  # One grep for all: zombies, kernel threads and processes gone meanwhile are skipped.
  for environ in $(grep -lzxF "$GAME_MARK" /proc/[0-9]*/environ 2>/dev/null); do
    pid="${environ#/proc/}"
    echo "${pid%/environ}"
  done
}

# processes_left_by_game: marked_processes once the game has ended, without Wine's own
# programs (C:\windows\...: Wine's desktop process, started by the game when none runs,
# outlives it for a while; stop_wine ends it), each as "PID COMMAND", one a line.
processes_left_by_game() {
  local pid command
  for pid in $(marked_processes); do
    command="$(tr '\0' ' ' 2>/dev/null </proc/"$pid"/cmdline)"
    [[ -z "$command" ]] && continue  # gone meanwhile
    [[ "$GAME_BUILD" == windows && "${command,,}" == 'c:\windows\'* ]] && continue
    echo "$pid ${command% }"
  done
}
