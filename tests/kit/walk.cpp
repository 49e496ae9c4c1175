// walk.cpp - walking the board cursor with the arrow keys
#include "kit/walk.h"

#include "play/cursor.h"

int TypeWalkTo(MemoryBackend& keys, int16_t column, int16_t row) {
  const int rights = (column - Cursor.CursorCol + 12) % 12;
  const int downs = (row - Cursor.CursorRow + 8) % 8;
  for (int i = 0; i < rights; ++i)
    keys.TypeExtended(Key::Right);
  for (int i = 0; i < downs; ++i)
    keys.TypeExtended(Key::Down);
  return rights + downs;
}
