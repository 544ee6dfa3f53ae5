# test_second_tab.py -- a second tab of the site, while the first runs the game, starts none and says so in one line; the first plays on; once the first tab is closed, a new one starts the game.
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from webtest import WebTest  # noqa: E402
from screen import expected_letters  # noqa: E402

REFUSED_LINE = re.compile(r"already running in another (browser )?tab", re.IGNORECASE)


def body(test):
    test.serve()
    test.start_browser()
    first = test.open_game()
    first.start_match()

    # The second tab is made the active one, which also hides the first.
    second = test.open_game(focus=False)
    second.wait_state("refused")
    line = second.status_text()
    test.log("second tab's status line: %r" % line)
    test.check(REFUSED_LINE.search(line) is not None,
               "the second tab's status line %r does not say the game runs in another tab" % line)
    test.check("\n" not in line and second.status_shown(), "the second tab's message is not one line shown on the page")
    code = second.tab.evaluate("window.blastboardExitCode")
    test.check(code == -1, "the second tab's exit code is %r, expected -1 (the desktop's second copy)" % code)
    second.wait_animation_frames(30)
    flips = second.flips()
    test.check(flips == 0, "the second tab flipped %d times" % flips)
    rect = second.canvas_rect()
    test.check(rect is None, "the second tab still shows a canvas at %s" % (rect,))

    # The first plays on from where it stood.
    second.tab.close()
    first.tab.activate()
    test.wait_for("the first tab to be shown", lambda: not first.tab.evaluate("document.hidden"))
    if not first.has_focus():
        first.focus()
    test.check(first.state() == "running", "the first tab's state is %s after the second's refusal" % first.state())
    picture = first.screenshot()
    if not picture.showing_board():
        test.fail("the first tab no longer shows the board: " + picture.summary())
    flips = first.flips()
    first.wait_flips(flips + 60, "the first tab's match to go on")
    first.key_tap("KeyK")
    first.wait_letters("player 1's bomb in the first tab", expected_letters("W", ("1", 0, 0)))

    # Closing the first tab lets the game go: a new tab starts it.
    first.close()
    third = test.open_game()
    third.wait_state("running")
    third.wait_first_frame()
    picture = third.screenshot()
    if not picture.showing_prompt():
        test.fail("a new tab after the first was closed does not show the prompt: " + picture.summary())
    third.key_tap("Enter")
    third.wait_picture("the new tab's match board", lambda p: p.showing_board())


WebTest().run(body)
