// program_state_test.cpp - the program's globals put back, the quit flag
// cleared by the program, and the exit handler's answer
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/exit_handler.h"
#include "app/program.h"
#include "common/flags.h"
#include "common/globals.h"
#include "common/random.h"
#include "files/file_io.h"
#include "files/globals.h"
#include "files/instructions.h"
#include "files/score_file.h"
#include "files/shared_table.h"
#include "play/cursor.h"
#include "rules/game_state.h"
#include "screen/drawing.h"
#include "screen/globals.h"
#include "terminal/globals.h"
#include "terminal/held_error.h"
#include "terminal/signals.h"
#include "test_support.h"

namespace {

using ProgramState = GameTest;

// Each global the game keeps, left as a game in progress would leave it,
// and how to see that it is back to its state before the program starts.
struct Global {
  const char* Name;
  std::function<void()> Leave;
  std::function<bool()> AsAtStart;
};

TEST_F(ProgramState, ResetProgramStatePutsEveryGlobalBack) {
  const Global globals[] = {
      {"Flags", [] { Flags.SoundOn = Flags.QuitRequested = true; },
       [] { return !Flags.SoundOn && !Flags.QuitRequested; }},
      {"RandomState", [] { SeedRandom(99); }, [] { return RandomState == 0; }},
      {"Game", [] { Game.Score = 40; }, [] { return Game.Score == 0; }},
      {"Cursor", [] { Cursor.CursorCol = 6; }, [] { return Cursor.CursorCol == 0; }},
      {"HighScoreTable", [] { HighScoreTable.Entries[1].Points = 7; },
       [] { return HighScoreTable.Entries[1].Points == 0; }},
      {"ScoreFile", [] { ScoreFile.MadeThisRun[1] = true; },
       [] { return !ScoreFile.MadeThisRun[1]; }},
      {"InstructionText", [] { InstructionText.InstructionCount = 3; },
       [] { return InstructionText.InstructionCount == 0; }},
      {"InstalledInstructions", [] { AddInstalledInstructionFile("/usr/share/x.ins"); },
       [] { return InstalledInstructions.Count == 0; }},
      {"WaitNotice",
       [] {
         WaitNotice = {true, 3, 4};
       },
       [] { return !WaitNotice.Shown; }},
      {"SignalWhileWaiting", [] { SignalWhileWaiting = 1; },
       [] { return SignalWhileWaiting == 0; }},
      {"Faults",
       [] {
         InjectFileFault(FileStep::Read, {0, EIO, 1});
       },
       [] { return Faults[static_cast<int>(FileStep::Read)].Error == 0; }},
      {"FailedFolder", [] { std::strcpy(FailedFolder, "/gone"); },
       [] { return FailedFolder[0] == '\0'; }},
      {"SharedFolder", [] { SharedFolder = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC); },
       [] { return !ScoresShared(); }},
      {"SavedScreen", [] { SavedScreen.Bytes[0] = 'x'; }, [] { return SavedScreen.Bytes[0] == 0; }},
      {"Audio", [] { Audio.ToneHz = 440, Audio.Phase = 12; },
       [] { return Audio.ToneHz == 0 && Audio.Phase == 0 && Audio.Pcm == nullptr; }},
      {"TerminationSignal", [] { NoteHangUp(); }, [] { return TerminationRequested() == 0; }},
      {"BreakSignalled", [] { BreakSignalled = 1; }, [] { return BreakSignalled == 0; }},
      {"SuspendSignalled", [] { NoteSuspendRequest(); }, [] { return SuspendSignalled == 0; }},
      {"RestoreLength", [] { SetCrashRestore("\033[?1049l"); }, [] { return RestoreLength == 0; }},
      {"HaveSavedModes", [] { HaveSavedModes = true; }, [] { return !HaveSavedModes; }},
      {"HeldErrorFd", [] { HoldStandardError(); },
       [] { return HeldErrorFd < 0 && SavedErrorFd < 0; }},
      {"ExitNote", [] { std::strcpy(ExitNote, "tessarin.scr: access denied"); },
       [] { return ExitNote[0] == '\0'; }},
      {"SharedTableChosen", [] { SharedTableChosen = true; }, [] { return !SharedTableChosen; }},
  };
  for (const Global& global : globals) {
    SCOPED_TRACE(global.Name);
    global.Leave();
    ASSERT_FALSE(global.AsAtStart()) << "the case leaves nothing to put back";
    ResetProgramState();
    EXPECT_TRUE(global.AsAtStart());
  }
}

// The rules know nothing of the quit flag: the program clears it wherever
// a game begins, so that a quit asked for in an episode a break ended, or
// before a new game, does not end the next one.
TEST_F(ProgramState, EveryNewGameBeginsWithNoQuitAsked) {
  const struct {
    const char* Where;
    std::function<void()> Begin;
  } starts[] = {
      {"StartUp", [] { StartUp(); }},
      {"NewGame", [] { NewGame(); }},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(start.Where);
    StartPlayScreen();
    Flags.ScoresLoaded = Flags.InstructionsLoaded = true;
    Flags.QuitRequested = true;
    start.Begin();
    EXPECT_FALSE(Flags.QuitRequested);
    EXPECT_EQ(Game.Piece, 1);
  }
}

// The exit handler answers what follows and opens no episode itself: after
// a break or a missing file it asks for one, and reads no key (the script
// is empty: a key wait would end the test).
TEST_F(ProgramState, TheExitHandlerAnswersWhatFollows) {
  const struct {
    const char* What;
    FatalError Ending;
    bool NewEpisode;
  } cases[] = {
      {"a user break", FatalError{ErrorCode::UserBreak}, true},
      {"a missing score file", FatalError{ErrorCode::FileNotFound, ScoreFileName, true}, true},
      {"the normal end", FatalError{0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ResetProgramState();
    InitConsole();
    const ExitStep next = ExitHandler(c.Ending);
    EXPECT_EQ(next.NewEpisode, c.NewEpisode);
    EXPECT_EQ(next.Status, 0);
    EXPECT_EQ(Flags.ScoresSaved, !c.NewEpisode);
  }
}

}  // namespace
