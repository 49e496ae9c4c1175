// placing_test.cpp - placing a tile and taking it back, as the player sees them
#include "play/placing.h"

#include "common/flags.h"
#include "play/cursor.h"
#include "play/layout.h"
#include "play/play_screen.h"
#include "rules/game_state.h"
#include "rules/placement.h"
#include "screen/sound.h"
#include "test_support.h"

namespace {

class Placing : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartPlayScreen();
  }
  // Puts a face straight on the board, as an earlier placement would have.
  static void Put(int16_t column, int16_t row, Tile face) { Game.Board[column][row] = face; }
};

constexpr Tile None{0, 0};

TEST_F(Placing, ShowsScoreThenTileThenChimeThenTilesLeft) {
  Game.Deck[2] = {2, 5};
  Game.Deck[1] = {2, 5};
  Cursor.CursorCol = 3;
  Cursor.CursorRow = 2;
  PlaceTile();
  Cursor.CursorCol = 4;
  PlaceTile();
  EXPECT_EQ(Game.Piece, 3);
  EXPECT_EQ(Game.Score, 2);
  EXPECT_EQ(Game.Board[4][2], (Tile{2, 5}));
  EXPECT_EQ(Game.Deck[2], None);
  EXPECT_EQ(Game.History.PlacedTile[2], (Tile{2, 5}));
  EXPECT_EQ(Game.History.PlacedColumn[2], 4);
  EXPECT_EQ(Game.History.PlacedRow[2], 2);
  EXPECT_EQ(Game.History.ScoreBefore[2], 0);
  // The screen as it stood when the second chime began.
  ASSERT_GT(Keys.Shows, 8);
  Console.Screen = Keys.Shown;
  EXPECT_EQ(CellText(17, 18, 9), "2 ");
  EXPECT_EQ(CellText(38, 40, 7),
            "\xDB"
            "B\xDB");
  EXPECT_EQ(CellText(17, 19, 7), "71 ");
}

TEST_F(Placing, RefusalBuzzesAndChangesNothing) {
  Game.Deck[1] = {2, 5};
  Put(6, 3, {3, 1});
  const GameState before = Game;
  const TextScreen screen = Console.Screen;
  PlaceTile();
  EXPECT_EQ(0, memcmp(&before, &Game, sizeof Game));
  EXPECT_TRUE(SameScreen(screen));
  EXPECT_EQ(Keys.Tones, TonesOf({Buzz}));
  Flags.SoundOn = false;
  PlaceTile();
  Game.Board[6][3] = None;
  PlaceTile();
  EXPECT_EQ(Keys.Tones, TonesOf({Buzz}));  // silent with sound off
  EXPECT_EQ(Game.Piece, 2);
}

TEST_F(Placing, TakeBackRestoresBoardDeckScoreAndScreen) {
  Game.Deck[1] = {1, 1};
  Game.Deck[2] = {1, 2};
  PlaceTile();  // (6, 4)
  Cursor.CursorCol = 7;
  DrawTile(PieceSlotX(), PieceSlotY(), Game.Deck[2]);  // as the turn loop shows tile 2
  const GameState before = Game;
  const TextScreen screen = Console.Screen;
  PlaceTile();
  ASSERT_EQ(Game.Score, 1);
  TakeBack();
  EXPECT_EQ(Game.Piece, 2);
  EXPECT_EQ(0, memcmp(before.Board, Game.Board, sizeof Game.Board));
  EXPECT_EQ(0, memcmp(before.Deck, Game.Deck, sizeof Game.Deck));
  EXPECT_EQ(Game.Score, 0);
  EXPECT_TRUE(SameScreen(screen));
  // The emptied cell neither forbids nor scores for a later tile.
  Game.Deck[2] = {4, 4};
  EXPECT_TRUE(IsLegalPlacement(8, 4, 2));
  EXPECT_EQ(PlacementGain(8, 4, 2), 0);
}

TEST_F(Placing, TakeBackOnAnEmptyBoardChangesNothing) {
  const GameState before = Game;
  const TextScreen screen = Console.Screen;
  TakeBack();
  EXPECT_EQ(0, memcmp(&before, &Game, sizeof Game));
  EXPECT_TRUE(SameScreen(screen));
  EXPECT_TRUE(Keys.Tones.empty());
}

}  // namespace
