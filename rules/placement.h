// placement.h - where a tile may go, what it scores, and the moves in the game state
#pragma once

#include <cstdint>

#include "rules/game_state.h"

// A tile may go on an empty cell whose occupied neighbours (left, right,
// above, below) each share its symbol or its colour. Reads the state only.
bool IsLegalPlacement(int16_t column, int16_t row, int16_t tileNumber);

// The number of play cells (0..96) where tile Piece may go; Piece <= 72.
int16_t CountLegalMoves();

// The points tile tileNumber gains at (column, row): one for every symbol
// and every colour it shares with a neighbour, and a bonus for touching
// two, three or four tiles (1, 2 or 8). Looks at the neighbours only.
int16_t PlacementGain(int16_t column, int16_t row, int16_t tileNumber);

// Adds the gain to Score. Draws nothing: placing a tile shows the score.
void ScorePlacement(int16_t column, int16_t row, int16_t tileNumber);

// Makes the move of tile Piece to (column, row), a cell the rule allows: the
// tile goes on the board and into the history with the score before the
// move, the gain is added, its Deck entry empties and the next tile becomes
// current. Returns the tile placed. Draws nothing.
Tile RecordPlacement(int16_t column, int16_t row);

// Undoes the latest placement of the game in the state: the cell empties,
// the tile goes back into the Deck and becomes current, and the score is
// what it was before the move. Returns the move taken back, 0 on an empty
// board, where nothing changes. Draws nothing.
int16_t UndoLatestPlacement();
