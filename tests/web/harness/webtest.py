# webtest.py -- the one module a browser test imports: its arguments and work folder, waiting on conditions, the served site, the browser, and the game's page.
#
# Each test_*.py is run by ctest as `/usr/bin/python3 test_x.py <site folder> <source dir> <engine>`
# (an engine of engines.py: chromium, firefox or webkit); its body is a function given to run().
# A test serves its own copy of the site on 127.0.0.1 (a free port) to its own browser (its own
# profile folder; a windowed one on a desktop of its own), so tests may run side by side. On every
# way out, a failed test and a signal included, the browser, its desktop and the server end, and
# the test fails if any process it started is still alive afterwards. A step an engine cannot
# take is skipped by name (skip_unless); a test with nothing left to test exits with SKIPPED.

import json
import os
import shutil
import signal
import sys
import tempfile
import time
import traceback

HARNESS_DIR = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HARNESS_DIR)

from browser import ProtocolError  # noqa: E402
from engines import ENGINES  # noqa: E402
from screen import Picture, WIDTH, HEIGHT  # noqa: E402
from server import Site  # noqa: E402

WAIT_SECONDS = 30  # default limit of wait_for: generous, so a loaded machine does not flake
POLL_SECONDS = 0.1
SKIPPED = 77  # the exit status ctest reads as a skipped test (SKIP_RETURN_CODE)


# The accessible names of the twelve on-screen controls of a touch screen.
CONTROL_NAMES = ["Player %d %s" % (player, what) for player in (1, 2)
                 for what in ("up", "left", "right", "down", "drop", "light")]


class TestFailure(Exception):
    pass


def script(name):
    """The text of one of the harness's scripts put into pages before they load."""
    with open(os.path.join(HARNESS_DIR, name)) as f:
        return f.read()


