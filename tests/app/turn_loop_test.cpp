// turn_loop_test.cpp - one pass a key, the end of a game and the end of an episode
#include <vector>

#include "app/flags.h"
#include "app/program.h"
#include "files/score_file.h"
#include "play/cursor.h"
#include "rules/game_state.h"
#include "screen/drawing.h"
#include "test_support.h"

namespace {

class TurnLoop : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    WriteFileBytes("tessarin.scr", UniformTable("nobody", "0"));
    WriteFileBytes("tessarin.ins", "Line one\r\nLine two\r\n");
  }
};

struct Wait {
  int FrameX, FrameY;  // where the cursor frame's corner stood
  uint8_t Slot;        // the letter in the piece slot
};
// At every key wait: where the frame is, and what the piece slot shows;
// then the slot is spoiled, so that only a new pass can draw it again.
void NoteWait(MemoryBackend& keys, std::vector<Wait>& waits) {
  if (keys.KeyWaiting()) return;  // the second code of the same key
  for (int y = 4; y <= 18; y += 2) {
    for (int x = 25; x <= 69; x += 4) {
      if (ReadCellChar(x, y) == 0xC9 && ReadCellAttr(x, y) == 0x7E) {
        waits.push_back({x, y, ReadCellChar(18, 5)});
      }
    }
  }
  PutCell(18, 5, '?', 0x07);
}

TEST_F(TurnLoop, EveryKeyMakesOnePassThatRedrawsTheSlotAndTheFrame) {
  std::vector<Wait> waits;
  Keys.OnKeyWait = [&waits](MemoryBackend& keys) { NoteWait(keys, waits); };
  Keys.TypeExtended(0x4D);  // Right
  Keys.Type({'x'});         // a key that does nothing
  Keys.TypeExtended(0x4B);  // Left
  Keys.Type({27, 'N'});     // Esc, and no, the game goes on
  Keys.Type({'A', 'y'});    // typed A asks the same question
  RunGame();
  ASSERT_EQ(waits.size(), 5u);
  const int expectedX[] = {45, 49, 49, 45, 45};
  for (size_t i = 0; i < waits.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(waits[i].FrameX, expectedX[i]);
    EXPECT_EQ(waits[i].FrameY, 10);
    EXPECT_EQ(waits[i].Slot, 'A' + Game.Deck[1].Symbol - 1);
  }
  // The episode ends on a blank screen with the underline cursor.
  EXPECT_EQ(ScreenRow(1), std::string(80, ' '));
  EXPECT_EQ(Console.CursorFirstLine, 6);
  EXPECT_EQ(Console.CursorLastLine, 7);
  EXPECT_EQ(Keys.KeysLeft(), 0u);
}

TEST_F(TurnLoop, PlaceRequestOnAnOccupiedCellKeepsTheSameTile) {
  Keys.Type({13, 13});  // place tile 1, then try the same cell again
  Keys.Type({'A', 'Y'});
  RunGame();
  EXPECT_EQ(Game.Piece, 2);
  EXPECT_EQ(Game.Board[6][4], Game.History.PlacedTile[1]);
}

TEST_F(TurnLoop, WholeProgramEndsWithGoodbyeAndSavesTheTable) {
  Keys.Type({27, 'Y'});
  EXPECT_EQ(ProgramEntry(), 0);
  EXPECT_EQ(ScreenRow(1).substr(0, 9), "Goodbye! ");
  EXPECT_TRUE(Flags.ScoresSaved);
  EXPECT_EQ(ReadFileBytes("tessarin.scr").size(), 5120u);
  EXPECT_EQ(ScreenRow(2), std::string(80, ' '));
  EXPECT_EQ(Keys.Closes, 1);
}

}  // namespace
