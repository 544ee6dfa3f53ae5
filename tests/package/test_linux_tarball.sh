#!/usr/bin/env bash
# test_linux_tarball.sh -- what the Linux tarball holds: one folder with the program, its images,
# face, menu entry, icons, texts and licences, each with owner 0, a fixed mode and the source date;
# at most 4 MB; a program that asks for no C library symbol newer than glibc 2.31 and names no
# library beyond the C library, X11 and Wayland; and add-to-menu, which writes a valid menu entry
# whose command line names the program exactly, whatever the folder's path holds.
#
#   bash test_linux_tarball.sh REPO [TARBALL]
#
# TARBALL defaults to BLASTBOARD_TEST_LINUX_TARBALL (tools/test's); without either, the tarball is
# built from REPO's work tree (tools/package-linux).
set -uo pipefail
REPO_ROOT="$(realpath "${1:?usage: bash test_linux_tarball.sh REPO [TARBALL]}")"
[[ -n "${2:-}" ]] && export BLASTBOARD_TEST_LINUX_TARBALL="$2"
TEST_NAME=linux-tarball

log() { echo "[$TEST_NAME] $*"; }
fail() {
  echo "FAIL [$TEST_NAME]: $*" >&2
  exit 1
}
WORK_DIR="$(mktemp -d "${TMPDIR:-/tmp}/blastboard-linux-tarball.XXXXXX")"
cleanup() {
  local status=$?
  trap - EXIT
  rm -rf "$WORK_DIR"
  ((status == 0)) && log "PASS"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
source "$REPO_ROOT/tests/e2e/harness/linux_tarball.sh"

MOST_BYTES=$((4 * 1024 * 1024))
NEWEST_GLIBC=2.31
# By file name, as the game's test in the Debian 11 root allows them (tests/e2e/test_linux_tarball.sh).
ALLOWED_NEEDED='^(libc|libm|libdl|libpthread|librt|libX11|libXrandr|libwayland-client)\.so\.[0-9]+$'

tarball_under_test
version="$(sed -n 's/^project(blastboard VERSION \([0-9.]*\).*/\1/p' "$REPO_ROOT/CMakeLists.txt")"
top="blastboard-$version"

# ---- Size and members ------------------------------------------------------------------------

size="$(stat -c %s "$TARBALL")"
((size <= MOST_BYTES)) || fail "the tarball is $size bytes, more than $MOST_BYTES"
log "size: $size bytes"
gzip -t "$TARBALL" || fail "the tarball is no whole gzip file"

EXPECTED_MEMBERS=(
  "$top/" "$top/blastboard" "$top/DejaVuSansMono-Bold.ttf" "$top/LICENSE.txt" "$top/README.txt"
  "$top/THIRD-PARTY.txt" "$top/add-to-menu" "$top/io.github.blastboard.desktop"
  "$top/icons/" "$top/icons/io.github.blastboard-48.png" "$top/icons/io.github.blastboard-64.png"
  "$top/icons/io.github.blastboard-128.png" "$top/icons/io.github.blastboard-256.png"
  "$top/media/" "$top/media/aka.png" "$top/media/ao.png" "$top/media/kasoru.png"
  "$top/media/siro.png" "$top/media/sp.png" "$top/media/sp2.png"
)
members="$(tar -tzf "$TARBALL")" || fail "cannot list the tarball"
[[ "$members" == "$(printf '%s\n' "${EXPECTED_MEMBERS[@]}" | LC_ALL=C sort)" ]] ||
  fail "the tarball's members differ from the expected ones (or are not in name order):"$'\n'"$(diff <(printf '%s\n' "${EXPECTED_MEMBERS[@]}" | LC_ALL=C sort) <(echo "$members"))"

# Owner 0:0, folders and programs 755, the rest 644, every time the source date.
date="$(cd "$REPO_ROOT" && cmake -DSOURCE_DIR="$REPO_ROOT" -DOUT="$WORK_DIR/date" -P cmake/source_date.cmake && cat "$WORK_DIR/date")"
bad="$(tar --numeric-owner --full-time -tvzf "$TARBALL" | awk -v top="$top" '
  {
    mode = $1; owner = $2; name = $6
    want = "-rw-r--r--"
    if (mode ~ /^d/) want = "drwxr-xr-x"
    else if (name == top "/blastboard" || name == top "/add-to-menu") want = "-rwxr-xr-x"
    if (mode != want || owner != "0/0") print
  }')"
[[ -z "$bad" ]] || fail "members with a wrong mode or owner:"$'\n'"$bad"
times="$(TZ=UTC tar --full-time -tvzf "$TARBALL" | awk '{ print $4 " " $5 }' | sort -u)"
[[ "$times" == "$(TZ=UTC date -d "@$date" '+%Y-%m-%d %H:%M:%S')" ]] ||
  fail "the members' times are $times, not the source date $(TZ=UTC date -d "@$date")"
log "members: ${#EXPECTED_MEMBERS[@]}, owner 0, the source date $(TZ=UTC date -d "@$date" '+%F %T')"

mkdir -p "$WORK_DIR/unpacked"
tar -xzf "$TARBALL" -C "$WORK_DIR/unpacked" || fail "cannot unpack the tarball"
program="$WORK_DIR/unpacked/$top/blastboard"
for image in aka ao kasoru siro sp sp2; do
  cmp -s "$REPO_ROOT/media/$image.png" "$WORK_DIR/unpacked/$top/media/$image.png" ||
    fail "media/$image.png differs from the tree's"
done
cmp -s "$REPO_ROOT/LICENSE" "$WORK_DIR/unpacked/$top/LICENSE.txt" || fail "LICENSE.txt is not the tree's LICENSE"
for name in SDL2 SDL2_image SDL2_ttf FreeType libstdc++ DejaVu; do
  grep -qF "$name" "$WORK_DIR/unpacked/$top/THIRD-PARTY.txt" || fail "THIRD-PARTY.txt does not name $name"
done

# ---- The program: C library versions and the libraries it names ------------------------------

[[ "$(file -b "$program")" == *"ELF 64-bit"*"x86-64"*"dynamically linked"*"stripped"* ]] ||
  fail "the program is no stripped dynamic x86-64 program: $(file -b "$program")"
# Each versioned symbol it takes from a library: "GLIBC_2.17" and the like. Those of a C++ or GCC
# runtime (GLIBCXX_, CXXABI_, GCC_) would mean that runtime is not inside the program.
versions="$(objdump -T "$program" | awk '$2 == "DF" || $2 == "DO" || / \*UND\* / {
    for (i = 1; i <= NF; i++) if ($i ~ /^\(?[A-Z]+_[0-9.]+\)?$/) { v = $i; gsub(/[()]/, "", v); print v } }' | sort -u)"