class WebTest:
    def __init__(self):
        if len(sys.argv) < 3:
            sys.stderr.write("usage: %s %s <site folder> <source dir> [%s]\n" % (
                sys.executable, sys.argv[0], "|".join(ENGINES)))
            sys.exit(2)
        self.site_dir = os.path.realpath(sys.argv[1])
        self.source_dir = os.path.realpath(sys.argv[2])
        self.engine = sys.argv[3] if len(sys.argv) > 3 else "chromium"
        if self.engine not in ENGINES:
            sys.stderr.write("no engine %r; the engines: %s\n" % (self.engine, ", ".join(ENGINES)))
            sys.exit(2)
        self.name = "%s %s" % (os.path.splitext(os.path.basename(sys.argv[0]))[0], self.engine)
        self.work_dir = tempfile.mkdtemp(prefix="blastboard-web.")
        # Inherited by every process the browser starts: how leftovers are found.
        self.mark = "BLASTBOARD_WEB_TEST=" + self.work_dir
        self.site = None  # the last site served
        self.sites = []
        self.browser = None
        self.failed_checks = []

    # ---- Messages -------------------------------------------------------------------------------

    def log(self, message):
        print("[%s] %s" % (self.name, message), flush=True)

    def fail(self, message):
        raise TestFailure(message)

    def skip_unless(self, able, step, why):
        """True when the engine can take STEP; else says which engine skips it and WHY."""
        if not able:
            self.log("SKIPPED in %s: %s (%s)" % (self.engine, step, why))
        return bool(able)

    def check(self, condition, message):
        """Records a failure without ending the test, so its other cases still run."""
        if not condition:
            self.failed_checks.append(message)
            print("CHECK FAILED [%s]: %s" % (self.name, message), file=sys.stderr, flush=True)
        return condition

    # ---- Waiting --------------------------------------------------------------------------------

    def wait_for(self, what, condition, seconds=WAIT_SECONDS, poll=POLL_SECONDS):
        """Calls CONDITION every POLL seconds until it returns a true value or (True, detail);
        fails the test after SECONDS with the last detail it gave ((False, detail)). A condition
        that takes longer than POLL (a screenshot of a windowed engine: its page drawn again and
        encoded) is followed by a pause as long as it took, so that polling takes at most half
        of the processor the browser has, not all of it."""
        deadline = time.monotonic() + seconds
        detail = None
        while True:
            started = time.monotonic()
            answer = condition()
            took = time.monotonic() - started
            if isinstance(answer, tuple):
                answer, detail = answer
            if answer:
                return answer
            if time.monotonic() >= deadline:
                self.fail("waited %d s for: %s%s" % (seconds, what, " (last seen: %s)" % detail if detail else ""))
            time.sleep(max(poll, min(took, 1.0)))

    # ---- What a test starts ---------------------------------------------------------------------

    def serve(self):
        """Copies the site into a new folder of the work folder and serves it on a port of its
        own; spoil its files through .path()."""
        self.site = Site(self.site_dir, self.work_dir, "site%d" % len(self.sites))
        self.sites.append(self.site)
        return self.site

    def start_browser(self):
        self.browser = ENGINES[self.engine](self.work_dir, self.mark)
        self.browser.start()
        self.log("browser: %s" % self.browser.version())
        return self.browser

    def open_game(self, scripts=("probe.js",), focus=True, site=None, sources=(), tab=None):
        """A new tab (or TAB) with the harness's SCRIPTS, then the script texts SOURCES, put in
        before the page's own, on the served index.html, once the page has left "loading"; with
        FOCUS, the focus as a player gives it (headless, a click on the canvas)."""
        site = site or self.site
        page = GamePage(self, tab or self.browser.new_tab(), site)
        texts = [(name.replace(".js", ""), script(name)) for name in scripts]
        texts += [("source%d" % i, text) for i, text in enumerate(sources)]
        page.tab.navigate(site.page_url(texts))
        page.wait_state_not("loading")
        if focus and page.state() == "running":
            page.focus()
        return page

    def hide(self, page):
        """Hides PAGE (another tab made the active one, or a minimised window); the page sees it."""
        hidden_by = self.browser.hide(page.tab)
        self.wait_for("the game's page to be hidden", lambda: page.tab.evaluate("document.hidden"))
        return hidden_by

    def show(self, page, hidden_by):
        """Shows PAGE again and gives it the focus."""
        self.browser.show(page.tab, hidden_by)
        self.wait_for("the game's page to be shown", lambda: not page.tab.evaluate("document.hidden"))
        if not page.has_focus():
            page.focus()

    # ---- The run --------------------------------------------------------------------------------

    def run(self, body):
        def interrupted(signum, frame):
            raise SystemExit(128 + signum)
        signal.signal(signal.SIGTERM, interrupted)
        signal.signal(signal.SIGINT, interrupted)
        status = 0
        try:
            body(self)
            if self.failed_checks:
                self.fail("%d check(s) failed:\n  %s" % (len(self.failed_checks), "\n  ".join(self.failed_checks)))
        except TestFailure as failure:
            print("FAIL [%s]: %s" % (self.name, failure), file=sys.stderr, flush=True)
            status = 1
        except Exception as error:  # the protocol's errors among them: the trace shows where
            traceback.print_exc()
            print("FAIL [%s]: %s" % (self.name, error), file=sys.stderr, flush=True)
            status = 1
        except SystemExit as leaving:
            if leaving.code == SKIPPED:
                status = SKIPPED
            else:
                print("FAIL [%s]: ended by a signal" % self.name, file=sys.stderr, flush=True)
                status = leaving.code or 1
        finally:
            signal.signal(signal.SIGTERM, signal.SIG_IGN)
            signal.signal(signal.SIGINT, signal.SIG_IGN)
            status = self.cleanup(status)
        if status == 0:
            self.log("PASS")
        elif status == SKIPPED:
            self.log("SKIPPED")
        sys.exit(status)

    def cleanup(self, status):
        if self.browser:
            self.browser.stop()
        for site in self.sites:
            site.stop()
        left = self.leftovers()
        if left:
            print("FAIL [%s]: still running after the test: %s" % (self.name, ", ".join(left)), file=sys.stderr)
            for pid in left:
                try:
                    os.kill(int(pid.split()[0]), signal.SIGKILL)
                except (ProcessLookupError, ValueError):
                    pass
            status = status or 1
        if status not in (0, SKIPPED):
            log = os.path.join(self.work_dir, "browser.log")
            if os.path.exists(log):
                with open(log, errors="replace") as f:
                    lines = [line for line in f if not line.startswith("[")][-40:]  # the page's own messages
                if lines:
                    print("--- the page's console and the browser's log (last lines):\n" + "".join(lines), file=sys.stderr)
        shutil.rmtree(self.work_dir, ignore_errors=True)
        return status

    def leftovers(self):
        """The processes (pid and name) that carry this test's mark in their environment."""
        mark = self.mark.encode()
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            if int(pid) == os.getpid():
                continue
            try:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if mark not in f.read().split(b"\0"):
                        continue
                with open("/proc/%s/comm" % pid) as f:
                    found.append("%s %s" % (pid, f.read().strip()))
            except OSError:
                continue
        return found


