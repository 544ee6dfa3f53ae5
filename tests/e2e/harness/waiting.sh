# waiting.sh -- conditions polled until they hold, with a limit: wait_for ends the test, check_for lets it go on.
#
# A condition is any command run in the test's own shell; it may set WAIT_DETAIL to say what
# it saw, for the failure message.

WAIT_SECONDS=30  # default limit of wait_for: generous, so a loaded machine does not flake
POLL_SECONDS=0.1 # pause between two tries of a condition
WAIT_DETAIL=""   # what a condition saw last

# wait_for SECONDS DESCRIPTION COMMAND...: runs COMMAND every POLL_SECONDS until it succeeds;
# fails the test when SECONDS have passed.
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

FAILED_CHECKS=()  # what check_for saw fail, one entry per failed check

# check_for SECONDS DESCRIPTION COMMAND...: wait_for, but when SECONDS have passed it records
# the failure and returns 1 instead of ending the test, so that the test's other cases still
# run; checks_passed ends the test as failed after them.
check_for() {
  local limit="$1" what="$2"
  shift 2
  local deadline=$((SECONDS + limit))
  WAIT_DETAIL=""
  until "$@"; do
    if ((SECONDS >= deadline)); then
      FAILED_CHECKS+=("waited ${limit} s for: $what${WAIT_DETAIL:+ (last seen: $WAIT_DETAIL)}")
      echo "CHECK FAILED [$TEST_NAME]: ${FAILED_CHECKS[-1]}" >&2
      return 1
    fi
    sleep "$POLL_SECONDS"
  done
}

# checks_passed: fails the test if any check_for failed, listing every failure.
checks_passed() {
  ((${#FAILED_CHECKS[@]} == 0)) ||
    fail "${#FAILED_CHECKS[@]} check(s) failed:$(printf '\n  %s' "${FAILED_CHECKS[@]}")"
}