[[ -n "$versions" ]] || fail "objdump -T found no versioned symbol in the program"
bad="$(grep -v '^GLIBC_' <<<"$versions")"
[[ -z "$bad" ]] || fail "the program takes symbols of other runtimes than the C library: $bad"
newest="$(sed 's/^GLIBC_//' <<<"$versions" | sort -V | tail -n 1)"
[[ "$(printf '%s\n%s\n' "$newest" "$NEWEST_GLIBC" | sort -V | tail -n 1)" == "$NEWEST_GLIBC" ]] ||
  fail "the program needs glibc $newest, newer than $NEWEST_GLIBC: $(grep -F "GLIBC_$newest" <(objdump -T "$program") | head -n 5)"
log "C library versions up to $newest (at most $NEWEST_GLIBC)"
needed="$(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }')"
bad="$(grep -Ev "$ALLOWED_NEEDED" <<<"$needed")"
[[ -z "$bad" ]] || fail "the program names libraries beyond the C library, X11 and Wayland: $bad"
log "libraries named: $(tr '\n' ' ' <<<"$needed")"

# ---- add-to-menu: the menu entry for folders with any name -----------------------------------

# exec_argv ENTRY: the first word of the entry's Exec line as a program would be started from
# it, by freedesktop.org's Desktop Entry rules: the string value's escapes undone, then the quoted
# argument's, then %% as %.
exec_argv() {
  python3 - "$1" <<'EOF'
import sys
value = None
for line in open(sys.argv[1], encoding="utf-8"):
    if line.startswith("Exec="):
        value = line[len("Exec="):].rstrip("\n")
if value is None:
    sys.exit("no Exec line")
# The string value: \s \n \t \r \\ stand for what they name.
out, i = [], 0
escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
while i < len(value):
    if value[i] == "\\" and i + 1 < len(value) and value[i + 1] in escapes:
        out.append(escapes[value[i + 1]]); i += 2
    else:
        out.append(value[i]); i += 1
line = "".join(out)
# The command line: one argument in double quotes, in which \" \` \$ \\ are the characters.
if not line.startswith('"'):
    sys.exit("the program is not quoted: " + line)
arg, i = [], 1
while i < len(line) and line[i] != '"':
    if line[i] == "\\":
        if line[i + 1] not in '"`$\\':
            sys.exit("a backslash before " + line[i + 1])
        arg.append(line[i + 1]); i += 2
    else:
        arg.append(line[i]); i += 1
if line[i + 1:].strip():
    sys.exit("more than the program on the command line: " + line)
print("".join(arg).replace("%%", "%"))
EOF
}

