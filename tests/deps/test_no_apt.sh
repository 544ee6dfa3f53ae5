#!/usr/bin/env bash
# test_no_apt.sh -- tools/play, tools/test and tools/package on a system without dpkg and apt-get:
# everything there, the game builds; something missing, the tool names it with its Fedora, Arch
# and openSUSE packages and stops before building. A table of cases, each in a fresh copy of the
# tree, with a PATH of links to this machine's commands less dpkg*, apt* and what the case takes
# away; a library is taken away by a pkg-config that answers no for it. Nothing system-wide is
# touched: the stand-ins are new files in the test's own folder, before the links in PATH.
#
#   bash test_no_apt.sh REPO
set -uo pipefail
(($# == 1)) || { echo "usage: bash $0 REPO" >&2; exit 2; }
REPO="$(realpath "$1")"
WORK_DIR="$(mktemp -d "${TMPDIR:-/tmp}/blastboard-no-apt.XXXXXX")"
trap 'rm -rf "$WORK_DIR"' EXIT
failures=0
case_number=0
case_name=setup
fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

REAL_PKG_CONFIG="$(command -v pkg-config)" || { echo "error: no pkg-config here" >&2; exit 1; }

# The tree as a fresh clone has it (tracked files and new ones not ignored, no build folders).
TREE="$WORK_DIR/tree"
mkdir -p "$TREE"
git -C "$REPO" ls-files -z --cached --others --exclude-standard |
  (cd "$REPO" && while IFS= read -r -d '' file; do [[ -e "$file" ]] && printf '%s\0' "$file"; done) |
  tar -C "$REPO" --null -T - -cf - | tar -C "$TREE" -xf - ||
  { echo "error: cannot copy the tree (not a git work tree?)" >&2; exit 1; }

# The commands on this PATH, first of each name, less Debian's package tools.
declare -A seen=()
COMMANDS=()
IFS=: read -r -a path_dirs <<<"$PATH"
for dir in "${path_dirs[@]}"; do
  for file in "$dir"/*; do
    name="${file##*/}"
    [[ -f "$file" && -x "$file" && -z "${seen[$name]:-}" ]] || continue
    seen[$name]=1
    case "$name" in dpkg* | apt*) continue ;; esac
    COMMANDS+=("$file")
  done
done

