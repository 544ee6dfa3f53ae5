# sdl3.sh -- the Linux build on SDL 3 through sdl2-compat (SDL 2's interface over SDL 3), as Fedora, Arch, SteamOS and Debian from 13 on run it: the same program, its libSDL2-2.0.so.0 found first in the prefix of tools/sdl3-deps.
#
# A test runs on SDL 3 when BLASTBOARD_E2E_SDL3 is 1 (tests/CMakeLists.txt sets it for the
# e2e_sdl3_* tests, whose fixture builds the prefix). Every start of the game then names the
# prefix's lib/ in LD_LIBRARY_PATH (game.sh), and check_sdl3_loaded proves from the process's
# memory map that sdl2-compat and SDL 3 from there are what it runs on, so that such a test can
# never pass on the system's SDL 2. Under sway the desktop user gets a copy of the libraries, as
# of the game (sway.sh).

GAME_LIBRARY_PATH=""  # the folder LD_LIBRARY_PATH names for the game; empty: the system's SDL 2

# use_sdl3: the game starts on the prefix's libraries from here on.
use_sdl3() {
  local prefix
  prefix="$("$REPO_ROOT/tools/sdl3-deps" --print-prefix 2>"$WORK_DIR/sdl3-deps.log")" ||
    fail "no SDL 3 prefix (run tools/sdl3-deps first): $(cat "$WORK_DIR/sdl3-deps.log")"
  [[ -f "$prefix/lib/libSDL3.so.0" && -f "$prefix/lib/libSDL2-2.0.so.0" ]] ||
    fail "the SDL 3 prefix $prefix has no libSDL3.so.0 and libSDL2-2.0.so.0"
  GAME_LIBRARY_PATH="$prefix/lib"
  log "on SDL 3 through sdl2-compat: $(tr '\n' ' ' <"$prefix/share/blastboard-sdl3-deps/versions.txt")"
}

# copy_sdl3_for FOLDER: the libraries copied into FOLDER/lib (readable by all), for a game
# started as another user; LD_LIBRARY_PATH names the copy from then on.
copy_sdl3_for() {
  [[ -n "$GAME_LIBRARY_PATH" && "$GAME_LIBRARY_PATH" != "$1/lib" ]] || return 0
  mkdir -p "$1/lib" && cp -P "$GAME_LIBRARY_PATH"/libSDL3.so* "$GAME_LIBRARY_PATH"/libSDL2-2.0.so* "$1/lib/" &&
    chmod -R a+rX "$1/lib" || fail "cannot copy the SDL 3 libraries for the desktop user"
  GAME_LIBRARY_PATH="$1/lib"
}

# check_sdl3_loaded: on SDL 3, the running game has mapped libSDL2-2.0.so.0 and libSDL3.so.0
# from GAME_LIBRARY_PATH, and no other libSDL2 (the system's classic SDL 2). Call it once the
# game shows its window: sdl2-compat loads SDL 3 when it is itself loaded, before main.
check_sdl3_loaded() {
  [[ -n "$GAME_LIBRARY_PATH" ]] || return 0
  local maps libraries
  maps="$(cat "/proc/$GAME_PID/maps" 2>/dev/null)" || fail "cannot read the game's memory map"
  libraries="$(awk '$6 ~ /\/libSDL[23][-.]/ { print $6 }' <<<"$maps" | sort -u)"
  grep -qxF "$(realpath "$GAME_LIBRARY_PATH/libSDL2-2.0.so.0")" <<<"$libraries" &&
    grep -qxF "$(realpath "$GAME_LIBRARY_PATH/libSDL3.so.0")" <<<"$libraries" &&
    (($(wc -l <<<"$libraries") == 2)) ||
    fail "the game runs on other SDL libraries than sdl2-compat and SDL 3 from $GAME_LIBRARY_PATH: ${libraries:-none}"
}
