"""test_shared.py - the package's table for the whole machine: players share it
through --shared, and the games group serves its files alone.

Run as root: the test enters a mount namespace of its own with a fresh /var,
unpacks the package there as `make package` built it, runs its maintainer
scripts by hand, and plays as unprivileged users."""

import ctypes
import grp
import os
import pwd
import re
import shutil
import stat
import subprocess
import tempfile
import unittest

from tmux_session import Session
from test_install import TITLE, score_file
from test_terminal import play_to_the_end

PACKAGE = os.environ.get("TESSARIN_PACKAGE", "")
SHARED = "/var/games/tessarin"
TABLE = os.path.join(SHARED, "tessarin.scr")
CLONE_NEWNS = 0x00020000


def names_in(table):
    return [table[i + 1:i + 1 + table[i]].decode() for i in range(0, len(table), 512)]


def enter_sandbox():
    """This process and all it starts see a /var of their own, empty but for
    the machine's games folder (as base-files makes it)."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNS) != 0:
        raise OSError(ctypes.get_errno(), "unshare")
    subprocess.run(["mount", "--make-rprivate", "/"], check=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=755", "tessarin-var", "/var"], check=True)
    os.mkdir("/var/games", 0o755)


def everything_in(folder):
    return sorted(os.path.join(d, n) for d, dirs, files in os.walk(folder) for n in dirs + files)


def group_ids(pid):
    """Real, effective and saved group of a running process."""
    with open("/proc/%d/status" % pid) as f:
        line = next(l for l in f if l.startswith("Gid:"))
    return [int(g) for g in line.split()[1:4]]


TRACED = "trace=execve,openat,setresgid,renameat,renameat2,unlinkat,faccessat,faccessat2"


class GroupTrace:
    """An strace log of the game, read as the calls the game made once it had
    set the group aside, each with the effective group it was made with. The
    setgid binary starts with the games group; what the loader does before
    the program's first act is not the program's."""

    def __init__(self, path, binary, games):
        self.calls = []
        group, started = None, False
        with open(path) as f:
            for line in f:
                line = re.sub(r"^\d+\s+", "", line.strip())
                if line.startswith('execve("%s"' % binary) and line.endswith("= 0"):
                    group = games
                moved = re.match(r"setresgid\((-?\d+), (-?\d+), (-?\d+)\)\s+= 0", line)
                if group is not None and moved:
                    started = True
                    if int(moved.group(2)) != -1:
                        group = int(moved.group(2))
                if started and re.match(r"(openat|renameat2?|unlinkat|faccessat2?)\(", line):
                    self.calls.append((group, line))
        assert started, "the game never set its group aside"

    def with_group(self, gid):
        return [line for group, line in self.calls if group == gid]

    def opened(self, needle):
        return [(group, line) for group, line in self.calls
                if line.startswith("openat(") and needle in line]


@unittest.skipUnless(PACKAGE, "TESSARIN_PACKAGE names no package")
@unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv") and shutil.which("strace"),
                     "needs root, setpriv and strace to play as other users")
class SharedTable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.games = grp.getgrnam("games").gr_gid
        cls.user = "tessarin-t%d" % os.getpid()
        subprocess.run(["useradd", "--system", "--no-create-home", "--user-group",
                        "--shell", "/usr/sbin/nologin", cls.user], check=True)
        enter_sandbox()
        cls.work = tempfile.mkdtemp(prefix="tessarin-shared-")
        os.chmod(cls.work, 0o755)
        cls.root = os.path.join(cls.work, "root")
        subprocess.run(["dpkg", "-x", PACKAGE, cls.root], check=True)
        cls.control = os.path.join(cls.work, "control")
        subprocess.run(["dpkg-deb", "-e", PACKAGE, cls.control], check=True)
        cls.binary = os.path.join(cls.root, "usr", "games", "tessarin")
        cls.var_before = everything_in("/var")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)
        subprocess.run(["userdel", cls.user], check=False)

    def setUp(self):
        self.maintainer_script("postinst", "configure")
        self.sessions = []

    def tearDown(self):
        for s in self.sessions:
            s.close()
        self.maintainer_script("postrm", "purge")

    def maintainer_script(self, name, *args):
        subprocess.run([os.path.join(self.control, name)] + list(args), check=True)

    def players(self):
        """nobody and the user made for the test: (uid, gid) each."""
        made = pwd.getpwnam(self.user)
        return [(65534, 65534), (made.pw_uid, made.pw_gid)]

    def player_folder(self, player, files=None):
        folder = tempfile.mkdtemp(prefix="player-", dir=self.work)
        for name, data in (files or {}).items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        os.chown(folder, *player)
        os.chmod(folder, 0o755)
        return folder

    def as_player(self, player, *args):
        return ["setpriv", "--reuid=%d" % player[0], "--regid=%d" % player[1],
                "--clear-groups", self.binary] + list(args)

    def start(self, player, folder, *args, env=None, wrap=()):
        s = Session(" ".join(list(wrap) + self.as_player(player, *args)), folder=folder, env=env)
        self.sessions.append(s)
        s.wait_for_text(TITLE)
        return s

    def assert_table_as_the_package_made_it(self):
        status = os.stat(TABLE)
        self.assertEqual((status.st_uid, status.st_gid, stat.S_IMODE(status.st_mode)),
                         (0, self.games, 0o664))
        folder = os.stat(SHARED)
        self.assertEqual((folder.st_uid, folder.st_gid, stat.S_IMODE(folder.st_mode)),
                         (0, self.games, 0o775))
        self.assertEqual(os.listdir(SHARED), ["tessarin.scr"])

    def test_the_package_installs_the_binary_setgid_and_a_first_table(self):
        status = os.stat(self.binary)
        self.assertEqual((status.st_uid, status.st_gid, stat.S_IMODE(status.st_mode)),
                         (0, self.games, 0o2755))
        self.assert_table_as_the_package_made_it()
        with open(TABLE, "rb") as f:
            self.assertEqual(f.read(), score_file("nobody", "0"))

    def test_two_players_at_once_both_keep_their_entries(self):
        names = ["Ada", "Bo"]
        games = []
        for player in self.players():
            folder = self.player_folder(player)
            games.append((self.start(player, folder, "--shared"), folder))
        inode = os.stat(TABLE).st_ino
        # Each game read the first table before either saved: the second
        # save must rank its entry into the table the first one saved.
        for (s, folder), name, player in zip(games, names, self.players()):
            self.assertEqual(group_ids(s.game_pid(self.binary)), [player[1], player[1], self.games])
            play_to_the_end(s)
            s.keys("x")
            s.wait_for_text("Enter your name:")
            s.keys(name, "Enter")
            s.wait_for_text("TESSARIN High Scores")
            s.keys("x")
            s.wait_for_text("Play again? (Y/N)")
            s.keys("n")
            self.assertEqual(s.exit_status(), 0)
            self.assertEqual(os.listdir(folder), [n for n in os.listdir(folder)
                                                  if n.startswith(".")])
        with open(TABLE, "rb") as f:
            table = f.read()
        self.assertEqual(sorted(names_in(table)[:2]), sorted(names))
        self.assertEqual(os.stat(TABLE).st_ino, inode)
        self.assert_table_as_the_package_made_it()

    def test_a_game_of_its_own_gives_the_group_up_for_good(self):
        player = self.players()[1]
        folder = self.player_folder(player)
        s = self.start(player, folder)
        self.assertEqual(group_ids(s.game_pid(self.binary)), [player[1]] * 3)
        s.quit()
        self.assertEqual(s.exit_status(), 0)
        self.assertTrue(os.path.exists(os.path.join(folder, "tessarin.scr")))
        with open(TABLE, "rb") as f:
            self.assertEqual(f.read(), score_file("nobody", "0"))

    def test_the_group_is_held_only_for_the_calls_on_the_table(self):
        # TESSARIN_DIR names the folder the help text comes from, which holds
        # a table the games group could write: the game must leave it alone.
        player = self.players()[1]
        own_table = score_file("Mine", "5")
        folder = self.player_folder(player, {"tessarin.ins": b"the player's own help\r\n",
                                             "tessarin.scr": own_table})
        os.chown(os.path.join(folder, "tessarin.scr"), 0, self.games)
        os.chmod(os.path.join(folder, "tessarin.scr"), 0o664)
        log = os.path.join(self.work, "strace.log")
        started_in = tempfile.mkdtemp(dir=self.work)
        s = self.start(player, started_in, "--shared", env={"TESSARIN_DIR": folder},
                       wrap=["strace", "-f", "-o", log, "-e", TRACED])
        s.keys("F1")
        s.wait_for_text("the player's own help")
        s.keys("Escape")
        s.wait_for(lambda lines: not any("own help" in l for l in lines), what="the help closed")
        s.quit()
        self.assertEqual(s.exit_status(), 0)
        trace = GroupTrace(log, self.binary, self.games)
        # Every call made with the group names the shared table, relative to
        # the folder's descriptor.
        held = trace.with_group(self.games)
        self.assertTrue(held)
        for line in held:
            self.assertRegex(line, r'^\w+\((\d+), "tessarin\.scr[^"/]*"', line)
        self.assertIn("O_NOFOLLOW", " ".join(l for l in held if l.startswith("openat")))
        for needle in ("tessarin.ins", "terminfo"):
            opened = trace.opened(needle)
            self.assertTrue(opened, needle)
            self.assertEqual([line for g, line in opened if g == self.games], [], needle)
        with open(os.path.join(folder, "tessarin.scr"), "rb") as f:
            self.assertEqual(f.read(), own_table)
        self.assertEqual(os.stat(os.path.join(folder, "tessarin.scr")).st_gid, self.games)
        self.assert_table_as_the_package_made_it()

    def test_no_way_round_the_folder_writes_with_the_group(self):
        player = self.players()[0]
        folder = self.player_folder(player)
        elsewhere = os.path.join(self.work, "elsewhere")
        shutil.copytree(SHARED, elsewhere)
        os.chown(elsewhere, 0, self.games)
        os.chown(os.path.join(elsewhere, "tessarin.scr"), 0, self.games)
        shutil.rmtree(SHARED)
        os.symlink(elsewhere, SHARED)
        try:
            cases = [
                (["--shared", "--dir", elsewhere], {}, 2,
                 "tessarin: cannot use the folder '%s' (--dir) with --shared\n" % elsewhere),
                (["--dir", elsewhere], {"TESSARIN_SHARED": "1"}, 2,
                 "tessarin: cannot use the folder '%s' (--dir) with TESSARIN_SHARED=1\n"
                 % elsewhere),
                (["--shared"], {}, 2, "tessarin: cannot use the shared table in '%s': "
                 "Not a directory\n" % SHARED),
            ]
            for args, env, status, begins in cases:
                with self.subTest(args=args, env=env):
                    log = os.path.join(self.work, "strace.log")
                    result = subprocess.run(
                        ["strace", "-f", "-o", log, "-e", TRACED]
                        + self.as_player(player, *args), cwd=folder,
                        env=dict(os.environ, **env), stdin=subprocess.DEVNULL,
                        capture_output=True, text=True, timeout=10)
                    self.assertEqual(result.returncode, status)
                    self.assertTrue(result.stderr.startswith(begins), result.stderr)
                    trace = GroupTrace(log, self.binary, self.games)
                    self.assertEqual(trace.with_group(self.games), [])
            self.assertEqual(os.listdir(elsewhere), ["tessarin.scr"])
            with open(os.path.join(elsewhere, "tessarin.scr"), "rb") as f:
                self.assertEqual(f.read(), score_file("nobody", "0"))
            self.assertEqual(os.listdir(folder), [])
        finally:
            os.unlink(SHARED)
            shutil.move(elsewhere, SHARED)

    def test_remove_keeps_the_table_and_purge_takes_it_and_nothing_else(self):
        with open(TABLE, "r+b") as f:
            f.write(b"\x03Zoe")
        self.maintainer_script("postrm", "remove")
        self.assert_table_as_the_package_made_it()
        # A new install keeps the players' table as it stands.
        self.maintainer_script("postinst", "configure")
        with open(TABLE, "rb") as f:
            self.assertEqual(f.read(4), b"\x03Zoe")
        self.maintainer_script("postrm", "purge")
        self.assertEqual(everything_in("/var"), self.var_before)
        self.assertFalse(os.path.lexists(SHARED))
        self.maintainer_script("postinst", "configure")  # for tearDown's purge


if __name__ == "__main__":
    unittest.main()
