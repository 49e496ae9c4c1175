"""tmux_session.py - runs the real game in a tmux pane and reads back what it shows."""

import atexit
import os
import re
import shutil
import subprocess
import tempfile
import time

SGR = re.compile(r"\x1b\[([0-9;:]*)m")
# With -e, tmux puts cells drawn from the terminal's line-drawing set between
# SO and SI, as the set's letters; these are the glyphs the letters draw.
PIECE = re.compile(r"\x1b\[([0-9;:]*)m|(\x0e)|(\x0f)")
LINE_DRAWING = dict(zip("jklmnqtuvwxa", "\u2518\u2510\u250c\u2514\u253c\u2500"
                                        "\u251c\u2524\u2534\u252c\u2502\u2592"))


class Cell:
    # set_letter: the letter the cell was drawn with from the line-drawing
    # set, None for a cell outside it.
    __slots__ = ("char", "fg", "bg", "bold", "blink", "reverse", "set_letter")

    def __init__(self, char, state, set_letter=None):
        self.char = char
        self.fg, self.bg, self.bold, self.blink, self.reverse = state
        self.set_letter = set_letter

    def colours(self):
        return (self.fg, self.bg, self.bold, self.blink)


def _apply_sgr(params, state):
    fg, bg, bold, blink, reverse = state
    codes = [int(p) if p else 0 for p in params.replace(":", ";").split(";")] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            fg, bg, bold, blink, reverse = None, None, False, False, False
        elif c == 1:
            bold = True
        elif c == 22:
            bold = False
        elif c == 5:
            blink = True
        elif c == 25:
            blink = False
        elif c == 7:
            reverse = True
        elif c == 27:
            reverse = False
        elif 30 <= c <= 37:
            fg = c - 30
        elif 90 <= c <= 97:
            fg = c - 90 + 8
        elif c == 39:
            fg = None
        elif 40 <= c <= 47:
            bg = c - 40
        elif 100 <= c <= 107:
            bg = c - 100 + 8
        elif c == 49:
            bg = None
        elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            if c == 38:
                fg = codes[i + 2]
            else:
                bg = codes[i + 2]
            i += 2
        i += 1
    return fg, bg, bold, blink, reverse


def parse_screen(text, width):
    """Turns capture-pane -e output into rows of cells, padded to width."""
    rows = []
    state = (None, None, False, False, False)
    line_drawing = False
    for line in text.split("\n"):
        cells = []
        pos = 0
        for match in list(PIECE.finditer(line)) + [None]:
            end = match.start() if match else len(line)
            for ch in line[pos:end]:
                if line_drawing:
                    cells.append(Cell(LINE_DRAWING.get(ch, ch), state, ch))
                else:
                    cells.append(Cell(ch, state))
            if match is None:
                break
            if match.group(2) or match.group(3):
                line_drawing = bool(match.group(2))
            else:
                state = _apply_sgr(match.group(1), state)
            pos = match.end()
        # A line's trailing blanks cleared by the terminal itself (with the
        # background colour erase some terminals have) are not in the capture:
        # their colours are unknown.
        while len(cells) < width:
            cells.append(Cell(" ", ("?", "?", False, False, False)))
        rows.append(cells)
    return rows


