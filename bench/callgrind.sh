#!/usr/bin/env bash
# callgrind.sh -- instructions per frame of the game's frame on SDL's dummy driver, by callgrind.
#
# Usage: bench/callgrind.sh [build-dir] [--top N]
# Runs the benchmark's frame loop under `valgrind --tool=callgrind` twice, 100 and 300
# measured frames after the same warm-up, and prints (I(300) - I(100)) / 200: start-up and
# shut-down cancel out. With --top N it also lists the N functions that cost the most per
# frame (the same difference, function by function, from callgrind_annotate).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="build"
top=0
while (($#)); do
  case "$1" in
    --top) top="${2:?--top needs a number}"; shift 2 ;;
    *) build="$1"; shift ;;
  esac
done
[[ "$build" = /* ]] || build="$PWD/$build"
bench="$build/bench/blastboard_bench"
if [[ ! -x "$bench" ]]; then
  echo "callgrind: $bench is not built" >&2
  exit 1
fi
if ! command -v valgrind >/dev/null; then
  echo "callgrind: valgrind is not installed (Debian package valgrind)" >&2
  exit 1
fi

work="$(mktemp -d /tmp/blastboard-callgrind.XXXXXX)"
trap 'rm -rf "$work"' EXIT
target_per_frame=7000000

# Total instructions of one run of Frames measured frames.
run() {
  local frames="$1"
  (cd "$root" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    XDG_RUNTIME_DIR="$work" valgrind --tool=callgrind --callgrind-out-file="$work/cg.$frames" \
    "$bench" --ours-only --no-stack-walk --warmup 100 --frames "$frames") \
    >"$work/out.$frames" 2>"$work/err.$frames" || {
    echo "callgrind: the $frames-frame run failed:" >&2
    cat "$work/out.$frames" "$work/err.$frames" >&2
    exit 1
  }
  awk '/^(summary|totals):/ { print $2; exit }' "$work/cg.$frames"
}

short="$(run 100)"
long="$(run 300)"
per_frame=$(((long - short) / 200))
renderer="$(awk '/^renderer / { $1 = ""; print substr($0, 2) }' "$work/out.300")"
echo "callgrind (dummy driver, renderer $renderer):" \
  "100 frames $short instructions, 300 frames $long"
awk -v n="$per_frame" 'BEGIN { printf "instructions per frame: %d (%.2f million)\n", n, n / 1e6 }'
if ((per_frame <= target_per_frame)); then
  echo "    target <= 7 million instructions per frame: MET"
else
  echo "    target <= 7 million instructions per frame: MISSED"
fi

if ((top > 0)); then
  echo "the $top functions costing the most instructions per frame" \
    "(self cost, 300 - 100 frames, / 200):"
  for frames in 100 300; do
    callgrind_annotate --threshold=100 "$work/cg.$frames" 2>/dev/null |
      awk -v frames="$frames" '
        /^ *[0-9][0-9,]* / {
          cost = $1; gsub(",", "", cost)
          name = $0; sub(/^ *[0-9][0-9,]* +(\( *[0-9.]+%\) +)?/, "", name)
          if (name != "PROGRAM TOTALS") print frames "\t" cost "\t" name
        }'
  done | awk -F '\t' '
      $1 == 100 { short[$3] += $2 }
      $1 == 300 { long[$3] += $2; seen[$3] = 1 }
      END {
        for (name in seen) {
          d = (long[name] - short[name]) / 200
          if (d > 0) printf "%12.0f  %s\n", d, name
        }
      }' |
    sort -rn | head -n "$top"
fi
