# test_prompt.py -- the page opens as the game's window and on the grey "Press AnyKey" panel; Caps Lock and the Kana and Kanji keys leave it, a letter starts the match on a white board.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from webtest import WebTest  # noqa: E402
from screen import (BLACK, BOARD_COLUMNS, BOARD_ROWS, CURSOR_COLOUR, HEIGHT, PROMPT_GREY, WHITE_CELL,  # noqa: E402
                    WHITE_EDGE, WIDTH, expected_letters, read_text)

# Keys that must never end the prompt: Caps Lock, Kana, and the Korean and Japanese IME toggles
# (KanaMode, Lang1, Lang2: the places of Kana and Kanji).
NOT_PROMPT_KEYS = ["CapsLock", "KanaMode", "Lang1", "Lang2"]


def body(test):
    test.serve()
    test.start_browser()
    page = test.open_game()

    # The window, mapped to the page.
    title = page.tab.evaluate("document.title")
    test.check(title == "DxLib", "the page's title is %r, expected 'DxLib'" % title)
    canvases = page.tab.evaluate("document.querySelectorAll('canvas').length")
    test.check(canvases == 1, "%d canvases on the page, expected one" % canvases)
    size = page.tab.evaluate("[document.getElementById('canvas').width, document.getElementById('canvas').height]")
    test.check(size == [WIDTH, HEIGHT], "the canvas draws %s pixels, expected 1280x720" % size)
    viewport = page.tab.evaluate("[innerWidth, innerHeight]")
    x, y, width, height = page.canvas_rect()
    test.check((width, height) == (WIDTH, HEIGHT), "the canvas is %sx%s CSS pixels, expected 1280x720" % (width, height))
    test.check((x, y) == ((viewport[0] - WIDTH) // 2, (viewport[1] - HEIGHT) // 2),
               "the canvas is at (%s,%s) in a %sx%s view, expected centred" % (x, y, viewport[0], viewport[1]))
    test.check(not page.status_shown(), "a status line is shown while the game runs: %r" % page.status_text())
    cursor = page.tab.evaluate("getComputedStyle(document.getElementById('canvas')).cursor")
    test.check(cursor in ("auto", "default"), "the pointer over the canvas is %r, expected the default arrow" % cursor)
    # The viewport's pixels beside the canvas are black.
    outside = page.tab.screenshot_rgb(0, 0, 8, 8)
    test.check(set(outside) == {0}, "the page beside the canvas is not black")

    page.wait_first_frame()
    picture = page.screenshot()
    if not picture.showing_prompt():
        test.fail("the game did not open on the prompt: " + picture.summary())

    # The panel covers x 0..638, y 0..478; the rest is black.
    for point in ((0, 0), (638, 0), (0, 478), (638, 478), (300, 300), (600, 100)):
        test.check(picture.pixel(*point) == PROMPT_GREY, "pixel %s is %s, expected the panel's grey" % (point, picture.pixel(*point)))
    for point in ((639, 0), (0, 479), (639, 479), (700, 100), (1000, 600), (1279, 719)):
        test.check(picture.pixel(*point) == BLACK, "pixel %s is %s, expected black" % (point, picture.pixel(*point)))

    # "Press AnyKey" in white at (250,194): white pixels there and nowhere else.
    text_pixels = picture.count(250, 194, 140, 24, WHITE_CELL)
    all_white = picture.count(0, 0, WIDTH, HEIGHT, WHITE_CELL)
    test.check(text_pixels >= 100, "only %d white pixels where \"Press AnyKey\" should be" % text_pixels)
    test.check(all_white == text_pixels, "%d white pixels outside the prompt's text" % (all_white - text_pixels))
    # The text's ink box: 12 characters of a 10-px advance whose line's top-left corner is (250,194).
    box = picture.ink_box(0, 0, 640, 480, WHITE_CELL)
    test.log("prompt text ink %s" % (box,))
    if box is None:
        test.fail("no ink of the prompt's text")
    left, top, right, bottom = box
    test.check(250 <= left <= 254 and 194 <= top <= 202 and 350 <= right < 370 and 200 < bottom < 194 + 19,
               "the prompt's text is not where \"Press AnyKey\" at (250,194) would be: ink %s" % (box,))

    # Read character by character against the face the page ships.
    text = read_text(picture, 250, 194, 14, WHITE_CELL, os.path.join(test.site_dir, "DejaVuSansMono-Bold.ttf"))
    test.check(text == "Press AnyKey  ", "the prompt reads %r, expected 'Press AnyKey'" % text)

    # The toggles are no keys for the prompt.
    before = page.flips()
    for code in NOT_PROMPT_KEYS:
        page.key_tap(code)
    # A key taken would start the match, which flips in every animation frame: let a second's
    # worth of animation frames pass.
    page.wait_animation_frames(60)
    picture = page.screenshot()
    test.check(picture.showing_prompt(), "a toggle key ended the prompt: " + picture.summary())
    test.check(page.flips() == before, "the game flipped %d times after the toggles" % (page.flips() - before))

    page.key_tap("KeyQ")
    page.wait_picture("the match board after Q", lambda p: p.showing_board())
    picture = page.screenshot()

    letters = picture.board_letters()
    if letters != expected_letters("W"):
        test.fail("expected every cell white at the start, board reads:\n" + "\n".join(letters))
    for point in ((0, 5), (640, 5), (1279, 5), (0, 15), (1279, 15), (64, 100), (127, 700), (1152, 100), (1279, 700)):
        test.check(picture.pixel(*point) == BLACK, "margin pixel %s is %s, expected black" % (point, picture.pixel(*point)))
    # Cells lie at 32-px steps from (128,16): the edges of cell (5,5) and of its neighbours.
    for point in ((288, 176), (319, 207), (287, 176), (320, 207)):
        test.check(picture.pixel(*point) == WHITE_EDGE, "cell edge %s is %s" % (point, picture.pixel(*point)))
    cursors = picture.cursor_cells()
    test.check(cursors == [(0, 0), (BOARD_COLUMNS - 1, BOARD_ROWS - 1)], "cursors on %s, expected (0,0) and (31,21)" % cursors)
    for x, y in ((128, 16), (1120, 688)):
        for point in ((x, y), (x + 31, y), (x, y + 31), (x + 31, y + 31), (x + 2, y + 16), (x + 16, y + 29)):
            test.check(picture.pixel(*point) == CURSOR_COLOUR, "cursor pixel %s is %s" % (point, picture.pixel(*point)))
        for point in ((x + 3, y + 3), (x + 28, y + 28), (x + 16, y + 16)):
            test.check(picture.pixel(*point) == WHITE_CELL, "inside the cursor %s is %s" % (point, picture.pixel(*point)))
    test.check(page.state() == "running", "state %s during the match" % page.state())


WebTest().run(body)
