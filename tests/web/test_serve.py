"""test_serve.py - `make web`'s server: the port asked for, or the next free one."""

import gzip
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.request

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "serve.py")


class Serve(unittest.TestCase):
    def folder(self):
        """An empty folder to serve, removed when the test ends."""
        folder = tempfile.mkdtemp(prefix="tessarin-serve-")
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def start(self, folder, port):
        server = subprocess.Popen([sys.executable, SERVE, folder, str(port)],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(server.wait)
        self.addCleanup(server.terminate)
        return server

    def taken_ports(self, count):
        """count listening sockets on consecutive ports; the first port."""
        while True:
            first = socket.socket()
            first.bind(("127.0.0.1", 0))
            base, held = first.getsockname()[1], [first]
            try:
                for port in range(base + 1, base + count):
                    held.append(socket.socket())
                    held[-1].bind(("127.0.0.1", port))
            except OSError:
                for s in held:
                    s.close()
                continue
            for s in held:
                s.listen()
                self.addCleanup(s.close)
            return base

    def test_a_taken_port_gives_the_next_free_one_in_one_line(self):
        folder = self.folder()
        with open(os.path.join(folder, "tessarin.webmanifest"), "w") as out:
            out.write("{}")
        base = self.taken_ports(2)
        server = self.start(folder, base)
        line = server.stdout.readline().strip()
        self.assertEqual(line, "Port %d is taken. Tessarin is on http://127.0.0.1:%d/"
                               " (Ctrl-C stops the server)" % (base, base + 2))
        with urllib.request.urlopen("http://127.0.0.1:%d/tessarin.webmanifest" % (base + 2)) as got:
            self.assertEqual(got.headers["Content-Type"], "application/manifest+json")

    def test_files_go_compressed_where_the_browser_takes_it_and_are_kept(self):
        folder = tempfile.mkdtemp(prefix="tessarin-serve-")
        self.addCleanup(shutil.rmtree, folder, True)
        files = {"index.html": b"<!DOCTYPE html><title>t</title>", "game.js": b"let x = 1;\n" * 50,
                 "icon.png": b"\x89PNG not compressed"}
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
            if not name.endswith(".png"):
                with open(os.path.join(folder, name + ".gz"), "wb") as out:
                    out.write(gzip.compress(data))
        base = self.taken_ports(1)
        server = self.start(folder, base)
        port = int(server.stdout.readline().split("127.0.0.1:")[1].split("/")[0])
        cases = [  # path, takes gzip, the file, its type, sent gzipped, kept
            ("/game.js", True, "game.js", "text/javascript", True, "max-age=86400"),
            ("/game.js", False, "game.js", "text/javascript", False, "max-age=86400"),
            ("/", True, "index.html", "text/html", True, "no-cache"),
            ("/index.html", False, "index.html", "text/html", False, "no-cache"),
            ("/icon.png", True, "icon.png", "image/png", False, "max-age=86400"),
        ]
        for path, takes, name, kind, packed, kept in cases:
            with self.subTest(path=path, gzip=takes):
                request = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path),
                                                 headers={"Accept-Encoding": "gzip" if takes else "identity"})
                with urllib.request.urlopen(request) as got:
                    body = got.read()
                    self.assertEqual(got.headers["Content-Encoding"], "gzip" if packed else None)
                    self.assertTrue(got.headers["Content-Type"].startswith(kind), got.headers["Content-Type"])
                    self.assertEqual(got.headers["Cache-Control"], kept)
                    self.assertEqual(got.headers["Vary"], "Accept-Encoding")
                self.assertEqual(gzip.decompress(body) if packed else body, files[name])

    def test_with_no_free_port_it_says_so_and_fails(self):
        base = self.taken_ports(20)
        server = self.start(self.folder(), base)
        self.assertEqual(server.wait(timeout=10), 1)
        self.assertEqual(server.stderr.read().strip(),
                         "No free port from %d to %d: set WEB_PORT to another." % (base, base + 19))
        self.assertEqual(server.stdout.read(), "")


if __name__ == "__main__":
    unittest.main()
