# test_start_failures.py -- where the game cannot start, the page says why in one line instead of a canvas: a browser without WebAssembly, the program's files missing from the server, and a missing text face (the game then plays without text).
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from webtest import GamePage, WebTest  # noqa: E402

# Each case: a name, a script put in before the page loads, the site's files to remove, and what
# the one line must say.
CASES = [
    ("no WebAssembly", "delete window.WebAssembly;", [], re.compile(r"cannot start.*WebAssembly", re.I)),
    ("no program", "", ["blastboard.js"], re.compile(r"cannot start.*blastboard\.js", re.I)),
    ("no WebAssembly file", "", ["blastboard.wasm"], re.compile(r"cannot start.*blastboard\.wasm", re.I)),
]


def body(test):
    test.start_browser()
    for name, script, removed, line_pattern in CASES:
        test.log("case: %s" % name)
        site = test.serve()
        for file in removed:
            os.remove(site.path(file))
        page = GamePage(test, test.browser.new_tab())
        page.tab.navigate(site.page_url([("case", script)] if script else []))
        page.wait_state("failed")
        line = page.status_text()
        test.log("%s: status line %r" % (name, line))
        test.check(line_pattern.search(line) is not None and "\n" not in line and page.status_shown(),
                   "%s: the status line %r does not say why in one line" % (name, line))
        test.check(page.canvas_rect() is None, "%s: a canvas is still shown" % name)
        page.tab.close()

    # Without the text face the game starts all the same: the prompt's panel, no text on it.
    test.log("case: no text face")
    site = test.serve()
    os.remove(site.path("DejaVuSansMono-Bold.ttf"))
    page = test.open_game()
    page.wait_state("running")
    page.wait_picture("the prompt's panel", lambda p: p.showing_prompt())
    white = page.picture.count(0, 0, 640, 480, (255, 255, 255))
    test.check(white == 0, "no text face, yet %d white pixels on the prompt" % white)
    page.start_match()
    page.key_tap("Escape")
    page.wait_state("ended")


WebTest().run(body)
