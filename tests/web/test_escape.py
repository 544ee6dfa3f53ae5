# test_escape.py -- Escape, at the prompt or in the match, ends the game with 0: the canvas goes, one line says it ended and that reloading starts it again; a new tab then starts the game, and so does reloading the ended one.
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from webtest import WebTest  # noqa: E402

ENDED_LINE = re.compile(r"ended", re.IGNORECASE)
RELOAD_LINE = re.compile(r"reload", re.IGNORECASE)

# Where Escape is pressed.
CASES = ["prompt", "match"]


def check_starts(test, page, how):
    # A new start fetches and compiles the program again: WebKitGTK took over 30 s for it on a
    # machine loaded by builds and other browsers.
    page.wait_state("running", seconds=90)
    if page.has_focus() is False:
        page.focus()
    page.wait_first_frame()
    picture = page.screenshot()
    if not picture.showing_prompt():
        test.fail("%s: the game does not start on the prompt: %s" % (how, picture.summary()))


def body(test):
    test.serve()
    test.start_browser()
    for case in CASES:
        test.log("case: Escape at the %s" % case)
        page = test.open_game()
        page.wait_first_frame()
        if case == "match":
            page.start_match()
        page.key_tap("Escape")
        page.wait_state("ended")
        code = page.tab.evaluate("window.blastboardExitCode")
        test.check(code == 0, "%s: exit code %r after Escape, expected 0" % (case, code))
        test.wait_for("%s: the canvas to go" % case, lambda: (page.canvas_rect() is None, "canvas at %s" % page.canvas_rect()))
        line = page.status_text()
        test.log("%s: status line %r" % (case, line))
        test.check(ENDED_LINE.search(line) and RELOAD_LINE.search(line) and "\n" not in line and page.status_shown(),
                   "%s: the status line %r does not say in one line that the game ended and reloading starts it" % (case, line))
        flips = page.flips()
        page.wait_animation_frames(20)
        test.check(page.flips() == flips, "%s: %d flips after the end" % (case, page.flips() - flips))

        # The ended tab lets the game go: a new tab starts it...
        other = test.open_game()
        check_starts(test, other, "%s: a new tab after the end" % case)
        other.close()
        # ...and so does reloading the ended one.
        page.tab.activate()
        page.tab.reload()
        page.wait_state_not("ended")
        check_starts(test, page, "%s: the ended tab reloaded" % case)
        page.close()


WebTest().run(body)
