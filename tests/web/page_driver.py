"""page_driver.py - the web edition in headless Chromium, for tests and benchmarks.

Serves the built folder on the loopback address from a thread of this
process, starts Debian's Chromium through chromedriver with a profile of
its own, and reads the game through window.tessarin as the terminal tests
read tmux.
"""

import atexit
import functools
import glob
import http.server
import os
import shutil
import signal
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

PALETTE = [
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
]


def site_folder():
    return os.environ.get("TESSARIN_SITE", os.path.join(SOURCE, "build-web", "site"))


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Site:
    """The built folder on http://127.0.0.1:PORT/, served until stop()."""

    def __init__(self, folder=None):
        handler = functools.partial(_QuietHandler, directory=folder or site_folder())
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


# Each browser's profile is a temporary folder named after this process.
# A test stopped by a signal still closes its browsers and removes their
# profiles (the signal ends the run as Ctrl-C would, and whatever is open
# then is closed at exit); the profiles of a process that was killed
# outright are removed by the next one.
PROFILE_PREFIX = "tessarin-chromium-"
_open_pages = set()


def _end_on_signal(number, frame):
    raise KeyboardInterrupt("signal %d" % number)


def _close_open_pages():
    for page in list(_open_pages):
        page.close()


def _remove_profiles_of_gone_processes():
    for folder in glob.glob(os.path.join(tempfile.gettempdir(), PROFILE_PREFIX + "*-*")):
        pid = os.path.basename(folder)[len(PROFILE_PREFIX):].split("-")[0]
        if pid.isdigit() and not os.path.exists("/proc/" + pid):
            shutil.rmtree(folder, ignore_errors=True)


atexit.register(_close_open_pages)
for _signal in (signal.SIGTERM, signal.SIGHUP):
    if signal.getsignal(_signal) == signal.SIG_DFL:
        signal.signal(_signal, _end_on_signal)


