// instructions_test.cpp - the instruction file's line rules and the viewer's scrolling
#include "files/instructions.h"

#include <unistd.h>

#include <cerrno>

#include "common/fatal_error.h"
#include "common/flags.h"
#include "files/file_io.h"
#include "screen/console.h"
#include "test_support.h"

namespace {

using Instructions = GameTest;

// Counts lines from 1, as the loader fills them. A line the last reading did not reach still gives
// whatever text an earlier reading left there.
std::string Line(int n) {
  return std::string(InstructionText.InstructionLines[n].View());
}

// The end follows the last line too, and the loader does not count an empty line after it:
// Lines(25) reads as 25 lines, an InstructionCount of 24.
std::string Lines(int count, const char* end = "\r\n") {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += "line " + std::to_string(i) + end;
  return text;
}

TEST_F(Instructions, LinesEndAtCarriageReturnsAndTheTextAtCtrlZ) {
  struct Case {
    const char* What;
    std::string File;
    int16_t Count;
    std::vector<std::string> First;
  };
  // Count is one less than the number of lines, so an empty file and a file of one line both give
  // 0. "one\r\n\r\n" gives 1: the first end closes "one", the second closes the blank line, and
  // nothing opens after it. The row with a zero byte passes its length because a string built from
  // the bare literal would stop at that byte.
  const std::vector<Case> cases = {
      {"CR LF ends", "one\r\ntwo\r\n", 1, {"one", "two"}},
      {"no end on the last line", "one\r\ntwo", 1, {"one", "two"}},
      {"a blank line at the end counts", "one\r\n\r\n", 1, {"one", ""}},
      {"CR alone", "one\rtwo\r", 1, {"one", "two"}},
      {"LF alone is a character", "one\ntwo\n", 0, {"one\ntwo\n"}},
      {"LF after CR LF starts a line", "a\r\n\nb\r\n", 1, {"a", "\nb"}},
      {"Ctrl-Z ends the text", "one\r\ntw\x1Ao\r\nthree\r\n", 1, {"one", "tw"}},
      {"Ctrl-Z at a line start", "one\r\n\x1Atwo", 0, {"one"}},
      {"an empty file", "", 0, {""}},
      {"every byte kept",
       std::string("\t\x01\x1B[2J\xFF\x00z", 8),
       0,
       {std::string("\t\x01\x1B[2J\xFF\x00z", 8)}},
      {"300 characters keep 255",
       std::string(300, 'w') + "\r\nnext\r\n",
       1,
       {std::string(255, 'w'), "next"}},
      {"200 lines keep 150", Lines(200), 149, {"line 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A reading overwrites just the lines it finds, so without this a short case would still hold
    // lines of the case before.
    InstructionText = {};
    WriteFileBytes(InstructionFileName, c.File);
    LoadInstructions();
    EXPECT_TRUE(Flags.ReadingInstructions);
    EXPECT_EQ(InstructionText.InstructionCount, c.Count);
    // First may name fewer lines than the file has; the row of 200 lines checks one here and the
    // rest after the loop.
    for (size_t i = 0; i < c.First.size(); ++i)
      EXPECT_EQ(Line(static_cast<int>(i + 1)), c.First[i]);
  }
  EXPECT_EQ(Line(150), "line 150");
  EXPECT_EQ(Line(151 - 150), "line 1");
}

TEST_F(Instructions, AShorterReadingKeepsTheLinesBeyondIt) {
  WriteFileBytes(InstructionFileName, Lines(5));
  LoadInstructions();
  WriteFileBytes(InstructionFileName, "new\r\n");
  LoadInstructions();
  EXPECT_EQ(Line(1), "new");
  EXPECT_EQ(Line(2), "line 2");
  EXPECT_EQ(InstructionText.InstructionCount, 0);
}

TEST_F(Instructions, AMissingFileRaisesCodeTwo) {
  try {
    LoadInstructions();
    FAIL();
  } catch (const FatalError& error) {
    EXPECT_EQ(error.Code, 2);
    EXPECT_STREQ(error.File, InstructionFileName);
  }
  // A load that ends in an exception leaves the flag set as well.
  EXPECT_TRUE(Flags.ReadingInstructions);
}

// The installed copy found is also the one --help names.
TEST_F(Instructions, TheGameFolderComesFirstThenEachInstalledCopyInTurn) {
  std::filesystem::create_directories("installed/one");
  std::filesystem::create_directories("installed/two");
  const std::string first = (Folder / "installed/one/tessarin.ins").string();
  const std::string second = (Folder / "installed/two/tessarin.ins").string();
  AddInstalledInstructionFile(first.c_str());
  AddInstalledInstructionFile(second.c_str());
  // The list takes two paths; a third is dropped without an error, which the count below shows.
  AddInstalledInstructionFile("/a/third/one/is/left/out");
  EXPECT_EQ(InstalledInstructions.Count, 2);
  struct Case {
    const char* What;
    bool InFolder, InFirst, InSecond;
    const char* FirstLine;
    const char* Found;  // the installed copy named
  };
  // Reading and naming are separate answers: in the first row the text comes from the folder's own
  // file, yet the installed copy named is still the first one. The rows keep pointers into `first`
  // and `second`, so both strings must outlive the loop.
  const Case cases[] = {
      {"the folder's own", true, true, true, "folder", first.c_str()},
      {"the first installed", false, true, true, "one", first.c_str()},
      {"the second installed", false, false, true, "two", second.c_str()},
      {"none installed", true, false, false, "folder", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove(InstructionFileName);
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    if (c.InFolder) WriteFileBytes(InstructionFileName, "folder\r\n");
    if (c.InFirst) WriteFileBytes(first, "one\r\n");
    if (c.InSecond) WriteFileBytes(second, "two\r\n");
    LoadInstructions();
    EXPECT_EQ(Line(1), c.FirstLine);
    const char* found = InstalledInstructionFileFound();
    if (c.Found == nullptr)
      EXPECT_EQ(found, nullptr);
    else
      EXPECT_STREQ(found, c.Found);
  }
}

TEST_F(Instructions, WithNoCopyAnywhereTheFolderFileIsTheMissingOne) {
  AddInstalledInstructionFile((Folder / "not/installed/tessarin.ins").c_str());
  try {
    LoadInstructions();
    FAIL();
  } catch (const FatalError& error) {
    EXPECT_EQ(error.Code, ErrorCode::FileNotFound);
    EXPECT_STREQ(error.File, InstructionFileName);  // so the placeholder goes in
  }
}

TEST_F(Instructions, AnInstalledCopyThatCannotBeOpenedFailsUnderItsOwnName) {
  WriteFileBytes("installed.ins", "installed\r\n");
  AddInstalledInstructionFile((Folder / "installed.ins").c_str());
  // EACCES therefore falls on the installed copy. A copy that is there but refused is an error of
  // its own, not a reason to report the folder's file as missing.
  InjectFileFault(FileStep::Open, {1, EACCES, 1});  // the folder's own open really misses
  try {
    LoadInstructions();
    FAIL();
  } catch (const FatalError& error) {
    EXPECT_EQ(error.Code, ErrorCode::AccessDenied);
    EXPECT_EQ(std::string(error.File), (Folder / "installed.ins").string());
  }
}

// The line numbers the viewer's ten rows show, read off the screen.
std::vector<int> RowsShown() {
  std::vector<int> rows;
  for (int y = 6; y <= 15; ++y) {
    const std::string text = CellText(13, 20, y);
    rows.push_back(text.rfind("line ", 0) == 0 ? std::stoi(text.substr(5)) : 0);
  }
  return rows;
}

// Keeps the rows shown at the last key wait.
std::function<void(MemoryBackend&)> NoteRows(std::vector<int>& rows) {
  // The vector is held by reference and must live as long as the hook is set.
  return [&rows](MemoryBackend& keys) {
    // With a code already waiting, the rows noted before are kept.
    if (!keys.KeyWaiting()) rows = RowsShown();
  };
}

TEST_F(Instructions, ViewerScrollsWithinTheLinesRead) {
  struct Case {
    int FileLines;
    int Downs;
    int Top;  // the first line shown after them
  };
  const Case cases[] = {{25, 15, 16}, {25, 16, 16}, {25, 40, 16},   {11, 3, 2},
                        {10, 3, 1},   {1, 2, 1},    {200, 200, 141}};
  std::vector<int> rows;
  Keys.OnKeyWait = NoteRows(rows);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.FileLines << " lines, " << c.Downs << " downs");
    InstructionText = {};
    WriteFileBytes(InstructionFileName, Lines(c.FileLines));
    LoadInstructions();
    for (int i = 0; i < c.Downs; ++i)
      Keys.TypeExtended(Key::Down);
    Keys.Type({'x'});  // shows the rows as the downs left them
    Keys.Type({27});
    const TextScreen before = Console.Screen;
    ShowInstructions();
    // The viewer puts back the screen it covered, so the rows have to be noted while it waits for
    // keys.
    EXPECT_TRUE(SameScreen(before));
    std::vector<int> expected;
    expected.reserve(10);
    // Rows past the end of the file are expected blank, read as 0: a file of one line gives 1 and
    // nine zeros.
    for (int i = 0; i < 10; ++i)
      expected.push_back(c.Top + i <= c.FileLines ? c.Top + i : 0);
    EXPECT_EQ(rows, expected);
  }
}

TEST_F(Instructions, UpScrollsBackAndTypedLettersScrollToo) {
  WriteFileBytes(InstructionFileName, Lines(25));
  LoadInstructions();
  // 'P' and 'H' have the same codes as the scan codes of Down and Up. Three downs and one up take
  // the top from 1 to 4 and back to 3; the three Up keys then reach 1 and the last has no effect.
  Keys.Type({'P', 'P', 'P', 'H', 'x'});
  Keys.TypeExtended(Key::Up);
  Keys.TypeExtended(Key::Up);
  Keys.TypeExtended(Key::Up);
  Keys.Type({'x', 27});
  std::vector<int> rows, atTheFirstX;
  Keys.OnKeyWait = [&rows, &atTheFirstX](MemoryBackend& keys) {
    NoteRows(rows)(keys);
    // Nine codes are left when the first 'x' is awaited: that 'x', two for each of the three Up
    // keys, the second 'x' and Esc.
    if (keys.KeysLeft() == 9) atTheFirstX = rows;
  };
  ShowInstructions();
  ASSERT_FALSE(atTheFirstX.empty());
  EXPECT_EQ(atTheFirstX.front(), 3);
  EXPECT_EQ(rows.front(), 1);
}

// Two codes waiting at once are one key to the viewer: the second one
// (the scan code of an extended key, or the later of two letters) is the
// key it acts on.
TEST_F(Instructions, OfTwoCodesReadTogetherTheSecondIsTheKey) {
  WriteFileBytes(InstructionFileName, Lines(25));
  LoadInstructions();
  // TypeAhead makes both codes wait together. The 'P' moves the top from 1 to 2; had the 'x' been
  // taken as the key, it would have stayed at 1.
  Keys.TypeAhead({'x', 'P'});
  Keys.Type({'x', 27});
  std::vector<int> rows;
  Keys.OnKeyWait = NoteRows(rows);
  ShowInstructions();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), 2);
}

