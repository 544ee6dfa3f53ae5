# test_full_match.py -- a whole match is 6001 flips, one per animation frame, and none while the window is inactive or the page hidden in the middle of it; after it the prompt stays for good, hidden and shown again too; Escape ends the game with 0.
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from webtest import WebTest  # noqa: E402

MATCH_FLIPS = 6001
STILL_SECONDS = 4  # how long the window stays inactive, then the page hidden, in the middle of the match
STILL_AFTER_FLIPS = 1500  # about 25 s into the match at 60 Hz
# A match lasts 100 s at 60 Hz; a browser that composites in software may take several times as
# long (WebKitGTK here: 200 to 320 s on an idle machine, 755 s on one loaded by builds).
MATCH_SECONDS = 1000  # from the match's first frame to its end


def stands_still(test, page, what):
    """The page flips no more for STILL_SECONDS, once the frame under way when it lost the focus or
    was hidden has ended; the flips at the end."""
    if not page.tab.evaluate("document.hidden"):  # a hidden page runs no animation frames
        page.wait_animation_frames(3)
    flips = page.flips()
    until = time.monotonic() + STILL_SECONDS
    while time.monotonic() < until:
        time.sleep(0.5)
        if page.flips() != flips:
            test.fail("%d flips while %s" % (page.flips() - flips, what))
    if page.state() != "running":
        test.fail("the game's state is %s after %s" % (page.state(), what))
    return flips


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

    def left():
        return max(1, started + MATCH_SECONDS - time.monotonic())

    # About a quarter of the match in, the window is made inactive, then the page hidden, for a few
    # seconds each: the match stands still.
    page.wait_flips(before["flips"] + STILL_AFTER_FLIPS, "%d flips of the match" % STILL_AFTER_FLIPS, seconds=left())
    if test.skip_unless(test.browser.deactivate, "the window made inactive during the match",
                        "headless Chromium has no window of its own to make inactive; the hidden page is tried"):
        test.browser.deactivate(page.tab)
        test.wait_for("the game's page to lose the focus", lambda: not page.has_focus())
        at = stands_still(test, page, "the window was inactive")
        test.browser.reactivate(page.tab)
        page.focus()
        test.log("inactive for %d s after %d flips of the match" % (STILL_SECONDS, at - before["flips"]))
    hidden_by = test.hide(page)
    at = stands_still(test, page, "the page was hidden")
    test.show(page, hidden_by)
    test.log("hidden for %d s after %d flips of the match" % (STILL_SECONDS, at - before["flips"]))

    # The match runs out: flips stop, and the prompt is back.
    test.wait_for("the match to run out", lambda: stopped_flipping(page), seconds=left() + 2 * STILL_SECONDS, poll=1)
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
    test.show(page, test.hide(page))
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
