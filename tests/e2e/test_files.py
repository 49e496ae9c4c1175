"""test_files.py - the real binary saving its scores where a player may not write."""

import fcntl
import os
import stat
import tempfile
import time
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
        s.quit()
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


class WritableFolder(unittest.TestCase):
    """The player's own writable folder, where the score file changes hands
    or is locked by another game while the game runs."""

    def start(self):
        self.folder = tempfile.mkdtemp(prefix="tessarin-e2e-")
        games = os.path.join(self.folder, "games")
        os.mkdir(games)
        self.path = os.path.join(games, "tessarin.scr")
        for name, data in (("tessarin.ins", INSTRUCTIONS), ("tessarin.scr", OLD_TABLE)):
            with open(os.path.join(games, name), "wb") as f:
                f.write(data)
        os.chmod(self.folder, 0o755)
        if os.geteuid() == 0:
            for name in os.listdir(games) + [""]:
                os.chown(os.path.join(games, name), PLAYER, PLAYER)
        self.games = games
        self.session = Session(as_player(games), folder=self.folder)
        self.session.wait_for_text("TESSARIN by Brennomark")
        return self.session

    def tearDown(self):
        self.session.close()

    def test_a_file_made_read_only_or_given_away_during_play_is_not_saved_over(self):
        changes = [("made read-only", lambda: os.chmod(self.path, 0o444))]
        if os.geteuid() == 0:
            changes.append(("given to another user", lambda: os.chown(self.path, 1, 1)))
        for what, change in changes:
            with self.subTest(what):
                s = self.start()
                before = os.stat(self.path)
                change()
                changed = os.stat(self.path)
                s.quit()
                self.assertEqual(s.exit_status(), 0)
                lines = s.wait_for_text("Goodbye!")
                self.assertEqual([l.rstrip() for l in lines[:2]],
                                 ["Access denied - scores not saved.", "Goodbye!"])
                after = os.stat(self.path)
                self.assertEqual((after.st_ino, after.st_uid, after.st_mode),
                                 (before.st_ino, changed.st_uid, changed.st_mode))
                with open(self.path, "rb") as f:
                    self.assertEqual(f.read(), OLD_TABLE)
                self.assertEqual(sorted(os.listdir(self.games)), ["tessarin.ins", "tessarin.scr"])
                self.session.close()

    def test_a_save_waiting_when_the_terminal_hangs_up_still_saves(self):
        s = self.start()
        other = open(self.path, "rb")
        fcntl.flock(other, fcntl.LOCK_EX)
        try:
            s.quit()
            s.wait_for_text("Waiting for another game to finish saving...")
            s.hang_up()  # the terminal hangs up
            time.sleep(0.3)
        finally:
            other.close()
        saved = OLD_TABLE.replace(b"\x7f", b"\x00")
        deadline = time.time() + 5
        while time.time() < deadline:
            with open(self.path, "rb") as f:
                if f.read() == saved:
                    break
            time.sleep(0.05)
        with open(self.path, "rb") as f:
            self.assertEqual(f.read(), saved)

    def test_a_save_waits_for_another_games_and_ctrl_c_gives_it_up(self):
        for give_up in (False, True):
            with self.subTest("Ctrl-C" if give_up else "the other game finishes"):
                s = self.start()
                other = open(self.path, "rb")
                fcntl.flock(other, fcntl.LOCK_EX)  # another game saving, for as long as it takes
                try:
                    s.quit()
                    lines = s.wait_for_text("Waiting for another game to finish saving...")
                    self.assertEqual(lines[0].rstrip(),
                                     "Waiting for another game to finish saving...")
                    if give_up:
                        s.keys("C-c")
                    else:
                        other.close()
                    self.assertEqual(s.exit_status(), 0)
                finally:
                    other.close()
                lines = s.wait_for_text("Goodbye!")
                said = ["Save given up - scores not saved.", "Goodbye!"] if give_up else ["Goodbye!"]
                self.assertEqual([l.rstrip() for l in lines[:len(said)]], said)
                self.assertFalse(any("Waiting" in l for l in lines))
                with open(self.path, "rb") as f:
                    saved = f.read()
                self.assertEqual(saved, OLD_TABLE if give_up else OLD_TABLE.replace(b"\x7f", b"\x00"))
                self.session.close()


if __name__ == "__main__":
    unittest.main()
