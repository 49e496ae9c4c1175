// play_screen.h - the play screen, the board grid, tile glyphs and value fields
#pragma once

#include <cstdint>

#include "rules/game_state.h"
#include "screen/console.h"

// Switches to the colour text mode and draws the whole play screen, the
// sound key labelled "F2 Sound Off".
void DrawPlayScreen();
// The 12 x 8 board grid with its shadow, top-left corner at (x, y).
void DrawGrid(int16_t x, int16_t y, int16_t attr);
// The glyph of the tile, centred on (x, y).
void DrawTile(int16_t x, int16_t y, Tile tile);
// Blanks the interior of all 96 board cells; the grid lines stay.
void ClearBoardCells(int16_t attr);
void ShowScore();
void ShowTilesLeft();
void ShowStartScore();
void ShowStartTilesLeft();
// The function key whose label in the key box covers screen cell (x, y),
// or 0 where no label is: a click on a label acts as its key.
KeyCode KeyBoxLabelAt(int16_t x, int16_t y);
