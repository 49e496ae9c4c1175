// whole_game_test.cpp - complete games played through the memory backend
#include <string>
#include <vector>

#include "app/program.h"
#include "common/flags.h"
#include "files/score_file.h"
#include "kit/walk.h"
#include "play/cursor.h"
#include "rules/game_state.h"
#include "rules/placement.h"
#include "screen/drawing.h"
#include "test_support.h"

namespace {

bool ScreenShows(int x, int y, const std::string& text) {
  return CellText(x, x + static_cast<int>(text.size()) - 1, y) == text;
}

// A player who at every key wait reads the screen and answers: walks the
// frame to the first cell where the tile fits and places it, closes the
// game-over box, types a name, and declines another game. Before each move
// it notes what the move should gain, to check the score against later.
struct Bot {
  std::string Ending;
  std::vector<int> Gains;  // of moves 1, 2, ..., as the rule gave them when chosen
  int ScoreChecked = 0;

  void CheckTheMovesMade() {
    ASSERT_EQ(static_cast<int>(Gains.size()), Game.Piece - 1) << "a chosen move was not made";
    int sum = 0;
    for (int k = 1; k < Game.Piece; ++k) {
      ++ScoreChecked;
      EXPECT_EQ(Game.History.ScoreBefore[k], sum) << "move " << k;
      const Tile saved = Game.Board[Game.History.PlacedColumn[k]][Game.History.PlacedRow[k]];
      EXPECT_EQ(saved, Game.History.PlacedTile[k]) << "move " << k;
      sum += Gains[static_cast<size_t>(k - 1)];
    }
    EXPECT_EQ(Game.Score, sum);
  }

  void Answer(MemoryBackend& keys) {
    if (keys.KeyWaiting() || keys.KeysLeft() > 0) return;
    if (ScreenShows(35, 9, "Game Over!")) {
      Ending = CellText(33, 46, 11);
      CheckTheMovesMade();
      keys.Type({'x'});
    } else if (ScreenShows(26, 11, "Enter your name:")) {
      keys.TypeText("Bot\r");
    } else if (ScreenShows(31, 6, "TESSARIN High Scores")) {
      keys.Type({' '});
    } else if (ScreenShows(34, 8, "Play again? (Y/N)")) {
      keys.Type({'n'});
    } else {
      CheckTheMovesMade();
      for (int16_t column = 1; column <= 12; ++column) {
        for (int16_t row = 1; row <= 8; ++row) {
          if (!IsLegalPlacement(column, row, Game.Piece)) continue;
          Gains.push_back(PlacementGain(column, row, Game.Piece));
          TypeWalkTo(keys, column, row);
          keys.Type({13});
          return;
        }
      }
      ADD_FAILURE() << "asked for a key with no legal cell";
    }
  }
};

using WholeGame = GameTest;

TEST_F(WholeGame, FromTheFirstTileToTheGameOverBox) {
  for (uint64_t clock : {1u, 2u, 3u}) {
    SCOPED_TRACE(clock);
    ResetProgramState();
    InitConsole();
    WriteStartFiles();
    Bot player;
    Keys.OnKeyWait = [&player](MemoryBackend& keys) { player.Answer(keys); };
    Keys.Clock = clock;
    EXPECT_EQ(ProgramEntry(), 0);
    ASSERT_TRUE(player.Ending == "No more tiles." || player.Ending == "No more moves.")
        << player.Ending;
    EXPECT_EQ(player.Ending == "No more tiles.", Game.Piece == 73);
    EXPECT_EQ(static_cast<int>(player.Gains.size()), Game.Piece - 1);
    // Each move checked the moves before it, and the game-over box all of them.
    const int moves = Game.Piece - 1;
    EXPECT_EQ(player.ScoreChecked, moves * (moves - 1) / 2 + moves);
    EXPECT_GT(Game.Score, 0);
    // The score went into the table under the name typed, and into the file.
    EXPECT_EQ(HighScoreTable.Entries[1].Name.View(), "Bot");
    EXPECT_EQ(HighScoreTable.Entries[1].Points, Game.Score);
    const std::string file = ReadFileBytes("tessarin.scr");
    ASSERT_EQ(file.size(), 5120u);
    EXPECT_EQ(file.substr(0, 4), std::string("\x03"
                                             "Bot"));
    EXPECT_EQ(ScreenRow(1).substr(0, 8), "Goodbye!");
  }
}

}  // namespace
