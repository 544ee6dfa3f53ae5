# test_fit.py -- the whole board in any page: scaled down to fit where the page is smaller than the picture (player 2's bottom-right cell and cursor in view, no scroll bars), one drawing pixel per CSS pixel on whole pixels where it fits, re-fitted at once on a resize; a frame that changes nothing hands the canvas nothing, a cursor's move only its cells; the picture is whole again after the tab was hidden.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from webtest import WebTest  # noqa: E402
from screen import (BOARD_COLUMNS, BOARD_LEFT, BOARD_ROWS, BOARD_TOP, CELL_SIZE, CURSOR_COLOUR, HEIGHT,  # noqa: E402
                    WHITE_CELL, WIDTH, Picture, expected_letters)

# Pages where the picture fits, and where it does not: a 1366 x 768 screen with Firefox maximised,
# a 1280 x 720 CSS-pixel screen (a laptop at 150 %) less the browser's bars, narrow and low windows.
FITTING = [(1920, 1080), (1281, 721), (1280, 720)]
SMALLER = [(1366, 664), (1280, 633), (800, 800), (1000, 300)]
START_CURSORS = [(0, 0), (BOARD_COLUMNS - 1, BOARD_ROWS - 1)]


def set_page_size(page, width, height):
    page.tab.send("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})


def near(colour, wanted, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def check_scale_one(test, page, width, height):
    """The canvas at 1280 x 720 CSS pixels on whole pixels, centred, and its pixels exact."""
    def placed():
        rect = page.canvas_rect()
        if rect is None:
            return False, "no canvas"
        x, y, w, h = rect
        right, bottom = width - (x + w), height - (y + h)
        return ((w, h) == (WIDTH, HEIGHT) and x == int(x) and y == int(y) and 0 <= x and 0 <= y
                and abs(x - right) <= 1 and abs(y - bottom) <= 1), "canvas at %s" % (rect,)
    test.wait_for("the picture at scale 1, centred on whole pixels, in a %dx%d page" % (width, height), placed)
    picture = page.screenshot()  # fails unless whole pixels at 1280 x 720
    test.check(picture.board_letters() == expected_letters("W"),
               "%dx%d: the board reads\n%s" % (width, height, "\n".join(picture.board_letters())))
    test.check(picture.cursor_cells() == START_CURSORS,
               "%dx%d: cursors on %s, expected %s" % (width, height, picture.cursor_cells(), START_CURSORS))


def check_fitted(test, page, width, height):
    """The whole picture inside the page, aspect kept, as large as the page allows, centred; no
    scroll bars; both cursors seen in the screenshot of the page, player 2's in the bottom-right
    cell."""
    def fitted():
        rect = page.canvas_rect()
        if rect is None:
            return False, "no canvas"
        x, y, w, h = rect
        inside = x >= 0 and y >= 0 and x + w <= width + 0.01 and y + h <= height + 0.01
        aspect = abs(w * HEIGHT - h * WIDTH) <= WIDTH  # within a CSS pixel of height
        fills = abs(w - width) <= 1 or abs(h - height) <= 1
        centred = abs(x - (width - x - w)) <= 1 and abs(y - (height - y - h)) <= 1
        return (inside and aspect and fills and centred and w < WIDTH), "canvas at %s" % (rect,)
    test.wait_for("the whole picture fitted into a %dx%d page" % (width, height), fitted)
    x, y, w, h = page.canvas_rect()
    scale = w / WIDTH
    scroll = page.tab.evaluate("[document.documentElement.scrollWidth, document.documentElement.scrollHeight,"
                               " innerWidth, innerHeight]")
    test.check(scroll[0] <= scroll[2] and scroll[1] <= scroll[3],
               "%dx%d: the page scrolls (content %dx%d in %dx%d)" % (width, height, *scroll))
    view = Picture(page.tab.screenshot_rgb(0, 0, width, height), width, height)

    def cell_box(column, row):
        left = x + (BOARD_LEFT + column * CELL_SIZE) * scale
        top = y + (BOARD_TOP + row * CELL_SIZE) * scale
        return int(left), int(top), int(left + CELL_SIZE * scale), int(top + CELL_SIZE * scale)

    for column, row in START_CURSORS:
        left, top, right, bottom = cell_box(column, row)
        test.check(right <= width and bottom <= height,
                   "%dx%d: cell (%d,%d) lies at %s, outside the page" % (width, height, column, row, (left, top, right, bottom)))
        right, bottom = min(right, width), min(bottom, height)
        cursor = sum(near(view.pixel(px, py), CURSOR_COLOUR, 60)
                     for py in range(top, bottom) for px in range(left, right))
        # The cursor's ring is a third of its cell, smoothed into the white at small scales.
        test.check(cursor >= (right - left) * (bottom - top) // 10,
                   "%dx%d: %d pixels of the cursor's colour in cell (%d,%d) at %s" % (
                       width, height, cursor, column, row, (left, top, right, bottom)))
        middle = view.pixel((left + right) // 2, (top + bottom) // 2)
        test.check(near(middle, WHITE_CELL, 40), "%dx%d: the middle of cell (%d,%d) is %s, expected white" % (
            width, height, column, row, middle))


def body(test):
    test.serve()
    test.start_browser()
    page = test.open_game()
    page.wait_first_frame()
    page.start_match()

    for width, height in FITTING:
        set_page_size(page, width, height)
        check_scale_one(test, page, width, height)
    # Each a resize of the page before: the picture re-fits at once, both ways.
    for width, height in SMALLER:
        set_page_size(page, width, height)
        check_fitted(test, page, width, height)
    set_page_size(page, 1600, 900)
    check_scale_one(test, page, 1600, 900)

    # Nothing pressed, nothing changes: the game flips every frame and hands the canvas nothing.
    before = page.probe()
    page.wait_animation_frames(30)
    after = page.probe()
    test.check(after["flips"] - before["flips"] >= 20, "%d flips in 30 animation frames of the match" % (
        after["flips"] - before["flips"]))
    test.check(after["puts"] == before["puts"], "%d putImageData calls (%d pixels) in %d frames that changed nothing" % (
        after["puts"] - before["puts"], after["putPixels"] - before["putPixels"], after["flips"] - before["flips"]))

    # A cursor's move: the canvas is handed its two cells, not the picture. (A loaded machine may
    # hold the key past the 11 frames of the next step: each step is counted.)
    page.key_tap("ArrowRight", seconds=0.02)

    def moved_right():
        cells = page.screenshot().cursor_cells()
        return (len(cells) == 2 and cells[0][1] == 0 and cells[0][0] >= 1 and cells[1] == START_CURSORS[1]), \
            "cursors on %s" % cells
    test.wait_for("player 1's cursor to step right", moved_right)
    cursors = page.picture.cursor_cells()
    steps = cursors[0][0]
    moved = page.probe()
    pixels = moved["putPixels"] - after["putPixels"]
    test.check(0 < pixels <= steps * 2 * 2 * CELL_SIZE * CELL_SIZE,
               "%d steps of the cursor handed the canvas %d pixels in %d calls (its two cells are %d a step)" % (
                   steps, pixels, moved["puts"] - after["puts"], 2 * CELL_SIZE * CELL_SIZE))
    test.check(page.picture.board_letters() == expected_letters("W"), "after the move the board reads\n%s" % "\n".join(
        page.picture.board_letters()))

    # Hidden behind another tab and shown again: the same picture, exact.
    other = test.browser.new_tab()
    other.activate()
    test.wait_for("the game's tab to be hidden", lambda: page.tab.evaluate("document.hidden"))
    page.tab.activate()
    test.wait_for("the game's tab to be shown", lambda: not page.tab.evaluate("document.hidden"))
    other.close()
    page.wait_cursors("both cursors where they were, after the tab was hidden", cursors)
    picture = page.screenshot()
    test.check(picture.board_letters() == expected_letters("W"), "after the tab was shown again the board reads\n%s"
               % "\n".join(picture.board_letters()))


WebTest().run(body)
