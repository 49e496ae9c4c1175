// placing.cpp - placing a tile and taking it back, with their drawing and cues
#include "play/placing.h"

#include <cstdint>

#include "common/flags.h"
#include "play/cursor.h"
#include "play/layout.h"
#include "play/play_screen.h"
#include "rules/game_state.h"
#include "rules/placement.h"
#include "screen/drawing.h"
#include "screen/sound.h"

void PlaceTile() {
  const int16_t column = Cursor.CursorCol;
  const int16_t row = Cursor.CursorRow;
  const int16_t piece = Game.Piece;
  if (!IsLegalPlacement(column, row, piece)) {
    if (Flags.SoundOn) PlayCue(Buzz);
    return;
  }
  PutTileOnBoard(column, row);
  ShowScore();
  DrawTile(CellCentreX(column), CellCentreY(row), piece);
  if (Flags.SoundOn) PlayCue(Chime);
  RecordPlacement(column, row);
  ShowTilesLeft();
}

void TakeBack() {
  const int16_t piece = UndoLatestPlacement();
  if (piece == 0) return;
  const int16_t column = Game.History.PlacedColumn[piece];
  const int16_t row = Game.History.PlacedRow[piece];
  DrawTile(PieceSlotX(), PieceSlotY(), piece);
  FillRun(CellCentreX(column) - 1, CellCentreY(row), 3, ' ', 1, 0x7F);
  ShowTilesLeft();
  ShowScore();
}
