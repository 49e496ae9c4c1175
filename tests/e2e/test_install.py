"""test_install.py - the game as a player installs and starts it: the command
line, the game folder, an installed copy and the Debian package."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from tmux_session import Session

BINARY = os.environ.get("TESSARIN_BINARY", "tessarin")
VERSION = os.environ.get("TESSARIN_VERSION", "")
BUILD = os.environ.get("TESSARIN_BUILD", "")
CMAKE = os.environ.get("TESSARIN_CMAKE", "cmake")
PACKAGE = os.environ.get("TESSARIN_PACKAGE", "")
with open(os.environ.get("TESSARIN_INS", "tessarin.ins"), "rb") as f:
    INSTRUCTIONS = f.read()

TITLE = "TESSARIN by Brennomark"
HELP_TITLE = "TESSARIN - HOW TO PLAY"  # the shipped instruction file's first line
USAGE = "Usage: tessarin [--dir DIR] [-h | --help] [--version]\n"


def score_file(name, points):
    """Ten equal entries in the score file's own layout."""
    def record(text):
        return bytes([len(text)]) + text.encode() + b"\0" * (255 - len(text))
    return (record(name) + record(points)) * 10


def game_files(folder):
    """The game's own files in a folder, leaving out the tmux session's."""
    return sorted(n for n in os.listdir(folder) if not n.startswith("."))


class Folder:
    """An empty temporary folder, removed afterwards."""

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="tessarin-install-")
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)


def quit_game(s):
    s.keys("Escape")
    s.wait_for_text("Are you sure? (Y/N)")
    s.keys("y")
    return s.exit_status()


def shows_the_real_help(test, binary, cwd, **session):
    """Starts the game from cwd, opens F1 and expects the shipped help text."""
    s = Session(binary, folder=cwd, **session)
    try:
        s.wait_for_text(TITLE)
        s.keys("F1")
        lines = s.wait_for_text(HELP_TITLE)
        test.assertFalse(any("Instruction file missing" in l for l in lines))
        s.keys("Escape")
        s.wait_for(lambda lines: not any(HELP_TITLE in l for l in lines), what="the viewer closed")
        test.assertEqual(quit_game(s), 0)
    finally:
        s._tmux("kill-server", check=False)


class CommandLine(unittest.TestCase):
    def run_game(self, args, env=None, cwd=None):
        settings = dict(os.environ)
        settings.pop("TESSARIN_DIR", None)
        settings.update(env or {})
        return subprocess.run([BINARY] + args, cwd=cwd, env=settings, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=10)

    def test_each_argument_list_answers_on_its_stream_and_touches_nothing(self):
        help_start = USAGE + "Place 72 tiles"
        cases = [
            # arguments, environment, stream, status, what the stream begins with
            (["--help"], {}, "out", 0, help_start),
            (["-h"], {}, "out", 0, help_start),
            (["--version"], {}, "out", 0, "tessarin %s\n" % VERSION),
            (["--ver"], {}, "out", 0, "tessarin %s\n" % VERSION),
            (["--bogus"], {}, "err", 2, "tessarin: unknown option '--bogus'\n" + USAGE),
            (["-x"], {}, "err", 2, "tessarin: unknown option '-x'\n" + USAGE),
            (["--help=yes"], {}, "err", 2, "tessarin: no value is taken by '--help=yes'\n"),
            (["stray"], {}, "err", 2, "tessarin: unexpected argument 'stray'\n" + USAGE),
            (["--help", "stray"], {}, "err", 2, "tessarin: unexpected argument 'stray'\n"),
            (["--version", "--bogus"], {}, "err", 2, "tessarin: unknown option '--bogus'\n"),
            (["--dir"], {}, "err", 2, "tessarin: a folder must follow '--dir'\n" + USAGE),
            (["--dir", "no-such-folder"], {}, "err", 2,
             "tessarin: cannot use the folder 'no-such-folder' (--dir): No such file or directory\n"
             + USAGE),
            (["--dir", "a-file"], {}, "err", 2,
             "tessarin: cannot use the folder 'a-file' (--dir): Not a directory\n"),
            (["--dir="], {}, "err", 2, "tessarin: cannot use the folder '' (--dir)"),
            ([], {"TESSARIN_DIR": "no-such-folder"}, "err", 2,
             "tessarin: cannot use the folder 'no-such-folder' (TESSARIN_DIR)"),
            (["--dir", "no-such-folder"], {"TESSARIN_DIR": "."}, "err", 2,
             "tessarin: cannot use the folder 'no-such-folder' (--dir)"),
            # The player's own text is shown with its control characters
            # escaped, never sent to the terminal as they are.
            (["--dir", "no\x1b[2J\x1b]0;owned\x07such"], {}, "err", 2,
             "tessarin: cannot use the folder 'no\\x1b[2J\\x1b]0;owned\\x07such' (--dir): "
             "No such file or directory\n" + USAGE),
            ([], {"TESSARIN_DIR": "\x1b[31mred\tfolder\x9b"}, "err", 2,
             "tessarin: cannot use the folder '\\x1b[31mred\\x09folder\\xc2\\x9b' "
             "(TESSARIN_DIR)"),
            (["--\x1b[5m"], {}, "err", 2, "tessarin: unknown option '--\\x1b[5m'\n" + USAGE),
            (["-\x1b"], {}, "err", 2, "tessarin: unknown option '-\\x1b'\n" + USAGE),
        ]
        for args, env, stream, status, begins in cases:
            with self.subTest(args=args, env=env), Folder() as cwd:
                with open(os.path.join(cwd, "a-file"), "w"):
                    pass
                result = self.run_game(args, env, cwd)
                said, quiet = ((result.stdout, result.stderr) if stream == "out"
                               else (result.stderr, result.stdout))
                self.assertEqual(result.returncode, status)
                self.assertTrue(said.startswith(begins), said)
                self.assertEqual(quiet, "")
                self.assertEqual(len(said.splitlines()) == 2, stream == "err", said)
                self.assertEqual(os.listdir(cwd), ["a-file"])
                self.assertIsNone(re.search("[\x00-\x09\x0b-\x1f\x7f-\x9f]", said), said)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"),
                         "needs root to run the game as another user")
    def test_a_folder_the_player_may_not_enter_is_refused(self):
        with Folder() as locked:  # made by root, closed to everyone else
            os.mkdir(os.path.join(locked, "games"))
            games = os.path.join(locked, "games")
            result = subprocess.run(
                ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", BINARY,
                 "--dir", games], cwd="/", stdin=subprocess.DEVNULL, capture_output=True,
                text=True, timeout=10)
            self.assertEqual(result.returncode, 2)
            self.assertEqual(result.stderr, "tessarin: cannot use the folder '%s' (--dir): "
                             "Permission denied\n%s" % (games, USAGE))
            self.assertEqual(os.listdir(games), [])

    def test_help_names_the_option_the_keys_and_the_files(self):
        out = self.run_game(["--help"]).stdout
        for needle in ("--dir DIR", "TESSARIN_DIR", "--version", "F1 help", "tessarin.scr",
                       "tessarin.ins", "Ctrl-C"):
            self.assertIn(needle, out)


