// placement_test.cpp - the placement rule, scoring, and the moves in the game state
#include "rules/placement.h"

#include "rules/game_state.h"
#include "test_support.h"

namespace {

// Checks the placement rule and its score against hand-set neighbours, then a recorded move and
// its undo. ResetGame clears the board and deals, after which a test overwrites Deck[1], the tile
// in turn, and puts faces around the target cell. The rule and gain functions take a column, a row
// and a deck index, while recording and undoing work on Game.Piece.
class Placement : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ResetGame();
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
  // The gains fit one point for each matching symbol or colour, plus 1, 2 or 8 when two, three or
  // four neighbours match. A twin, a colour and a symbol give 2 + 1 + 1 + 2 = 6, and four twins
  // give 8 + 8 = 16.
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
    // The reset deals a new deck, so the tile under test has to be set after it.
    ResetGame();
    Game.Deck[1] = c.TileFace;
    Put(5, 4, c.Left);
    Put(7, 4, c.Right);
    Put(6, 3, c.Above);
    Put(6, 5, c.Below);
    EXPECT_EQ(IsLegalPlacement(6, 4, 1), c.Legal);
    // The gain is worked out even where the placement is refused.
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
  // The cells beside (3, 3) and (2, 1) still count, because those tiles share a field with {2, 5}.
  EXPECT_EQ(CountLegalMoves(), 96 - 3 - 3);  // three occupied, three beside (12, 7)
}

TEST_F(Placement, MovesChangeTheStateAndDrawNothing) {
  Game.Deck[1] = {2, 5};
  Put(4, 2, {2, 5});
  Game.Score = 7;
  const TextScreen screen = Console.Screen;
  EXPECT_EQ(RecordPlacement(5, 2), (Tile{2, 5}));  // the tile to draw
  EXPECT_EQ(Game.Board[5][2], (Tile{2, 5}));
  // The score is saved before the twin at (4, 2) adds its 2 points, which lets the undo return
  // from 9 to 7.
  EXPECT_EQ(Game.History.ScoreBefore[1], 7);
  EXPECT_EQ(Game.Score, 9);
  EXPECT_EQ(Game.History.PlacedTile[1], (Tile{2, 5}));
  EXPECT_EQ(Game.History.PlacedColumn[1], 5);
  EXPECT_EQ(Game.History.PlacedRow[1], 2);
  EXPECT_EQ(Game.Deck[1], None);
  EXPECT_EQ(Game.Piece, 2);
  EXPECT_EQ(UndoLatestPlacement(), 1);
  EXPECT_EQ(Game.Board[5][2], None);
  EXPECT_EQ(Game.Deck[1], (Tile{2, 5}));
  EXPECT_EQ(Game.Piece, 1);
  EXPECT_EQ(Game.Score, 7);
  const GameState emptyBoard = Game;
  // With Piece back at 1 there is no move to undo, although the tile put at (4, 2) is still on the
  // board. The answer is then 0 instead of a piece number.
  EXPECT_EQ(UndoLatestPlacement(), 0);
  EXPECT_EQ(0, memcmp(&emptyBoard, &Game, sizeof Game));
  EXPECT_TRUE(SameScreen(screen));
  EXPECT_EQ(Keys.Shows, 0);
  EXPECT_TRUE(Keys.Tones.empty());
}

}  // namespace
