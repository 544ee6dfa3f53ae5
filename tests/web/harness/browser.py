# browser.py -- headless Chromium driven through the DevTools protocol: the browser, its tabs, keys, clicks and screenshots; and what every engine's tab shares (engines.py has the table of engines).
#
# One websocket to the browser; each tab is a flat session on it (Target.attachToTarget with
# flatten), so a test can drive two tabs at once. Everything here waits on answers or on
# conditions, never for a fixed time, except the length of a key's hold.
#
# A tab of any engine answers the same calls: evaluate, navigate, reload, activate, close,
# key_down/key_up/key_tap (by the key's place), focus, set_view and screenshot_rgb.

import base64
import io
import json
import os
import shutil
import signal
import subprocess
import threading
import time

import websocket
from PIL import Image


def end_process_group(process):
    """Ends PROCESS's process group: SIGTERM, then SIGKILL to what is left, waiting for the
    leader after each and giving the group's other members a moment to follow it."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            pass
        time.sleep(0.2)  # the group's other members end after the leader


# A key: its place (KeyboardEvent.code), what it types on a US layout (key), its Windows
# virtual-key code, and the text it types (None for a key that types nothing).
SPECIAL_KEYS = {
    "Enter": ("Enter", 13, "\r"),
    "Escape": ("Escape", 27, None),
    "Space": (" ", 32, " "),
    "ArrowLeft": ("ArrowLeft", 37, None),
    "ArrowUp": ("ArrowUp", 38, None),
    "ArrowRight": ("ArrowRight", 39, None),
    "ArrowDown": ("ArrowDown", 40, None),
    "CapsLock": ("CapsLock", 20, None),
    "KanaMode": ("KanaMode", 0x15, None),
    "Lang1": ("HangulMode", 0x15, None),
    "Lang2": ("HanjaMode", 0x19, None),
    "Tab": ("Tab", 9, None),
    "Backspace": ("Backspace", 8, None),
}

# What the letter places type on a French (AZERTY) layout where it differs from US.
FRENCH_LETTERS = {"KeyQ": "a", "KeyW": "z", "KeyA": "q", "KeyZ": "w", "KeyM": ","}


def key_event_fields(code, layout="us"):
    """The fields of Input.dispatchKeyEvent for the key at place CODE on LAYOUT ("us" or "fr")."""
    if code in SPECIAL_KEYS:
        key, vk, text = SPECIAL_KEYS[code]
    elif code.startswith("Key") and len(code) == 4:
        key = code[3].lower()
        if layout == "fr":
            key = FRENCH_LETTERS.get(code, key)
        # The virtual-key code follows what the layout types, as Windows and Chromium give it.
        vk = ord(key.upper()) if key.isalpha() else 0xBC
        text = key
    else:
        raise ValueError("no key table entry for " + code)
    fields = {"code": code, "key": key, "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk}
    if text is not None:
        fields["text"] = text
        fields["unmodifiedText"] = text
    return fields


VIEW_WIDTH = 1600
VIEW_HEIGHT = 900
HOLD_LIMIT_SECONDS = 5  # a tapped key held on after its time while the page runs nothing


class ProtocolError(Exception):
    pass


class Connection:
    """One websocket to the browser: commands answered by id, events kept per session."""

    def __init__(self, url, log_file):
        self.socket = websocket.create_connection(url, timeout=60, suppress_origin=True)
        self.log_file = log_file
        self.next_id = 0
        self.answers = {}
        self.events = []  # (session id, method, params), every event received
        self.lock = threading.Condition()
        self.closed = False
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                text = self.socket.recv()
            except Exception:  # the browser went away or the socket was closed
                break
            if not text:
                break
            message = json.loads(text)
            with self.lock:
                if "id" in message:
                    self.answers[message["id"]] = message
                else:
                    self.events.append((message.get("sessionId"), message["method"], message.get("params", {})))
                    self._log_event(message)
                self.lock.notify_all()
        with self.lock:
            self.closed = True
            self.lock.notify_all()

    def _log_event(self, message):
        method = message["method"]
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            self.log_file.write("console.%s: %s\n" % (params.get("type"), text))
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            self.log_file.write("exception: %s\n" % details.get("exception", {}).get("description", details.get("text")))
        elif method == "log.entryAdded":  # WebDriver BiDi
            self.log_file.write("console.%s: %s\n" % (params.get("level"), params.get("text")))
        elif method == "Log.entryAdded":
            entry = params.get("entry", {})
            self.log_file.write("log %s: %s %s\n" % (entry.get("level"), entry.get("text"), entry.get("url", "")))
        self.log_file.flush()

    def send(self, method, params=None, session=None, timeout=60):
        with self.lock:
            self.next_id += 1
            ident = self.next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        deadline = time.monotonic() + timeout
        with self.lock:
            while ident not in self.answers:
                left = deadline - time.monotonic()
                if self.closed:
                    raise ProtocolError("the browser closed the connection during " + method)
                if left <= 0:
                    raise ProtocolError("no answer to %s within %d s" % (method, timeout))
                self.lock.wait(left)
            answer = self.answers.pop(ident)
        error = answer.get("error")
        if error:
            # DevTools gives {message}; WebDriver BiDi an error code and a message beside it.
            detail = error.get("message") if isinstance(error, dict) else "%s: %s" % (error, answer.get("message"))
            raise ProtocolError("%s: %s" % (method, detail))
        return answer.get("result", {})

    def close(self):
        try:
            self.socket.close()
        except Exception:
            pass


def decode_png(png, crop=None, size=None):
    """A PNG's pixels as raw RGB bytes, 3 a pixel; with CROP (x, y, width, height), those of that
    rectangle only; with SIZE (width, height), resized to it by the nearest pixel. Decoded in
    this process: a test takes hundreds of screenshots, and an image tool's start for each cost
    more than the decoding."""
    try:
        image = Image.open(io.BytesIO(png))
        image.load()
    except Exception as error:
        raise ProtocolError("cannot decode the screenshot: %s" % error)
    if size and image.size != tuple(size):
        image = image.resize(size, Image.NEAREST)
    if crop:
        x, y, width, height = crop
        if x < 0 or y < 0 or x + width > image.width or y + height > image.height:
            raise ProtocolError("the screenshot is %dx%d, too small for %dx%d at (%d,%d)" % (
                image.width, image.height, width, height, x, y))
        image = image.crop((x, y, x + width, y + height))
    return image.convert("RGB").tobytes()


class PageTab:
    """What the tabs of every engine share: a key tap held until the page has seen it."""

    def key_tap(self, code, layout="us", seconds=0.15):
        """Holds the key at place CODE for SECONDS, and on until the page has seen it go down and has
        run twice since (an animation frame or the end of a wait of the game's, both counted by
        probe.js when the page has it): the game reads the keys it holds once a frame; on a loaded
        machine the browser may handle both the key's press and its release before the game's next
        read, and a key sent through X reaches a windowed browser's page some time after it was
        sent. When the page sees no key or runs nothing (the game has ended) the key is let go
        after HOLD_LIMIT_SECONDS more."""
        seen = self.keys_down(code)
        self.key_down(code, layout)
        try:
            time.sleep(seconds)
            if seen is None:
                return
            limit = time.monotonic() + HOLD_LIMIT_SECONDS
            runs = None
            while time.monotonic() < limit:
                if runs is None and self.keys_down(code) > seen:
                    runs = self.page_runs()
                elif runs is not None and self.page_runs() >= runs + 2:
                    break
                time.sleep(0.02)
        finally:
            self.key_up(code, layout)

    def keys_down(self, code):
        """How many times the page has seen the key at place CODE go down (probe.js), or None
        without the probe."""
        return self.evaluate("window.__probe ? window.__probe.keys.filter(k => k[0] == 'keydown' && k[1] == %s)"
                             ".length : null" % json.dumps(code))

    def page_runs(self):
        """The page's animation frame and timer callbacks so far (probe.js), or None without the probe."""
        return self.evaluate("window.__probe ? window.__probe.callbacks + window.__probe.timers : null")


