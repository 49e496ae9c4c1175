// layout.h - the layout constants every position of the play screen follows from
#pragma once

#include <cstdint>

// StartUp sets these, in this order, each time it runs; nothing changes
// them afterwards. x is a column 1..80, y a line 1..25.
struct LayoutConstants {
  int16_t FrameX, FrameY;  // top-left corner of the main frame
  int16_t TitleAttr;
  int16_t KeysX, KeysY;  // top-left corner of the key box
  int16_t KeysAttr;
  int16_t ValueX, ValueY;  // anchor of the tiles-left and score fields
  int16_t ValueAttr;
  int16_t BoardX, BoardY;  // top-left corner of the board grid
  int16_t BoardAttr;
  int16_t CursorAttr;    // the board cursor's frame
  int16_t InfoX, InfoY;  // top-left corner of the info box
};

extern LayoutConstants Layout;

// Sets the constants in their order; this also puts the board cursor on
// column 6, row 4.
void SetLayoutConstants();

// Screen positions of board cell (column, row): its centre, where a tile's
// letter stands, and the line its interior is on.
inline int16_t CellCentreX(int16_t column) {
  return 4 * column + Layout.BoardX - 2;
}
inline int16_t CellCentreY(int16_t row) {
  return 2 * row + Layout.BoardY - 1;
}

// The piece slot of the info box, where the current tile is shown.
inline int16_t PieceSlotX() {
  return Layout.InfoX + 11;
}
inline int16_t PieceSlotY() {
  return Layout.InfoY + 1;
}
