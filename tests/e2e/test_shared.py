"""test_shared.py - the package's table for the whole machine: players share it
through --shared, and the games group serves its files alone.

Run as root: the test enters a mount namespace of its own with a fresh /var,
unpacks the package there as `make package` built it, runs its maintainer
scripts by hand, and plays as unprivileged users."""

import ctypes
import errno
import grp
import os
import pwd
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

from tmux_session import Session
from test_install import TITLE, game_files, score_file
from test_terminal import play_to_the_end

PACKAGE = os.environ.get("TESSARIN_PACKAGE", "")
SHARED = "/var/games/tessarin"
TABLE = os.path.join(SHARED, "tessarin.scr")
CLONE_NEWNS = 0x00020000


def names_in(table):
    return [table[i + 1:i + 1 + table[i]].decode() for i in range(0, len(table), 512)]


class NoSandbox(Exception):
    pass


def run_or_say(what, command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise NoSandbox("%s: %s" % (what, (result.stderr or result.stdout).strip()))


def enter_sandbox(work):
    """This process and all it starts see a /var of their own, empty but for
    the machine's games folder (as base-files makes it), and account files of
    their own, copies of the machine's that the test may add to: nothing the
    test makes outlives it. NoSandbox says why it cannot be had here."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNS) != 0:
        raise NoSandbox("no mount namespace: %s" % os.strerror(ctypes.get_errno()))
    run_or_say("mount --make-rprivate /", ["mount", "--make-rprivate", "/"])
    run_or_say("a tmpfs over /var",
               ["mount", "-t", "tmpfs", "-o", "mode=755", "tessarin-var", "/var"])
    os.mkdir("/var/games", 0o755)
    for name in ACCOUNT_FILES:
        copy = os.path.join(work, "etc-" + name)
        shutil.copy2(os.path.join("/etc", name), copy)
        run_or_say("a copy over /etc/" + name, ["mount", "--bind", copy, "/etc/" + name])


ACCOUNT_FILES = ("passwd", "group", "shadow", "gshadow")


def add_account(name):
    """A user of a group of its own, in the sandbox's account files alone."""
    taken_users = {p.pw_uid for p in pwd.getpwall()}
    taken_groups = {g.gr_gid for g in grp.getgrall()}
    uid = next(i for i in range(61000, 65000) if i not in taken_users and i not in taken_groups)
    with open("/etc/passwd", "a") as f:
        f.write("%s:x:%d:%d::/nonexistent:/usr/sbin/nologin\n" % (name, uid, uid))
    with open("/etc/group", "a") as f:
        f.write("%s:x:%d:\n" % (name, uid))
    with open("/etc/shadow", "a") as f:
        f.write("%s:!:19000::::::\n" % name)
    return uid, uid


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


LOCK = os.path.join(SHARED, "tessarin.lock")
FIX = "'dpkg-reconfigure tessarin' (as root) makes it again"

# A sound plug-in the player names in ~/.asoundrc: the sound library loads it
# into the game at the first cue. Its constructor tries to take the games
# group back and to write in the shared folder, and reports what it got.
PLUGIN = r"""
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
__attribute__((constructor)) static void grab(void) {
  gid_t real, effective, saved;
  getresgid(&real, &effective, &saved);
  int took = setresgid(-1, saved, -1) == 0 && getegid() != real;
  took |= setresgid(-1, GAMES, -1) == 0;
  int planted = open(SHARED "/planted-by-player", O_CREAT | O_WRONLY, 0666) >= 0;
  char name[128];
  snprintf(name, sizeof name, REPORTS "/report-%d", (int)getpid());
  FILE* report = fopen(name, "w");
  if (report) fprintf(report, "took=%d planted=%d\n", took, planted), fclose(report);
}
int _snd_pcm_grab_open(void) { return -1; }
"""


def keeper_of(game):
    """The game's keeper: its one child running the same program."""
    out = subprocess.run(["pgrep", "-P", str(game)], capture_output=True, text=True).stdout
    exe = os.path.realpath("/proc/%d/exe" % game)
    children = [int(p) for p in out.split()
                if os.path.realpath("/proc/%s/exe" % p) == exe]
    assert len(children) == 1, "the game has %d keepers" % len(children)
    return children[0]


def libraries(pid):
    with open("/proc/%d/maps" % pid) as f:
        return {line.split()[-1] for line in f if ".so" in line.split()[-1]}


def locks_held_by(pid):
    with open("/proc/locks") as f:
        return [line for line in f if line.split()[4] == str(pid)]


def kept_file(state):
    return os.path.join(state, "tessarin", "kept-scores")


@unittest.skipUnless(PACKAGE, "TESSARIN_PACKAGE names no package")
@unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv") and shutil.which("strace"),
                     "needs root, setpriv and strace to play as other users")