command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (Debian package desktop-file-utils)"
# Folder names a player may have: spaces and letters beyond ASCII, and the characters the menu
# entry's rules escape.
FOLDER_CASES=(
  "Spiele für zwei"
  "l'été \"à deux\""
  'price $5 `now`'
  'back\slash 100%'
)
for folder in "${FOLDER_CASES[@]}"; do
  place="$WORK_DIR/menu/$folder"
  data="$WORK_DIR/menu-data"
  rm -rf "$data"
  mkdir -p "$place" && cp -a "$WORK_DIR/unpacked/$top" "$place/" || fail "cannot copy the folder to $place"
  XDG_DATA_HOME="$data" "$place/$top/add-to-menu" >"$WORK_DIR/menu.log" 2>&1 ||
    fail "add-to-menu in '$folder' failed: $(cat "$WORK_DIR/menu.log")"
  entry="$data/applications/io.github.blastboard.desktop"
  [[ -f "$entry" ]] || fail "add-to-menu in '$folder' wrote no $entry"
  desktop-file-validate "$entry" >"$WORK_DIR/validate.log" 2>&1 ||
    fail "the menu entry for '$folder' is not valid: $(cat "$WORK_DIR/validate.log")"$'\n'"$(cat "$entry")"
  started="$(exec_argv "$entry")" || fail "the Exec line for '$folder' does not parse: $started"
  [[ "$started" == "$place/$top/blastboard" ]] ||
    fail "the menu entry for '$folder' starts '$started', not '$place/$top/blastboard'"
  icon="$(sed -n 's/^Icon=//p' "$entry" | sed 's/\\\\/\\/g')"
  [[ "$icon" == "$place/$top/icons/io.github.blastboard-256.png" && -f "$icon" ]] ||
    fail "the menu entry for '$folder' shows icon '$icon'"
  grep -qx 'StartupWMClass=blastboard' "$entry" || fail "the menu entry lost its StartupWMClass"
  XDG_DATA_HOME="$data" "$place/$top/add-to-menu" --remove >"$WORK_DIR/menu.log" 2>&1 ||
    fail "add-to-menu --remove failed: $(cat "$WORK_DIR/menu.log")"
  [[ ! -e "$entry" ]] || fail "add-to-menu --remove left $entry"
  [[ -z "$(ls -A "$data/applications")" ]] || fail "add-to-menu left files behind: $(ls -A "$data/applications")"
  log "menu entry for '$folder': valid, starts the program, removed again"
done
