# desktop.py -- a desktop of a test's own for browsers in real windows: Xvfb on a free display, a
# private D-Bus session bus, openbox, the keyboard's layout, keys by their place, windows, and
# ending it all.
#
# The same desktop as the real-window tests' desktop.sh and session_bus.sh, in Python: every
# process here is started in a process group of its own and ended by stop() on every way out
# (SIGTERM, then SIGKILL; Xvfb is only ever sent SIGTERM, as a killed Xvfb leaves a lock file).

import os
import signal
import subprocess
import time

SCREEN_WIDTH = 1920
SCREEN_HEIGHT = 1080

# The X key code of each key place (KeyboardEvent.code) the tests press: the evdev codes of
# Xvfb's keyboard plus 8. A key sent by its code is the key at that place on any layout, as a
# player's finger presses it; the layout decides what it types. xdotool reads a number as a key
# code only where it names no key symbol: Escape (9) goes by its symbol, at the same place on
# every layout.
X_KEYCODES = {
    "Escape": "Escape", "Backspace": 22, "Tab": 23, "KeyQ": 24, "KeyW": 25, "Enter": 36, "KeyA": 38,
    "KeyS": 39, "KeyK": 45, "KeyL": 46, "KeyZ": 52, "KeyX": 53, "KeyM": 58, "Space": 65,
    "CapsLock": 66, "ArrowUp": 111, "ArrowLeft": 113, "ArrowRight": 114, "ArrowDown": 116,
    # Katakana/Hiragana, Hangul and Hanja: the places of Kana and Kanji.
    "KanaMode": 101, "Lang1": 130, "Lang2": 131,
}

# setxkbmap's name of each layout a test plays on.
LAYOUTS = {"us": "us", "fr": "fr"}


class DesktopError(Exception):
    pass


def _stop_group(process, seconds=5, kill=True):
    """Ends PROCESS's whole process group: SIGTERM, then (with KILL) SIGKILL after SECONDS."""
    if process is None:
        return
    for sig in (signal.SIGTERM, signal.SIGKILL) if kill else (signal.SIGTERM,):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            break
        try:
            process.wait(seconds if kill else 30)
            break
        except subprocess.TimeoutExpired:
            continue
    try:
        process.wait(0.1)
    except subprocess.TimeoutExpired:
        pass


