"""test_terminal.py - the real binary in tmux: what the player sees and types."""

import os
import shutil
import signal as signal_module
import subprocess
import tempfile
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
        with start() as s:
            s.keys("Right", "Enter")
            s.wait_for_text("Left:   71")
            s.keys("Escape")
            s.wait_for_text("Are you sure? (Y/N)")
            s.keys("n")
            s.wait_for(lambda lines: not any("Are you sure" in l for l in lines))
            s.quit()
            self.assertEqual(s.exit_status(), 0)
            lines = s.wait_for_text("Goodbye!")
            self.assertEqual(lines[0].rstrip(), "Goodbye!")
            self.assertEqual(s.pane("#{alternate_on}"), "0")
            self.assertEqual(s.pane("#{cursor_flag}"), "1")
            self.assertEqual(os.path.getsize(os.path.join(s.folder, "tessarin.scr")), 5120)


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
        # One key at a time, each waited for: two keys waiting at once would
        # count as typed ahead, and the first be dropped.
        while (col, row) != target:
            key = "Right" if col != target[0] else "Down"
            s.keys(key)
            want = (col % 12 + 1, row) if key == "Right" else (col, row % 8 + 1)
            s.wait_for(lambda l: frame_cell(l) == want, what="the frame on %s" % (want,))
            col, row = want
        s.keys("Enter")
        left = lines[6][16:19]
        lines = s.wait_for(lambda l: l[6][16:19] != left or any("Game Over!" in x for x in l),
                           what="the tile to be placed")
        if any("Game Over!" in line for line in lines):
            return lines
    raise AssertionError("the game did not end")


class NoAlternateScreen(unittest.TestCase):
    def test_the_linux_console_is_left_cleared_with_the_closing_line(self):
        with start(term="linux") as s:
            s.quit()
            self.assertEqual(s.exit_status(), 0)
            lines = s.wait_for_text("Goodbye!")
            self.assertFalse(any("TESSARIN" in line or "\u2550" in line for line in lines))
            self.assertEqual(lines[0].rstrip(), "Goodbye!")
            self.assertEqual(sum("Goodbye!" in line for line in lines), 1)
            self.assertEqual(s.pane("#{cursor_flag}"), "1")


class HighScoreEntry(unittest.TestCase):
    def test_name_is_typed_at_a_visible_cursor_and_kept_across_a_restart(self):
        with start() as s:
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
            again.hang_up()


def terminal_state(s):
    """What a program leaves set in the terminal: the game's own screen, the
    cursor shown, mouse reports."""
    return s.pane("#{alternate_on} #{cursor_flag} #{mouse_any_flag}")


RESTORED = "0 1 0"

# Runs the game from a script that notes the terminal's modes before and
# after it, and its exit status.
WRAPPED = b"""stty -g > .modes-before
%s
echo $? > .game-status
stty -g > .modes-after
"""


def wrapped(command, term="tmux-256color", **kwargs):
    files = {"tessarin.ins": INSTRUCTIONS, "run.sh": WRAPPED % command.encode()}
    return Session("sh run.sh", files=files, term=term, **kwargs)


def wrapped_ending(s):
    """The status of the game in a wrapped session, once the script is done,
    and whether the terminal's modes are as they were before it."""
    s.exit_status()
    with open(os.path.join(s.folder, ".game-status")) as f:
        status = int(f.read())
    with open(os.path.join(s.folder, ".modes-before")) as f:
        before = f.read()
    with open(os.path.join(s.folder, ".modes-after")) as f:
        after = f.read()
    return status, before == after


def scores_of(folder):
    with open(os.path.join(folder, "tessarin.scr"), "rb") as f:
        return f.read()


