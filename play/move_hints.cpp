// move_hints.cpp - F4: the blinking marks on every cell where the tile fits
#include "play/cursor.h"
#include "play/layout.h"
#include "rules/game_state.h"
#include "rules/placement.h"
#include "screen/drawing.h"

void ShowMoves(int16_t tileNumber) {
  bool noted[BoardColumns + 1][BoardRows + 1] = {};
  for (int16_t column = 1; column <= BoardColumns; ++column) {
    for (int16_t row = 1; row <= BoardRows; ++row) {
      noted[column][row] = IsLegalPlacement(column, row, tileNumber);
    }
  }
  auto markNoted = [&](int16_t ch, int16_t attr) {
    for (int16_t column = 1; column <= BoardColumns; ++column) {
      for (int16_t row = 1; row <= BoardRows; ++row) {
        if (noted[column][row]) PutCell(CellCentreX(column), CellCentreY(row), ch, attr);
      }
    }
  };
  markNoted(0xFE, 0xFF);  // ■, blinking white on light grey
  ReadKeyCode();
  markNoted(' ', 0x7F);
}
