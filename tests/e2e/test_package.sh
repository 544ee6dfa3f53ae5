# test_package.sh -- the Debian package: built by tools/package, checked, installed, started from any folder by command and menu entry, removed without a trace.
#
# Installs the package system-wide (as root, or through sudo -n), so it refuses to start when
# a blastboard package or any of its files is already there, and removes what it installed on
# every way out (see remove_package_on_exit).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

APP_ID=io.github.blastboard
# What a user's login shell has in PATH on Debian (/etc/profile): the command is looked up there.
USER_PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
# A menu may start programs with less: the menu entry must not need /usr/games in PATH.
MENU_PATH=/usr/bin:/bin
INSTALLED_BY_US=0  # 1 from just before apt-get install until the package is gone again
AS_ROOT=()         # the prefix that runs a command as root: nothing, or sudo -n

# The files the package must hold, no more and no fewer.
EXPECTED_FILES=(
  /usr/games/blastboard
  /usr/lib/games/blastboard/blastboard
  /usr/share/games/blastboard/media/aka.png
  /usr/share/games/blastboard/media/ao.png
  /usr/share/games/blastboard/media/kasoru.png
  /usr/share/games/blastboard/media/siro.png
  /usr/share/games/blastboard/media/sp.png
  /usr/share/games/blastboard/media/sp2.png
  "/usr/share/applications/$APP_ID.desktop"
  "/usr/share/metainfo/$APP_ID.metainfo.xml"
  "/usr/share/icons/hicolor/48x48/apps/$APP_ID.png"
  "/usr/share/icons/hicolor/64x64/apps/$APP_ID.png"
  "/usr/share/icons/hicolor/128x128/apps/$APP_ID.png"
  "/usr/share/icons/hicolor/256x256/apps/$APP_ID.png"
  /usr/share/man/man6/blastboard.6.gz
  /usr/share/doc/blastboard/copyright
  /usr/share/doc/blastboard/changelog.gz
)

# The package's state for dpkg: installed, config-files, half-installed..., or not-installed
# (also when dpkg has never heard of it).
package_state() {
  local state
  state="$(dpkg-query -W -f='${db:Status-Status}' blastboard 2>/dev/null)"
  echo "${state:-not-installed}"
}

apt_as_root() {
  "${AS_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=120 "$@"
}

# The EXIT trap: stops the game, purges the package if this test installed it and it is still
# there (a failed test included), then lib.sh's cleanup with the test's own exit status.
remove_package_on_exit() {
  local status=$?
  trap - EXIT
  stop_game
  if ((INSTALLED_BY_US)) && [[ "$(package_state)" != not-installed ]]; then
    log "removing the package installed by this test"
    if ! apt_as_root purge blastboard >"$WORK_DIR/purge-on-exit.log" 2>&1 &&
       ! "${AS_ROOT[@]}" dpkg --purge blastboard >>"$WORK_DIR/purge-on-exit.log" 2>&1; then
      echo "FAIL [$TEST_NAME]: could not remove the blastboard package: $(tail -n 20 "$WORK_DIR/purge-on-exit.log")" >&2
      ((status == 0)) && status=1
    fi
  fi
  (exit "$status")
  cleanup
}
trap remove_package_on_exit EXIT

# ---- Helpers ---------------------------------------------------------------------------------

# control_field NAME: the field NAME of the package's control file.
control_field() { dpkg-deb -f "$DEB" "$1"; }

# desktop_key KEY: the value of KEY in the installed menu entry's [Desktop Entry] group.
desktop_key() {
  awk -v key="$1" '/^\[/ { group = $0 } group == "[Desktop Entry]" && index($0, key "=") == 1 {
    print substr($0, length(key) + 2); exit }' "/usr/share/applications/$APP_ID.desktop"
}

