// game_state_test.cpp - a new game and its deal
#include "rules/game_state.h"

#include <map>

#include "common/random.h"
#include "rules/placement.h"
#include "test_support.h"

namespace {

using GameStateTest = GameTest;

// Checks that a new game starts empty with a complete deck, and that the random seed alone decides
// the deal. The tests seed from Keys.Clock, dirty or copy the shared Game, then reset or deal and
// compare. The tally is keyed by symbol and colour, so it ignores the order of the deck.
std::map<std::pair<int, int>, int> CountFaces() {
  std::map<std::pair<int, int>, int> counts;
  for (int n = 1; n <= TileCount; ++n)
    ++counts[{Game.Deck[n].Symbol, Game.Deck[n].Colour}];
  return counts;
}

TEST_F(GameStateTest, ResetGivesAnEmptyBoardAndAFullDealOfPairs) {
  Keys.Clock = 7;
  SeedRandom(Keys.Clock);
  Game.Board[0][0] = {3, 3};  // leftovers of an earlier game, even in the ring
  Game.Board[5][5] = {2, 2};
  Game.Piece = 40;
  Game.Score = 99;
  ResetGame();
  EXPECT_EQ(Game.Piece, 1);
  EXPECT_EQ(Game.Score, 0);
  for (auto& column : Game.Board) {
    for (const Tile& cell : column)
      EXPECT_EQ(cell, NoTile);
  }
  const auto counts = CountFaces();
  // Six symbols in six colours make 36 faces, and two of each fill the deck of 72.
  ASSERT_EQ(counts.size(), 36u);
  for (const auto& [face, count] : counts) {
    EXPECT_GE(face.first, 1);
    EXPECT_LE(face.first, 6);
    EXPECT_GE(face.second, 1);
    EXPECT_LE(face.second, 6);
    EXPECT_EQ(count, 2);
  }
  // With no neighbours to object, all 12 * 8 cells are open; the ring around them is not counted.
  EXPECT_EQ(CountLegalMoves(), 96);
}

TEST_F(GameStateTest, TwoGamesInARowAreDealtDifferentlyAndASeedReplaysADeal) {
  Keys.Clock = 1234;
  SeedRandom(Keys.Clock);
  ResetGame();
  Tile first[TileCount + 1];
  std::copy(std::begin(Game.Deck), std::end(Game.Deck), first);
  // Without a new seed the random sequence runs on, so this deal differs from the first.
  ResetGame();
  EXPECT_FALSE(std::equal(std::begin(first), std::end(first), std::begin(Game.Deck)));
  SeedRandom(Keys.Clock);
  ResetGame();
  EXPECT_TRUE(std::equal(std::begin(first), std::end(first), std::begin(Game.Deck)));
}

TEST_F(GameStateTest, DealClearsTheHistoryButNotTheScoresBefore) {
  Keys.Clock = 5;
  SeedRandom(Keys.Clock);
  Game.History.PlacedTile[9] = {1, 1};
  Game.History.PlacedColumn[9] = 4;
  Game.History.PlacedRow[9] = 2;
  Game.History.ScoreBefore[9] = 17;
  DealDeck();
  EXPECT_EQ(Game.History.PlacedTile[9], NoTile);
  EXPECT_EQ(Game.History.PlacedColumn[9], 0);
  EXPECT_EQ(Game.History.PlacedRow[9], 0);
  // A stale score does no harm, as a placement stores its own before an undo reads it.
  EXPECT_EQ(Game.History.ScoreBefore[9], 17);
}

}  // namespace
