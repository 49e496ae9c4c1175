// invariants.cpp - the game-state checks shared by tests, fuzzing and long play
#include "kit/invariants.h"

#include <sstream>

#include "play/cursor.h"
#include "rules/game_state.h"

namespace {

// Rebuilds the game from its move history and compares the result with the live state. The placed
// tiles are replayed in order on a separate empty board, where each one is judged and scored,
// while the faces in the history and in the rest of the deck are counted. A piece number or cursor
// out of range ends the check at once; later faults are gathered into one text.
bool IsFace(const Tile& t) {
  return t.Symbol >= 1 && t.Symbol <= 6 && t.Colour >= 1 && t.Colour <= 6;
}

// The gain of a face on an empty-ringed board, worked out afresh rather
// than by the game's own scoring.
int GainOn(const Tile (&board)[14][10], int column, int row, const Tile& face, bool& legal) {
  const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
  // Indexed by how many neighbours match in at least one way. One neighbour sharing the symbol and
  // another sharing both give 1 + 2, plus bonus[2] = 1, so 4.
  const int bonus[5] = {0, 0, 1, 2, 8};
  int gain = 0, matched = 0;
  legal = board[column][row].Symbol == 0;
  for (int k = 0; k < 4; ++k) {
    // The ring around the 12 by 8 cells keeps this inside the array for a tile on the edge.
    const Tile& n = board[column + dx[k]][row + dy[k]];
    if (n.Symbol == 0) continue;
    const int shared = (n.Symbol == face.Symbol) + (n.Colour == face.Colour);
    if (shared == 0) legal = false;
    gain += shared;
    matched += shared > 0;
  }
  return gain + bonus[matched];
}

}  // namespace

std::string BrokenInvariant() {
  std::ostringstream broken;
  const int piece = Game.Piece;
  if (piece < 1 || piece > AllPlaced) {
    broken << "Piece " << piece << " is outside 1..73";
    return broken.str();
  }
  if (Cursor.CursorCol < 1 || Cursor.CursorCol > 12 || Cursor.CursorRow < 1 ||
      Cursor.CursorRow > 8) {
    broken << "the cursor stands on " << Cursor.CursorCol << "," << Cursor.CursorRow;
    return broken.str();
  }
  int faces[7][7] = {};
  Tile replay[14][10] = {};
  int score = 0;
  for (int k = 1; k <= TileCount; ++k) {
    const MoveHistory& h = Game.History;
    // Piece splits the deck: with Piece 3, moves 1 and 2 are replayed and entries 3 to 72 must
    // still hold faces.
    if (k >= piece) {
      if (IsFace(Game.Deck[k])) {
        ++faces[Game.Deck[k].Symbol][Game.Deck[k].Colour];
      } else {
        broken << "deck entry " << k << " holds no face; ";
      }
      continue;
    }
    const int column = h.PlacedColumn[k], row = h.PlacedRow[k];
    if (!(Game.Deck[k] == NoTile)) broken << "deck entry " << k << " is placed but not empty; ";
    if (!IsFace(h.PlacedTile[k]) || column < 1 || column > 12 || row < 1 || row > 8) {
      broken << "move " << k << " is not a placement; ";
      // Such a move must not go on, as its face, column and row are used as array indexes below.
      continue;
    }
    ++faces[h.PlacedTile[k].Symbol][h.PlacedTile[k].Colour];
    if (!(Game.Board[column][row] == h.PlacedTile[k])) {
      broken << "tile " << k << " is not on " << column << "," << row << "; ";
    }
    if (h.ScoreBefore[k] != score) {
      broken << "the score before move " << k << " is " << h.ScoreBefore[k] << ", not " << score
             << "; ";
    }
    bool legal = true;
    score += GainOn(replay, column, row, h.PlacedTile[k], legal);
    if (!legal) broken << "move " << k << " broke the placement rule; ";
    // Laid down only after scoring, because GainOn calls a move legal only if its cell is still
    // empty.
    replay[column][row] = h.PlacedTile[k];
  }
  if (Game.Score != score) broken << "the score is " << Game.Score << ", not " << score << "; ";
  for (int s = 1; s <= 6; ++s) {
    for (int c = 1; c <= 6; ++c) {
      if (faces[s][c] != 2)
        broken << "face " << s << "/" << c << " is there " << faces[s][c] << " times; ";
    }
  }
  // The ring is compared too; the replay never writes there, so a tile on it is reported.
  for (int column = 0; column <= 13; ++column) {
    for (int row = 0; row <= 9; ++row) {
      if (!(Game.Board[column][row] == replay[column][row])) {
        broken << "cell " << column << "," << row << " holds a tile no move placed; ";
      }
    }
  }
  return broken.str();
}
