// whole_game_test.cpp - complete games played through the memory backend
#include <string>

#include "app/flags.h"
#include "app/program.h"
#include "files/score_file.h"
#include "play/cursor.h"
#include "rules/game_state.h"
#include "rules/placement.h"
#include "screen/drawing.h"
#include "test_support.h"

namespace {

// A player who at every key wait reads the screen and answers: walks the
// frame to the first cell where the tile fits and places it, closes the
// game-over box, types a name, and declines another game.
struct Bot {
  std::string Ending;
  int Placed = 0;
  int ScoreChecked = 0;
} Player;

bool ScreenShows(int x, int y, const std::string& text) {
  return CellText(x, x + static_cast<int>(text.size()) - 1, y) == text;
}

void PlayLikeAPlayer(MemoryBackend& keys) {
  if (keys.KeyWaiting() || keys.KeysLeft() > 0) return;
  if (ScreenShows(35, 9, "Game Over!")) {
    Player.Ending = CellText(33, 46, 11);
    keys.Type({'x'});
  } else if (ScreenShows(26, 11, "Enter your name:")) {
    keys.TypeText("Bot\r");
  } else if (ScreenShows(31, 6, "TESSARIN High Scores")) {
    keys.Type({' '});
  } else if (ScreenShows(34, 8, "Play again? (Y/N)")) {
    keys.Type({'n'});
  } else {
    // Every score shown so far is the sum of the gains of the moves made.
    int sum = 0;
    for (int k = 1; k < Game.Piece; ++k) {
      ++Player.ScoreChecked;
      EXPECT_EQ(Game.History.ScoreBefore[k], sum);
      Tile saved = Game.Board[Game.History.PlacedColumn[k]][Game.History.PlacedRow[k]];
      EXPECT_EQ(saved, Game.History.PlacedTile[k]);
      sum = k + 1 < Game.Piece ? Game.History.ScoreBefore[k + 1] : Game.Score;
    }
    for (int16_t column = 1; column <= 12; ++column) {
      for (int16_t row = 1; row <= 8; ++row) {
        if (!IsLegalPlacement(column, row, Game.Piece)) continue;
        for (int i = 0; i < (column - Cursor.CursorCol + 12) % 12; ++i)
          keys.TypeExtended(0x4D);
        for (int i = 0; i < (row - Cursor.CursorRow + 8) % 8; ++i)
          keys.TypeExtended(0x50);
        keys.Type({13});
        ++Player.Placed;
        return;
      }
    }
    ADD_FAILURE() << "asked for a key with no legal cell";
  }
}

class WholeGame : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    WriteStartFiles();
    Player = Bot{};
    Keys.OnKeyWait = PlayLikeAPlayer;
  }
};

TEST_F(WholeGame, FromTheFirstTileToTheGameOverBox) {
  for (uint64_t clock : {1u, 2u, 3u}) {
    SCOPED_TRACE(clock);
    ResetProgramState();
    InitConsole();
    WriteFileBytes("tessarin.scr", UniformTable("nobody", "0"));
    Player = Bot{};
    Keys.Clock = clock;
    EXPECT_EQ(ProgramEntry(), 0);
    ASSERT_TRUE(Player.Ending == "No more tiles." || Player.Ending == "No more moves.")
        << Player.Ending;
    EXPECT_EQ(Player.Ending == "No more tiles.", Game.Piece == 73);
    EXPECT_EQ(Player.Placed, Game.Piece - 1);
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
