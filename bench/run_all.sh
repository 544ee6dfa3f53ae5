#!/usr/bin/env bash
# run_all.sh -- the benchmark in its three configurations, instructions per frame, then idling.
#
# Usage: bench/run_all.sh [build-dir] [benchmark flags...]      (build-dir defaults to build)
#   1. SDL's dummy driver (SDL picks the renderer: software);
#   2. Xvfb, software renderer, framebuffer acceleration off
#      (SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0): the CPU-bound path;
#   3. Xvfb, GL renderer (SDL_RENDER_DRIVER=opengl, Mesa llvmpipe): information only;
#   then bench/callgrind.sh on the dummy driver, then bench/idle.sh (wake-ups and CPU at the
#   prompt and in a paused match, under Xvfb and openbox of its own). Starts and stops its own
#   Xvfb. The benchmark flags go to every configuration (e.g. --pairs 7).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-build}"
(($#)) && shift
[[ "$build" = /* ]] || build="$PWD/$build"
bench="$build/bench/blastboard_bench"
if [[ ! -x "$bench" ]]; then
  echo "run_all: $bench is not built (cmake --build $build --target blastboard_bench)" >&2
  exit 1
fi

# A session bus of the Xvfb's own (start_session_bus, stop_session_bus): without one SDL's D-Bus
# code may start a bus daemon that outlives the run.
source "$root/tests/e2e/harness/session_bus.sh"

work="$(mktemp -d /tmp/blastboard-bench.XXXXXX)"
xvfb_pid=""
cleanup() {
  if [[ -n "$xvfb_pid" ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill -TERM "$xvfb_pid"  # SIGTERM, not SIGKILL: a killed Xvfb leaves a lock file behind
    wait "$xvfb_pid" 2>/dev/null
  fi
  stop_session_bus
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to fd 3 once it is ready.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for ((i = 0; i < 100; i++)); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
  done
  if [[ ! -s "$work/display" ]]; then
    echo "run_all: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    return 1
  fi
  display=":$(tr -dc 0-9 <"$work/display")"
  start_session_bus "$work"
}

failed=0
# configuration NAME VAR=VALUE...: one benchmark run from the repository root. Only the
# variables given reach SDL (the others are cleared); a private runtime folder holds the
# one-copy lock, so that a game running elsewhere does not stop the run.
configuration() {
  local name="$1"
  shift
  echo
  echo "================ $name ================"
  (cd "$root" && env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u SDL_VIDEODRIVER \
    -u SDL_RENDER_DRIVER -u SDL_FRAMEBUFFER_ACCELERATION -u SDL_RENDER_BATCHING SDL_AUDIODRIVER=dummy \
    XDG_RUNTIME_DIR="$work" "$@" "$bench" "${bench_flags[@]}") || failed=1
}

bench_flags=("$@")
echo "blastboard benchmark, all configurations"
echo "date: $(date '+%Y-%m-%d %H:%M %Z')"
echo "machine: $(nproc) cores, $(. /etc/os-release && echo "$PRETTY_NAME"), kernel $(uname -r)," \
  "SDL $(pkg-config --modversion sdl2 2>/dev/null || echo '?')"
echo "load average before: $(cut -d ' ' -f 1-3 /proc/loadavg)"

configuration "1. dummy driver" SDL_VIDEODRIVER=dummy

if start_xvfb; then
  configuration "2. Xvfb, software renderer, framebuffer acceleration off" DISPLAY="$display" \
    DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
    SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
  configuration "3. Xvfb, GL renderer (information only)" DISPLAY="$display" \
    DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
    SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=opengl
else
  failed=1
fi

echo
echo "================ instructions per frame ================"
bash "$root/bench/callgrind.sh" "$build" --top 10 || failed=1
echo
echo "================ idling: the prompt and a paused match ================"
bash "$root/bench/idle.sh" "$build" || failed=1
echo
echo "load average after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
exit "$failed"
