// game_state.cpp - starting a game and dealing the deck
#include "rules/game_state.h"

#include <cmath>

#include "common/random.h"

namespace {

// Draws until a free slot is hit; rejected draws use up random values too,
// and the last copy always finds the one slot left.
void DealCopy(Tile face) {
  for (;;) {
    const double r = RandomReal();
    const int16_t slot = static_cast<int16_t>(std::floor(r * TileCount)) + 1;
    if (Game.Deck[slot].Symbol == 0) {
      Game.Deck[slot] = face;
      return;
    }
  }
}

}  // namespace

void ResetGame() {
  Game.Piece = 1;
  Game.Score = 0;
  for (auto& column : Game.Board) {
    for (Tile& cell : column)
      cell = NoTile;
  }
  DealDeck();
}

void DealDeck() {
  for (int16_t n = 1; n <= TileCount; ++n) {
    Game.Deck[n] = NoTile;
    Game.History.PlacedTile[n] = NoTile;
    Game.History.PlacedColumn[n] = 0;
    Game.History.PlacedRow[n] = 0;
  }
  for (int16_t s = 1; s <= 6; ++s) {
    for (int16_t c = 1; c <= 6; ++c) {
      DealCopy({s, c});
      DealCopy({s, c});
    }
  }
}
