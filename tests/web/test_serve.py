"""test_serve.py - `make web`'s server: the port asked for, or the next free one."""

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

    def test_with_no_free_port_it_says_so_and_fails(self):
        base = self.taken_ports(20)
        server = self.start(self.folder(), base)
        self.assertEqual(server.wait(timeout=10), 1)
        self.assertEqual(server.stderr.read().strip(),
                         "No free port from %d to %d: set WEB_PORT to another." % (base, base + 19))
        self.assertEqual(server.stdout.read(), "")


if __name__ == "__main__":
    unittest.main()
