#!/usr/bin/python3
"""web_engines.py -- animation frames a second of the game's page in Firefox ESR and WebKitGTK, in
real windows, against a blank canvas page in the same browser.

    /usr/bin/python3 bench/web_engines.py SITE [ENGINE...]

SITE is the web build's site folder (build-web/site); the engines are firefox and webkit (both by
default). Each engine runs alone (one after the other), maximised on an Xvfb desktop of its own
(1920 x 1080, openbox), as tests/web's windowed engines do. Measured, FRAMES animation frames each:

- blank: a page with nothing but a 1280 x 720 canvas that is never drawn on;
- still: the game's page in a running match, nothing pressed;
- busy: the same match, both cursors moving without pause (each holds one direction, turning
  every TURN_FRAMES frames, so that it stays on the board) and each player dropping and lighting
  a bomb every 15 frames.

A page too slow for FRAMES frames in LIMIT_SECONDS is measured over LIMIT_SECONDS.

The busy keys are KeyboardEvents the page dispatches to itself in its own animation frames, by
their place (code), so the driver costs the machine nothing outside the browser. The ratios to the
blank page are printed beside the goals: Firefox >= 95 % still and busy; WebKitGTK >= 95 % still
and >= 80 % busy. Other load on the machine shows in every figure: the load average is printed.

bench/web.py may import this file and call measure_engine(name, site_dir) for each engine: it
returns a dict of the figures (frames a second and ratios), report() prints them.
"""

import os
import shutil
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web", "harness"))

from engines import ENGINES  # noqa: E402
from screen import Picture, WIDTH, HEIGHT  # noqa: E402
from server import Site  # noqa: E402

FRAMES = 600
TURN_FRAMES = 90  # a cursor's direction lasts this many frames (about 8 cells)
BOMB_FRAMES = 15
GOALS = {"firefox": {"still": 0.95, "busy": 0.95}, "webkit": {"still": 0.95, "busy": 0.80}}

