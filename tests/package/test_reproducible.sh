#!/usr/bin/env bash
# test_reproducible.sh -- the downloads are reproducible: one commit built twice, from clones at
# different paths, into build folders of different names, at different times (faketime), in
# different time zones and locales, gives the same bytes. The Windows and web libraries are
# proven reproducible once per cache key: the first time, the second build's libraries are built
# again from source in a cache of their own and compared byte for byte with the cached ones, and
# a proof is kept beside the cache (library_proof.sh); later runs with the same key and build
# scripts check the cached files against the proof's hashes and give the second build a copy of
# them at another path. No proof, an unreadable one, changed scripts or a changed file: the
# libraries are built and compared again, and the output says why.
#
#   bash test_reproducible.sh deb REPO [DEB]           the Debian package (tools/package), twice
#   bash test_reproducible.sh windows REPO [ZIP SETUP] the zip and the setup (tools/package-windows)
#   bash test_reproducible.sh web REPO [ZIP]           the web zip (tools/package-web)
#   bash test_reproducible.sh linux REPO [TARBALL]     the Linux tarball (tools/package-linux)
#
# Both builds are of REPO's HEAD, cloned. ZIP and SETUP (what tools/package-windows or
# tools/package-web made in REPO itself, e.g. in ./tools/test) and DEB (what tools/package made
# there, with the commit it was built at in commit.txt beside it) stand for the first build when
# REPO's work tree has no uncommitted change to a tracked file and they were built at HEAD; else
# a clone is built for it too, and the output says so. TARBALL is taken as DEB is (commit.txt).
# The Linux builds share the Debian 11 roots they build in (tools/debian-root.sh), as the Windows
# builds share the machine's compiler: what is compared is what is built in them.
# On a difference the test names the file and shows where it differs: the first differing bytes
# and, when diffoscope is installed, its report.
set -uo pipefail

usage() {
  echo "usage: bash $0 deb REPO [DEB] | bash $0 windows REPO [ZIP SETUP] | bash $0 web REPO [ZIP] | bash $0 linux REPO [TARBALL]" >&2
  exit 2
}
(($# >= 2)) || usage
KIND="$1"
REPO="$(realpath "$2")"
FIRST_ZIP="" FIRST_SETUP="" FIRST_DEB=""
case "$KIND:$#" in
  deb:2 | windows:2 | web:2 | linux:2) ;;
  deb:3 | linux:3) FIRST_DEB="$3" ;;
  web:3) FIRST_ZIP="$(realpath "$3")" ;;
  windows:4) FIRST_ZIP="$(realpath "$3")"; FIRST_SETUP="$(realpath "$4")" ;;
  *) usage ;;
esac
# tools/test builds the Debian package once for its tests, and names it here.
[[ "$KIND" == deb && -z "$FIRST_DEB" ]] && FIRST_DEB="${BLASTBOARD_TEST_DEB:-}"
[[ "$KIND" == linux && -z "$FIRST_DEB" ]] && FIRST_DEB="${BLASTBOARD_TEST_LINUX_TARBALL:-}"
[[ -n "$FIRST_DEB" ]] && FIRST_DEB="$(realpath -m "$FIRST_DEB")"
TEST_NAME="reproducible-$KIND"
source "$(dirname "${BASH_SOURCE[0]}")/library_proof.sh"

log() { echo "[$TEST_NAME] $*"; }
fail() {
  echo "FAIL [$TEST_NAME]: $*" >&2
  exit 1
}

