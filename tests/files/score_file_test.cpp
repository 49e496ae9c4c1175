// score_file_test.cpp - the score file's layout, its decimal texts, and the table
#include "files/score_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/fatal_error.h"
#include "common/flags.h"
#include "files/file_io.h"
#include "files/high_scores.h"
#include "rules/game_state.h"
#include "screen/drawing.h"
#include "test_support.h"

namespace {

using ScoreFile = GameTest;

// Table slots count from 1 and the list from 0, so pair k - 1 fills slot k. Slots past the end of
// the list keep what they held.
void SetTable(const std::vector<std::pair<std::string, int16_t>>& entries) {
  for (size_t k = 1; k <= entries.size(); ++k) {
    AssignText(HighScoreTable.Entries[k].Name, entries[k - 1].first);
    HighScoreTable.Entries[k].Points = entries[k - 1].second;
  }
}

int16_t Points(int k) {
  return HighScoreTable.Entries[k].Points;
}
std::string Name(int k) {
  return std::string(HighScoreTable.Entries[k].Name.View());
}

// The file holds ten entries of two 256-byte records each, name then points as text: 10 * 2 * 256
// = 5120 bytes. A record is a length byte, the text, and zeros up to its end.
TEST_F(ScoreFile, SaveWritesTwentyRecordsWithZerosAfterEachText) {
  SetTable({{"Ann", 120},
            {"", -32768},
            {"x", 0},
            {"d", 4},
            {"e", 5},
            {"f", 6},
            {"g", 7},
            {"h", 8},
            {"i", 9},
            {std::string(255, 'z'), 32767}});
  SaveScores();
  EXPECT_TRUE(Flags.ScoresSaved);
  const std::string file = ReadFileBytes(ScoreFileName);
  ASSERT_EQ(file.size(), 5120u);
  std::string name(256, '\0'), points(256, '\0');
  // The literal is split because a hex escape takes in every hex digit after it: written in one
  // piece, the A of Ann would become part of the length byte.
  name.replace(0, 4,
               "\x03"
               "Ann");
  points.replace(0, 4,
                 "\x03"
                 "120");
  EXPECT_EQ(file.substr(0, 256), name);
  EXPECT_EQ(file.substr(256, 256), points);
  // Entry k starts at (k - 1) * 512. The second name, at 512, is empty and so has length 0; its
  // points follow at 768 with the longest text an int16_t can give, six characters.
  EXPECT_EQ(file.substr(512, 1), std::string(1, '\0'));
  EXPECT_EQ(file.substr(768, 7), "\x06-32768");
  // A name of 255 characters fills its record to the last byte, which leaves no zeros behind it.
  EXPECT_EQ(file.substr(9 * 512, 1), "\xFF");
  EXPECT_FALSE(std::filesystem::exists(std::string(ScoreFileName) + ".new"));

  // Emptying the table first makes the file the only source of the values checked below.
  HighScoreTable = {};
  LoadScores();
  EXPECT_FALSE(Flags.ReadingInstructions);
  EXPECT_EQ(Name(1), "Ann");
  EXPECT_EQ(Points(1), 120);
  EXPECT_EQ(Points(2), -32768);
  EXPECT_EQ(Name(10), std::string(255, 'z'));
  EXPECT_EQ(Points(10), 32767);
}

// Two entries of one run, the second ranked above the first, both reach a
// table another game saved in the meantime, each by its own points.
TEST_F(ScoreFile, EveryEntryOfARunIsMergedIntoAnotherGamesSave) {
  WriteFileBytes(ScoreFileName, UniformTable("nobody", "0"));
  LoadScores();
  // Ann enters first with 50, then Bea with 80 goes in above her, so Ann's entry has moved down a
  // rank by the time of the save. The \r ends each name.
  for (const auto& [name, points] : {std::pair{"Ann\r", 50}, {"Bea\r", 80}}) {
    Game.Score = static_cast<int16_t>(points);
    Keys.TypeText(name);
    Keys.Type({'x'});  // closes the table
    RecordHighScore();
  }
  std::vector<std::pair<std::string, std::string>> theirs(10, {"nobody", "0"});
  theirs[0] = {"Cy", "60"};
  // Written after LoadScores, so the table in memory knows nothing of Cy. The save has to read the
  // file again to rank 80, 60 and 50 together.
  WriteFileBytes(ScoreFileName, ScoreFileBytes(theirs));
  SaveScores();
  LoadScores();
  EXPECT_EQ(Name(1), "Bea");
  EXPECT_EQ(Name(2), "Cy");
  EXPECT_EQ(Name(3), "Ann");
  EXPECT_EQ(Points(3), 50);
  EXPECT_EQ(Name(4), "nobody");
}

TEST_F(ScoreFile, DecimalTextsReadAsTheFileMayHoldThem) {
  struct Case {
    const char* Text;
    int16_t Value;
  };
  // Leading blanks, one sign and a $ for hexadecimal are accepted; a trailing blank, a tab or a
  // stray character makes the whole text 0. Larger values keep their low 16 bits: 70000 - 65536 =
  // 4464, and 65535 reads as -1. Decimal texts stop at 2147483647: 2147483649 gives 0, although
  // its low bits would give 1. Hexadecimal goes on to $FFFFFFFF, which gives -1.
  const Case cases[] = {
      {"42", 42},
      {"  42", 42},
      {"+7", 7},
      {"$1F", 31},
      {"-1", -1},
      {"-$1f", -31},
      {"42 ", 0},
      {"4x", 0},
      {"", 0},
      {"-", 0},
      {"$", 0},
      {" ", 0},
      {"70000", 4464},
      {"65535", -1},
      {"-32768", -32768},
      {"2147483647", -1},
      {"2147483648", 0},
      {"2147483649", 0},
      {"4294967295", 0},
      {"$FFFFFFFF", -1},
      {"$100000000", 0},
      {"0000000000042", 42},
      {"1 2", 0},
      {"\t5", 0},
      {"++5", 0},
      {"$G", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text \"" << c.Text << "\"");
    EXPECT_EQ(DecimalValue(c.Text), c.Value);
  }
}

TEST_F(ScoreFile, AShortFileFailsWithTheEntriesReadSoFarInPlace) {
  SetTable(std::vector<std::pair<std::string, int16_t>>(10, {"old", 1}));
  // Two whole entries are followed by a third name cut off after its length byte and two
  // characters. The entries read before the end replace the old ones, and the third stays "old".
  WriteFileBytes(ScoreFileName, ScoreFileBytes({{"Bea", "50"}, {"Cy", "40"}}) +
                                    "\x02"
                                    "ab");
  try {
    LoadScores();
    FAIL() << "a short file was read";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.Code, 100);
    EXPECT_TRUE(error.Reading);
    EXPECT_STREQ(error.File, ScoreFileName);
  }
  EXPECT_EQ(Name(2), "Cy");
  EXPECT_EQ(Points(2), 40);
  EXPECT_EQ(Name(3), "old");
}

