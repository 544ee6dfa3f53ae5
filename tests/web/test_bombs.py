# test_bombs.py -- keys by place: on a US and a French layout each player drops and lights a bomb in a corner (it shows, blasts, paints, scores) and steers with the keys at the places of W and A.
#
# Keys are sent with their place (KeyboardEvent.code) and with what the layout types (key): on
# the French layout the place of Z types "w", of W "z", of Q "a", of A "q". A game that read
# what a key types would move player 2 instead of dropping, or move it with the place of Q.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from webtest import WebTest  # noqa: E402
from screen import expected_letters, plus_cells  # noqa: E402

LAYOUTS = ["us", "fr"]


def play(test, page, layout):
    page.start_match()
    picture = page.screenshot()
    zero = picture.left_score()
    if not any("#" in row for row in zero):
        test.fail("%s: no score drawn at (0,360)" % layout)
    if picture.right_score() != zero:
        test.fail("%s: the two scores differ at the start" % layout)

    # Player 1 (K drops, L lights) on cell 0,0; the blast paints the cell and its on-board
    # neighbours.
    page.key_tap("KeyK", layout)
    page.wait_letters("%s: player 1's bomb on cell 0,0" % layout, expected_letters("W", ("1", 0, 0)))
    page.key_tap("KeyL", layout)
    red = plus_cells("R", 0, 0)
    page.wait_letters("%s: player 1's blast" % layout, expected_letters("W", *red))
    three = page.picture.left_score()
    if three == zero:
        test.fail("%s: player 1's score did not change after painting 3 cells" % layout)
    if page.picture.right_score() != zero:
        test.fail("%s: player 2's score changed after player 1's blast" % layout)

    # Player 2 (the places of Z and X) on cell 31,21.
    page.key_tap("KeyZ", layout)
    page.wait_letters("%s: player 2's bomb on cell 31,21" % layout, expected_letters("W", *red, ("2", 31, 21)))
    page.key_tap("KeyX", layout)
    blue = plus_cells("B", 31, 21)
    page.wait_letters("%s: player 2's blast" % layout, expected_letters("W", *red, *blue))
    if page.picture.right_score() != three:
        test.fail("%s: player 2's score does not read like player 1's after 3 cells each:\n%s" % (
            layout, "\n".join(page.picture.right_score())))
    if page.picture.left_score() != three:
        test.fail("%s: player 1's score changed after player 2's blast" % layout)

    # Steering by place: the place of Q (which types "a" on the French layout) moves no one.
    page.key_tap("KeyQ", layout, seconds=0.1)
    page.wait_animation_frames(30)
    cursors = page.screenshot().cursor_cells()
    if cursors != [(0, 0), (31, 21)]:
        test.fail("%s: the place of Q moved a cursor: cursors on %s" % (layout, cursors))
    # The places of W and A move player 2 up, then left. Each key is held until the move shows: a
    # key pressed and let go within the ten frames a cursor waits after a move does nothing, and
    # a slow page may show the last move only some frames after it was made (how far a key moves
    # the cursor depends on how long it is held in frames: only the direction counts).
    for code, moved in (("KeyW", lambda c, r: c == 31 and r < 21), ("KeyA", lambda c, r: c < 31 and r < 21)):
        def player2_moved():
            cells = page.screenshot().cursor_cells()
            return len(cells) == 2 and cells[0] == (0, 0) and moved(*cells[1]), "cursors on %s" % cells
        page.tab.key_down(code, layout)
        try:
            test.wait_for("%s: the key at the place of %s to move player 2" % (layout, code[3]), player2_moved)
        finally:
            page.tab.key_up(code, layout)
    if page.picture.board_letters() != expected_letters("W", *red, *blue):
        test.fail("%s: the board changed while player 2 moved" % layout)


def body(test):
    test.serve()
    test.start_browser()
    for layout in LAYOUTS:
        test.log("case: %s layout" % layout)
        page = test.open_game()
        play(test, page, layout)
        # Closing the tab ends its game and lets the next case's tab start one.
        page.close()


WebTest().run(body)
