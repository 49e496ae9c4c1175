"""test_page.py - the web edition played through real key and mouse events in
headless Chromium.

Needs the built folder (TESSARIN_SITE, by default build-web/site) and the
start-up image of the memory backend (TESSARIN_STARTUP_IMAGE, written by
tessarin_startup_image).
"""

import os
import sys
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from font_data import font_rows  # noqa: E402
from page_driver import PALETTE, PageTest  # noqa: E402

CHIME = [560, 620, 680, 740, 800, 860, 920, 980]


def startup_image():
    with open(os.environ["TESSARIN_STARTUP_IMAGE"], "rb") as source:
        data = source.read()
    assert len(data) == 4004, len(data)
    slot_x, slot_y, board_x, board_y = data[4000:]
    return data[:4000], (slot_x, slot_y), (board_x, board_y)


IMAGE, PIECE_SLOT, BOARD = startup_image()


def cell(image, x, y):
    at = 2 * ((y - 1) * 80 + (x - 1))
    return image[at], image[at + 1]


def centre(column, row):
    """Screen cell of a board cell's letter, as the layout places it."""
    return 4 * column + BOARD[0] - 2, 2 * row + BOARD[1] - 1


def legal_cells(image):
    """The board cells where the tile in the piece slot may go, read off the screen."""
    letter, attr = cell(image, *PIECE_SLOT)
    tile = (letter, (attr >> 4) & 7)
    board = {}
    for column in range(1, 13):
        for row in range(1, 9):
            code, look = cell(image, *centre(column, row))
            if chr(code) in "ABCDEF":
                board[column, row] = (code, (look >> 4) & 7)
    for column in range(1, 13):
        for row in range(1, 9):
            if (column, row) in board:
                continue
            neighbours = [board.get(n) for n in ((column - 1, row), (column + 1, row),
                                                 (column, row - 1), (column, row + 1))]
            if all(n is None or n[0] == tile[0] or n[1] == tile[1] for n in neighbours):
                yield column, row


def play_to_the_end(page, place=None):
    """Puts each tile on the first cell it may go to, with two clicks there
    (or two of `place`), until the game is over."""
    place = place or page.click
    for _ in range(72):
        image = page.screen()
        if "Game Over!" in page.text(image):
            return
        cells = list(legal_cells(image))
        assert cells, page.text(image)
        target = centre(*cells[0])
        place(*target)
        place(*target)
    page.wait_for_text("Game Over!")


def frame_attr():
    """The attribute of the cursor frame, as the start-up image shows it on (6, 4)."""
    x, y = centre(6, 4)
    return cell(IMAGE, x, y - 1)[1]


def frame_on(image, column, row):
    x, y = centre(column, row)
    return cell(image, x, y - 1)[1] == frame_attr() and cell(image, x, y + 1)[1] == frame_attr()


class StartUp(PageTest):
    def test_start_image_is_the_memory_backends_cell_for_cell(self):
        shown = self.page.load()
        slot_x, slot_y = PIECE_SLOT
        dealt = {(slot_x + dx, slot_y) for dx in (-1, 0, 1)}
        for y in range(1, 26):
            for x in range(1, 81):
                if (x, y) in dealt:
                    continue
                with self.subTest(x=x, y=y):
                    self.assertEqual(cell(shown, x, y), cell(IMAGE, x, y))
        # The dealt tile differs by the clock, not by its look.
        letter, attr = cell(shown, slot_x, slot_y)
        self.assertIn(chr(letter), "ABCDEF")
        self.assertEqual(attr & 0x0F, 15)
        self.assertEqual(cell(shown, slot_x - 1, slot_y)[1], ((attr >> 4) & 0x07) + 8)


