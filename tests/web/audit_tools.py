"""audit_tools.py - the tools nobody here wrote that judge the page, axe-core
and Lighthouse, installed from the npm registry once into a cache folder
outside the source tree (TESSARIN_AUDIT_CACHE, by default
~/.cache/tessarin-audit), and Lighthouse's runs on the site as `make web`'s
own server sends it; for the audit tests and the bench.
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from page_driver import SOURCE, site_folder

AXE = "axe-core@4.14.1"
LIGHTHOUSE = "lighthouse@12.2.3"
CACHE = os.environ.get("TESSARIN_AUDIT_CACHE",
                       os.path.join(os.path.expanduser("~"), ".cache", "tessarin-audit"))


def installed(package):
    """The package's folder in the cache, installed there first if it is not;
    None, with the reason, where it cannot be."""
    name, version = package.rsplit("@", 1)
    folder = os.path.join(CACHE, "node_modules", name)
    try:
        with open(os.path.join(folder, "package.json"), encoding="utf-8") as source:
            if json.load(source)["version"] == version:
                return folder, None
    except (OSError, ValueError, KeyError):
        pass
    npm = shutil.which("npm")
    if not npm:
        return None, "npm is not installed"
    os.makedirs(CACHE, exist_ok=True)
    try:
        done = subprocess.run([npm, "install", "--prefix", CACHE, "--no-audit", "--no-fund",
                               "--loglevel=error", package],
                              capture_output=True, text=True, timeout=300)
    except subprocess.TimeoutExpired:
        return None, "npm install %s took over 5 minutes" % package
    if done.returncode != 0:
        return None, "npm install %s failed: %s" % (package, done.stderr.strip()[-300:])
    return folder, None


def serve_site():
    """`make web`'s own server on the built site and a free port: the
    process and the page's address."""
    server = subprocess.Popen([sys.executable, os.path.join(SOURCE, "web", "serve.py"),
                               site_folder(), "0"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    line = server.stdout.readline()
    return server, line.split(" is on ", 1)[1].split(" ", 1)[0]


def lighthouse_report(cli, url, preset):
    """One Lighthouse run on `url` (mobile, or the `preset` form) in a new
    profile of its own: the report, or the error output of a failed run."""
    out = tempfile.mkdtemp(prefix="tessarin-lighthouse-")
    try:
        report = os.path.join(out, "report.json")
        flags = "--headless=new --disable-gpu --user-data-dir=" + os.path.join(out, "profile")
        if os.geteuid() == 0:
            flags += " --no-sandbox"
        command = ["node", cli, url, "--output=json", "--output-path=" + report,
                   "--quiet", "--chrome-flags=" + flags]
        if preset:
            command.append("--preset=" + preset)
        # Chromium, ended by Lighthouse rather than quit, leaves its scratch
        # folder in TMPDIR: this run's own folder, removed below.
        environment = dict(os.environ, TMPDIR=out,
                           CHROME_PATH=os.environ.get("TESSARIN_CHROMIUM", "/usr/bin/chromium"))
        done = subprocess.run(command, capture_output=True, text=True, timeout=180,
                              env=environment)
        if done.returncode != 0:
            raise RuntimeError("Lighthouse failed: " + done.stderr[-2000:])
        with open(report, encoding="utf-8") as source:
            return json.load(source)
    finally:
        shutil.rmtree(out, True)


def lighthouse_medians(cli, url, preset, runs=3):
    """The median of `runs` runs: each category's score, the audits' values
    by name, and the pass-or-fail audits any run failed."""
    reports = [lighthouse_report(cli, url, preset) for _ in range(runs)]
    scores = {name: statistics.median(r["categories"][name]["score"] or 0 for r in reports)
              for name in reports[0]["categories"]}
    scored = {name: all(r["categories"][name]["score"] is not None for r in reports)
              for name in reports[0]["categories"]}
    audits = {name: statistics.median(r["audits"][name].get("numericValue") or 0
                                      for r in reports)
              for name in reports[0]["audits"]}
    failing = sorted({a["id"] for r in reports for a in r["audits"].values()
                      if a.get("scoreDisplayMode") == "binary" and a.get("score") == 0})
    return scores, scored, audits, failing