# run_from FOLDER PATH COMMAND_LINE: starts COMMAND_LINE (a shell command line) in FOLDER with
# PATH as its search path, as start_game does (WID, GAME_PID...). The line must exec the game
# in the end, so that GAME_PID is the game itself.
run_from() {
  local launcher="$WORK_DIR/launch-$((GAME_RUN + 1)).sh"
  {
    echo '#!/bin/sh'
    printf 'cd %q || exit 127\n' "$1"
    printf 'PATH=%q\nexport PATH\n' "$2"
    printf 'exec %s\n' "$3"
  } >"$launcher"
  chmod +x "$launcher"
  local GAME="$launcher"
  start_game
}

# installed_game_plays HOW: the game started by run_from is the installed program, runs in the
# data folder, opens on the prompt, shows the white board with both cursors after a key, and
# ends with status 0 on Escape.
installed_game_plays() {
  local how="$1" exe cwd class
  exe="$(readlink "/proc/$GAME_PID/exe")"
  [[ "$exe" == /usr/lib/games/blastboard/blastboard ]] || fail "$how: the process runs $exe, not the installed game"
  cwd="$(readlink "/proc/$GAME_PID/cwd")"
  [[ "$cwd" == /usr/share/games/blastboard ]] || fail "$how: the game runs in $cwd, not in its data folder"
  # Docks and task bars match the window to its menu entry by class.
  class="$(xprop -id "$WID" WM_CLASS)"
  [[ "$class" == *", \"$(desktop_key StartupWMClass)\"" ]] ||
    fail "$how: the window's $class does not match the menu entry's StartupWMClass"
  wait_first_frame
  showing_prompt || fail "$how: the game did not open on the prompt ($(screen_summary))"
  start_match
  # Every cell white and the cursors on their start cells: all images came from the data folder.
  wait_for "$WAIT_SECONDS" "$how: the white board" letters_are W
  [[ "$(cursor_cells | tr '\n' ' ')" == "0,0 31,21 " ]] || fail "$how: the cursors are not on their start cells"
  key_tap Escape
  wait_game_exit
  ((GAME_STATUS == 0)) || fail "$how: Escape gave exit status $GAME_STATUS, expected 0"
  if [[ -s "$GAME_RUN_DIR/stderr" ]]; then log "$how: stderr: $(head -c 500 "$GAME_RUN_DIR/stderr")"; fi
}

# ---- Before: root, and nothing of ours installed ---------------------------------------------

if ((EUID != 0)); then
  sudo -n true 2>/dev/null || fail "installing the package needs root, or sudo without a password"
  AS_ROOT=(sudo -n)
fi
state="$(package_state)"
[[ "$state" == not-installed ]] ||
  fail "a blastboard package is already on this system (dpkg state: $state); this test installs and removes its own and will not touch it: remove it first (apt-get purge blastboard)"
for path in "${EXPECTED_FILES[@]}"; do
  [[ ! -e "$path" ]] || fail "$path already exists: installing the package would overwrite it, and removing it would delete it"
done

# Started long before the first window: SDL windows shown right after openbox starts may never
# map (PLATFORM-NOTES.md).
start_desktop

# ---- Build -----------------------------------------------------------------------------------

version="$(sed -n 's/^project(blastboard VERSION \([0-9.]*\).*/\1/p' "$REPO_ROOT/CMakeLists.txt")"
arch="$(dpkg --print-architecture)"
[[ -n "$version" ]] || fail "no project version in CMakeLists.txt"
# tools/test builds the package once, from this work tree, for this test and the reproducibility
# test, and names it in BLASTBOARD_TEST_DEB; run alone, the test builds its own.
if [[ -n "${BLASTBOARD_TEST_DEB:-}" ]]; then
  DEB="$BLASTBOARD_TEST_DEB"
  log "the package built by tools/package for this run: $DEB"
  deb_folder="$(dirname "$DEB")"
else
  log "building the package"
  "$REPO_ROOT/tools/package" "$WORK_DIR/pkg" >"$WORK_DIR/package.log" 2>&1 ||
    fail "tools/package failed: $(tail -n 30 "$WORK_DIR/package.log")"
  DEB="$(tail -n 1 "$WORK_DIR/package.log")"
  deb_folder="$WORK_DIR/pkg"
