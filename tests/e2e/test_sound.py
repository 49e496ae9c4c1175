"""test_sound.py - the cues where no sound device opens: the terminal's bell, once a cue."""

import fcntl
import os
import re
import select
import shutil
import struct
import subprocess
import tempfile
import termios
import time
import tty
import unittest

BINARY = os.environ["TESSARIN_BINARY"]
INSTRUCTIONS = os.environ["TESSARIN_INS"]
# A title or other string command ends in a bell of its own; that is no cue.
STRING_COMMAND = re.compile(rb"\x1b\][^\x07\x1b]*(\x07|\x1b\\)")


class Pty:
    """The game on a pseudo-terminal of 80 x 25, every byte it sends kept."""

    def __init__(self, folder, env, typed_ahead=b""):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        if typed_ahead:
            # Keys typed before the game starts, taken in as they were typed.
            tty.setraw(slave)
            os.write(self.master, typed_ahead)
        self.process = subprocess.Popen([BINARY], cwd=folder, env=env, stdin=slave, stdout=slave,
                                        stderr=slave, start_new_session=True)
        os.close(slave)
        self.output = b""

    def read_for(self, seconds):
        end = time.monotonic() + seconds
        while (left := end - time.monotonic()) > 0:
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                continue
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            self.output += chunk

    def send(self, keys):
        os.write(self.master, keys)
        self.read_for(0.4)

    def close(self):
        try:
            self.process.wait(timeout=10)
        finally:
            os.close(self.master)


class BellInsteadOfSound(unittest.TestCase):
    def start(self, typed_ahead=b""):
        folder = tempfile.mkdtemp(prefix="tessarin-sound-")
        self.addCleanup(shutil.rmtree, folder)
        shutil.copy(INSTRUCTIONS, os.path.join(folder, "tessarin.ins"))
        broken = os.path.join(folder, "alsa.conf")
        with open(broken, "w") as f:
            f.write("pcm.!default { type no_such_device }\n")
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", ALSA_CONFIG_PATH=broken)
        return Pty(folder, env, typed_ahead)

    def bells(self, game):
        return STRING_COMMAND.sub(b"", game.output).count(b"\x07")

    def test_each_cue_rings_once_not_once_a_tone(self):
        game = self.start()
        game.read_for(1.0)
        game.send(b"\r")  # placed: the chime
        game.send(b"\r")  # the same cell again: the buzz
        game.send(b"\x1b")  # the question's chime
        game.send(b"y")
        game.close()
        self.assertEqual(game.process.returncode, 0)
        self.assertEqual(self.bells(game), 3)

    def test_a_cue_before_the_first_wait_for_a_key_rings_once(self):
        # The sound device is opened once the game first waits for a key; a
        # key already typed by then places a tile with its chime before that.
        game = self.start(typed_ahead=b"\r")
        game.read_for(1.0)
        self.assertEqual(self.bells(game), 1)
        game.send(b"\x1b")
        game.send(b"y")
        game.close()
        self.assertEqual(game.process.returncode, 0)
        self.assertEqual(self.bells(game), 2)


if __name__ == "__main__":
    unittest.main()
