// table_keeper_test.cpp - the keeper's answers: a run's entries ranked into
// the table under the lock, anything else refused with the table unchanged
#include "files/table_keeper.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/kept_entries.h"
#include "rules/game_state.h"
#include "test_support.h"

namespace {

class Keeper : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    WriteFileBytes(Folder / "tessarin.scr", UniformTable("nobody", "0"));
    WriteFileBytes(Folder / "tessarin.lock", "");
    Table = ::open((Folder / "tessarin.scr").c_str(), O_RDWR | O_CLOEXEC);
    Lock = ::open((Folder / "tessarin.lock").c_str(), O_RDWR | O_CLOEXEC);
  }
  void TearDown() override {
    ::close(Table);
    ::close(Lock);
    GameTest::TearDown();
  }
  // The keeper's answer to `request`: its first byte, the reply kept.
  char Answer(const std::string& request) {
    Size = AnswerRequest(reinterpret_cast<const uint8_t*>(request.data()), request.size(), Table,
                         Lock, Reply);
    return static_cast<char>(Reply[0]);
  }
  std::string TableNow() { return ReadFileBytes(Folder / "tessarin.scr"); }

  int Table = -1, Lock = -1;
  uint8_t Reply[KeeperReplySize];
  size_t Size = 0;
};

std::string Entries(const std::vector<HighScoreEntry>& entries) {
  uint8_t bytes[SaveRequestSize];
  const size_t size = SaveRequest(entries.data(), static_cast<int>(entries.size()), bytes);
  return {reinterpret_cast<const char*>(bytes), size};
}

// A save request as the game writes it, with one entry's name and points
// put in as given, past any check of the game's.
std::string RawEntry(const std::string& name, int points) {
  std::string request = {'S', '\x01', static_cast<char>(name.size())};
  request += name.substr(0, KeptNameLength);
  request.resize(2 + 1 + KeptNameLength, '\0');
  request += static_cast<char>(points & 0xFF);
  request += static_cast<char>((points >> 8) & 0xFF);
  return request;
}

TEST_F(Keeper, RanksARunsEntriesIntoTheTableAndAnswersIt) {
  EXPECT_EQ(Answer(Entries({{MakeText("Ann"), 30}, {MakeText("twelve chars"), MostPointsInAGame}})),
            'T');
  const std::string table = TableNow();
  EXPECT_EQ(table.substr(0, 13), "\x0ctwelve chars");
  EXPECT_EQ(table.substr(512, 4),
            "\x03"
            "Ann");
  ASSERT_EQ(Size, KeeperReplySize);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Reply + 1), ScoreFileSize), table);
  EXPECT_EQ(Answer("R"), 'T');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Reply + 1), Size - 1), table);
}

TEST_F(Keeper, RefusesWhatNoGameSendsAndLeavesTheTableAsItWas) {
  const std::string before = TableNow();
  std::string twoTables = UniformTable("Mal", "999");
  std::string elevenEntries = Entries({{MakeText("Ann"), 30}});
  elevenEntries[1] = 11;
  elevenEntries.resize(2 + 11 * EntryRequestSize, '\0');
  const struct {
    const char* Why;
    std::string Request;
  } cases[] = {
      {"a name of 13 characters", RawEntry("thirteen char", 30)},
      {"a control byte in the name", RawEntry("A\x1b[2J", 30)},
      {"a byte past ASCII in the name", RawEntry("Ann\xff", 30)},
      {"negative points", RawEntry("Ann", -1)},
      {"more points than a game scores", RawEntry("Ann", MostPointsInAGame + 1)},
      {"the bytes of a whole table", twoTables},
      {"a table's bytes behind a save's type", "S" + twoTables},
      {"no entry", std::string("S\x00", 2)},
      {"eleven entries", elevenEntries},
      {"an entry cut short", RawEntry("Ann", 30).substr(0, 10)},
      {"a read with more behind it", "R" + twoTables.substr(0, 3)},
      {"nothing at all", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    EXPECT_EQ(Answer(c.Request), 'X');
    EXPECT_EQ(Size, 1u);
    EXPECT_EQ(TableNow(), before);
  }
}

// Another game's keeper holds the lock: the answer comes at once, and the
// table is not touched.
TEST_F(Keeper, AnswersBusyWhileAnotherHoldsTheLock) {
  const std::string before = TableNow();
  const int other = ::open((Folder / "tessarin.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(Answer(Entries({{MakeText("Ann"), 30}})), 'B');
  EXPECT_EQ(TableNow(), before);
  ::close(other);
  EXPECT_EQ(Answer(Entries({{MakeText("Ann"), 30}})), 'T');
}

TEST_F(Keeper, EntriesKeptAsideComeBackUntilForgotten) {
  ::setenv("XDG_STATE_HOME", (Folder / "state").c_str(), 1);
  const HighScoreEntry entries[] = {{MakeText("Ann"), 30}, {MakeText("Bo Dee"), 7}};
  ASSERT_EQ(KeepEntriesAside(entries, 2), 0);
  EXPECT_EQ(ReadFileBytes(Folder / "state/tessarin/kept-scores"), "30 Ann\n7 Bo Dee\n");
  HighScoreEntry back[TableSize];
  ASSERT_EQ(EntriesKeptAside(back), 2);
  EXPECT_EQ(back[1].Name.View(), "Bo Dee");
  EXPECT_EQ(back[1].Points, 7);
  // A line no game writes ends what is taken back.
  WriteFileBytes(Folder / "state/tessarin/kept-scores", "30 Ann\n2000 Mal\n5 Cy\n");
  EXPECT_EQ(EntriesKeptAside(back), 1);
  ForgetEntriesKeptAside();
  EXPECT_EQ(EntriesKeptAside(back), 0);
  ::unsetenv("XDG_STATE_HOME");
}

// The kept file is the player's to write: whatever it holds, only entries a
// game could have made come back, each as the file gives it.
TEST_F(Keeper, AKeptFileNoGameWroteGivesBackNoEntryOfItsOwn) {
  ::setenv("XDG_STATE_HOME", (Folder / "state").c_str(), 1);
  const HighScoreEntry ann[] = {{MakeText("Ann"), 30}};
  ASSERT_EQ(KeepEntriesAside(ann, 1), 0);
  const std::filesystem::path kept = Folder / "state/tessarin/kept-scores";
  std::string longFile;
  for (int i = 0; i < 40; ++i)
    longFile += "7 Bo\n";
  const struct {
    const char* Why;
    std::string Text;
    int Count;
  } cases[] = {
      {"points past what a signed 16 bits hold", "65636 Mal\n", 0},
      {"points a game cannot score", "1153 Mal\n", 0},
      {"negative points", "-5 Mal\n", 0},
      {"a control byte in the name", "5 A\x1b[2J\n", 0},
      {"a zero byte in the name", std::string("5 A\0B\n", 6), 0},
      {"a name of 13 characters", "5 thirteen char\n", 0},
      {"a line with no end", "5 Mal", 0},
      {"more lines than a table holds", longFile, TableSize},
  };
  HighScoreEntry back[TableSize];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    WriteFileBytes(kept, c.Text);
    EXPECT_EQ(EntriesKeptAside(back), c.Count);
  }
  // Nothing but a plain file of the player's is read: a pipe no one writes
  // is not waited on.
  std::filesystem::remove(kept);
  ASSERT_EQ(::mkfifo(kept.c_str(), 0600), 0);
  EXPECT_EQ(EntriesKeptAside(back), 0);
  ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
