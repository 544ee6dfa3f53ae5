# webkit.py -- WebKitGTK (Safari's engine) in real windows: its MiniBrowser driven by WebKitWebDriver
# through classic WebDriver over HTTP; each tab of a test is a MiniBrowser window of its own.
#
# Classic WebDriver works on one browsing context at a time: a tab's every command first makes it
# the current one (which does not show it). A tab is hidden by minimising its window: MiniBrowser's
# tabs under automation do not reliably hide the one behind them.

import base64
import glob
import json
import socket
import subprocess
import time
import urllib.error
import urllib.request

from browser import ProtocolError, decode_png, end_process_group
from windowed import VIEW_HEIGHT, VIEW_WIDTH, WindowedBrowser, WindowedTab


def minibrowser():
    """MiniBrowser, shipped inside libwebkit2gtk-4.1-0's private folder."""
    found = sorted(glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser"))
    if not found:
        raise ProtocolError("no MiniBrowser (package libwebkit2gtk-4.1-0)")
    return found[0]


def wrapped(expression):
    return "return Promise.resolve((%s)).then(v => JSON.stringify(v === undefined ? null : v));" % expression


class WebKitTab(WindowedTab):
    def __init__(self, browser, handle, window):
        self.browser = browser
        self.handle = handle
        self.window = window

    def command(self, method, path, body=None, timeout=60):
        self.browser.use(self.handle)
        return self.browser.request(method, path, body, timeout)

    def evaluate(self, expression, timeout=60):
        value = self.command("POST", "/execute/sync", {"script": wrapped(expression), "args": []}, timeout)
        return json.loads(value) if isinstance(value, str) else None

    def navigate(self, url):
        self.command("POST", "/url", {"url": url})

    def reload(self):
        self.command("POST", "/refresh", {})

    def activate(self):
        self.browser.use(self.handle)
        self.browser.desktop.activate(self.window)

    def close(self):
        self.command("DELETE", "/window")
        self.browser.current = None

    def view_origin(self):
        """The view fills the window's width below MiniBrowser's tool bar."""
        left, top, _, height = self.browser.desktop.geometry(self.window)
        return left, top + height - self.evaluate("innerHeight")

    def screenshot_rgb(self, x, y, width, height):
        png = base64.b64decode(self.command("GET", "/screenshot"))
        rgb = decode_png(png, (x, y, width, height))
        if len(rgb) != width * height * 3:
            raise ProtocolError("the screenshot is %d bytes, expected %dx%d RGB" % (len(rgb), width, height))
        return rgb


class WebKit(WindowedBrowser):
    name = "webkit"

    def start_browser(self, wait_seconds=60):
        self.driver = None
        self.session = None
        self.current = None
        with socket.socket() as probe:  # a free port for the driver
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        self.base = "http://127.0.0.1:%d" % port
        self.driver = subprocess.Popen(["WebKitWebDriver", "--port=%d" % port], stdout=self.log_file,
                                       stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                       env=self.desktop.environment, start_new_session=True)
        deadline = time.monotonic() + wait_seconds
        while True:
            if self.driver.poll() is not None:
                raise ProtocolError("WebKitWebDriver ended at start with status %d" % self.driver.returncode)
            try:
                self.request("GET", "/status", session=False, timeout=5)
                break
            except (OSError, ProtocolError):
                if time.monotonic() > deadline:
                    raise ProtocolError("WebKitWebDriver did not answer within %d s" % wait_seconds)
                time.sleep(0.1)
        answer = self.request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "pageLoadStrategy": "normal",
            "webkitgtk:browserOptions": {"binary": minibrowser(), "args": ["--automation"]}}}}, session=False)
        self.session = answer["sessionId"]
        self.browser_version = answer["capabilities"].get("browserVersion", "?")
        self.request("POST", "/timeouts", {"script": 600000, "pageLoad": 60000})
        self.current = self.home = self.request("GET", "/window")
        # The first window stays open behind the tests' tabs: closing the last window ends the session.
        self.windows = {self.desktop.find_window("MiniBrowser", klass="MiniBrowser")}

    def request(self, method, path, body=None, timeout=60, session=True):
        url = self.base + ("/session/" + self.session if session else "") + path
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(url, data=data, method=method, headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as f:
                answer = json.loads(f.read())
        except urllib.error.HTTPError as error:
            answer = json.loads(error.read() or b"{}")
            value = answer.get("value") or {}
            raise ProtocolError("%s %s: %s: %s" % (method, path, value.get("error"), value.get("message")))
        return answer.get("value")

    def use(self, handle):
        if self.current != handle:
            self.request("POST", "/window", {"handle": handle})
            self.current = handle

    def visible_windows(self):
        return set(self.desktop.x("xdotool", "search", "--onlyvisible", "--class", "MiniBrowser",
                                  check=False).decode().split())

    def new_tab(self):
        """A new MiniBrowser window, its view the tests' size, made the active one."""
        self.use(self.home)  # a new window needs a current one that is still open
        handle = self.request("POST", "/window/new", {"type": "window"})["handle"]
        # Its window: the one new visible MiniBrowser window, once it has stayed for a moment.
        deadline = time.monotonic() + 30
        seen = None
        while True:
            new = self.visible_windows() - self.windows
            if len(new) == 1 and new == seen:
                break
            if time.monotonic() > deadline:
                raise ProtocolError("no one window shown for a new MiniBrowser tab: %s" % sorted(new))
            seen = new
            time.sleep(0.2)
        window = new.pop()
        self.windows.add(window)
        tab = WebKitTab(self, handle, window)
        tab.activate()
        tab.set_view(VIEW_WIDTH, VIEW_HEIGHT)
        return tab

    def version(self):
        return "WebKitGTK " + self.browser_version

    def hide(self, tab):
        self.desktop.minimise(tab.window)
        return None

    def show(self, tab, hidden_by):
        self.desktop.activate(tab.window)

    def stop_browser(self):
        if self.session:
            try:
                self.request("DELETE", "", timeout=10)
            except Exception:
                pass
        if self.driver:
            end_process_group(self.driver)