class Recovery(unittest.TestCase):
    def test_ctrl_c_abandons_the_game_for_a_new_episode(self):
        with start() as s:
            s.keys("Enter")
            s.wait_for_text("Left:   71")
            s.keys("C-c")
            s.wait_for_text("Left:   72")
            s.quit()
            self.assertEqual(s.exit_status(), 0)
            lines = s.wait_for_text("Goodbye!")
            self.assertEqual(sum("Goodbye!" in l for l in lines), 1)

    def test_termination_signals_restore_the_terminal_and_save(self):
        for signal, status in ((signal_module.SIGTERM, 143), (signal_module.SIGHUP, 129),
                               (signal_module.SIGQUIT, 131), (signal_module.SIGUSR2, 140),
                               (signal_module.SIGALRM, 142), (signal_module.SIGXCPU, 152),
                               (signal_module.SIGRTMIN + 1, 128 + signal_module.SIGRTMIN + 1)):
            with self.subTest(signal=signal):
                with start() as s:
                    os.remove(os.path.join(s.folder, "tessarin.scr"))
                    os.kill(s.game_pid(BINARY), signal)
                    self.assertEqual(s.exit_status(), status)
                    self.assertEqual(terminal_state(s), RESTORED)
                    self.assertEqual(len(scores_of(s.folder)), 5120)

    def test_a_crash_signal_restores_the_terminal_before_the_program_dies(self):
        for term in ("xterm-256color", "tmux-256color"):  # mouse reports of two kinds
            with self.subTest(term=term):
                with start(term=term) as s:
                    self.assertEqual(s.pane("#{mouse_any_flag}"), "1")
                    os.kill(s.game_pid(BINARY), signal_module.SIGSEGV)
                    self.assertEqual(s.exit_status(), 128 + signal_module.SIGSEGV)
                    s.wait_for(lambda lines: terminal_state(s) == RESTORED,
                               what="the terminal restored, not %s" % terminal_state(s))

    def test_signals_and_crashes_leave_the_modes_as_they_were(self):
        for signal, status in ((signal_module.SIGUSR1, 138), (signal_module.SIGSEGV, 139),
                               (signal_module.SIGABRT, 134)):
            with self.subTest(signal=signal):
                with wrapped(BINARY) as s:
                    s.wait_for_text("TESSARIN by Brennomark")
                    os.kill(s.game_pid(BINARY), signal)
                    self.assertEqual(wrapped_ending(s), (status, True))
                    self.assertEqual(terminal_state(s), RESTORED)

    def test_a_hang_up_ends_the_game_even_with_sighup_ignored(self):
        # With the signal ignored the game learns of the hang-up from its
        # input alone: it must end, and save, instead of waiting on forever.
        with Session("sh -c \"trap '' HUP; exec %s\"" % BINARY,
                     files={"tessarin.ins": INSTRUCTIONS}) as s:
            s.wait_for_text("TESSARIN by Brennomark")
            pid = s.game_pid(BINARY)
            try:
                os.remove(os.path.join(s.folder, "tessarin.scr"))
                s.hang_up()
                deadline = time.time() + 5
                while os.path.exists("/proc/%d" % pid) and time.time() < deadline:
                    time.sleep(0.05)
                self.assertFalse(os.path.exists("/proc/%d" % pid), "the game is still running")
                self.assertEqual(len(scores_of(s.folder)), 5120)
            finally:
                if os.path.exists("/proc/%d" % pid):
                    os.kill(pid, signal_module.SIGKILL)

    def test_a_short_score_file_ends_the_game_with_a_clear_line(self):
        short = b"\x05Alice\x00" * 100
        with Session(BINARY, files={"tessarin.ins": INSTRUCTIONS, "tessarin.scr": short}) as s:
            self.assertEqual(s.exit_status(), 100)
            s.wait_for_text("tessarin.scr: file is too short (error 100)")
            self.assertEqual(s.pane("#{alternate_on}"), "0")
            self.assertEqual(scores_of(s.folder), short)


FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")

# The 256-colour palette entries nearest the sixteen text colours, and the
# basic terminal colour of each text colour (red and blue change places).
PALETTE = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]
BASIC = [0, 4, 2, 6, 1, 5, 3, 7]


