# test_full_match.py -- a whole match is 6001 flips, one per animation frame, and none while the tab is hidden in the middle of it; after it the prompt stays for good, hidden and shown again too; Escape ends the game with 0.
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from webtest import WebTest  # noqa: E402

MATCH_FLIPS = 6001
HIDDEN_SECONDS = 4  # how long the tab stays hidden in the middle of the match
HIDE_AFTER_FLIPS = 1500  # about 25 s into the match


def hide(test, page, other):
    """Makes the OTHER tab the active one, which hides PAGE's."""
    other.activate()
    test.wait_for("the game's tab to be hidden", lambda: page.tab.evaluate("document.hidden"))


def show(test, page):
    """Makes PAGE's tab the active one again and gives it the focus (a player's click)."""
    page.tab.activate()
    test.wait_for("the game's tab to be shown", lambda: not page.tab.evaluate("document.hidden"))
    if not page.has_focus():
        page.focus()


def stopped_flipping(page):
    """For wait_for: no new flip for over two seconds (a match flips 60 times a second; the
    prompt after it flips once and then waits)."""
    flips = page.flips()
    now = time.monotonic()
    if flips != stopped_flipping.last:
        stopped_flipping.last, stopped_flipping.since = flips, now
        return False, "%d flips" % flips
    return now - stopped_flipping.since > 2, "%d flips" % flips


stopped_flipping.last = -1
stopped_flipping.since = 0


def body(test):
    test.serve()
    test.start_browser()
    page = test.open_game()
    page.wait_first_frame()
    if not page.screenshot().showing_prompt():
        test.fail("the game did not open on the prompt: " + page.picture.summary())
    # The prompt flips once and waits: the count holds still over animation frames.
    before = page.probe()
    page.wait_animation_frames(30)
    if page.flips() != before["flips"]:
        test.fail("the prompt flipped %d times in 30 animation frames, expected none" % (page.flips() - before["flips"]))

    page.key_tap("Enter")
    page.wait_picture("the match board", lambda p: p.showing_board())
    started = time.monotonic()

    # About a quarter of the match in, the tab is hidden for a few seconds: no flip then.
    page.wait_flips(before["flips"] + HIDE_AFTER_FLIPS, "%d flips of the match" % HIDE_AFTER_FLIPS, seconds=300)
    other = test.browser.new_tab()
    hide(test, page, other)
    hidden_at = page.probe()
    hidden_until = time.monotonic() + HIDDEN_SECONDS
    while time.monotonic() < hidden_until:
        time.sleep(0.5)
        flips = page.flips()
        if flips != hidden_at["flips"]:
            test.fail("%d flips while the tab was hidden" % (flips - hidden_at["flips"]))
    if page.state() != "running":
        test.fail("the game's state is %s after being hidden" % page.state())
    show(test, page)
    test.log("hidden for %d s after %d flips of the match" % (HIDDEN_SECONDS, hidden_at["flips"] - before["flips"]))
    other.close()

    # The match runs out: flips stop, and the prompt is back.
    test.wait_for("the match to run out", lambda: stopped_flipping(page), seconds=400, poll=1)
    after = page.probe()
    test.log("the match ended %.1f s after it started: %d flips; the page's animation-frame callbacks ran %d times in %d frames" % (
        time.monotonic() - started, after["flips"] - before["flips"], after["callbacks"] - before["callbacks"],
        after["frames"] - before["frames"]))
    picture = page.screenshot()
    if not picture.showing_prompt():
        test.fail("no prompt after the match: " + picture.summary())
    # The match's frames and the prompt's one flip after it.
    flips = after["flips"] - before["flips"]
    test.check(flips == MATCH_FLIPS + 1,
               "%d flips from the match's first to the prompt after it, expected %d (the match's %d and the prompt's one)" % (
                   flips, MATCH_FLIPS + 1, MATCH_FLIPS))
    test.check(after["doubleFlips"] == before["doubleFlips"],
               "%d animation frames flipped twice or more" % (after["doubleFlips"] - before["doubleFlips"]))
    test.check(after["flipsWhileHidden"] == 0, "%d flips while the tab was hidden" % after["flipsWhileHidden"])
    test.check([v[0] for v in after["visibility"]] == ["hidden", "visible"],
               "visibility changes seen by the page: %s, expected hidden then visible" % after["visibility"])

    # Keys only show the prompt again: no second match.
    for code in ("Enter", "KeyQ", "ArrowRight", "KeyK"):
        page.key_tap(code)
    for _ in range(3):
        page.wait_animation_frames(20)
        picture = page.screenshot()
        if not picture.showing_prompt():
            test.fail("a key left the prompt after the match: " + picture.summary())

    # Hidden and shown again after the match, the page shows the prompt with no key pressed.
    kept = page.screenshot().rgb
    other = test.browser.new_tab()
    hide(test, page, other)
    show(test, page)
    other.close()
    page.wait_animation_frames(10)
    picture = page.screenshot()
    if picture.rgb != kept or not picture.showing_prompt():
        test.fail("the prompt is not back after hiding the tab after the match: " + picture.summary())

    page.key_tap("Escape")
    page.wait_state("ended")
    code = page.tab.evaluate("window.blastboardExitCode")
    if code != 0:
        test.fail("Escape after the match: exit code %r, expected 0" % code)


WebTest().run(body)
