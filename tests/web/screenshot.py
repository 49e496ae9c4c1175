"""screenshot.py - a picture of the web edition, for the README.

Loads the built page in headless Chromium, places a few tiles by clicks,
shows where the next one fits (F4) and saves the canvas's own 720 x 400
pixels as a PNG:

    TESSARIN_STARTUP_IMAGE=build/tests/startup-image.bin \\
        /usr/bin/python3 tests/web/screenshot.py data/web-screenshot.png
"""

import base64
import os
import sys

from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_driver import Page, Site  # noqa: E402
from test_page import centre, legal_cells  # noqa: E402


def main(out):
    site = Site()
    page = Page(site.url)
    try:
        page.load()
        for _ in range(9):
            cells = list(legal_cells(page.screen()))
            target = centre(*cells[len(cells) // 2])
            page.click(*target)
            page.click(*target)
        page.keys(Keys.F4)
        url = page.js("return document.getElementById('screen').toDataURL('image/png')")
        with open(out, "wb") as picture:
            picture.write(base64.b64decode(url.split(",", 1)[1]))
    finally:
        page.close()
        site.stop()


if __name__ == "__main__":
    main(sys.argv[1])