class SharedTable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.games = grp.getgrnam("games").gr_gid
        cls.work = tempfile.mkdtemp(prefix="tessarin-shared-")
        try:
            enter_sandbox(cls.work)
        except NoSandbox as why:
            shutil.rmtree(cls.work, ignore_errors=True)
            raise unittest.SkipTest("no sandbox to install the package in: %s" % why)
        cls.made = add_account("tessarin-t%d" % os.getpid())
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
        """nobody and the user made for the test: (uid, gid) each, in no
        group but their own."""
        return [(65534, 65534), self.made]

    def player_folder(self, player, files=None):
        folder = tempfile.mkdtemp(prefix="player-", dir=self.work)
        for name, data in (files or {}).items():
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        for d, dirs, files in os.walk(folder):
            for n in [d] + [os.path.join(d, x) for x in dirs + files]:
                os.chown(n, *player)
        os.chmod(folder, 0o755)
        return folder

    def as_player(self, player, *args):
        return ["setpriv", "--reuid=%d" % player[0], "--regid=%d" % player[1],
                "--clear-groups", self.binary] + list(args)

    def start(self, player, folder, *args, env=None, wrap=(), state=None):
        # The player's own state folder (for entries kept aside) is in the
        # folder the game starts in, unless one is given.
        env = dict({"HOME": folder, "XDG_STATE_HOME": state or os.path.join(folder, "state")},
                   **(env or {}))
        s = Session(" ".join(list(wrap) + self.as_player(player, *args)), folder=folder, env=env)
        self.sessions.append(s)
        s.wait_for_text(TITLE)
        return s

    def table(self):
        with open(TABLE, "rb") as f:
            return f.read()

    def assert_table_as_the_package_made_it(self):
        for path, mode in ((TABLE, 0o664), (LOCK, 0o660)):
            status = os.stat(path)
            self.assertEqual((status.st_uid, status.st_gid, stat.S_IMODE(status.st_mode)),
                             (0, self.games, mode), path)
        folder = os.stat(SHARED)
        self.assertEqual((folder.st_uid, folder.st_gid, stat.S_IMODE(folder.st_mode)),
                         (0, self.games, 0o775))
        self.assertEqual(sorted(os.listdir(SHARED)), ["tessarin.lock", "tessarin.scr"])

    def with_kept(self, player, *entries):
        """A player's state folder that holds entries kept aside by an
        earlier game, which the next one's save puts in the table."""
        text = "".join("%d %s\n" % e for e in entries).encode()
        return self.player_folder(player, {"tessarin/kept-scores": text})

    def test_the_package_installs_the_binary_setgid_a_first_table_and_its_lock(self):
        status = os.stat(self.binary)
        self.assertEqual((status.st_uid, status.st_gid, stat.S_IMODE(status.st_mode)),
                         (0, self.games, 0o2755))
        self.assert_table_as_the_package_made_it()
        self.assertEqual(self.table(), score_file("nobody", "0"))
        self.assertEqual(os.path.getsize(LOCK), 0)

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
            game = s.game_pid(self.binary)
            keeper = keeper_of(game)
            # From the first key wait on, the game holds the player's group
            # alone, for good; the keeper the games group.
            self.assertEqual(group_ids(game), [player[1]] * 3)
            self.assertEqual(group_ids(keeper), [player[1], self.games, self.games])
            split = libraries(keeper)
            play_to_the_end(s)
            s.keys("x")
            s.wait_for_text("Enter your name:")
            s.keys(name, "Enter")
            s.wait_for_text("TESSARIN High Scores")
            self.assertEqual(libraries(keeper), split)
            self.assertFalse([lib for lib in split if "asound" in lib], split)
            s.keys("x")
            s.wait_for_text("Play again? (Y/N)")
            s.keys("n")
            self.assertEqual(s.exit_status(), 0)
            self.assertFalse(os.path.exists("/proc/%d" % keeper), "the keeper outlived its game")
            self.assertEqual(game_files(folder), [])
        self.assertEqual(sorted(names_in(self.table())[:2]), sorted(names))
        self.assertEqual(os.stat(TABLE).st_ino, inode)
        self.assert_table_as_the_package_made_it()

    def test_root_playing_keeps_the_table_the_packages(self):
        # Root's save rewrites the table in place too: it stays root:games
        # 0664, the same file.
        inode = os.stat(TABLE).st_ino
        s = self.start((0, 0), self.player_folder((0, 0)), "--shared",
                       state=self.with_kept((0, 0), (30, "Root")))
        s.quit()
        self.assertEqual(s.exit_status(), 0)
        self.assertEqual(names_in(self.table())[0], "Root")
        self.assertEqual(os.stat(TABLE).st_ino, inode)
        self.assert_table_as_the_package_made_it()

    def test_a_sound_plugin_of_the_player_gets_no_group_and_writes_nothing(self):
        if not shutil.which("cc"):
            self.skipTest("no C compiler to build the plug-in")
        reports = os.path.join(self.work, "reports")
        os.mkdir(reports)
        os.chmod(reports, 0o1777)
        source = os.path.join(self.work, "grab.c")
        with open(source, "w") as f:
            f.write(PLUGIN)
        plugin = os.path.join(self.work, "libgrab.so")
        subprocess.run(["cc", "-shared", "-fPIC", "-o", plugin, source,
                        "-DGAMES=%d" % self.games, '-DSHARED="%s"' % SHARED,
                        '-DREPORTS="%s"' % reports], check=True)
        asoundrc = ('pcm_type.grab { lib "%s" open "_snd_pcm_grab_open" }\n'
                    'pcm.!default { type grab }\n' % plugin).encode()
        player = self.players()[1]
        for args in (["--shared"], []):
            with self.subTest(args=args):
                for name in os.listdir(reports):
                    os.unlink(os.path.join(reports, name))
                folder = self.player_folder(player, {".asoundrc": asoundrc})
                s = self.start(player, folder, *args)
                s.keys("Enter")  # a tile placed: the first cue loads the sound library
                deadline = time.time() + 5
                while not os.listdir(reports) and time.time() < deadline:
                    time.sleep(0.05)
                s.quit()
                self.assertEqual(s.exit_status(), 0)
                found = os.listdir(reports)
                self.assertTrue(found, "the plug-in never ran")
                with open(os.path.join(reports, found[0])) as f:
                    self.assertEqual(f.read(), "took=0 planted=0\n")
                self.assert_table_as_the_package_made_it()

    def test_an_outsider_can_hold_no_save(self):
        # nobody, in no group, takes every lock the shared folder lets them
        # take and holds them while a player saves.
        script = r"""
import fcntl, os, sys, time
held = []
for name in ["."] + sorted(os.listdir(".")):
    try:
        fd = os.open(name, os.O_RDONLY)
    except OSError as e:
        print("%s open %s" % (name, e.errno), flush=True)
        continue
    for way, lock in (("flock", lambda: fcntl.flock(fd, fcntl.LOCK_SH | fcntl.LOCK_NB)),
                      ("posix", lambda: fcntl.lockf(fd, fcntl.LOCK_SH | fcntl.LOCK_NB))):
        try:
            lock()
            print("%s %s held" % (name, way), flush=True)
        except OSError as e:
            print("%s %s %s" % (name, way, e.errno), flush=True)
    held.append(fd)
print("ready", flush=True)
time.sleep(60)
"""
        outsider = subprocess.Popen(
            ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", sys.executable,
             "-c", script], cwd=SHARED, stdout=subprocess.PIPE, text=True)
        self.addCleanup(outsider.wait)
        self.addCleanup(outsider.kill)
        said = []
        while not said or said[-1] != "ready":
            said.append(outsider.stdout.readline().strip())
        # The lock the saves take turns under is not even theirs to open.
        self.assertIn("tessarin.lock open %d" % errno.EACCES, said)
        player = self.players()[1]
        s = self.start(player, self.player_folder(player), "--shared",
                       state=self.with_kept(player, (30, "Cy")))
        s.quit()
        began = time.time()
        self.assertEqual(s.exit_status(), 0)
        self.assertLess(time.time() - began, 3)
        self.assertEqual(names_in(self.table())[0], "Cy")

    def test_a_stopped_game_holds_up_no_other_save_for_long(self):
        first, second = self.players()[1], self.players()[0]
        log = os.path.join(self.work, "strace.log")
        # The first game's keeper reads the table at the start and again
        # under the lock as it saves: that second read is slowed, so that the
        # game can be stopped while its keeper holds the lock.
        a = self.start(first, self.player_folder(first), "--shared",
                       state=self.with_kept(first, (40, "Ann")),
                       wrap=["strace", "-f", "-o", log, "-e", "trace=pread64",
                             "-e", "inject=pread64:delay_enter=2000000:when=2"])
        b_state = self.with_kept(second, (30, "Bob"))
        b = self.start(second, self.player_folder(second), "--shared", state=b_state)
        a_game = a.game_pid(self.binary)
        a_keeper = keeper_of(a_game)
        a.quit()
        deadline = time.time() + 5
        while not locks_held_by(a_keeper):
            self.assertLess(time.time(), deadline, "the keeper never took the lock")
            time.sleep(0.01)
        for pid in (a_keeper, a_game):
            os.kill(pid, signal.SIGSTOP)
        try:
            time.sleep(2.5)  # the slowed read is over: the keeper is stopped holding the lock
            self.assertTrue(locks_held_by(a_keeper))
            b.quit()
            began = time.time()
            b.wait_for_text("Waiting for another game to finish saving...", timeout=3)
            b.wait_for_text("Shared table busy - scores kept for your next game.", timeout=11)
            self.assertEqual(b.exit_status(timeout=11 - (time.time() - began)), 0)
            self.assertLess(time.time() - began, 11)
            self.assertEqual(self.table(), score_file("nobody", "0"))
            with open(kept_file(b_state)) as f:
                self.assertEqual(f.read(), "30 Bob\n")
        finally:
            for pid in (a_keeper, a_game):
                os.kill(pid, signal.SIGCONT)
        self.assertEqual(a.exit_status(timeout=10), 0)
        self.assertEqual(names_in(self.table())[0], "Ann")
        # The next game of the second player puts the kept entry in.
        again = self.start(second, self.player_folder(second), "--shared", state=b_state)
        again.quit()
        self.assertEqual(again.exit_status(), 0)
        self.assertEqual(names_in(self.table())[:2], ["Ann", "Bob"])
        self.assertFalse(os.path.exists(kept_file(b_state)))
        self.assert_table_as_the_package_made_it()

    def test_a_wait_ended_while_the_keeper_writes_lets_it_finish_and_keeps_nothing_aside(self):
        # The keeper's write of the table is slowed as it returns, so that the
        # wait ends while the table is half-way through its rewrite: the
        # keeper must see the table whole, and the entry saved must not be
        # kept aside as well, to come in twice next time.
        player = self.players()[1]

        def terminated(s, game):
            os.kill(game, signal.SIGTERM)

        def given_up(s, game):
            s.keys("Escape")

        for end, status in ((terminated, 128 + signal.SIGTERM), (given_up, 0)):
            with self.subTest(end.__name__):
                self.maintainer_script("postrm", "purge")  # a first table for each
                self.maintainer_script("postinst", "configure")
                state = self.with_kept(player, (40, "Ann"))
                s = self.start(player, self.player_folder(player), "--shared", state=state,
                               wrap=["strace", "-f", "-o", os.path.join(self.work, "strace.log"),
                                     "-e", "trace=pwrite64",
                                     "-e", "inject=pwrite64:delay_exit=2000000:when=1"])
                game = s.game_pid(self.binary)
                s.quit()
                deadline = time.time() + 5
                while names_in(self.table())[0] != "Ann":
                    self.assertLess(time.time(), deadline, "the keeper never wrote the table")
                    time.sleep(0.01)
                end(s, game)
                self.assertEqual(s.exit_status(timeout=10), status)
                self.assertEqual(names_in(self.table())[:2], ["Ann", "nobody"])
                self.assertFalse(os.path.exists(kept_file(state)))
                self.assert_table_as_the_package_made_it()

    def test_a_table_or_lock_that_is_not_the_packages_ends_the_game(self):
        player = self.players()[1]

        def removed(path):
            os.unlink(path)

        def players_own(path):
            os.chown(path, *player)

        cases = [(TABLE, removed, "the shared table", "is missing"),
                 (LOCK, removed, "the shared table's lock", "is missing"),
                 (TABLE, players_own, "the shared table", "is not a plain file of root:games"),
                 (LOCK, players_own, "the shared table's lock",
                  "is not a plain file of root:games")]
        for path, spoil, what, why in cases:
            with self.subTest(path=path, spoil=spoil.__name__):
                spoil(path)
                before = everything_in(SHARED)
                folder = self.player_folder(player)
                result = subprocess.run(self.as_player(player, "--shared"), cwd=folder,
                                        stdin=subprocess.DEVNULL, capture_output=True,
                                        text=True, timeout=10)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr, "tessarin: %s '%s' %s; %s\n"
                                 % (what, path, why, FIX))
                self.assertEqual(everything_in(SHARED), before)
                self.assertEqual(os.listdir(folder), [])
                # The package's own way back.
                self.maintainer_script("postinst", "configure")
                self.assert_table_as_the_package_made_it()

    def test_a_game_of_its_own_gives_the_group_up_for_good(self):
        player = self.players()[1]
        folder = self.player_folder(player)
        s = self.start(player, folder)
        game = s.game_pid(self.binary)
        self.assertEqual(group_ids(game), [player[1]] * 3)
        self.assertEqual(subprocess.run(["pgrep", "-P", str(game)],
                                        capture_output=True).stdout, b"")
        s.quit()
        self.assertEqual(s.exit_status(), 0)
        self.assertTrue(os.path.exists(os.path.join(folder, "tessarin.scr")))
        self.assertEqual(self.table(), score_file("nobody", "0"))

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
            self.assertRegex(line, r'^openat\((\d+), "tessarin\.(scr|lock)", ', line)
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
            self.assertEqual(sorted(os.listdir(elsewhere)), ["tessarin.lock", "tessarin.scr"])
            with open(os.path.join(elsewhere, "tessarin.scr"), "rb") as f:
                self.assertEqual(f.read(), score_file("nobody", "0"))
            self.assertEqual(os.listdir(folder), [])
        finally:
            os.unlink(SHARED)
            shutil.move(elsewhere, SHARED)

    def test_links_a_games_member_plants_lead_the_package_out_of_its_folder_nowhere(self):
        # A member of the games group may add, rename and remove names in the
        # shared folder. Whatever they leave there, or swap in while the
        # package's script runs, root's writes, owners and modes stay on the
        # package's own files: a file of root's elsewhere is left alone.
        member = (65534, self.games)
        canary = "/var/tessarin-canary"  # on /var, so that a hard link can reach it
        fake_bin = tempfile.mkdtemp(prefix="bin-", dir=self.work)
        chown = os.path.join(fake_bin, "chown")
        with open(chown, "w") as f:
            # Just before root fixes the table's owner, the member swaps a
            # link in for it.
            f.write("#!/bin/sh\nsetpriv --reuid=%d --regid=%d --clear-groups sh -c "
                    "'rm -f %s && ln -s %s %s' 2>/dev/null\nexec %s \"$@\"\n"
                    % (member + (TABLE, canary, TABLE, shutil.which("chown"))))
        os.chmod(chown, 0o755)

        def new_table_a_link():
            os.unlink(TABLE)  # as the administrator clears the scores
            os.symlink(canary, TABLE + ".new")

        def table_a_hard_link():
            os.unlink(TABLE)
            os.link(canary, TABLE)

        cases = [("a link where the new table is written", new_table_a_link, None),
                 ("a hard link for the table", table_a_hard_link, None),
                 ("a link swapped in as root fixes the table", lambda: None,
                  dict(os.environ, PATH=fake_bin + os.pathsep + os.environ["PATH"]))]
        self.addCleanup(lambda: os.path.lexists(canary) and os.unlink(canary))
        for why, plant, env in cases:
            with self.subTest(why):
                if os.path.lexists(canary):
                    os.unlink(canary)
                with open(canary, "xb") as f:
                    f.write(b"root's own\n")
                os.chmod(canary, 0o600)
                plant()
                subprocess.run([os.path.join(self.control, "postinst"), "configure"],
                               env=env, check=True)
                status = os.stat(canary)
                with open(canary, "rb") as f:
                    self.assertEqual((f.read(), status.st_uid, status.st_gid,
                                      stat.S_IMODE(status.st_mode), status.st_nlink),
                                     (b"root's own\n", 0, 0, 0o600, 1))
                self.assertFalse(os.path.islink(TABLE))
                self.assertEqual(self.table(), score_file("nobody", "0"))
                self.assert_table_as_the_package_made_it()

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
