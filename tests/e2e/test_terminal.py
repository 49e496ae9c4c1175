"""test_terminal.py - the real binary in tmux: what the player sees and types."""

import os
import signal as signal_module
import subprocess
import time
import unittest

from tmux_session import Session

BINARY = os.environ.get("TESSARIN_BINARY", "tessarin")
with open(os.environ.get("TESSARIN_INS", "tessarin.ins"), "rb") as f:
    INSTRUCTIONS = f.read()


def start(**kwargs):
    files = kwargs.pop("files", {"tessarin.ins": INSTRUCTIONS})
    session = Session(BINARY, files=files, **kwargs)
    session.wait_for_text("TESSARIN by Brennomark")
    return session


class StartAndQuit(unittest.TestCase):
    def test_keys_move_and_place_and_esc_leaves_a_restored_terminal(self):
        s = start()
        try:
            s.keys("Right", "Enter")
            s.wait_for_text("Left:   71")
            s.keys("Escape")
            s.wait_for_text("Are you sure? (Y/N)")
            s.keys("n")
            s.wait_for(lambda lines: not any("Are you sure" in l for l in lines))
            s.keys("Escape")
            s.wait_for_text("Are you sure? (Y/N)")
            s.keys("y")
            self.assertEqual(s.exit_status(), 0)
            lines = s.wait_for_text("Goodbye!")
            self.assertEqual(lines[0].rstrip(), "Goodbye!")
            self.assertEqual(s.pane("#{alternate_on}"), "0")
            self.assertEqual(s.pane("#{cursor_flag}"), "1")
            self.assertEqual(os.path.getsize(os.path.join(s.folder, "tessarin.scr")), 5120)
        finally:
            s.close()


def play_to_the_end(s):
    """Plays a whole game as a player would: F4 shows where the tile fits, the
    frame walks to the first such cell and Enter places the tile."""
    s.keys("F2")  # silent, so that no key waits behind a chime
    s.wait_for_text("F2 Sound On")
    col, row = 6, 4
    for _ in range(80):
        s.keys("F4")
        lines = s.wait_for(lambda l: any("\u25a0" in line for line in l), what="the hints")
        target = next((c, r) for r in range(1, 9) for c in range(1, 13)
                      if lines[2 * r + 2][4 * c + 22] == "\u25a0")
        s.keys("x")
        s.wait_for(lambda l: not any("\u25a0" in line for line in l), what="the hints to go")
        moves = ["Right"] * ((target[0] - col) % 12) + ["Down"] * ((target[1] - row) % 8)
        for key in moves + ["Enter"]:
            s.keys(key)
            time.sleep(0.005)
        col, row = target
        left = lines[6][16:19]
        lines = s.wait_for(lambda l: l[6][16:19] != left or any("Game Over!" in x for x in l),
                           what="the tile to be placed")
        if any("Game Over!" in line for line in lines):
            return lines
    raise AssertionError("the game did not end")


class HighScoreEntry(unittest.TestCase):
    def test_name_is_typed_at_a_visible_cursor_and_kept_across_a_restart(self):
        s = start()
        try:
            self.assertEqual(s.pane("#{cursor_flag}"), "0")  # hidden during play
            play_to_the_end(s)
            s.keys("x")
            s.wait_for_text("Enter your name:")
            self.assertEqual(s.pane("#{cursor_flag}"), "1")
            self.assertEqual(s.pane("#{cursor_x},#{cursor_y}"), "43,10")
            s.keys("Zoe")
            s.wait_for_text("Enter your name:  Zoe")
            self.assertEqual(s.pane("#{cursor_x}"), "46")
            s.keys("Enter")
            s.wait_for_text("TESSARIN High Scores")
            self.assertTrue(any("1   Zoe" in line for line in s.text()))
            self.assertEqual(s.pane("#{cursor_flag}"), "0")
            s.keys("x")
            s.wait_for_text("Play again? (Y/N)")
            s.keys("n")
            self.assertEqual(s.exit_status(), 0)
            with open(os.path.join(s.folder, "tessarin.scr"), "rb") as f:
                self.assertEqual(f.read(4), b"\x03Zoe")
            again = Session(BINARY, folder=s.folder)
            again.wait_for_text("TESSARIN by Brennomark")
            again.keys("F6")
            again.wait_for_text("TESSARIN High Scores")
            self.assertTrue(any("1   Zoe" in line for line in again.text()))
            again._tmux("kill-server", check=False)
        finally:
            s.close()


def game_pid(s):
    out = subprocess.run(["pgrep", "-P", str(s.pid())], capture_output=True, text=True).stdout
    return int(out.split()[0])


def scores_of(folder):
    with open(os.path.join(folder, "tessarin.scr"), "rb") as f:
        return f.read()


class Recovery(unittest.TestCase):
    def test_ctrl_c_abandons_the_game_for_a_new_episode(self):
        s = start()
        try:
            s.keys("Enter")
            s.wait_for_text("Left:   71")
            s.keys("C-c")
            s.wait_for_text("Left:   72")
            s.keys("Escape")
            s.wait_for_text("Are you sure? (Y/N)")
            s.keys("y")
            self.assertEqual(s.exit_status(), 0)
            lines = s.wait_for_text("Goodbye!")
            self.assertEqual(sum("Goodbye!" in l for l in lines), 1)
        finally:
            s.close()

    def test_termination_signals_restore_the_terminal_and_save(self):
        for signal, status in ((signal_module.SIGTERM, 143), (signal_module.SIGHUP, 129),
                               (signal_module.SIGQUIT, 131)):
            with self.subTest(signal=signal):
                s = start()
                try:
                    os.remove(os.path.join(s.folder, "tessarin.scr"))
                    os.kill(game_pid(s), signal)
                    self.assertEqual(s.exit_status(), status)
                    self.assertEqual(s.pane("#{alternate_on}"), "0")
                    self.assertEqual(s.pane("#{cursor_flag}"), "1")
                    self.assertEqual(len(scores_of(s.folder)), 5120)
                finally:
                    s.close()

    def test_a_crash_signal_restores_the_terminal_before_the_program_dies(self):
        s = start()
        try:
            os.kill(game_pid(s), signal_module.SIGSEGV)
            self.assertEqual(s.exit_status(), 128 + signal_module.SIGSEGV)
            s.wait_for(lambda lines: s.pane("#{alternate_on}") == "0", what="the normal screen")
            self.assertEqual(s.pane("#{cursor_flag}"), "1")
        finally:
            s.close()

    def test_a_short_score_file_ends_the_game_with_a_clear_line(self):
        short = b"\x05Alice\x00" * 100
        s = Session(BINARY, files={"tessarin.ins": INSTRUCTIONS, "tessarin.scr": short})
        try:
            self.assertEqual(s.exit_status(), 100)
            s.wait_for_text("tessarin.scr: file is too short (error 100)")
            self.assertEqual(s.pane("#{alternate_on}"), "0")
            self.assertEqual(scores_of(s.folder), short)
        finally:
            s.close()


if __name__ == "__main__":
    unittest.main()