TEST_F(ScoreFile, ALongerFileIsReadAndItsTailIgnored) {
  // The points text may be hexadecimal, $10 being 16. A text that is no number, as in the last
  // entry, counts as 0 and does not fail the load.
  std::vector<std::pair<std::string, std::string>> entries(10, {"Dee", "$10"});
  entries[9] = {"last", "junk"};
  WriteFileBytes(ScoreFileName, ScoreFileBytes(entries) + std::string(1000, '\x07'));
  LoadScores();
  EXPECT_EQ(Points(1), 16);
  EXPECT_EQ(Name(10), "last");
  EXPECT_EQ(Points(10), 0);
}

TEST_F(ScoreFile, AMissingFileRaisesCodeTwoOnceTheFlagSaysWhichFile) {
  // Set beforehand, so that finding it false afterwards shows LoadScores cleared it even though
  // the load failed.
  Flags.ReadingInstructions = true;
  try {
    LoadScores();
    FAIL();
  } catch (const FatalError& error) {
    EXPECT_EQ(error.Code, 2);
  }
  EXPECT_FALSE(Flags.ReadingInstructions);
}

// The file is opened for writing as well as reading, so a score file the
// player may only read is refused. Run as the player: root opens anything.
TEST_F(ScoreFile, AFileThePlayerMayOnlyReadIsAccessDenied) {
  struct Case {
    mode_t Mode;
    int Code;
  };
  // The file is given to the player below, so the owner digit of the mode decides: 6 allows both,
  // 4 lacks writing and 2 lacks reading. Either lack refuses the file.
  const Case cases[] = {
      {0644, 0}, {0444, ErrorCode::AccessDenied}, {0200, ErrorCode::AccessDenied}};
  // Lets users other than the folder's owner enter it; otherwise the player could be refused at
  // the folder, whatever the file's mode.
  chmod(Folder.c_str(), 0755);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.Mode);
    WriteFileBytes(ScoreFileName, UniformTable("a", "1"));
    ASSERT_EQ(chown(ScoreFileName, PlayerUid(), PlayerGid()), 0);
    ASSERT_EQ(chmod(ScoreFileName, c.Mode), 0);
    // The child reports through its status: 0 for a table read correctly, the error's code when
    // the load is refused, and 99 when the load succeeds with the wrong points.
    const ChildResult run = InChild(
        [] {
          try {
            LoadScores();
          } catch (const FatalError& error) {
            return static_cast<int>(error.Code);
          }
          return Points(1) == 1 ? 0 : 99;
        },
        true);
    EXPECT_EQ(run.Status, c.Code);
  }
}

