#!/usr/bin/env python3
"""Makes the page's icons from the game's own glyphs: two tiles of the board,
"A" on red over "E" on green, drawn in the page's font (font.js) on the
frame's blue, each pixel of the font a square of whole pixels.

    python3 web/make_icons.py web

writes icon-192.png and icon-512.png (the app's icons), icon-maskable-512.png
(the same for launchers that cut an icon to a shape of their own: the tiles
inside the middle circle of 80 % that every shape keeps, the blue to the
edges) and favicon.png (32 pixels, the browser tab's) into the folder given.
"""
import os
import re
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
BLUE, BLOCK = 0x0000AA, 0xDB
# A tile as the board shows it: a block in the light colour, the letter in
# white on the colour, a block again.
TILES = [("A", 0xAA0000, 0xFF5555), ("E", 0x00AA00, 0x55FF55)]


def font_rows():
    text = open(os.path.join(HERE, "font.js"), encoding="utf-8").read()
    return bytes.fromhex(re.search(r'"([0-9a-f]{8192})"', text).group(1))


def glyph_pixels(glyphs, code, fore, back):
    """The 9 x 16 cell of a character, as the page draws it."""
    rows = []
    for row in range(16):
        bits = glyphs[16 * code + row]
        line = [fore if bits & (0x80 >> col) else back for col in range(8)]
        line.append(fore if 0xC0 <= code <= 0xDF and bits & 1 else back)
        rows.append(line)
    return rows


def picture(glyphs):
    """The two tiles, one above the other: 27 x 32 screen pixels."""
    rows = []
    for letter, colour, light in TILES:
        cells = [glyph_pixels(glyphs, BLOCK, light, BLUE),
                 glyph_pixels(glyphs, ord(letter), 0xFFFFFF, colour),
                 glyph_pixels(glyphs, BLOCK, light, BLUE)]
        for row in range(16):
            rows.append(cells[0][row] + cells[1][row] + cells[2][row])
    return rows


def icon(glyphs, size, maskable=False):
    art = picture(glyphs)
    scale = max(1, min(size * 3 // 4 // len(art[0]), size * 3 // 4 // len(art)))
    if size < 64:
        scale = 1
    if maskable:
        # The corners of the tiles on the safe circle, 40 % of the size out.
        half_diagonal = (len(art[0]) ** 2 + len(art) ** 2) ** 0.5 / 2
        scale = int(size * 0.4 / half_diagonal)
    left = (size - scale * len(art[0])) // 2
    top = (size - scale * len(art)) // 2
    rows = []
    for y in range(size):
        line = bytearray(b"\x00")  # no filter
        for x in range(size):
            ay, ax = (y - top) // scale, (x - left) // scale
            inside = 0 <= ay < len(art) and 0 <= ax < len(art[0]) and y >= top and x >= left
            line += (art[ay][ax] if inside else BLUE).to_bytes(3, "big")
        rows.append(bytes(line))
    return png(size, size, b"".join(rows))


def png(width, height, raw):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else HERE
    glyphs = font_rows()
    for name, size, maskable in (("icon-192.png", 192, False), ("icon-512.png", 512, False),
                                 ("icon-maskable-512.png", 512, True), ("favicon.png", 32, False)):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(icon(glyphs, size, maskable))


if __name__ == "__main__":
    main()
