# test_wake_lock.py -- the page keeps the screen awake while the game runs (a stand-in navigator.wakeLock): taken at the start, lost while hidden and taken again when shown, let go by the page at the end; a refused second tab takes none.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from webtest import WebTest  # noqa: E402

SCRIPTS = ("probe.js", "wake_lock.js")


def locks(page):
    return page.tab.evaluate("window.__wakeLock")


def wait_held(test, page, count, what):
    test.wait_for(what, lambda: (locks(page)["held"] == count, "wake lock: %s" % locks(page)))


def body(test):
    test.serve()
    test.start_browser()
    page = test.open_game(scripts=SCRIPTS)
    page.wait_state("running")
    wait_held(test, page, 1, "the screen kept awake while the game runs")
    taken = locks(page)
    test.check(set(taken["types"]) == {"screen"}, "wake locks of the kinds %s, expected 'screen'" % taken["types"])
    page.start_match()

    # A second tab: refused, it takes no lock; the first, hidden behind it, loses its own.
    second = test.open_game(scripts=SCRIPTS, focus=False)
    second.wait_state("refused")
    second.wait_animation_frames(10)
    theirs = locks(second)
    test.check(theirs["requests"] == 0, "the refused tab asked for the wake lock: %s" % theirs)
    test.check(page.tab.evaluate("document.hidden"), "the first tab is not hidden behind the second")
    wait_held(test, page, 0, "the hidden tab's wake lock to go")
    second.tab.close()

    # Shown again, the first takes the lock again.
    page.tab.activate()
    test.wait_for("the first tab to be shown", lambda: not page.tab.evaluate("document.hidden"))
    if not page.has_focus():
        page.focus()
    wait_held(test, page, 1, "the wake lock taken again when the tab shows")
    again = locks(page)
    test.check(again["refused"] == 0, "the page asked for the wake lock while hidden: %s" % again)
    test.check(again["requests"] == taken["requests"] + 1,
               "%d requests for the wake lock, expected one more than at the start (%d)" % (again["requests"], taken["requests"]))

    # The end lets it go: the page itself releases it.
    page.key_tap("Escape")
    page.wait_state("ended")
    wait_held(test, page, 0, "the wake lock let go at the end")
    ended = locks(page)
    test.check(ended["releasedByPage"] >= 1, "the page never released its wake lock itself: %s" % ended)
    page.wait_animation_frames(10)
    test.check(locks(page)["requests"] == again["requests"], "the page asked for the wake lock after the end: %s" % locks(page))


WebTest().run(body)
