"""test_install.py - the game as a player installs and starts it: the command
line, the game folder, an installed copy, its menu entry and the Debian
package, built twice."""

import datetime
import email.utils
import os
import re
import shutil
import struct
import subprocess
import sys
import io
import tarfile
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zlib

from tmux_session import Session

BINARY = os.environ.get("TESSARIN_BINARY", "tessarin")
VERSION = os.environ.get("TESSARIN_VERSION", "")
BUILD = os.environ.get("TESSARIN_BUILD", "")
CMAKE = os.environ.get("TESSARIN_CMAKE", "cmake")
PACKAGE = os.environ.get("TESSARIN_PACKAGE", "")
SOURCE = os.environ.get("TESSARIN_SOURCE", "")
APP_ID = os.environ.get("TESSARIN_APP_ID", "")
with open(os.environ.get("TESSARIN_INS", "tessarin.ins"), "rb") as f:
    INSTRUCTIONS = f.read()

TITLE = "TESSARIN by Brennomark"
HELP_TITLE = "TESSARIN - HOW TO PLAY"  # the shipped instruction file's first line
USAGE = "Usage: tessarin [--dir DIR | --shared] [-h | --help] [--version]\n"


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


def changelog():
    with open(os.path.join(SOURCE, "debian", "changelog"), encoding="utf-8") as f:
        return f.read()


def changelog_version():
    """The package's version, as debian/changelog's latest entry gives it."""
    return re.match(r"tessarin \(([^)]+)\)", changelog()).group(1)


def changelog_date():
    dated = re.search(r"^ -- .*  (.+)$", changelog(), re.M).group(1)
    return email.utils.parsedate_to_datetime(dated).astimezone(datetime.timezone.utc)


# Lintian as a maintainer runs it before an upload: every tag it knows.
LINTIAN = ["lintian", "--pedantic", "--info", "--display-experimental", "--tag-display-limit", "0"]


def lintian_tags(test, *files):
    # Lintian leaves files of its own in the temporary folder: one of the
    # test's, removed after.
    with Folder() as scratch:
        result = subprocess.run(LINTIAN + list(files), capture_output=True, text=True,
                                env=dict(os.environ, TMPDIR=scratch))
    test.assertEqual(result.returncode, 0, result.stdout + result.stderr)
    return [l for l in result.stdout.splitlines() if re.match(r"[A-Z]: ", l) and l[0] != "N"]


def png_size(path):
    with open(path, "rb") as f:
        data = f.read(24)
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", data[16:24])


# The menu entry's files below share/, and what each must hold.
DESKTOP_FILES = {
    "applications/tessarin.desktop": "desktop",
    "metainfo/%s.metainfo.xml" % APP_ID: "metainfo",
    "icons/hicolor/scalable/apps/tessarin.svg": "svg",
    "icons/hicolor/48x48/apps/tessarin.png": (48, 48),
    "icons/hicolor/128x128/apps/tessarin.png": (128, 128),
}


def check_desktop_file(test, full, kind):
    """The entry and the metadata valid to their validators (where they are
    installed), an icon of its folder's size."""
    test.assertTrue(os.path.isfile(full), full)
    if kind == "desktop" and shutil.which("desktop-file-validate"):
        result = subprocess.run(["desktop-file-validate", full], capture_output=True, text=True)
        test.assertEqual((result.returncode, result.stdout), (0, ""))
    elif kind == "metainfo" and shutil.which("appstreamcli"):
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", full],
                                capture_output=True, text=True)
        test.assertEqual(result.returncode, 0, result.stdout)
    elif kind == "svg":
        root = ElementTree.parse(full).getroot()
        test.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
    elif isinstance(kind, tuple):
        test.assertEqual(png_size(full), kind)


def check_desktop_files(test, share):
    """The menu entry, its metadata and icons below share."""
    for path, kind in DESKTOP_FILES.items():
        with test.subTest(path):
            check_desktop_file(test, os.path.join(share, path), kind)