TEST_F(ScoreFile, DefaultTableIsWrittenWithoutMarkingTheSave) {
  CreateDefaultScores();
  EXPECT_FALSE(Flags.ScoresSaved);
  EXPECT_EQ(ReadFileBytes(ScoreFileName), UniformTable("nobody", "0"));
}

TEST_F(ScoreFile, AFailedSaveLeavesTheOldFileByteForByte) {
  const std::string old = UniformTable("keep", "77");
  WriteFileBytes(ScoreFileName, old);
  // The table differs from the file in every entry, so new data reaching the old file would show
  // in the byte comparison.
  SetTable(std::vector<std::pair<std::string, int16_t>>(10, {"new", 1}));
  struct Case {
    FileStep Step;
    FileFault Fault;
    int16_t Code;
  };
  // The code depends on the system error, not only on the step: ENOENT gives 3 both at opening and
  // at renaming, and EIO gives 160 at writing, flushing and closing.
  const Case cases[] = {
      {FileStep::Open, {0, EROFS, 1}, 150},   {FileStep::Open, {0, ENOENT, 1}, 3},
      {FileStep::Write, {0, EIO, 1}, 160},    {FileStep::Flush, {0, EIO, 1}, 160},
      {FileStep::Rename, {0, EXDEV, 1}, 161}, {FileStep::Rename, {0, ENOENT, 1}, 3},
      {FileStep::Close, {0, EIO, 1}, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Step));
    // A fault left over from the case before must not strike in this one.
    ClearFileFaults();
    InjectFileFault(c.Step, c.Fault);
    try {
      SaveScores();
      FAIL() << "the save went through";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.Code, c.Code);
    }
    EXPECT_EQ(ReadFileBytes(ScoreFileName), old);
  }
  // An interrupted call and a write that stops short are made good.
  ClearFileFaults();
  InjectFileFault(FileStep::Write, {0, EINTR, 1});
  SaveScores();
  InjectFileFault(FileStep::Write, {0, 0, 3});
  SaveScores();
  // Reading back replaces the table with the file's content, so a save that had not gone through
  // would show "keep" here.
  LoadScores();
  EXPECT_EQ(Name(10), "new");
}

class HighScores : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartPlayScreen();
  }
};

TEST_F(HighScores, RankIsTheFirstEntryWithFewerPoints) {
  struct Case {
    std::vector<int16_t> Table;
    int16_t Score;
    int Rank;  // 0: does not enter
  };
  // Only strictly fewer points give way, so 40 against 50, 40, 40, 30 ranks fourth, behind its
  // equals, and a score equal to the last entry stays out. The scan takes the first match without
  // sorting: in the table that starts 10, 50, a score of 20 ranks first.
  const Case cases[] = {
      {{50, 40, 40, 30, 20, 10, 9, 8, 7, 6}, 40, 4},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
      {{50, 40, 30, 20, 10, 9, 8, 7, 6, 5}, 99, 1},
      {{10, 50, 40, 30, 20, 10, 9, 8, 7, 6}, 20, 1},
      {{50, 40, 30, 20, 10, 9, 8, 7, 6, 5}, 5, 0},
      {{50, 40, 30, 20, 10, 9, 8, 7, 6, 5}, 6, 10},
      {{-5, -5, -5, -5, -5, -5, -5, -5, -5, -5}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "score " << c.Score);
    for (int k = 1; k <= 10; ++k) {
      // The names a to j mark the old entries, so the checks below can tell where each one moved.
      AssignText(HighScoreTable.Entries[k].Name, std::string(1, static_cast<char>('a' + k - 1)));
      HighScoreTable.Entries[k].Points = c.Table[k - 1];
    }
    Game.Score = c.Score;
    if (c.Rank > 0) {
      // Enter ends the name and the blank closes the table. A score that does not enter gets no
      // keys, since it must not read any.
      Keys.TypeText("Zed\r ");
    }
    const TextScreen before = Console.Screen;
    RecordHighScore();
    EXPECT_TRUE(SameScreen(before));
    if (c.Rank == 0) {
      EXPECT_EQ(Keys.KeyReads, 0);
      for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(Points(k), c.Table[k - 1]);
      continue;
    }
    EXPECT_EQ(Name(c.Rank), "Zed");
    EXPECT_EQ(Points(c.Rank), c.Score);
    for (int k = 1; k < c.Rank; ++k)
      EXPECT_EQ(Points(k), c.Table[k - 1]);
    // Entries below the new one move down a place and the old tenth drops out. For rank 4, slot 5
    // holds the old fourth entry: index 5 - 2 = 3, name 'd'.
    for (int k = c.Rank + 1; k <= 10; ++k) {
      EXPECT_EQ(Points(k), c.Table[k - 2]);
      EXPECT_EQ(Name(k), std::string(1, static_cast<char>('a' + k - 2)));
    }
    // The count would otherwise carry over into a later case that expects no key reads.
    Keys.KeyReads = 0;
  }
}

