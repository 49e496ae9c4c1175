// commands.cpp - the command table, the yes/no questions and a new game
#include "app/commands.h"

#include <cstdint>

#include "app/command_keys.h"
#include "common/flags.h"
#include "files/high_scores.h"
#include "files/instructions.h"
#include "play/cursor.h"
#include "play/placing.h"
#include "play/play_screen.h"
#include "play/sound_switch.h"
#include "rules/game_state.h"
#include "screen/drawing.h"
#include "screen/sound.h"

namespace {

struct Question {
  int16_t X1, Y1, X2, Y2;  // the window
  int16_t Fg, Bg;
  int16_t TextX, TextY;
  const char* Text;
  bool Chimes;
};

constexpr Question SureQuestion = {30, 7, 52, 9, 14, 4, 32, 8, "Are you sure? (Y/N)", true};
constexpr Question PlayAgainQuestion = {32, 7, 52, 9, 15, 4, 34, 8, "Play again? (Y/N)", false};

KeyCode UpperCase(KeyCode code) {
  return code >= 'a' && code <= 'z' ? static_cast<KeyCode>(code - 0x20) : code;
}

// Shows the question over the play screen, waits for Y or N in either case
// (every other code is read and dropped) and puts the screen back. Returns
// true for Y.
bool Ask(const Question& q) {
  SaveScreen();
  DrawWindow(q.X1, q.Y1, q.X2, q.Y2, q.Fg, q.Bg, 4);
  WriteText(q.TextX, q.TextY, static_cast<int16_t>(q.Fg + 16 * q.Bg), q.Text);
  if (q.Chimes) PlayCue(Chime);
  KeyCode answer = 0;
  do {
    answer = UpperCase(ReadKeyCode());
  } while (answer != 'Y' && answer != 'N');
  RestoreScreen();
  return answer == 'Y';
}

}  // namespace

void RunCommand(KeyCode key) {
  switch (CommandOf(key)) {
    case Command::Help:
      ShowInstructions();
      break;
    case Command::Sound:
      ToggleSound();
      break;
    case Command::TakeBack:
      TakeBack();
      break;
    case Command::Moves:
      ShowMoves(Game.Piece);
      break;
    case Command::NewGame:
      Flags.NewGameConfirmed = true;
      ConfirmNewGame();
      if (Flags.NewGameConfirmed) NewGame();
      break;
    case Command::Scores:
      ShowHighScores();
      break;
    case Command::Quit:
      Flags.QuitRequested = true;
      break;
    case Command::None:
      break;
  }
}

void ConfirmQuit() {
  if (!Ask(SureQuestion)) Flags.QuitRequested = false;
}

void ConfirmNewGame() {
  if (!Ask(SureQuestion)) Flags.NewGameConfirmed = false;
}

bool AskPlayAgain() {
  return Ask(PlayAgainQuestion);
}

void NewGame() {
  ClearBoardCells(0x7F);
  Flags.QuitRequested = false;
  ResetGame();
  ShowStartScore();
  ShowStartTilesLeft();
}