class Desktop:
    """Xvfb, a session bus and openbox, started by start() and ended by stop()."""

    def __init__(self, work_dir, environment):
        self.work_dir = work_dir
        self.environment = dict(environment)  # given to every process started here
        self.xvfb = None
        self.bus = None
        self.bus_pid = None
        self.wm = None
        self.helpers = []
        self.layout = "us"
        for name in ("DBUS_SESSION_BUS_ADDRESS", "DBUS_SESSION_BUS_PID", "DBUS_STARTER_ADDRESS",
                     "WAYLAND_DISPLAY", "DISPLAY"):
            self.environment.pop(name, None)

    def _log(self, name):
        return open(os.path.join(self.work_dir, name), "ab")

    def _wait(self, what, condition, seconds=30):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                raise DesktopError("waited %d s for %s" % (seconds, what))
            time.sleep(0.05)

    def start(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=self._log("xvfb.log"), stderr=subprocess.STDOUT,
            stdin=subprocess.DEVNULL, env=self.environment, start_new_session=True)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()  # written once the server answers
        if not number.isdigit():
            raise DesktopError("Xvfb gave no display number (see xvfb.log)")
        self.environment["DISPLAY"] = ":" + number
        self._start_bus()
        config = os.path.join(self.work_dir, "config")
        os.makedirs(config, exist_ok=True)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=self._log("openbox.log"),
                                   stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                   env=dict(self.environment, XDG_CONFIG_HOME=config), start_new_session=True)
        self._wait("openbox to manage the screen", lambda: b"window id" in self.x(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False))
        # No repeated presses of a held key: a test holds a key until the page has seen it, which a
        # slow page can stretch past the repeat's delay.
        self.x("xset", "r", "off")
        self.set_layout("us")

    def _start_bus(self):
        """A session bus of the desktop's own (no service activation): browsers and their helpers
        find it, and none starts one of its own that would outlive the test."""
        folder = os.path.join(self.work_dir, "bus")
        os.makedirs(folder, mode=0o700, exist_ok=True)
        with open(os.path.join(folder, "session.conf"), "w") as f:
            f.write("""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=%s</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
""" % folder)
        # Not forked: the daemon stays our child and ends with its process group.
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + os.path.join(folder, "session.conf"), "--nofork",
             "--print-address=1"], stdout=subprocess.PIPE, stderr=self._log("bus.log"),
            stdin=subprocess.DEVNULL, env=self.environment, start_new_session=True)
        address = self.bus.stdout.readline().decode().strip()
        if not address:
            raise DesktopError("the session bus gave no address (see bus.log)")
        self.environment["DBUS_SESSION_BUS_ADDRESS"] = address

    def x(self, *command, check=True, seconds=30):
        """Runs an X client on the desktop; its standard output."""
        result = subprocess.run(command, env=self.environment, capture_output=True, timeout=seconds)
        if check and result.returncode != 0:
            raise DesktopError("%s: status %d: %s" % (" ".join(command), result.returncode,
                                                      result.stderr.decode(errors="replace")[:300]))
        return result.stdout

    def spawn(self, *command):
        """Another X client (a window that takes the focus away); ended by stop()."""
        process = subprocess.Popen(command, env=self.environment, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, start_new_session=True)
        self.helpers.append(process)
        return process

    def end(self, process):
        _stop_group(process)
        if process in self.helpers:
            self.helpers.remove(process)

    def set_layout(self, layout):
        self.x("setxkbmap", LAYOUTS[layout])
        self.layout = layout

    # ---- Keys, by their place -----------------------------------------------------------------

    def key(self, direction, code):
        """Presses (direction "keydown") or releases ("keyup") the key at place CODE, through XTEST
        to the focused window (never --window: its synthetic events reach unfocused windows too)."""
        if code not in X_KEYCODES:
            raise DesktopError("no X key code for " + code)
        # xdotool takes a number that names no key symbol as a key code.
        self.x("xdotool", direction, str(X_KEYCODES[code]))

    # ---- Windows --------------------------------------------------------------------------------

    def find_window(self, what, pid=None, klass=None, seconds=60):
        """The id of the visible top-level window of process PID (or of class KLASS), once one has
        stayed for a moment (a program may replace its first window)."""
        command = ["xdotool", "search", "--onlyvisible"] + (["--pid", str(pid)] if pid else ["--class", klass])
        seen = None
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            ids = self.x(*command, check=False).split()
            if ids and ids[-1] == seen:
                return seen.decode()
            seen = ids[-1] if ids else None
            time.sleep(0.3)
        raise DesktopError("no window of %s within %d s" % (what, seconds))

    def activate(self, window):
        self.x("xdotool", "windowactivate", "--sync", window, seconds=30)

    def minimise(self, window):
        self.x("xdotool", "windowminimize", "--sync", window, seconds=30)

    def resize(self, window, width, height):
        self.x("wmctrl", "-i", "-r", window, "-b", "remove,maximized_vert,maximized_horz")
        self.x("xdotool", "windowsize", "--sync", window, str(width), str(height), check=False)

    def maximise(self, window):
        self.x("wmctrl", "-i", "-r", window, "-b", "add,maximized_vert,maximized_horz")

    def click(self, x, y):
        """A left click at screen point (x, y)."""
        self.x("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")

    def geometry(self, window):
        """The window's client area on the screen: (x, y, width, height) (xwininfo: xdotool's is off
        under openbox)."""
        text = self.x("xwininfo", "-id", window).decode()
        fields = {}
        for line in text.splitlines():
            if ":" in line:
                name, _, value = line.strip().partition(":")
                fields[name.strip()] = value.strip()
        return tuple(int(fields[n]) for n in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def stop(self):
        for process in self.helpers:
            _stop_group(process)
        self.helpers = []
        _stop_group(self.wm)
        self.wm = None
        _stop_group(self.bus)
        if self.bus and self.bus.stdout:
            self.bus.stdout.close()
        self.bus = None
        # SIGTERM only, waited for: a killed Xvfb leaves a lock file that blocks its display.
        _stop_group(self.xvfb, kill=False)
        if self.xvfb and self.xvfb.poll() is None:
            _stop_group(self.xvfb)
        self.xvfb = None
