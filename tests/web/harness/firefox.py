# firefox.py -- Firefox ESR in a real window, driven through WebDriver BiDi: its tabs (browsing
# contexts), the page's state by script.evaluate, screenshots by browsingContext.captureScreenshot.
#
# Windowed, not headless: headless Firefox never gives a page the focus, and the game waits for
# it. Started with --remote-debugging-port=0, it prints the BiDi port it listens on.

import base64
import json
import os
import re
import subprocess
import time

from browser import Connection, ProtocolError, decode_png, end_process_group
from windowed import VIEW_HEIGHT, VIEW_WIDTH, WindowedBrowser, WindowedTab

# A profile that starts quietly: no first-run pages, no updates or reports, no tab that tries the
# internet at start.
PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "startup.homepage_welcome_url": "about:blank",
    "startup.homepage_welcome_url.additional": "",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.auto": False,
    "extensions.update.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "browser.tabs.warnOnClose": False,
    "browser.sessionstore.resume_from_crash": False,
    # The remote agent would otherwise tell every page it has the focus, whatever window is active.
    "focusmanager.testmode": False,
}


def wrapped(expression):
    """EXPRESSION's value (promises awaited) as JSON text: BiDi's own serialisation is richer than
    the tests need."""
    return "Promise.resolve((%s)).then(v => JSON.stringify(v === undefined ? null : v))" % expression


class FirefoxTab(WindowedTab):
    def __init__(self, browser, context):
        self.browser = browser
        self.context = context
        self.window = browser.window

    def send(self, method, params, timeout=60):
        return self.browser.connection.send(method, dict(params, context=self.context), timeout=timeout)

    def evaluate(self, expression, timeout=60):
        answer = self.browser.connection.send("script.evaluate", {
            "expression": wrapped(expression), "target": {"context": self.context}, "awaitPromise": True,
            "resultOwnership": "none"}, timeout=timeout)
        if answer.get("type") == "exception":
            details = answer.get("exceptionDetails", {})
            raise ProtocolError("evaluating %r: %s" % (expression[:200], details.get("text")))
        value = answer["result"].get("value")
        return json.loads(value) if isinstance(value, str) else None

    def navigate(self, url):
        self.send("browsingContext.navigate", {"url": url, "wait": "interactive"})

    def reload(self):
        self.send("browsingContext.reload", {"wait": "none"})  # the server forbids caching

    def activate(self):
        self.send("browsingContext.activate", {})

    def close(self):
        self.send("browsingContext.close", {})

    def view_origin(self):
        return self.evaluate("[mozInnerScreenX, mozInnerScreenY]")

    def touch(self, fingers, previous):
        """The fingers on the screen become FINGERS ({id: (x, y)} in CSS pixels) from PREVIOUS,
        as WebDriver's touch pointers, one a finger: new ids go down, missing ones are lifted, the
        others move, all in the same ticks."""
        sources = []
        for ident in sorted(set(fingers) | set(previous)):
            if ident in fingers:
                x, y = fingers[ident]
                steps = [{"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport"}]
                if ident not in previous:
                    steps.append({"type": "pointerDown", "button": 0})
            else:
                steps = [{"type": "pointerUp", "button": 0}]
            sources.append({"type": "pointer", "id": "finger%d" % ident, "parameters": {"pointerType": "touch"},
                            "actions": steps})
        self.send("input.performActions", {"actions": sources})

    def screenshot_rgb(self, x, y, width, height):
        answer = self.send("browsingContext.captureScreenshot", {
            "clip": {"type": "box", "x": x, "y": y, "width": width, "height": height}})
        rgb = decode_png(base64.b64decode(answer["data"]))
        if len(rgb) != width * height * 3:
            raise ProtocolError("the screenshot is %d bytes, expected %dx%d RGB" % (len(rgb), width, height))
        return rgb


class Firefox(WindowedBrowser):
    name = "firefox"

    def start_browser(self, wait_seconds=60):
        self.process = None
        self.connection = None
        profile = os.path.join(self.work_dir, "profile")
        os.makedirs(profile, exist_ok=True)
        with open(os.path.join(profile, "user.js"), "w") as f:
            for name, value in PREFERENCES.items():
                f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        output = os.path.join(self.work_dir, "firefox.log")
        self.process = subprocess.Popen(
            ["firefox-esr", "--no-remote", "--profile", profile, "--remote-debugging-port=0", "about:blank"],
            stdout=open(output, "ab"), stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
            env=dict(self.desktop.environment, MOZ_ENABLE_WAYLAND="0"), start_new_session=True)
        deadline = time.monotonic() + wait_seconds
        address = None
        while address is None:
            if self.process.poll() is not None:
                raise ProtocolError("firefox ended at start with status %d (see firefox.log)" % self.process.returncode)
            if time.monotonic() > deadline:
                raise ProtocolError("firefox gave no WebDriver BiDi address within %d s" % wait_seconds)
            with open(output, errors="replace") as f:
                found = re.search(r"WebDriver BiDi listening on (ws://[0-9.:]+)", f.read())
            address = found and found.group(1)
            time.sleep(0.1)
        self.connection = Connection(address + "/session", self.log_file)
        self.browser_version = self.connection.send("session.new", {"capabilities": {}})["capabilities"]["browserVersion"]
        self.connection.send("session.subscribe", {"events": ["log.entryAdded"]})
        self.window = self.desktop.find_window("firefox", pid=self.process.pid)
        # The tab it opened with; the tests open their own.
        self.first = self.connection.send("browsingContext.getTree", {})["contexts"][0]["context"]
        FirefoxTab(self, self.first).set_view(VIEW_WIDTH, VIEW_HEIGHT)

    def new_tab(self):
        """A new tab, made the active one."""
        context = self.connection.send("browsingContext.create", {"type": "tab"})["context"]
        tab = FirefoxTab(self, context)
        tab.activate()
        return tab

    def version(self):
        return "Firefox " + self.browser_version

    def hide(self, tab):
        return self.new_tab()

    def show(self, tab, hidden_by):
        tab.activate()
        hidden_by.close()

    def stop_browser(self):
        if self.connection:
            try:
                self.connection.send("browser.close", {}, timeout=10)
            except Exception:
                pass
            self.connection.close()
        if self.process:
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                pass
            end_process_group(self.process)