def golden(name):
    """The characters and attributes of a screen fixture."""
    legend, body = {}, []
    with open(os.path.join(FIXTURES, name), encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if line.startswith("legend "):
                legend = {pair[0]: int(pair[2:], 16) for pair in line[7:].split()}
            elif line and not line.startswith("#"):
                body.append(line)
    return body[:25], [[legend[c] for c in row] for row in body[25:50]]


def expected_colours(attr, tier):
    fg, bg = attr & 15, (attr >> 4) & 7
    if tier == "palette":
        return PALETTE[fg], PALETTE[bg], False
    if tier == "sixteen":
        return BASIC[fg & 7] + (fg & 8), BASIC[bg], False
    return BASIC[fg & 7], BASIC[bg], fg >= 8


def same_colour(seen, wanted):
    # Black on black is the terminal's own default pair on 8-colour terminals.
    return seen == wanted or (seen is None and wanted == 0)


class Looks(unittest.TestCase):
    """The play screen, cell and colour, in the terminals people use."""

    TERMS = [("xterm-256color", "palette"), ("tmux-256color", "palette"),
             ("screen-256color", "palette"), ("screen", "basic"), ("xterm", "basic"),
             ("linux", "basic")]

    def test_play_screen_matches_cell_and_colour(self):
        chars, attrs = golden("play_screen.golden")
        # The piece slot and the cursor frame are the turn's own drawing.
        masked = {(x, 4) for x in range(16, 19)}
        masked |= {(x, y) for x in range(44, 49) for y in range(9, 12)}
        terminfo = tempfile.mkdtemp(prefix="tessarin-terminfo-")
        self.addCleanup(shutil.rmtree, terminfo, ignore_errors=True)
        source = os.path.join(terminfo, "sixteen.src")
        with open(source, "w") as f:  # a terminal of sixteen colours
            f.write("tessarin-16color|sixteen colours, use=xterm-256color, colors#16, pairs#256,\n")
        subprocess.run(["tic", "-x", "-o", terminfo, source], check=True, capture_output=True)
        for term, tier in self.TERMS + [("tessarin-16color", "sixteen")]:
            with self.subTest(term=term):
                with start(term=term, env={"TERMINFO": terminfo} if tier == "sixteen" else {}) as s:
                    screen = s.screen()
                    for y in range(25):
                        for x in range(80):
                            if (x, y) in masked:
                                continue
                            cell = screen[y][x]
                            where = "%s at column %d, line %d" % (term, x + 1, y + 1)
                            self.assertEqual(cell.char, chars[y][x], where)
                            fg, bg, bold = expected_colours(attrs[y][x], tier)
                            if chars[y][x] != " ":
                                self.assertTrue(same_colour(cell.fg, fg), "%s: fg %r, not %r"
                                                % (where, cell.fg, fg))
                                self.assertEqual(cell.bold, bold, where + ": bold")
                            if cell.bg != "?":
                                self.assertTrue(same_colour(cell.bg, bg), "%s: bg %r, not %r"
                                                % (where, cell.bg, bg))

    def test_control_bytes_from_the_score_file_show_as_glyphs(self):
        def record(text):
            return bytes([len(text)]) + text + bytes(255 - len(text))
        name = b"\x1b[2J\x07\x1b]0;x\x07\x9b"
        table = (record(name) + record(b"9")) + (record(b"nobody") + record(b"0")) * 9
        with start(files={"tessarin.ins": INSTRUCTIONS, "tessarin.scr": table}) as s:
            s.keys("F6")
            lines = s.wait_for_text("TESSARIN High Scores")
            self.assertIn("\u2190[2J\u2022\u2190]0;x\u2022\u00a2", lines[7])
            self.assertIn("TESSARIN by Brennomark", lines[1])  # nothing cleared the screen
            self.assertEqual(s.pane("#{pane_title}") != "x", True)

    def test_hint_marks_blink(self):
        with start() as s:
            s.keys("F4")
            s.wait_for_text("\u25a0")
            cell = s.screen()[4][26]
            self.assertEqual((cell.char, cell.blink), ("\u25a0", True))
            self.assertEqual((cell.fg, cell.bg), (PALETTE[15], PALETTE[7]))

    def test_frame_lines_come_from_the_line_drawing_set_where_it_works_in_utf8(self):
        # tmux keeps the cells drawn from the set between SO and SI.
        cases = [("xterm-256color", {}, True),
                 ("tmux-256color", {}, False),  # its description says U8
                 ("xterm-256color", {"NCURSES_NO_UTF8_ACS": "1"}, False),
                 ("xterm-256color", {"NCURSES_NO_UTF8_ACS": "0"}, True)]
        for term, env, from_set in cases:
            with self.subTest(term=term, env=env):
                with start(term=term, env=env) as s:
                    raw = s.capture()
                    self.assertEqual("\x0e" in raw, from_set)

    def test_without_unicode_the_frames_use_line_drawing(self):
        with start(env={"LANG": "C", "LC_ALL": "C"}) as s:
            raw = s.capture().split("\n")[1]
            self.assertIn("\x0elqqqq", raw)  # the line-drawing set: ╔═══ as ┌───
            self.assertIn("TESSARIN by Brennomark", raw)
            self.assertEqual(len(s.text()[1]), 77)

    def test_without_unicode_tiles_are_blocks_as_the_terminals_acsc_allows(self):
        # A glyph goes out from the line-drawing set only as a letter the
        # terminal's acsc maps: xterm's maps no block (xterm draws the set's
        # 0 as a 0), so there a tile's blocks are blanks in reverse video.
        terminfo = tempfile.mkdtemp(prefix="tessarin-terminfo-")
        self.addCleanup(shutil.rmtree, terminfo, ignore_errors=True)
        source = os.path.join(terminfo, "noacs.src")
        with open(source, "w") as f:  # a terminal that describes no line-drawing chart
            f.write("tessarin-noacs|no line-drawing chart, acsc@, use=xterm-256color,\n")
        subprocess.run(["tic", "-x", "-o", terminfo, source], check=True, capture_output=True)
        tiles = [(16, 4), (45, 10)]  # the piece slot, and board cell (6, 4) once placed
        for term, has_block in (("xterm-256color", False), ("xterm", False),
                                ("tmux-256color", True), ("linux", True),
                                ("tessarin-noacs", False)):
            with self.subTest(term=term):
                own = {"TERMINFO": terminfo} if term.startswith("tessarin") else {}
                acsc = subprocess.run(["tput", "-T", term, "acsc"], env=dict(os.environ, **own),
                                      capture_output=True).stdout.decode("latin-1")
                pairs = dict(zip(acsc[0::2], acsc[1::2]))
                self.assertEqual("0" in pairs, has_block, "the block in %r" % acsc)
                with start(term=term, env=dict(own, LANG="C", LC_ALL="C")) as s:
                    s.keys("Enter")
                    s.wait_for_text("Left:   71")
                    screen = s.screen()
                    for x, y in tiles:
                        for block in (screen[y][x], screen[y][x + 2]):
                            if has_block:
                                self.assertEqual(block.set_letter, pairs["0"], (x, y))
                            else:
                                self.assertEqual((block.char, block.reverse, block.set_letter),
                                                 (" ", True, None), (x, y))
                        letter = screen[y][x + 1]
                        self.assertTrue(letter.char.isalpha() and not letter.reverse, (x, y))
                    drawn = {c.set_letter for row in screen for c in row} - {None}
                    self.assertLessEqual(drawn, set(pairs.values()))
                    if pairs:
                        self.assertIn("q", drawn)  # the frames are drawn from the set
                    else:  # and in ASCII without a chart
                        self.assertIn("+-------------+", s.text()[3])


def frame_cell(lines):
    """The board cell under the cursor frame, from its top-left corner."""
    for y in range(3, 19):
        x = lines[y].find("\u2554", 20)
        if x >= 0:
            return (x + 1 - 21) // 4, (y + 1 - 2) // 2
    return None


class Keys(unittest.TestCase):
    """Every key, in each of the forms terminals send it."""

    MOVES = [  # sequence, column step, row step
        (b"\x1b[A", 0, -1), (b"\x1bOA", 0, -1), (b"\x1b[B", 0, 1), (b"\x1bOB", 0, 1),
        (b"\x1b[C", 1, 0), (b"\x1bOC", 1, 0), (b"\x1b[D", -1, 0), (b"\x1bOD", -1, 0),
        (b"\x1b[1~", -1, -1), (b"\x1b[7~", -1, -1), (b"\x1b[H", -1, -1), (b"\x1bOH", -1, -1),
        (b"\x1b[4~", -1, 1), (b"\x1b[8~", -1, 1), (b"\x1b[F", -1, 1), (b"\x1bOF", -1, 1),
        (b"\x1b[5~", 1, -1), (b"\x1b[6~", 1, 1),
        (b"\x1bOw", -1, -1), (b"\x1bOx", 0, -1), (b"\x1bOy", 1, -1), (b"\x1bOt", -1, 0),
        (b"\x1bOv", 1, 0), (b"\x1bOq", -1, 1), (b"\x1bOr", 0, 1), (b"\x1bOs", 1, 1),
        (b"H", 0, -1), (b"G", -1, -1), (b"Q", 1, 1),
    ]

    def test_cursor_keys_in_every_form(self):
        for term in ("xterm-256color", "linux"):
            with start(term=term) as s:
                cell = frame_cell(s.text())
                self.assertEqual(cell, (6, 4))
                for sequence, dc, dr in self.MOVES:
                    with self.subTest(term=term, sequence=sequence):
                        want = ((cell[0] + dc - 1) % 12 + 1, (cell[1] + dr - 1) % 8 + 1)
                        s.raw(sequence)
                        s.wait_for(lambda l: frame_cell(l) == want, what="the frame at %s" % (want,))
                        cell = want

    FUNCTION_KEYS = [  # sequences, what the command shows, the key that closes it
        ([b"\x1bOP", b"\x1b[11~", b"\x1b[[A", b";"], "ESC when done", b"\x1b"),
        ([b"\x1b[17~", b"@"], "High Scores", b"x"),
        ([b"\x1b[15~", b"\x1b[[E", b"?"], "Are you sure? (Y/N)", b"n"),
        ([b"\x1b[18~", b"A", b"\x1b"], "Are you sure? (Y/N)", b"N"),
        ([b"\x1bOS", b"\x1b[14~", b"\x1b[[D", b">"], "\u25a0", b"x"),
    ]

    def test_function_keys_in_every_form(self):
        with start() as s:
            for sequences, shows, close in self.FUNCTION_KEYS:
                for sequence in sequences:
                    with self.subTest(sequence=sequence):
                        s.raw(sequence)
                        s.wait_for_text(shows)
                        time.sleep(0.05)  # a lone Esc is told from a sequence by the quiet after it
                        s.raw(close)
                        s.wait_for(lambda l: not any(shows in x for x in l), what="it to close")
                        time.sleep(0.05)
            for sequence in (b"\x1bOQ", b"\x1b[12~", b"\x1b[[B", b"<"):
                with self.subTest(sequence=sequence):
                    label = "F2 Sound On " if "F2 Sound Off" in s.text()[13] else "F2 Sound Off"
                    s.raw(sequence)
                    s.wait_for_text(label)
            for sequence in (b"\x1bOR", b"\x1b[13~", b"\x1b[[C", b"="):
                with self.subTest(sequence=sequence):
                    s.raw(b" ")
                    s.wait_for_text("Left:   71")
                    s.raw(sequence)
                    s.wait_for_text("Left:   72")

    def test_enter_backspace_and_letters_in_the_name_field(self):
        with start() as s:
            play_to_the_end(s)
            s.keys("x")
            s.wait_for_text("Enter your name:")
            s.raw(b"Ab\x7fc\x08d")  # Backspace as DEL and as Ctrl-H
            s.wait_for_text("Enter your name:  Ad")
            s.raw(b"\r")
            s.wait_for_text("TESSARIN High Scores")


class Sizes(unittest.TestCase):
    def test_a_window_of_80_by_24_plays(self):
        with Session(BINARY, cols=80, rows=24, files={"tessarin.ins": INSTRUCTIONS}) as s:
            lines = s.wait_for_text("TESSARIN by Brennomark")
            chars = golden("play_screen.golden")[0]
            self.assertEqual(chars[24].strip(), "")  # the game never draws on line 25
            for y in range(24):
                if y not in (4, 9, 10, 11):  # the piece slot and the cursor frame
                    self.assertEqual(lines[y], chars[y].rstrip(), "line %d" % (y + 1))
            s.keys("Right")
            s.wait_for(lambda l: frame_cell(l) == (7, 4), what="the frame on (7, 4)")
            s.keys("Enter")
            s.wait_for_text("Left:   71")
            s.resize(80, 23)
            s.wait_for_text("needs a window of 80 x 24")

    def test_esc_on_the_notice_ends_the_game_and_saves(self):
        with Session(BINARY, cols=60, rows=20, files={"tessarin.ins": INSTRUCTIONS}) as s:
            s.wait_for_text("or press Esc to end the game.")
            os.remove(os.path.join(s.folder, "tessarin.scr"))
            s.keys("x", "Enter")  # dropped
            s.keys("Escape")
            self.assertEqual(s.exit_status(), 0)
            lines = s.wait_for_text("Goodbye!")
            self.assertEqual(lines[0].rstrip(), "Goodbye!")
            self.assertEqual(len(scores_of(s.folder)), 5120)

    def test_a_small_window_shows_a_notice_until_it_grows(self):
        with Session(BINARY, cols=60, rows=20, files={"tessarin.ins": INSTRUCTIONS}) as s:
            lines = s.wait_for_text("needs a window of 80 x 24")
            row = next(i for i, l in enumerate(lines) if "needs a window" in l)
            self.assertTrue(8 <= row <= 10)
            self.assertGreater(len(lines[row]) - len(lines[row].lstrip()), 5)  # centred
            s.resize(80, 25)
            lines = s.wait_for_text("TESSARIN by Brennomark")
            self.assertEqual(lines[1], golden("play_screen.golden")[0][1].rstrip())

    def test_a_dialog_survives_shrinking_and_growing(self):
        with start() as s:
            s.keys("F6")
            before = s.wait_for_text("TESSARIN High Scores")
            s.resize(70, 20)
            s.wait_for_text("needs a window of 80 x 24")
            s.keys("x")  # typed while the game cannot be seen: not taken
            s.resize(80, 25)
            self.assertEqual(s.wait_for_text("TESSARIN High Scores"), before)
            s.keys("x")
            s.wait_for(lambda l: not any("High Scores" in x for x in l), what="the table to close")

    def test_a_larger_window_shows_the_screen_centred(self):
        with Session(BINARY, cols=100, rows=31, files={"tessarin.ins": INSTRUCTIONS}) as s:
            lines = s.wait_for_text("TESSARIN by Brennomark")
            self.assertEqual(lines[4][10:], golden("play_screen.golden")[0][1].rstrip())


class Mouse(unittest.TestCase):
    def test_a_click_moves_the_frame_and_a_second_click_places(self):
        for term, press in (("xterm-256color", b"\x1b[<0;%d;%dM"),
                            ("tmux-256color", b"\x1b[M %c%c")):
            with self.subTest(term=term):
                with start(term=term) as s:
                    def click(x, y):
                        if b"<" in press:
                            s.raw(press % (x, y) + (press % (x, y))[:-1] + b"m")
                        else:
                            s.raw(press % (32 + x, 32 + y) + b"\x1b[M#%c%c" % (32 + x, 32 + y))
                    click(4 * 8 + 23, 2 * 4 + 3)  # the centre of board cell (8, 4)
                    s.wait_for(lambda l: frame_cell(l) == (8, 4), what="the frame on (8, 4)")
                    click(4 * 8 + 22, 2 * 4 + 3)  # the same cell, left of the centre
                    s.wait_for_text("Left:   71")
                    click(10, 20)  # off the board: nothing
                    time.sleep(0.1)
                    self.assertEqual(frame_cell(s.text()), (8, 4))


def click_at(s, x, y):
    """A press and a release of the first button on screen cell (x, y)."""
    s.raw(b"\x1b[M %c%c" % (32 + x, 32 + y))
    s.raw(b"\x1b[M#%c%c" % (32 + x, 32 + y))


class KeyBoxClicks(unittest.TestCase):
    """A click on a label of the key box is its key; on the box around it, nothing."""

    LABELS_X, LABELS_Y = 8, 12  # the key box's first label cell, one line above F1's

    def test_each_label_acts_as_its_key(self):
        with start() as s:
            def label(k, dx=1):
                click_at(s, self.LABELS_X + dx, self.LABELS_Y + k)

            help_line = INSTRUCTIONS.decode("latin-1").splitlines()[0].strip()
            for k, shows, closer in ((1, help_line, "Escape"), (6, "TESSARIN High Scores", "x"),
                                     (4, "\u25a0", "x"), (5, "Are you sure? (Y/N)", "n")):
                with self.subTest(key="F%d" % k):
                    label(k, dx=k)
                    s.wait_for_text(shows)
                    s.keys(closer)
                    s.wait_for(lambda l: not any(shows in x for x in l), what="it to close")
            label(2, dx=11)
            s.wait_for_text("F2 Sound On")
            s.keys("Enter")
            s.wait_for_text("Left:   71")
            label(3)
            s.wait_for_text("Left:   72")
            # The box's frame, the blanks after a label, the title line: nothing.
            for x, y in ((7, 13), (15, 13), (17, 19), (8, 12), (8, 20)):
                click_at(s, x, y)
            time.sleep(0.2)
            self.assertEqual(frame_cell(s.text()), (6, 4))
            self.assertFalse(any("Are you sure" in line or "High Scores" in line
                                 for line in s.text()))
            label(7, dx=6)
            s.wait_for_text("Are you sure? (Y/N)")
            s.keys("y")
            self.assertEqual(s.exit_status(), 0)


def click_on_cell(s, column, row):
    """A press and a release of the first button on a board cell's centre."""
    click_at(s, 4 * column + 23, 2 * row + 3)


class Clicks(unittest.TestCase):
    """A click acts on the board only as the click it is."""

    def test_a_typed_identity_sign_is_no_click(self):
        with start() as s:
            click_on_cell(s, 8, 4)
            s.wait_for(lambda l: frame_cell(l) == (8, 4), what="the frame on (8, 4)")
            for _ in range(2):
                s.keys("\u2261")  # ≡, code page 437's 0xF0, the click's own code
                time.sleep(0.1)
            s.keys("Right")  # taken after the two
            s.wait_for(lambda l: frame_cell(l) == (9, 4), what="the frame on (9, 4)")
            self.assertIn("Left:   72", s.text()[6])

    def test_a_click_that_closes_a_window_places_nothing(self):
        with start() as s:
            for opens, shows in (("F6", "TESSARIN High Scores"), ("F4", "\u25a0")):
                with self.subTest(window=opens):
                    s.keys(opens)
                    s.wait_for_text(shows)
                    click_on_cell(s, 6, 4)  # the cell the frame stands on
                    s.wait_for(lambda l: not any(shows in x for x in l), what="it to close")
                    s.keys("Right")
                    s.wait_for(lambda l: frame_cell(l) == (7, 4), what="the frame on (7, 4)")
                    s.keys("Left")
                    s.wait_for(lambda l: frame_cell(l) == (6, 4), what="the frame on (6, 4)")
                    self.assertIn("Left:   72", s.text()[6])


class ExtendedKeys(unittest.TestCase):
    """Keys the game has no command for still end every wait for a key."""

    KEYS = [  # what, the bytes of xterm and its kin
        ("F8", b"\x1b[19~"), ("F9", b"\x1b[20~"), ("F10", b"\x1b[21~"), ("F11", b"\x1b[23~"),
        ("F12", b"\x1b[24~"), ("Insert", b"\x1b[2~"), ("Delete", b"\x1b[3~"),
        ("keypad centre", b"\x1b[E"), ("Shift-Tab", b"\x1b[Z"), ("Ctrl-Left", b"\x1b[1;5D"),
        ("\u20ac", "\u20ac".encode()),
    ]

    def test_they_close_the_score_table_and_clear_the_hints(self):
        with start() as s:
            for what, sequence in self.KEYS:
                for opens, shows in (("F6", "TESSARIN High Scores"), ("F4", "\u25a0")):
                    with self.subTest(key=what, window=opens):
                        s.keys(opens)
                        s.wait_for_text(shows)
                        s.raw(sequence)
                        s.wait_for(lambda l: not any(shows in x for x in l), what="it to close")
            self.assertEqual(frame_cell(s.text()), (6, 4))  # none of them moved the frame
            self.assertIn("Left:   72", s.text()[6])

    def test_the_name_field_takes_their_scan_codes_below_123(self):
        with start() as s:
            play_to_the_end(s)
            s.keys("x")
            s.wait_for_text("Enter your name:")
            for sequence in (b"\x1b[3~", b"\x1b[19~", b"\x1b[23~", b"\x1b[24~", "\u20ac".encode(),
                             b"\x1b[2~"):
                s.raw(sequence)
                time.sleep(0.05)
            s.wait_for_text("Enter your name:  SBR")  # Delete, F8, Insert
            time.sleep(0.2)
            self.assertIn("Enter your name:  SBR ", s.text()[10])
            s.raw(b"\r")
            s.wait_for_text("TESSARIN High Scores")


class Padding(unittest.TestCase):
    """Terminals whose descriptions ask for delays get them, never their syntax."""

    def test_no_terminfo_syntax_reaches_the_screen(self):
        for term, locale in (("vt100", "C.UTF-8"), ("vt100", "C"), ("vt102", "C.UTF-8"),
                             ("wsvt25", "C.UTF-8")):
            with self.subTest(term=term, locale=locale):
                with start(term=term, env={"LANG": locale, "LC_ALL": locale}) as s:
                    s.keys("Right")
                    s.wait_for(lambda l: frame_cell(l) == (7, 4) or locale == "C",
                               what="the frame on (7, 4)")
                    s.keys("F6")
                    s.wait_for_text("High Scores")
                    s.keys("x")
                    s.wait_for(lambda l: not any("High Scores" in x for x in l), what="it to close")
                    raw = s.capture()
                    self.assertNotIn("$<", raw)
                    self.assertIn("TESSARIN by Brennomark", raw)


class Refusals(unittest.TestCase):
    """What cannot show the game is refused at once, the terminal untouched."""

    CASES = [  # the command, TERM, the refusal
        (BINARY, "dumb", "this terminal (TERM=dumb) cannot show the game"),
        (BINARY, "tessarin-no-such-terminal", "cannot show the game"),
        (BINARY + " </dev/null", "tmux-256color", "needs a terminal"),
        (BINARY + " >out", "tmux-256color", "needs a terminal"),
        (BINARY + " | cat >out", "tmux-256color", "needs a terminal"),
        # Closed, they are refused as any that are no terminal.
        (BINARY + " <&-", "tmux-256color", "needs a terminal"),
        (BINARY + " >&-", "tmux-256color", "needs a terminal"),
        ("mkfifo keys; (sleep 2 >keys &); " + BINARY + " <keys", "tmux-256color",
         "needs a terminal"),
    ]

    def test_each_is_one_line_and_status_1(self):
        for command, term, refusal in self.CASES:
            with self.subTest(command=command, term=term):
                with wrapped(command, term=term) as s:
                    status, modes_kept = wrapped_ending(s)
                    if "| cat" not in command:
                        self.assertEqual(status, 1)
                    self.assertTrue(modes_kept)
                    lines = [l for l in s.text() if l.strip()]
                    self.assertEqual(len(lines), 1, lines)
                    self.assertIn("tessarin: ", lines[0])
                    self.assertIn(refusal, lines[0])
                    self.assertEqual(terminal_state(s), RESTORED)
                    self.assertFalse(os.path.exists(os.path.join(s.folder, "tessarin.scr")))
                    out = os.path.join(s.folder, "out")
                    if os.path.exists(out):
                        self.assertEqual(os.path.getsize(out), 0)


def cpu_seconds(pid):
    """The processor time the process has used so far, its own and the system's."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()  # the command may hold anything
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class ClosedErrorOutput(unittest.TestCase):
    def test_the_game_waits_for_a_key_without_spinning_and_plays(self):
        with Session(BINARY + " 2>&-", files={"tessarin.ins": INSTRUCTIONS}) as s:
            s.wait_for_text("TESSARIN by Brennomark")
            pid = s.game_pid(BINARY)
            before = cpu_seconds(pid)
            time.sleep(3)
            self.assertLess(cpu_seconds(pid) - before, 0.3, "the idle game keeps a core busy")
            s.keys("Right", "Enter")
            s.wait_for_text("Left:   71")
            s.quit()
            self.assertEqual(s.exit_status(), 0)
            s.wait_for_text("Goodbye!")


class Suspend(unittest.TestCase):
    """Ctrl-Z and fg from a shell give back the terminal, then the game."""

    def shell(self):
        s = Session("bash --norc --noprofile -i", files={"tessarin.ins": INSTRUCTIONS})
        s.keys("stty -g > .modes-before; echo ready-$((6*7))", "Enter")
        s.wait_for_text("ready-42")
        return s

    def expect_stopped_with_the_terminal_restored(self, s):
        s.wait_for_text("Stopped")
        self.assertEqual(terminal_state(s), RESTORED)
        s.keys("stty -g > .modes-now; cmp -s .modes-before .modes-now && echo same-$((6*7))",
               "Enter")
        s.wait_for_text("same-42")

    def test_ctrl_z_then_fg_gives_back_the_whole_screen(self):
        with self.shell() as s:
            s.keys("clear; %s" % BINARY, "Enter")
            s.wait_for_text("TESSARIN by Brennomark")
            s.keys("Right", "F6")
            s.wait_for_text("TESSARIN High Scores")
            before = s.capture()
            self.assertEqual(s.pane("#{cursor_flag}"), "0")
            for stop in ("C-z", "SIGTSTP"):
                with self.subTest(stop=stop):
                    if stop == "C-z":
                        s.keys("C-z")
                    else:
                        os.kill(s.game_pid(BINARY), signal_module.SIGTSTP)
                    self.expect_stopped_with_the_terminal_restored(s)
                    s.keys("clear; fg", "Enter")
                    s.wait_for_text("TESSARIN High Scores")
                    time.sleep(0.2)
                    self.assertEqual(s.capture(), before)
                    self.assertEqual(terminal_state(s), "1 0 1")
            s.keys("x")
            s.wait_for(lambda l: not any("High Scores" in x for x in l), what="the table to close")
            s.keys("Right")
            s.wait_for(lambda l: frame_cell(l) == (8, 4), what="the frame on (8, 4)")
            s.quit()
            s.wait_for_text("Goodbye!")

    def test_where_no_shell_could_resume_it_ctrl_z_does_nothing(self):
        for how in ("started straight from the terminal", "started with Ctrl-Z ignored"):
            with self.subTest(how=how):
                if how.startswith("started straight"):
                    s = start()
                else:
                    s = self.shell()
                    s.keys("(trap '' TSTP; exec %s)" % BINARY, "Enter")
                    s.wait_for_text("TESSARIN by Brennomark")
                with s:
                    s.keys("C-z")
                    s.keys("Right")
                    s.wait_for(lambda l: frame_cell(l) == (7, 4), what="the frame on (7, 4)")
                    self.assertEqual(s.pane("#{alternate_on}"), "1")
                    self.assertFalse(any("Stopped" in l for l in s.text()))


if __name__ == "__main__":
    unittest.main()
