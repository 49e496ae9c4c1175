// placement.h - where a tile may go, what it scores, placing and taking back
#pragma once

#include <cstdint>

// A tile may go on an empty cell whose occupied neighbours (left, right,
// above, below) each share its symbol or its colour. Reads the state only.
bool IsLegalPlacement(int16_t column, int16_t row, int16_t tileNumber);

// The number of play cells (0..96) where tile Piece may go; Piece <= 72.
int16_t CountLegalMoves();

// The points tile tileNumber gains at (column, row): one for every symbol
// and every colour it shares with a neighbour, and a bonus for touching
// two, three or four tiles (1, 2 or 8). Looks at the neighbours only.
int16_t PlacementGain(int16_t column, int16_t row, int16_t tileNumber);

// Adds the gain to Score and shows the new score.
void ScorePlacement(int16_t column, int16_t row, int16_t tileNumber);

// Places tile Piece on the cursor cell when the rule allows, with its chime;
// else refuses with a buzz. The steps show in a fixed order: the score
// first, then the tile, the chime, and last the count of tiles left.
void PlaceTile();

// Undoes the latest placement of the game; does nothing on an empty board.
void TakeBack();