def desktop_exec(share):
    """The command line of the menu entry installed below share."""
    with open(os.path.join(share, "applications", "tessarin.desktop"), encoding="utf-8") as f:
        return re.search(r"^Exec=(.*)$", f.read(), re.M).group(1)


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
        s.quit()
        test.assertEqual(s.exit_status(), 0)
    finally:
        s.hang_up()


class CommandLine(unittest.TestCase):
    def run_game(self, args, env=None, cwd=None):
        settings = dict(os.environ)
        settings.pop("TESSARIN_DIR", None)
        settings.pop("TESSARIN_SHARED", None)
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
            # The shared table has a folder of its own.
            (["--shared", "--dir", "."], {}, "err", 2,
             "tessarin: cannot use the folder '.' (--dir) with --shared\n" + USAGE),
            (["--dir", ".", "--shared"], {"TESSARIN_SHARED": "0"}, "err", 2,
             "tessarin: cannot use the folder '.' (--dir) with --shared\n"),
            (["--dir", "."], {"TESSARIN_SHARED": "1"}, "err", 2,
             "tessarin: cannot use the folder '.' (--dir) with TESSARIN_SHARED=1\n"),
            (["--shared=yes"], {}, "err", 2, "tessarin: no value is taken by '--shared=yes'\n"),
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
        for needle in ("--dir DIR", "TESSARIN_DIR", "--shared", "TESSARIN_SHARED=1", "--version",
                       "F1 help", "tessarin.scr",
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
                    s.quit()
                    self.assertEqual(s.exit_status(), 0)
                finally:
                    s.hang_up()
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
                s.quit()
                self.assertEqual(s.exit_status(), 0)
            finally:
                s.hang_up()
            self.assertEqual(game_files(cwd), ["games"])
            self.assertEqual(os.path.getsize(os.path.join(cwd, "games", "tessarin.scr")), 5120)


@unittest.skipUnless(BUILD, "TESSARIN_BUILD names no build to install")
class Installed(unittest.TestCase):
    def test_an_installed_copy_started_anywhere_finds_its_help_text(self):
        with Folder() as prefix, Folder() as cwd:
            subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], check=True,
                           capture_output=True)
            binary = os.path.join(prefix, "bin", "tessarin")
            for path in ("share/tessarin/tessarin.ins", "share/man/man6/tessarin.6.gz"):
                self.assertTrue(os.path.isfile(os.path.join(prefix, path)), path)
            # The licence as the project ships it; a Debian copyright and
            # changelog are the packages' own.
            self.assertEqual(os.listdir(os.path.join(prefix, "share/doc/tessarin")), ["LICENSE"])
            with open(os.path.join(prefix, "share/doc/tessarin/LICENSE"), "rb") as f, \
                    open(os.path.join(SOURCE, "LICENSE"), "rb") as licence:
                self.assertEqual(f.read(), licence.read())
            # The entry starts this install's own binary, and plays in the
            # folder it is started in: this install made no shared folder.
            self.assertEqual(desktop_exec(os.path.join(prefix, "share")), binary)
            check_desktop_files(self, os.path.join(prefix, "share"))
            with open(os.path.join(prefix, "share/tessarin/tessarin.ins"), "rb") as f:
                self.assertEqual(f.read(), INSTRUCTIONS)
            version = subprocess.run([binary, "--version"], cwd=cwd, capture_output=True,
                                     text=True)
            self.assertEqual(version.stdout, "tessarin %s\n" % VERSION)
            shows_the_real_help(self, binary, cwd)
            self.assertEqual(game_files(cwd), ["tessarin.scr"])

    def test_help_names_the_copy_the_tree_holds_where_it_is_now(self):
        with Folder() as top, Folder() as cwd:
            first, moved = os.path.join(top, "first"), os.path.join(top, "moved-later")
            subprocess.run([CMAKE, "--install", BUILD, "--prefix", first], check=True,
                           capture_output=True)
            configured = re.search(r"/\S*tessarin\.ins", subprocess.run(
                [BINARY, "--help"], capture_output=True, text=True).stdout)
            if configured and os.path.exists(configured.group(0)):
                self.skipTest("a copy is installed where the build puts it: --help names that")
            for tree in (first, moved):
                if tree == moved:
                    os.rename(first, moved)
                out = subprocess.run([os.path.join(tree, "bin", "tessarin"), "--help"], cwd=cwd,
                                     capture_output=True, text=True).stdout
                self.assertIn("the installed %s\n" % os.path.join(tree, "share", "tessarin",
                                                                   "tessarin.ins"), out)
                self.assertEqual(out.count(top), 1, out)

    def test_the_manual_page_carries_the_version_and_the_installed_paths(self):
        man = subprocess.run(["gzip", "-dc", os.path.join(BUILD, "tessarin.6.gz")], check=True,
                             capture_output=True, text=True).stdout
        self.assertIn('.TH TESSARIN 6 %s "tessarin %s"' % (changelog_date().date(), VERSION), man)
        for needle in ("TESSARIN_DIR", "ESCDELAY", "Ctrl-C", "EXIT STATUS", "\\-\\-dir",
                       ".SH FILES", ".SH BUGS", ".SH AUTHORS", ".SH SEE ALSO",
                       "/share/applications/tessarin.desktop"):
            self.assertIn(needle, man)
        bugs = man[man.index(".SH BUGS"):man.index(".SH AUTHORS")]
        self.assertRegex(bugs, r"Report bugs by e-mail to\n\.BR \"[^\"<>@\s]+@[^\"<>@\s]+\"")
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
            "./usr/games/tessarin": ("-rwxr-sr-x", "root/games"),
            "./usr/share/games/tessarin/tessarin.ins": "-rw-r--r--",
            "./usr/share/man/man6/tessarin.6.gz": "-rw-r--r--",
            "./usr/share/doc/tessarin/copyright": "-rw-r--r--",
            "./usr/share/doc/tessarin/changelog.Debian.gz": "-rw-r--r--",
            "./usr/share/lintian/overrides/tessarin": "-rw-r--r--",
        }
        expected.update({"./usr/share/" + path: "-rw-r--r--" for path in DESKTOP_FILES})
        for path, mode in expected.items():
            self.assertIn(path, files)
            self.assertEqual(files[path], mode if isinstance(mode, tuple) else (mode, "root/root"),
                             path)
        regular = sorted(p for p, (mode, _) in files.items() if not mode.startswith("d"))
        self.assertEqual(regular, sorted(expected))
        members = subprocess.run(["ar", "t", PACKAGE], check=True, capture_output=True,
                                 text=True).stdout.split()
        self.assertEqual(members[0], "debian-binary")
        self.assertEqual(members[2], "data.tar.xz")

    def test_the_control_fields(self):
        def field(name):
            return subprocess.run(["dpkg-deb", "-f", PACKAGE, name], check=True,
                                  capture_output=True, text=True).stdout.strip()
        self.assertEqual(field("Package"), "tessarin")
        self.assertEqual(field("Version"), changelog_version())
        self.assertTrue(changelog_version().startswith(VERSION + "-"))
        self.assertEqual(field("Section"), "games")
        self.assertEqual(field("Recommends"), "libasound2")
        self.assertIn("libncursesw6", field("Depends"))
        self.assertTrue(os.path.basename(PACKAGE).startswith("tessarin_%s_" % changelog_version()))

    def test_the_unpacked_package_runs_and_finds_its_help_text(self):
        with Folder() as root, Folder() as cwd:
            subprocess.run(["dpkg", "-x", PACKAGE, root], check=True)
            binary = os.path.join(root, "usr", "games", "tessarin")
            out = subprocess.run([binary, "--help"], cwd=cwd, capture_output=True, text=True)
            self.assertEqual(out.returncode, 0)
            # The copy a package installed on this machine comes first.
            installed = "/usr/share/games/tessarin/tessarin.ins"
            found = installed if os.path.exists(installed) else os.path.join(root, installed[1:])
            self.assertIn("the installed %s\n" % found, out.stdout)
            check_desktop_files(self, os.path.join(root, "usr", "share"))
            # The package made the shared folder: its entry plays there, by
            # the binary's full path (a launcher's PATH may lack /usr/games).
            self.assertEqual(desktop_exec(os.path.join(root, "usr", "share")),
                             "/usr/games/tessarin --shared")
            if shutil.which("appstreamcli"):
                result = subprocess.run(["appstreamcli", "validate-tree", "--pedantic", "--no-net",
                                         root], capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stdout)
                self.assertNotIn("W:", result.stdout)
                self.assertNotIn("I:", result.stdout)
            shows_the_real_help(self, binary, cwd)
            self.assertEqual(game_files(cwd), ["tessarin.scr"])

    @unittest.skipUnless(shutil.which("lintian"), "lintian is not installed")
    def test_lintian_finds_nothing_to_report(self):
        self.assertEqual(lintian_tags(self, PACKAGE), [])

    @unittest.skipUnless(os.geteuid() == 0, "needs root to give the shared folder to games")
    def test_purge_takes_the_games_folder_back_only_when_it_made_it(self):
        """The package's own maintainer scripts, the shared folder moved into
        a temporary one."""
        cases = [
            # games folder there before, a file another game leaves, kept after purge
            (False, None, False),
            (True, None, True),
            (False, "other-game.scores", True),
        ]
        for there, other, kept in cases:
            with self.subTest(there=there, other=other), Folder() as top:
                games = os.path.join(top, "games")
                if there:
                    os.mkdir(games)
                scripts = {}
                for name in ("postinst", "postrm"):
                    control = subprocess.run(["dpkg-deb", "--info", PACKAGE, name], check=True,
                                             capture_output=True, text=True).stdout
                    self.assertIn("/var/games/tessarin", control)
                    scripts[name] = os.path.join(top, name)
                    with open(scripts[name], "w") as f:
                        f.write(control.replace("/var/games/tessarin",
                                                os.path.join(games, "tessarin")))
                subprocess.run(["sh", scripts["postinst"], "configure"], check=True)
                self.assertTrue(os.path.isfile(os.path.join(games, "tessarin", "tessarin.scr")))
                if other:
                    with open(os.path.join(games, other), "w"):
                        pass
                subprocess.run(["sh", scripts["postrm"], "remove"], check=True)
                self.assertTrue(os.path.isfile(os.path.join(games, "tessarin", "tessarin.scr")))
                subprocess.run(["sh", scripts["postrm"], "purge"], check=True)
                self.assertFalse(os.path.lexists(os.path.join(games, "tessarin")))
                self.assertEqual(os.path.isdir(games), kept)


