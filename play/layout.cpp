// layout.cpp - setting the layout constants
#include "play/layout.h"

#include "play/cursor.h"

LayoutConstants Layout;

void SetLayoutConstants() {
  Layout.FrameX = 4;
  Layout.FrameY = 2;
  Layout.TitleAttr = 0x1F;  // white on blue
  Layout.KeysX = Layout.FrameX + 3;
  Layout.KeysY = Layout.FrameY + 10;
  Layout.KeysAttr = 0x3F;  // white on cyan
  Layout.ValueX = Layout.FrameX + 3;
  Layout.ValueY = Layout.FrameY + 6;
  Layout.ValueAttr = 0x7F;  // white on light grey
  Layout.BoardX = Layout.FrameX + 21;
  Layout.BoardY = Layout.FrameY + 2;
  Layout.BoardAttr = 0x7F;  // white on light grey
  Cursor.CursorCol = 6;
  Cursor.CursorRow = 4;
  Layout.CursorAttr = 0x7E;  // yellow on light grey
  Layout.InfoX = Layout.FrameX + 3;
  Layout.InfoY = Layout.FrameY + 2;
}
