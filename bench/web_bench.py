#!/usr/bin/python3
"""web_bench.py - what the web edition costs: the size of its files and the
time from loading the page to its first frame, in headless Chromium.

    make web-build && /usr/bin/python3 bench/web_bench.py [LOADS]

Prints a table; never fails over a number. Each file's size is given as
it is and as sent compressed (its gzipped copy, which the build makes; a
picture, compressed already, as it is), with the total a load of the page
fetches (all but the manifest's screenshots, which only a browser's offer
to install fetches). The time is taken from the
start of the navigation (performance.timeOrigin) to the first drawing of
the screen image on the canvas, over LOADS loads (10 by default): first
each in a new browser profile, so nothing comes from a cache, then in one
profile whose service worker has kept the site, so everything does.
"""

import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
from page_driver import Page, Site, site_folder  # noqa: E402

SIZE_GOAL = 500 * 1024
SENT_GOAL = 100 * 1024
FIRST_FRAME_GOAL_MS = 100


def sizes(folder):
    """(name, bytes, bytes sent compressed) for each file of the site."""
    rows = []
    for name in sorted(os.listdir(folder)):
        if name.endswith(".gz"):
            continue
        with open(os.path.join(folder, name), "rb") as source:
            data = source.read()
        packed = os.path.join(folder, name + ".gz")
        sent = os.path.getsize(packed) if os.path.exists(packed) else len(data)
        rows.append((name, len(data), sent))
    return rows


def loaded(name):
    return not name.startswith("screenshot-")


def first_frame_ms(site, loads):
    times = []
    for _ in range(loads):
        page = Page(site.url)
        try:
            page.load()
            times.append(page.js("return window.tessarin.status().firstFrameMs"))
        finally:
            page.close()
    return times


def cached_first_frame_ms(site, loads):
    """Loads answered by the service worker: one visit installs it, then each
    reload comes from its cache."""
    page = Page(site.url)
    try:
        page.load()
        page.js("return await navigator.serviceWorker.ready.then(() => true)")
        while not page.js("return !!navigator.serviceWorker.controller"):
            time.sleep(0.05)
        times = []
        for _ in range(loads):
            page.reload()
            times.append(page.js("return window.tessarin.status().firstFrameMs"))
        return times
    finally:
        page.close()


def main():
    loads = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    folder = site_folder()
    rows = sizes(folder)
    print("| file | bytes | sent compressed |")
    print("|---|---|---|")
    for name, size, packed in rows:
        print("| %s | %s | %s |" % (name, format(size, ","), format(packed, ",")))
    total = sum(size for _, size, _ in rows)
    packed = sum(p for _, _, p in rows)
    print("| all | %s | %s |" % (format(total, ","), format(packed, ",")))
    load = [row for row in rows if loaded(row[0])]
    load_size = sum(size for _, size, _ in load)
    load_sent = sum(p for _, _, p in load)
    print("| a load of the page | %s | %s |" % (format(load_size, ","), format(load_sent, ",")))
    print()
    site = Site(folder)
    try:
        times = first_frame_ms(site, loads)
        cached = cached_first_frame_ms(site, loads)
    finally:
        site.stop()
    print("| figure | measured | goal |")
    print("|---|---|---|")
    print("| size of the page's files | %.0f KB | under %d KB |" % (total / 1024, SIZE_GOAL // 1024))
    print("| sent compressed for a load of the page | %.0f KB | under %d KB |"
          % (load_sent / 1024, SENT_GOAL // 1024))
    print("| load to first frame, median of %d | %.0f ms | under %d ms |"
          % (loads, statistics.median(times), FIRST_FRAME_GOAL_MS))
    print("| load to first frame, slowest | %.0f ms | - |" % max(times))
    print("| load from the service worker's cache to first frame, median of %d | %.0f ms |"
          " under %d ms |" % (loads, statistics.median(cached), FIRST_FRAME_GOAL_MS))
    print("| load from the service worker's cache to first frame, slowest | %.0f ms | - |"
          % max(cached))


if __name__ == "__main__":
    main()
