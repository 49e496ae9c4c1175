// drawing.cpp - the drawing primitives over the screen image
#include "screen/drawing.h"

#include <cstdlib>

// clang-format off
const int16_t FrameChars[28] = {
  // style 1  style 2  style 3  style 4
     0xC4,    0xC4,    0xCD,    0xCD,   // horizontal edge  ─ ─ ═ ═
     0xB3,    0xBA,    0xB3,    0xBA,   // vertical edge    │ ║ │ ║
     0xDA,    0xD6,    0xD5,    0xC9,   // top-left         ┌ ╓ ╒ ╔
     0xBF,    0xB7,    0xB8,    0xBB,   // top-right        ┐ ╖ ╕ ╗
     0xC0,    0xD3,    0xD4,    0xC8,   // bottom-left      └ ╙ ╘ ╚
     0xD9,    0xBD,    0xBE,    0xBC,   // bottom-right     ┘ ╜ ╛ ╝
     0x20,    0x20,    0x20,    0x20,   // interior fill
};
// clang-format on

namespace {

// Byte offset of the cell that lies `step` cells after (x, y) in the image,
// or -1 when that cell is not one of the 2000.
int CellOffset(int16_t x, int16_t y, int step) {
  const int index = (y - 1) * ScreenWidth + (x - 1) + step;
  if (index < 0 || index >= ScreenCells) return -1;
  return 2 * index;
}

void PutCellAt(int16_t x, int16_t y, int step, int16_t ch, int16_t attr) {
  const int offset = CellOffset(x, y, step);
  if (offset < 0) return;
  // Each cell is two bytes, character then attribute; only the low byte of either argument is
  // kept.
  Console.Screen.Bytes[offset] = static_cast<uint8_t>(ch & 0xFF);
  Console.Screen.Bytes[offset + 1] = static_cast<uint8_t>(attr & 0xFF);
}

int16_t FrameChar(FrameRole role, FrameStyle style) {
  // Styles count from 1 and must stay within 1 to 4, or the index slips into another role's row.
  // BottomLeftCorner (4) in style 3 gives 16 + 2 = 18, which holds 0xD4.
  return FrameChars[4 * role + style - 1];
}

void ShadowCell(int16_t x, int16_t y) {
  // The character stays and only its colours change, so text under a shadow remains readable.
  PutCell(x, y, ReadCellChar(x, y), ShadowAttr);
}

}  // namespace

void PutCell(int16_t x, int16_t y, int16_t ch, int16_t attr) {
  PutCellAt(x, y, 0, ch, attr);
}

void FillRun(int16_t x, int16_t y, int16_t count, int16_t ch, int16_t horizontal, int16_t attr) {
  // A count of zero or less draws nothing, which DrawWindow relies on when a window is too narrow
  // for an interior.
  for (int16_t i = 0; i < count; ++i) {
    if (horizontal != 0) {
      PutCellAt(x, y, i, ch, attr);
    } else {
      // One line down is ScreenWidth cells further on in the image.
      PutCellAt(x, y, i * ScreenWidth, ch, attr);
    }
  }
}

uint8_t ReadCellChar(int16_t x, int16_t y) {
  const int offset = CellOffset(x, y, 0);
  // Off the image this gives 0, the same as a cell that holds NUL.
  return offset < 0 ? 0 : Console.Screen.Bytes[offset];
}

uint8_t ReadCellAttr(int16_t x, int16_t y) {
  const int offset = CellOffset(x, y, 0);
  return offset < 0 ? 0 : Console.Screen.Bytes[offset + 1];
}

void WriteText(int16_t x, int16_t y, int16_t attr, std::string_view text) {
  // Text beyond 255 characters is cut off.
  const int length = text.size() < 255 ? static_cast<int>(text.size()) : 255;
  for (int i = 0; i < length; ++i)
    PutCellAt(x, y, i, static_cast<uint8_t>(text[i]), attr);
}

void DrawWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t fg, int16_t bg,
                FrameStyle style) {
  // The background goes in the high four bits: fg 15 on bg 1 gives 31, or 0x1F. A bg of 8 or more
  // sets bit 0x80, which LookOf takes as blink.
  const int16_t attr = static_cast<int16_t>(fg + 16 * bg);
  // Both edges count: columns 10 to 20 give 11, leaving w - 2 = 9 cells between the corners.
  const int16_t w = static_cast<int16_t>(std::abs(x1 - x2) + 1);
  PutCell(x1, y1, FrameChar(TopLeftCorner, style), attr);
  FillRun(x1 + 1, y1, w - 2, FrameChar(HorizontalEdge, style), 1, attr);
  PutCell(x2, y1, FrameChar(TopRightCorner, style), attr);
  for (int16_t y = y1 + 1; y <= y2 - 1; ++y) {
    PutCell(x1, y, FrameChar(VerticalEdge, style), attr);
    FillRun(x1 + 1, y, w - 2, FrameChar(InteriorFill, style), 1, attr);
    PutCell(x2, y, FrameChar(VerticalEdge, style), attr);
    ShadowCell(x2 + 1, y);
  }
  PutCell(x1, y2, FrameChar(BottomLeftCorner, style), attr);
  FillRun(x1 + 1, y2, w - 2, FrameChar(HorizontalEdge, style), 1, attr);
  PutCell(x2, y2, FrameChar(BottomRightCorner, style), attr);
  ShadowCell(x2 + 1, y2);
  // The shadow starts one column in, as the right one starts one line down, and it runs to x2 + 1
  // to close the corner where they meet.
  for (int16_t x = x1 + 1; x <= x2 + 1; ++x)
    ShadowCell(x, y2 + 1);
}

void SaveScreen() {
  // This copies the whole image, so a second save before a restore replaces the first.
  SavedScreen = Console.Screen;
}

void RestoreScreen() {
  Console.Screen = SavedScreen;
}
