// layout.h - the layout constants every position of the play screen follows from
#pragma once

#include <cstdint>

// The play screen stands at one place on the 80 x 25 screen, whatever the
// window: x is a column 1..80, y a line 1..25.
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

// Every box is placed from the main frame's corner.
constexpr LayoutConstants MakeLayout() {
  LayoutConstants layout{};
  layout.FrameX = 4;
  layout.FrameY = 2;
  layout.TitleAttr = 0x1F;  // white on blue
  layout.KeysX = layout.FrameX + 3;
  layout.KeysY = layout.FrameY + 10;
  layout.KeysAttr = 0x3F;  // white on cyan
  layout.ValueX = layout.FrameX + 3;
  layout.ValueY = layout.FrameY + 6;
  layout.ValueAttr = 0x7F;  // white on light grey
  layout.BoardX = layout.FrameX + 21;
  layout.BoardY = layout.FrameY + 2;
  layout.BoardAttr = 0x7F;   // white on light grey
  layout.CursorAttr = 0x7E;  // yellow on light grey
  layout.InfoX = layout.FrameX + 3;
  layout.InfoY = layout.FrameY + 2;
  return layout;
}

inline constexpr LayoutConstants Layout = MakeLayout();

// Screen positions of board cell (column, row): its centre, where a tile's
// letter stands, and the line its interior is on.
constexpr int16_t CellCentreX(int16_t column) {
  return 4 * column + Layout.BoardX - 2;
}
constexpr int16_t CellCentreY(int16_t row) {
  return 2 * row + Layout.BoardY - 1;
}

// The piece slot of the info box, where the current tile is shown.
constexpr int16_t PieceSlotX() {
  return Layout.InfoX + 11;
}
constexpr int16_t PieceSlotY() {
  return Layout.InfoY + 1;
}
