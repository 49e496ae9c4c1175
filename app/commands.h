// commands.h - the command keys, the yes/no questions and a new game
#pragma once

#include "screen/console.h"

// Acts on the key when it is a command's key in CommandKeys (F1..F7, the
// typed characters ";" to "A" with the same codes, or Esc, which quits as
// F7 does); ignores any other code.
void RunCommand(KeyCode key);

// "Are you sure? (Y/N)" after F7 or Esc; N clears QuitRequested.
void ConfirmQuit();
// "Are you sure? (Y/N)" after F5; N clears NewGameConfirmed.
void ConfirmNewGame();
// "Play again? (Y/N)" at the end of a game; true unless the answer is N.
bool AskPlayAgain();

// A fresh game on the play screen already drawn, QuitRequested clear; the
// cursor and SoundOn stay.
void NewGame();
