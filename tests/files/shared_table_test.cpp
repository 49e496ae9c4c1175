// shared_table_test.cpp - the score file kept in the shared folder: taken by
// its own name in the folder's descriptor, rewritten in place, merged, never
// through a link
#include "files/shared_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/fatal_error.h"
#include "files/score_file.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

int16_t CodeOf(void (*step)()) {
  try {
    step();
  } catch (const FatalError& error) {
    return error.Code;
  }
  return 0;
}

// The game plays in its own (empty) folder; the table lies in another.
class SharedFolder : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    Shared = Folder / "shared";
    fs::create_directory(Shared);
    chmod(Shared.c_str(), 0775);
    Table = Shared / "tessarin.scr";
    fs::create_directory(Folder / "game");
    fs::current_path(Folder / "game");
  }
  void Share() { ASSERT_EQ(UseSharedFolder(Shared.c_str()), 0); }

  fs::path Shared, Table;
};

// Whoever saves, another user than the table's owner or the owner (root,
// say) themselves, the shared table is the same file afterwards, with its
// owner, group and mode: never one saved beside it and renamed over it, as
// a file of the player's own elsewhere would be.
TEST_F(SharedFolder, TheTableIsRewrittenInPlaceKeepingOwnerGroupAndMode) {
  for (const bool saversOwn : {false, true}) {
    SCOPED_TRACE(saversOwn ? "the saver's own table" : "another user's table");
    if (!saversOwn && geteuid() != 0) continue;  // another user's file needs root to stage
    WriteFileBytes(Table, UniformTable("Old", "55"));
    chmod(Table.c_str(), 0664);
    if (geteuid() == 0) {
      ASSERT_EQ(chown(Table.c_str(), saversOwn ? 0 : 12345, 60), 0);
    }
    const struct stat before = StatOf(Table);
    Share();
    LoadScores();
    AssignText(HighScoreTable.Entries[1].Name, "New");
    HighScoreTable.Entries[1].Points = 66;
    ScoreFile.MadeThisRun[1] = true;
    SaveScores();
    const struct stat after = StatOf(Table);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(ReadFileBytes(Table).substr(0, 4), "\x03New");
    EXPECT_EQ(NamesIn(Shared), std::vector<std::string>{"tessarin.scr"});
    EXPECT_EQ(NamesIn("."), std::vector<std::string>{});
  }
}

// Another player's game saved between this one's load and its save: the
// save takes the lock on the shared table and ranks its entry into theirs.
TEST_F(SharedFolder, ASaveRanksItsEntryIntoTheTableAnotherPlayerSaved) {
  WriteFileBytes(Table, UniformTable("nobody", "0"));
  Share();
  LoadScores();
  WriteFileBytes(Table, ScoreFileBytes({{"Cy", "40"},
                                        {"nobody", "0"},
                                        {"nobody", "0"},
                                        {"nobody", "0"},
                                        {"nobody", "0"},
                                        {"nobody", "0"},
                                        {"nobody", "0"},
                                        {"nobody", "0"},
                                        {"nobody", "0"},
                                        {"nobody", "0"}}));
  AssignText(HighScoreTable.Entries[1].Name, "Ann");
  HighScoreTable.Entries[1].Points = 30;
  ScoreFile.MadeThisRun[1] = true;
  SaveScores();
  const std::string table = ReadFileBytes(Table);
  EXPECT_EQ(table.substr(0, 3),
            "\x02"
            "Cy");
  EXPECT_EQ(table.substr(512, 4),
            "\x03"
            "Ann");
}

// Not even the player's own link is followed in the shared folder.
TEST_F(SharedFolder, ALinkInPlaceOfTheTableIsNeitherReadNorWritten) {
  const std::string own = UniformTable("Mine", "5");
  WriteFileBytes(Folder / "own.scr", own);
  fs::create_symlink(Folder / "own.scr", Table);
  Share();
  EXPECT_EQ(CodeOf(LoadScores), ErrorCode::ForeignLink);
  EXPECT_EQ(CodeOf(SaveScores), ErrorCode::ForeignLink);
  EXPECT_EQ(ReadFileBytes(Folder / "own.scr"), own);
  EXPECT_TRUE(fs::is_symlink(Table));
}

// A table the game makes itself is for every player of the group to write,
// whatever the player's umask.
TEST_F(SharedFolder, AFirstTableIsWritableForTheWholeGroup) {
  Share();
  const mode_t mask = umask(077);
  CreateDefaultScores();
  umask(mask);
  EXPECT_EQ(StatOf(Table).st_mode & 07777, SharedTableMode);
  EXPECT_EQ(ReadFileBytes(Table), UniformTable("nobody", "0"));
  EXPECT_EQ(NamesIn(Shared), std::vector<std::string>{"tessarin.scr"});
}

TEST_F(SharedFolder, AFolderThatCannotServeIsRefusedWithItsReason) {
  fs::create_directory_symlink(Shared, Folder / "link");
  EXPECT_EQ(UseSharedFolder((Folder / "link").c_str()), ENOTDIR);
  EXPECT_EQ(UseSharedFolder((Folder / "missing").c_str()), ENOENT);
  EXPECT_FALSE(ScoresShared());
  if (geteuid() != 0) GTEST_SKIP() << "the refusals of a player's rights need root to stage";
  // As a player (nobody) who may write neither the table nor the folder.
  WriteFileBytes(Table, UniformTable("Old", "55"));
  chmod(Table.c_str(), 0644);
  chmod(Shared.c_str(), 0755);
  chmod(Folder.c_str(), 0755);  // the folder opens: the table itself refuses
  const pid_t child = fork();
  if (child == 0) {
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(99);
    const int error = UseSharedFolder(Shared.c_str());
    _exit(error == EACCES && !ScoresShared() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
}

}  // namespace
