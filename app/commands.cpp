// commands.cpp - the command table, the yes/no questions and a new game
#include "app/commands.h"

#include <cstdint>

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
  switch (key) {
    case Key::F1:
      ShowInstructions();
      break;
    case Key::F2:
      ToggleSound();
      break;
    case Key::F3:
      TakeBack();
      break;
    case Key::F4:
      ShowMoves(Game.Piece);
      break;
    case Key::F5:
      Flags.NewGameConfirmed = true;
      ConfirmNewGame();
      if (Flags.NewGameConfirmed) NewGame();
      break;
    case Key::F6:
      ShowHighScores();
      break;
    case Key::F7:
    case Key::Esc:
      Flags.QuitRequested = true;
      break;
    default:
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
