#!/usr/bin/env python3
"""Makes web/font.js, the page's 8 x 16 glyphs of all 256 code page 437
characters, from a PSF console font with a Unicode table.

The glyphs come from FullGreek-VGA16, or Lat15-VGA16 for those it lacks,
of Debian's console-setup-linux package, both drawn from the u_vga16 font
(MIT-style licence, see README.md). Which Unicode character each code shows is read
from screen/cp437.cpp, so the page and the terminal agree on every glyph.

    apt-get download console-setup-linux && dpkg-deb -x console-setup-linux_*.deb fonts
    python3 web/make_font.py fonts/usr/share/consolefonts > web/font.js
"""
import gzip
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def chart():
    text = open(os.path.join(HERE, "..", "screen", "cp437.cpp"), encoding="utf-8").read()
    body = text[text.index("Glyphs[256] = {"):]
    body = body[: body.index("};")]
    glyphs = []
    for literal in re.findall(r"u'(\\u[0-9A-Fa-f]{4}|\\\\|\\'|.)'", body):
        if literal.startswith("\\u"):
            glyphs.append(int(literal[2:], 16))
        elif literal in ("\\\\", "\\'"):
            glyphs.append(ord(literal[1]))
        else:
            glyphs.append(ord(literal))
    assert len(glyphs) == 256, len(glyphs)
    return glyphs


def read_psf(path):
    data = gzip.open(path).read()
    if data[:4] == b"\x72\xb5\x4a\x86":  # PSF2
        header = int.from_bytes(data[8:12], "little")
        flags = int.from_bytes(data[12:16], "little")
        count = int.from_bytes(data[16:20], "little")
        size = int.from_bytes(data[20:24], "little")
        height = int.from_bytes(data[24:28], "little")
        width = int.from_bytes(data[28:32], "little")
        assert (width, height) == (8, 16) and flags & 1, path
        bitmaps = [data[header + i * size : header + (i + 1) * size] for i in range(count)]
        table = data[header + count * size :]
        by_char = {}
        # Each glyph's entry ends in 0xFF; sequences of characters after 0xFE
        # are of no use here.
        for index, entry in enumerate(table.split(b"\xff")[:count]):
            for ch in entry.split(b"\xfe")[0].decode("utf-8"):
                by_char.setdefault(ord(ch), bitmaps[index])
        return by_char
    assert data[:2] == b"\x36\x04", path  # PSF1
    mode, size = data[2], data[3]
    count = 512 if mode & 1 else 256
    assert size == 16 and mode & 2, path
    bitmaps = [data[4 + i * 16 : 4 + (i + 1) * 16] for i in range(count)]
    table = data[4 + count * 16 :]
    by_char = {}
    index = 0
    for i in range(0, len(table) - 1, 2):
        value = table[i] | table[i + 1] << 8
        if value == 0xFFFF:
            index += 1
            if index >= count:
                break
        elif value != 0xFFFE:
            by_char.setdefault(value, bitmaps[index])
    return by_char


# The fonts draw these pointers only in their other form.
STAND_INS = {0x25BA: 0x25B6, 0x25C4: 0x25C0}


def main():
    folder = sys.argv[1]
    fonts = [read_psf(os.path.join(folder, name + ".psf.gz")) for name in ("FullGreek-VGA16", "Lat15-VGA16")]
    out = bytearray()
    for code, glyph in enumerate(chart()):
        if code == 0 or code == 0xFF:
            glyph = 0x20  # NUL and the hard blank look like a space
        glyph = STAND_INS.get(glyph, glyph)
        for font in fonts:
            if glyph in font:
                out += font[glyph]
                break
        else:
            sys.exit("no glyph for code %d (U+%04X)" % (code, glyph))
    print("// font.js - made by web/make_font.py; 256 glyphs of 16 rows, top row first,")
    print("// bit 7 the leftmost pixel; code page 437 order. Do not edit.")
    print("//")
    with open(os.path.join(HERE, "FONT-LICENSE"), encoding="utf-8") as notice:
        for line in notice.read().rstrip().split("\n"):
            print(("// " + line).rstrip())
    print('"use strict";')
    print("const TessarinFont = \"" + out.hex() + "\";")


main()
