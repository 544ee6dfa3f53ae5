# test_x_errors.sh -- X protocol errors on the game's own connection (a focus request on a window
# that is not viewable, a request on a window that does not exist) end nothing: the game goes
# on, and each kind of error gives one line on standard error.
# Run as `bash test_x_errors.sh <x_error_probe> <repo-root>`.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
PROBE="$GAME"  # the first argument is the probe, not the game

start_desktop
status=0
timeout 60 "$PROBE" >"$WORK_DIR/probe.out" 2>"$WORK_DIR/probe.err" || status=$?
said="$(cat "$WORK_DIR/probe.err")"
log "standard error: $said"
((status == 0)) || fail "the probe ended with $status, expected 0: $(head -c 500 <<<"$said")"
grep -qx 'probe: went on' "$WORK_DIR/probe.out" || fail "the probe did not go on to its end"
# Three BadMatch errors of one kind and one BadWindow: exactly one line each.
(($(grep -c '^blastboard: X error BadMatch .*(request 42\.0) let pass$' <<<"$said") == 1)) ||
  fail "not one BadMatch line for the focus requests: $said"
(($(grep -c '^blastboard: X error BadWindow .*(request 8\.0) let pass$' <<<"$said") == 1)) ||
  fail "not one BadWindow line for the map request: $said"
(($(wc -l <<<"$said") == 2)) || fail "other lines on standard error: $said"
log "both kinds of error let pass, one line each"
