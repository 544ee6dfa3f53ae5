# test_no_display.sh -- without a display the game exits 255 at once with one line on standard error.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

mkdir -m 0700 "$WORK_DIR/xdg"
(
  cd "$REPO_ROOT" &&
    exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$WORK_DIR/xdg" \
      timeout -k 5 60 "$GAME" >"$WORK_DIR/stdout" 2>"$WORK_DIR/stderr"
)
status=$?
((status != 124 && status != 137)) || fail "the game was still running after 60 s without a display"
((status == 255)) || fail "exit status $status, expected 255; stderr: $(head -c 2000 "$WORK_DIR/stderr")"

lines="$(wc -l <"$WORK_DIR/stderr")"
bytes="$(wc -c <"$WORK_DIR/stderr")"
first="$(head -n 1 "$WORK_DIR/stderr")"
((lines == 1 && bytes == ${#first} + 1)) ||
  fail "expected exactly one line on stderr, got $lines newline(s) in $bytes bytes: $(head -c 2000 "$WORK_DIR/stderr")"
[[ "$first" == "blastboard: "?* ]] || fail "stderr line does not begin with 'blastboard: ': $first"
log "stderr: $first"