# system DIR CHANGE...: DIR/bin, links to COMMANDS, and DIR/stand-ins, ahead of it in the PATH
# that `run` gives. A CHANGE is
#   no-command:NAME   NAME is not there
#   no-module:NAME    pkg-config answers no for the library NAME
#   no-face           fontconfig knows no DejaVu Sans Mono Bold
# nproc answers 1 in every case: the one build here takes one core, beside other tests.
system() {
  local dir="$1" change file links=() removed=" " modules=()
  shift
  mkdir -p "$dir/bin" "$dir/stand-ins"
  for change in "$@"; do
    case "$change" in
      no-command:*) removed+="${change#no-command:} " ;;
      no-module:*) modules+=("${change#no-module:}") ;;
      no-face) printf '#!/bin/sh\nexit 0\n' >"$dir/stand-ins/fc-list" ;;
      *) echo "error: unknown change $change" >&2; exit 2 ;;
    esac
  done
  for file in "${COMMANDS[@]}"; do
    [[ "$removed" == *" ${file##*/} "* ]] || links+=("$file")
  done
  ln -s -t "$dir/bin" "${links[@]}"
  if ((${#modules[@]} > 0)) && [[ "$removed" != *" pkg-config "* ]]; then
    {
      echo '#!/bin/bash'
      printf 'hidden=(%s)\n' "$(printf '%q ' "${modules[@]}")"
      printf 'real=%q\n' "$REAL_PKG_CONFIG"
      cat <<'EOF'
for arg; do
  for module in "${hidden[@]}"; do [[ "$arg" == "$module" ]] && exit 1; done
done
exec "$real" "$@"
EOF
    } >"$dir/stand-ins/pkg-config"
  fi
  printf '#!/bin/sh\necho 1\n' >"$dir/stand-ins/nproc"
  chmod +x "$dir/stand-ins/"*
}

# Each case: its name | the command, run at the top of a fresh copy of the tree | the changes
# to the system | what follows:
#   built              the game is built (then the tool stops: there is no display)
#   missing            exit 1, before anything is built, naming the needs given next
#                      (comma-separated words, one for each need named) with the packages
#                      given last for dnf, pacman and zypper
#   debian             exit 1 before anything is built: the tool needs Debian
CASES=(
  "everything there|tools/play||built"
  "a library missing|tools/play|no-module:SDL2_image|missing|SDL2_image|SDL2_image-devel|sdl2_image|SDL2_image-devel"
  "two libraries missing|tools/play|no-module:x11 no-module:wayland-client|missing|x11,wayland-client|libX11-devel wayland-devel|libx11 wayland|libX11-devel wayland-devel"
  "cmake missing|tools/play|no-command:cmake|missing|cmake|cmake|cmake|cmake"
  "no C++ compiler|tools/play|no-command:c++ no-command:g++ no-command:clang++|missing|C++ compiler|gcc-c++|gcc|gcc-c++"
  "the face missing|tools/play|no-face|missing|DejaVu Sans Mono Bold|dejavu-sans-mono-fonts|ttf-dejavu|dejavu-fonts"
  "pkg-config missing: the libraries are left for the next run|tools/play|no-command:pkg-config|missing|pkg-config|pkgconf-pkg-config|pkgconf|pkg-config"
  "GoogleTest missing for the quick tests|tools/test --quick|no-module:gtest_main|missing|gtest_main|gtest-devel|gtest|gtest"
  "the whole test run|tools/test||debian"
  "the Debian package|tools/package||debian"
)

# packages_on LOG MANAGER: the packages of LOG's install line for MANAGER.
packages_on() {
  sed -n "s/^  [A-Za-z]*: *sudo $2 \(install\|-S --needed\) //p" "$1"
}

# nothing_built FOLDER: fails the case when the tool configured or built anything in FOLDER.
nothing_built() {
  [[ ! -e "$1/build" ]] || fail "a build folder was made"
  [[ -z "$(find "$1" -name CMakeCache.txt -print -quit)" ]] || fail "cmake ran"
}

for row in "${CASES[@]}"; do
  IFS='|' read -r case_name command changes result named dnf pacman zypper <<<"$row"
  dir="$WORK_DIR/case-$((++case_number))"
  # shellcheck disable=SC2086  # the changes are words
  system "$dir" $changes
  cp -a "$TREE" "$dir/tree"
  status=0
  # shellcheck disable=SC2086  # the command and its options are words
  (cd "$dir/tree" && env -u DISPLAY -u WAYLAND_DISPLAY -u CXX PATH="$dir/stand-ins:$dir/bin" \
    timeout 600 $command </dev/null >"$dir/out.log" 2>"$dir/err.log") || status=$?
  failures_before=$failures
  case "$result" in
    built)
      [[ -x "$dir/tree/build/blastboard" ]] || fail "the game was not built"
      grep -q '^No dpkg or apt-get here' "$dir/out.log" || fail "no word that the needs are checked"
      grep -q '^No display' "$dir/err.log" || fail "it did not go on to start the game (exit $status)"
      ! grep -q '^error:' "$dir/err.log" || fail "an error: $(grep '^error:' "$dir/err.log")"
      ;;
    missing)
      ((status == 1)) || fail "exit status $status, not 1"
      nothing_built "$dir/tree"
      IFS=, read -r -a words <<<"$named"
      [[ "$(grep -c '^  - ' "$dir/err.log")" == "${#words[@]}" ]] ||
        fail "not ${#words[@]} needs named: $(grep '^  - ' "$dir/err.log")"
      for word in "${words[@]}"; do
        grep -q "^  - .*$word" "$dir/err.log" || fail "$word not named"
      done
      for pair in "dnf:$dnf" "pacman:$pacman" "zypper:$zypper"; do
        got="$(packages_on "$dir/err.log" "${pair%%:*}")"
        [[ "$got" == "${pair#*:}" ]] || fail "${pair%%:*}: '$got', not '${pair#*:}'"
      done
      ;;
    debian)
      ((status == 1)) || fail "exit status $status, not 1"
      nothing_built "$dir/tree"
      grep -q "needs Debian's packages.*docs/install.md" "$dir/err.log" ||
        fail "no word that it needs Debian"
      ;;
  esac
  if ((failures > failures_before)); then
    echo "--- $command: stdout" >&2; tail -n 20 "$dir/out.log" >&2
    echo "--- $command: stderr" >&2; tail -n 20 "$dir/err.log" >&2
  else
    echo "ok: $case_name"
  fi
  rm -rf "$dir"
done

# docs/install.md gives the same commands as tools/deps.sh's table: the build's packages, and
# those that tools/test --quick adds.
case_name="docs/install.md"
# shellcheck source-path=SCRIPTDIR source=../../tools/deps.sh
source "$REPO/tools/deps.sh"
managers=("dnf install" "pacman -S --needed" "zypper install")
for column in 1 2 3; do
  manager="${managers[column - 1]}"
  build=" $(need_packages BUILD_NEEDS "$column") "
  extra=()
  for package in $(need_packages QUICK_TEST_NEEDS "$column"); do
    [[ "$build" == *" $package "* ]] || extra+=("$package")
  done
  for packages in "${build:1:${#build}-2}" "${extra[*]}"; do
    grep -Fqx "    sudo $manager $packages" "$REPO/docs/install.md" ||
      fail "no line '    sudo $manager $packages'"
  done
done
((failures == 0)) && echo "ok: $case_name"

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "every case passed"
