# test_fault_lock.sh -- the lock after a killed copy, and a lock path planted by someone else: never followed, never trusted.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

LOCK_NAME=blastboard.lock

# A private runtime folder for one case, as the system makes them: ours, mode 0700.
new_runtime() {
  local folder="$WORK_DIR/runtime-$1"
  mkdir -p "$folder"
  chmod 0700 "$folder"
  echo "$folder"
}

# try_game RUNTIME [WATCHED]: runs the game with that runtime folder until it exits or shows a
# window of its own (then asks it to quit with SIGTERM); sets TRY_STATUS (its exit status),
# TRY_SHOWED (1 when it showed a window), TRY_ERR (its stderr file) and TRY_HELD (1 when, while
# it ran, someone held an flock on the file WATCHED).
try_game() {
  local others
  others="$(game_windows)"
  TRY_ERR="$WORK_DIR/try.$RANDOM.err"
  TRY_SHOWED=0
  TRY_HELD=0
  (
    cd "$REPO_ROOT" &&
      exec env XDG_RUNTIME_DIR="$1" timeout -k 5 60 "$GAME" >/dev/null 2>"$TRY_ERR"
  ) &
  local pid=$! deadline=$((SECONDS + WAIT_SECONDS)) id
  while process_alive "$pid" && ((SECONDS < deadline)); do
    for id in $(game_windows); do
      grep -qxF "$id" <<<"$others" || TRY_SHOWED=1
    done
    if ((TRY_SHOWED)); then
      if [[ -n "${2:-}" && -f "$2" ]]; then
        flock -n -E 99 "$2" true
        (($? == 99)) && TRY_HELD=1
      fi
      kill -TERM "$pid" 2>/dev/null  # timeout passes it on to the game
      break
    fi
    sleep 0.05
  done
  wait "$pid"
  TRY_STATUS=$?
  ((TRY_STATUS != 124 && TRY_STATUS != 137)) || fail "the game neither exited nor showed a window in $WAIT_SECONDS s"
}

# file_state PATH: what an attacker's file looks like: type, owner, mode, size, mtime, and a
# checksum of its content; "absent" when there is nothing at PATH.
file_state() {
  if [[ -e "$1" || -L "$1" ]]; then
    echo "$(stat -c '%F %u:%g %a %s %Y' "$1") $( [[ -f "$1" ]] && md5sum <"$1" | cut -d' ' -f1)"
  else
    echo absent
  fi
}

start_desktop

log "case: a copy killed with SIGKILL leaves its lock file; the next copy starts"
runtime="$(new_runtime killed)"
start_game -x "$runtime"
wait_first_frame
[[ -f "$runtime/$LOCK_NAME" ]] || fail "no lock file in the runtime folder while the game runs"
kill -KILL "$GAME_PID"
wait_game_exit
((GAME_STATUS == 137)) || fail "the killed copy's status is $GAME_STATUS, expected 137"
wait_for "$WAIT_SECONDS" "the killed copy's window to go" game_window_gone
[[ -f "$runtime/$LOCK_NAME" ]] || fail "the killed copy's lock file is gone: the case tests nothing"
start_game -x "$runtime"   # fails if the game exits (with 255) instead of showing its window
wait_first_frame
# The new copy holds the lock: a third one is refused.
try_game "$runtime"
((TRY_STATUS == 255 && TRY_SHOWED == 0)) ||
  fail "with the restarted copy running, another copy gave status $TRY_STATUS (window shown: $TRY_SHOWED), expected 255"
key_tap Escape
wait_game_exit
((GAME_STATUS == 0)) || fail "the restarted copy's Escape gave status $GAME_STATUS, expected 0"

# Planted lock paths. Each: a name, and how to plant it in folder $1 with the attacker's
# files in folder $2.
plant_symlink_to_file() {
  printf 'precious\n' >"$2/target"
  touch -d '2001-02-03 04:05:06' "$2/target"
  ln -s "$2/target" "$1/$LOCK_NAME"
}
plant_dangling_symlink() { ln -s "$2/target" "$1/$LOCK_NAME"; }
plant_file_of_nobody() {
  : >"$1/$LOCK_NAME"
  chmod 0644 "$1/$LOCK_NAME"
  chown nobody "$1/$LOCK_NAME"
}
plant_fifo() { mkfifo -m 0600 "$1/$LOCK_NAME"; }
plant_folder() { mkdir -m 0700 "$1/$LOCK_NAME"; }

for plant in symlink_to_file dangling_symlink file_of_nobody fifo folder; do
  if [[ "$plant" == file_of_nobody ]] && ((EUID != 0)); then
    log "case: $plant: skipped (making a file of another user needs root)"
    continue
  fi
  log "case: $plant"
  runtime="$(new_runtime "$plant")"
  attacker="$WORK_DIR/attacker-$plant"
  mkdir -p "$attacker"
  "plant_$plant" "$runtime" "$attacker" || fail "$plant: could not plant the lock path"
  lock_before="$(file_state "$runtime/$LOCK_NAME")"
  target_before="$(file_state "$attacker/target")"

  try_game "$runtime" "$attacker/target"
  log "$plant: status $TRY_STATUS, window shown: $TRY_SHOWED, stderr: $(head -c 500 "$TRY_ERR")"
  if ((TRY_SHOWED)); then
    # Allowed: it locked somewhere safe instead. It must say so, and end well when asked.
    ((TRY_HELD == 0)) || fail "$plant: the game locked the link's target"
    ((TRY_STATUS == 0)) || fail "$plant: the game started, then gave status $TRY_STATUS on SIGTERM"
  else
    ((TRY_STATUS == 255)) || fail "$plant: status $TRY_STATUS, expected 255 (refused) or a window"
    (($(wc -l <"$TRY_ERR") == 1)) || fail "$plant: expected one line on stderr, got: $(head -c 1000 "$TRY_ERR")"
  fi
  grep -qi 'lock' "$TRY_ERR" || fail "$plant: nothing about the lock on stderr: $(head -c 1000 "$TRY_ERR")"

  [[ "$(file_state "$runtime/$LOCK_NAME")" == "$lock_before" ]] ||
    fail "$plant: the planted lock path changed: $lock_before -> $(file_state "$runtime/$LOCK_NAME")"
  [[ "$(file_state "$attacker/target")" == "$target_before" ]] ||
    fail "$plant: the link's target changed: $target_before -> $(file_state "$attacker/target")"
  extra="$(find "$runtime" "$attacker" -mindepth 1 ! -path "$runtime/$LOCK_NAME" ! -path "$attacker/target")"
  [[ -z "$extra" ]] || fail "$plant: the game made files: $extra"
done
