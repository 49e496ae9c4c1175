"""font_data.py - the glyphs of the page's font, as web/font.js holds them."""

import os
import re

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def font_rows():
    """The 256 x 16 glyph rows of the page's font, as web/font.js holds them."""
    with open(os.path.join(SOURCE, "web", "font.js"), encoding="utf-8") as source:
        text = source.read()
    return bytes.fromhex(re.search(r'"([0-9a-f]{8192})"', text).group(1))
