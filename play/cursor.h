// cursor.h - the board cursor frame, the keys that move it, and the move hints
#pragma once

#include <cstdint>

#include "screen/console.h"

struct SavedCell {
  int16_t Char, Attr;
};

struct CursorState {
  int16_t CursorCol;           // 1..12; StartUp puts it on 6, only SelectCell moves it
  int16_t CursorRow;           // 1..8; StartUp puts it on 4
  SavedCell CursorSave[2][5];  // under the frame's top [0] and bottom [1] lines
};

extern CursorState Cursor;

void SaveUnderCursor(int16_t column, int16_t row);
void RestoreUnderCursor(int16_t column, int16_t row);
void DrawCursor(int16_t column, int16_t row, int16_t attribute);

// What the player chose with one key at the frame, for the turn to act on.
struct CellChoice {
  KeyCode Key;          // for the command table: an extended key's scan code
  bool PlaceRequested;  // the key asks to place the tile on the cursor's cell
};

// Shows the frame, reads exactly one key (ReadKeyAsOne), removes the frame
// and moves the cursor. Enter and Space ask to place the tile. A click
// moves the cursor to the clicked cell, or, on the cursor's own cell, is
// Enter; one on a label of the key box is that label's key.
CellChoice SelectCell();

// F4: marks every cell where tile tileNumber may go until the next key.
// That key's first code is read and dropped; an extended key's scan code is
// left waiting, so the next SelectCell reads it as a key of its own.
void ShowMoves(int16_t tileNumber);