BLANK_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>blank</title>
<style>html, body { margin: 0; height: 100%; background: #000; }
canvas { display: block; position: absolute; left: 0; top: 0; width: 1280px; height: 720px; }</style>
</head><body><canvas width="1280" height="720"></canvas></body></html>
"""

LIMIT_SECONDS = 30  # a page too slow for FRAMES frames in this time is measured over this time

# Counts animation frames of the page from its first, up to COUNT of them or LIMIT ms; the frames
# and the milliseconds between the first and the last.
RATE = """new Promise(done => { let seen = 0, first = null;
  const step = time => { if (first === null) first = time;
    if (++seen > %d || time - first >= %d) done([seen - 1, time - first]); else requestAnimationFrame(step); };
  requestAnimationFrame(step); })"""

# The busy players: keys by place dispatched in the page's own animation frames.
BUSY = """(() => {
  const turns = [["ArrowRight", "ArrowDown", "ArrowLeft", "ArrowUp"], ["KeyA", "KeyW", "KeyD", "KeyS"]];
  const bombs = [["KeyK", "KeyL"], ["KeyZ", "KeyX"]];
  const send = (type, code) => (document.activeElement || document.body).dispatchEvent(
      new KeyboardEvent(type, {code: code, key: code, bubbles: true, cancelable: true}));
  let frame = 0, running = false, held = [null, null];
  const step = () => {
    if (!running) return;
    if (frame %% %(turn)d === 0) {
      for (let p = 0; p < 2; p++) {
        if (held[p]) send("keyup", held[p]);
        held[p] = turns[p][(frame / %(turn)d) %% 4];
        send("keydown", held[p]);
      }
    }
    const beat = frame %% %(bomb)d;
    for (const [drop, light] of bombs) {
      if (beat === 0) send("keydown", drop);
      if (beat === 1) { send("keyup", drop); send("keydown", light); }
      if (beat === 3) send("keyup", light);
    }
    frame++;
    requestAnimationFrame(step);
  };
  window.__busy = {
    start() { running = true; requestAnimationFrame(step); },
    stop() { running = false; for (const code of held) if (code) send("keyup", code); },
  };
})();""" % {"turn": TURN_FRAMES, "bomb": BOMB_FRAMES}


def wait_for(what, condition, seconds=60):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise RuntimeError("waited %d s for %s" % (seconds, what))
        time.sleep(0.1)


def rate(tab):
    """Animation frames a second over FRAMES frames of TAB's page."""
    frames, ms = tab.evaluate(RATE % (FRAMES, LIMIT_SECONDS * 1000), timeout=LIMIT_SECONDS + 60)
    return frames * 1000.0 / ms


def picture(tab):
    x, y, _, _ = tab.evaluate("(r => [r.x, r.y, r.width, r.height])(document.getElementById('canvas')"
                              ".getBoundingClientRect())")
    return Picture(tab.screenshot_rgb(int(x), int(y), WIDTH, HEIGHT))


def measure_engine(name, site_dir, log=print):
    """The engine's frames a second on the blank page and in the match, still and busy, and the
    ratios; everything it started has ended when it returns."""
    work_dir = tempfile.mkdtemp(prefix="blastboard-bench-%s." % name)
    mark = "BLASTBOARD_WEB_BENCH=" + work_dir
    browser = ENGINES[name](work_dir, mark)
    site = Site(site_dir, work_dir)
    with open(site.path("blank.html"), "w") as f:
        f.write(BLANK_PAGE)
    figures = {"engine": name}
    try:
        browser.start()
        figures["version"] = browser.version()
        tab = browser.new_tab()
        browser.desktop.maximise(tab.window)
        wait_for("the window to fill the screen", lambda: tab.evaluate("innerWidth") == 1920)
        figures["view"] = tab.evaluate("[innerWidth, innerHeight]")

        tab.navigate(site.url + "blank.html")
        tab.evaluate(RATE % (30, 1000))  # the page settled
        figures["blank"] = rate(tab)
        log("%s: blank page %.1f frames a second" % (name, figures["blank"]))

        with open(os.path.join(ROOT, "tests", "web", "harness", "probe.js")) as f:
            probe = f.read()
        tab.navigate(site.page_url([("probe", probe), ("busy", BUSY)]))
        wait_for("the game to run", lambda: tab.evaluate("window.blastboardState") == "running")
        rect = tab.evaluate("(r => [r.x, r.y, r.width, r.height])(document.getElementById('canvas')"
                            ".getBoundingClientRect())")
        tab.focus(rect[0] + rect[2] / 2, rect[1] + rect[3] / 2)
        wait_for("the page to have the focus", lambda: tab.evaluate("document.hasFocus()"))
        wait_for("the prompt", lambda: tab.evaluate("window.__probe.flips") >= 1)
        tab.key_tap("Enter")
        start = tab.evaluate("window.__probe.flips")
        wait_for("the match", lambda: tab.evaluate("window.__probe.flips") > start + 30)
        board = picture(tab)
        if not board.showing_board():
            raise RuntimeError("no match board: " + board.summary())

        figures["still"] = rate(tab)
        log("%s: match, still %.1f frames a second" % (name, figures["still"]))
        tab.evaluate("window.__busy.start()")
        figures["busy"] = rate(tab)
        tab.evaluate("window.__busy.stop()")
        log("%s: match, busy %.1f frames a second" % (name, figures["busy"]))
        # The busy players really played: cursors off their start cells, cells in both colours.
        letters = "".join(picture(tab).board_letters())
        figures["painted"] = (letters.count("R"), letters.count("B"))
        if not all(figures["painted"]):
            raise RuntimeError("the busy players painted %s red and blue cells" % (figures["painted"],))
        for scenario in ("still", "busy"):
            figures[scenario + "_ratio"] = figures[scenario] / figures["blank"]
        tab.key_tap("Escape")
    finally:
        browser.stop()
        site.stop()
        shutil.rmtree(work_dir, ignore_errors=True)
    return figures


def report(all_figures, write=print):
    write("Animation frames a second, windowed under Xvfb (1920 x 1080, maximised), %d frames or %d s each:" % (
        FRAMES, LIMIT_SECONDS))
    write("  %-10s %-22s %7s %7s %7s %8s %8s  %s" % ("engine", "version", "blank", "still", "busy", "still %",
                                                     "busy %", "goals"))
    for figures in all_figures:
        goals = GOALS.get(figures["engine"], {})
        met = all(figures[s + "_ratio"] >= goal for s, goal in goals.items())
        write("  %-10s %-22s %7.1f %7.1f %7.1f %7.1f%% %7.1f%%  %s" % (
            figures["engine"], figures["version"], figures["blank"], figures["still"], figures["busy"],
            100 * figures["still_ratio"], 100 * figures["busy_ratio"],
            "met" if met else "NOT met (%s)" % ", ".join("%s >= %d %%" % (s, 100 * g) for s, g in goals.items())))


def main(arguments):
    if not arguments or arguments[0].startswith("-"):
        sys.stderr.write(__doc__)
        return 2
    site_dir = os.path.realpath(arguments[0])
    engines = arguments[1:] or ["firefox", "webkit"]
    print("load average before: %.2f %.2f %.2f" % os.getloadavg())
    all_figures = [measure_engine(name, site_dir) for name in engines]
    print("load average after: %.2f %.2f %.2f" % os.getloadavg())
    report(all_figures)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