class GamePage:
    """The game's page in one tab: its state, its canvas, pixels, keys, and the probe's counts."""

    def __init__(self, test, tab, site=None):
        self.test = test
        self.tab = tab
        self.site = site
        self.picture = None  # the last screenshot
        self.scaled = False  # screenshots of a canvas shown at another size (screenshot())
        self.fingers = {}  # the fingers on the screen: id -> (x, y)

    def close(self):
        """Closes the tab once the browser has let the game's one-copy lock go, so that a next tab
        of the site may start the game (closing a tab returns before its page has gone): the tab
        first leaves the game for another page of the same site and waits there until the site
        holds no lock."""
        self.tab.navigate(self.site.url + "media/")
        self.test.wait_for("the site's lock to be let go after leaving the game", lambda: self.tab.evaluate(
            "location.pathname == '/media/' && navigator.locks.query().then(s => s.held.length == 0)"))
        self.tab.close()

    def state(self):
        """window.blastboardState, or None while no document of the game's answers (a
        navigation or reload under way)."""
        try:
            return self.tab.evaluate("window.blastboardState")
        except ProtocolError as error:
            # Each engine's words for a document gone or not there yet.
            if any(word in str(error).lower() for word in ("context", "navigat", "destroyed", "abort", "unload",
                                                           "no such frame", "discarded")):
                return None
            raise

    def status_text(self):
        return self.tab.evaluate("(document.getElementById('status') || {}).textContent || ''").strip()

    def status_shown(self):
        """The status line is in the document and takes up room on the page."""
        return self.tab.evaluate("""(() => { const s = document.getElementById('status');
            if (!s) return false; const r = s.getBoundingClientRect(); const style = getComputedStyle(s);
            return r.width > 0 && r.height > 0 && style.visibility !== 'hidden' && style.display !== 'none'; })()""")

    def wait_state(self, *states, seconds=WAIT_SECONDS):
        return self.test.wait_for("the page's state to be %s" % " or ".join(states), lambda: (
            self.state() in states, "state %s, status line %r" % (self.state(), self.status_text())), seconds)

    def wait_state_not(self, state, seconds=WAIT_SECONDS):
        return self.test.wait_for("the page's state to leave %s" % state, lambda: (
            self.state() not in (None, state), "state %s" % self.state()), seconds)

    def canvas_rect(self):
        """The canvas's box on the page (x, y, width, height) in CSS pixels, or None when no
        canvas is shown."""
        return self.tab.evaluate("""(() => { const c = document.getElementById('canvas');
            if (!c || !c.isConnected) return null; const r = c.getBoundingClientRect();
            if (r.width === 0 || r.height === 0 || getComputedStyle(c).display === 'none'
                || getComputedStyle(c).visibility === 'hidden') return null;
            return [r.x, r.y, r.width, r.height]; })()""")

    def has_focus(self):
        return self.tab.evaluate("document.hasFocus()")

    def focus(self):
        """One click on the canvas, as a player's first click or a real browser's focus on load."""
        rect = self.canvas_rect()
        if rect is None:
            self.test.fail("no canvas to click")
        self.tab.focus(rect[0] + rect[2] / 2, rect[1] + rect[3] / 2)
        self.test.wait_for("the page to have the focus", self.has_focus)

    def key_tap(self, code, layout="us", seconds=0.15):
        self.tab.key_tap(code, layout, seconds)

    # ---- The on-screen controls of a touch screen ---------------------------------------------

    def control_boxes(self):
        """Each on-screen control's box (x, y, width, height) in CSS pixels by its accessible name
        (CONTROL_NAMES), None for one not shown: Chromium asks its accessibility tree, other engines
        the elements' aria-label."""
        if hasattr(self.tab, "accessible_boxes"):
            boxes = {name: self.tab.accessible_boxes(name) for name in CONTROL_NAMES}
            return {name: found[0] if len(found) == 1 else None for name, found in boxes.items()}
        return dict(zip(CONTROL_NAMES, self.tab.evaluate("""%s.map(name => {
            const found = document.querySelectorAll('[aria-label="' + name + '"]');
            if (found.length !== 1) return null;
            const r = found[0].getBoundingClientRect();
            return r.width > 0 && r.height > 0 ? [r.x, r.y, r.width, r.height] : null; })""" % json.dumps(CONTROL_NAMES))))

    def touch(self, fingers):
        """The fingers on the screen become FINGERS ({id: (x, y)} in CSS pixels): new ids go down,
        missing ones are lifted, the others move."""
        self.tab.touch(fingers, self.fingers)
        self.fingers = dict(fingers)

    # ---- Pictures -------------------------------------------------------------------------------

    def screenshot(self):
        """The canvas's picture, WIDTH x HEIGHT. The canvas must be shown at that size on whole
        pixels, unless the page's picture is SCALED (scaled = True, Chromium only): then it is
        taken at the scale that gives the canvas's own pixels again."""
        rect = self.canvas_rect()
        if rect is None:
            self.test.fail("no canvas on the page to take a picture of (state %s)" % self.state())
        x, y, width, height = rect
        if self.scaled:
            self.picture = Picture(self.tab.screenshot_scaled_rgb(rect, (WIDTH, HEIGHT)))
            return self.picture
        if (width, height) != (WIDTH, HEIGHT) or x != int(x) or y != int(y):
            self.test.fail("the canvas is at %s, expected %dx%d CSS pixels at whole-pixel places" % (rect, WIDTH, HEIGHT))
        self.picture = Picture(self.tab.screenshot_rgb(int(x), int(y), WIDTH, HEIGHT))
        return self.picture

    def wait_picture(self, what, check, seconds=WAIT_SECONDS):
        """Waits until CHECK(a fresh screenshot) is true; the picture's summary is the detail."""
        def seen():
            picture = self.screenshot()
            return check(picture), picture.summary()
        return self.test.wait_for(what, seen, seconds)

    def wait_letters(self, what, expected, seconds=WAIT_SECONDS):
        def seen():
            letters = self.screenshot().board_letters()
            return letters == expected, "board:\n" + "\n".join(letters)
        self.test.wait_for(what, seen, seconds)

    def wait_cursors(self, what, expected, seconds=WAIT_SECONDS):
        def seen():
            cells = self.screenshot().cursor_cells()
            return cells == expected, "cursors on %s" % (cells or "no cell")
        self.test.wait_for(what, seen, seconds)

    def wait_first_frame(self):
        self.wait_picture("the prompt or the board", lambda p: p.showing_prompt() or p.showing_board())

    def start_match(self):
        """From the prompt into the match: Enter, a key with no role in the match, until the board shows."""
        presses = [0]

        def board():
            picture = self.screenshot()
            if picture.showing_board():
                return True
            if picture.showing_prompt() and presses[0] < 5:
                self.key_tap("Enter")
                presses[0] += 1
            return False, picture.summary()
        self.test.wait_for("the match board", board)

    # ---- Counts ---------------------------------------------------------------------------------

    def probe(self):
        """The probe's counts (probe.js): flips, frames, callbacks, flipsWhileHidden, doubleFlips, visibility."""
        return json.loads(self.tab.evaluate("JSON.stringify(window.__probe)"))

    def wait_animation_frames(self, count, seconds=WAIT_SECONDS):
        """Waits until COUNT animation frames of this (shown) page have passed."""
        self.tab.evaluate("""new Promise(done => { let left = %d;
            const next = () => { if (--left <= 0) done(true); else requestAnimationFrame(next); };
            requestAnimationFrame(next); })""" % count, timeout=seconds)

    def flips(self):
        return self.tab.evaluate("window.__probe.flips")

    def wait_flips(self, count, what, seconds=WAIT_SECONDS):
        """Waits until the game has flipped COUNT times in all (frames pass, whatever their rate)."""
        self.test.wait_for(what, lambda: (self.flips() >= count, "%d flips" % self.flips()), seconds)
