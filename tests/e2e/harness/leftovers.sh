# leftovers.sh -- nothing a test started outlives it: every process carrying the test's mark is found, reported and killed.
#
# lib.sh exports TEST_MARK (NAME=VALUE, unique to the run) before anything starts, so everything
# the test starts inherits it: the game, whatever the game starts (a D-Bus helper), Wine's
# processes, helper clients, the window manager, the X server, the session bus.

# marked_by_test: the ids of the running processes with TEST_MARK in their environment, other
# than this shell, one a line. Zombies and kernel threads have no environment to match.
marked_by_test() {
  local environ pid
  for environ in $(grep -lzxF "$TEST_MARK" /proc/[0-9]*/environ 2>/dev/null); do
    pid="${environ#/proc/}"
    pid="${pid%/environ}"
    ((pid == $$)) || echo "$pid"
  done
}

# left_by_test: the processes of marked_by_test that are still there once the scan itself has
# ended (its own subshells carry the mark too), each as "PID COMMAND LINE", one a line.
left_by_test() {
  local pid command
  for pid in $(marked_by_test); do
    [[ -r "/proc/$pid/environ" ]] || continue
    command="$(tr '\0' ' ' 2>/dev/null </proc/"$pid"/cmdline)"
    [[ -z "$command" ]] && continue  # gone meanwhile, or a zombie
    echo "$pid ${command% }"
  done
}

# test_left_nothing: run after everything was stopped. A process that is ending gets 3 s to
# go; whatever is still there then is reported with its command line and killed, and the
# answer is 1. So is what a game left behind when it ended (GAME_LEFT, from stop_game): a
# helper the game started may end only with the X server, and would not be seen here.
test_left_nothing() {
  local left i pid status=0
  if [[ -n "$GAME_LEFT" ]]; then
    echo "FAIL [$TEST_NAME]: processes the game started outlived it and were killed:" >&2
    sed '/^$/d; s/^/  /' <<<"$GAME_LEFT" >&2
    status=1
  fi
  for ((i = 0; i < 30; i++)); do
    left="$(left_by_test)"
    [[ -z "$left" ]] && return "$status"
    sleep 0.1
  done
  echo "FAIL [$TEST_NAME]: processes the test started outlived it and were killed:" >&2
  sed 's/^/  /' <<<"$left" >&2
  for pid in $(cut -d ' ' -f 1 <<<"$left"); do kill -KILL "$pid" 2>/dev/null; done
  return 1
}
