#!/usr/bin/python3
"""serve.py - serves the built site on the loopback address for `make web`.

    python3 web/serve.py FOLDER [PORT]

Takes PORT (8000 by default) or, when another program has it, the next free
port above it, says so in one line, and serves until Ctrl-C. Exits with
status 1 and one line when none of the next 20 is free.

A file with a gzipped copy beside it (NAME.gz, made by the build) goes out
as that copy to a browser that takes gzip. Every file may be kept by the
browser for a day, the page and its service worker only as long as they
are still the same (each visit asks): a new version of the site reaches
the next visit, and the worker takes the rest fresh.
"""
import functools
import http.server
import os
import sys

TRIES = 20
KEPT_SECONDS = 86400
ASKED_EACH_TIME = {"/", "/index.html", "/sw.js"}


class Handler(http.server.SimpleHTTPRequestHandler):
    # The manifest's own type, which Python's table may not know.
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".webmanifest": "application/manifest+json", ".wasm": "application/wasm"})

    def packed(self):
        """The gzipped copy of the file asked for, where the browser takes it."""
        wanted = self.headers.get("Accept-Encoding", "")
        if "gzip" not in [part.split(";")[0].strip() for part in wanted.split(",")]:
            return None
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        return path + ".gz" if os.path.isfile(path + ".gz") else None

    def send_head(self):
        self.asked = self.path.split("?")[0]
        self.gzipped = self.packed()
        if not self.gzipped:
            return super().send_head()
        # The copy's bytes, sent as the file's own type.
        original = self.path
        try:
            self.path = os.path.relpath(self.gzipped, self.directory).replace(os.sep, "/")
            self.path = "/" + self.path
            source = super().send_head()
        finally:
            self.path = original
        return source

    def guess_type(self, path):
        if path.endswith(".gz") and getattr(self, "gzipped", None):
            return super().guess_type(path[:-3])
        return super().guess_type(path)

    def end_headers(self):
        if getattr(self, "gzipped", None):
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        each_time = getattr(self, "asked", self.path) in ASKED_EACH_TIME
        self.send_header("Cache-Control", "no-cache" if each_time else "max-age=%d" % KEPT_SECONDS)
        super().end_headers()


def main():
    folder = sys.argv[1]
    wanted = int(sys.argv[2]) if len(sys.argv) > 2 else 8000
    handler = functools.partial(Handler, directory=folder)
    for port in range(wanted, wanted + TRIES):
        try:
            server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        except OSError:
            continue
        taken = "Port %d is taken. " % wanted if port != wanted else ""
        print("%sTessarin is on http://127.0.0.1:%d/ (Ctrl-C stops the server)"
              % (taken, server.server_address[1]),
              flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
        return 0
    print("No free port from %d to %d: set WEB_PORT to another." % (wanted, wanted + TRIES - 1),
          file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