@unittest.skipUnless(SOURCE, "TESSARIN_SOURCE names no source folder")
class MenuEntry(unittest.TestCase):
    def test_the_metadata_validates_named_after_its_id(self):
        check_desktop_file(self, os.path.join(BUILD, "%s.metainfo.xml" % APP_ID), "metainfo")
        root = ElementTree.parse(os.path.join(BUILD, "%s.metainfo.xml" % APP_ID)).getroot()
        self.assertEqual(root.findtext("id"), APP_ID)

    def test_the_packagers_values_are_one_set_everywhere(self):
        """debian/ names the same maintainer, home page and bug address as the
        cache variables the build fills in, and the README names each as a
        placeholder to set."""
        values = {name: os.environ["TESSARIN_" + name]
                  for name in ("MAINTAINER", "HOMEPAGE", "BUG_ADDRESS", "APP_ID")}

        def read(*path):
            with open(os.path.join(SOURCE, *path), encoding="utf-8") as f:
                return f.read()
        control, metadata = read("debian", "control"), read("debian", "upstream", "metadata")
        cases = [
            (control, r"^Maintainer: (.*)$", values["MAINTAINER"]),
            (control, r"^Homepage: (.*)$", values["HOMEPAGE"]),
            (changelog(), r"^ -- (.*)  ", values["MAINTAINER"]),
            (metadata, r"^Bug-Submit: mailto:(.*)$", values["BUG_ADDRESS"]),
            (read("debian", "copyright"), r"^Upstream-Contact: .*<(.*)>$", values["BUG_ADDRESS"]),
        ]
        for text, pattern, value in cases:
            with self.subTest(pattern):
                self.assertEqual(re.search(pattern, text, re.M).group(1), value)
        packaging = read("README.md").split("\n## Test\n")[0]
        for name, value in values.items():
            with self.subTest(name):
                self.assertTrue("TESSARIN_" + name in packaging,
                                "the README's packaging part names no TESSARIN_" + name)
                self.assertIn("example", value)  # the placeholders are on example.org

    def test_the_icons_are_what_their_script_draws_from_the_game(self):
        with Folder() as out:
            subprocess.run([sys.executable, os.path.join(SOURCE, "data", "make_icon.py"), out],
                           check=True)
            committed = os.path.join(SOURCE, "data", "icons", "hicolor")
            for path in DESKTOP_FILES:
                if path.startswith("icons/hicolor/"):
                    name = path[len("icons/hicolor/"):]
                    with self.subTest(name), open(os.path.join(out, name), "rb") as made, \
                            open(os.path.join(committed, name), "rb") as shipped:
                        self.assertEqual(made.read(), shipped.read())
        # The 128-pixel icon, 4 pixels a font pixel: the board's blue round
        # a tile whose letter shows in the font's own A.
        pixels = read_png(os.path.join(committed, "128x128", "apps", "tessarin.png"))
        blue, bright, dark, white = (0, 0, 0xAA), (0x55, 0xFF, 0xFF), (0, 0xAA, 0xAA), (255,) * 3
        tile_left, tile_top = 10, 32  # 2.5 and 8 font pixels in
        cases = [
            ((0, 0), blue), ((127, 127), blue), ((tile_left - 1, 60), blue),
            ((tile_left, tile_top), bright), ((tile_left + 35, tile_top + 63), bright),
            ((tile_left + 36, tile_top), dark),
            # Row 2 of the A lights column 3 alone; row 7 columns 0 to 6.
            ((tile_left + 36 + 3 * 4, tile_top + 2 * 4), white),
            ((tile_left + 36 + 2 * 4, tile_top + 2 * 4), dark),
            ((tile_left + 36 + 6 * 4 + 3, tile_top + 7 * 4 + 3), white),
            ((tile_left + 36 + 7 * 4, tile_top + 7 * 4), dark),
            ((tile_left + 72, tile_top), bright),
        ]
        for (x, y), colour in cases:
            with self.subTest(x=x, y=y):
                self.assertEqual(pixels[y][x], colour)

    def test_the_metadata_shows_the_readme_picture_and_names_the_entry(self):
        root = ElementTree.parse(os.path.join(BUILD, "%s.metainfo.xml" % APP_ID)).getroot()
        self.assertEqual(root.get("type"), "console-application")
        self.assertEqual(root.findtext("provides/binary"), "tessarin")
        self.assertEqual(root.findtext("launchable"), "tessarin.desktop")
        self.assertIsNotNone(root.find("content_rating[@type='oars-1.1']"))
        image = root.find("screenshots/screenshot/image")
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            picture = re.search(r"!\[[^]]*\]\((data/[^)]+)\)", f.read()).group(1)
        self.assertEqual(os.path.basename(image.text), os.path.basename(picture))
        self.assertEqual((int(image.get("width")), int(image.get("height"))),
                         png_size(os.path.join(SOURCE, picture)))
        self.assertEqual(root.find("releases/release").get("version"), VERSION)
        self.assertEqual(root.find("releases/release").get("date"), str(changelog_date().date()))


