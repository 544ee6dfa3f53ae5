# test_touch.py -- two players on one touch screen: on a phone and a tablet, each held both ways, the twelve on-screen controls are found by their accessible names, all in view, none over the picture, each at least 44 CSS pixels, player 1's left of player 2's; a tap starts the match; both players move, drop and light at once with a finger each and the blasts paint as from keys; a finger sliding from left to up turns the cursor without being lifted; a cancelled touch lets its key go; a touch on no control moves nothing; a double tap does not zoom; a click on a control, as a screen reader gives it, taps its key; a page used with keyboard and mouse shows no controls.
#
# Chromium emulates the touch screens (the DevTools protocol's touch events, several points at
# once) and takes the pictures at the scale that gives the canvas's own pixels. Firefox plays one
# two-finger scenario with WebDriver's touch pointers in its real window, whose page shows the
# controls from the first touch as a laptop's would.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from webtest import CONTROL_NAMES, WebTest  # noqa: E402
from screen import BOARD_COLUMNS, BOARD_ROWS, expected_letters, plus_cells  # noqa: E402

# A phone and a tablet, in landscape and in portrait (CSS pixels).
SIZES = [(915, 412), (412, 915), (1180, 820), (820, 1180)]
MIN_CONTROL = 44


def centre(box):
    return (box[0] + box[2] / 2, box[1] + box[3] / 2)


def overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


class Match:
    """What the board should show: the cells painted so far, and where each cursor stands."""

    def __init__(self, test, page):
        self.test = test
        self.page = page
        self.painted = {}  # (column, row) -> letter

    def letters(self, *extra):
        return expected_letters("W", *[(letter, c, r) for (c, r), letter in self.painted.items()], *extra)

    def cursors(self):
        """Player 1's cursor and player 2's; player 1 stays in the top rows and player 2 in the
        bottom ones, so the cursors read in row order are the players in order."""
        cells = self.page.screenshot().cursor_cells()
        if len(cells) != 2:
            self.test.fail("cursors on %s, expected two" % cells)
        return cells

    def hold(self, what, fingers, condition):
        """Puts FINGERS down, waits until CONDITION(cursors) holds, and lifts them."""
        self.page.touch(fingers)
        try:
            def seen():
                cells = self.page.screenshot().cursor_cells()
                return len(cells) == 2 and condition(*cells), "cursors on %s" % cells
            self.test.wait_for(what, seen)
        finally:
            self.page.touch({})

    def both_play(self, boxes, where):
        """Player 1 moves right while player 2 moves left; both drop a bomb at once, then both light
        theirs: each blast paints as the keys' would."""
        (c1, r1), (c2, r2) = self.cursors()
        self.hold("%s: player 1 right and player 2 left at once" % where,
                  {1: centre(boxes["Player 1 right"]), 2: centre(boxes["Player 2 left"])},
                  lambda p1, p2: p1[1] == r1 and p1[0] > c1 and p2[1] == r2 and p2[0] < c2)
        # On a loaded machine a step may still come after the fingers were seen to lift: where
        # the cursors stand once more frames have passed than a step waits.
        self.page.wait_animation_frames(15)
        one, two = self.cursors()
        self.page.touch({3: centre(boxes["Player 1 drop"]), 4: centre(boxes["Player 2 drop"])})
        try:
            self.page.wait_letters("%s: both bombs dropped at once" % where,
                                   self.letters(("1",) + one, ("2",) + two))
        finally:
            self.page.touch({})
        self.page.touch({5: centre(boxes["Player 1 light"]), 6: centre(boxes["Player 2 light"])})
        try:
            for letter, column, row in plus_cells("R", *one) + plus_cells("B", *two):
                self.painted[(column, row)] = letter
            self.page.wait_letters("%s: both blasts" % where, self.letters())
        finally:
            self.page.touch({})


