// cursor.cpp - the board cursor frame and the keys that move it
#include "play/cursor.h"

#include "play/layout.h"
#include "play/play_screen.h"
#include "rules/game_state.h"
#include "screen/drawing.h"

namespace {

// The frame's top-left corner lies on the grid lines left of and above the cell.
int16_t FrameLeft(int16_t column) {
  return 4 * column + Layout.BoardX - 4;
}
int16_t FrameTop(int16_t row) {
  return 2 * row + Layout.BoardY - 2;
}

struct Step {
  KeyCode Code;
  int16_t Dc, Dr;
};

constexpr Step MovementKeys[] = {
    {Key::Home, -1, -1}, {Key::Up, 0, -1},  {Key::PgUp, 1, -1}, {Key::Left, -1, 0},
    {Key::Right, 1, 0},  {Key::End, -1, 1}, {Key::Down, 0, 1},  {Key::PgDn, 1, 1},
};

int16_t Wrap(int16_t value, int16_t most) {
  if (value < 1) return most;
  if (value > most) return 1;
  return value;
}

struct BoardCell {
  int16_t Column, Row;  // 0, 0 for none
};

// The board cell a click's screen cell lies in; none on the grid's lines.
BoardCell BoardCellAt(const ClickedCell& click) {
  const int16_t dx = click.X - (Layout.BoardX + 1);
  const int16_t dy = click.Y - (Layout.BoardY + 1);
  if (dx < 0 || dy < 0 || dy % 2 != 0 || dx % 4 == 3) return {0, 0};
  const int16_t column = dx / 4 + 1, row = dy / 2 + 1;
  if (column > BoardColumns || row > BoardRows) return {0, 0};
  return {column, row};
}

}  // namespace

void SaveUnderCursor(int16_t column, int16_t row) {
  const int16_t x0 = FrameLeft(column), y0 = FrameTop(row);
  for (int16_t i = 0; i <= 1; ++i) {
    for (int16_t j = 0; j <= 4; ++j) {
      Cursor.CursorSave[i][j] = {ReadCellChar(x0 + j, y0 + 2 * i),
                                 ReadCellAttr(x0 + j, y0 + 2 * i)};
    }
  }
}

void RestoreUnderCursor(int16_t column, int16_t row) {
  const int16_t x0 = FrameLeft(column), y0 = FrameTop(row);
  for (int16_t i = 0; i <= 1; ++i) {
    for (int16_t j = 0; j <= 4; ++j) {
      const SavedCell& saved = Cursor.CursorSave[i][j];
      PutCell(x0 + j, y0 + 2 * i, saved.Char, saved.Attr);
    }
  }
  // The side cells are not saved: on the cell's line they are always the
  // grid's vertical rule.
  PutCell(x0, y0 + 1, 0xB3, Layout.BoardAttr);
  PutCell(x0 + 4, y0 + 1, 0xB3, Layout.BoardAttr);
}

void DrawCursor(int16_t column, int16_t row, int16_t attribute) {
  const int16_t x0 = FrameLeft(column), y0 = FrameTop(row);
  PutCell(x0, y0, 0xC9, attribute);                // ╔
  FillRun(x0 + 1, y0, 3, 0xCD, 1, attribute);      // ═
  PutCell(x0 + 4, y0, 0xBB, attribute);            // ╗
  PutCell(x0, y0 + 1, 0xBA, attribute);            // ║
  PutCell(x0 + 4, y0 + 1, 0xBA, attribute);        // ║
  PutCell(x0, y0 + 2, 0xC8, attribute);            // ╚
  FillRun(x0 + 1, y0 + 2, 3, 0xCD, 1, attribute);  // ═
  PutCell(x0 + 4, y0 + 2, 0xBC, attribute);        // ╝
}

CellChoice SelectCell() {
  SaveUnderCursor(Cursor.CursorCol, Cursor.CursorRow);
  DrawCursor(Cursor.CursorCol, Cursor.CursorRow, Layout.CursorAttr);
  const OneKey key = ReadKeyAsOne();
  KeyCode code = key.Code;
  int16_t dc = 0, dr = 0;
  for (const Step& step : MovementKeys) {
    if (step.Code == code) {
      dc = step.Dc;
      dr = step.Dr;
    }
  }
  if (key.Click.Valid) {
    const KeyCode label = KeyBoxLabelAt(key.Click.X, key.Click.Y);
    if (label != 0) code = label;
    // A click on a board cell moves the cursor there; a click on the cell
    // the cursor stands on asks to place the tile, as Enter does.
    const BoardCell clicked = BoardCellAt(key.Click);
    if (clicked.Column != 0) {
      if (clicked.Column == Cursor.CursorCol && clicked.Row == Cursor.CursorRow) {
        code = Key::Enter;
      } else {
        dc = static_cast<int16_t>(clicked.Column - Cursor.CursorCol);
        dr = static_cast<int16_t>(clicked.Row - Cursor.CursorRow);
      }
    }
  }
  RestoreUnderCursor(Cursor.CursorCol, Cursor.CursorRow);
  Cursor.CursorCol = Wrap(static_cast<int16_t>(Cursor.CursorCol + dc), BoardColumns);
  Cursor.CursorRow = Wrap(static_cast<int16_t>(Cursor.CursorRow + dr), BoardRows);
  return {code, code == Key::Enter || code == Key::Space};
}
