// program.cpp - the program entry, StartUp and the turn loop
#include "app/program.h"

#include <csignal>

#include "app/commands.h"
#include "app/exit_handler.h"
#include "app/globals.h"
#include "common/fatal_error.h"
#include "common/flags.h"
#include "common/globals.h"
#include "common/random.h"
#include "files/file_io.h"
#include "files/globals.h"
#include "files/high_scores.h"
#include "files/instructions.h"
#include "files/score_file.h"
#include "files/shared_table.h"
#include "play/cursor.h"
#include "play/globals.h"
#include "play/layout.h"
#include "play/placing.h"
#include "play/play_screen.h"
#include "rules/game_state.h"
#include "rules/globals.h"
#include "rules/placement.h"
#include "screen/backend.h"
#include "screen/console.h"
#include "screen/drawing.h"
#include "screen/globals.h"
#include "terminal/globals.h"

namespace {

bool GameGoesOn() {
  return Game.Piece != AllPlaced && CountLegalMoves() != 0;
}

void PlayOneTurn() {
  DrawTile(PieceSlotX(), PieceSlotY(), Game.Deck[Game.Piece]);
  const CellChoice choice = SelectCell();
  if (choice.PlaceRequested && Game.Piece < AllPlaced) PlaceTile();
  RunCommand(choice.Key);
  if (Flags.QuitRequested) ConfirmQuit();
}

void EndOfGame() {
  const bool allPlaced = Game.Piece == AllPlaced;
  if (allPlaced) {
    WriteText(Layout.InfoX + 10, Layout.InfoY + 1, 0x70, "Out");
  } else {
    DrawTile(PieceSlotX(), PieceSlotY(), Game.Deck[Game.Piece]);
  }
  SaveScreen();
  DrawWindow(30, 7, 49, 13, 15, 4, 4);
  WriteText(35, 9, 0x4F, "Game Over!");
  WriteText(33, 11, 0x4F, allPlaced ? "No more tiles." : "No more moves.");
  ReadKeyCode();  // any key closes the box
  RestoreScreen();
  RecordHighScore();
  if (AskPlayAgain()) {
    NewGame();
  } else {
    Flags.QuitRequested = true;
  }
}

}  // namespace

FatalError RunEpisode() {
  try {
    RunGame();
  } catch (const FatalError& error) {
    return error;
  }
  return FatalError{0};
}

int16_t HandleEnd(FatalError ending) {
  for (;;) {
    const ExitStep next = ExitHandler(ending);
    if (!next.NewEpisode) return next.Status;
    ending = RunEpisode();
  }
}

int ProgramEntry() {
  // A file size limit makes a save fail like any other, instead of ending
  // the game with the terminal left as the game had set it.
  std::signal(SIGXFSZ, SIG_IGN);
  InitConsole();
  Flags.ScoresLoaded = false;
  Flags.InstructionsLoaded = false;
  Flags.ScoresSaved = false;
  // From here on every end of the program, the normal one and every
  // FatalError, goes through the exit handler.
  int status = 0;
  try {
    status = HandleEnd(RunEpisode());
  } catch (const TerminationRequest& request) {
    status = EndOnSignal(request);
  }
  CloseConsole();
  return status;
}

void StartUp() {
  // An entry made in an abandoned episode is not thrown away by reading the
  // file again: the table in memory is the newer one.
  if (!Flags.ScoresLoaded && !TableHasNewEntries()) LoadScores();
  if (!Flags.InstructionsLoaded) LoadInstructions();
  SeedRandom(Console.Backend->ClockTicks());
  Cursor.CursorCol = 6;  // the middle of the board
  Cursor.CursorRow = 4;
  Flags.SoundOn = true;
  Flags.QuitRequested = false;
  ResetGame();
  DrawPlayScreen();
}

void RunGame() {
  try {
    StartUp();
    do {
      if (GameGoesOn()) {
        PlayOneTurn();
      } else {
        EndOfGame();
      }
    } while (!Flags.QuitRequested);
  } catch (const QuitRequest&) {
    // The player left where no question could be shown: as a confirmed quit.
  }
  ClearScreen();
  SetCursorLines(6, 7);
}

void ResetProgramState() {
  ResetCommonGlobals();
  ResetRulesGlobals();
  ResetScreenGlobals();
  ResetTerminalGlobals();
  ResetPlayGlobals();
  ResetFilesGlobals();
  ResetAppGlobals();
}