def check_layout(test, page, width, height):
    """The twelve controls by name, in view, at least MIN_CONTROL across, none over the picture,
    player 1's on the left of player 2's; the whole picture in view."""
    boxes = page.control_boxes()
    canvas = page.canvas_rect()
    where = "%dx%d" % (width, height)
    test.check(canvas is not None and canvas[0] >= 0 and canvas[1] >= 0 and canvas[0] + canvas[2] <= width + 0.01
               and canvas[1] + canvas[3] <= height + 0.01, "%s: the picture at %s is not wholly in view" % (where, canvas))
    for name in CONTROL_NAMES:
        box = boxes[name]
        if not test.check(box is not None, "%s: no control named %r" % (where, name)):
            continue
        x, y, w, h = box
        test.check(x >= 0 and y >= 0 and x + w <= width + 0.01 and y + h <= height + 0.01,
                   "%s: %r at %s is not wholly in view" % (where, name, box))
        test.check(w >= MIN_CONTROL and h >= MIN_CONTROL, "%s: %r is %gx%g CSS pixels" % (where, name, w, h))
        test.check(canvas is None or not overlaps(box, canvas), "%s: %r at %s lies over the picture at %s" % (
            where, name, box, canvas))
    if all(boxes.values()):
        right1 = max(boxes[n][0] + boxes[n][2] for n in CONTROL_NAMES if n.startswith("Player 1"))
        left2 = min(boxes[n][0] for n in CONTROL_NAMES if n.startswith("Player 2"))
        test.check(right1 <= left2, "%s: player 1's controls reach x %g, player 2's begin at x %g" % (where, right1, left2))
    return boxes


def keys_seen(page, code):
    """The key events the page saw for the key at place CODE, in order: 'keydown' or 'keyup'."""
    return [kind for kind, seen, _ in page.probe()["keys"] if seen == code]


def play_size(test, page, match, width, height, first):
    where = "%dx%d" % (width, height)
    test.log("case: %s" % where)
    page.tab.emulate_touch(width, height)
    test.wait_for("%s: the page laid out for its size" % where, lambda: page.tab.evaluate(
        "innerWidth == %d && innerHeight == %d" % (width, height)))
    page.wait_animation_frames(2)
    boxes = check_layout(test, page, width, height)
    if not all(boxes.values()):
        test.fail("%s: controls missing, cannot play" % where)

    if first:
        # A tap anywhere is the prompt's any key.
        page.wait_picture("the prompt", lambda p: p.showing_prompt())
        canvas = page.canvas_rect()
        page.touch({1: (canvas[0] + canvas[2] * 0.3, canvas[1] + canvas[3] * 0.3)})
        page.touch({})
        page.wait_picture("the match after a tap on the prompt", lambda p: p.showing_board())
        test.wait_for("the whole screen, which the first tap asks for", lambda: page.tab.evaluate(
            "document.fullscreenElement === document.documentElement"))
        # A touch on no control moves no one and ends nothing.
        before = match.cursors()
        page.touch({1: centre(page.canvas_rect())})
        page.wait_animation_frames(20)
        page.touch({})
        page.wait_animation_frames(20)
        test.check(match.cursors() == before and page.picture.board_letters() == match.letters()
                   and page.state() == "running", "a touch on the board changed the match: cursors %s, state %s" % (
                       page.picture.cursor_cells(), page.state()))

    match.both_play(boxes, where)

    # Player 2 slides a finger from left round to up: the cursor turns without the finger lifted.
    (c1, r1), (c2, r2) = match.cursors()
    left, up = centre(boxes["Player 2 left"]), centre(boxes["Player 2 up"])
    page.touch({7: left})
    try:
        test.wait_for("%s: player 2 moving left" % where, lambda: (
            page.screenshot().cursor_cells()[1][0] < c2, "cursors on %s" % page.picture.cursor_cells()))
        turned = page.picture.cursor_cells()[1]
        # Round the pad's corner between the two, as a thumb goes.
        page.touch({7: (left[0], up[1])})
        page.touch({7: up})
        test.wait_for("%s: player 2 turned up without lifting" % where, lambda: (
            page.screenshot().cursor_cells()[1][1] < turned[1], "cursors on %s" % page.picture.cursor_cells()))
        test.check(keys_seen(page, "KeyA")[-1:] == ["keyup"] and keys_seen(page, "KeyW")[-1:] == ["keydown"],
                   "%s: while the finger is on up, the page saw A %s and W %s" % (
                       where, keys_seen(page, "KeyA"), keys_seen(page, "KeyW")))
    finally:
        page.touch({})

    # Player 1 holds down, and the browser cancels the touch: down is let go, the cursor stops.
    (c1, r1), _ = match.cursors()
    page.touch({8: centre(boxes["Player 1 down"])})
    test.wait_for("%s: player 1 moving down" % where, lambda: (
        page.screenshot().cursor_cells()[0][1] > r1, "cursors on %s" % page.picture.cursor_cells()))
    page.tab.touch_cancel()
    page.fingers = {}
    test.wait_for("%s: the page to let the cancelled down key go" % where, lambda: (
        keys_seen(page, "ArrowDown")[-1:] == ["keyup"], keys_seen(page, "ArrowDown")))
    page.wait_animation_frames(3)
    stopped = match.cursors()
    page.wait_animation_frames(30)  # more than the ten frames between two steps
    test.check(match.cursors() == stopped, "%s: player 1 went on from %s to %s after the cancelled touch" % (
        where, stopped, page.picture.cursor_cells()))

    # A double tap on the picture neither zooms nor scrolls the page (a page laid out wider than
    # the screen would be shown zoomed out, and zoomed in by the double tap).
    point = centre(page.canvas_rect())
    view = "[visualViewport.scale, scrollX, scrollY, visualViewport.offsetLeft, visualViewport.offsetTop]"
    before = page.tab.evaluate(view)
    for _ in range(2):
        page.touch({9: point})
        page.touch({})
    page.wait_animation_frames(30)
    after = page.tab.evaluate(view)
    test.check(before == after == [1, 0, 0, 0, 0], "%s: the view's scale and scroll were %s, after a double tap %s" % (
        where, before, after))
    test.check(page.screenshot().board_letters() == match.letters(), "%s: the board changed after the double tap:\n%s" % (
        where, "\n".join(page.picture.board_letters())))


