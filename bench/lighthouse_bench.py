#!/usr/bin/env python3
"""lighthouse_bench.py - the page's Performance mark as Lighthouse gives it,
mobile (an emulated phone on a slow 4G line, its processor slowed 4 times)
and desktop, with the bytes a load sends and its paint times: the median of
RUNS runs each (3 by default), each in a new browser profile, against the
goals. Lighthouse is installed as the page's audit test installs it.

    make web-build && /usr/bin/python3 bench/lighthouse_bench.py [RUNS]
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from audit_tools import LIGHTHOUSE, installed, lighthouse_medians, serve_site  # noqa: E402


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    folder, why = installed(LIGHTHOUSE)
    if not folder:
        print("Lighthouse cannot run: " + why)
        return 1
    server, url = serve_site()
    try:
        print("Lighthouse, median of %d runs (goal: Performance at least 98 on a phone;"
              " under 100 KB sent)" % runs)
        for preset in (None, "desktop"):
            scores, _, audits, _ = lighthouse_medians(os.path.join(folder, "cli", "index.js"), url,
                                                      preset, runs)
            print("%-8s performance %3d  sent %7s bytes  first paint %5.0f ms  largest %5.0f ms"
                  % (preset or "mobile", round(scores["performance"] * 100),
                     format(int(audits["total-byte-weight"]), ","),
                     audits["first-contentful-paint"], audits["largest-contentful-paint"]))
    finally:
        server.terminate()
        server.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
