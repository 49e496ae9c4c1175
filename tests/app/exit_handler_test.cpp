// exit_handler_test.cpp - every way the program ends, and what it recovers from
#include "app/exit_handler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program.h"
#include "common/flags.h"
#include "files/file_io.h"
#include "files/instructions.h"
#include "files/score_file.h"
#include "kit/walk.h"
#include "play/cursor.h"
#include "rules/game_state.h"
#include "rules/placement.h"
#include "screen/drawing.h"
#include "test_support.h"

namespace {

// Runs the program from its entry to its end with scripted keys and real files in a test folder,
// then checks the exit status, the closing lines, the exit note and the bytes of the score file.
// Faults injected into chosen file steps bring about the failures, and a queued break or a direct
// call of the handler brings about the other endings. The two tables differ so that a score file
// left alone can be told from one made anew with defaults.
const std::string TableOfSevens = UniformTable("Seven", "7");
const std::string DefaultTable = UniformTable("nobody", "0");

// Supplies the files and the quitting keys. A file not asked for is not written, which is how a
// test gets a missing one.
class Ending : public GameTest {
 protected:
  void WithFiles(bool scores, bool instructions) {
    if (scores) WriteFileBytes(ScoreFileName, TableOfSevens);
    if (instructions) WriteFileBytes(InstructionFileName, Lines(30));
  }
  static std::string Lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
      text += "line " + std::to_string(i) + "\r\n";
    return text;
  }
  // Esc asks to quit and 'y' answers the question that follows. A test queues this last, after the
  // keys its episode needs.
  void Quit() { Keys.Type({27, 'y'}); }
  int GoodbyesOnScreen() {
    int count = 0;
    for (int y = 1; y <= 25; ++y)
      count += CellText(1, 8, y) == "Goodbye!";
    // The comparison counts as 1 or 0, so a farewell printed twice, on whatever lines, shows up as
    // 2.
    return count;
  }
};

TEST_F(Ending, NormalQuitSavesAndSaysGoodbyeOnLineOne) {
  WithFiles(true, true);
  Quit();
  EXPECT_EQ(ProgramEntry(), 0);
  EXPECT_EQ(CellText(1, 9, 1), "Goodbye! ");
  EXPECT_EQ(GoodbyesOnScreen(), 1);
  EXPECT_EQ(Console.Closing.Count, 1);
  EXPECT_EQ(ReadFileBytes(ScoreFileName), TableOfSevens);
  EXPECT_EQ(Keys.Closes, 1);
}

TEST_F(Ending, MissingScoreFileIsCreatedWithDefaultsAndPlayBegins) {
  WithFiles(false, true);
  Quit();
  EXPECT_EQ(ProgramEntry(), 0);
  EXPECT_TRUE(Flags.ScoresLoaded);
  EXPECT_EQ(ReadFileBytes(ScoreFileName), DefaultTable);
  EXPECT_EQ(GoodbyesOnScreen(), 1);
  // Both quitting keys were read, so play did begin after the file was made.
  EXPECT_EQ(Keys.KeysLeft(), 0u);
}

TEST_F(Ending, MissingInstructionsGiveThePlaceholderThatDoesNotScroll) {
  WithFiles(true, false);
  // Stays -1 if the message never appears, which tells that apart from a window with no blank
  // rows.
  int rows = -1;
  Keys.OnKeyWait = [&rows](MemoryBackend&) {
    if (CellText(13, 45, 8) != "*** Instruction file missing! ***") return;
    rows = 0;
    for (int y = 6; y <= 15; ++y)
      rows += CellText(13, 13, y) == " ";
  };
  Keys.TypeExtended(0x3B);  // F1
  Keys.TypeExtended(0x50);  // Down does nothing
  Keys.Type({27});
  Quit();
  EXPECT_EQ(ProgramEntry(), 0);
  // Rows 6 to 15 are ten, and the message's own row 8 begins with an asterisk, which leaves nine.
  EXPECT_EQ(rows, 9);  // nine rows of one blank around the message
  EXPECT_TRUE(Flags.InstructionsLoaded);
  EXPECT_EQ(InstructionText.InstructionCount, 8);
  EXPECT_EQ(ReadFileBytes(ScoreFileName), TableOfSevens);
}

TEST_F(Ending, BothFilesMissingRecoverOneAfterTheOther) {
  Quit();
  EXPECT_EQ(ProgramEntry(), 0);
  EXPECT_TRUE(Flags.ScoresLoaded);
  EXPECT_TRUE(Flags.InstructionsLoaded);
  EXPECT_EQ(ReadFileBytes(ScoreFileName), DefaultTable);
  EXPECT_EQ(GoodbyesOnScreen(), 1);
}