class Page:
    """One headless Chromium with an empty profile of its own, on the game's page."""

    def __init__(self, url, width=1600, height=1000, prefs=None):
        self.url = url
        _remove_profiles_of_gone_processes()
        self.profile = tempfile.mkdtemp(prefix="%s%d-" % (PROFILE_PREFIX, os.getpid()))
        _open_pages.add(self)
        options = webdriver.ChromeOptions()
        options.binary_location = os.environ.get("TESSARIN_CHROMIUM", "/usr/bin/chromium")
        for argument in ("--headless", "--disable-gpu", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update",
                         "--disable-sync",
                         "--user-data-dir=" + self.profile,
                         "--window-size=%d,%d" % (width, height)):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses root
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        if prefs:
            options.add_experimental_option("prefs", prefs)
        driver = os.environ.get("TESSARIN_CHROMEDRIVER", "/usr/bin/chromedriver")
        self.driver = webdriver.Chrome(service=Service(driver), options=options)
        self.driver.set_script_timeout(30)

    def close(self):
        _open_pages.discard(self)
        try:
            if hasattr(self, "driver"):
                self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def before_every_document(self, source):
        """Runs `source` in every page of this browser before its own scripts."""
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def load(self):
        self.driver.get(self.url)
        return self.wait_for_key_wait()

    def reload(self):
        self.driver.refresh()
        return self.wait_for_key_wait()

    def keys_queued(self):
        return self.js("return window.tessarin.status().keysQueued")

    def wait_for_key_wait(self, queued=0, timeout=15.0):
        """Waits until the page has queued at least `queued` keys in all and the
        game waits for a key with none left; returns the screen."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ready = self.js("const page = window.tessarin;"
                            "return !!page && page.waitingForKey() && page.status().frames > 0 &&"
                            " page.status().keysQueued >= arguments[0];", queued)
            if ready:
                return self.screen()
            time.sleep(0.01)
        raise AssertionError("the game did not wait for a key within %.0f s:\n%s"
                             % (timeout, self.text()))

    def wait_for_text(self, needle, timeout=15.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if needle in self.text():
                return self.screen()
            time.sleep(0.02)
        raise AssertionError("%r never showed:\n%s" % (needle, self.text()))

    def screen(self):
        return bytes(self.js("return window.tessarin.screen()"))

    def text(self, image=None):
        image = image or self.screen()
        return "\n".join("".join(chr(c) if 32 <= c < 127 else "#" for c in image[160 * y:160 * y + 160:2])
                         for y in range(25))

    def watch_the_browsers_share(self):
        """Notes, for every key from now on, whether the page kept it from the browser."""
        self.js("window.keptKeys = [];"
                "window.addEventListener('keydown',"
                "  event => window.keptKeys.push([event.key, event.defaultPrevented]));")

    def kept_keys(self):
        """(key, kept from the browser) for every key since watch_the_browsers_share."""
        return [tuple(entry) for entry in self.js("return window.keptKeys")]

    def keys(self, *keys):
        """Real key presses, one after the other, each once the game waits again."""
        for key in keys:
            queued = self.keys_queued()
            ActionChains(self.driver).send_keys(key).perform()
            self.wait_for_key_wait(queued + 1)
        return self.screen()

    def cell_box(self, x, y):
        """The viewport rectangle of screen cell (x, y), in CSS pixels."""
        box = self.js("const r = document.getElementById('screen').getBoundingClientRect();"
                      "return [r.left, r.top, r.width, r.height];")
        left, top, width, height = box
        return (left + (x - 1) * width / 80, top + (y - 1) * height / 25, width / 80, height / 25)

    def click(self, x, y):
        """A real press and release of the left button in the middle of cell (x, y)."""
        left, top, width, height = self.cell_box(x, y)
        where = {"x": left + width / 2, "y": top + height / 2, "button": "left", "clickCount": 1}
        queued = self.keys_queued()
        self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", dict(where, type="mousePressed"))
        self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", dict(where, type="mouseReleased"))
        return self.wait_for_key_wait(queued + 1)

    def tap_at(self, x, y, keys=1):
        """A real touch, down and up, at viewport point (x, y) in CSS pixels;
        returns the screen once the page has queued `keys` keys more and the
        game waits again (None, at once, for keys=0)."""
        queued = self.keys_queued()
        for kind in ("touchStart", "touchEnd"):
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                "type": kind, "touchPoints": [{"x": x, "y": y}] if kind == "touchStart" else []})
        if keys:
            return self.wait_for_key_wait(queued + keys)
        return None

    def swipe(self, x, y0, y1, steps=8):
        """A real finger put down at viewport point (x, y0), moved to (x, y1) in
        steps and lifted; returns once the game waits again."""
        touch = self.driver.execute_cdp_cmd
        touch("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y0}]})
        for step in range(1, steps + 1):
            y = y0 + (y1 - y0) * step / steps
            touch("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": [{"x": x, "y": y}]})
        # Held still a moment before it is lifted, so the browser sees no
        # fling (whose stop would take the next tap for itself).
        time.sleep(0.2)
        touch("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": [{"x": x, "y": y1}]})
        touch("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        return self.wait_for_key_wait()

    def tap(self, x, y, keys=1):
        """A real tap in the middle of cell (x, y), as tap_at."""
        left, top, width, height = self.cell_box(x, y)
        return self.tap_at(left + width / 2, top + height / 2, keys)

    # The canvas's pixel for each of the screen's 720 x 400: the canvas holds
    # each cell in a whole number of device pixels, every one of them the
    # font pixel nearest to it, so a font pixel is the first device pixel
    # that shows it.
    PIXEL_AT = ("const c = document.getElementById('screen');"
                "const cw = c.width / 80, ch = c.height / 25;"
                "const px = x => Math.floor(x / 9) * cw + Math.ceil(x % 9 * cw / 9);"
                "const py = y => Math.floor(y / 16) * ch + Math.ceil(y % 16 * ch / 16);")

    def canvas_pixels(self):
        """The canvas's pixels at the screen's 720 x 400 pixels, as 0xRRGGBB
        values, row by row: [720, 400, pixels]."""
        return self.js(
            self.PIXEL_AT +
            "const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
            "const out = new Array(720 * 400);"
            "for (let y = 0; y < 400; ++y) for (let x = 0; x < 720; ++x) {"
            "  const i = 4 * (py(y) * c.width + px(x));"
            "  out[720 * y + x] = d[i] << 16 | d[i + 1] << 8 | d[i + 2]; }"
            "return [720, 400, out];")

    def screenshot_cells(self):
        """The screen as a screenshot of the browser's window shows it, in
        device pixels, held against the canvas's own pixels: the cell's size
        in device pixels (the canvas's box over 80 x 25), and every cell whose
        device pixels are not its own pixels' colours, all of them, or not
        the same as another cell of the very same pixels (so cells of other
        sizes, smoothed glyphs or cells that bleed into each other show)."""
        shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})["data"]
        _, _, own = self.canvas_pixels()
        return self.js(
            "const bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));"
            "const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));"
            "const off = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');"
            "off.drawImage(bitmap, 0, 0);"
            "const shot = off.getImageData(0, 0, bitmap.width, bitmap.height).data;"
            "const canvas = document.getElementById('screen'), own = arguments[1];"
            "const box = canvas.getBoundingClientRect(), ratio = devicePixelRatio;"
            "const left = Math.round(box.left * ratio), top = Math.round(box.top * ratio);"
            "const w = box.width * ratio / 80, h = box.height * ratio / 25;"
            "const cw = Math.round(w), ch = Math.round(h);"
            "const at = (data, width, x, y) => {"
            "  const i = 4 * (y * width + x); return data[i] << 16 | data[i + 1] << 8 | data[i + 2]; };"
            "const wrong = [], seen = new Map();"
            "for (let cy = 0; cy < 25; ++cy) for (let cx = 0; cx < 80; ++cx) {"
            "  const colours = new Set(); let source = '';"
            "  for (let y = 0; y < 16; ++y) for (let x = 0; x < 9; ++x) {"
            "    const c = own[720 * (16 * cy + y) + 9 * cx + x]; colours.add(c); source += c + ','; }"
            "  const found = new Set(); let block = '';"
            "  for (let y = 0; y < ch; ++y) for (let x = 0; x < cw; ++x) {"
            "    const c = at(shot, bitmap.width, left + cw * cx + x, top + ch * cy + y);"
            "    found.add(c); block += c + ','; }"
            "  const same = seen.has(source) ? seen.get(source) === block : (seen.set(source, block), true);"
            "  const only = [...found].every(c => colours.has(c)) && found.size === colours.size;"
            "  if (!same || !only) wrong.push([cx + 1, cy + 1, same, only]);"
            "}"
            "return {cell: [w, h], shot: [bitmap.width, bitmap.height], wrong: wrong.length,"
            "        first: wrong.slice(0, 3)};", shot, own)

    def watch_pixels(self, points, ms):
        """The colours of canvas pixels (x, y) at every animation frame for ms
        milliseconds: a list of [time in ms, [0xRRGGBB for each point]]."""
        return self.js(
            self.PIXEL_AT +
            "const [points, ms] = arguments;"
            "const context = c.getContext('2d');"
            "return await new Promise(done => {"
            "  const seen = [], start = performance.now();"
            "  function look(now) {"
            "    seen.push([now - start, points.map(([x, y]) => {"
            "      const d = context.getImageData(px(x), py(y), 1, 1).data;"
            "      return d[0] << 16 | d[1] << 8 | d[2]; })]);"
            "    if (now - start < ms) requestAnimationFrame(look); else done(seen);"
            "  }"
            "  requestAnimationFrame(look);"
            "});", points, ms)

    def tones(self):
        return self.js("return window.tessarin.tones()")

    def console_errors(self):
        return [entry["message"] for entry in self.driver.get_log("browser")
                if entry["level"] == "SEVERE" and "favicon" not in entry["message"]]


class SiteTest(unittest.TestCase):
    """Tests of one site, served for the whole class."""

    @classmethod
    def setUpClass(cls):
        cls.site = Site()

    @classmethod
    def tearDownClass(cls):
        cls.site.stop()


class PageTest(SiteTest):
    """A new page of the site for every test, whose console stays free of errors."""

    def setUp(self):
        self.page = Page(self.site.url)
        self.addCleanup(self.page.close)

    def tearDown(self):
        self.assertEqual(self.page.console_errors(), [])
