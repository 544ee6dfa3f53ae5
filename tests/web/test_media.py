# test_media.py -- with images missing or broken on the server the game starts, plays, draws what it has and scores; what it lacks is never drawn.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from webtest import WebTest  # noqa: E402
from screen import BOARD_COLUMNS, BOARD_LEFT, BOARD_ROWS, BOARD_TOP, CELL_SIZE, CURSOR_COLOUR, expected_letters  # noqa: E402

# Each case: a name, then (file, fault) for each spoiled image of media/.
CASES = [
    ("missing", [("siro.png", "missing")]),
    ("empty", [("kasoru.png", "empty")]),
    ("truncated", [("sp.png", "truncated"), ("sp2.png", "endless")]),
    ("text", [("ao.png", "text")]),
    ("folder", [("aka.png", "folder")]),
]


def spoil(path, fault):
    """Spoils the image at PATH in the way FAULT says."""
    with open(path, "rb") as f:
        data = f.read()
    if fault == "missing":  # the server answers 404
        os.remove(path)
        return
    if fault == "folder":  # the server answers with a listing of the folder, or a redirect to it
        os.remove(path)
        os.mkdir(path)
        return
    spoiled = {
        "empty": b"",
        "truncated": data[:len(data) // 2],  # the header and part of the image data
        "endless": data[:-12],  # whole image data, the closing chunk (IEND) cut off
        "text": b"this is not a picture\n",
    }[fault]
    with open(path, "wb") as f:
        f.write(spoiled)


def play(test, page, name, broken):
    # What each image's place shows: its own colour, or what lies under it.
    white = "K" if "siro.png" in broken else "W"
    red = "K" if "aka.png" in broken else "R"
    blue = "K" if "ao.png" in broken else "B"
    bomb1 = white if "sp.png" in broken else "1"
    bomb2 = white if "sp2.png" in broken else "2"

    page.wait_first_frame()
    # Enter until the prompt's panel has gone (the board may have no cell images).
    presses = [0]

    def prompt_gone():
        picture = page.screenshot()
        if picture.showing_prompt():
            if presses[0] < 5:
                page.key_tap("Enter")
                presses[0] += 1
            return False, picture.summary()
        return picture.pixel(64, 100) == (0, 0, 0), picture.summary()
    test.wait_for("%s: the prompt to give way to the match" % name, prompt_gone)
    page.wait_letters("%s: the board" % name, expected_letters(white))
    picture = page.picture
    if "kasoru.png" in broken:
        cursor_pixels = picture.count(BOARD_LEFT, BOARD_TOP, BOARD_COLUMNS * CELL_SIZE, BOARD_ROWS * CELL_SIZE, CURSOR_COLOUR)
        test.check(cursor_pixels == 0, "%s: %d cursor pixels drawn without a cursor image" % (name, cursor_pixels))
    else:
        cursors = picture.cursor_cells()
        test.check(cursors == [(0, 0), (31, 21)], "%s: cursors on %s, expected their start cells" % (name, cursors))
    zero1, zero2 = picture.left_score(), picture.right_score()
    if not any("#" in row for row in zero1) or zero1 != zero2:
        test.fail("%s: the scores do not read alike at the start" % name)

    # Player 1 drops and lights on its start cell.
    page.key_tap("KeyK")
    page.wait_letters("%s: player 1's bomb" % name, expected_letters(white, (bomb1, 0, 0)))
    page.key_tap("KeyL")
    reds = [(red, 0, 0), (red, 1, 0), (red, 0, 1)]
    page.wait_letters("%s: player 1's blast" % name, expected_letters(white, *reds))
    test.wait_for("%s: player 1's score" % name, lambda: page.screenshot().left_score() != zero1)

    # Player 2 on its start cell, where its images are at stake.
    if "ao.png" in broken or "sp2.png" in broken:
        page.key_tap("KeyZ")
        page.wait_letters("%s: player 2's bomb" % name, expected_letters(white, *reds, (bomb2, 31, 21)))
        page.key_tap("KeyX")
        blues = [(blue, 31, 21), (blue, 30, 21), (blue, 31, 20)]
        page.wait_letters("%s: player 2's blast" % name, expected_letters(white, *reds, *blues))
        test.wait_for("%s: player 2's score" % name, lambda: page.screenshot().right_score() != zero2)

    page.key_tap("Escape")
    page.wait_state("ended")
    code = page.tab.evaluate("window.blastboardExitCode")
    test.check(code == 0, "%s: Escape gave exit code %r, expected 0" % (name, code))


def body(test):
    test.start_browser()
    for name, faults in CASES:
        test.log("case: %s (%s)" % (name, ", ".join("%s %s" % (f, fault) for f, fault in faults)))
        site = test.serve()  # a site of its own: its own copy, port and origin
        for file, fault in faults:
            spoil(site.path(os.path.join("media", file)), fault)
        page = test.open_game(site=site)
        if page.state() != "running":
            test.fail("%s: the game did not start: state %s, status line %r" % (name, page.state(), page.status_text()))
        play(test, page, name, [file for file, _ in faults])
        asked = [r for r in site.requests if "/media/" in r]
        test.log("%s: media requests: %s" % (name, ", ".join(asked)))
        page.tab.close()


WebTest().run(body)