TEST_F(Ending, MissingScoreFileOnAWriteProtectedDiskEndsAtOnce) {
  WithFiles(false, true);
  // The first number of a fault is how many steps of that kind succeed before it strikes, so with
  // 0 the first attempt to create a file fails.
  InjectFileFault(FileStep::Create, {0, EROFS, 1});
  const TextScreen before = Console.Screen;
  EXPECT_EQ(ProgramEntry(), 150);
  // The program ends before it shows a picture or reads a key, yet the backend is still closed
  // once.
  EXPECT_EQ(Keys.Shows, 0);
  EXPECT_EQ(Keys.KeyReads, 0);
  EXPECT_TRUE(SameScreen(before));
  EXPECT_FALSE(std::filesystem::exists(ScoreFileName));
  EXPECT_EQ(Keys.Closes, 1);
}

// The line the player reads names the folder the score file was to be made
// in, its control characters shown and not sent, and the system's own cause.
TEST_F(Ending, AScoreFileThatCannotBeMadeIsToldWithItsFolderAndCause) {
  struct Case {
    const char* What;
    const char* Games;  // the game folder, made in the test folder
    mode_t Mode;
    const char* Kept;  // where the score file's link points, else nullptr
    FileFault Create;
    const char* Note;  // {here} stands for the test folder
  };
  const Case cases[] = {
      {"a folder the player may not write, its name holding escapes",
       "games\x1b[2J\x1b]0;owned\x07\x9b",
       0555,
       nullptr,
       {},
       "tessarin.scr: cannot be created in {here}/games\\x1b[2J\\x1b]0;owned\\x07\\x9b: "
       "Permission denied (error 150)"},
      {"a read-only disk",
       "games",
       0755,
       nullptr,
       {0, EROFS, 1},
       "tessarin.scr: cannot be created in {here}/games: Read-only file system (error 150)"},
      {"the player's link into a folder they may not write",
       "games",
       0755,
       "../kept/tessarin.scr",
       {},
       "tessarin.scr: cannot be created in {here}/kept: Permission denied (error 150)"},
  };
  // The test folder is the player's home here, the folders in it theirs.
  ASSERT_EQ(chmod(Folder.c_str(), 0755), 0);
  const auto make = [](const std::string& folder, mode_t mode) {
    std::filesystem::create_directory(folder);
    ASSERT_EQ(chown(folder.c_str(), PlayerUid(), PlayerGid()), 0);
    ASSERT_EQ(chmod(folder.c_str(), mode), 0);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The folder is first made writable so that the link can be put in it; the mode under test is
    // set only afterwards.
    make(c.Games, 0755);
    make("kept", 0555);
    if (c.Kept != nullptr) {
      // The target is relative to the link's own folder, so "../kept" leads back to the test
      // folder. No score file exists there, and creating one through the link has to fail in
      // "kept", the folder the note must name.
      std::filesystem::create_symlink(c.Kept, std::string(c.Games) + "/tessarin.scr");
      // lchown changes the owner of the link itself; chown would follow it to a file that does not
      // exist.
      ASSERT_EQ(lchown((std::string(c.Games) + "/tessarin.scr").c_str(), PlayerUid(), PlayerGid()),
                0);
    }
    ASSERT_EQ(chmod(c.Games, c.Mode), 0);
    // Run in a child so that the change of folder and the injected fault end with it. The note is
    // printed because the parent cannot see the child's ExitNote, and 121 marks a failed chdir
    // apart from the expected 150.
    const ChildResult run = InChild(
        [&] {
          if (chdir(c.Games) != 0) return 121;
          InjectFileFault(FileStep::Create, c.Create);
          const int status = ProgramEntry();
          std::printf("%s", ExitNote);
          return status;
        },
        true);
    std::string note = c.Note;
    // The note gives the folder with links resolved, so the test folder's path has to be made
    // canonical before the two are compared.
    note.replace(note.find("{here}"), 6, std::filesystem::canonical(Folder).string());
    EXPECT_EQ(run.Status, 150);
    EXPECT_EQ(run.Output, note);
    // Entries can be removed only from a folder that may be written, so the 0555 case needs its
    // write permission back first.
    ASSERT_EQ(chmod(c.Games, 0755), 0);
    std::filesystem::remove_all(c.Games);
    std::filesystem::remove_all("kept");
  }
}

