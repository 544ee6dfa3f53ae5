# test_offline.py -- the page installs and plays offline: without service workers it plays from the network; its manifest is valid and Chromium finds the page installable; after one visit the service worker keeps the site, and with the server taken away a reload starts the game, which plays; a kept copy with a file missing, or none at all, falls back to the network; a new version on the server is taken only whole: half uploaded it is refused, whole it waits until the page's game has ended and then replaces every file.
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from webtest import GamePage, WebTest, script  # noqa: E402

KEPT = "caches.keys().then(names => names.filter(n => n.startsWith('blastboard-')))"
# The state the registration's next installing worker ends in after an update check:
# 'installed' (kept whole, waiting), 'redundant' (refused) or 'none' (no new version).
UPDATE = """new Promise(done => navigator.serviceWorker.getRegistration().then(r => {
  r.addEventListener('updatefound', () => {
    const worker = r.installing;
    const seen = () => { if (worker.state !== 'installing') done(worker.state); };
    worker.addEventListener('statechange', seen);
    seen();
  });
  r.update().then(() => { if (!r.installing) setTimeout(() => done(r.waiting ? 'installed' : 'none'), 500); },
                  error => done('the update failed: ' + error));
}))"""
NEW_VERSION_MARK = '<meta name="version" content="new">'


def reload(page):
    """A plain reload, as a player's: through the service worker (a reload that ignores caches
    would pass it by)."""
    page.tab.send("Page.reload", {"ignoreCache": False})
    page.wait_state_not("loading")


def plays(test, page, what):
    """The game starts (its prompt) and plays: a key starts the match and steers player 1."""
    page.wait_state("running")
    page.wait_first_frame()
    page.start_match()
    page.key_tap("ArrowDown")
    test.wait_for("%s: player 1 down the first column" % what, lambda: (
        page.screenshot().cursor_cells() in ([(0, row), (31, 21)] for row in range(1, 21)),
        "cursors on %s" % page.picture.cursor_cells()))


def new_version(test, site, files):
    """Writes a new version of the site (index.html marked) in a folder of its own, and copies
    FILES of it into the served site."""
    folder = site.folder + "-new"
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(site.folder, folder)
    with open(os.path.join(folder, "index.html")) as f:
        page = f.read()
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write(page.replace("<title>", NEW_VERSION_MARK + "\n<title>", 1))
    subprocess.run(["cmake", "-DSITE=" + folder, "-DTEMPLATE=" + os.path.join(
        test.source_dir, "packaging", "web", "sw.js.in"), "-P", os.path.join(
        test.source_dir, "packaging", "web", "make_service_worker.cmake")], check=True)
    for name in files:
        shutil.copyfile(os.path.join(folder, name), site.path(name))


def body(test):
    site = test.serve()
    test.start_browser()

    # A browser without service workers (an old one, a private window) plays as it always did.
    test.log("case: no service workers")
    page = test.open_game(sources=["delete Navigator.prototype.serviceWorker;"])
    test.check(page.tab.evaluate("navigator.serviceWorker === undefined"), "the page still has service workers")
    plays(test, page, "no service workers")
    page.close()

    tab = test.browser.new_tab()
    tab.add_script_before_load(script("probe.js"))
    page = GamePage(test, tab, site)
    tab.navigate(site.url)
    page.wait_state("running")
    page.focus()
    page.wait_first_frame()
    test.wait_for("the service worker to keep the site and serve the page", lambda: (tab.evaluate(
        "navigator.serviceWorker.controller !== null && %s.then(k => k.length == 1)" % KEPT),
        tab.evaluate(KEPT)))
    first = tab.evaluate(KEPT)

    # The manifest: valid, with what an installed game needs; Chromium finds the page installable.
    manifest = tab.send("Page.getAppManifest")
    test.check(not manifest.get("errors"), "the manifest's errors: %s" % manifest.get("errors"))
    fields = json.loads(manifest.get("data") or "{}")
    test.check(fields.get("name") == "Blastboard" and fields.get("display") in ("fullscreen", "standalone")
               and fields.get("orientation") == "landscape", "the manifest says %s" % fields)
    sizes = sorted(icon.get("sizes") for icon in fields.get("icons", []))
    test.check("256x256" in sizes, "the manifest's icons: %s" % sizes)
    for icon in fields.get("icons", []):
        test.check(os.path.isfile(site.path(icon["src"])), "the manifest's icon %s is not in the site" % icon["src"])
    errors = tab.send("Page.getInstallabilityErrors")["installabilityErrors"]
    test.check(errors == [], "Chromium finds the page not installable: %s" % errors)

    # No server: the game starts from the kept copy and plays.
    site.stop()
    started = time.monotonic()
    reload(page)
    page.wait_first_frame()
    test.log("offline: the prompt %.2f s after the reload" % (time.monotonic() - started))
    plays(test, page, "offline")

    # A kept copy with a file missing, then none at all: the page fetches from the network.
    site.restart()
    for case, spoil in (("a file missing", "caches.open(n).then(c => c.delete('blastboard.wasm'))"),
                        ("no copy", "caches.delete(n)")):
        test.log("case: %s" % case)
        tab.evaluate("%s.then(names => Promise.all(names.map(n => %s)))" % (KEPT, spoil))
        del site.requests[:]
        reload(page)
        plays(test, page, case)
        test.check(any(r.startswith("GET /blastboard.wasm ") for r in site.requests),
                   "%s: the program was not fetched from the server: %s" % (case, site.requests))

    # Back to a whole kept copy of this version (a new visit installs it again).
    tab.evaluate("navigator.serviceWorker.getRegistration().then(r => r.unregister())")
    reload(page)
    page.wait_state("running")
    test.wait_for("the site kept again", lambda: (tab.evaluate(
        "navigator.serviceWorker.controller !== null && %s.then(k => k.length == 1)" % KEPT), tab.evaluate(KEPT)))

    # A new version half uploaded (its service worker, not yet its page): refused, the old one
    # stays whole.
    new_version(test, site, ["sw.js"])
    outcome = tab.evaluate(UPDATE)
    test.check(outcome == "redundant", "a half-uploaded version was %s, expected refused (redundant)" % outcome)
    test.check(tab.evaluate(KEPT) == first, "kept after the refused version: %s, expected %s" % (
        tab.evaluate(KEPT), first))

    # Whole: kept beside the old one, it waits while the page's game runs, even over a reload.
    new_version(test, site, ["index.html", "sw.js"])
    outcome = tab.evaluate(UPDATE)
    test.check(outcome == "installed", "the whole new version was %s, expected installed" % outcome)
    reload(page)
    plays(test, page, "the old version while the new one waits")
    test.check(not tab.evaluate("!!document.querySelector('meta[name=version]')"),
               "the new version's page was served while the old one's game ran")
    # The game ended, the new version takes over whole: the old files are dropped, the reload
    # gets the new page.
    page.key_tap("Escape")
    page.wait_state("ended")
    test.wait_for("the old version's files dropped", lambda: (
        tab.evaluate(KEPT) != first and len(tab.evaluate(KEPT)) == 1, tab.evaluate(KEPT)))
    site.stop()
    reload(page)
    test.check(tab.evaluate("!!document.querySelector('meta[name=version]')"),
               "the new version's page was not served after the old one's game ended")
    plays(test, page, "the new version, offline")


WebTest().run(body)
