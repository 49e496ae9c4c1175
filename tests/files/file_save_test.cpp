// file_save_test.cpp - saving the score table on real file systems, as a
// player without root: folders the player may not write, a full disk, modes,
// links, pipes, a file size limit and two games saving into one folder
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>

#include "app/exit_handler.h"
#include "app/program.h"
#include "common/fatal_error.h"
#include "files/file_io.h"
#include "files/high_scores.h"
#include "files/score_file.h"
#include "rules/game_state.h"
#include "screen/console.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string OldTable = UniformTable("Old", "55");
const std::string NewTable = UniformTable("New", "66");

// The names beside the score file that a save may have left: none.
std::vector<std::string> LeftOver(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("tessarin.scr.", 0) == 0) names.push_back(name);
  }
  return names;
}

void GiveToPlayer(const fs::path& path, mode_t mode) {
  ASSERT_EQ(lchown(path.c_str(), PlayerUid(), PlayerGid()), 0);
  if (!fs::is_symlink(path)) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
}

void FillTable(const char* name, int16_t points) {
  for (int16_t k = 1; k <= TableSize; ++k) {
    AssignText(HighScoreTable.Entries[k].Name, name);
    HighScoreTable.Entries[k].Points = points;
  }
}

// Saves the new table in the folder, as a run that has not read the file;
// the FatalError code, or 0.
int SaveNewTableIn(const fs::path& folder) {
  if (chdir(folder.c_str()) != 0) return 121;
  ScoreFile = {};
  FillTable("New", 66);
  try {
    SaveScores();
  } catch (const FatalError& error) {
    return error.Code;
  }
  return 0;
}

// The whole program in the folder, quit at once: its exit status, with the
// closing lines and the note on standard output.
int PlayAndQuitIn(const fs::path& folder) {
  if (chdir(folder.c_str()) != 0) return 121;
  MemoryBackend keys;
  UseBackend(&keys);
  keys.Type({27, 'y', 27, 'y'});
  const int status = ProgramEntry();
  for (int i = 0; i < Console.Closing.Count; ++i)
    std::printf("%s\n", Console.Closing.Text[i]);
  if (ExitNote[0] != '\0') std::printf("note: %s\n", ExitNote);
  return status;
}

class RealFiles : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The test folder is the player's home for these tests; the folders
    // within it are given their owners and modes one by one.
    chmod(Folder.c_str(), 0755);
    Games = Folder / "games";
    fs::create_directory(Games);
    GiveToPlayer(Games, 0755);
  }
  void TearDown() override {
    chmod(Games.c_str(), 0755);
    GameTest::TearDown();
  }
  fs::path Games;
};

