"""test_terminal.py - the real binary in tmux: what the player sees and types."""

import os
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


if __name__ == "__main__":
    unittest.main()
