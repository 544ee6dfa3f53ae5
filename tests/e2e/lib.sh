# lib.sh -- the one file a real-window test sources: its arguments, its work folder, and the harness.
#
# Each test_*.sh is run by ctest as `bash test_x.sh <game> <repo-root>`, where <game> is the
# Linux program, or the Windows zip (or blastboard.exe) that the test runs under Wine. The
# helpers live in harness/, one file a concern:
#   waiting.sh  wait_for and check_for: conditions polled with a limit
#   session_bus.sh  a private D-Bus session bus for each desktop
#   desktop.sh  Xvfb and its bus, the window manager (openbox or fluxbox), helper clients, stop_desktop
#   xorg.sh     a desktop on Xorg's dummy driver at a chosen refresh rate (with its bus)
#   sway.sh     a Wayland desktop: headless sway at 144 Hz with Xwayland, as an unprivileged user
#   flips.sh    the flip counter (X DAMAGE on the game's window) and the flips of a match
#   wine.sh     a fresh Wine prefix and its server for the Windows build
#   game.sh     the game process: start (either build), exit status, stderr, stop
#   sdl3.sh     the Linux build on SDL 3 through sdl2-compat (BLASTBOARD_E2E_SDL3=1)
#   window.sh   the game's window: finding, focus, close, minimise, cover
#   keys.sh     key presses through XTEST
#   screen.sh   screenshots, pixels, whole-picture comparison
#   board.sh    what the game draws: prompt, board cells, cursors, scores; into the match
#   pictures.sh the README's pictures: the match script that makes them, PNG out and in
#   leftovers.sh  no process the test started, directly or not, outlives it
# A typical test calls start_desktop, start_game, start_match, then key_tap and letters_are or
# cursors_are, and fail with a message when something is wrong. The EXIT trap stops everything
# the test started (the game, Wine, helper clients, the window manager, Xvfb, the bus) on every
# way out, and then fails the test if any process it started is still alive.

set -uo pipefail

if (($# < 2)); then
  echo "usage: bash $0 <blastboard | blastboard.exe | blastboard-<version>-win64.zip> <repo-root>" >&2
  exit 2
fi
GAME="$(realpath "$1")"
REPO_ROOT="$(realpath "$2")"
TEST_NAME="$(basename "$0" .sh)"

WORK_DIR="$(mktemp -d "/tmp/blastboard-e2e.XXXXXX")"
# Inherited by every process the test starts, directly or not: how leftovers are found.
TEST_MARK="BLASTBOARD_E2E_TEST=$WORK_DIR"
export "$TEST_MARK"

log() { echo "[$TEST_NAME] $*"; }

# Prints the message and ends the test as failed; the EXIT trap cleans up.
fail() {
  echo "FAIL [$TEST_NAME]: $*" >&2
  exit 1
}

HARNESS_DIR="$(dirname "${BASH_SOURCE[0]}")/harness"
source "$HARNESS_DIR/waiting.sh"
source "$HARNESS_DIR/session_bus.sh"
source "$HARNESS_DIR/desktop.sh"
source "$HARNESS_DIR/xorg.sh"
source "$HARNESS_DIR/sway.sh"
source "$HARNESS_DIR/flips.sh"
source "$HARNESS_DIR/wine.sh"
source "$HARNESS_DIR/game.sh"
source "$HARNESS_DIR/sdl3.sh"
source "$HARNESS_DIR/window.sh"
source "$HARNESS_DIR/keys.sh"
source "$HARNESS_DIR/screen.sh"
source "$HARNESS_DIR/board.sh"
source "$HARNESS_DIR/pictures.sh"
source "$HARNESS_DIR/leftovers.sh"

cleanup() {
  local status=$?
  trap - EXIT
  stop_desktop
  ((status == 0)) && ! wine_left_nothing && status=1
  # Checked on every way out: a failed test may leave something behind too.
  test_left_nothing || status=1
  rm -rf "$WORK_DIR"
  if ((status == 0)); then log "PASS"; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
if [[ "${BLASTBOARD_E2E_SDL3:-0}" == 1 ]]; then use_sdl3; fi
