# test_page_keys.py -- the keys the game reads, and those a page could lose the game to (Tab, Backspace, Space, arrows), do nothing of the browser's own on the page: their key presses are prevented, the focus and the scroll stay, at the prompt and in the match.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from webtest import WebTest  # noqa: E402

# Pressed in this order: the prompt's first key (Tab) starts the match, the rest are played in it.
KEYS = ["Tab", "ArrowDown", "ArrowUp", "ArrowRight", "ArrowLeft", "Space", "Backspace", "KeyS", "KeyW", "KeyK",
        "KeyL", "KeyZ", "KeyX"]


def where(page):
    return page.tab.evaluate("""[document.activeElement && document.activeElement.id || document.activeElement.tagName,
        scrollX, scrollY, location.href]""")


def body(test):
    test.serve()
    test.start_browser()
    page = test.open_game()
    page.wait_first_frame()
    # A page taller and wider than the view could scroll, were the keys let through.
    page.tab.set_view(800, 500)
    before = where(page)
    prompt_flips = page.flips()
    for code in KEYS:
        page.key_tap(code, seconds=0.05)
        if code == "Tab":
            # Tab, a key like any other at the prompt, starts the match.
            page.wait_flips(prompt_flips + 30, "the match after Tab")
    page.wait_animation_frames(5)
    seen = page.probe()["keys"]
    downs = [(code, prevented) for kind, code, prevented in seen if kind == "keydown"]
    test.check([code for code, _ in downs] == KEYS, "the page saw the key presses %s, expected %s" % (
        [code for code, _ in downs], KEYS))
    let_through = [code for code, prevented in downs if not prevented]
    test.check(not let_through, "key presses the page let the browser act on: %s" % let_through)
    after = where(page)
    test.check(after == before, "the focus, scroll or address changed under the keys: %s, was %s" % (after, before))
    test.check(page.state() == "running", "the game's state is %s after the keys" % page.state())


WebTest().run(body)
