// play_screen.cpp - drawing the play screen and its value fields
#include "play/play_screen.h"

#include <cstdio>
#include <string_view>

#include "play/layout.h"
#include "rules/game_state.h"
#include "screen/console.h"
#include "screen/drawing.h"

namespace {

// Draws the play screen at positions taken from Layout and maps a screen cell back to the key
// label on it. DrawPlayScreen puts down the main frame first, since the grid and both boxes lie
// inside it, then the start values; later calls rewrite just their own cells, mostly from Game.
// The label table serves both the drawing and the click test.
constexpr uint8_t BlockChar = 0xDB;  // █

// The trailing blank wipes the last digit of the old value when the number gets one digit shorter,
// as when 10 becomes 9.
void ShowNumber(int16_t x, int16_t y, int value) {
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%d ", value);
  WriteText(x, y, Layout.ValueAttr, {text, static_cast<size_t>(length)});
}

int16_t ScoreFieldX() {
  return Layout.ValueX + 10;
}
// Has to fall on the line of the "Score:" label, which is placed from InfoY instead: ValueY + 1
// and InfoY + 5 are both 9.
int16_t ScoreFieldY() {
  return Layout.ValueY + 1;
}
int16_t TilesLeftFieldX() {
  return Layout.ValueX + 10;
}
int16_t TilesLeftFieldY() {
  return Layout.ValueY - 1;
}

// The grid's character at offset (dx, dy) from its corner, dx 0..48, dy 0..16.
int16_t GridChar(int16_t dx, int16_t dy) {
  // Rules lie on even dy and on every fourth dx: (4, 2) is a crossing, (5, 2) a horizontal rule,
  // (5, 1) a blank.
  const bool ruleLine = dy % 2 == 0;
  const bool ruleColumn = dx % 4 == 0;
  if (!ruleLine) return ruleColumn ? 0xB3 : 0x20;  // │ or a cell interior
  if (!ruleColumn) return 0xC4;                    // ─
  const bool left = dx == 0, right = dx == 48, top = dy == 0, bottom = dy == 16;
  if (top) return left ? 0xDA : right ? 0xBF : 0xC2;     // ┌ ┐ ┬
  if (bottom) return left ? 0xC0 : right ? 0xD9 : 0xC1;  // └ ┘ ┴
  return left ? 0xC3 : right ? 0xB4 : 0xC5;              // ├ ┤ ┼
}

void DrawInfoBox() {
  const int16_t x = Layout.InfoX, y = Layout.InfoY;
  DrawWindow(x, y, x + 14, y + 6, 15, 7, 1);
  WriteText(x + 2, y + 1, Layout.ValueAttr, "Piece:");
  WriteText(x + 2, y + 3, Layout.ValueAttr, "Left:");
  WriteText(x + 2, y + 5, Layout.ValueAttr, "Score:");
}

// The key box's labels, one a line from F1 down. F2's is its longer look,
// "F2 Sound On " is as wide.
constexpr std::string_view KeyLabels[7] = {"F1 Help",     "F2 Sound Off", "F3 Takeback", "F4 Moves",
                                           "F5 New Game", "F6 Scores",    "F7 Quit"};

void DrawKeyBox() {
  const int16_t x = Layout.KeysX, y = Layout.KeysY;
  DrawWindow(x, y, x + 14, y + 8, 15, 3, 1);
  for (int16_t k = 1; k <= 7; ++k)
    WriteText(x + 1, y + k, Layout.KeysAttr, KeyLabels[k - 1]);
}

}  // namespace

void DrawPlayScreen() {
  SetColourTextMode();
  PutCell(1, 1, ' ', 0x00);
  MoveCursor(1, 1);
  DrawWindow(Layout.FrameX, Layout.FrameY, Layout.FrameX + 73, Layout.FrameY + 21, 15, 1, 4);
  WriteText(Layout.FrameX + 25, Layout.FrameY, Layout.TitleAttr,
            "\xB5 TESSARIN by Brennomark \xC6");
  DrawGrid(Layout.BoardX, Layout.BoardY, Layout.BoardAttr);
  DrawInfoBox();
  DrawKeyBox();
  ShowStartScore();
  ShowStartTilesLeft();
}

void DrawGrid(int16_t x, int16_t y, int16_t attr) {
  for (int16_t dy = 0; dy <= 16; ++dy) {
    for (int16_t dx = 0; dx <= 48; ++dx)
      PutCell(x + dx, y + dy, GridChar(dx, dy), attr);
  }
  // The shadow is the grid's outline moved one cell right and down; its row and column meet at (x
  // + 49, y + 17).
  FillRun(x + 1, y + 17, 49, ' ', 1, 0x00);
  FillRun(x + 49, y + 1, 17, ' ', 0, 0x00);
}

void DrawTile(int16_t x, int16_t y, Tile tile) {
  PutCell(x - 1, y, BlockChar, tile.Colour + 8);
  // Needs a real tile, as Symbol 0 would come out as '@'. Symbol 3 with Colour 2 gives a white C
  // on colour 2 (attribute 47) between blocks in the bright shade, 10.
  PutCell(x, y, 'A' + tile.Symbol - 1, tile.Colour * 16 + 15);
  PutCell(x + 1, y, BlockChar, tile.Colour + 8);
}

void ClearBoardCells(int16_t attr) {
  for (int16_t column = 1; column <= BoardColumns; ++column) {
    for (int16_t row = 1; row <= BoardRows; ++row) {
      FillRun(CellCentreX(column) - 1, CellCentreY(row), 3, ' ', 1, attr);
    }
  }
}

void ShowScore() {
  ShowNumber(ScoreFieldX(), ScoreFieldY(), Game.Score);
}

void ShowTilesLeft() {
  // Piece is the next tile to place, so this gives 72 at Piece 1 and 0 at 73; call it after Piece
  // has moved.
  ShowNumber(TilesLeftFieldX(), TilesLeftFieldY(), AllPlaced - Game.Piece);
}

void ShowStartScore() {
  WriteText(ScoreFieldX(), ScoreFieldY(), Layout.ValueAttr, "0  ");
}

// A literal that does not look at Game, so it must agree with TileCount.
void ShowStartTilesLeft() {
  WriteText(TilesLeftFieldX(), TilesLeftFieldY(), Layout.ValueAttr, "72 ");
}

KeyCode KeyBoxLabelAt(int16_t x, int16_t y) {
  const int16_t k = y - Layout.KeysY;
  const int16_t dx = x - (Layout.KeysX + 1);
  // The range of k is checked before it indexes KeyLabels.
  if (k < 1 || k > 7 || dx < 0) return 0;
  if (static_cast<size_t>(dx) >= KeyLabels[k - 1].size()) return 0;
  // Relies on the codes of F1 to F7 being consecutive.
  return static_cast<KeyCode>(Key::F1 + k - 1);
}