class Session:
    """One game in a tmux server of its own, in a folder of its own; a
    context manager, closed (server and folder gone) when the block ends."""

    count = 0
    live = set()

    def __init__(self, binary, term="tmux-256color", cols=80, rows=25, folder=None,
                 env=None, files=None):
        Session.count += 1
        self.folder = folder or tempfile.mkdtemp(prefix="tessarin-e2e-")
        # The server's socket lives in the session's folder, so that closing
        # the session leaves nothing behind in the system's temporary folder.
        self.socket = os.path.join(self.folder, ".tmux-socket")
        Session.live.add(self)
        self.cols, self.rows = cols, rows
        for name, data in (files or {}).items():
            with open(os.path.join(self.folder, name), "wb") as f:
                f.write(data)
        self.config = os.path.join(self.folder, ".tmux.conf")
        with open(self.config, "w") as f:
            f.write("set -g remain-on-exit on\nset -g status off\nset -g escape-time 0\n")
        self.status_file = os.path.join(self.folder, ".exit-status")
        settings = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        settings.update(env or {})
        assignments = " ".join("%s=%s" % (k, v) for k, v in settings.items())
        # The pause lets tmux take in the last output before the pane dies.
        command = "cd %s && env TERM=%s %s %s; echo $? > %s; sleep 1" % (
            self.folder, term, assignments, binary, self.status_file)
        self._tmux("-f", self.config, "new-session", "-d", "-x", str(cols), "-y", str(rows),
                   "sh", "-c", command)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()
        return False

    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), check=check,
                              capture_output=True, text=True).stdout

    def keys(self, *keys):
        self._tmux("send-keys", "-t", "0", *keys)

    def raw(self, data):
        """Sends bytes exactly as a terminal would, e.g. b'\\x1b[1~'."""
        self._tmux("send-keys", "-t", "0", "-H", *["%02x" % b for b in data])

    def capture(self):
        """The pane's lines as tmux gives them, with their colours' sequences."""
        return self._tmux("capture-pane", "-p", "-e", "-t", "0")

    def hang_up(self):
        """Ends the tmux server, as a closed terminal window does: the game
        gets a hang-up; the folder stays until the session is closed."""
        self._tmux("kill-server", check=False)

    def text(self):
        """The pane's lines as text, without their trailing blanks."""
        captured = self.capture()
        return ["".join(cell.char for cell in row).rstrip() for row in parse_screen(captured, 0)]

    def screen(self):
        return parse_screen(self._tmux("capture-pane", "-p", "-e", "-N", "-t", "0"), self.cols)

    def pane(self, fmt):
        return self._tmux("display-message", "-p", "-t", "0", fmt).strip()

    def pid(self):
        return int(self.pane("#{pane_pid}"))

    def game_pid(self, binary):
        """The game's process, wherever it runs below the pane's own shell:
        the first one down the tree whose program is binary."""
        parents = [self.pid()]
        while parents:
            out = subprocess.run(["pgrep", "-P", ",".join(map(str, parents))],
                                 capture_output=True, text=True).stdout
            children = [int(p) for p in out.split()]
            for child in children:
                if os.path.realpath("/proc/%d/exe" % child) == os.path.realpath(binary):
                    return child
            parents = children
        raise AssertionError("the game is not running")

    def resize(self, cols, rows):
        self._tmux("resize-window", "-t", "0", "-x", str(cols), "-y", str(rows))
        self.cols, self.rows = cols, rows

    def wait_for(self, predicate, timeout=5.0, what="the screen"):
        deadline = time.time() + timeout
        while True:
            lines = self.text()
            if predicate(lines):
                # A large frame can reach tmux in more than one read: the
                # screen counts once a second look finds it the same.
                if self.text() == lines:
                    return lines
                continue
            if time.time() > deadline:
                raise AssertionError("timed out waiting for %s; the pane shows:\n%s"
                                     % (what, "\n".join(lines)))
            time.sleep(0.05)

    def wait_for_text(self, needle, timeout=5.0):
        return self.wait_for(lambda lines: any(needle in l for l in lines), timeout, repr(needle))

    def quit(self):
        """Leaves the game as a player does: Esc, then Y to the question."""
        self.keys("Escape")
        self.wait_for_text("Are you sure? (Y/N)")
        self.keys("y")

    def exit_status(self, timeout=5.0):
        deadline = time.time() + timeout
        while not os.path.exists(self.status_file) or os.path.getsize(self.status_file) == 0:
            if time.time() > deadline:
                raise AssertionError("the game did not end; the pane shows:\n"
                                     + "\n".join(self.text()))
            time.sleep(0.05)
        with open(self.status_file) as f:
            return int(f.read().strip())

    def close(self):
        if self not in Session.live:
            return
        Session.live.discard(self)
        self.hang_up()
        # The game saves its scores on the hang-up that ends the server, so
        # the folder may gain a file while it is being removed.
        deadline = time.time() + 5
        while os.path.exists(self.folder) and time.time() < deadline:
            shutil.rmtree(self.folder, ignore_errors=True)
            time.sleep(0.02)

    @staticmethod
    def close_all():
        """Closes every session a failed or interrupted test left open."""
        for session in list(Session.live):
            session.close()


atexit.register(Session.close_all)
