"""test_devices.py - the web edition on phones, small windows and touch
screens, installed and offline, and read out as text, in headless Chromium
with device emulation.

Needs the built folder (TESSARIN_SITE, by default build-web/site) and the
start-up image (TESSARIN_STARTUP_IMAGE), as test_page.py does.
"""

import os
import shutil
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_driver import SOURCE, PageTest, Site, site_folder  # noqa: E402
from test_page import PIECE_SLOT, cell, centre, play_to_the_end  # noqa: E402

KEYS_X, KEYS_Y = 8, 12  # the key box's first label cell, one line above F1's
WEB_HELP = os.path.join(SOURCE, "data", "tessarin-web.ins")


def help_lines():
    with open(WEB_HELP, "rb") as source:
        data = source.read()
    return data, data.decode("cp437").split("\r\n")


class DeviceTest(PageTest):

    def cdp(self, command, **arguments):
        return self.page.driver.execute_cdp_cmd(command, arguments)

    def device(self, width, height, ratio, touch, landscape=None):
        landscape = width > height if landscape is None else landscape
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height,
                 deviceScaleFactor=ratio, mobile=touch,
                 screenOrientation={"type": "landscapePrimary" if landscape else "portraitPrimary",
                                    "angle": 90 if landscape else 0})
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5)

    def fitting(self):
        """The canvas's box, the device pixel ratio, the visible viewport, and
        whether the page scrolls."""
        return self.page.js(
            "const r = document.getElementById('screen').getBoundingClientRect();"
            "const v = window.visualViewport, d = document.documentElement;"
            "return {box: [r.left, r.top, r.right, r.bottom], ratio: devicePixelRatio,"
            "        view: [v.width, v.height],"
            "        scrolls: d.scrollWidth > d.clientWidth || d.scrollHeight > d.clientHeight};")

    def buttons(self):
        """The touch row's buttons: [text, label, [left, top, width, height]]."""
        return self.page.js(
            "return [...document.querySelectorAll('#touch-keys button')].map(b => {"
            "  const r = b.getBoundingClientRect();"
            "  return [b.textContent, b.getAttribute('aria-label'), [r.left, r.top, r.width, r.height]];"
            "})")

    def tap_button(self, name, keys=1):
        box = next(box for text, _, box in self.buttons() if text == name)
        return self.page.tap_at(box[0] + box[2] / 2, box[1] + box[3] / 2, keys)

    def focused(self):
        return self.page.js("return document.activeElement.id || document.activeElement.tagName")

    def said(self):
        return self.page.js("return document.getElementById('screen-text').textContent")

    def wait_for_said(self, needle, timeout=5.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if needle in self.said():
                return self.said()
            time.sleep(0.02)
        raise AssertionError("the live region never said %r; it says %r" % (needle, self.said()))


class Fit(DeviceTest):
    # width, height, device pixels a CSS pixel, touch, a text cell's device
    # pixels: whole on every screen of 2 device pixels or more, the font's
    # 9 x 16 times a whole number at 1, and shrunk only in a window too small
    # for one device pixel a pixel.
    DEVICES = [(390, 844, 3, True, (14, 25)), (844, 390, 3, True, (23, 40)),
               (360, 800, 2, True, (9, 16)), (1920, 1080, 1, False, (18, 32)),
               (700, 380, 1, False, (8.55, 15.2))]
    ROW = 56  # the touch keys' row

    def check_fit(self, cell, touch):
        seen = self.fitting()
        left, top, right, bottom = seen["box"]
        width, height = seen["view"]
        self.assertGreaterEqual(left, 0)
        self.assertGreaterEqual(top, 0)
        self.assertLessEqual(right, width + 0.01)
        self.assertLessEqual(bottom, height - (self.ROW if touch else 0) + 0.01)
        self.assertAlmostEqual((right - left) * seen["ratio"] / 80, cell[0], places=3)
        self.assertAlmostEqual((bottom - top) * seen["ratio"] / 25, cell[1], places=3)
        # Centred across, and the width or the height left filled.
        self.assertAlmostEqual(left, width - right, delta=1)
        room = height - (self.ROW if touch else 0)
        if seen["ratio"] >= 2:
            self.assertGreaterEqual(max((right - left) / width, (bottom - top) / room), 0.95)
        self.assertFalse(seen["scrolls"])

    def test_the_screen_fills_each_window_in_whole_device_pixels(self):
        for width, height, ratio, touch, cell in self.DEVICES:
            with self.subTest(width=width, height=height, ratio=ratio):
                self.device(width, height, ratio, touch)
                self.page.load()
                self.check_fit(cell, touch)
                shown = self.page.js("return !document.getElementById('touch-keys').hidden")
                self.assertEqual(shown, touch)
                cells = self.page.screenshot_cells()
                self.assertEqual(cells["shot"], [width * ratio, height * ratio])
                if all(float(side).is_integer() for side in cell):
                    # Every cell, from the screenshot: its own pixels' colours
                    # and no other, the same for the same glyph everywhere.
                    self.assertEqual(cells["wrong"], 0, cells["first"])

    def test_board_cells_and_buttons_are_big_enough_to_tap(self):
        self.device(844, 390, 3, True)
        self.page.load()
        left, top, right, bottom = self.fitting()["box"]
        # A board cell is four text cells across and two down.
        self.assertGreaterEqual(4 * (right - left) / 80, 24)
        self.assertGreaterEqual(2 * (bottom - top) / 25, 24)
        for window, key in (("help", (KEYS_X + 1, KEYS_Y + 1)), ("question", (KEYS_X + 1, KEYS_Y + 5))):
            with self.subTest(window=window):
                self.page.tap(*key)
                buttons = self.buttons()
                self.assertTrue(buttons)
                for text, _, (x, y, w, h) in buttons:
                    self.assertGreaterEqual(min(w, h), 44, text)
                    # Below the screen, inside the window.
                    self.assertGreaterEqual(y, bottom)
                    self.assertLessEqual(y + h, 390)
                self.tap_button(buttons[-1][0])

    def test_upright_a_line_says_turning_gives_a_bigger_board(self):
        for width, height, says in ((390, 844, "Turn the phone"), (1920, 1080, "F1")):
            with self.subTest(width=width):
                self.device(width, height, 3 if width < height else 1, width < height)
                self.page.load()
                hint = self.page.js("const h = document.getElementById('hint');"
                                    "const r = h.getBoundingClientRect();"
                                    "return [h.hidden, h.textContent, r.top, r.bottom];")
                self.assertFalse(hint[0])
                self.assertIn(says, hint[1])
                # Below the screen and the touch row: it covers nothing.
                row = self.page.js("const r = document.getElementById('touch-keys')"
                                   ".getBoundingClientRect(); return r.bottom;")
                self.assertGreaterEqual(hint[2], max(self.fitting()["box"][3], row) - 0.01)
                self.assertLessEqual(hint[3], height)

    def test_a_rotation_fits_again(self):
        self.device(390, 844, 3, True)
        self.page.load()
        self.check_fit((14, 25), True)
        self.device(844, 390, 3, True)
        time.sleep(0.2)
        self.check_fit((23, 40), True)
        self.device(390, 844, 3, True)
        time.sleep(0.2)
        self.check_fit((14, 25), True)

    def test_zoom_is_never_blocked_and_only_the_screen_keeps_its_taps(self):
        self.device(390, 844, 3, True)
        self.page.load()
        viewport = self.page.js("return document.querySelector('meta[name=viewport]').content")
        self.assertNotIn("user-scalable", viewport)
        self.assertNotIn("maximum-scale", viewport)
        self.page.tap(KEYS_X + 1, KEYS_Y + 1)  # the help: a row of buttons
        actions = self.page.js("return ['body', 'main', '#screen', '#touch-keys button'].map("
                               "s => getComputedStyle(document.querySelector(s)).touchAction)")
        self.assertEqual(actions, ["auto", "auto", "none", "manipulation"])


class KeyBox(DeviceTest):
    def test_a_click_on_each_label_acts_as_its_key(self):
        before = self.page.load()
        with open(WEB_HELP, encoding="cp437") as source:
            help_line = source.readline().strip()
        cases = [(1, help_line, Keys.ESCAPE), (6, "TESSARIN High Scores", "x"),
                 (5, "Are you sure? (Y/N)", "n"), (7, "Are you sure? (Y/N)", "n")]
        for k, shows, closer in cases:
            with self.subTest(key="F%d" % k):
                self.assertIn(shows, self.page.text(self.page.click(KEYS_X + k - 1, KEYS_Y + k)))
                self.assertEqual(self.page.keys(closer), before)
        shown = self.page.click(KEYS_X + 2, KEYS_Y + 4)  # F4: every free cell marked
        self.assertEqual(cell(shown, *centre(1, 1))[0], 0xFE)
        self.page.keys("x")
        self.assertIn("F2 Sound On", self.page.text(self.page.click(KEYS_X + 11, KEYS_Y + 2)))
        self.assertIn("Left:   71", self.page.text(self.page.keys(Keys.ENTER)))
        self.assertIn("Left:   72", self.page.text(self.page.click(KEYS_X, KEYS_Y + 3)))
        # Around the labels: nothing.
        now = self.page.screen()
        for x, y in ((KEYS_X - 1, KEYS_Y + 1), (KEYS_X + 7, KEYS_Y + 1), (KEYS_X, KEYS_Y),
                     (KEYS_X + 9, KEYS_Y + 7), (KEYS_X, KEYS_Y + 8)):
            with self.subTest(x=x, y=y):
                self.assertEqual(self.page.click(x, y), now)


class Touch(DeviceTest):
    def row(self):
        return [text for text, _, _ in self.buttons()]

    def test_a_whole_game_by_touch_alone(self):
        self.device(390, 844, 3, True)
        self.page.load()
        self.page.js("window.keyEvents = 0;"
                     "window.addEventListener('keydown', () => ++window.keyEvents, true);")
        # Over the play the taps do it all; each window brings its own keys
        # and takes them away as it closes.
        self.assertEqual(self.row(), [])
        before = self.page.screen()
        self.assertIn("TESSARIN High Scores", self.page.text(self.page.tap(KEYS_X + 1, KEYS_Y + 6)))
        self.assertEqual(self.row(), ["Enter"])
        self.assertEqual(self.tap_button("Enter"), before)
        self.assertEqual(self.row(), [])
        with open(WEB_HELP, encoding="cp437") as source:
            help_line = source.readline().strip()
        self.assertIn(help_line, self.page.text(self.page.tap(KEYS_X + 1, KEYS_Y + 1)))
        self.assertEqual(self.row(), ["Up", "Down", "PgUp", "PgDn", "Home", "End", "Esc"])
        self.assertEqual(self.tap_button("Esc"), before)
        self.assertEqual(self.row(), [])
        self.assertIn("Are you sure?", self.page.text(self.page.tap(KEYS_X + 1, KEYS_Y + 5)))
        self.assertEqual(self.row(), ["Y", "N"])
        self.assertEqual(self.tap_button("N"), before)
        self.assertEqual(self.focused(), "screen")
        self.page.tap(KEYS_X + 1, KEYS_Y + 2)  # F2: quiet, and quicker
        play_to_the_end(self.page, self.page.tap)
        self.assertEqual(self.row(), ["Enter"])
        self.tap_button("Enter")
        self.page.wait_for_text("Enter your name:")
        self.assertEqual(self.row(), ["Enter", "Backspace"])
        # The field opened on a touch screen: the text input has the focus.
        self.assertEqual(self.focused(), "name-field")
        self.page.js("document.getElementById('screen').focus()")
        # A tap on the field gives it back.
        self.page.tap(30, 11, keys=0)
        self.assertEqual(self.focused(), "name-field")
        queued = self.page.keys_queued()
        self.cdp("Input.insertText", text="Tapz")
        self.page.wait_for_key_wait(queued + 4)
        self.tap_button("Backspace")
        self.assertEqual(self.focused(), "name-field")
        queued = self.page.keys_queued()
        self.cdp("Input.insertText", text="\u20acpy")  # no euro in code page 437: dropped
        self.page.wait_for_key_wait(queued + 2)
        self.assertIn("Enter your name:  Tappy", self.page.text())
        self.wait_for_said("Enter your name: Tappy")
        self.tap_button("Enter")
        self.assertIn("Tappy", self.page.wait_for_text("TESSARIN High Scores") and self.page.text())
        self.assertEqual(self.focused(), "screen")
        self.page.tap(40, 24)
        self.page.wait_for_text("Play again? (Y/N)")
        self.assertIn("Left:   72", self.page.text(self.tap_button("Y")))
        self.assertIn("Are you sure?", self.page.text(self.page.tap(KEYS_X + 1, KEYS_Y + 7)))
        shown = self.tap_button("Y")
        self.assertTrue(self.page.text(shown).startswith("Goodbye!"))
        self.assertEqual(self.page.js("return window.keyEvents"), 0)

    def test_after_the_name_the_keyboard_plays_at_once(self):
        self.page.driver.get("about:blank")
        self.page.before_every_document(
            "window.keepAsked = 0; const ask = StorageManager.prototype.persist;"
            "StorageManager.prototype.persist = function() { ++window.keepAsked;"
            "  return ask.call(this); };")
        self.device(390, 844, 3, True)
        self.page.load()
        self.page.tap(KEYS_X + 1, KEYS_Y + 2)
        play_to_the_end(self.page, self.page.tap)
        self.tap_button("Enter")
        self.page.wait_for_text("Enter your name:")
        queued = self.page.keys_queued()
        self.cdp("Input.insertText", text="Kim")
        self.page.wait_for_key_wait(queued + 3)
        self.tap_button("Enter")
        self.page.wait_for_text("TESSARIN High Scores")
        style = self.page.js("const c = document.getElementById('screen');"
                             "return [document.activeElement === c,"
                             "        getComputedStyle(c.parentElement).outlineStyle];")
        self.assertEqual(style, [True, "solid"])
        # A key (a tablet's keyboard) goes to the game, with no tap first.
        self.page.keys(Keys.ENTER)
        self.page.wait_for_text("Play again? (Y/N)")
        # At the table's save, and not before, the page asks the browser to
        # keep its storage through a shortage of space.
        self.assertEqual(self.page.js("return window.keepAsked"), 0)
        self.page.keys("n")
        self.page.wait_for_text("Goodbye!")
        self.assertEqual(self.page.js("return window.keepAsked"), 1)


class Live(DeviceTest):
    def test_the_live_region_reads_out_the_screen(self):
        self.page.load()
        region = self.page.js("const r = document.getElementById('screen-text');"
                              "const b = r.getBoundingClientRect();"
                              "return [r.getAttribute('aria-live'), b.width, b.height];")
        self.assertEqual(region[0], "polite")
        self.assertLessEqual(region[1] * region[2], 1)
        self.assertIn("Left: 72. Score: 0. Frame on column 6, row 4.", self.wait_for_said("Left: 72"))
        letter, attr = cell(self.page.screen(), *PIECE_SLOT)
        colour = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "grey"][attr >> 4 & 7]
        self.assertIn("Piece: %s on %s." % (chr(letter), colour), self.said())
        self.page.click(*centre(2, 7))
        self.wait_for_said("Frame on column 2, row 7.")
        self.page.click(*centre(2, 7))
        self.assertIn("Left: 71. Score: 0.", self.wait_for_said("Left: 71"))
        self.page.keys(Keys.F6)
        said = self.wait_for_said("TESSARIN High Scores")
        self.assertNotIn("Left:", said)
        self.page.keys(Keys.ENTER)
        self.page.keys(Keys.F5)
        self.wait_for_said("Are you sure? (Y/N)")
        self.page.keys("n")
        self.page.keys(Keys.F1)
        with open(WEB_HELP, encoding="cp437") as source:
            lines = [line.strip() for line in source]
        said = self.wait_for_said(lines[0])
        self.assertIn(lines[2], said)
        self.page.keys(Keys.ESCAPE)
        self.page.keys(Keys.ESCAPE)
        self.page.keys("y")
        self.assertTrue(self.wait_for_said("Goodbye!").startswith("Goodbye!"))

    def test_the_name_field_is_read_with_what_is_typed(self):
        self.page.load()
        self.page.keys(Keys.F2)
        play_to_the_end(self.page)
        self.wait_for_said("Game Over!")
        self.page.keys(Keys.ENTER)
        self.wait_for_said("Enter your name:")
        self.page.keys(*"Zoe")
        self.wait_for_said("Enter your name: Zoe")

    def test_the_focus_shows(self):
        self.page.load()
        self.page.keys(Keys.TAB)  # a key the game takes, and the canvas keeps the focus
        style = self.page.js("const c = document.getElementById('screen');"
                             "return [document.activeElement === c,"
                             "        getComputedStyle(c.parentElement).outlineStyle];")
        self.assertTrue(style[0])
        self.assertNotEqual(style[1], "none")