TEST_F(RealFiles, AFolderThePlayerMayNotWrite) {
  struct Case {
    const char* What;
    mode_t FileMode;
    int Code;
    const std::string& Left;
  };
  const Case cases[] = {
      {"writable file: rewritten in place", 0644, 0, NewTable},
      {"read-only file: write-protected", 0444, ErrorCode::WriteProtected, OldTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const fs::path file = Games / "tessarin.scr";
    chmod(Games.c_str(), 0755);
    fs::remove(file);
    WriteFileBytes(file, OldTable);
    GiveToPlayer(file, c.FileMode);
    ASSERT_EQ(chmod(Games.c_str(), 0555), 0);
    const ino_t before = StatOf(file).st_ino;

    EXPECT_EQ(InChild([&] { return SaveNewTableIn(Games); }, true).Status, c.Code);
    EXPECT_EQ(ReadFileBytes(file), c.Left);
    EXPECT_EQ(StatOf(file).st_ino, before);
    EXPECT_EQ(StatOf(file).st_mode & 0777, c.FileMode);
    EXPECT_EQ(LeftOver(Games), std::vector<std::string>{});
  }
}

TEST_F(RealFiles, ASaveKeepsTheModeAndTheLinksOfTheFile) {
  for (const mode_t mode : {0600, 0660, 0644}) {
    SCOPED_TRACE(mode);
    const fs::path file = Games / "tessarin.scr";
    fs::remove(file);
    WriteFileBytes(file, OldTable);
    GiveToPlayer(file, mode);
    EXPECT_EQ(InChild([&] { return SaveNewTableIn(Games); }, true).Status, 0);
    EXPECT_EQ(ReadFileBytes(file), NewTable);
    EXPECT_EQ(StatOf(file).st_mode & 0777, mode);
    EXPECT_EQ(StatOf(file).st_uid, PlayerUid());
  }

  // A hard link stays one: the file is rewritten, not replaced.
  const fs::path file = Games / "tessarin.scr", other = Games / "other.scr";
  fs::remove(file);
  WriteFileBytes(file, OldTable);
  GiveToPlayer(file, 0644);
  fs::create_hard_link(file, other);
  EXPECT_EQ(InChild([&] { return SaveNewTableIn(Games); }, true).Status, 0);
  EXPECT_EQ(ReadFileBytes(other), NewTable);
  EXPECT_EQ(StatOf(file).st_ino, StatOf(other).st_ino);
  EXPECT_EQ(StatOf(file).st_nlink, 2u);
  EXPECT_EQ(LeftOver(Games), std::vector<std::string>{});
}

TEST_F(RealFiles, AFirstScoreFileTakesTheUmaskButStaysThePlayers) {
  struct Case {
    mode_t Umask, Mode;
  };
  for (const Case c : {Case{022, 0644}, Case{077, 0600}, Case{0777, 0600}}) {
    SCOPED_TRACE(c.Umask);
    fs::remove("tessarin.scr");
    const mode_t before = umask(c.Umask);
    CreateDefaultScores();
    umask(before);
    EXPECT_EQ(StatOf("tessarin.scr").st_mode & 0777, c.Mode);
  }
}

TEST_F(RealFiles, ALinkOfThePlayersIsFollowedAndStaysALink) {
  const fs::path kept = Games / "kept";
  fs::create_directory(kept);
  GiveToPlayer(kept, 0755);
  WriteFileBytes(kept / "real.scr", OldTable);
  GiveToPlayer(kept / "real.scr", 0640);
  const auto body = [&] {
    if (chdir(Games.c_str()) != 0 || symlink("kept/real.scr", "tessarin.scr") != 0) return 121;
    try {
      LoadScores();
      if (HighScoreTable.Entries[1].Name.View() != "Old") return 122;
      FillTable("New", 66);
      SaveScores();
    } catch (const FatalError& error) {
      return static_cast<int>(error.Code);
    }
    return 0;
  };
  EXPECT_EQ(InChild(body, true).Status, 0);
  EXPECT_TRUE(fs::is_symlink(Games / "tessarin.scr"));
  EXPECT_EQ(ReadFileBytes(kept / "real.scr"), NewTable);
  EXPECT_EQ(StatOf(kept / "real.scr").st_mode & 0777, 0640u);
  EXPECT_EQ(LeftOver(kept), std::vector<std::string>{});
}

TEST_F(RealFiles, ALinkOfAnotherUserIsNeitherReadNorWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a link owned by another user";
  // In a shared folder another user points the score file at the player's
  // private file.
  const fs::path secret = Folder / "secret";
  WriteFileBytes(secret, OldTable);
  GiveToPlayer(secret, 0600);
  chmod(Games.c_str(), 01777);
  ASSERT_EQ(symlink(secret.c_str(), (Games / "tessarin.scr").c_str()), 0);
  ASSERT_EQ(lchown((Games / "tessarin.scr").c_str(), 1, 1), 0);
  WriteFileBytes(Games / "tessarin.ins", "help\r\n");

  const ChildResult run = InChild([&] { return PlayAndQuitIn(Games); }, true);
  EXPECT_EQ(run.Status, ErrorCode::ForeignLink);
  EXPECT_EQ(run.Output,
            "note: tessarin.scr: a link owned by another user, not followed (error 163)\n");
  EXPECT_EQ(ReadFileBytes(secret), OldTable);
  EXPECT_TRUE(fs::is_symlink(Games / "tessarin.scr"));
  EXPECT_EQ(LeftOver(Games), std::vector<std::string>{});
  // Nor does a save made later follow it.
  EXPECT_EQ(InChild([&] { return SaveNewTableIn(Games); }, true).Status, ErrorCode::ForeignLink);
  EXPECT_EQ(ReadFileBytes(secret), OldTable);
}

TEST_F(RealFiles, APipeInPlaceOfAFileEndsTheGameAtOnce) {
  struct Case {
    const char* Pipe;
    int Status;
    const char* Output;
  };
  const Case cases[] = {
      {"tessarin.scr", ErrorCode::NotPlainFile,
       "note: tessarin.scr: not a plain file (error 162)\n"},
      {"tessarin.ins", ErrorCode::NotPlainFile,
       "note: tessarin.ins: not a plain file (error 162)\n"},
      {"tessarin.scr.new", 0, "Goodbye!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Pipe);
    for (const char* name : {"tessarin.scr", "tessarin.ins", "tessarin.scr.new"})
      fs::remove(Games / name);
    WriteFileBytes(Games / "tessarin.scr", OldTable);
    WriteFileBytes(Games / "tessarin.ins", "help\r\n");
    fs::remove(Games / c.Pipe);
    ASSERT_EQ(mkfifo((Games / c.Pipe).c_str(), 0666), 0);
    const ChildResult run = InChild([&] { return PlayAndQuitIn(Games); }, false);
    EXPECT_EQ(run.Status, c.Status) << "a status of 142 is a game that hung";
    EXPECT_EQ(run.Output, c.Output);
    if (std::string(c.Pipe) != "tessarin.scr") {
      EXPECT_EQ(ReadFileBytes(Games / "tessarin.scr"), OldTable);
    }
  }
}

TEST_F(RealFiles, AFileSizeLimitFailsTheSaveAndKeepsTheOldFile) {
  for (const mode_t folderMode : {0755, 0555}) {
    SCOPED_TRACE(folderMode);
    chmod(Games.c_str(), 0755);
    const fs::path file = Games / "tessarin.scr";
    WriteFileBytes(file, OldTable);
    GiveToPlayer(file, 0644);
    WriteFileBytes(Games / "tessarin.ins", "help\r\n");
    chmod(Games.c_str(), folderMode);
    const auto body = [&] {
      const rlimit limit{1000, 1000};
      setrlimit(RLIMIT_FSIZE, &limit);
      ScoreFile.MadeThisRun[1] = true;  // keep the table below, made in this run
      FillTable("New", 66);
      return PlayAndQuitIn(Games);
    };
    const ChildResult run = InChild(body, true);
    EXPECT_EQ(run.Status, 0) << "a status of 153 is the game ended by SIGXFSZ";
    EXPECT_EQ(run.Output, "File size limit - scores not saved.\nGoodbye!\n");
    EXPECT_EQ(ReadFileBytes(file), OldTable);
    EXPECT_EQ(LeftOver(Games), std::vector<std::string>{});
  }
}

TEST_F(RealFiles, AFullDiskRewritesAWholeFileAndRefusesOneWithAHole) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const fs::path disk = Folder / "disk";
  fs::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "tmpfs cannot be mounted here";
  }
  struct Unmount {
    const fs::path& Disk;
    const fs::path& Home;
    ~Unmount() {
      (void)!chdir(Home.c_str());
      umount2(Disk.c_str(), MNT_DETACH);
    }
  } unmount{disk, Folder};
  const fs::path file = disk / "tessarin.scr";
  // Fills the disk to its last block.
  const auto fill = [&] {
    const int fd = open((disk / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, "f", 1) > 0) {
    }
    close(fd);
  };
  // The file with a hole has its first block written and its last one a
  // hole: a rewrite that did not allocate first would change the first
  // block and then stop.
  const std::string written = OldTable.substr(0, 4096);
  struct Case {
    const char* What;
    bool Hole;
    int Code;
    std::string Left;
  };
  const Case cases[] = {
      {"whole file", false, 0, NewTable},
      {"file with a hole", true, ErrorCode::WriteShort, written + std::string(1024, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove(file);
    fs::remove(disk / "filler");
    WriteFileBytes(file, c.Hole ? written : OldTable);
    ASSERT_EQ(truncate(file.c_str(), 5120), 0);
    fill();
    EXPECT_EQ(SaveNewTableIn(disk), c.Code);
    EXPECT_EQ(ReadFileBytes(file), c.Left);
    EXPECT_EQ(LeftOver(disk), std::vector<std::string>{});
  }
}

struct Player {
  const char* Name;
  int16_t Score;
};

// A game in a process of its own: it reads the score file, makes a new high
// score for the player, says so on `loaded`, and saves once `go` says so.
pid_t StartGame(const fs::path& folder, const Player& player, int loaded, int go) {
  const pid_t game = fork();
  if (game != 0) return game;
  alarm(20);
  if (chdir(folder.c_str()) != 0) _exit(121);
  MemoryBackend keys;
  UseBackend(&keys);
  InitConsole();
  LoadScores();
  (void)!write(loaded, "x", 1);
  Game.Score = player.Score;
  keys.TypeText(std::string(player.Name) + "\r");
  keys.Type({'x'});
  RecordHighScore();
  char ready;
  (void)!read(go, &ready, 1);
  try {
    SaveScores();
  } catch (const FatalError& error) {
    _exit(error.Code);
  }
  _exit(0);
}

int WaitFor(pid_t game) {
  int status = 0;
  waitpid(game, &status, 0);
  return status;
}

std::string TableOf(std::vector<std::pair<std::string, std::string>> entries) {
  entries.resize(10, {"nobody", "5"});
  return ScoreFileBytes(entries);
}

struct Pipe {
  int Fd[2];
  Pipe() { EXPECT_EQ(pipe(Fd), 0); }
  ~Pipe() {
    close(Fd[0]);
    close(Fd[1]);
  }
};

// Two games in one folder, each making a new high score; whichever saves
// first, the file ends with both.
TEST_F(RealFiles, TwoGamesInOneFolderBothKeepTheirEntries) {
  const Player players[] = {{"Ann", 30}, {"Bob", 20}};
  for (const bool annFirst : {true, false}) {
    SCOPED_TRACE(annFirst ? "Ann saves first" : "Bob saves first");
    WriteFileBytes(Games / "tessarin.scr", TableOf({}));
    GiveToPlayer(Games / "tessarin.scr", 0644);
    Pipe loaded, go[2];
    pid_t games[2];
    for (int i = 0; i < 2; ++i)
      games[i] = StartGame(Games, players[i], loaded.Fd[1], go[i].Fd[0]);
    char ready;
    for (int i = 0; i < 2; ++i)
      ASSERT_EQ(read(loaded.Fd[0], &ready, 1), 1);
    for (const int i : annFirst ? std::vector{0, 1} : std::vector{1, 0}) {
      ASSERT_EQ(write(go[i].Fd[1], "x", 1), 1);
      EXPECT_EQ(WaitFor(games[i]), 0);
    }
    EXPECT_EQ(ReadFileBytes(Games / "tessarin.scr"), TableOf({{"Ann", "30"}, {"Bob", "20"}}));
    EXPECT_EQ(LeftOver(Games), std::vector<std::string>{});
  }
}

// A save that starts while another game is saving waits for it, then ranks
// its entry into the table that game left, though that is a new file.
TEST_F(RealFiles, ASaveWaitsForAnotherGamesSaveAndMergesWithIt) {
  WriteFileBytes(Games / "tessarin.scr", TableOf({}));
  Pipe loaded, go;
  const pid_t ann = StartGame(Games, {"Ann", 30}, loaded.Fd[1], go.Fd[0]);
  char ready;
  ASSERT_EQ(read(loaded.Fd[0], &ready, 1), 1);
  // The other game takes the lock, then writes its table beside the file
  // and renames it over, as every save does.
  const int other = open((Games / "tessarin.scr").c_str(), O_RDONLY);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  ASSERT_EQ(write(go.Fd[1], "x", 1), 1);
  usleep(300 * 1000);
  WriteFileBytes(Games / "other.new", TableOf({{"Cy", "40"}}));
  fs::rename(Games / "other.new", Games / "tessarin.scr");
  close(other);
  EXPECT_EQ(WaitFor(ann), 0);
  EXPECT_EQ(ReadFileBytes(Games / "tessarin.scr"), TableOf({{"Cy", "40"}, {"Ann", "30"}}));
}

// Another user, as root can make one in a test: uid and gid 1.
constexpr uid_t OtherUser = 1;

TEST_F(RealFiles, AFileThePlayerMayNotWriteIsNotSavedOver) {
  struct Case {
    const char* What;
    uid_t Owner;
    gid_t Group;
    mode_t Mode;
    int Code;
    const std::string& Left;
  };
  const Case cases[] = {
      {"the player's own, made read-only", PlayerUid(), PlayerGid(), 0444, ErrorCode::AccessDenied,
       OldTable},
      {"another user's", OtherUser, OtherUser, 0644, ErrorCode::AccessDenied, OldTable},
      {"another user's, shared through the player's group: rewritten in place", OtherUser,
       PlayerGid(), 0664, 0, NewTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Owner != PlayerUid() && geteuid() != 0) continue;  // only root can give a file away
    const fs::path file = Games / "tessarin.scr";
    fs::remove(file);
    WriteFileBytes(file, OldTable);
    ASSERT_EQ(chown(file.c_str(), c.Owner, c.Group), 0);
    ASSERT_EQ(chmod(file.c_str(), c.Mode), 0);
    const ino_t before = StatOf(file).st_ino;

    EXPECT_EQ(InChild([&] { return SaveNewTableIn(Games); }, true).Status, c.Code);
    EXPECT_EQ(ReadFileBytes(file), c.Left);
    EXPECT_EQ(StatOf(file).st_ino, before);
    EXPECT_EQ(StatOf(file).st_uid, c.Owner);
    EXPECT_EQ(StatOf(file).st_gid, c.Group);
    EXPECT_EQ(StatOf(file).st_mode & 0777, c.Mode);
    EXPECT_EQ(LeftOver(Games), std::vector<std::string>{});
  }
}

// A process that becomes the player and saves the new table in the folder
// once `go` says so: its pid is known before it saves.
pid_t StartSaveAsPlayer(const fs::path& folder, int go) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child != 0) return child;
  alarm(20);
  if (geteuid() == 0 &&
      (setgroups(0, nullptr) != 0 || setresgid(PlayerGid(), PlayerGid(), PlayerGid()) != 0 ||
       setresuid(PlayerUid(), PlayerUid(), PlayerUid()) != 0)) {
    _exit(120);
  }
  char ready;
  (void)!read(go, &ready, 1);
  _exit(SaveNewTableIn(folder));
}

