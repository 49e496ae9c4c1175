// play_screen_test.cpp - the play screen to the cell, tile glyphs and value fields
#include "play/play_screen.h"

#include "play/layout.h"
#include "rules/game_state.h"
#include "screen/drawing.h"
#include "test_support.h"

namespace {

using PlayScreen = GameTest;

// Compares what the drawing calls leave in the console with a stored screen or with single cells.
// Each test starts from StartPlayScreen, since the later calls overwrite only parts of that
// picture. The value fields read their numbers from Game, so a test sets the state first and then
// asks for the field.
TEST_F(PlayScreen, DrawnScreenMatchesTheLayoutCellForCell) {
  StartPlayScreen();
  ExpectScreen(LoadGolden("play_screen.golden"));
  EXPECT_EQ(Console.CursorX, 1);
  EXPECT_EQ(Console.CursorY, 1);
}

TEST_F(PlayScreen, TileGlyphIsALetterBetweenTwoBrightBlocks) {
  StartPlayScreen();
  DrawTile(CellCentreX(12), CellCentreY(8), {3, 4});
  EXPECT_EQ(CellText(70, 72, 19),
            "\xDB"
            "C\xDB");
  // Colour 4 gives the blocks 0x0C, which is 8 + 4, and the letter 0x4F, bright white on that
  // colour. Symbol 3 picks the letter C.
  EXPECT_EQ(AttrAt(70, 19), 0x0C);
  EXPECT_EQ(AttrAt(71, 19), 0x4F);
  EXPECT_EQ(AttrAt(72, 19), 0x0C);
  DrawTile(CellCentreX(1), CellCentreY(1), {6, 6});
  EXPECT_EQ(CellText(26, 28, 5),
            "\xDB"
            "F\xDB");
  EXPECT_EQ(AttrAt(26, 5), 0x0E);
  EXPECT_EQ(AttrAt(27, 5), 0x6F);
}

TEST_F(PlayScreen, ValueFieldsEndInABlankThatCoversAShorterNumber) {
  StartPlayScreen();
  Game.Score = 10;
  ShowScore();
  EXPECT_EQ(CellText(17, 20, 9), "10  ");
  Game.Score = 9;
  ShowScore();
  EXPECT_EQ(CellText(17, 20, 9), "9   ");
  // The mark at column 19 survives because a one-digit number and its blank reach only column 18.
  PutCell(19, 9, '#', 0x7F);
  Game.Score = 7;
  ShowScore();
  EXPECT_EQ(CellText(17, 19, 9), "7 #");
  // The field shows 73 - Piece, so 64 leaves 9 and 73 leaves 0.
  Game.Piece = 64;
  ShowTilesLeft();
  EXPECT_EQ(CellText(17, 19, 7), "9  ");
  Game.Piece = 73;
  ShowTilesLeft();
  EXPECT_EQ(CellText(17, 18, 7), "0 ");
  ShowStartScore();
  ShowStartTilesLeft();
  EXPECT_EQ(CellText(17, 19, 9), "0  ");
  EXPECT_EQ(CellText(17, 19, 7), "72 ");
  EXPECT_EQ(AttrAt(19, 7), 0x7F);
}

TEST_F(PlayScreen, ClearingTheCellsLeavesTheGridLines) {
  StartPlayScreen();
  for (int16_t n = 1; n <= 12; ++n)
    DrawTile(CellCentreX(n), CellCentreY(n % 8 + 1), Game.Deck[n]);
  ClearBoardCells(0x7F);
  ExpectScreen(LoadGolden("play_screen.golden"));
}

}  // namespace