WORK_DIR="$(mktemp -d "${TMPDIR:-/tmp}/blastboard-reproducible.XXXXXX")"
cleanup() {
  local status=$?
  trap - EXIT
  rm -rf "$WORK_DIR"
  ((status == 0)) && log "PASS"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

command -v faketime >/dev/null || fail "faketime is missing (Debian package faketime)"

# The two builds' surroundings. The second runs with a clock about three years ahead (and hours
# and minutes off), monotonic clocks and file times left real so that the build tools still
# work; the time zones are +13:45 and -09:30, so the local date differs too.
FIRST_ENV=(TZ=AAA+09:30 LC_ALL=C)
SECOND_ENV=(TZ=BBB-13:45 LC_ALL=C.UTF-8)
SECOND_CLOCK=(faketime -f +94655851)
export FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1
ahead=$(($("${SECOND_CLOCK[@]}" date +%s) - $(date +%s)))
((ahead > 94655000)) || fail "faketime did not move the clock ahead (by $ahead s)"

SHA="$(git -C "$REPO" rev-parse HEAD)" || fail "$REPO is no git work tree"
if [[ -n "$(git -C "$REPO" status --porcelain --untracked-files=no)" ]]; then
  DIRTY=1
  log "NOTE: $REPO has uncommitted changes; this test compares two builds of its HEAD, $SHA, without them"
else
  DIRTY=0
  log "comparing two builds of $SHA"
fi

# clone NAME: a clone of REPO at HEAD in WORK_DIR/NAME; prints its path.
clone() {
  local dir="$WORK_DIR/$1"
  git clone -q --no-checkout "$REPO" "$dir" >&2 && git -C "$dir" checkout -q --detach "$SHA" >&2 ||
    fail "could not clone $REPO at $SHA into $dir"
  echo "$dir"
}

# run_logged LOG COMMAND...: runs COMMAND with its output in LOG; on failure shows the end of LOG.
run_logged() {
  local out="$1" started=$SECONDS
  shift
  if ! "$@" >"$out" 2>&1; then
    tail -n 40 "$out" >&2
    fail "failed ($((SECONDS - started)) s): $*"
  fi
  log "$((SECONDS - started)) s: $*"
}

DIFFERENT=()
# same_bytes NAME FIRST SECOND: the two files hold the same bytes; else records NAME and shows
# where they differ.
same_bytes() {
  local name="$1" first="$2" second="$3" count
  [[ -f "$first" ]] || fail "$name: $first is missing"
  [[ -f "$second" ]] || fail "$name: $second is missing"
  if cmp -s "$first" "$second"; then
    log "$name: identical, $(stat -c %s "$first") bytes, SHA-256 $(sha256sum <"$first" | cut -d' ' -f1)"
    return 0
  fi
  DIFFERENT+=("$name")
  count="$(cmp -l "$first" "$second" 2>/dev/null | wc -l)"
  echo "DIFFERENT: $name"
  echo "  first build:  $first ($(stat -c %s "$first") bytes)"
  echo "  second build: $second ($(stat -c %s "$second") bytes)"
  echo "  $(cmp "$first" "$second" 2>&1 | head -n 1); $count bytes differ in the common length"
  echo "  the first differences (offset from 1, octal byte values):"
  cmp -l "$first" "$second" 2>/dev/null | head -n 16 | sed 's/^/    /'
  if command -v diffoscope >/dev/null; then
    echo "  diffoscope (the first 300 lines):"
    timeout 600 diffoscope --text - --no-progress "$first" "$second" 2>&1 | head -n 300 | sed 's/^/    /'
  fi
}

# checksums_match FOLDER NAME...: FOLDER/SHA256SUMS names exactly NAME... and sha256sum -c
# accepts it.
checksums_match() {
  local folder="$1" listed
  shift
  [[ -f "$folder/SHA256SUMS" ]] || { DIFFERENT+=("no SHA256SUMS in $folder"); echo "MISSING: $folder/SHA256SUMS"; return; }
  listed="$(awk '{ print $2 }' "$folder/SHA256SUMS" | sort)"
  if [[ "$listed" != "$(printf '%s\n' "$@" | sort)" ]]; then
    DIFFERENT+=("SHA256SUMS lists")
    echo "WRONG: $folder/SHA256SUMS lists '${listed//$'\n'/ }', expected '$*'"
  elif ! (cd "$folder" && sha256sum --strict -c SHA256SUMS >/dev/null); then
    DIFFERENT+=("SHA256SUMS check")
    echo "WRONG: sha256sum -c $folder/SHA256SUMS fails"
  fi
}

# second_libraries DEPS: the second build's libraries, in a cache of its own
# (WORK_DIR/cache/DEPS/<key>): a copy of the cached prefix of the first build when its proof
# holds, else built again from source, compared file by file with the cached prefix and, when
# the same, proven (the proof written beside the cache). build_second then runs with that cache.
SECOND_CACHE=()
second_libraries() {
  local deps="$1" shared key scripts why files own
  # The Linux libraries are built in the shared Debian 11 root.
  export BLASTBOARD_ROOT_CACHE="${BLASTBOARD_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/blastboard}/linux-root"
  shared="$(env NODE_PATH=/usr/share/nodejs "$second/tools/$deps" --print-prefix 2>"$WORK_DIR/prefix.log")" ||
    fail "the first build's libraries are not in the cache: $(tail -n 1 "$WORK_DIR/prefix.log")"
  key="${shared##*/}"
  own="$WORK_DIR/cache/$deps/$key"
  scripts="$(proof_scripts_hash "$second" "$KIND")" || fail "cannot hash the build scripts of $KIND"
  # One run at a time proves a key; another waits and then takes the proof.
  exec 7>"$shared.proof.lock"
  flock 7
  if why="$(proof_check "$shared" "$scripts")"; then
    log "libraries $key: proven reproducible by $shared.proof, every cached file has its hash; the second build takes a copy at $own"
    proof_relocate "$shared" "$own" || fail "cannot copy $shared to $own"
  else
    log "libraries $key: $why; building them a second time and comparing"
    files="$(proof_files "$shared")"
    run_logged "$WORK_DIR/second-deps.log" env "${SECOND_ENV[@]}" BLASTBOARD_CACHE="$WORK_DIR/cache" \
      NODE_PATH=/usr/share/nodejs "$second/tools/$deps"
    [[ "$(tail -n 1 "$WORK_DIR/second-deps.log")" == "$own" ]] ||
      fail "the second build's libraries are not in its own cache: $(tail -n 1 "$WORK_DIR/second-deps.log")"
    if proof_compare "$shared" "$own" >"$WORK_DIR/libraries.diff"; then
      proof_write "$shared" "$scripts" "$files" || fail "cannot write $shared.proof"
      log "libraries $key: the two builds are the same bytes ($(printf '%s\n' "$files" | wc -l) files); proof written: $shared.proof"
    else
      DIFFERENT+=("the $deps libraries")
      echo "DIFFERENT: the libraries of key $key, built twice ($shared, $own):"
      cat "$WORK_DIR/libraries.diff"
    fi
  fi
  flock -u 7
  exec 7>&-
  SECOND_CACHE=(BLASTBOARD_CACHE="$WORK_DIR/cache")
}

finish() {
  if ((${#DIFFERENT[@]})); then
    local IFS=';'
    fail "not reproducible:${DIFFERENT[*]/#/ }"
  fi
}

# built_at_head FILE: FILE, made in REPO itself, is a build of HEAD: the commit.txt beside it
# names HEAD (the Debian package, the tarball; a missing FILE is none), or, for the zips, whose
# builds record no commit, the source-date.txt beside it holds HEAD's date (taken on trust when
# the caller set SOURCE_DATE_EPOCH).
built_at_head() {
  local folder
  folder="$(dirname "$1")"
  if [[ "$KIND" == deb || "$KIND" == linux ]]; then
    [[ -f "$1" && "$(cat "$folder/commit.txt" 2>/dev/null)" == "$SHA" ]]
  else
    [[ -n "${SOURCE_DATE_EPOCH:-}" ||
       "$(cat "$folder/source-date.txt" 2>/dev/null)" == "$(git -C "$REPO" log -1 --format=%ct)" ]]
  fi
}

# first_given FILE: FILE was given and stands for the first build: the work tree is clean and
# FILE is a build of HEAD. When it is not, and only its build is to blame, the output says so.
first_given() {
  [[ -n "$1" && "$DIRTY" == 0 ]] || return 1
  if ! built_at_head "$1"; then
    log "NOTE: $1 is missing or was not built at HEAD (its commit.txt or source-date.txt); building HEAD for it"
    return 1
  fi
  log "first build: $1"
}

# build_first TOOL FOLDER: HEAD built by tools/TOOL in a clone of its own, into FOLDER there, in
# the first build's surroundings; the output in WORK_DIR/first.log.
build_first() {
  first="$(clone first)"
  run_logged "$WORK_DIR/first.log" env "${FIRST_ENV[@]}" "$first/tools/$1" "$first/$2"
}

# build_second TOOL FOLDER [OPTION...]: HEAD built by tools/TOOL in the second clone, into FOLDER
# there, in the second build's surroundings with the clock ahead (and the libraries of
# second_libraries, when called); the output in WORK_DIR/second.log.
build_second() {
  local tool="$1" folder="$2"
  shift 2
  run_logged "$WORK_DIR/second.log" env "${SECOND_ENV[@]}" "${SECOND_CACHE[@]}" \
    "${SECOND_CLOCK[@]}" "$second/tools/$tool" "$second/$folder" "$@"
}

# The Linux tarball: as the Debian package's first build, as the web's second.
if [[ "$KIND" == linux ]]; then
  if ! first_given "$FIRST_DEB"; then
    build_first package-linux build-linux-package
    FIRST_DEB="$(tail -n 1 "$WORK_DIR/first.log")"
  fi
  checksums_match "$(dirname "$FIRST_DEB")" "${FIRST_DEB##*/}"
  second="$(clone second-at/a/deeper/path)"
  second_libraries linux-deps
  build_second package-linux out
  second_tarball="$(tail -n 1 "$WORK_DIR/second.log")"
  same_bytes "${FIRST_DEB##*/}" "$FIRST_DEB" "$second_tarball"
  checksums_match "$second/out" "${second_tarball##*/}"
  finish
  exit 0
fi

if [[ "$KIND" == deb ]]; then
  if ! first_given "$FIRST_DEB"; then
    build_first package build-package
    FIRST_DEB="$(tail -n 1 "$WORK_DIR/first.log")"
  fi
  second="$(clone second-at/a/deeper/path)"
  build_second package other-build
  second_deb="$(tail -n 1 "$WORK_DIR/second.log")"
  [[ "${FIRST_DEB##*/}" == "${second_deb##*/}" ]] || fail "the packages are named ${FIRST_DEB##*/} and ${second_deb##*/}"
  same_bytes "${FIRST_DEB##*/}" "$FIRST_DEB" "$second_deb"
  checksums_match "$(dirname "$FIRST_DEB")" "${FIRST_DEB##*/}"
  checksums_match "$second/other-build" "${second_deb##*/}"
  finish
  exit 0
fi

# The web: as for Windows below, the second build's libraries come from a cache of their own.
if [[ "$KIND" == web ]]; then
  if ! first_given "$FIRST_ZIP"; then
    build_first package-web build-web
    FIRST_ZIP="$(tail -n 1 "$WORK_DIR/first.log")"
    checksums_match "$first/build-web" "${FIRST_ZIP##*/}"
  fi
  second="$(clone second-at/a/deeper/path)"
  second_libraries web-deps
  build_second package-web out
  second_zip="$(tail -n 1 "$WORK_DIR/second.log")"
  same_bytes "${FIRST_ZIP##*/}" "$FIRST_ZIP" "$second_zip"
  checksums_match "$second/out" "${second_zip##*/}"
  finish
  exit 0
fi

# Windows: the second build's libraries are in a cache of its own; when they are built again (a
# few minutes), it is with the real clock: apt refuses archive indexes whose dates lie far from it.
if ! first_given "$FIRST_ZIP"; then
  build_first package-windows build-windows
  FIRST_ZIP="$(tail -n 2 "$WORK_DIR/first.log" | head -n 1)"
  FIRST_SETUP="$(tail -n 1 "$WORK_DIR/first.log")"
  checksums_match "$first/build-windows" "${FIRST_ZIP##*/}" "${FIRST_SETUP##*/}"
fi
second="$(clone second-at/a/deeper/path)"
second_libraries windows-deps
# The second build leaves out the test programs: the zip and the setup hold none of them.
build_second package-windows out -DBLASTBOARD_TESTS=OFF
second_zip="$(tail -n 2 "$WORK_DIR/second.log" | head -n 1)"
second_setup="$(tail -n 1 "$WORK_DIR/second.log")"
same_bytes "${FIRST_ZIP##*/}" "$FIRST_ZIP" "$second_zip"
same_bytes "${FIRST_SETUP##*/}" "$FIRST_SETUP" "$second_setup"
checksums_match "$second/out" "${second_zip##*/}" "${second_setup##*/}"
finish
