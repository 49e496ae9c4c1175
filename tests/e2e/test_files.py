"""test_files.py - the real binary saving its scores where a player may not write."""

import os
import stat
import tempfile
import unittest

from tmux_session import Session

BINARY = os.environ.get("TESSARIN_BINARY", "tessarin")
with open(os.environ.get("TESSARIN_INS", "tessarin.ins"), "rb") as f:
    INSTRUCTIONS = f.read()

PLAYER = 65534  # under root the game runs as nobody, so the folder's rights apply to it


def record(text):
    data = bytes([len(text)]) + text.encode()
    return data + b"\x7f" * (256 - len(data))  # a save writes zeros after each text


OLD_TABLE = b"".join(record("Old") + record("55") for _ in range(10))


def as_player(games, redirect=""):
    """The command that starts the game in the folder games as an ordinary player."""
    drop = ""
    if os.geteuid() == 0:
        drop = "setpriv --reuid=%d --regid=%d --clear-groups " % (PLAYER, PLAYER)
    return "sh -c 'cd %s && exec %s%s%s'" % (games, drop, BINARY, redirect)


def shown(name):
    """A name as the game echoes it: every control byte as an escape."""
    return "".join(chr(b) if 0x20 <= b < 0x7f else "\\x%02x" % b for b in name.encode())


class ReadOnlyFolder(unittest.TestCase):
    """A game folder the player may not write: a shared or read-only one."""

    def start(self, files, folder_name="games", redirect="", cols=80):
        # The session's own folder stays writable for tmux; the game plays in
        # a folder within it.
        self.folder = tempfile.mkdtemp(prefix="tessarin-e2e-")
        games = os.path.join(self.folder, folder_name)
        os.mkdir(games)
        for name, data in files.items():
            path = os.path.join(games, name)
            if data is None:
                os.mkfifo(path)
            else:
                with open(path, "wb") as f:
                    f.write(data)
        os.chmod(self.folder, 0o755)
        for name in os.listdir(games) + [""]:
            path = os.path.join(games, name)
            if os.geteuid() == 0:
                os.chown(path, PLAYER, PLAYER)
        os.chmod(games, 0o555)
        self.games = games
        self.session = Session(as_player(games, redirect), folder=self.folder, cols=cols)
        return self.session

    def tearDown(self):
        os.chmod(self.games, 0o755)
        self.session.close()

    def test_no_score_file_ends_at_once_naming_the_folder_and_the_cause(self):
        s = self.start({"tessarin.ins": INSTRUCTIONS}, cols=160)
        self.assertEqual(s.exit_status(), 150)
        lines = s.wait_for_text("tessarin.scr")
        self.assertEqual(lines[0].rstrip(), "tessarin.scr: cannot be created in %s: "
                         "Permission denied (error 150)" % os.path.realpath(self.games))
        self.assertFalse(os.path.exists(os.path.join(self.games, "tessarin.scr")))

    def test_a_folder_named_with_escapes_is_named_in_text(self):
        # What reaches the error output, byte for byte: no control byte but
        # the line's end.
        name = "games\x1b[2J\x1b[31m\x07"
        s = self.start({"tessarin.ins": INSTRUCTIONS}, folder_name=name,
                       redirect=" 2>../errors")
        self.assertEqual(s.exit_status(), 150)
        with open(os.path.join(self.folder, "errors"), "rb") as f:
            said = f.read()
        self.assertEqual(said.decode(), "tessarin.scr: cannot be created in %s: "
                         "Permission denied (error 150)\n"
                         % shown(os.path.realpath(self.games)))

    def test_a_writable_score_file_is_saved_in_place(self):
        s = self.start({"tessarin.ins": INSTRUCTIONS, "tessarin.scr": OLD_TABLE})
        path = os.path.join(self.games, "tessarin.scr")
        before = os.stat(path)
        s.wait_for_text("TESSARIN by Brennomark")
        s.keys("Escape")
        s.wait_for_text("Are you sure? (Y/N)")
        s.keys("y")
        self.assertEqual(s.exit_status(), 0)
        self.assertEqual(s.wait_for_text("Goodbye!")[0].rstrip(), "Goodbye!")
        after = os.stat(path)
        self.assertEqual(after.st_ino, before.st_ino)
        self.assertEqual(stat.S_IMODE(after.st_mode), stat.S_IMODE(before.st_mode))
        with open(path, "rb") as f:
            self.assertEqual(f.read(), OLD_TABLE.replace(b"\x7f", b"\x00"))
        self.assertEqual(sorted(os.listdir(self.games)), ["tessarin.ins", "tessarin.scr"])

    def test_a_pipe_in_place_of_the_score_file_ends_at_once(self):
        s = self.start({"tessarin.ins": INSTRUCTIONS, "tessarin.scr": None})
        self.assertEqual(s.exit_status(), 162)
        lines = s.wait_for_text("tessarin.scr")
        self.assertEqual(lines[0].rstrip(), "tessarin.scr: not a plain file (error 162)")
        self.assertEqual(s.pane("#{alternate_on}"), "0")


if __name__ == "__main__":
    unittest.main()
