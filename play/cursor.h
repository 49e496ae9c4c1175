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
  KeyCode LastKey;             // the key read last, by SelectCell, the hints or a dialog
  bool PlaceRequested;         // SelectCell's key was Enter or Space
  SavedCell CursorSave[2][5];  // under the frame's top [0] and bottom [1] lines
};

extern CursorState Cursor;

void SaveUnderCursor(int16_t column, int16_t row);
void RestoreUnderCursor(int16_t column, int16_t row);
void DrawCursor(int16_t column, int16_t row, int16_t attribute);

// Shows the frame, reads exactly one key into LastKey (an extended key's
// scan code, Esc taken as F7), removes the frame and moves the cursor. A
// click read here as its pair of codes moves the cursor to the clicked
// cell, or places the tile when it is the cursor's cell; one on a label of
// the key box is that label's key.
void SelectCell();

// F4: marks every cell where tile tileNumber may go until the next key.
// That key's first code is read and dropped; an extended key's scan code is
// left waiting, so it then acts as a key of its own.
void ShowMoves(int16_t tileNumber);