def chromium(test):
    # A page used with keyboard and mouse: no control shown, not after a click either.
    page = test.open_game()
    page.wait_first_frame()
    boxes = page.control_boxes()
    shown = [name for name, box in boxes.items() if box is not None]
    test.check(not shown, "the keyboard-only page shows controls: %s" % shown)
    rect = page.canvas_rect()
    test.check(rect is not None and rect[2:] == [1280, 720], "the keyboard-only page's picture is at %s" % rect)
    page.close()

    tab = test.browser.new_tab()
    tab.emulate_touch(*SIZES[0])
    page = test.open_game(focus=False, tab=tab)
    page.scaled = True
    match = Match(test, page)
    for index, (width, height) in enumerate(SIZES):
        play_size(test, page, match, width, height, first=index == 0)
    test.check(page.state() == "running", "the game's state is %s after the touches" % page.state())

    # A control pressed as a screen reader presses it (a click on the element) taps its key.
    before = len(keys_seen(page, "KeyK"))
    page.tab.evaluate("document.querySelector('[aria-label=\"Player 1 drop\"]').click()")
    test.wait_for("the page to tap K for a click on player 1's drop", lambda: (
        keys_seen(page, "KeyK")[before:] == ["keydown", "keyup"], keys_seen(page, "KeyK")[before:]))


def firefox(test):
    # Its page is a desktop's: the controls show from the first touch, which also starts the match.
    page = test.open_game()
    page.wait_picture("the prompt", lambda p: p.showing_prompt())
    shown = [name for name, box in page.control_boxes().items() if box is not None]
    test.check(not shown, "controls shown before any touch: %s" % shown)
    canvas = page.canvas_rect()
    page.touch({1: (canvas[0] + 300, canvas[1] + 300)})
    page.touch({})
    test.wait_for("the controls after the first touch", lambda: all(page.control_boxes().values()))
    # The first tap asks for the whole screen, which Firefox gives: the page is laid out again,
    # the picture at scale 1 beside the controls (its pixels read exactly).
    test.wait_for("the page in full screen", lambda: page.tab.evaluate(
        "document.fullscreenElement === document.documentElement && innerWidth == screen.width"))
    page.wait_animation_frames(5)
    page.wait_picture("the match after a tap on the prompt", lambda p: p.showing_board())
    boxes = check_layout(test, page, *page.tab.evaluate("[innerWidth, innerHeight]"))
    Match(test, page).both_play(boxes, "Firefox")


def body(test):
    test.serve()
    test.start_browser()
    if test.engine == "chromium":
        chromium(test)
    elif test.skip_unless(test.engine == "firefox", "the two-finger match", "touch is played in Chromium and Firefox"):
        firefox(test)


WebTest().run(body)