class GameFolder(unittest.TestCase):
    def test_the_named_folder_holds_the_score_file_and_the_help_text(self):
        cases = [
            ("--dir", lambda game: ("%s --dir %s" % (BINARY, game), {})),
            ("TESSARIN_DIR", lambda game: (BINARY, {"TESSARIN_DIR": game})),
            # The folder TESSARIN_DIR names here is the starting one, which
            # must stay empty.
            ("--dir over TESSARIN_DIR",
             lambda game: ("%s --dir %s" % (BINARY, game), {"TESSARIN_DIR": "."})),
        ]
        for what, command in cases:
            with self.subTest(what), Folder() as cwd, Folder() as game:
                with open(os.path.join(game, "tessarin.scr"), "wb") as f:
                    f.write(score_file("Vera", "977"))
                with open(os.path.join(game, "tessarin.ins"), "wb") as f:
                    f.write(b"the folder's own help\r\n")
                binary, env = command(game)
                s = Session(binary, folder=cwd, env=env)
                try:
                    s.wait_for_text(TITLE)
                    s.keys("F6")
                    s.wait_for_text("TESSARIN High Scores")
                    self.assertTrue(any("Vera" in l and "977" in l for l in s.text()))
                    s.keys("x")
                    s.wait_for(lambda lines: not any("High Scores" in l for l in lines))
                    s.keys("F1")
                    s.wait_for_text("the folder's own help")
                    s.keys("Escape")
                    s.wait_for(lambda lines: not any("own help" in l for l in lines))
                    self.assertEqual(quit_game(s), 0)
                finally:
                    s._tmux("kill-server", check=False)
                self.assertEqual(game_files(cwd), [])
                self.assertEqual(game_files(game), ["tessarin.ins", "tessarin.scr"])
                with open(os.path.join(game, "tessarin.scr"), "rb") as f:
                    self.assertEqual(f.read(), score_file("Vera", "977"))

    def test_a_relative_folder_is_taken_from_where_the_game_starts(self):
        with Folder() as cwd:
            os.mkdir(os.path.join(cwd, "games"))
            s = Session("%s --dir games" % BINARY, folder=cwd)
            try:
                s.wait_for_text(TITLE)
                self.assertEqual(quit_game(s), 0)
            finally:
                s._tmux("kill-server", check=False)
            self.assertEqual(game_files(cwd), ["games"])
            self.assertEqual(os.path.getsize(os.path.join(cwd, "games", "tessarin.scr")), 5120)


