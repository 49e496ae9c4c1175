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

// Carries out one move at the cursor's cell, or undoes the latest one. The rules code changes Game
// first, and the drawing that follows reads the changed state, which is why the score and
// tiles-left fields are redrawn without being passed a value.
void PlaceTile() {
  const int16_t column = Cursor.CursorCol;
  const int16_t row = Cursor.CursorRow;
  if (!IsLegalPlacement(column, row, Game.Piece)) {
    if (Flags.SoundOn) PlayCue(Buzz);
    return;
  }
  const Tile placed = RecordPlacement(column, row);
  ShowScore();
  DrawTile(CellCentreX(column), CellCentreY(row), placed);
  if (Flags.SoundOn) PlayCue(Chime);
  ShowTilesLeft();
}

void TakeBack() {
  const int16_t piece = UndoLatestPlacement();
  if (piece == 0) return;
  // Undoing leaves the history entry in place, so the vacated cell can still be looked up;
  // Deck[piece] already holds the face again.
  const int16_t column = Game.History.PlacedColumn[piece];
  const int16_t row = Game.History.PlacedRow[piece];
  DrawTile(PieceSlotX(), PieceSlotY(), Game.Deck[piece]);
  FillRun(CellCentreX(column) - 1, CellCentreY(row), 3, ' ', 1, 0x7F);
  ShowTilesLeft();
  ShowScore();
}
