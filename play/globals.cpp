// globals.cpp - every global of play/, one a line; the layout is constant
#include "play/globals.h"

#include "play/cursor.h"

CursorState Cursor;  // the board cursor: its cell, and what its frame covers

void ResetPlayGlobals() {
  Cursor = {};
}