// Each check tells whether its window was on the screen.
bool CheckNameWindow() {
  if (CellText(26, 41, 11) != "Enter your name:") return false;
  EXPECT_EQ(CellText(23, 56, 9), "Congratulations! A new high score!");
  EXPECT_EQ(ReadCellChar(20, 7), 0xC9);
  EXPECT_EQ(AttrAt(20, 7), 0x4F);
  EXPECT_EQ(Console.CursorY, 11);
  return true;
}

bool CheckTableWindow() {
  if (CellText(31, 50, 6) != "TESSARIN High Scores") return false;
  EXPECT_EQ(CellText(28, 53, 7), "\xC7" + std::string(24, '\xC4') + "\xB6");
  // Entry k stands on row 7 + k. The rank is right-aligned, with the 1 in column 32 and the 10 in
  // 31 and 32; names start in column 36 and points in 48.
  EXPECT_EQ(CellText(32, 32, 8) + CellText(36, 38, 8) + CellText(48, 50, 8), "1Ida123");
  EXPECT_EQ(CellText(31, 32, 17), "10");
  EXPECT_EQ(CellText(36, 41, 9), "nobody");
  EXPECT_EQ(AttrAt(48, 8), 0x5F);
  return true;
}

TEST_F(HighScores, NewEntryAsksForTheNameThenShowsTheTable) {
  for (int k = 1; k <= 10; ++k) {
    AssignText(HighScoreTable.Entries[k].Name, "nobody");
    HighScoreTable.Entries[k].Points = 0;
  }
  Game.Score = 123;
  std::vector<std::string> windows;  // the window seen at each key wait
  Keys.OnKeyWait = [&windows](MemoryBackend&) {
    if (CheckNameWindow()) windows.emplace_back("name");
    if (CheckTableWindow()) windows.emplace_back("table");
  };
  Keys.TypeText("Ida\r");
  Keys.TypeExtended(0x48);  // closes the table on its 0; the scan code stays
  const TextScreen before = Console.Screen;
  RecordHighScore();
  EXPECT_TRUE(SameScreen(before));
  EXPECT_TRUE(Keys.KeyWaiting());
  // One wait for each of I, d, a and Enter, then one for the table. The table takes only the 0 of
  // the extended key, so its scan code is still waiting afterwards.
  const std::vector<std::string> expected = {"name", "name", "name", "name", "table"};
  EXPECT_EQ(windows, expected);
  EXPECT_EQ(Name(1), "Ida");
  EXPECT_TRUE(TableHasNewEntries());
  EXPECT_EQ(Console.CursorX, 1);
  EXPECT_EQ(Console.CursorY, 1);
}

TEST_F(HighScores, LongNamesRunOverTheFrameAndPastTheScreenEdge) {
  // Sixty characters from column 36 fill the 45 cells up to column 80, and the other 15 land in
  // columns 1 to 15 of the next row.
  AssignText(HighScoreTable.Entries[1].Name, std::string(60, 'n'));
  HighScoreTable.Entries[1].Points = 5;
  Keys.OnKeyWait = [](MemoryBackend&) {
    EXPECT_EQ(CellText(36, 47, 8), std::string(12, 'n'));
    EXPECT_EQ(CellText(48, 49, 8), "5n");                  // the points cover part of the name
    EXPECT_EQ(CellText(53, 80, 8), std::string(28, 'n'));  // over the frame
    EXPECT_EQ(CellText(1, 15, 9), std::string(15, 'n'));   // on into the next line
  };
  Keys.Type({'x'});
  ShowHighScores();
}

}  // namespace
