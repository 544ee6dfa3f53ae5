#!/usr/bin/python3
"""web.py -- the browser build measured in headless Chromium, beside the Linux build.

    /usr/bin/python3 bench/web.py SITE [LINUX_GAME] [--no-match] [--cpu-only]

SITE is the web build's site folder (build-web/site), LINUX_GAME the Linux program
(build/blastboard) for the CPU comparison. Reported:

1. Bytes: each file the page loads, raw and gzipped (gzip -9, what a server that compresses
   sends), and the totals; the list is checked against what the page really fetched.
2. Start: from the navigation to the first flipped picture of the prompt, five loads with the
   browser's cache off (median, lowest, highest). The page is given the focus a real browser
   gives a page it opens (the DevTools protocol's focus emulation).
3. CPU per match frame, two scenarios of 600 frames each in one match, one after the other:
   still (nothing pressed) and busy (both cursors moving without pause, and each player dropping
   and lighting a bomb every 15 frames, keys given by a script in the page at exact frames).
   For each: every process of the browser together, by kind; the game's own frame in the page
   (from its animation frame's callback to its flip: rules and drawing in WebAssembly); the whole
   frame, to its request of the next animation frame (the hand-over to the canvas included); the
   canvas calls (putImageData), the pixels they hand over, and their time. Then the browser's
   floor in the same run: a blank page that only asks for every animation frame, and one that
   also reads the Gamepad API every frame as the game does (which keeps the browser polling the
   joypads), and the game's page over that floor. The still scenario again on a tablet's touch
   screen (1180 x 820, Chromium's touch emulation), the on-screen controls shown and no finger
   on them. Then the Linux program's own process (and with its X server) under Xvfb in the same
   run, at its prompt's still match.
4. A whole match (6001 frames, about 100 s): flips per animation frame, animation frames with
   no flip while the match ran, and frames with two flips.

--cpu-only leaves out 1, 2 and 4; --no-match leaves out 4. The flips are the game's own
(window.blastboardOnFlip); a build older than that hook is measured by its putImageData calls.
Other load on the machine shows in every figure: compare runs made one after the other.
"""

import gzip
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web", "harness"))

from browser import Browser  # noqa: E402
from server import Site  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
CPU_FRAMES = 600
TOUCH_SCREEN = (1180, 820)  # a tablet held in landscape, in CSS pixels
WARM_UP_FRAMES = 30  # after a change of scenario, before its frames count
MATCH_FRAMES = 6001

