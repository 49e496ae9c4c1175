// placement.cpp - the placement rule, scoring, placing and taking back
#include "rules/placement.h"

#include "app/flags.h"
#include "play/cursor.h"
#include "play/layout.h"
#include "play/play_screen.h"
#include "rules/game_state.h"
#include "screen/drawing.h"
#include "screen/sound.h"

namespace {

// Neighbours in the order the rule examines them: left, right, above, below.
constexpr int16_t NeighbourDx[4] = {-1, 1, 0, 0};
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
    if (n.Symbol != tile.Symbol && n.Colour != tile.Colour && n.Symbol > 0) legal = false;
  }
  return legal;
}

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
  return static_cast<int16_t>(gain + MatchBonus[matched]);
}

void ScorePlacement(int16_t column, int16_t row, int16_t tileNumber) {
  Game.Score = static_cast<int16_t>(Game.Score + PlacementGain(column, row, tileNumber));
  ShowScore();
}

void PlaceTile() {
  const int16_t column = Cursor.CursorCol;
  const int16_t row = Cursor.CursorRow;
  const int16_t piece = Game.Piece;
  if (!IsLegalPlacement(column, row, piece)) {
    if (Flags.SoundOn) PlayCue(Buzz);
    return;
  }
  Game.Board[column][row] = Game.Deck[piece];
  Game.History.ScoreBefore[piece] = Game.Score;
  ScorePlacement(column, row, piece);
  DrawTile(CellCentreX(column), CellCentreY(row), piece);
  if (Flags.SoundOn) PlayCue(Chime);
  Game.History.PlacedTile[piece] = Game.Deck[piece];
  Game.History.PlacedColumn[piece] = column;
  Game.History.PlacedRow[piece] = row;
  Game.Deck[piece] = NoTile;
  Game.Piece = static_cast<int16_t>(piece + 1);
  ShowTilesLeft();
}

void TakeBack() {
  if (Game.Piece <= 1) return;
  const int16_t piece = --Game.Piece;
  const int16_t column = Game.History.PlacedColumn[piece];
  const int16_t row = Game.History.PlacedRow[piece];
  Game.Board[column][row] = NoTile;
  Game.Deck[piece] = Game.History.PlacedTile[piece];
  DrawTile(PieceSlotX(), PieceSlotY(), piece);
  FillRun(CellCentreX(column) - 1, CellCentreY(row), 3, ' ', 1, 0x7F);
  ShowTilesLeft();
  Game.Score = Game.History.ScoreBefore[piece];
  ShowScore();
}
