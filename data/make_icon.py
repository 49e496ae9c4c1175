#!/usr/bin/env python3
"""Makes the desktop icon, data/icons/hicolor/: one tile of the game on the
board's blue, drawn from the glyphs of web/font.js in the colours of the
PC's text mode that web/page.js draws with, as the game draws a tile: a
full block in the bright colour, the letter in white on the dark colour,
and a full block again.

    python3 data/make_icon.py [folder]

writes scalable/apps/tessarin.svg and {48x48,128x128}/apps/tessarin.png
under the folder (data/icons/hicolor when none is given). The output is
committed; the tests make it again and compare.
"""
import os
import re
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..")

CELL_WIDTH, CELL_HEIGHT = 9, 16  # the PC's text cell, in font pixels
BLOCK, LETTER = 0xDB, ord("A")
BOARD_BLUE = 1  # the play screen's frame: white on blue
TILE_COLOUR = 3  # cyan, the README picture's piece
WHITE = 15

# The icon is 32 font pixels square, the tile (three cells) in its middle.
# Coordinates are in half font pixels so that the tile, 27 wide, sits with
# equal margins; 128 pixels are then 2 image pixels a half.
GRID = 64
TILE_X, TILE_Y = (GRID - 2 * 3 * CELL_WIDTH) // 2, (GRID - 2 * CELL_HEIGHT) // 2
PNG_SIZES = (48, 128)


def palette():
    """The sixteen colours, as web/page.js lists them."""
    text = open(os.path.join(SOURCE, "web", "page.js"), encoding="utf-8").read()
    body = text[text.index("const Palette = ["):]
    body = body[: body.index("];")]
    colours = [int(value, 16) for value in re.findall(r"0x([0-9a-fA-F]{6})", body)]
    assert len(colours) == 16, colours
    return colours


def glyph(code):
    """The 16 rows of a code page 437 glyph, bit 7 the leftmost pixel."""
    text = open(os.path.join(SOURCE, "web", "font.js"), encoding="utf-8").read()
    font = bytes.fromhex(re.search(r'TessarinFont = "([0-9a-f]+)"', text).group(1))
    return font[code * CELL_HEIGHT:(code + 1) * CELL_HEIGHT]


def cell_rects(x, y, code, fore, back):
    """One text cell as rectangles (x, y, width, height, colour) in half
    font pixels: the background where any of it shows, then the lit
    pixels, a run of them in one row and the same run in the rows below
    as one rectangle. A line-drawing glyph runs on into the ninth column,
    as on the PC."""
    joins = 0xC0 <= code <= 0xDF
    rows = [[bool(bits & (0x80 >> col)) for col in range(8)] + [joins and bool(bits & 1)]
            for bits in glyph(code)]
    runs = {}  # (first column, end column) -> (first row, end row)
    finished = []
    for row, lit in enumerate(rows + [[False] * CELL_WIDTH]):
        here = set()
        col = 0
        while col < CELL_WIDTH:
            if lit[col]:
                end = col
                while end < CELL_WIDTH and lit[end]:
                    end += 1
                here.add((col, end))
                col = end
            else:
                col += 1
        for run in list(runs):
            if run not in here:
                finished.append((run, runs.pop(run)))
        for run in here:
            runs.setdefault(run, (row, row))
            runs[run] = (runs[run][0], row + 1)
    rects = [] if all(all(lit) for lit in rows) else [
        (x, y, 2 * CELL_WIDTH, 2 * CELL_HEIGHT, back)]
    for (first, end), (top, bottom) in sorted(finished, key=lambda f: (f[1][0], f[0][0])):
        rects.append((x + 2 * first, y + 2 * top, 2 * (end - first), 2 * (bottom - top), fore))
    return rects


def icon_rects():
    """The whole icon, painted in order."""
    colours = palette()
    rects = [(0, 0, GRID, GRID, colours[BOARD_BLUE])]
    bright, dark = colours[TILE_COLOUR + 8], colours[TILE_COLOUR]
    # The game's tile: block, letter, block (DrawTile's three cells).
    cells = [(BLOCK, bright, colours[0]), (LETTER, colours[WHITE], dark),
             (BLOCK, bright, colours[0])]
    for i, (code, fore, back) in enumerate(cells):
        rects += cell_rects(TILE_X + 2 * CELL_WIDTH * i, TILE_Y, code, fore, back)
    return rects


def svg(rects):
    def number(half):
        return ("%d" % (half // 2)) if half % 2 == 0 else ("%.1f" % (half / 2))
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" '
             'viewBox="0 0 32 32" shape-rendering="crispEdges">',
             "<title>Tessarin</title>"]
    for x, y, w, h, colour in rects:
        lines.append('<rect x="%s" y="%s" width="%s" height="%s" fill="#%06x"/>'
                     % (number(x), number(y), number(w), number(h), colour))
    lines.append("</svg>")
    return ("\n".join(lines) + "\n").encode()


def raster(rects):
    """The icon as GRID x GRID half font pixels, each one colour."""
    pixels = [[0] * GRID for _ in range(GRID)]
    for x, y, w, h, colour in rects:
        for row in range(y, y + h):
            pixels[row][x:x + w] = [colour] * w
    return pixels


def weights(size):
    """For each of size image pixels, the share of each grid column it
    covers: a box filter, so that 48 pixels average the half font pixels
    they take in."""
    table = []
    for i in range(size):
        start, end = i * GRID / size, (i + 1) * GRID / size
        row = []
        for j in range(GRID):
            overlap = min(end, j + 1) - max(start, j)
            if overlap > 0:
                row.append((j, overlap * size / GRID))
        table.append(row)
    return table


def png(pixels, size):
    table = weights(size)
    scanlines = bytearray()
    for wy in table:
        scanlines.append(0)  # no filter
        for wx in table:
            sums = [0.0, 0.0, 0.0]
            for j, a in wy:
                for k, b in wx:
                    colour = pixels[j][k]
                    for c, shift in enumerate((16, 8, 0)):
                        sums[c] += a * b * ((colour >> shift) & 0xFF)
            scanlines += bytes(min(255, int(s + 0.5)) for s in sums)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(scanlines), 9)) + chunk(b"IEND", b""))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "icons", "hicolor")
    rects = icon_rects()
    write(os.path.join(folder, "scalable", "apps", "tessarin.svg"), svg(rects))
    pixels = raster(rects)
    for size in PNG_SIZES:
        write(os.path.join(folder, "%dx%d" % (size, size), "apps", "tessarin.png"),
              png(pixels, size))


if __name__ == "__main__":
    main()