# Put before the page's own scripts. Counts the flips, times the first one that shows the prompt's
# grey panel, the game's work from its animation frame's callback to its flip and to its next
# request of a frame, and the calls that hand the canvas pixels; in the busy scenario, gives the
# game its keys at exact animation frames (synthetic key events: the game reads KeyboardEvent.code).
PROBE = """(() => {
  const bench = window.__bench = { flips: 0, hooks: 0, frames: 0, doubleFlips: 0, promptAt: null,
                                   puts: 0, putPixels: 0, putMs: 0, workMs: 0, frameMs: 0,
                                   callbackAt: null, lastFrameOfFlip: -1, busy: false, busyFrame: 0,
                                   held: {} };
  // Settles once the game has flipped COUNT more times: the bench waits on it without polling
  // the page, whose every question costs the browser processor time too.
  bench.waitFlips = function (count) {
    return new Promise(resolve => { bench.until = bench.flips + count; bench.reached = resolve; });
  };
  function flipped(now) {
    bench.flips++;
    if (bench.reached && bench.flips >= bench.until) { const reached = bench.reached; bench.reached = null; reached(true); }
    if (bench.lastFrameOfFlip === bench.frames) bench.doubleFlips++;
    bench.lastFrameOfFlip = bench.frames;
    if (bench.callbackAt !== null) bench.workMs += now - bench.callbackAt;
  }
  window.blastboardOnFlip = function () { bench.hooks++; flipped(performance.now()); };
  function key(type, code) {
    window.dispatchEvent(new KeyboardEvent(type, { code: code, key: code, bubbles: true, cancelable: true }));
  }
  function hold(code, down) {
    if (!!bench.held[code] === down) return;
    bench.held[code] = down;
    key(down ? 'keydown' : 'keyup', code);
  }
  // Player 1 moves with the arrows, drops with K and lights with L; player 2 with A and D, Z and X.
  // Each holds a direction for 110 frames (ten cells), then the other way; every 15th frame both
  // drop a bomb where they stand and light it in the same frame.
  bench.drive = function () {
    if (!bench.busy) {
      for (const code of Object.keys(bench.held)) hold(code, false);
      return;
    }
    const n = bench.busyFrame++;
    const back = Math.floor(n / 110) % 2 === 1;
    hold(back ? 'ArrowRight' : 'ArrowLeft', false);
    hold(back ? 'KeyA' : 'KeyD', false);
    hold(back ? 'ArrowLeft' : 'ArrowRight', true);
    hold(back ? 'KeyD' : 'KeyA', true);
    const bomb = n % 15 === 0;
    for (const code of ['KeyK', 'KeyL', 'KeyZ', 'KeyX']) hold(code, bomb);
  };
  const request = window.requestAnimationFrame;
  let lastTime = null;
  window.requestAnimationFrame = function (callback) {
    // The game asks for the next frame at the end of its frame.
    if (bench.callbackAt !== null) bench.frameMs += performance.now() - bench.callbackAt;
    bench.callbackAt = null;
    return request.call(window, function (time) {
      if (time !== lastTime) { lastTime = time; bench.frames++; bench.drive(); }
      bench.callbackAt = performance.now();
      return callback.apply(this, arguments);
    });
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, ...dirty) {
    if (this.canvas && this.canvas.id === 'canvas') {
      const started = performance.now();
      // A build without the flip hook flips by one whole putImageData a frame.
      const hooked = window.Module && window.Module.blastboardShown !== undefined;
      if (!hooked) flipped(started);
      bench.puts++;
      bench.putPixels += dirty.length === 4 ? dirty[2] * dirty[3] : image.width * image.height;
      // (300, 300) lies on the prompt's grey panel.
      const at = (300 * image.width + 300) * 4;
      if (bench.promptAt === null && image.data[at] === 128 && image.data[at + 1] === 128)
        bench.promptAt = started;
      const result = put.apply(this, arguments);
      bench.putMs += performance.now() - started;
      return result;
    }
    return put.apply(this, arguments);
  };
})();"""


def wait_for(what, condition, seconds=60):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise SystemExit("web.py: waited %d s for %s" % (seconds, what))
        time.sleep(0.02)


def process_kind(pid):
    """Chromium's name for the kind of process PID is (renderer, gpu-process, ...), else "main"."""
    try:
        # Chromium rewrites its command lines into one string: the words split on spaces too.
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            for argument in f.read().replace(b"\0", b" ").split():
                if argument.startswith(b"--type="):
                    return argument[7:].decode()
    except OSError:
        pass
    return "main"


def tree_cpu_by_kind(root_pid):
    """The processor time in seconds of ROOT_PID and every process below it, by process kind:
    each one's own (utime + stime) and that of its children that have ended and been waited for
    (cutime + cstime). A process that ends between two readings hands its time on to its parent
    that way, so the difference of two readings counts every process of the tree over the same
    interval: one that ended in it, or began in it, too (without the children's time, a tab
    closed just before the first reading took its whole past out of the second)."""
    children = {}
    stats = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(pid))
        stats[int(pid)] = sum(int(field) for field in fields[11:15])
    kinds, todo = {}, [root_pid]
    while todo:
        pid = todo.pop()
        kind = process_kind(pid)
        kinds[kind] = kinds.get(kind, 0) + stats.get(pid, 0) / TICKS
        todo.extend(children.get(pid, []))
    return kinds


def tree_cpu_seconds(root_pid):
    """utime + stime of ROOT_PID and every process below it, in seconds."""
    return sum(tree_cpu_by_kind(root_pid).values())


def open_game(browser, site, focus=True, touch=None):
    """The game's page in a new tab; with TOUCH (width, height), on a touch screen of that size,
    the on-screen controls shown."""
    tab = browser.new_tab()
    if touch:
        tab.emulate_touch(*touch)
    tab.add_script_before_load(PROBE)
    tab.send("Network.enable")
    tab.send("Network.setCacheDisabled", {"cacheDisabled": True})
    if focus:
        tab.send("Emulation.setFocusEmulationEnabled", {"enabled": True})
    tab.navigate(site.url + "index.html")
    wait_for("the page to answer", lambda: _try(tab, "window.__bench && window.blastboardState"))
    return tab


def _try(tab, expression):
    try:
        return tab.evaluate(expression)
    except Exception:
        return None


