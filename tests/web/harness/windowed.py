# windowed.py -- what the browsers in real windows share (Firefox and WebKitGTK): a desktop of the
# test's own (desktop.py), keys through X by their place on the desktop's layout, the focus as the
# window manager gives it, a view of a chosen size, the page hidden and the window made inactive.

import os
import time

from browser import PageTab, ProtocolError
from desktop import Desktop

# The page's view in CSS pixels: the same as headless Chromium's, larger than the canvas by an
# even number of pixels each way, so that the page's centring falls on whole pixels.
VIEW_WIDTH = 1600
VIEW_HEIGHT = 900


class WindowedTab(PageTab):
    """A tab in a real window: keys and clicks through X; the engine gives evaluate and pictures."""

    window = None  # the X window the tab is shown in

    def key_down(self, code, layout="us"):
        desktop = self.browser.desktop
        if desktop.layout != layout:
            desktop.set_layout(layout)
        desktop.key("keydown", code)

    def key_up(self, code, layout="us"):
        self.browser.desktop.key("keyup", code)

    def focus(self, x, y):
        """The focus as a player gives it: the tab shown, its window activated, a click at page
        point (x, y) so that the page, not the address bar, takes the keys."""
        self.activate()
        desktop = self.browser.desktop
        desktop.activate(self.window)
        left, top = self.view_origin()
        desktop.click(int(left + x), int(top + y))

    def set_view(self, width, height):
        """Resizes the window until the page's view is WIDTH x HEIGHT CSS pixels."""
        desktop = self.browser.desktop
        for _ in range(4):
            inner = self.evaluate("[innerWidth, innerHeight]")
            if inner == [width, height]:
                return
            _, _, outer_width, outer_height = desktop.geometry(self.window)
            desktop.resize(self.window, outer_width + width - inner[0], outer_height + height - inner[1])
            deadline = time.monotonic() + 10
            while self.evaluate("[innerWidth, innerHeight]") == inner and time.monotonic() < deadline:
                time.sleep(0.05)
        raise ProtocolError("cannot make the page's view %dx%d: it is %s" % (
            width, height, self.evaluate("[innerWidth, innerHeight]")))


class WindowedBrowser:
    """A browser on a desktop of its own; the engine's class starts the browser and its driver."""

    windowed = True

    def __init__(self, work_dir, mark):
        self.work_dir = work_dir
        self.mark = mark
        key, value = mark.split("=", 1)
        self.desktop = Desktop(work_dir, dict(os.environ, **{key: value}))
        self.log_file = open(os.path.join(work_dir, "browser.log"), "a")
        self.blocker = None

    def start(self):
        self.desktop.start()
        self.start_browser()

    def stop(self):
        try:
            self.stop_browser()
        finally:
            self.desktop.stop()
            self.log_file.flush()

    def deactivate(self, tab):
        """Makes another window the active one (an xlogo), so that TAB's window is inactive though
        shown; reactivate() ends it."""
        self.blocker = self.desktop.spawn("xlogo")
        window = self.desktop.find_window("xlogo", klass="xlogo")
        self.desktop.activate(window)

    def reactivate(self, tab):
        self.desktop.end(self.blocker)
        self.blocker = None
