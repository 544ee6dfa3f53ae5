# test_desktops.sh -- one list of scenarios over the desktops: X11 on Xvfb, and on a headless sway at 144 Hz the game through Xwayland and on SDL's Wayland driver.
#
# Run as `bash test_desktops.sh <game> <repo-root> xvfb|xwayland|wayland`. Each scenario says on
# which desktops it runs: one that cannot differ between them runs where it can (the X11 desktop
# has tests of its own for the rest: test_prompt, test_bombs, test_pause, test_escape, test_close,
# test_match_rates).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

DESKTOP="${3:?usage: bash test_desktops.sh <game> <repo-root> xvfb|xwayland|wayland}"

# The prompt, 1:1: the grey panel exactly 639 x 479 at the window's corner, on a window of
# 1280 x 720; on sway (its default layout tiles windows) the window floats at its own size.
scenario_prompt() {
  start_game
  wait_first_frame
  showing_prompt || fail "the game did not open on the prompt: $(screen_summary)"
  if [[ "$DESKTOP_KIND" != x11 ]]; then
    local view
    view="$(sway_views | awk -v id="$WID" '$1 == id { print $6 "x" $7; exit }')"
    [[ "$view" == "${CLIENT_WIDTH}x$CLIENT_HEIGHT" ]] || fail "the window is $view on the screen, expected ${CLIENT_WIDTH}x$CLIENT_HEIGHT"
    swaymsg -t get_tree | grep -q '"type": "floating_con"' || fail "sway tiled the game's window"
    # No screen-saver service on this desktop's bus: on Wayland the compositor's idle inhibitor.
    [[ "$DESKTOP_KIND" == xwayland ]] || sway_idle_inhibited "$WID" ||
      fail "the game does not hold off the screen's idling"
  fi
  # Grey and the text's white fill the panel; its last column and row are grey, the next black.
  local grey white edges
  grey="$(count_colour 0 0 700 540 "$PROMPT_GREY")"
  white="$(count_colour 0 0 700 540 "$WHITE_CELL")"
  ((grey + white == 639 * 479)) || fail "$grey grey and $white white pixels, expected the panel's 639 x 479"
  edges="$(count_colour 638 0 1 479 "$PROMPT_GREY") $(count_colour 0 478 639 1 "$PROMPT_GREY")"
  edges+=" $(count_colour 639 0 1 480 "$BLACK") $(count_colour 0 479 640 1 "$BLACK")"
  [[ "$edges" == "479 639 480 640" ]] ||
    fail "the panel's edges: grey in its last column and row, black beyond, counted $edges, expected 479 639 480 640"
  log "prompt: panel 639 x 479, 1:1"
}

# No keyboard on the seat at all: the prompt shows all the same (the compositor activates the
# window), and the close button ends the game.
scenario_prompt_without_keyboard() {
  SEAT_KEYBOARD=0
  start_game
  wait_first_frame
  showing_prompt || fail "no keyboard on the seat: the game did not open on the prompt: $(screen_summary)"
  close_window || fail "could not close window $WID"
  wait_game_exit 60
  ((GAME_STATUS == 0)) || fail "close with no keyboard on the seat: exit status $GAME_STATUS, expected 0"
  SEAT_KEYBOARD=1
  log "the prompt with no keyboard on the seat"
}

# Another window has the focus: a held key moves nothing; back in focus, it moves the cursor.
scenario_still_unfocused() {
  local before after
  wait_cursors_still
  before="$(cursors_now)"
  spawn_focus_thief
  activate "$THIEF_WID"
  key_hold Down 1.5  # goes to the other window: the game must not see it either way
  after="$(cursors_now)"
  [[ "$after" == "$before" ]] || fail "the cursor moved while another window had the focus: $before -> $after"
  activate_game
  key_hold Down 0.3
  wait_for "$WAIT_SECONDS" "player 1's cursor to move with the focus back" cursors_not "$before"
  log "still while another window has the focus"
}

scenario_escape() {
  key_tap Escape
  wait_game_exit
  ((GAME_STATUS == 0)) || fail "Escape: exit status $GAME_STATUS, expected 0"
  wait_for "$WAIT_SECONDS" "the window to be gone" game_window_gone
  log "Escape ends the game with 0"
}

scenario_close() {
  start_game
  wait_first_frame
  close_window || fail "could not close window $WID"
  wait_for 10 "the window to go after the close" game_window_gone
  wait_game_exit 60
  ((GAME_STATUS == 0)) || fail "close: exit status $GAME_STATUS, expected 0"
  log "the close button ends the game with 0"
}

# The compositor ends under the game: one line and a non-zero status, no hang.
scenario_compositor_gone() {
  start_game
  wait_first_frame
  stop_sway
  wait_game_exit 30
  ((GAME_STATUS != 0)) || fail "the compositor gone: exit status 0, expected a failure"
  # The game's own lines (libdecor may have spoken at the start: without a plugin, which Debian
  # recommends beside it, it says so in two lines).
  local lines
  lines="$(grep -c '^blastboard: ' "$GAME_RUN_DIR/stderr")"
  ((lines == 1)) && tail -n 1 "$GAME_RUN_DIR/stderr" | grep -q '^blastboard: the Wayland compositor has gone' ||
    fail "the compositor gone: expected one line from the game, stderr: $(head -c 2000 "$GAME_RUN_DIR/stderr")"
  log "the compositor gone: status $GAME_STATUS, $(grep '^blastboard: ' "$GAME_RUN_DIR/stderr")"
}

case "$DESKTOP" in
  xvfb)
    # The X11 desktop's own tests cover the rest; here what reads the same on all three.
    start_desktop
    scenario_prompt
    start_match
    scenario_still_unfocused
    scenario_escape
    ;;
  xwayland | wayland)
    start_sway_desktop "$DESKTOP"
    if [[ "$DESKTOP" == wayland ]]; then scenario_prompt_without_keyboard; fi
    scenario_prompt
    scenario_blasts
    scenario_still_unfocused
    scenario_escape
    scenario_close
    check_match_length "$SWAY_RATE"
    if [[ "$DESKTOP" == wayland ]]; then scenario_compositor_gone; fi
    ;;
  *) fail "no desktop $DESKTOP (xvfb, xwayland or wayland)" ;;
esac