int StatusOf(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// In a shared sticky folder another user takes, ahead of the save, every
// name the save made before: the save goes on under names nobody can take.
TEST_F(RealFiles, NamesTakenAheadInASharedFolderStopNoSave) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make files as another user";
  chmod(Games.c_str(), 01777);
  const fs::path file = Games / "tessarin.scr";
  WriteFileBytes(file, OldTable);
  GiveToPlayer(file, 0644);
  const ino_t before = StatOf(file).st_ino;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t save = StartSaveAsPlayer(Games, go[0]);
  std::vector<std::string> taken;
  for (int n = 1; n <= 101; ++n) {
    const std::string name = "tessarin.scr." + std::to_string(save) + "-" + std::to_string(n);
    WriteFileBytes(Games / name, "");
    ASSERT_EQ(chown((Games / name).c_str(), OtherUser, OtherUser), 0);
    taken.push_back(name);
  }
  ASSERT_EQ(write(go[1], "x", 1), 1);
  EXPECT_EQ(StatusOf(save), 0);
  close(go[0]);
  close(go[1]);
  EXPECT_EQ(ReadFileBytes(file), NewTable);
  EXPECT_NE(StatOf(file).st_ino, before);  // a new file, renamed over the old one
  EXPECT_EQ(StatOf(file).st_uid, PlayerUid());
  std::vector<std::string> left = LeftOver(Games);
  std::sort(left.begin(), left.end());
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(left, taken);  // another user's files are left alone
}

