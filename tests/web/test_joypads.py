# test_joypads.py -- two stand-in pads (navigator.getGamepads, standard mapping) steer players 1 and 2 with their main sticks past the 35 % dead zone; the stick inside the zone, the d-pad, the other stick and the other buttons do nothing, as on the desktop; pads the browser shows only after the start steer too.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from webtest import WebTest  # noqa: E402
from screen import expected_letters  # noqa: E402

UP, DOWN, LEFT, RIGHT = 12, 13, 14, 15  # the standard mapping's d-pad buttons

# Each case: a name, then for pad 1 and pad 2 ([axes 0..3], [pressed buttons]), and how each
# player's cursor (column, row) must change: a direction (dc, dr) it moves in, or None for
# staying put over several of the cursor's repeat waits.
CASES = [
    ("sticks inside the dead zone", ([0.30, 0, 0, 0], []), ([-0.30, 0.30, 0, 0], []), None, None),
    ("sticks past the dead zone", ([0.40, 0, 0, 0], []), ([0, -0.40, 0, 0], []), (1, 0), (0, -1)),
    ("diagonal, only one axis past the zone", ([0.30, 0.60, 0, 0], []), ([-0.60, -0.30, 0, 0], []), (0, 1), (-1, 0)),
    # The d-pad is buttons, like a desktop pad's hat: the game reads only the main stick.
    ("d-pads", ([0, 0, 0, 0], [DOWN, RIGHT]), ([0, 0, 0, 0], [LEFT, UP]), None, None),
    ("sticks past the zone the other way", ([0, 0.90, 0, 0], []), ([-0.90, 0, 0, 0], []), (0, 1), (-1, 0)),
    ("other stick, triggers and face buttons", ([0, 0, 1, 1], [0, 1, 6, 7]), ([0, 0, -1, -1], [2, 3, 4, 5]), None, None),
]
STILL_FRAMES = 45  # four of a cursor's repeat waits (11 frames)


def set_pads(page, pad1, pad2):
    for index, (axes, buttons) in enumerate((pad1, pad2)):
        page.tab.evaluate("window.__pads.set(%d, %s, %s)" % (index, axes, buttons))


def moved(before, after, direction):
    """AFTER lies from BEFORE in DIRECTION (dc, dr): some steps that way and none across it."""
    dc, dr = direction
    steps_c, steps_r = after[0] - before[0], after[1] - before[1]
    if (steps_c, steps_r) == (0, 0):
        return False
    return (steps_c * dc >= 0 and steps_r * dr >= 0 and (dc != 0 or steps_c == 0) and (dr != 0 or steps_r == 0))


def pads_appear_later(test):
    """A browser shows a page a pad only once a button is pressed on it: the pads appear in
    the match, one after the other, and then steer their players."""
    test.log("case: pads that appear in the match")
    page = test.open_game(scripts=("probe.js", "gamepads.js"), sources=("window.__pads.hideAll();",))
    page.start_match()
    set_pads(page, ([0.9, 0, 0, 0], []), ([-0.9, 0, 0, 0], []))
    page.wait_animation_frames(STILL_FRAMES)
    cells = page.screenshot().cursor_cells()
    if cells != [(0, 0), (31, 21)]:
        test.fail("pads not yet shown by the browser moved the cursors: %s" % cells)
    # Each pad appears at rest (a button pressed and let go on it), then its stick is pushed.
    set_pads(page, ([0, 0, 0, 0], []), ([0, 0, 0, 0], []))
    for index, expected in ((0, lambda cells: cells[0][0] > 0 and cells[1] == (31, 21)),
                            (1, lambda cells: cells[0][0] > 0 and cells[1][0] < 31)):
        page.tab.evaluate("window.__pads.connect(%d)" % index)
        page.wait_animation_frames(2)
        page.tab.evaluate("window.__pads.set(%d, [%s, 0, 0, 0], [])" % (index, 0.9 if index == 0 else -0.9))

        def moving():
            cells = page.screenshot().cursor_cells()
            return len(cells) == 2 and cells[0][1] == 0 and cells[1][1] == 21 and expected(cells), "cursors on %s" % cells
        test.wait_for("pad %d, once shown, to steer player %d" % (index + 1, index + 1), moving)
    page.tab.close()


def body(test):
    test.serve()
    test.start_browser()
    pads_appear_later(test)
    page = test.open_game(scripts=("probe.js", "gamepads.js"))
    page.start_match()
    picture = page.screenshot()
    cursors = picture.cursor_cells()
    if cursors != [(0, 0), (31, 21)]:
        test.fail("cursors on %s at the start" % cursors)
    # The cases move player 1 only right and down, player 2 only left and up, away from their
    # corners: every move they ask for is open.
    positions = [(0, 0), (31, 21)]
    for name, pad1, pad2, expect1, expect2 in CASES:
        test.log("case: %s" % name)
        set_pads(page, pad1, pad2)
        if expect1 is None and expect2 is None:
            page.wait_animation_frames(STILL_FRAMES)
            cells = page.screenshot().cursor_cells()
            test.check(sorted(cells) == sorted(positions), "%s: cursors went from %s to %s" % (name, positions, cells))
        else:
            def both_moved():
                cells = page.screenshot().cursor_cells()
                if len(cells) != 2:
                    return False, "cursors on %s" % cells
                # Player 1's cursor is the one nearer the top-left corner.
                one, two = sorted(cells, key=lambda c: c[0] + c[1])
                return (moved(positions[0], one, expect1) and moved(positions[1], two, expect2),
                        "cursors on %s, were on %s" % (cells, positions))
            test.wait_for("%s: both cursors to move" % name, both_moved)
        set_pads(page, ([0, 0, 0, 0], []), ([0, 0, 0, 0], []))
        # Once the pads are let go, the cursors stay where they have come to.
        page.wait_animation_frames(15)
        cells = page.screenshot().cursor_cells()
        page.wait_animation_frames(STILL_FRAMES)
        still = page.screenshot().cursor_cells()
        if still != cells or len(cells) != 2:
            test.fail("%s: the cursors moved on after the pads were let go: %s, then %s" % (name, cells, still))
        one, two = sorted(cells, key=lambda c: c[0] + c[1])
        positions = [one, two]
    # Pads only steer: no bomb was dropped by any button.
    letters = page.picture.board_letters()
    test.check(letters == expected_letters("W"), "the board changed under the pads:\n" + "\n".join(letters))
    reads = page.tab.evaluate("window.__pads.reads")
    test.log("the game read the pads %d times" % reads)


WebTest().run(body)