fi
[[ "$DEB" == "$deb_folder/blastboard_${version}_${arch}.deb" && -f "$DEB" ]] ||
  fail "tools/package gave '$DEB', expected $deb_folder/blastboard_${version}_${arch}.deb"
log "package: $DEB"

# ---- The package's fields and files ----------------------------------------------------------

# Each line: field, then a pattern (bash [[ == ]]) its value must match.
FIELD_CASES=(
  "Package blastboard"
  "Version $version"
  "Architecture $arch"
  "Section games"
  "Maintainer the blastboard developers <*@*>"
  # From dpkg-shlibdeps: the SDL libraries the binary links, with their minimum versions;
  # and the font the game asks for by name.
  "Depends *libsdl2-2.0-0 (>= *"
  "Depends *libsdl2-image-2.0-0 (>= *"
  "Depends *libsdl2-ttf-2.0-0 (>= *"
  "Depends *libc6 (>= *"
  "Depends *fonts-dejavu-core*"
)
for field_case in "${FIELD_CASES[@]}"; do
  read -r field pattern <<<"$field_case"
  value="$(control_field "$field")"
  # shellcheck disable=SC2053 # the pattern is meant to match as a glob
  [[ "$value" == $pattern ]] || fail "control field $field is '$value', expected '$pattern'"
done
log "Depends: $(control_field Depends)"

mapfile -t package_files < <(dpkg-deb -c "$DEB" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort)
mapfile -t package_dirs < <(dpkg-deb -c "$DEB" | awk '$1 ~ /^d/ { sub(/^\./, "", $6); sub(/\/$/, "", $6); print $6 }')
[[ "$(printf '%s\n' "${package_files[@]}")" == "$(printf '%s\n' "${EXPECTED_FILES[@]}" | sort)" ]] ||
  fail "the package's files differ from the expected list:"$'\n'"$(diff <(printf '%s\n' "${EXPECTED_FILES[@]}" | sort) <(printf '%s\n' "${package_files[@]}"))"
