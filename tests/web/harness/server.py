# server.py -- the test's own copy of the game's site, and a static web server for it on 127.0.0.1.
#
# Each test serves a copy, so that it can remove or spoil a file without touching the build.
# The server runs on a thread of the test's own process: it ends with the test, on any way out.

import functools
import http.server
import os
import shutil
import threading

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".html": "text/html",
         ".png": "image/png", ".ttf": "font/ttf"}


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES)
    requests_log = None  # a list the server appends "METHOD path status" to

    def end_headers(self):
        # Every load asks again: a test that spoils a file sees its fault, not a cached copy.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_request(self, code="-", size="-"):
        if self.requests_log is not None:
            self.requests_log.append("%s %s %s" % (self.command, self.path, code))

    def log_message(self, format, *args):
        pass


class Site:
    """A copy of SITE_DIR in WORK_DIR/NAME, served at self.url (http://127.0.0.1:PORT/)."""

    def __init__(self, site_dir, work_dir, name="site"):
        self.folder = os.path.join(work_dir, name)
        shutil.copytree(site_dir, self.folder)
        self.requests = []
        handler = type("Handler", (QuietHandler,), {"requests_log": self.requests})
        self.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(handler, directory=self.folder))
        self.server.daemon_threads = True
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def path(self, name):
        return os.path.join(self.folder, name)

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