def start_match(tab):
    wait_for("the prompt", lambda: _try(tab, "window.__bench.promptAt !== null"))
    tab.key_tap("Enter")
    before = tab.evaluate("window.__bench.flips")
    wait_for("the match's flips", lambda: tab.evaluate("window.__bench.flips") > before + 5)


def bytes_report(browser, site, site_dir):
    tab = open_game(browser, site)
    wait_for("the prompt", lambda: _try(tab, "window.__bench.promptAt !== null"))
    fetched = tab.evaluate("""[location.pathname.split('/').pop() || 'index.html'].concat(
        performance.getEntriesByType('resource').map(e => new URL(e.name).pathname.slice(1)))""")
    tab.close()
    rows, raw_total, gz_total = [], 0, 0
    for name in fetched:
        if not os.path.isfile(os.path.join(site_dir, name)):
            print("   (the page asked for %s, which the site does not have)" % name)
            continue
        with open(os.path.join(site_dir, name), "rb") as f:
            data = f.read()
        packed = len(gzip.compress(data, 9, mtime=0))
        rows.append((name, len(data), packed))
        raw_total += len(data)
        gz_total += packed
    print("\n1. Bytes the page loads (%d files)" % len(rows))
    print("| file | bytes | gzipped |\n| --- | ---: | ---: |")
    for name, raw, packed in rows:
        print("| %s | %d | %d |" % (name, raw, packed))
    print("| **total** | **%d (%.2f MB)** | **%d (%.2f MB)** |" % (raw_total, raw_total / 1e6, gz_total, gz_total / 1e6))


def start_report(browser, site):
    times = []
    for _ in range(5):
        tab = open_game(browser, site)
        wait_for("the prompt", lambda: _try(tab, "window.__bench.promptAt !== null"))
        times.append(tab.evaluate("window.__bench.promptAt"))
        tab.evaluate("window.blastboardState")
        tab.close()
    print("\n2. Navigation to the first picture of the prompt, cache off: median %.0f ms (%.0f to %.0f ms over %d loads)"
          % (statistics.median(times), min(times), max(times), len(times)))


COUNTERS = "[window.__bench.flips, window.__bench.workMs, window.__bench.frameMs, window.__bench.puts, " \
           "window.__bench.putPixels, window.__bench.putMs]"


def measure_scenario(browser, tab, busy):
    """CPU_FRAMES match frames with the keys of the scenario: per frame, the browser's CPU by
    process kind (ms) and the page's counters."""
    tab.evaluate("window.__bench.busy = %s; window.__bench.busyFrame = 0" % ("true" if busy else "false"))
    tab.evaluate("window.__bench.waitFlips(%d)" % WARM_UP_FRAMES, timeout=60)
    before_cpu = tree_cpu_by_kind(browser.process.pid)
    before = tab.evaluate(COUNTERS)
    tab.evaluate("window.__bench.waitFlips(%d)" % CPU_FRAMES, timeout=120)
    after_cpu = tree_cpu_by_kind(browser.process.pid)
    after = tab.evaluate(COUNTERS)
    frames = after[0] - before[0]
    kinds = {kind: (after_cpu[kind] - before_cpu.get(kind, 0)) / frames * 1000 for kind in after_cpu}
    page = [(a - b) / frames for a, b in zip(after[1:], before[1:])]
    return {"cpu": kinds, "work": page[0], "frame": page[1], "puts": page[2], "pixels": page[3], "put_ms": page[4]}


def browser_cpu_report(browser, site):
    tab = open_game(browser, site)
    start_match(tab)
    still = measure_scenario(browser, tab, busy=False)
    busy = measure_scenario(browser, tab, busy=True)
    tab.evaluate("window.__bench.busy = false")
    tab.key_tap("Escape")
    tab.close()
    return still, busy


def touch_cpu_report(browser, site):
    """The still scenario on a tablet's touch screen, the twelve controls shown and no finger on
    them: what they cost a frame in which nothing moves."""
    tab = open_game(browser, site, touch=TOUCH_SCREEN)
    wait_for("the on-screen controls", lambda: _try(
        tab, "document.getElementById('controls') && !document.getElementById('controls').hidden"))
    start_match(tab)
    still = measure_scenario(browser, tab, busy=False)
    tab.key_tap("Escape")
    tab.close()
    return still


