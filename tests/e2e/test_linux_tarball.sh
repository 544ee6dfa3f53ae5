# test_linux_tarball.sh -- the Linux tarball played in a bare Debian 11 root (glibc 2.31, nothing but the X11 and Wayland client libraries): unpacked into a folder whose path has spaces and non-ASCII letters, started from another folder and through a symbolic link, its own files found beside it, nothing loaded beyond the C library, X11 and Wayland, a whole match of the right length, Escape.
#
# Run as `bash test_linux_tarball.sh <tarball> <repo-root> xvfb|wayland`: on the tests' Xvfb
# desktop (X11, openbox) or on the headless sway at 144 Hz (SDL's Wayland driver). On Xvfb also on
# this machine's own SDL, named by SDL_DYNAMIC_API. <tarball> is
# where tools/test builds it; the test plays BLASTBOARD_TEST_LINUX_TARBALL when tools/test names
# it, else a tarball it builds itself from the work tree (harness/linux_tarball.sh).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$HARNESS_DIR/linux_tarball.sh"

DESKTOP="${3:?usage: bash test_linux_tarball.sh <tarball> <repo-root> xvfb|wayland}"

# What the game may load, by file name (the C library's files by their sonames and, as mapped,
# by their version, libc-2.31.so): the C library's parts, the X11 client libraries (Xlib,
# its extensions, xcb and what they link: Xau, Xdmcp, libbsd, libmd), the Wayland client
# libraries (and libffi, which they link) and xkbcommon. LOADED_TOO: what SDL may also open at
# run time where the system has it (udev, for joypads), never named by the program itself.
ALLOWED_LIBRARIES='^((ld-linux-x86-64|libc|libm|libdl|libpthread|librt|libX[A-Za-z0-9]*|libxcb[-a-z0-9]*|libbsd|libmd|libwayland-(client|cursor|egl)|libxkbcommon|libffi)\.so|(ld|libc|libm|libdl|libpthread|librt)-[0-9.]+\.so$)'
LOADED_TOO='^libudev\.so'

# ---- Scenarios ---------------------------------------------------------------------------------

# The game started from the player's home folder (a terminal anywhere) runs the unpacked program
# in its own folder, and the prompt shows its words: the face beside it was found.
scenario_prompt_from_elsewhere() {
  start_game
  wait_first_frame
  showing_prompt || fail "the game did not open on the prompt: $(screen_summary)"
  local cwd white
  cwd="$(game_folder_inside)"
  [[ "$cwd" == "$UNPACKED" ]] || fail "the game runs in $cwd, not in its own folder $UNPACKED"
  white="$(count_colour 0 0 639 479 "$WHITE_CELL")"
  ((white > 0)) || fail "the prompt has no words: the face beside the program was not found"
  log "the prompt from $GAME_FOLDER, the game in its own folder, $white pixels of words"
}

# ldd lists nothing but the C library, X11 and Wayland, all found in the root; what the running
# game has mapped lies in the root and, on X11, is no more (SDL, FreeType and the C++ runtime are
# inside the program). On Wayland SDL also opens EGL and GL, and Mesa's drivers with them (with
# their own C++ runtime, LLVM's): a compositor's own libraries.
scenario_libraries() {
  local listed bad mapped
  listed="$(in_test_root ldd "$GAME" 2>&1)" || fail "ldd $GAME in the root failed: $listed"
  bad="$(awk '/not found/ { print; next } { sub(/^[ \t]*/, ""); print $1 }' <<<"$listed" |
    grep -v '^linux-vdso\.so' | xargs -rn1 basename | grep -Ev "$ALLOWED_LIBRARIES")"
  [[ -z "$bad" ]] || fail "ldd lists libraries beyond the C library, X11 and Wayland: $bad"$'\n'"$listed"
  mapped="$(awk '$6 ~ /\.so/ { print $6 }' "/proc/$GAME_PID/maps" | sort -u)"
  [[ -n "$mapped" ]] || fail "cannot read the game's mapped libraries"
  if [[ "$DESKTOP_KIND" == x11 ]]; then
    bad="$(xargs -rn1 basename <<<"$mapped" | grep -Ev "$ALLOWED_LIBRARIES" | grep -Ev "$LOADED_TOO")"
    [[ -z "$bad" ]] || fail "the running game loaded libraries beyond the C library, X11 and Wayland: $bad"
  fi
  bad="$(grep -v "^$TEST_ROOT/" <<<"$mapped")"
  [[ -z "$bad" ]] || fail "the game loaded libraries from outside the Debian 11 root: $bad"
  log "libraries: $(xargs -rn1 basename <<<"$mapped" | sed 's/\.so.*//' | sort -u | tr '\n' ' ')"
}

scenario_escape() {
  key_tap Escape
  wait_game_exit
  ((GAME_STATUS == 0)) || fail "Escape: exit status $GAME_STATUS, expected 0"
  if [[ -s "$GAME_RUN_DIR/stderr" && "$DESKTOP_KIND" != wayland ]]; then
    log "stderr: $(head -c 500 "$GAME_RUN_DIR/stderr")"
  fi
}

