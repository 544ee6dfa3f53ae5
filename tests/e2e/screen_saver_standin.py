#!/usr/bin/python3
# screen_saver_standin.py -- the desktop's screen saver for a test bus: owns org.freedesktop.ScreenSaver and writes down every Inhibit and UnInhibit.
#
# Usage: /usr/bin/python3 screen_saver_standin.py LOG   (on the bus in DBUS_SESSION_BUS_ADDRESS)
# Each line of LOG is tab-separated, written and flushed as the call arrives:
#   ready                                  the name is ours: calls can come
#   inhibit   COOKIE SENDER PID APP REASON  a hold, the cookie it was given, the caller: its
#                                           connection's bus name and its process
#   uninhibit COOKIE SENDER                 a hold let go, the caller's bus name (the call
#                                           needs no answer: the caller may be gone already)
# Cookies count up from 1001, so a cookie that comes back can only be one that was handed out.
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.ScreenSaver"
PATH = "/org/freedesktop/ScreenSaver"


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, PATH)
        self.bus = bus
        self.log = log
        self.next_cookie = 1001

    def write(self, *fields):
        # Tabs and line ends inside a field would break the line format.
        clean = [str(f).replace("\t", " ").replace("\n", " ") for f in fields]
        self.log.write("\t".join(clean) + "\n")
        self.log.flush()

    def caller_pid(self, sender):
        try:
            return int(self.bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                              "s", (sender,)))
        except dbus.DBusException:
            return 0

    @dbus.service.method(NAME, in_signature="ss", out_signature="u", sender_keyword="sender")
    def Inhibit(self, app, reason, sender=None):
        cookie = self.next_cookie
        self.next_cookie += 1
        self.write("inhibit", cookie, sender, self.caller_pid(sender), app, reason)
        return dbus.UInt32(cookie)

    @dbus.service.method(NAME, in_signature="u", out_signature="", sender_keyword="sender")
    def UnInhibit(self, cookie, sender=None):
        self.write("uninhibit", int(cookie), sender)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: screen_saver_standin.py LOG\n")
        return 2
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    log = open(sys.argv[1], "a", encoding="utf-8")
    service = ScreenSaver(bus, log)
    # Refuses to queue behind another owner: the test must talk to this one.
    reply = bus.request_name(NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    if reply != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        sys.stderr.write("screen_saver_standin: %s is taken (reply %d)\n" % (NAME, reply))
        return 1
    service.write("ready")
    loop = GLib.MainLoop()
    # SIGTERM from the harness ends the loop and the process cleanly.
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