# The browser's own cost of a page that asks for every animation frame and does nothing else, and
# of one that also reads the Gamepad API every frame, as the game does (SDL reads the joypads at
# every pass over the events): what no drawing of the game's can go below.
FLOOR_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>floor</title><style>
html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
canvas { position: absolute; left: 160px; top: 90px; width: 1280px; height: 720px; }
</style></head><body><canvas width="1280" height="720"></canvas><script>
const pads = location.hash === '#gamepads';
const floor = window.__floor = { frames: 0, until: 0, reached: null };
floor.waitFrames = count => new Promise(resolve => { floor.until = floor.frames + count; floor.reached = resolve; });
function frame() {
  floor.frames++;
  if (pads) navigator.getGamepads();
  if (floor.reached && floor.frames >= floor.until) { const reached = floor.reached; floor.reached = null; reached(true); }
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>"""


def floor_report(browser, work):
    folder = os.path.join(work, "floor")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write(FLOOR_PAGE)
    site = Site(folder, work, "floor-site")
    results = []
    try:
        for mode in ("", "#gamepads"):
            tab = browser.new_tab()
            tab.send("Emulation.setFocusEmulationEnabled", {"enabled": True})
            tab.navigate(site.url + "index.html" + mode)
            wait_for("the floor page", lambda: _try(tab, "window.__floor && window.__floor.frames > 0"))
            tab.evaluate("window.__floor.waitFrames(%d)" % WARM_UP_FRAMES, timeout=60)
            before_cpu = tree_cpu_seconds(browser.process.pid)
            before = tab.evaluate("window.__floor.frames")
            tab.evaluate("window.__floor.waitFrames(%d)" % CPU_FRAMES, timeout=120)
            after_cpu = tree_cpu_seconds(browser.process.pid)
            after = tab.evaluate("window.__floor.frames")
            tab.close()
            results.append((after_cpu - before_cpu) / (after - before) * 1000)
    finally:
        site.stop()
    return results


def print_cpu_report(still, busy):
    print("\n3. CPU per match frame, %d frames a scenario (still: nothing pressed; busy: both cursors moving, "
          "a bomb dropped and lit by each player every 15 frames)" % CPU_FRAMES)
    print("| per frame | still | busy |\n| --- | ---: | ---: |")
    print("| **browser, all its processes** | **%.2f ms** | **%.2f ms** |" % (sum(still["cpu"].values()), sum(busy["cpu"].values())))
    for kind in sorted(set(still["cpu"]) | set(busy["cpu"])):
        a, b = still["cpu"].get(kind, 0), busy["cpu"].get(kind, 0)
        if max(a, b) >= 0.005:
            print("| %s | %.2f ms | %.2f ms |" % (kind, a, b))
    print("| **the game's frame** (animation frame to flip: rules and drawing in WebAssembly) | **%.3f ms** | **%.3f ms** |"
          % (still["work"], busy["work"]))
    print("| the whole frame, to its next animation-frame request (the canvas's share included) | %.3f ms | %.3f ms |"
          % (still["frame"], busy["frame"]))
    print("| putImageData calls | %.2f | %.2f |" % (still["puts"], busy["puts"]))
    print("| pixels handed to the canvas | %.0f | %.0f |" % (still["pixels"], busy["pixels"]))
    print("| time in putImageData | %.3f ms | %.3f ms |" % (still["put_ms"], busy["put_ms"]))


def linux_cpu_report(game):
    """The Linux program under Xvfb (no window manager: its window takes the focus itself) for
    CPU_FRAMES frames at Xvfb's 60 Hz; its own CPU and the X server's."""
    work = tempfile.mkdtemp(prefix="blastboard-bench-web.")
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24",
                             "-nolisten", "tcp"], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    display = ":" + os.read(read_fd, 16).decode().strip()
    os.close(read_fd)
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=work)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--address=unix:path=" + work + "/bus"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + work + "/bus"
    game_process = subprocess.Popen([os.path.realpath(game)], cwd=ROOT, env=env,
                                    stderr=subprocess.DEVNULL)
    try:
        wait_for("the game's window", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^DxLib$"], env=env,
            capture_output=True).returncode == 0)
        time.sleep(1)
        subprocess.run(["xdotool", "keydown", "Return"], env=env)
        time.sleep(0.15)
        subprocess.run(["xdotool", "keyup", "Return"], env=env)
        time.sleep(1)
        game_before, x_before = tree_cpu_seconds(game_process.pid), tree_cpu_seconds(xvfb.pid)
        started = time.monotonic()
        time.sleep(CPU_FRAMES / 60)
        elapsed = time.monotonic() - started
        game_cpu = tree_cpu_seconds(game_process.pid) - game_before
        x_cpu = tree_cpu_seconds(xvfb.pid) - x_before
        frames = elapsed * 60
        subprocess.run(["xdotool", "keydown", "Escape"], env=env)
        time.sleep(0.15)
        subprocess.run(["xdotool", "keyup", "Escape"], env=env)
        game_process.wait(timeout=10)
        return game_cpu / frames * 1000, (game_cpu + x_cpu) / frames * 1000
    finally:
        for process in (game_process, bus, xvfb):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
        subprocess.run(["rm", "-rf", work])


def match_report(browser, site):
    tab = open_game(browser, site)
    start_match(tab)
    before = tab.evaluate("[window.__bench.flips, window.__bench.frames, window.__bench.doubleFlips]")
    started = time.monotonic()
    # The match ends on the prompt, which stays: the flips stop coming.
    last = [before[0], time.monotonic()]

    def ended():
        flips = tab.evaluate("window.__bench.flips")
        if flips != last[0]:
            last[0], last[1] = flips, time.monotonic()
        return time.monotonic() - last[1] > 2
    wait_for("the end of the match", ended, seconds=400)
    after = tab.evaluate("[window.__bench.flips, window.__bench.frames, window.__bench.doubleFlips]")
    tab.key_tap("Escape")
    tab.close()
    flips, frames = after[0] - before[0], after[1] - before[1]
    # The prompt after the match waits for a key without asking for animation frames, so the
    # frames counted end with the last flip.
    frames_in_match = frames
    print("\n4. A whole match (counted from its first picture of the board, a few frames in): "
          "%d flips to the prompt, in %.1f s" % (flips, time.monotonic() - started - 2))
    print("   flips per animation frame: %.3f (%d flips, about %d animation frames); frames with two flips: %d"
          % (flips / max(frames_in_match, 1), flips, frames_in_match, after[2] - before[2]))
    print("   animation frames without a flip while the match ran: about %d" % max(frames_in_match - flips, 0))


def main(arguments):
    match = "--no-match" not in arguments and "--cpu-only" not in arguments
    cpu_only = "--cpu-only" in arguments
    arguments = [a for a in arguments if a not in ("--no-match", "--cpu-only")]
    if not 1 <= len(arguments) <= 2:
        sys.stderr.write(__doc__)
        return 2
    site_dir = os.path.realpath(arguments[0])
    game = arguments[1] if len(arguments) == 2 else None
    work = tempfile.mkdtemp(prefix="blastboard-bench-web.")
    site = Site(site_dir, work)
    browser = Browser(work, "BLASTBOARD_WEB_BENCH=" + work)
    browser.start()
    try:
        print("web.py: %s, chromium headless, load %.1f" % (site_dir, os.getloadavg()[0]))
        if not cpu_only:
            bytes_report(browser, site, site_dir)
            start_report(browser, site)
        still, busy = browser_cpu_report(browser, site)
        print_cpu_report(still, busy)
        touch = touch_cpu_report(browser, site)
        frames_only, with_pads = floor_report(browser, work)
        print("   the browser's floor, all its processes: a page that only asks for every animation frame "
              "%.2f ms a frame; one that also reads the Gamepad API every frame, as the game does, %.2f ms"
              % (frames_only, with_pads))
        game_still, game_busy = sum(still["cpu"].values()), sum(busy["cpu"].values())
        print("   the game's page over the floor that reads the Gamepad API: still %.2f ms, busy %.2f ms a frame"
              % (game_still - with_pads, game_busy - with_pads))
        touch_still = sum(touch["cpu"].values())
        print("   the page on a %dx%d touch screen, its controls shown, still: %.2f ms a frame, %.2f ms over the "
              "floor (%.2f ms beside the keyboard page's still frames); the page's work a frame %.3f ms, "
              "putImageData calls %.2f" % (TOUCH_SCREEN + (touch_still, touch_still - with_pads,
                                                            touch_still - game_still, touch["frame"], touch["puts"])))
        if game:
            game_ms, with_x_ms = linux_cpu_report(game)
            print("   Linux build under Xvfb, still: %.2f ms (with the X server: %.2f ms)" % (game_ms, with_x_ms))
        if match:
            match_report(browser, site)
        print("\nload at the end %.1f" % os.getloadavg()[0])
    finally:
        browser.stop()
        site.stop()
        subprocess.run(["rm", "-rf", work])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