# Through a symbolic link in the player's ~/bin, from yet another folder: the same game, in its
# own folder, with its images.
scenario_symlink() {
  local link="$PLAYER_HOME/bin/blastboard" real="$GAME" elsewhere="$PLAYER_HOME/Documents"
  mkdir -p "$PLAYER_HOME/bin" "$elsewhere" && ln -s "$real" "$link" &&
    chown -R "$PLAYER_UID:$PLAYER_GID" "$PLAYER_HOME/bin" "$elsewhere" || fail "cannot make $link"
  GAME="$link"
  start_game -C "$elsewhere"
  GAME="$real"
  wait_first_frame
  [[ "$(game_folder_inside)" == "$UNPACKED" ]] ||
    fail "through the link the game runs in $(game_folder_inside), not in $UNPACKED"
  start_match
  wait_for "$WAIT_SECONDS" "the white board through the link" letters_are W
  [[ "$(cursor_cells | tr '\n' ' ')" == "0,0 31,21 " ]] || fail "through the link the cursors are not on their start cells"
  scenario_escape
  log "started through $link from $elsewhere"
}

# A copy of the unpacked folder with one of its own files gone plays on as the game does
# anywhere: without media/ no picture is drawn and nothing is said; without the face the words
# are missing and the game says so in one line.
# Each case: the file taken away, the board's cells then, the line expected on stderr ("" none).
MISSING_CASES=(
  "media|K|"
  "DejaVuSansMono-Bold.ttf|W|blastboard: no fixed-pitch font found; text will not be drawn"
)
scenario_missing_files() {
  local case_line file letter line copy real="$GAME" real_folder="$UNPACKED" white
  for case_line in "${MISSING_CASES[@]}"; do
    IFS='|' read -r file letter line <<<"$case_line"
    copy="$WORK_DIR/without-${file%%.*}/blastboard"
    mkdir -p "${copy%/*}" && cp -a "$real_folder" "$copy" && rm -rf "${copy:?}/$file" ||
      fail "cannot make a copy without $file"
    GAME="$copy/blastboard"
    UNPACKED="$copy"
    start_game
    wait_first_frame
    white="$(count_colour 0 0 639 479 "$WHITE_CELL")"
    if [[ "$file" == *.ttf ]]; then
      ((white == 0)) || fail "without the face: $white pixels of words on the prompt"
    else
      ((white > 0)) || fail "without media/: the prompt has no words"
    fi
    start_match_any
    wait_for "$WAIT_SECONDS" "the board without $file" letters_are "$letter"
    key_tap Escape
    wait_game_exit
    ((GAME_STATUS == 0)) || fail "without $file: Escape gave exit status $GAME_STATUS, expected 0"
    local said
    said="$(grep '^blastboard: ' "$GAME_RUN_DIR/stderr")"
    [[ "$said" == "$line" ]] || fail "without $file the game said '$said', expected '${line:-nothing}'"
    log "without $file: cells $letter, ${line:-nothing said}"
  done
  GAME="$real"
  UNPACKED="$real_folder"
}

# SDL_DYNAMIC_API names the system's SDL (this machine's, outside the root): the game runs on it,
# shows the prompt with its words, and ends on Escape.
scenario_system_sdl() {
  local runner=("${GAME_RUNNER[@]}") system_sdl
  system_sdl="$(pkg-config --variable=libdir sdl2 2>/dev/null)/libSDL2-2.0.so.0"
  [[ -f "$system_sdl" ]] || fail "no system SDL to point SDL_DYNAMIC_API at ($system_sdl; Debian package libsdl2-2.0-0)"
  GAME_RUNNER=()
  start_game SDL_DYNAMIC_API="$system_sdl"
  wait_first_frame
  showing_prompt || fail "on the system's SDL the game did not open on the prompt: $(screen_summary)"
  grep -qF "$(realpath "$system_sdl")" "/proc/$GAME_PID/maps" ||
    fail "SDL_DYNAMIC_API=$system_sdl: the game did not load the system's SDL"
  (($(count_colour 0 0 639 479 "$WHITE_CELL") > 0)) || fail "on the system's SDL the prompt has no words"
  scenario_escape
  GAME_RUNNER=("${runner[@]}")
  log "on the system's SDL through SDL_DYNAMIC_API ($system_sdl)"
}

# ---- The run -----------------------------------------------------------------------------------

tarball_under_test
GAME="$TARBALL"
start_test_root
case "$DESKTOP" in
  xvfb) start_desktop ;;
  wayland) start_sway_desktop wayland ;;
  *) fail "no desktop $DESKTOP (xvfb or wayland)" ;;
esac
# Spaces, letters beyond ASCII and a quote, as a player's folder may have.
unpack_tarball "$WORK_DIR/Spiele für zwei/l'été à deux"
play_in_test_root

scenario_prompt_from_elsewhere
scenario_libraries
scenario_blasts
scenario_escape
scenario_symlink
scenario_missing_files
if [[ "$DESKTOP" == xvfb ]]; then
  scenario_system_sdl
  check_match_length 60  # Xvfb has no refresh rate: the game's own 60 Hz
else
  check_match_length "$SWAY_RATE"
fi
