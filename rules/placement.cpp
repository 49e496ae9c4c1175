// placement.cpp - the placement rule, scoring, and the moves in the game state
#include "rules/placement.h"

#include "rules/game_state.h"

namespace {

// Neighbours in the order the rule examines them: left, right, above, below.
constexpr int16_t NeighbourDx[4] = {-1, 1, 0, 0};
// Paired with NeighbourDx by index: k = 2 gives (0, -1), the cell above.
constexpr int16_t NeighbourDy[4] = {0, 0, -1, 1};

// Bonus by the number of neighbours that match the tile.
constexpr int16_t MatchBonus[5] = {0, 0, 1, 2, 8};

const Tile& Neighbour(int16_t column, int16_t row, int k) {
  return Game.Board[column + NeighbourDx[k]][row + NeighbourDy[k]];
}

}  // namespace

bool IsLegalPlacement(int16_t column, int16_t row, int16_t tileNumber) {
  const Tile tile = Game.Deck[tileNumber];
  bool legal = true;
  if (Game.Board[column][row].Symbol > 0) legal = false;
  for (int k = 0; k < 4; ++k) {
    const Tile& n = Neighbour(column, row, k);
    // A neighbour forbids the cell only when it is occupied and shares neither symbol nor colour,
    // so a cell with four empty neighbours is legal. Tile 3/2 fits beside 3/5 but not beside 4/5.
    if (n.Symbol != tile.Symbol && n.Colour != tile.Colour && n.Symbol > 0) legal = false;
  }
  return legal;
}

// Applies the same rule as PlaceTile to each cell, so 0 means the current tile fits nowhere.
int16_t CountLegalMoves() {
  int16_t count = 0;
  for (int16_t column = 1; column <= BoardColumns; ++column) {
    for (int16_t row = 1; row <= BoardRows; ++row) {
      if (IsLegalPlacement(column, row, Game.Piece)) ++count;
    }
  }
  return count;
}

int16_t PlacementGain(int16_t column, int16_t row, int16_t tileNumber) {
  const Tile tile = Game.Deck[tileNumber];
  int16_t gain = 0;
  int16_t matched = 0;
  for (int k = 0; k < 4; ++k) {
    const Tile& n = Neighbour(column, row, k);
    bool matches = false;
    if (n.Symbol == tile.Symbol) {
      ++gain;
      matches = true;
    }
    if (n.Colour == tile.Colour) {
      ++gain;
      matches = true;
    }
    if (matches) ++matched;
  }
  // One neighbour equal in both symbol and colour gives 2 points but counts as one match, so no
  // bonus; four neighbours sharing one trait each give 4 + 8 = 12.
  return static_cast<int16_t>(gain + MatchBonus[matched]);
}

void ScorePlacement(int16_t column, int16_t row, int16_t tileNumber) {
  Game.Score = static_cast<int16_t>(Game.Score + PlacementGain(column, row, tileNumber));
}

Tile RecordPlacement(int16_t column, int16_t row) {
  const int16_t piece = Game.Piece;
  const Tile tile = Game.Deck[piece];
  Game.Board[column][row] = tile;
  // Must be stored before ScorePlacement raises the score, or undoing would keep the gain.
  Game.History.ScoreBefore[piece] = Game.Score;
  ScorePlacement(column, row, piece);
  Game.History.PlacedTile[piece] = tile;
  Game.History.PlacedColumn[piece] = column;
  Game.History.PlacedRow[piece] = row;
  // Cleared only after scoring, which reads the face from the deck.
  Game.Deck[piece] = NoTile;
  Game.Piece = static_cast<int16_t>(piece + 1);
  return tile;
}

int16_t UndoLatestPlacement() {
  if (Game.Piece <= 1) return 0;
  // Piece is one past the latest move, so the decremented value indexes that move's history.
  const int16_t piece = --Game.Piece;
  Game.Board[Game.History.PlacedColumn[piece]][Game.History.PlacedRow[piece]] = NoTile;
  Game.Deck[piece] = Game.History.PlacedTile[piece];
  Game.Score = Game.History.ScoreBefore[piece];
  return piece;
}