@unittest.skipUnless(BUILD, "TESSARIN_BUILD names no build to install")
class Installed(unittest.TestCase):
    def test_an_installed_copy_started_anywhere_finds_its_help_text(self):
        with Folder() as prefix, Folder() as cwd:
            subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], check=True,
                           capture_output=True)
            binary = os.path.join(prefix, "bin", "tessarin")
            for path in ("share/tessarin/tessarin.ins", "share/man/man6/tessarin.6.gz",
                         "share/doc/tessarin/copyright"):
                self.assertTrue(os.path.isfile(os.path.join(prefix, path)), path)
            with open(os.path.join(prefix, "share/tessarin/tessarin.ins"), "rb") as f:
                self.assertEqual(f.read(), INSTRUCTIONS)
            version = subprocess.run([binary, "--version"], cwd=cwd, capture_output=True,
                                     text=True)
            self.assertEqual(version.stdout, "tessarin %s\n" % VERSION)
            shows_the_real_help(self, binary, cwd)
            self.assertEqual(game_files(cwd), ["tessarin.scr"])

    def test_the_manual_page_carries_the_version_and_the_installed_paths(self):
        man = subprocess.run(["gzip", "-dc", os.path.join(BUILD, "tessarin.6.gz")], check=True,
                             capture_output=True, text=True).stdout
        self.assertIn('.TH TESSARIN 6 2026-12-22 "tessarin %s"' % VERSION, man)
        for needle in ("TESSARIN_DIR", "ESCDELAY", "Ctrl-C", "EXIT STATUS", "\\-\\-dir"):
            self.assertIn(needle, man)
        self.assertNotRegex(man, r"@[A-Z_]+@")  # every placeholder was filled in
        self.assertIn("/share/tessarin/tessarin.ins", man)


@unittest.skipUnless(PACKAGE, "TESSARIN_PACKAGE names no package")
class Package(unittest.TestCase):
    def test_the_package_lays_the_game_out_as_debian_installs_games(self):
        listing = subprocess.run(["dpkg-deb", "-c", PACKAGE], check=True, capture_output=True,
                                 text=True).stdout
        files = {}
        for line in listing.splitlines():
            fields = line.split()
            files[fields[-1]] = (fields[0], fields[1])
        expected = {
            "./usr/games/tessarin": "-rwxr-xr-x",
            "./usr/share/games/tessarin/tessarin.ins": "-rw-r--r--",
            "./usr/share/man/man6/tessarin.6.gz": "-rw-r--r--",
            "./usr/share/doc/tessarin/copyright": "-rw-r--r--",
            "./usr/share/doc/tessarin/changelog.gz": "-rw-r--r--",
        }
        for path, mode in expected.items():
            self.assertIn(path, files)
            self.assertEqual(files[path], (mode, "root/root"), path)
        regular = sorted(p for p, (mode, _) in files.items() if not mode.startswith("d"))
        self.assertEqual(regular, sorted(expected))

    def test_the_control_fields(self):
        def field(name):
            return subprocess.run(["dpkg-deb", "-f", PACKAGE, name], check=True,
                                  capture_output=True, text=True).stdout.strip()
        self.assertEqual(field("Package"), "tessarin")
        self.assertEqual(field("Version"), VERSION)
        self.assertEqual(field("Section"), "games")
        self.assertEqual(field("Recommends"), "libasound2")
        self.assertIn("libncursesw6", field("Depends"))
        self.assertTrue(os.path.basename(PACKAGE).startswith("tessarin_%s_" % VERSION))

    def test_the_unpacked_package_runs_and_finds_its_help_text(self):
        with Folder() as root, Folder() as cwd:
            subprocess.run(["dpkg", "-x", PACKAGE, root], check=True)
            binary = os.path.join(root, "usr", "games", "tessarin")
            out = subprocess.run([binary, "--help"], cwd=cwd, capture_output=True, text=True)
            self.assertEqual(out.returncode, 0)
            self.assertIn("/usr/share/games/tessarin/tessarin.ins", out.stdout)
            shows_the_real_help(self, binary, cwd)
            self.assertEqual(game_files(cwd), ["tessarin.scr"])

    @unittest.skipUnless(shutil.which("lintian"), "lintian is not installed")
    def test_lintian_finds_nothing_to_report(self):
        result = subprocess.run(["lintian", "--tag-display-limit", "0", "-I", PACKAGE],
                                capture_output=True, text=True)
        tags = [l for l in result.stdout.splitlines() if l[:2] in ("E:", "W:", "I:")]
        self.assertEqual(tags, [])
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
