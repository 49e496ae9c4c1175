// globals.cpp - every global of rules/, one a line
#include "rules/globals.h"

#include "rules/game_state.h"

GameState Game;  // the one game: board, deck, history, piece and score

void ResetRulesGlobals() {
  Game = {};
}
