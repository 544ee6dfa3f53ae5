# engines.py -- the table of browser engines the page is tested in, each started by one class that
# knows how it starts, takes a key by its place, shows a picture and is queried.
#
#   chromium  headless Chromium over the DevTools protocol (browser.py): fast and exact
#   firefox   Firefox ESR in a real window under Xvfb + openbox, over WebDriver BiDi (firefox.py)
#   webkit    WebKitGTK's MiniBrowser in a real window, over WebKitWebDriver (webkit.py)

from browser import Browser as Chromium
from firefox import Firefox
from webkit import WebKit

ENGINES = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}
