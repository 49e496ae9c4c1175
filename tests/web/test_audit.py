"""test_audit.py - the page as two tools nobody here wrote judge it: axe-core
(accessibility, in four states of the page) and Lighthouse (mobile and
desktop, median of three runs each), and its Content-Security-Policy.

Both tools come from the npm registry, installed once into a cache folder
outside the source tree (TESSARIN_AUDIT_CACHE, by default
~/.cache/tessarin-audit); where npm or the registry is not there, those
tests are skipped with a line saying why. Lighthouse loads the site from
`make web`'s own server (web/serve.py), compressed as a web server should
send it.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_driver import Page, PageTest, SiteTest  # noqa: E402
from test_page import play_to_the_end  # noqa: E402
from audit_tools import AXE, LIGHTHOUSE, installed, lighthouse_medians, serve_site  # noqa: E402

KEYS_X, KEYS_Y = 8, 12  # the key box's first label cell, one line above F1's


class Axe(SiteTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        folder, why = installed(AXE)
        if not folder:
            print("skipped: axe-core: " + why, file=sys.stderr)
            raise unittest.SkipTest(why)
        with open(os.path.join(folder, "axe.min.js"), encoding="utf-8") as source:
            cls.axe = source.read()

    def violations(self, page):
        page.js(self.axe)
        found = page.js("return (await axe.run(document, {resultTypes: ['violations']})).violations"
                        "  .map(v => [v.id, v.impact, v.nodes.map(n => n.target.join(' '))])")
        return found

    def phone(self, page):
        page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True,
            "screenOrientation": {"type": "portraitPrimary", "angle": 0}})
        page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": True, "maxTouchPoints": 5})

    def at_the_name(self, page):
        self.phone(page)
        page.load()
        page.tap(KEYS_X + 1, KEYS_Y + 2)  # F2: quiet, and quicker
        play_to_the_end(page, page.tap)
        box = page.js("const b = [...document.querySelectorAll('#touch-keys button')][0];"
                      "const r = b.getBoundingClientRect(); return [r.left + r.width / 2,"
                      "  r.top + r.height / 2];")
        page.tap_at(*box)
        page.wait_for_text("Enter your name:")

    def test_no_violation_in_four_states_of_the_page(self):
        states = {
            "desktop as loaded": (None, lambda page: page.load()),
            "phone with touch as loaded": (None, lambda page: (self.phone(page), page.load())),
            "phone at the name field after a game": (None, self.at_the_name),
            "desktop with site data blocked": ({"profile.default_content_setting_values.cookies": 2},
                                               lambda page: page.load()),
        }
        for name, (prefs, reach) in states.items():
            with self.subTest(state=name):
                page = Page(self.site.url, prefs=prefs)
                try:
                    reach(page)
                    if prefs:
                        page.js("return await new Promise(done => { const wait = () =>"
                                "  document.getElementById('note').hidden ? setTimeout(wait, 20)"
                                "  : done(); wait(); })")
                    self.assertEqual(self.violations(page), [])
                finally:
                    page.close()


class ContentSecurityPolicy(PageTest):
    WATCH = ("window.violations = [];"
             "document.addEventListener('securitypolicyviolation',"
             "  event => window.violations.push([event.violatedDirective, event.blockedURI]));")

    def test_the_page_loads_and_plays_within_its_policy(self):
        self.page.driver.get("about:blank")
        self.page.before_every_document(self.WATCH)
        self.page.load()
        self.page.click(40, 12)
        self.assertEqual(self.page.js("return window.violations"), [])
        # The policy holds: a script the page did not bring is refused.
        self.page.js("const s = document.createElement('script');"
                     "s.textContent = 'window.ran = true'; document.body.appendChild(s);")
        time.sleep(0.1)
        self.assertFalse(self.page.js("return !!window.ran"))
        self.assertEqual([v[0] for v in self.page.js("return window.violations")], ["script-src-elem"])
        self.page.driver.get_log("browser")  # the refused script's own line


class Lighthouse(unittest.TestCase):
    """The marks that do not hang on the machine's speed; the Performance
    mark and the bytes sent are measured by bench/lighthouse_bench.py."""

    @classmethod
    def setUpClass(cls):
        folder, why = installed(LIGHTHOUSE)
        if not folder:
            print("skipped: Lighthouse: " + why, file=sys.stderr)
            raise unittest.SkipTest(why)
        cls.cli = os.path.join(folder, "cli", "index.js")
        cls.server, cls.url = serve_site()

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait()

    def test_mobile_and_desktop_marks(self):
        for preset in (None, "desktop"):
            with self.subTest(form=preset or "mobile"):
                scores, scored, audits, failing = lighthouse_medians(self.cli, self.url, preset)
                why = "%s; failing: %s" % (scores, failing)
                for name in ("accessibility", "best-practices", "seo"):
                    self.assertEqual(scores[name], 1, why)
                # Every load has a largest paint, so a Performance score.
                self.assertTrue(scored["performance"], why)
                self.assertEqual(audits["cumulative-layout-shift"], 0)


if __name__ == "__main__":
    unittest.main()