class Keyboard(PageTest):
    def test_arrows_move_the_frame_and_enter_places_the_tile(self):
        self.page.load()
        self.assertTrue(frame_on(self.page.screen(), 6, 4))
        cases = [(Keys.ARROW_RIGHT, (7, 4)), (Keys.ARROW_DOWN, (7, 5)), (Keys.ARROW_LEFT, (6, 5)),
                 (Keys.ARROW_UP, (6, 4)), (Keys.HOME, (5, 3)), (Keys.PAGE_DOWN, (6, 4)),
                 (Keys.PAGE_UP, (7, 3)), (Keys.END, (6, 4))]
        for key, where in cases:
            with self.subTest(key=repr(key), where=where):
                shown = self.page.keys(key)
                self.assertTrue(frame_on(shown, *where), self.page.text(shown))
        before = self.page.screen()
        tile = cell(before, *PIECE_SLOT)
        self.page.js("window.tessarin.clearTones()")
        shown = self.page.keys(Keys.ENTER)
        self.assertEqual(cell(shown, *centre(6, 4)), tile)
        self.assertIn("Left:   71", self.page.text(shown))
        starts = [tone["hz"] for tone in self.page.tones() if tone["kind"] == "start"]
        self.assertEqual(starts, CHIME)
        self.assertEqual(self.page.tones()[-1]["kind"], "stop")
        pauses = [tone["ms"] for tone in self.page.tones() if tone["kind"] == "pause"]
        self.assertEqual(pauses, [8] * 8)
        # The first key let the page's sound start.
        self.assertEqual(self.page.js("return window.tessarin.status().audio"), "running")

    def test_space_places_and_a_taken_cell_buzzes(self):
        self.page.load()
        self.page.keys(" ")
        self.page.js("window.tessarin.clearTones()")
        self.page.keys(" ")
        starts = [tone["hz"] for tone in self.page.tones() if tone["kind"] == "start"]
        self.assertEqual(starts, [100] * 20)

    def test_f1_and_f6_open_their_windows_and_a_key_closes_them(self):
        before = self.page.load()
        self.page.watch_the_browsers_share()
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "data", "tessarin-web.ins"),
                  encoding="latin-1") as instructions:
            help_line = instructions.readline().strip()
        cases = [(Keys.F1, help_line, Keys.ESCAPE), (Keys.F6, "TESSARIN High Scores", Keys.ENTER)]
        for key, shows, closer in cases:
            with self.subTest(shows=shows):
                self.assertIn(shows, self.page.text(self.page.keys(key)))
                self.assertEqual(self.page.keys(closer), before)
        self.assertEqual(self.page.kept_keys(), [("F1", True), ("Escape", True), ("F6", True),
                                                 ("Enter", True)])

    def test_f5_asks_and_the_page_stays(self):
        before = self.page.load()
        self.page.js("window.stillTheSamePage = true")
        self.page.watch_the_browsers_share()
        shown = self.page.keys(Keys.F5)
        self.assertIn("Are you sure? (Y/N)", self.page.text(shown))
        self.assertTrue(self.page.js("return window.stillTheSamePage === true"))
        self.assertEqual(self.page.kept_keys(), [("F5", True)])
        self.assertEqual(self.page.keys("n"), before)

    def test_ctrl_c_breaks_off_the_game_and_a_new_one_starts(self):
        self.page.load()
        self.assertIn("Left:   71", self.page.text(self.page.keys(Keys.ENTER)))
        ActionChains(self.page.driver).key_down(Keys.CONTROL).send_keys("c").key_up(
            Keys.CONTROL).perform()
        shown = self.page.wait_for_text("Left:   72")
        self.assertEqual(cell(shown, *centre(6, 4))[0], ord(" "))

    def test_typed_twins_act_as_function_keys(self):
        before = self.page.load()
        self.assertIn("Are you sure? (Y/N)", self.page.text(self.page.keys("?")))
        self.assertEqual(self.page.keys("N"), before)