class Tab(PageTab):
    """One page target of headless Chromium, attached through its own flat session."""

    def __init__(self, browser, target_id):
        self.browser = browser
        self.target_id = target_id
        self.session = browser.connection.send(
            "Target.attachToTarget", {"targetId": target_id, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.send(domain + ".enable")
        # A viewport larger than the canvas by an even number of pixels each way, so that the
        # page's centring shows and falls on whole pixels; one device pixel per CSS pixel.
        self.send("Emulation.setDeviceMetricsOverride", {
            "width": VIEW_WIDTH, "height": VIEW_HEIGHT, "deviceScaleFactor": 1, "mobile": False})

    def send(self, method, params=None, timeout=60):
        return self.browser.connection.send(method, params, session=self.session, timeout=timeout)

    def add_script_before_load(self, source):
        """Runs SOURCE in every document this tab loads from now on, before the page's own scripts."""
        self.send("Page.addScriptToEvaluateOnNewDocument", {"source": source})

    def navigate(self, url):
        answer = self.send("Page.navigate", {"url": url})
        if answer.get("errorText"):
            raise ProtocolError("navigating to %s: %s" % (url, answer["errorText"]))

    def evaluate(self, expression, timeout=60):
        """The value of a JavaScript expression in the page (promises awaited)."""
        answer = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout=timeout)
        if "exceptionDetails" in answer:
            details = answer["exceptionDetails"]
            raise ProtocolError("evaluating %r: %s" % (
                expression[:200], details.get("exception", {}).get("description", details.get("text"))))
        return answer["result"].get("value")

    def reload(self):
        self.send("Page.reload", {"ignoreCache": True})

    def activate(self):
        """Makes this tab the active one: shown, and the others in its window hidden."""
        self.browser.connection.send("Target.activateTarget", {"targetId": self.target_id})

    def set_view(self, width, height):
        """The page's view (innerWidth x innerHeight) in CSS pixels."""
        self.send("Emulation.setDeviceMetricsOverride", {"width": width, "height": height, "deviceScaleFactor": 1,
                                                         "mobile": False})

    def close(self):
        self.browser.connection.send("Target.closeTarget", {"targetId": self.target_id})

    # ---- Input -------------------------------------------------------------------------------

    def key_down(self, code, layout="us"):
        fields = key_event_fields(code, layout)
        self.send("Input.dispatchKeyEvent", dict(fields, type="keyDown" if "text" in fields else "rawKeyDown"))

    def key_up(self, code, layout="us"):
        fields = key_event_fields(code, layout)
        fields.pop("text", None)
        fields.pop("unmodifiedText", None)
        self.send("Input.dispatchKeyEvent", dict(fields, type="keyUp"))

    def focus(self, x, y):
        """Gives the page the focus as a player's first click at page point (x, y) would: headless,
        a page has none until its first input."""
        self.click(x, y)

    def click(self, x, y):
        """A left click at page point (x, y), in CSS pixels."""
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            params = {"type": kind, "x": x, "y": y, "button": "left" if kind != "mouseMoved" else "none"}
            if kind != "mouseMoved":
                params["clickCount"] = 1
            self.send("Input.dispatchMouseEvent", params)

    # ---- Touch -------------------------------------------------------------------------------

    def emulate_touch(self, width, height):
        """A phone's or a tablet's screen: a view of WIDTH x HEIGHT CSS pixels laid out as a
        mobile page (its viewport meta honoured, one device pixel per CSS pixel) that takes ten
        fingers at once and has no mouse."""
        self.send("Emulation.setDeviceMetricsOverride", {"width": width, "height": height, "deviceScaleFactor": 1,
                                                         "mobile": True})
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 10})

    def touch(self, fingers, previous):
        """The fingers on the screen become FINGERS ({id: (x, y)} in CSS pixels) from PREVIOUS:
        new ids go down, missing ones are lifted, the others move."""
        points = [{"x": x, "y": y, "id": ident} for ident, (x, y) in sorted(fingers.items())]
        if not points:
            kind = "touchEnd"
        elif set(fingers) - set(previous):
            kind = "touchStart"
        else:
            kind = "touchMove"
        self.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def accessible_boxes(self, name, role="button"):
        """The boxes (x, y, width, height) in CSS pixels of the page's elements that the
        accessibility tree exposes with accessible NAME and ROLE (hidden ones are not)."""
        root = self.send("DOM.getDocument", {"depth": 0})["root"]["nodeId"]
        nodes = self.send("Accessibility.queryAXTree", {"nodeId": root, "accessibleName": name, "role": role})["nodes"]
        boxes = []
        for node in nodes:
            if node.get("ignored") or "backendDOMNodeId" not in node:
                continue
            quad = self.send("DOM.getBoxModel", {"backendNodeId": node["backendDOMNodeId"]})["model"]["border"]
            xs, ys = quad[0::2], quad[1::2]
            boxes.append((min(xs), min(ys), max(xs) - min(xs), max(ys) - min(ys)))
        return boxes

    def touch_cancel(self):
        """The browser cancels every finger on the screen (as when it takes the touches over)."""
        self.send("Input.dispatchTouchEvent", {"type": "touchCancel", "touchPoints": []})

    # ---- Pictures ------------------------------------------------------------------------------

    def screenshot_rgb(self, x, y, width, height):
        """The page's pixels in the rectangle (CSS pixels at scale 1) as raw RGB bytes, 3 a pixel."""
        answer = self.send("Page.captureScreenshot", {
            "format": "png", "clip": {"x": x, "y": y, "width": width, "height": height, "scale": 1},
            "fromSurface": True, "captureBeyondViewport": False})
        rgb = decode_png(base64.b64decode(answer["data"]))
        if len(rgb) != width * height * 3:
            raise ProtocolError("the screenshot is %d bytes, expected %dx%d RGB" % (len(rgb), width, height))
        return rgb

    def screenshot_scaled_rgb(self, box, size):
        """The picture shown in BOX (x, y, width, height in CSS pixels, at any scale) at SIZE
        (width, height) pixels, as raw RGB bytes: the page is drawn again for it at the scale that
        gives SIZE. The box is taken on the whole pixels the browser draws it on (its edges
        rounded), and the little that differs from SIZE there is made up by repeating pixels, a
        part in a thousand: a cell's middle and a 3-pixel frame read as at scale 1."""
        left, top = round(box[0]), round(box[1])
        width, height = round(box[0] + box[2]) - left, round(box[1] + box[3]) - top
        scale = size[0] / width
        answer = self.send("Page.captureScreenshot", {
            "format": "png", "clip": {"x": left, "y": top, "width": width, "height": height, "scale": scale},
            "fromSurface": True, "captureBeyondViewport": False})
        return decode_png(base64.b64decode(answer["data"]), size=size)