// The process id of a process that has ended.
pid_t EndedProcess() {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  return gone;
}

TEST_F(RealFiles, NewFilesLeftByEndedGamesOfThePlayersAreRemoved) {
  const std::string gone = std::to_string(EndedProcess());
  const std::string running = std::to_string(getpid());  // the test, which outlives the save
  struct Left {
    std::string Name;
    bool Players;
    bool Stays;
  };
  const std::vector<Left> files = {
      {"tessarin.scr." + gone + "-1", true, false},
      {"tessarin.scr." + gone + "-00ff12ab34cd56ef", true, false},
      {"tessarin.scr." + running + "-2", true, true},
      {"tessarin.scr." + gone + "-3", false, true},
      {"tessarin.scr." + gone + "-backup", true, true},
      {"tessarin.scr.old", true, true},
  };
  if (geteuid() == 0) chmod(Games.c_str(), 01777);
  WriteFileBytes(Games / "tessarin.scr", OldTable);
  GiveToPlayer(Games / "tessarin.scr", 0644);
  for (const Left& left : files) {
    WriteFileBytes(Games / left.Name, "left");
    if (left.Players) GiveToPlayer(Games / left.Name, 0600);
    if (!left.Players && geteuid() == 0) {
      ASSERT_EQ(chown((Games / left.Name).c_str(), OtherUser, OtherUser), 0);
    }
  }
  EXPECT_EQ(InChild([&] { return SaveNewTableIn(Games); }, true).Status, 0);
  for (const Left& left : files) {
    SCOPED_TRACE(left.Name);
    if (!left.Players && geteuid() != 0) continue;  // the player's own after all
    EXPECT_EQ(fs::exists(Games / left.Name), left.Stays);
  }
}