class Help(DeviceTest):
    def test_the_pages_help_is_its_own_within_the_files_limits(self):
        data, lines = help_lines()
        self.assertTrue(data.endswith(b"\r\n"))
        self.assertLessEqual(len(lines), 150)
        self.assertLessEqual(max(len(line) for line in lines), 58)
        self.assertTrue(all(32 <= b < 127 or b in b"\r\n" for b in data))
        self.page.load()
        self.page.keys(Keys.F1)
        seen = self.page.text()
        for _ in range(len(lines)):
            seen += self.page.text(self.page.keys(Keys.ARROW_DOWN))
        for needle in ("WHERE THE SCORES ARE KEPT", "browser's", "tap", "KEYS THE BROWSER KEEPS"):
            self.assertIn(needle, seen)
        self.assertNotIn("folder it is started in", seen)
        self.assertNotIn("terminal", seen)

    def read_help(self, step):
        """The help's lines as the rows of its window show them, after each of
        the steps until the view stops moving."""
        seen = []
        now = None
        while True:
            rows = self.page.text().split("\n")[5:15]
            seen.extend(row[12:69].strip() for row in rows)
            if rows == now:
                return seen
            now = rows
            step()

    def test_the_whole_help_reads_by_touch(self):
        _, lines = help_lines()
        lines = [line.strip() for line in lines]
        self.device(390, 844, 3, True)
        self.page.load()
        self.page.tap(KEYS_X + 1, KEYS_Y + 1)
        centre_x = sum(self.fitting()["box"][0::2]) / 2
        _, top, _, bottom = self.fitting()["box"]
        cases = [("buttons", lambda: self.tap_button("Down", keys=2)),
                 ("a swipe", lambda: self.page.swipe(centre_x, bottom - 10, bottom - 60))]
        for name, step in cases:
            with self.subTest(by=name):
                seen = self.read_help(step)
                self.assertEqual([line for line in lines if line not in seen], [])
                self.assertEqual(self.page.text().split("\n")[14][12:69].strip(), lines[-2])
                self.tap_button("Home", keys=300)
                self.assertEqual(self.page.text().split("\n")[5][12:69].strip(), lines[0])
        # End, PgUp and PgDn: the last line, ten lines up, and back.
        self.tap_button("End", keys=300)
        self.assertEqual(self.page.text().split("\n")[14][12:69].strip(), lines[-2])
        self.tap_button("PgUp", keys=20)
        self.assertEqual(self.page.text().split("\n")[14][12:69].strip(), lines[-12])
        self.tap_button("PgDn", keys=20)
        self.assertEqual(self.page.text().split("\n")[14][12:69].strip(), lines[-2])
        # A swipe down shows the lines above again.
        self.page.swipe(centre_x, top + 10, top + 60)
        self.assertNotEqual(self.page.text().split("\n")[14][12:69].strip(), lines[-2])


