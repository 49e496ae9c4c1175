"""test_font.py - the page's font: every code page 437 glyph there, and the
line-drawing ones reaching the cell's edges so that frames join."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from font_data import font_rows  # noqa: E402

BLANKS = {0x00, 0x20, 0xFF}


class Font(unittest.TestCase):
    def setUp(self):
        self.rows = font_rows()

    def glyph(self, code):
        return self.rows[16 * code:16 * code + 16]

    def test_every_glyph_but_the_blanks_has_ink_and_no_two_are_alike(self):
        self.assertEqual(len(self.rows), 256 * 16)
        for code in range(256):
            with self.subTest(code=hex(code)):
                self.assertEqual(any(self.glyph(code)), code not in BLANKS)
        inked = [self.glyph(code) for code in range(256) if code not in BLANKS]
        self.assertEqual(len(set(inked)), len(inked))

    def test_frame_pieces_touch_the_edges_they_join_at(self):
        # (code, reaches left, reaches right, reaches top, reaches bottom)
        cases = [(0xC4, 1, 1, 0, 0), (0xCD, 1, 1, 0, 0), (0xB3, 0, 0, 1, 1), (0xBA, 0, 0, 1, 1),
                 (0xDA, 0, 1, 0, 1), (0xBF, 1, 0, 0, 1), (0xC0, 0, 1, 1, 0), (0xD9, 1, 0, 1, 0),
                 (0xC9, 0, 1, 0, 1), (0xBB, 1, 0, 0, 1), (0xC8, 0, 1, 1, 0), (0xBC, 1, 0, 1, 0),
                 (0xC7, 0, 1, 1, 1), (0xB6, 1, 0, 1, 1), (0xDB, 1, 1, 1, 1)]
        for code, left, right, top, bottom in cases:
            rows = self.glyph(code)
            with self.subTest(code=hex(code)):
                self.assertEqual(any(row & 0x80 for row in rows), bool(left))
                self.assertEqual(any(row & 0x01 for row in rows), bool(right))
                self.assertEqual(rows[0] != 0, bool(top))
                self.assertEqual(rows[15] != 0, bool(bottom))

    def test_letters_are_the_letters(self):
        # The middle rows of I are one upright stroke; of O, two.
        def strokes(row):
            bits = format(row, "08b")
            return len([run for run in bits.split("0") if run])
        self.assertEqual(strokes(self.glyph(ord("I"))[7]), 1)
        self.assertEqual(strokes(self.glyph(ord("O"))[7]), 2)
        self.assertNotEqual(self.glyph(ord("A")), self.glyph(ord("a")))


if __name__ == "__main__":
    unittest.main()