// Where strace can attach to a game, its first fsync is made to take
// `seconds`, as on a slow disk; the tracer's pid, or -1.
pid_t SlowFirstFlush(pid_t game, int seconds) {
  std::fflush(stdout);
  const pid_t tracer = fork();
  if (tracer == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    const std::string inject =
        "inject=fsync:delay_exit=" + std::to_string(seconds * 1000000) + ":when=1";
    const std::string pid = std::to_string(game);
    // The delay runs by the machine's clock: a library preloaded to shift
    // the clock (as a check that the build gives the same package at
    // another date does) would make it end at once or never.
    unsetenv("LD_PRELOAD");
    execlp("strace", "strace", "-qq", "-f", "-o", "/dev/null", "-e", "trace=fsync", "-e",
           inject.c_str(), "-p", pid.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string status = "/proc/" + std::to_string(game) + "/status";
  for (int tries = 0; tries < 300; ++tries) {
    std::ifstream in(status);
    for (std::string line; std::getline(in, line);) {
      if (line == "TracerPid:\t" + std::to_string(tracer)) return tracer;
    }
    if (waitpid(tracer, nullptr, WNOHANG) == tracer) return -1;
    usleep(10 * 1000);
  }
  kill(tracer, SIGKILL);
  waitpid(tracer, nullptr, 0);
  return -1;
}

// Waits until the game has made its new file beside the score file.
bool NewFileMade(const fs::path& folder, pid_t game) {
  const std::string prefix = "tessarin.scr." + std::to_string(game) + "-";
  for (int tries = 0; tries < 500; ++tries) {
    for (const std::string& name : LeftOver(folder)) {
      if (name.rfind(prefix, 0) == 0) return true;
    }
    usleep(10 * 1000);
  }
  return false;
}

// Ann's disk takes four seconds to flush her new file, longer than saves
// once waited for a lock: Bob's save waits for hers and ranks his entry into
// her table.
TEST_F(RealFiles, ASaveWaitsForAnotherOnASlowDiskAndBothEntriesStay) {
  WriteFileBytes(Games / "tessarin.scr", TableOf({}));
  Pipe loaded, go[2];
  const pid_t ann = StartGame(Games, {"Ann", 30}, loaded.Fd[1], go[0].Fd[0]);
  const pid_t bob = StartGame(Games, {"Bob", 20}, loaded.Fd[1], go[1].Fd[0]);
  char ready;
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(read(loaded.Fd[0], &ready, 1), 1);
  const pid_t tracer = SlowFirstFlush(ann, 4);
  if (tracer < 0) {
    kill(ann, SIGKILL);
    kill(bob, SIGKILL);
    WaitFor(ann);
    WaitFor(bob);
    GTEST_SKIP() << "strace cannot attach to a process here";
  }
  ASSERT_EQ(write(go[0].Fd[1], "x", 1), 1);
  ASSERT_TRUE(NewFileMade(Games, ann));
  ASSERT_EQ(write(go[1].Fd[1], "x", 1), 1);
  EXPECT_EQ(WaitFor(bob), 0);
  EXPECT_EQ(WaitFor(ann), 0);
  waitpid(tracer, nullptr, 0);
  EXPECT_EQ(ReadFileBytes(Games / "tessarin.scr"), TableOf({{"Ann", "30"}, {"Bob", "20"}}));
  EXPECT_EQ(LeftOver(Games), std::vector<std::string>{});
}

// A game killed while its disk flushes leaves its new file; the next save
// removes it.
TEST_F(RealFiles, ANewFileLeftByAKilledSaveGoesAtTheNextSave) {
  WriteFileBytes(Games / "tessarin.scr", TableOf({}));
  Pipe loaded, go;
  const pid_t ann = StartGame(Games, {"Ann", 30}, loaded.Fd[1], go.Fd[0]);
  char ready;
  ASSERT_EQ(read(loaded.Fd[0], &ready, 1), 1);
  const pid_t tracer = SlowFirstFlush(ann, 10);
  if (tracer < 0) {
    kill(ann, SIGKILL);
    WaitFor(ann);
    GTEST_SKIP() << "strace cannot attach to a process here";
  }
  ASSERT_EQ(write(go.Fd[1], "x", 1), 1);
  ASSERT_TRUE(NewFileMade(Games, ann));
  kill(ann, SIGKILL);
  kill(tracer, SIGKILL);  // else the kill waits for the slow flush
  WaitFor(ann);
  waitpid(tracer, nullptr, 0);
  ASSERT_EQ(LeftOver(Games).size(), 1u);
  EXPECT_EQ(InChild([&] { return SaveNewTableIn(Games); }, false).Status, 0);
  EXPECT_EQ(ReadFileBytes(Games / "tessarin.scr"), NewTable);
  EXPECT_EQ(LeftOver(Games), std::vector<std::string>{});
}

// The end of a game that made a high score for Ann, in a process of its
// own: the exit handler saves, and the closing lines go to standard output,
// then the line the screen showed last while the game waited.
int EndGameWithAnEntry(const fs::path& folder, const std::function<void(MemoryBackend&)>& before) {
  if (chdir(folder.c_str()) != 0) return 121;
  MemoryBackend keys;
  UseBackend(&keys);
  InitConsole();
  LoadScores();
  Game.Score = 30;
  keys.TypeText("Ann\r");
  keys.Type({'x'});
  RecordHighScore();
  ClearScreen();
  before(keys);
  const int status = HandleEnd(FatalError{0});
  for (int i = 0; i < Console.Closing.Count; ++i)
    std::printf("%s\n", Console.Closing.Text[i]);
  const uint8_t* shown = keys.Shown.Bytes;
  std::string line;
  for (int x = 0; x < ScreenWidth; ++x)
    line += static_cast<char>(shown[2 * x]);
  std::printf("shown: %s\n", line.substr(0, line.find_last_not_of(' ') + 1).c_str());
  return status;
}

TEST_F(RealFiles, WhileAnotherGameSavesTheSaveWaitsAndEscOrCtrlCGivesItUp) {
  enum class Pressed { Nothing, CtrlC, Esc };
  struct Case {
    const char* What;
    int HoldMs;      // how long the other game holds the lock
    Pressed AtOnce;  // as the wait begins
    std::string Output;
    bool Saved;
  };
  const Case cases[] = {
      {"a short wait goes unremarked", 300, Pressed::Nothing, "Goodbye!\nshown: \n", true},
      {"a long one is told", 1600, Pressed::Nothing,
       "Goodbye!\nshown: Waiting for another game to finish saving...\n", true},
      {"Ctrl-C gives up the save", 3000, Pressed::CtrlC,
       "Save given up - scores not saved.\nGoodbye!\nshown: \n", false},
      {"Esc gives up the save", 3000, Pressed::Esc,
       "Save given up - scores not saved.\nGoodbye!\nshown: \n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    WriteFileBytes(Games / "tessarin.scr", TableOf({}));
    GiveToPlayer(Games / "tessarin.scr", 0644);
    const int holder = open((Games / "tessarin.scr").c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const pid_t other = fork();
    if (other == 0) {
      usleep(static_cast<useconds_t>(c.HoldMs) * 1000);
      _exit(0);  // the lock goes with the holder's descriptor
    }
    close(holder);
    const ChildResult run = InChild(
        [&] {
          return EndGameWithAnEntry(Games, [&](MemoryBackend& keys) {
            if (c.AtOnce == Pressed::CtrlC) keys.InjectUserBreak();
            if (c.AtOnce == Pressed::Esc) keys.PressNow({Key::Esc});
          });
        },
        true);
    WaitFor(other);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Output, c.Output);
    EXPECT_EQ(ReadFileBytes(Games / "tessarin.scr"),
              c.Saved ? TableOf({{"Ann", "30"}}) : TableOf({}));
  }
}

// Where the file system gives no locks, the save still ranks its entry into
// the table another game saved, and says that it could not be sure.
TEST_F(RealFiles, WithoutLocksTheSaveStillMergesAndSaysSo) {
  WriteFileBytes(Games / "tessarin.scr", TableOf({}));
  GiveToPlayer(Games / "tessarin.scr", 0644);
  const ChildResult run = InChild(
      [&] {
        return EndGameWithAnEntry(Games, [&](MemoryBackend&) {
          WriteFileBytes(Games / "tessarin.scr", TableOf({{"Cy", "40"}}));
          InjectFileFault(FileStep::Lock, {0, ENOLCK, 1000});
        });
      },
      true);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Output,
            "Saved without a lock - a game saving at once may lose its scores.\nGoodbye!\n"
            "shown: \n");
  EXPECT_EQ(ReadFileBytes(Games / "tessarin.scr"), TableOf({{"Cy", "40"}, {"Ann", "30"}}));
}

// Another game renames its new table over the score file after this save
// has opened the file to lock it, and before the lock: the lock is taken
// again on the file there now, and the entry ranked into that game's table,
// which is kept whole.
TEST_F(RealFiles, ATableRenamedInBeforeTheLockIsTheOneMergedWith) {
  WriteFileBytes(Games / "tessarin.scr", TableOf({}));
  GiveToPlayer(Games / "tessarin.scr", 0644);
  const ChildResult run = InChild(
      [&] {
        return EndGameWithAnEntry(Games, [&](MemoryBackend&) {
          InjectFileAct(FileStep::BeforeLock, {0, 0, 1}, [] {
            WriteFileBytes("other.new", TableOf({{"Cy", "40"}}));
            fs::rename("other.new", "tessarin.scr");
          });
        });
      },
      true);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Output, "Goodbye!\nshown: \n");
  EXPECT_EQ(ReadFileBytes(Games / "tessarin.scr"), TableOf({{"Cy", "40"}, {"Ann", "30"}}));
}

// In a folder another user may write, that user swaps the score file
// between a file of their own and a link to the player's private file, or
// no file and that link, while the game reads it: never is the private file
// read.
TEST_F(RealFiles, ALinkSwappedInAfterTheLookNeverReadsThePlayersFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
  const fs::path secret = Folder / "secret";
  WriteFileBytes(secret, UniformTable("Secret", "99"));
  GiveToPlayer(secret, 0600);
  chmod(Games.c_str(), 01777);
  const fs::path decoy = Games / "decoy";
  WriteFileBytes(decoy, UniformTable("Decoy", "1"));
  ASSERT_EQ(chown(decoy.c_str(), OtherUser, OtherUser), 0);
  ASSERT_EQ(chmod(decoy.c_str(), 0666), 0);  // the game opens its table to write it too
  const std::string file = (Games / "tessarin.scr").string();
  const std::string linkName = (Games / "swap.link").string();
  const std::string copyName = (Games / "swap.copy").string();
  for (const bool fromNothing : {false, true}) {
    SCOPED_TRACE(fromNothing ? "no file, then the link" : "a file, then the link");
    const pid_t swapper = fork();
    if (swapper == 0) {
      // A swapper that stayed root would swap files no other user could,
      // and prove nothing: it ends at once instead, and the test sees it.
      if (setresgid(OtherUser, OtherUser, OtherUser) != 0 ||
          setresuid(OtherUser, OtherUser, OtherUser) != 0) {
        _exit(1);
      }
      for (;;) {
        (void)!symlink(secret.c_str(), linkName.c_str());
        (void)!rename(linkName.c_str(), file.c_str());
        if (fromNothing) {
          (void)!unlink(file.c_str());
        } else {
          (void)!link(decoy.c_str(), copyName.c_str());
          (void)!rename(copyName.c_str(), file.c_str());
        }
      }
    }
    const ChildResult run = InChild(
        [&] {
          if (chdir(Games.c_str()) != 0) return 121;
          int leaks = 0, reads = 0;
          for (int i = 0; i < 400; ++i) {
            try {
              LoadScores();
              ++reads;
              if (HighScoreTable.Entries[1].Name.View() == "Secret") ++leaks;
            } catch (const FatalError&) {
              // Refused, or the file was not there: nothing read.
            }
          }
          std::printf("%d read, %d leaked\n", reads, leaks);
          return leaks == 0 ? 0 : 1;
        },
        true);
    kill(swapper, SIGKILL);
    const int swapped = WaitFor(swapper);
    EXPECT_TRUE(WIFSIGNALED(swapped)) << "the swapper could not become the other user";
    EXPECT_EQ(run.Status, 0) << run.Output;
  }
}

// The file open must be the file seen at its name: one put in its place
// between the look and the open is refused as a link not followed.
TEST_F(RealFiles, AFilePutInPlaceBetweenTheLookAndTheOpenIsRefused) {
  WriteFileBytes("tessarin.scr", OldTable);
  ResolvedName seen;
  ResolveOwnLinks(ScoreFileName, true, seen);
  WriteFileBytes("other", NewTable);
  fs::rename("other", "tessarin.scr");
  try {
    OpenForReading(ScoreFileName, seen, false);
    FAIL() << "the file put in place was opened";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.Code, ErrorCode::ForeignLink);
  }
}

}  // namespace