class Offline(DeviceTest):
    def wait_for_worker(self):
        self.page.js("return await navigator.serviceWorker.ready.then(() => true)")
        deadline = time.monotonic() + 10
        while not self.page.js("return !!navigator.serviceWorker.controller"):
            self.assertLess(time.monotonic(), deadline, "no service worker took the page")
            time.sleep(0.05)

    def test_the_game_loads_and_plays_with_the_network_gone(self):
        served = Site()
        self.addCleanup(served.stop)
        self.page.url = served.url
        self.page.load()
        self.wait_for_worker()
        # Gone twice over: the server stops, and the page has no network.
        served.stop()
        self.cdp("Network.enable")
        self.cdp("Network.emulateNetworkConditions", offline=True, latency=0,
                 downloadThroughput=-1, uploadThroughput=-1)
        self.page.reload()
        self.assertIn("Left:   71", self.page.text(self.page.keys(Keys.ENTER)))
        failed = self.page.js("return await fetch('not-there.txt').then(() => false, () => true)")
        self.assertTrue(failed)
        self.page.driver.get_log("browser")  # the failed fetches' own lines
        manifest = self.page.js("return await (await fetch('tessarin.webmanifest')).json()")
        self.assertEqual((manifest["display"], manifest["background_color"]),
                         ("standalone", "#000000"))
        self.assertEqual(manifest["theme_color"], "#0000aa")
        sizes = self.page.js(
            "return await Promise.all(arguments[0].map(name => new Promise(done => {"
            "  const image = new Image(); image.onload = () => done([image.width, image.height]);"
            "  image.onerror = () => done(null); image.src = name; })))",
            [icon["src"] for icon in manifest["icons"]] + ["favicon.png"])
        self.assertEqual(sizes, [[192, 192], [512, 512], [512, 512], [32, 32]])
        self.assertEqual([icon["purpose"] for icon in manifest["icons"]], ["any", "any", "maskable"])
        self.assertEqual((manifest["id"], manifest["orientation"]), ("./", "any"))
        self.assertEqual({shot["form_factor"] for shot in manifest["screenshots"]}, {"wide", "narrow"})

    def test_a_new_version_of_the_site_takes_the_old_ones_place(self):
        folder = tempfile.mkdtemp(prefix="tessarin-site-")
        self.addCleanup(shutil.rmtree, folder, True)
        site = os.path.join(folder, "site")
        shutil.copytree(site_folder(), site)
        served = Site(site)
        self.addCleanup(served.stop)
        self.page.url = served.url
        self.page.load()
        self.wait_for_worker()
        old = self.page.js("return await caches.keys()")
        self.assertEqual(len(old), 1)
        with open(os.path.join(site, "sw.js"), encoding="utf-8") as source:
            worker = source.read()
        with open(os.path.join(site, "sw.js"), "w", encoding="utf-8") as out:
            out.write(worker.replace(old[0], "tessarin-newversion"))
        with open(os.path.join(site, "live.js"), "a", encoding="utf-8") as out:
            out.write("// the new version\n")
        # The next visit finds the new version and, while it plays on, puts it
        # in place of the old one.
        self.page.reload()
        deadline = time.monotonic() + 20
        while self.page.js("return await caches.keys()") != ["tessarin-newversion"]:
            self.assertLess(time.monotonic(), deadline, self.page.js("return await caches.keys()"))
            time.sleep(0.1)
        self.page.reload()
        kept = self.page.js("return await (await fetch('live.js')).text()")
        self.assertTrue(kept.endswith("// the new version\n"))


class WithoutAPage(DeviceTest):
    def test_opened_from_disk_it_says_what_to_do(self):
        self.page.driver.get("file://" + os.path.join(site_folder(), "index.html"))
        notice = self.page.js("const n = document.getElementById('notice');"
                              "return [n.hidden, n.textContent];")
        self.assertFalse(notice[0])
        self.assertIn("make web", notice[1])
        self.page.driver.get_log("browser")  # the game's own files fail to load there

    def test_without_javascript_it_says_what_to_do(self):
        self.cdp("Emulation.setScriptExecutionDisabled", value=True)
        self.page.driver.get(self.site.url)
        text = self.page.driver.find_element("tag name", "body").text
        self.assertIn("Switch JavaScript on", text)


if __name__ == "__main__":
    unittest.main()
