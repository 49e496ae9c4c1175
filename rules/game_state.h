// game_state.h - the one game in progress: board, deck, move history, piece, score
#pragma once

#include <cstdint>

// One tile face. Symbol 1..6 is drawn as the letters A to F, Colour 1..6 in
// the text colours 1 to 6. 0/0 is no tile: an empty cell, or a deck entry
// whose tile is on the board. A cell is occupied exactly when Symbol > 0.
struct Tile {
  int16_t Symbol;
  int16_t Colour;
  bool operator==(const Tile&) const = default;
};

constexpr Tile NoTile{0, 0};
constexpr int16_t BoardColumns = 12;
constexpr int16_t BoardRows = 8;
constexpr int16_t TileCount = 72;
constexpr int16_t AllPlaced = TileCount + 1;  // Piece once every tile is on the board
// No game scores more: a tile gains at most two points a neighbour (its
// letter and its colour) and the bonus of 8 for four neighbours matched.
constexpr int16_t MostPointsInAGame = TileCount * (4 * 2 + 8);

// Move n is always the placement of tile n, since tiles go out in deck
// order; entries are indexed 1..72.
struct MoveHistory {
  Tile PlacedTile[TileCount + 1];       // the face move n placed
  int16_t PlacedColumn[TileCount + 1];  // its board column, 1..12
  int16_t PlacedRow[TileCount + 1];     // its board row, 1..8
  int16_t ScoreBefore[TileCount + 1];   // Score just before move n
};

// The Board is indexed [column][row] with a ring of cells around the 12 x 8
// play area (column 0 and 13, row 0 and 9) that never receives a tile. Every
// play cell thus has all four neighbours inside the array, and the neighbour
// tests need no bounds checks: a neighbour in the ring is simply empty.
struct GameState {
  Tile Board[BoardColumns + 2][BoardRows + 2];
  Tile Deck[TileCount + 1];  // dealing order; entry n is tile n, 0/0 once placed
  MoveHistory History;
  int16_t Piece;  // the tile to place next, 1..73
  int16_t Score;  // the current game's score
};

extern GameState Game;  // the one game

// Starts a new game in memory: empty board and history, Piece 1, Score 0
// and a new deal. Draws nothing.
void ResetGame();

// Empties the deck and the history and deals the 72 faces in random order.
void DealDeck();
