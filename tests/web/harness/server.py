# server.py -- the test's own copy of the game's site, and a static web server for it on 127.0.0.1.
#
# Each test serves a copy, so that it can remove or spoil a file without touching the build.
# The server runs on a thread of the test's own process: it ends with the test, on any way out.
# The test's own scripts (probe.js and the stand-ins) go into the page the same way in every
# browser: asked for as index.html?with=NAME,NAME, the page comes with those scripts inline at the
# top of its head, before any script of its own (WebKit's WebDriver has no hook of its own to put
# a script into a page before it loads).

import functools
import http.server
import os
import shutil
import sys
import threading
import urllib.parse

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".html": "text/html",
         ".png": "image/png", ".ttf": "font/ttf", ".webmanifest": "application/manifest+json"}


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES)
    requests_log = None  # a list the server appends "METHOD path status" to
    scripts = None  # name -> text of the scripts a page may ask for in ?with=

    def do_GET(self):
        path, _, query = self.path.partition("?")
        names = urllib.parse.parse_qs(query).get("with")
        if path != "/index.html" or not names:
            return super().do_GET()
        try:
            with open(os.path.join(self.directory, "index.html"), "rb") as f:
                page = f.read()
        except OSError:
            return self.send_error(404)
        inline = b"".join(b"<script>\n" + self.scripts[name].encode() + b"\n</script>\n"
                          for name in names[0].split(",") if name)
        head = page.lower().find(b"<head>")
        at = head + len(b"<head>") if head >= 0 else 0
        page = page[:at] + b"\n" + inline + page[at:]
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)

    def end_headers(self):
        # Every load asks again: a test that spoils a file sees its fault, not a cached copy.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_request(self, code="-", size="-"):
        if self.requests_log is not None:
            self.requests_log.append("%s %s %s" % (self.command, self.path, code))

    def log_message(self, format, *args):
        pass


class QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that goes away in the middle of an answer (a page closed while its service
        # worker still fetches) is no fault of the server's.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class Site:
    """A copy of SITE_DIR in WORK_DIR/NAME, served at self.url (http://127.0.0.1:PORT/)."""

    def __init__(self, site_dir, work_dir, name="site"):
        self.folder = os.path.join(work_dir, name)
        shutil.copytree(site_dir, self.folder)
        self.requests = []
        self.scripts = {}
        self.server = None
        self.start(0)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]

    def start(self, port):
        """Serves the copy on PORT (0: a free one)."""
        handler = type("Handler", (QuietHandler,), {"requests_log": self.requests, "scripts": self.scripts})
        self.server = QuietServer(("127.0.0.1", port), functools.partial(handler, directory=self.folder))
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def restart(self):
        """Serves the copy again at the same address (the same origin) after stop()."""
        self.start(int(self.url.rstrip("/").rsplit(":", 1)[1]))

    def page_url(self, scripts):
        """The game's page, with SCRIPTS ((name, text) pairs) put in before its own."""
        for name, text in scripts:
            self.scripts[name] = text
        names = ",".join(name for name, _ in scripts)
        return self.url + "index.html" + ("?with=" + names if names else "")

    def path(self, name):
        return os.path.join(self.folder, name)

    def stop(self):
        """Takes the server away: the address refuses every connection until restart()."""
        if self.server is None:
            return
        self.server.shutdown()
        self.server.server_close()
        self.server = None