// Esc typed together with an arrow key is one key too, and the later code
// decides: Esc then Down scrolls and leaves the help open, Down then Esc
// scrolls and closes it.
TEST_F(Instructions, EscAndAnArrowTogetherActAsTheLaterOne) {
  struct Case {
    const char* Name;
    std::initializer_list<int> Codes;
    bool StaysOpen;
  };
  const Case cases[] = {{"Esc and Down", {27, 0, Key::Down}, true},
                        {"Down and Esc", {0, Key::Down, 27}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    InstructionText = {};
    WriteFileBytes(InstructionFileName, Lines(25));
    LoadInstructions();
    Keys = MemoryBackend{};
    Keys.TypeAhead(c.Codes);
    Keys.Type({'x', 27});
    std::vector<int> rows;
    Keys.OnKeyWait = NoteRows(rows);
    ShowInstructions();
    if (c.StaysOpen) {
      EXPECT_EQ(Keys.KeysLeft(), 0U);  // the 'x' and the Esc after it were read
      ASSERT_FALSE(rows.empty());
      EXPECT_EQ(rows.front(), 2);
    } else {
      EXPECT_EQ(Keys.KeysLeft(), 2U);  // closed before the 'x'
    }
  }
}

// Scrolling moves columns 12 to 69 alone: the frame, the fill left of the
// text and whatever a long line wrote past the frame stay where they are.
TEST_F(Instructions, ScrollingMovesOnlyTheColumnsInsideTheFrame) {
  // Sixty characters from column 13 reach column 72, over the frame at column 70 and two columns
  // beyond it.
  WriteFileBytes(InstructionFileName, std::string(60, '~') + "\r\n" + Lines(11));
  LoadInstructions();
  Keys.TypeExtended(Key::Down);
  Keys.Type({'x', 27});
  bool looked = false;
  Keys.OnKeyWait = [&looked](MemoryBackend& keys) {
    // The two left are 'x' and Esc.
    if (keys.KeysLeft() != 2) return;  // after the Down
    looked = true;
    EXPECT_EQ(CellText(13, 18, 6), "line 1");
    EXPECT_EQ(CellText(70, 72, 6), "~~~");  // the long line's tail, left behind
    for (int y = 6; y <= 15; ++y)
      EXPECT_EQ(AttrAt(11, y), 0x2F) << "line " << y;
    // Starts at row 7, because in row 6 the long line has overwritten the frame at column 70.
    for (int y = 7; y <= 15; ++y) {
      EXPECT_EQ(CellText(70, 70, y), "\xBA") << "line " << y;
      EXPECT_EQ(AttrAt(70, y), 0x2F) << "line " << y;
    }
    // The freed bottom row is blank in the text colour from 12 to 69.
    EXPECT_EQ(CellText(13, 22, 15), "line 10   ");
    for (int x = 12; x <= 69; ++x)
      EXPECT_EQ(AttrAt(x, 15), 0x2E) << x;
  };
  ShowInstructions();
  // Without this the test would pass even if the hook never met the moment it checks.
  EXPECT_TRUE(looked);
}

TEST_F(Instructions, ViewerWindowAndItsHint) {
  WriteFileBytes(InstructionFileName, "first\r\n");
  LoadInstructions();
  Keys.OnKeyWait = [](MemoryBackend&) {
    EXPECT_EQ(CellText(15, 68, 17), "Use arrow keys to scroll instructions, ESC when done. ");
    // Columns 10 to 70 are 61 cells: two side pieces joined to the frame and 59 of rule between
    // them.
    EXPECT_EQ(CellText(10, 70, 16), "\xC7" + std::string(59, '\xC4') + "\xB6");
    EXPECT_EQ(CellText(13, 17, 6), "first");
    EXPECT_EQ(AttrAt(13, 6), 0x2E);
    EXPECT_EQ(AttrAt(10, 5), 0x2F);
    // Column 71 lies just outside the frame and keeps the plain attribute.
    EXPECT_EQ(AttrAt(71, 6), 0x07);
  };
  Keys.Type({27});
  ShowInstructions();
}

// The score file's rule for links holds for the help too: the player's own
// link is followed; another user's counts as no file there, so F1 shows the
// installed help or the placeholder, never the file it points at.
TEST_F(Instructions, ALinkOfAnotherUserIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a link owned by another user";
  WriteFileBytes("linked.ins", "linked\r\n");
  const std::string installed = (Folder / "installed.ins").string();
  struct Case {
    const char* What;
    uid_t LinkOwner;
    bool Installed;
    const char* FirstLine;  // nullptr: file not found
  };
  const Case cases[] = {
      {"the player's own link", geteuid(), false, "linked"},
      {"another user's, with installed help", 1, true, "installed"},
      {"another user's, no installed help", 1, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove(InstructionFileName);
    ASSERT_EQ(symlink("linked.ins", InstructionFileName), 0);
    // lchown changes the link itself; chown would follow it and give away linked.ins instead.
    ASSERT_EQ(lchown(InstructionFileName, c.LinkOwner, c.LinkOwner), 0);
    // Each round adds the path again, and the list has room for two, so it starts empty every
    // time.
    InstalledInstructions = {};
    std::filesystem::remove(installed);
    if (c.Installed) WriteFileBytes(installed, "installed\r\n");
    // Added even when the copy was not written: a listed path with no file behind it is passed
    // over, and the error names the folder's file.
    AddInstalledInstructionFile(installed.c_str());
    try {
      LoadInstructions();
      ASSERT_NE(c.FirstLine, nullptr) << "the link was followed";
      EXPECT_EQ(Line(1), c.FirstLine);
    } catch (const FatalError& error) {
      // An exception is right just for the row that expects no text; a refused link reports file
      // not found, not ForeignLink as the score file does.
      EXPECT_EQ(c.FirstLine, nullptr);
      EXPECT_EQ(error.Code, ErrorCode::FileNotFound);
      EXPECT_STREQ(error.File, InstructionFileName);
    }
  }
}

}  // namespace
