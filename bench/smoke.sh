#!/usr/bin/env bash
# smoke.sh -- runs the benchmark for a few frames on SDL's dummy driver so that it keeps working.
#
# Usage: bench/smoke.sh <build-dir>. Builds nothing and times nothing: it passes when the
# benchmark runs (with one pair against testsprite2 when that is installed) and prints its
# whole report; it fails on a crash, a non-zero exit or a missing part of the report.
set -euo pipefail

if (($# < 1)); then
  echo "usage: bench/smoke.sh <build-dir>" >&2
  exit 2
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="$(realpath "$1")/bench/blastboard_bench"
if [[ ! -x "$bench" ]]; then
  echo "smoke: $bench is not built" >&2
  exit 1
fi

# A private runtime folder holds the one-copy lock, so a game running elsewhere does not stop us.
work="$(mktemp -d /tmp/blastboard-bench-smoke.XXXXXX)"
trap 'rm -rf "$work"' EXIT

peer=/usr/libexec/installed-tests/SDL2/testsprite2
if [[ -x "$peer" ]]; then
  peer_args=(--peer "$peer")
else
  echo "smoke: testsprite2 is not installed (libsdl2-tests): running without the peer"
  peer_args=(--no-peer)
fi

status=0
(cd "$root" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  XDG_RUNTIME_DIR="$work" "$bench" --frames 20 --warmup 5 --pairs 1 --startup-runs 1 \
  "${peer_args[@]}") \
  >"$work/report.txt" 2>&1 || status=$?
cat "$work/report.txt"
if ((status != 0)); then
  echo "smoke: FAILED: the benchmark exited with status $status" >&2
  exit 1
fi

sections=("[1] Frame work" "[3] Heap allocations" "[4] Start-up" "[5] Peak resident memory"
  "targets:")
[[ "${peer_args[0]}" == --peer ]] && sections+=("[2] Against the peer" "median ratio ours/peer")
for section in "${sections[@]}"; do
  if ! grep -qF -- "$section" "$work/report.txt"; then
    echo "smoke: FAILED: the report lacks \"$section\"" >&2
    exit 1
  fi
done
echo "smoke: the benchmark ran and reported"