class Browser:
    """A headless Chromium of its own: profile folder, process group, DevTools connection."""

    name = "chromium"
    windowed = False

    def __init__(self, work_dir, mark):
        self.work_dir = work_dir
        self.profile = os.path.join(work_dir, "profile")
        os.makedirs(self.profile, exist_ok=True)
        self.log_file = open(os.path.join(work_dir, "browser.log"), "a")
        self.process = None
        self.connection = None
        self.mark = mark

    def start(self, wait_seconds=60):
        command = [
            shutil.which("chromium") or "/usr/bin/chromium",
            "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--no-default-browser-check", "--disable-default-apps", "--disable-extensions",
            "--password-store=basic", "--use-mock-keychain", "--mute-audio",
            # A viewport larger than the canvas, so the page's centring shows; one device pixel
            # per CSS pixel.
            "--window-size=1600,900", "--force-device-scale-factor=1",
            "--remote-debugging-port=0", "--remote-allow-origins=*",
            "--user-data-dir=" + self.profile, "about:blank",
        ]
        environment = dict(os.environ)
        key, value = self.mark.split("=", 1)
        environment[key] = value
        # A session of its own: the whole browser (its zygote, renderers, GPU process) is one
        # process group that stop() ends.
        self.process = subprocess.Popen(command, stdout=self.log_file, stderr=self.log_file,
                                        stdin=subprocess.DEVNULL, env=environment, start_new_session=True)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + wait_seconds
        lines = []
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise ProtocolError("chromium ended at start with status %d (see browser.log)" % self.process.returncode)
            try:
                with open(port_file) as f:
                    lines = f.read().split()
            except FileNotFoundError:
                lines = []
            if len(lines) >= 2:
                break
            time.sleep(0.05)
        else:
            raise ProtocolError("chromium wrote no DevToolsActivePort within %d s" % wait_seconds)
        self.connection = Connection("ws://127.0.0.1:%s%s" % (lines[0], lines[1]), self.log_file)
        self.connection.send("Target.setDiscoverTargets", {"discover": True})

    def new_tab(self, url="about:blank"):
        """A new tab (made the active one), attached; the caller adds scripts and navigates."""
        target = self.connection.send("Target.createTarget", {"url": url})
        return Tab(self, target["targetId"])

    def version(self):
        return self.connection.send("Browser.getVersion")["product"]

    def hide(self, tab):
        """Hides TAB's page behind a new active tab; what show() takes to bring it back."""
        return self.new_tab()

    def show(self, tab, hidden_by):
        tab.activate()
        hidden_by.close()

    # Headless, no window of the page's can be made inactive while it is shown.
    deactivate = None

    def stop(self):
        """Ends the browser and all its processes (politely first, then by force)."""
        if self.connection:
            try:
                self.connection.send("Browser.close", timeout=5)
            except Exception:
                pass
            self.connection.close()
        if self.process and self.process.poll() is None:
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                pass
        if self.process:
            end_process_group(self.process)
        self.log_file.flush()