// A save that fails at the end is reported before "Goodbye!", never passed
// off as one that succeeded, and no new episode follows it.
TEST_F(Ending, ASaveThatFailsAtTheEndIsReportedAndTheOldFileStays) {
  struct Fault {
    FileStep Step;
    FileFault Fault;
  };
  struct Case {
    const char* What;
    std::vector<Fault> Faults;
    const char* Line;
  };
  // The open fault lets two opens pass, those that read the scores and the instructions, and
  // strikes the third, which is the save.
  const Case cases[] = {
      {.What = "a read-only disk",
       .Faults = {{FileStep::Open, {2, EROFS, 1}}},  // the save's open for writing
       .Line = "Write protect error - scores not saved."},
      {.What = "a full disk",
       .Faults = {{FileStep::Write, {0, ENOSPC, 1}},      // no room for a second file
                  {FileStep::Allocate, {0, ENOSPC, 1}}},  // nor for the blocks of this one
       .Line = "Disk full - scores not saved."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // ProgramEntry leaves flags, tables and faults behind, and each case has to start as a fresh
    // program would.
    ResetProgramState();
    WithFiles(true, true);
    for (const Fault& fault : c.Faults)
      InjectFileFault(fault.Step, fault.Fault);
    Quit();
    // A failed save does not change the exit status: the player is told on the screen and the
    // program still ends with 0.
    EXPECT_EQ(ProgramEntry(), 0);
    EXPECT_EQ(ScreenRow(1), std::string(c.Line) + std::string(80 - std::strlen(c.Line), ' '));
    EXPECT_EQ(CellText(1, 9, 2), "Goodbye! ");
    EXPECT_EQ(GoodbyesOnScreen(), 1);
    EXPECT_EQ(Keys.KeysLeft(), 0u);  // no new episode asked for keys
    EXPECT_EQ(ReadFileBytes(ScoreFileName), TableOfSevens);
  }
}

TEST_F(Ending, FileThatCannotBeReadEndsTheProgramAndIsLeftAlone) {
  struct Case {
    const char* What;
    std::string Scores;
    FileStep Step;
    FileFault Fault;
    int Status;
    const char* Note;
  };
  // Opens are counted across files: the score file is opened first, so 0 denies the scores and 1
  // the instructions. In the first row FileStep::Count stands for no fault, as the short file is
  // failure enough.
  const Case cases[] = {
      {"short score file",
       TableOfSevens.substr(0, 3000),
       FileStep::Count,
       {},
       100,
       "tessarin.scr: file is too short (error 100)"},
      {"score file denied",
       TableOfSevens,
       FileStep::Open,
       {0, EACCES, 1},
       5,
       "tessarin.scr: access denied (error 5)"},
      {"score file read fails",
       TableOfSevens,
       FileStep::Read,
       {2, EIO, 1},
       160,
       "tessarin.scr: input/output error (error 160)"},
      {"instructions denied",
       TableOfSevens,
       FileStep::Open,
       {1, EACCES, 1},
       5,
       "tessarin.ins: access denied (error 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ResetProgramState();
    Keys.Tones.clear();
    WriteFileBytes(ScoreFileName, c.Scores);
    WriteFileBytes(InstructionFileName, "help\r\n");
    if (c.Step != FileStep::Count) InjectFileFault(c.Step, c.Fault);
    EXPECT_EQ(ProgramEntry(), c.Status);
    EXPECT_STREQ(ExitNote, c.Note);
    // A table that is short or cannot be read is never replaced by the defaults, unlike a missing
    // one.
    EXPECT_EQ(ReadFileBytes(ScoreFileName), c.Scores);
    EXPECT_EQ(GoodbyesOnScreen(), 0);
  }
}

TEST_F(Ending, UserBreakStartsANewEpisodeAndKeepsANewHighScore) {
  WithFiles(true, true);
  // Play a game to a high score: place tiles until none fits.
  Keys.OnKeyWait = [](MemoryBackend& keys) {
    // Adds keys only once the earlier ones are used up; otherwise each wait during a walk would
    // queue another walk.
    if (keys.KeysLeft() > 0 || keys.KeyWaiting()) return;
    // The windows are looked for before the board, since keys meant for placing a tile would be
    // taken as answers by an open window.
    if (CellText(26, 41, 11) == "Enter your name:") return keys.TypeText("Ida\r");
    if (CellText(31, 50, 6) == "TESSARIN High Scores") return keys.Type({'x'});
    if (CellText(35, 44, 9) == "Game Over!") return keys.Type({'x'});
    // Accepts another game and then breaks off inside it, so the break comes when the high score
    // is already in the table but the program has not ended.
    if (CellText(34, 50, 8) == "Play again? (Y/N)") return keys.Type({'y', MemoryBackend::Break});
    // Takes the first legal cell, going down each column in turn, walks the cursor there and
    // places the tile with Enter. When no cell is legal nothing is queued here.
    for (int16_t c = 1; c <= 12; ++c) {
      for (int16_t r = 1; r <= 8; ++r) {
        if (IsLegalPlacement(c, r, Game.Piece)) {
          TypeWalkTo(keys, c, r);
          return keys.Type({13});
        }
      }
    }
  };
  try {
    // Called without ProgramEntry around it, so the break's FatalError reaches the test and the
    // table can be examined before the handler runs.
    RunGame();
    FAIL() << "the break did not end the episode";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.Code, 255);
  }
  ASSERT_EQ(HighScoreTable.Entries[1].Name.View(), "Ida");
  const int16_t points = HighScoreTable.Entries[1].Points;
  // The new episode does not read the old table back over the new entry.
  Keys.OnKeyWait = nullptr;
  Keys.TypeExtended(0x40);  // F6
  Keys.Type({'x'});
  Quit();
  // Hands the break to the handler as ProgramEntry would; the new episode it starts reads the keys
  // queued above and ends with 0.
  EXPECT_EQ(HandleEnd(FatalError{255}), 0);
  EXPECT_EQ(HighScoreTable.Entries[1].Name.View(), "Ida");
  const std::string file = ReadFileBytes(ScoreFileName);
  // A name is stored as a length byte and its characters, so "Ida" begins with 3.
  EXPECT_EQ(file.substr(0, 4),
            "\x03"
            "Ida");
  // The points are text too, with their length byte at offset 256 and their digits from 257. The
  // cast keeps a length above 127 from turning negative.
  EXPECT_EQ(DecimalValue(file.substr(257, static_cast<uint8_t>(file[256]))), points);
  EXPECT_EQ(GoodbyesOnScreen(), 1);
}

// The episode a break starts reads both files again: what another game
// saved meanwhile, and a changed help text, are what it shows.
TEST_F(Ending, ANewEpisodeReadsTheFilesAgain) {
  WithFiles(true, true);
  std::string table, help;
  Keys.OnKeyWait = [&](MemoryBackend& keys) {
    // At the first key read the old files are already loaded, so the new contents can be shown
    // only if the episode after the break reads them again.
    if (keys.KeyReads == 1) {
      WriteFileBytes(ScoreFileName, UniformTable("Fresh", "9"));
      WriteFileBytes(InstructionFileName, "fresh help\r\n");
    }
    if (CellText(31, 50, 6) == "TESSARIN High Scores")
      table = CellText(36, 40, 8) + CellText(48, 48, 8);
    if (CellText(15, 28, 17) == "Use arrow keys") help = CellText(13, 22, 6);
  };
  // The break ends the first episode at once; the keys after it open and close the scores and the
  // help in the second.
  Keys.Type({MemoryBackend::Break});
  Keys.TypeExtended(Key::F6);
  Keys.Type({'x'});
  Keys.TypeExtended(Key::F1);
  Keys.Type({27});
  Quit();
  EXPECT_EQ(ProgramEntry(), 0);
  EXPECT_EQ(table, "Fresh9");
  EXPECT_EQ(help, "fresh help");
}

TEST_F(Ending, AFailureWhileSavingAfterABreakStartsTheHandlerOver) {
  WithFiles(true, true);
  Keys.Type({MemoryBackend::Break});
  Quit();
  // The first write fails, yet the run must still end with 0, the scores marked as saved and the
  // old table whole on the disk.
  InjectFileFault(FileStep::Write, {0, ENOSPC, 1});
  EXPECT_EQ(ProgramEntry(), 0);
  EXPECT_TRUE(Flags.ScoresSaved);
  EXPECT_EQ(GoodbyesOnScreen(), 1);
  EXPECT_EQ(Keys.KeysLeft(), 0u);
  EXPECT_EQ(ReadFileBytes(ScoreFileName), TableOfSevens);
}

TEST_F(Ending, TerminationSignalSavesOnceAndEndsWithItsStatus) {
  WithFiles(true, true);
  HighScoreTable.Entries[1].Points = 99;
  AssignText(HighScoreTable.Entries[1].Name, "Max");
  // Entry 1 is filled in by hand and marked as made in this run, in place of a game played to a
  // high score.
  ScoreFile.MadeThisRun[1] = true;
  // The status is 128 plus the signal's number, as shells report it: 128 + 15 = 143.
  EXPECT_EQ(EndOnSignal(TerminationRequest{15}), 143);
  EXPECT_TRUE(Flags.ScoresSaved);
  EXPECT_EQ(ReadFileBytes(ScoreFileName).substr(0, 4),
            "\x03"
            "Max");
  EXPECT_EQ(Keys.Closes, 1);
}

}  // namespace
