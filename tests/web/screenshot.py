"""screenshot.py - pictures of the web edition, for the README and the app's
manifest.

Loads the built page in headless Chromium, places a few tiles by clicks,
shows where the next one fits (F4) and saves the screen's own 720 x 400
pixels as a PNG:

    TESSARIN_STARTUP_IMAGE=build/tests/startup-image.bin \\
        /usr/bin/python3 tests/web/screenshot.py data/web-screenshot.png

With --window WIDTHxHEIGHT@RATIO, saves instead the whole window as the
browser shows it on such a screen, the page around the game too (a touch
screen where the window is upright), in device pixels: the manifest's
pictures are

    /usr/bin/python3 tests/web/screenshot.py --window 1280x720@1 web/screenshot-wide.png
    /usr/bin/python3 tests/web/screenshot.py --window 390x844@2 web/screenshot-narrow.png
"""

import base64
import os
import re
import sys

from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
from make_icons import png  # noqa: E402
from page_driver import Page, Site  # noqa: E402
from test_page import centre, legal_cells  # noqa: E402


def main(arguments):
    window = None
    if arguments[0] == "--window":
        width, height, ratio = (int(n) for n in re.fullmatch(r"(\d+)x(\d+)@(\d+)", arguments[1]).groups())
        window = (width, height, ratio)
        arguments = arguments[2:]
    out = arguments[0]
    site = Site()
    page = Page(site.url)
    try:
        if window:
            width, height, ratio = window
            touch = height > width
            page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": touch})
            page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                        {"enabled": touch, "maxTouchPoints": 5})
        page.load()
        for _ in range(9):
            cells = list(legal_cells(page.screen()))
            target = centre(*cells[len(cells) // 2])
            page.click(*target)
            page.click(*target)
        page.keys(Keys.F4)
        if window:
            page.js("document.getElementById('screen').blur()")
            shot = page.driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})["data"]
            with open(out, "wb") as picture:
                picture.write(base64.b64decode(shot))
            return
        width, height, pixels = page.canvas_pixels()
        rows = b"".join(b"\x00" + b"".join(p.to_bytes(3, "big") for p in pixels[y * width:(y + 1) * width])
                        for y in range(height))
        with open(out, "wb") as picture:
            picture.write(png(width, height, rows))
    finally:
        page.close()
        site.stop()


if __name__ == "__main__":
    main(sys.argv[1:])