class Pointer(PageTest):
    def test_a_click_moves_the_frame_and_a_second_places(self):
        self.page.load()
        tile = cell(self.page.screen(), *PIECE_SLOT)
        shown = self.page.click(*centre(2, 7))
        self.assertTrue(frame_on(shown, 2, 7), self.page.text(shown))
        self.assertFalse(frame_on(shown, 6, 4))
        shown = self.page.click(*centre(2, 7))
        self.assertEqual(cell(shown, *centre(2, 7)), tile)

    def test_a_tap_does_as_a_click(self):
        self.page.load()
        shown = self.page.tap(*centre(11, 2))
        self.assertTrue(frame_on(shown, 11, 2), self.page.text(shown))


class Looks(PageTest):
    def expected_cell(self, image, x, y, glyphs):
        code, attr = cell(image, x, y)
        fg, bg = PALETTE[attr & 0x0F], PALETTE[(attr >> 4) & 0x07]
        rows = []
        for row in range(16):
            bits = glyphs[16 * code + row]
            line = [fg if bits & (0x80 >> col) else bg for col in range(8)]
            line.append(fg if 0xC0 <= code <= 0xDF and bits & 1 else bg)
            rows.append(line)
        return rows

    def test_canvas_shows_tile_frame_and_title_in_the_pcs_colours(self):
        image = self.page.load()
        width, height, pixels = self.page.canvas_pixels()
        self.assertEqual((width, height), (720, 400))
        glyphs = font_rows()
        text = self.page.text(image).split("\n")
        title_y = next(y for y, line in enumerate(text, 1) if "TESSARIN" in line)
        title_x = text[title_y - 1].index("TESSARIN") + 1
        corner = image[::2].index(0xC9)  # the main frame's top-left corner
        corner_x, corner_y = corner % 80 + 1, corner // 80 + 1
        slot_x, slot_y = PIECE_SLOT
        cells = {"tile block": (slot_x - 1, slot_y), "tile letter": (slot_x, slot_y),
                 "frame corner": (corner_x, corner_y), "frame edge": (corner_x + 1, corner_y),
                 "title": (title_x, title_y), "board cell": centre(1, 1)}
        for name, (x, y) in cells.items():
            with self.subTest(cell=name):
                got = [pixels[(16 * (y - 1) + row) * 720 + 9 * (x - 1):][:9] for row in range(16)]
                self.assertEqual(got, self.expected_cell(image, x, y, glyphs))
        # The double edge runs through the ninth column: frames join.
        edge = [pixels[(16 * (corner_y - 1) + row) * 720 + 9 * corner_x + 8] for row in range(16)]
        self.assertIn(PALETTE[cell(image, corner_x + 1, corner_y)[1] & 0x0F], edge)

    def test_blinking_text_turns_at_the_pcs_rate(self):
        self.page.load()
        shown = self.page.keys(Keys.F4)  # marks every free cell, blinking
        x, y = centre(1, 1)
        self.assertEqual(cell(shown, x, y), (0xFE, 0xFF))
        middle = (9 * (x - 1) + 4, 16 * (y - 1) + 8)  # a pixel of the mark's square
        seen = self.page.watch_pixels([middle], 1500)
        turns = [t for (t, [now]), (_, [before]) in zip(seen[1:], seen) if now != before]
        colours = {look[0] for _, look in seen}
        self.assertEqual(colours, {PALETTE[15], PALETTE[7]})
        # 16 frames of the PC's 70 a second each way. Each turn is seen up to a
        # frame of the page late, so the mean over all turns is held close.
        spans = [b - a for a, b in zip(turns, turns[1:])]
        self.assertGreaterEqual(len(spans), 4, seen)
        self.assertAlmostEqual((turns[-1] - turns[0]) / len(spans), 16000 / 70, delta=20)
        for span in spans:
            self.assertAlmostEqual(span, 16000 / 70, delta=80)

    def test_canvas_scales_by_a_whole_multiple(self):
        self.page.load()
        size = self.page.js("const r = document.getElementById('screen').getBoundingClientRect();"
                            "return [r.width * devicePixelRatio, r.height * devicePixelRatio];")
        self.assertEqual(size, [1440, 800])