def read_png(path):
    """An 8-bit RGB PNG without filters, as make_icon.py writes it, as rows
    of (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    width, height = struct.unpack(">II", data[16:24])
    at, idat = 8, b""
    while at < len(data):
        length, = struct.unpack(">I", data[at:at + 4])
        if data[at + 4:at + 8] == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 3 * width
    return [[tuple(raw[y * stride + 1 + 3 * x:y * stride + 4 + 3 * x]) for x in range(width)]
            for y in range(height)]


def copy_source(to):
    """The source as a fresh clone has it: no build folders, no game run."""
    def leave_out(folder, names):
        if os.path.samefile(folder, SOURCE):
            return [n for n in names if n.startswith("build")
                    or n in (".git", "run", "Testing", "obj-debian")]
        return [n for n in names if n == "__pycache__"]
    shutil.copytree(SOURCE, to, ignore=leave_out, symlinks=True)


@unittest.skipUnless(SOURCE and shutil.which("dpkg-shlibdeps"), "needs the source and dpkg-dev")
class SamePackage(unittest.TestCase):
    def test_two_builds_in_folders_of_other_names_give_the_same_package(self):
        settings = {k: v for k, v in os.environ.items()
                    if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "SOURCE_DATE_EPOCH")}
        with Folder() as top:
            # Folders of other names and lengths; the second build also
            # without the prefix map Debian's flags add.
            builds = [
                (os.path.join(top, "a", "tessarin"), "build-package", {}),
                (os.path.join(top, "another-place", "src"), "out/deb",
                 {"DEB_BUILD_MAINT_OPTIONS": "hardening=+all reproducible=-fixfilepath"}),
            ]
            running = []
            for source, build, extra in builds:
                copy_source(source)
                running.append(subprocess.Popen(
                    ["make", "-s", "-C", source, "package", "PACKAGE_BUILD=" + build, "JOBS=4"],
                    env=dict(settings, **extra), stdout=subprocess.PIPE,
                    stderr=subprocess.STDOUT))
            for process in running:
                out = process.communicate(timeout=900)[0]
                self.assertEqual(process.returncode, 0, out.decode(errors="replace")[-3000:])
            debs = []
            for source, build, _ in builds:
                found = [n for n in os.listdir(os.path.join(source, build)) if n.endswith(".deb")]
                self.assertEqual(len(found), 1, found)
                debs.append(os.path.join(source, build, found[0]))
            with open(debs[0], "rb") as one, open(debs[1], "rb") as other:
                self.assertTrue(one.read() == other.read(), "the two packages differ")
            # The files are dated from the changelog's latest entry...
            when = changelog_date()
            listing = subprocess.run(["dpkg-deb", "-c", debs[0]], env=dict(settings, TZ="UTC"),
                                     check=True, capture_output=True, text=True).stdout
            self.assertEqual({" ".join(line.split()[3:5]) for line in listing.splitlines()},
                             {when.strftime("%Y-%m-%d %H:%M")})
            # ...unless the environment gives a date of its own.
            source, build, _ = builds[0]
            subprocess.run(["make", "-s", "-C", source, "package", "PACKAGE_BUILD=" + build],
                           env=dict(settings, SOURCE_DATE_EPOCH="1700000000"), check=True,
                           capture_output=True)
            listing = subprocess.run(["dpkg-deb", "-c", debs[0]], env=dict(settings, TZ="UTC"),
                                     check=True, capture_output=True, text=True).stdout
            self.assertIn(" 2023-11-14 22:13 ./usr/games/tessarin\n", listing)


def package_members(deb):
    """What a package installs and how: each path's mode and owner, each
    control file's mode, the maintainer scripts' text and the files md5sums
    lists, and the control fields (but the size, which the two strip tools
    make differ)."""
    def listing(*args):
        out = subprocess.run(["dpkg-deb"] + list(args), check=True, capture_output=True).stdout
        return out
    files = {line.split()[-1]: tuple(line.split()[:2])
             for line in listing("-c", deb).decode().splitlines()}
    control = {}
    with tarfile.open(fileobj=io.BytesIO(listing("--ctrl-tarfile", deb))) as tar:
        for member in tar.getmembers():
            if not member.isfile():
                continue
            text = tar.extractfile(member).read().decode()
            if member.name.endswith("md5sums"):
                text = sorted(line.split()[1] for line in text.splitlines())
            elif member.name.endswith("/control"):
                text = {k: v for k, v in re.findall(r"^(\S+): (.*(?:\n .*)*)", text, re.M)
                        if k != "Installed-Size"}
            control[member.name] = (oct(member.mode), member.uname, member.gname, text)
    return files, control


@unittest.skipUnless(PACKAGE and SOURCE and shutil.which("dpkg-buildpackage")
                     and shutil.which("dh"), "needs make package's package and debhelper")
class SourcePackage(unittest.TestCase):
    """debian/ as a maintainer uploads it: built by dpkg-buildpackage in a
    copy of the source, from an upstream tarball of it, as a source package
    and the binary; once more with nocheck, as a binary alone."""

    def test_dpkg_buildpackage_builds_make_packages_package_lint_clean(self):
        settings = {k: v for k, v in os.environ.items()
                    if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "SOURCE_DATE_EPOCH",
                                 "DEB_BUILD_OPTIONS")}
        version = changelog_version()
        upstream = version.rsplit("-", 1)[0]
        with Folder() as top:
            builds = [("full", [], "parallel=4"), ("binary", ["-b"], "parallel=4 nocheck")]
            running = []
            for name, options, build_options in builds:
                tree = os.path.join(top, name, "tessarin-" + upstream)
                copy_source(tree)
                subprocess.run(["tar", "--sort=name", "--owner=0", "--group=0", "--numeric-owner",
                                "--exclude=tessarin-%s/debian" % upstream, "-cJf",
                                os.path.join(top, name, "tessarin_%s.orig.tar.xz" % upstream),
                                "tessarin-" + upstream], cwd=os.path.join(top, name), check=True)
                running.append(subprocess.Popen(
                    ["dpkg-buildpackage", "-us", "-uc"] + options, cwd=tree,
                    env=dict(settings, DEB_BUILD_OPTIONS=build_options),
                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT))
            logs = {}
            for (name, _, _), process in zip(builds, running):
                logs[name] = process.communicate(timeout=900)[0].decode(errors="replace")
                self.assertEqual(process.returncode, 0, logs[name][-3000:])
            # The unit tests ran in the build, and not under nocheck.
            self.assertRegex(logs["full"], r"100% tests passed, 0 tests failed out of [1-9]")
            self.assertNotIn("tests passed", logs["binary"])
            # Debian's build flags (_FORTIFY_SOURCE among them) find faults
            # the upstream build's flags do not: the build with them warns
            # of nothing, and every compile and link line of it has them.
            self.assertEqual(re.findall(r"^\S+:\d+:\d+: warning: .*$", logs["full"], re.M), [])
            arch = os.path.basename(PACKAGE).rsplit("_", 1)[1][:-4]
            if shutil.which("blhc"):
                log = os.path.join(top, "full", "build.log")
                with open(log, "w") as f:
                    f.write(logs["full"])
                flags = subprocess.run(["blhc", "--debian", "--all", "--arch", arch, log],
                                       capture_output=True, text=True)
                self.assertEqual((flags.returncode, flags.stdout), (0, ""), flags.stderr)
            else:
                print("blhc is not installed: the build's flags are not checked", file=sys.stderr)
            made = os.path.basename(PACKAGE)
            expected = package_members(PACKAGE)
            for name, _, _ in builds:
                with self.subTest(name):
                    built = package_members(os.path.join(top, name, made))
                    self.assertEqual(built[0], expected[0])
                    self.assertEqual(built[1], expected[1])
            full = os.path.join(top, "full")
            self.assertEqual(lintian_tags(self, os.path.join(full, "tessarin_%s.dsc" % version),
                                          os.path.join(full, "tessarin_%s_%s.changes" % (
                                              version, made.rsplit("_", 1)[1][:-4])),
                                          os.path.join(full, made)), [])


@unittest.skipUnless(SOURCE and shutil.which("make"), "needs the source and make")
class PackageNeeds(unittest.TestCase):
    """make package without a tool it needs builds nothing, and a package
    whose last step failed is never left where the README says to install
    from."""

    def path_without(self, folder, hidden, replaced=None):
        """A PATH of every command but the hidden ones (and a stand-in for
        the replaced ones)."""
        os.mkdir(folder)
        for directory in os.environ.get("PATH", "").split(os.pathsep):
            if not os.path.isdir(directory):
                continue
            for name in os.listdir(directory):
                target = os.path.join(directory, name)
                link = os.path.join(folder, name)
                if name in hidden or os.path.lexists(link) or not os.access(target, os.X_OK):
                    continue
                os.symlink(target, link)
        for name, script in (replaced or {}).items():
            with open(os.path.join(folder, name), "w") as f:
                f.write(script)
            os.chmod(os.path.join(folder, name), 0o755)
        return folder

    def settings(self, path):
        return dict({k: v for k, v in os.environ.items()
                     if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}, PATH=path)

    def test_a_missing_tool_stops_it_with_one_line_naming_its_package(self):
        cases = [
            (["dpkg-buildflags"], "dpkg-dev"),
            (["dpkg-shlibdeps"], "dpkg-dev"),
            (["fakeroot"], "fakeroot"),
            (["dpkg-buildflags", "dpkg-shlibdeps", "fakeroot"], "dpkg-dev fakeroot"),
        ]
        for hidden, packages in cases:
            with self.subTest(hidden), Folder() as top:
                path = self.path_without(os.path.join(top, "bin"), hidden)
                out = os.path.join(top, "out")
                result = subprocess.run(["make", "-C", SOURCE, "--no-print-directory", "package",
                                         "PACKAGE_BUILD=" + out], env=self.settings(path),
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn("needs the Debian package(s) %s: sudo apt-get install %s"
                              % (packages, packages), result.stderr)
                self.assertFalse(os.path.exists(out))

    @unittest.skipUnless(PACKAGE, "TESSARIN_PACKAGE names no package")
    def test_a_package_whose_last_step_failed_is_not_left_in_place(self):
        with Folder() as top:
            # fakeroot that cannot give the binary its group, as where no
            # user namespace lets it.
            path = self.path_without(os.path.join(top, "bin"), ["fakeroot"],
                                     {"fakeroot": "#!/bin/sh\necho 'fakeroot: no way' >&2\nexit 1\n"})
            out = os.path.join(top, "out")
            os.mkdir(out)
            stale = os.path.join(out, os.path.basename(PACKAGE))
            shutil.copy(PACKAGE, stale)  # an earlier build's package
            result = subprocess.run(["make", "-s", "-C", SOURCE, "package", "PACKAGE_BUILD=" + out,
                                     "JOBS=4"], env=self.settings(path), capture_output=True,
                                    text=True, timeout=600)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("fakeroot: no way", result.stdout + result.stderr)
            self.assertEqual([n for n in os.listdir(out) if n.endswith(".deb")], [])


if __name__ == "__main__":
    unittest.main()
