// drawing.h - cells, runs, texts, framed windows and the one screen save
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/console.h"

// Frame styles: 1 single line, 2 single across with double sides, 3 double
// across with single sides, 4 double line.
using FrameStyle = int16_t;

enum FrameRole : int16_t {
  HorizontalEdge,
  VerticalEdge,
  TopLeftCorner,
  TopRightCorner,
  BottomLeftCorner,
  BottomRightCorner,
  InteriorFill,
};

// Stored role by role, the four styles of a role side by side:
// FrameChars[4 * role + style - 1].
extern const int16_t FrameChars[28];

// The one copy of the whole screen a dialog takes before it draws and puts
// back when it closes; dialogs therefore never nest.
extern TextScreen SavedScreen;

constexpr uint8_t ShadowAttr = 0x07;  // light grey on black

// The primitives write straight into the screen image. The image is one
// sequence of 2000 cells, so a run past column 80 goes on at column 1 of the
// next line; whatever would land past (80, 25) is dropped.
void PutCell(int16_t x, int16_t y, int16_t ch, int16_t attr);
void FillRun(int16_t x, int16_t y, int16_t count, int16_t ch, int16_t horizontal, int16_t attr);
uint8_t ReadCellChar(int16_t x, int16_t y);
uint8_t ReadCellAttr(int16_t x, int16_t y);
void WriteText(int16_t x, int16_t y, int16_t attr, std::string_view text);
void DrawWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t fg, int16_t bg,
                FrameStyle style);
void SaveScreen();
void RestoreScreen();