class Scores(PageTest):
    def play_to_the_end(self):
        self.page.keys(Keys.F2)  # quiet, and quicker
        play_to_the_end(self.page)

    def test_a_high_score_survives_a_reload(self):
        self.page.load()
        self.play_to_the_end()
        self.page.keys(Keys.ENTER)
        self.page.wait_for_text("Enter your name:")
        cursor = self.page.js("return window.tessarin.cursor()")
        self.assertTrue(cursor["visible"])
        self.assertEqual((cursor["first"], cursor["last"]), (6, 7))
        # The PC's underline: pixel rows 13 and 14 of the cell's 0..15, blinking.
        x0, y0 = 9 * (cursor["x"] - 1) + 4, 16 * (cursor["y"] - 1)
        seen = self.page.watch_pixels([(x0, y0 + row) for row in (12, 13, 14, 15)], 500)
        looks = {tuple(look) for _, look in seen}
        attr = cell(self.page.screen(), cursor["x"], cursor["y"])[1]
        fore, back = PALETTE[attr & 0x0F], PALETTE[(attr >> 4) & 0x07]
        self.assertEqual(looks, {(back, back, back, back), (back, fore, fore, back)})
        self.page.keys(*"Webby", Keys.ENTER)
        self.assertIn("Webby", self.page.text())
        self.page.keys(Keys.ENTER)
        self.page.wait_for_text("Play again? (Y/N)")
        shown = self.page.keys("n")
        self.assertTrue(self.page.text(shown).startswith("Goodbye!"))
        self.assertIn("Press any key or click to play again.", self.page.text(shown))
        self.assertEqual(self.page.js("return window.tessarin.status().exitStatus"), 0)
        # Stored whole: the new table in place of the old, no half-made copy,
        # and no longer kept beside it as a table not saved.
        stored = self.page.js(
            "return await new Promise(done => {"
            "  const open = indexedDB.open('/tessarin');"
            "  open.onsuccess = () => {"
            "    const keys = open.result.transaction(['FILE_DATA'], 'readonly')"
            "                     .objectStore('FILE_DATA').getAllKeys();"
            "    keys.onsuccess = () => done(keys.result);"
            "  };"
            "});")
        self.assertEqual(stored, ["/tessarin/tessarin.scr"])
        self.page.reload()
        self.assertIn("Webby", self.page.text(self.page.keys(Keys.F6)))

    def test_a_high_score_survives_leaving_the_page_while_playing_on(self):
        self.page.load()
        self.play_to_the_end()
        self.page.keys(Keys.ENTER)
        self.page.wait_for_text("Enter your name:")
        self.page.keys(*"Stays", Keys.ENTER, Keys.ENTER)
        self.page.wait_for_text("Play again? (Y/N)")
        self.assertIn("Left:   72", self.page.text(self.page.keys("y")))
        # Leaving the page is the terminal's hang-up: the table is saved.
        self.page.reload()
        self.assertIn("Stays", self.page.text(self.page.keys(Keys.F6)))
        # Put into IndexedDB at this visit, and no longer kept beside it.
        self.assertEqual(self.page.js(
            "return Object.keys(localStorage).filter(k => k.startsWith('tessarin'))"), [])
        self.page.driver.get("about:blank")
        self.page.load()
        self.assertIn("Stays", self.page.text(self.page.keys(Keys.F6)))

    def test_play_again_after_goodbye_starts_a_new_game(self):
        before = self.page.load()
        self.page.keys(Keys.ESCAPE)
        shown = self.page.keys("y")
        self.assertTrue(self.page.text(shown).startswith("Goodbye!"))
        shown = self.page.keys(Keys.ENTER)
        slot_x, slot_y = PIECE_SLOT
        for x, y in ((1, 1), (slot_x - 2, slot_y), centre(6, 4)):
            self.assertEqual(cell(shown, x, y), cell(before, x, y))


if __name__ == "__main__":
    unittest.main()