# Owner root, and the modes a package should have: programs 755, everything else 644.
bad_modes="$(dpkg-deb -c "$DEB" | awk '$2 != "root/root" ||
  ($1 ~ /^d/ && $1 != "drwxr-xr-x") ||
  ($1 !~ /^d/ && $6 ~ /^\.\/usr\/(games|lib\/games)\// && $1 != "-rwxr-xr-x") ||
  ($1 !~ /^d/ && $6 !~ /^\.\/usr\/(games|lib\/games)\// && $1 != "-rw-r--r--")')"
[[ -z "$bad_modes" ]] || fail "files with a wrong owner or mode:"$'\n'"$bad_modes"

tree="$WORK_DIR/tree"
dpkg-deb -x "$DEB" "$tree"
desktop-file-validate "$tree/usr/share/applications/$APP_ID.desktop" >"$WORK_DIR/desktop.log" 2>&1 ||
  fail "desktop-file-validate: $(cat "$WORK_DIR/desktop.log")"
appstreamcli validate --no-net "$tree/usr/share/metainfo/$APP_ID.metainfo.xml" >"$WORK_DIR/metainfo.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$WORK_DIR/metainfo.log")"
# The menu entry, the metainfo and the icons name each other by the one id.
grep -qxF "Icon=$APP_ID" "$tree/usr/share/applications/$APP_ID.desktop" || fail "the menu entry does not name icon $APP_ID"
grep -qF "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$tree/usr/share/metainfo/$APP_ID.metainfo.xml" ||
  fail "the metainfo does not launch $APP_ID.desktop"
for size in 48 64 128 256; do
  seen="$(identify -format '%wx%h' "$tree/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png")"
  [[ "$seen" == "${size}x${size}" ]] || fail "the ${size}x${size} icon is $seen"
done
zcat "$tree/usr/share/doc/blastboard/changelog.gz" >"$WORK_DIR/changelog"
[[ "$(dpkg-parsechangelog -l "$WORK_DIR/changelog" -S Version)" == "$version" ]] ||
  fail "the changelog's newest entry is not for version $version"
[[ "$(file -b "$tree/usr/lib/games/blastboard/blastboard")" == *", stripped"* ]] || fail "the game program is not stripped"

lintian --fail-on error,warning "$DEB" >"$WORK_DIR/lintian.log" 2>&1 ||
  fail "lintian: $(grep -v '^running with root' "$WORK_DIR/lintian.log")"

# The same tree from a plain install into a staging prefix, and nothing written outside it.
stage="$WORK_DIR/stage"
cmake --install "$deb_folder" --prefix "$stage" >"$WORK_DIR/stage.log" 2>&1 ||
  fail "cmake --install into $stage failed: $(tail -n 20 "$WORK_DIR/stage.log")"
staged="$(cd "$stage" && find . ! -type d | sed 's/^\./\/usr/' | sort)"
[[ "$staged" == "$(printf '%s\n' "${package_files[@]}")" ]] ||
  fail "cmake --install gave other files than the package:"$'\n'"$(diff <(printf '%s\n' "${package_files[@]}") <(echo "$staged"))"
outside="$(grep -v "^$stage/" "$deb_folder/install_manifest.txt")"
[[ -z "$outside" ]] || fail "cmake --install wrote outside the prefix: $outside"

# ---- Install ---------------------------------------------------------------------------------

# Folders of the package that exist without it: they may stay after the removal.
declare -A dir_before=()
for dir in "${package_dirs[@]}"; do
  [[ -d "$dir" ]] && dir_before[$dir]=1
done

INSTALLED_BY_US=1
log "installing the package"
apt_as_root install "$DEB" >"$WORK_DIR/install.log" 2>&1 || fail "apt-get install failed: $(tail -n 30 "$WORK_DIR/install.log")"
[[ "$(package_state)" == installed ]] || fail "after apt-get install the package is $(package_state)"
[[ "$(dpkg-query -W -f='${Version}' blastboard)" == "$version" ]] || fail "the installed version is not $version"
for path in "${EXPECTED_FILES[@]}"; do
  [[ -f "$path" ]] || fail "$path is not installed"
done

# ---- Play: the command typed in any folder, then the menu entry's command line ---------------

anywhere="$(mktemp -d "$WORK_DIR/anywhere.XXXXXX")"  # no media/ here
run_from "$anywhere" "$USER_PATH" blastboard
installed_game_plays "the blastboard command"

exec_line="$(desktop_key Exec)"
[[ -n "$exec_line" ]] || fail "the menu entry has no Exec line"
[[ "$(desktop_key Icon)" == "$APP_ID" ]] || fail "the menu entry's icon is not $APP_ID"
for size in 48 64 128 256; do
  [[ -f "/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png" ]] || fail "no installed ${size}x${size} icon $APP_ID"
done
exec_line="$(sed -E 's/ ?%[fFuUdDnNickvm]//g' <<<"$exec_line")"  # field codes: no file is opened
elsewhere="$(mktemp -d "$WORK_DIR/elsewhere.XXXXXX")"
run_from "$elsewhere" "$MENU_PATH" "$exec_line"
installed_game_plays "the menu entry ($exec_line)"

# ---- Remove ----------------------------------------------------------------------------------

log "removing the package"
apt_as_root purge blastboard >"$WORK_DIR/purge.log" 2>&1 || fail "apt-get purge failed: $(tail -n 30 "$WORK_DIR/purge.log")"
[[ "$(package_state)" == not-installed ]] || fail "after apt-get purge the package is $(package_state)"
INSTALLED_BY_US=0
if listed="$(dpkg -L blastboard 2>&1)"; then fail "dpkg -L still lists the package: $listed"; fi
for path in "${package_files[@]}"; do
  [[ ! -e "$path" && ! -L "$path" ]] || fail "$path is left after the removal"
done
for dir in "${package_dirs[@]}"; do
  [[ -n "${dir_before[$dir]:-}" || ! -e "$dir" ]] || fail "folder $dir is left after the removal"
done
