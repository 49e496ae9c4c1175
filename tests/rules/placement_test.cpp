// placement_test.cpp - the placement rule, scoring, placing and taking back
#include "rules/placement.h"

#include "app/flags.h"
#include "play/cursor.h"
#include "play/layout.h"
#include "play/play_screen.h"
#include "rules/game_state.h"
#include "test_support.h"

namespace {

class Placement : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartPlayScreen();
  }
  // Puts a face straight on the board, as an earlier placement would have.
  static void Put(int16_t column, int16_t row, Tile face) { Game.Board[column][row] = face; }
};

constexpr Tile None{0, 0};

TEST_F(Placement, RuleAndGainByNeighbours) {
  struct Case {
    const char* What;
    Tile TileFace, Left, Right, Above, Below;
    bool Legal;
    int Gain;
  };
  const Case cases[] = {
      {"no neighbours", {2, 5}, None, None, None, None, true, 0},
      {"a twin, a colour and a symbol", {2, 5}, {2, 5}, None, {4, 5}, {2, 1}, true, 6},
      {"four one-field matches", {1, 1}, {1, 2}, {2, 1}, {1, 3}, {3, 1}, true, 12},
      {"a twin alone", {4, 4}, None, {4, 4}, None, None, true, 2},
      {"two neighbours", {4, 4}, {4, 1}, None, None, {2, 4}, true, 3},
      {"four twins", {5, 2}, {5, 2}, {5, 2}, {5, 2}, {5, 2}, true, 16},
      {"a neighbour sharing nothing, left", {2, 5}, {3, 1}, {2, 5}, None, None, false, 2 + 0},
      {"a neighbour sharing nothing, below", {2, 5}, {2, 2}, None, None, {3, 1}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ResetGame();
    Game.Deck[1] = c.TileFace;
    Put(5, 4, c.Left);
    Put(7, 4, c.Right);
    Put(6, 3, c.Above);
    Put(6, 5, c.Below);
    EXPECT_EQ(IsLegalPlacement(6, 4, 1), c.Legal);
    EXPECT_EQ(PlacementGain(6, 4, 1), c.Gain);
  }
}

TEST_F(Placement, OccupiedCellsAreRefusedAndEdgeCellsSeeAnEmptyRing) {
  Game.Deck[1] = {2, 5};
  Put(3, 3, {2, 5});
  EXPECT_FALSE(IsLegalPlacement(3, 3, 1));
  Put(2, 1, {6, 5});
  EXPECT_TRUE(IsLegalPlacement(1, 1, 1));
  EXPECT_EQ(PlacementGain(1, 1, 1), 1);
  Put(12, 7, {1, 1});  // shares nothing: forbids (12, 8) and (11, 7)
  EXPECT_FALSE(IsLegalPlacement(12, 8, 1));
  EXPECT_TRUE(IsLegalPlacement(1, 8, 1));
  EXPECT_EQ(CountLegalMoves(), 96 - 3 - 3);  // three occupied, three beside (12, 7)
}

TEST_F(Placement, PlacingShowsScoreThenTileThenChimeThenTilesLeft) {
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

TEST_F(Placement, RefusalBuzzesAndChangesNothing) {
  Game.Deck[1] = {2, 5};
  Put(6, 3, {3, 1});
  const GameState before = Game;
  const TextScreen screen = Console.Screen;
  PlaceTile();
  EXPECT_EQ(0, memcmp(&before, &Game, sizeof Game));
  EXPECT_TRUE(SameScreen(screen));
  EXPECT_EQ(Keys.Tones.size(), 80u);
  Flags.SoundOn = false;
  PlaceTile();
  Game.Board[6][3] = None;
  PlaceTile();
  EXPECT_EQ(Keys.Tones.size(), 80u);  // silent with sound off
  EXPECT_EQ(Game.Piece, 2);
}

TEST_F(Placement, TakeBackRestoresBoardDeckScoreAndScreen) {
  Game.Deck[1] = {1, 1};
  Game.Deck[2] = {1, 2};
  PlaceTile();  // (6, 4)
  Cursor.CursorCol = 7;
  DrawTile(PieceSlotX(), PieceSlotY(), 2);  // as the turn loop shows tile 2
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

TEST_F(Placement, TakeBackOnAnEmptyBoardChangesNothing) {
  const GameState before = Game;
  const TextScreen screen = Console.Screen;
  TakeBack();
  EXPECT_EQ(0, memcmp(&before, &Game, sizeof Game));
  EXPECT_TRUE(SameScreen(screen));
  EXPECT_TRUE(Keys.Tones.empty());
}

}  // namespace
