# linux_tarball.sh -- the Linux tarball in a bare Debian 11 root: the tarball under test, the root, the tarball unpacked where a player might, and the game started inside the root as a player.
#
# The root is Debian 11 (glibc 2.31) made by debootstrap --variant=minbase with only the X11 and
# Wayland client libraries (and EGL and GL, below) added (tools/debian-root.sh; cached, keyed, made once by whichever
# test comes first). The game runs in it as an unprivileged user (nobody, as the sway desktop's
# user), in a mount namespace of its own with the machine's /tmp bound at /tmp: the test's work
# folder, the unpacked tarball, the runtime folders and sway's socket lie there, at the same
# paths inside and out; the X server is reached through its abstract socket.
#
# Not sourced by lib.sh: a test of the tarball sources it after lib.sh.

source "$REPO_ROOT/tools/debian-root.sh"

# Only what every X11 and Wayland desktop has: the client libraries SDL links or loads, and EGL
# and GL with Mesa's drivers, which every Wayland compositor stands on: SDL 2.26 makes each
# Wayland window an EGL surface (loading GL first), even one whose pictures the game hands over
# itself.
TEST_ROOT_SUITE=bullseye
TEST_ROOT_PACKAGES=(libx11-6 libx11-xcb1 libxext6 libxcursor1 libxi6 libxfixes3 libxrandr2
  libxrender1 libxss1 libxxf86vm1 libxinerama1 libxkbcommon0 libwayland-client0
  libwayland-cursor0 libwayland-egl1 libegl1 libegl-mesa0 libgl1 libgl1-mesa-dri)
TEST_ROOT=""
TARBALL=""
PLAYER_UID=65534  # nobody
PLAYER_GID=65534
PLAYER_HOME=""    # the player's home folder, under the work folder
PLAYER_ENV=()     # the environment the game starts with (beside the launcher's own)

# tarball_under_test: sets TARBALL: the one tools/test built for this run
# (BLASTBOARD_TEST_LINUX_TARBALL), else one built here from the work tree by tools/package-linux
# (a few minutes the first time on a machine, for the build root and the libraries).
tarball_under_test() {
  if [[ -n "${BLASTBOARD_TEST_LINUX_TARBALL:-}" ]]; then
    TARBALL="$BLASTBOARD_TEST_LINUX_TARBALL"
    log "the tarball built by tools/package-linux for this run: $TARBALL"
  else
    log "building the tarball"
    "$REPO_ROOT/tools/package-linux" "$WORK_DIR/pkg" >"$WORK_DIR/package.log" 2>&1 ||
      fail "tools/package-linux failed: $(tail -n 30 "$WORK_DIR/package.log")"
    TARBALL="$(tail -n 1 "$WORK_DIR/package.log")"
  fi
  local version
  version="$(sed -n 's/^project(blastboard VERSION \([0-9.]*\).*/\1/p' "$REPO_ROOT/CMakeLists.txt")"
  [[ "${TARBALL##*/}" == "blastboard-$version-linux-x86_64.tar.gz" && -f "$TARBALL" ]] ||
    fail "no tarball blastboard-$version-linux-x86_64.tar.gz: '$TARBALL'"
}

# start_test_root: makes the bare Debian 11 root if it is not cached yet (sets TEST_ROOT), and a
# home folder for the player.
start_test_root() {
  ((EUID == 0)) || fail "the game runs in a Debian 11 root: the test needs root (chroot)"
  TEST_ROOT="$(root_make test "$TEST_ROOT_SUITE" "${TEST_ROOT_PACKAGES[@]}" 2>"$WORK_DIR/root.log")" ||
    fail "cannot make the Debian 11 root: $(tail -n 20 "$WORK_DIR/root.log")"
  chmod 0711 "$WORK_DIR"  # the player passes through to its own folders only
  PLAYER_HOME="$WORK_DIR/home"
  mkdir -p -m 0700 "$PLAYER_HOME" && chown "$PLAYER_UID:$PLAYER_GID" "$PLAYER_HOME" ||
    fail "cannot make the player's home folder"
  log "Debian 11 root: $TEST_ROOT"
}

# unpack_tarball FOLDER: unpacks TARBALL into FOLDER (new), readable by the player, and points
# GAME at its program and GAME_FOLDER at a folder outside it (the game must find its files by
# itself). Prints nothing; sets UNPACKED to the tarball's top folder.
unpack_tarball() {
  mkdir -p "$1" || fail "cannot make $1"
  tar -xzf "$TARBALL" -C "$1" || fail "cannot unpack $TARBALL into $1"
  UNPACKED="$(find "$1" -mindepth 1 -maxdepth 1 -type d)"
  [[ -n "$UNPACKED" && "$UNPACKED" != *$'\n'* && -x "$UNPACKED/blastboard" ]] ||
    fail "expected one folder with the program in the tarball, found: ${UNPACKED:-nothing}"
  chmod -R a+rX "$1"
  GAME="$UNPACKED/blastboard"
  GAME_FOLDER="$PLAYER_HOME"
  log "unpacked into $UNPACKED"
}

# in_test_root COMMAND...: COMMAND inside the Debian 11 root as the player, in PLAYER_ENV only
# (the Xvfb desktop's DISPLAY, or sway's environment). In a subshell (started with &, say) the
# command takes the subshell's place: its pid is the program's. The game's runner (GAME_RUNNER).
in_test_root() {
  root_run "$TEST_ROOT" --bind /tmp /tmp -- setpriv --reuid="$PLAYER_UID" --regid="$PLAYER_GID" \
    --clear-groups env -i "${PLAYER_ENV[@]}" "$@"
}

# game_folder_inside: the game's working folder as the game sees it inside the root (the
# machine names it through the root's folder).
game_folder_inside() {
  local folder
  folder="$(readlink "/proc/$GAME_PID/cwd")"
  echo "${folder#"$TEST_ROOT"}"
}

# play_in_test_root: from now on start_game and launch_game start the game inside the root as
# the player, on the desktop started last (Xvfb, or sway: its environment).
play_in_test_root() {
  if [[ "$DESKTOP_KIND" == x11 ]]; then
    PLAYER_ENV=(PATH=/usr/local/bin:/usr/bin:/bin HOME="$PLAYER_HOME" DISPLAY="$DISPLAY" "$TEST_MARK")
  else
    PLAYER_ENV=("${SWAY_ENV[@]}" HOME="$PLAYER_HOME")
    PLAYER_UID="$SWAY_UID" PLAYER_GID="$SWAY_GID"
  fi
  GAME_RUNNER=(in_test_root)
  # launch_game gives the run's runtime folder to the desktop's user.
  SWAY_UID="$PLAYER_UID" SWAY_GID="$PLAYER_GID"
}
