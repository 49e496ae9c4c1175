// turn_loop_test.cpp - one pass a key, the end of a game and the end of an episode
#include <vector>

#include "app/program.h"
#include "common/flags.h"
#include "common/random.h"
#include "files/score_file.h"
#include "play/cursor.h"
#include "play/layout.h"
#include "rules/game_state.h"
#include "rules/placement.h"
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

TEST_F(TurnLoop, LeavingFromTheTerminalsNoticeEndsAsAConfirmedQuit) {
  struct Case {
    const char* Where;
    std::vector<int> Before;  // the keys that open the place the player leaves from
  };
  const std::vector<Case> cases = {
      {"the board", {}},
      {"the quit question", {27}},
      {"the help", {0, 0x3B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Where);
    ResetProgramState();
    for (int code : c.Before)
      Keys.Type({code});
    Keys.Type({ConsoleBackend::EndGame});
    EXPECT_EQ(ProgramEntry(), 0);
    EXPECT_EQ(ScreenRow(1).substr(0, 9), "Goodbye! ");
    EXPECT_EQ(ScreenRow(2), std::string(80, ' '));
    EXPECT_TRUE(Flags.ScoresSaved);
    EXPECT_EQ(Keys.KeysLeft(), 0u);
  }
}

// The game-over box as it stands at its key wait: its double frame and
// fill in white on red, its shadow, and the reason the game ended.
void ExpectGameOverBox(const std::string& reason) {
  EXPECT_EQ(CellText(30, 49, 7), "\xC9" + std::string(18, '\xCD') + "\xBB");
  for (int y = 8; y <= 12; ++y)
    EXPECT_EQ(CellText(30, 30, y) + CellText(49, 49, y), "\xBA\xBA") << "line " << y;
  EXPECT_EQ(CellText(30, 49, 13), "\xC8" + std::string(18, '\xCD') + "\xBC");
  EXPECT_EQ(CellText(31, 48, 10), std::string(18, ' '));
  EXPECT_EQ(CellText(35, 44, 9), "Game Over!");
  EXPECT_EQ(CellText(33, 46, 11), reason);
  for (int y = 7; y <= 13; ++y) {
    for (int x = 30; x <= 49; ++x)
      EXPECT_EQ(AttrAt(x, y), 0x4F) << x << "," << y;
  }
  for (int y = 8; y <= 14; ++y)
    EXPECT_EQ(AttrAt(50, y), 0x07) << "shadow at line " << y;
  for (int x = 31; x <= 50; ++x)
    EXPECT_EQ(AttrAt(x, 14), 0x07) << "shadow at column " << x;
  EXPECT_EQ(AttrAt(50, 7), 0x7F);  // the board cells beside the shadow's ends
  EXPECT_EQ(AttrAt(30, 14), 0x7F);
}

// Both ends of a game, reached by changing the game at the first key wait:
// the piece slot shows "Out" or the tile that fits nowhere, the box says
// why, and any key closes it; a function key's scan code is then the first
// key of the name field. The episode ends on a screen blank in the output
// colour, which the name field left white.
TEST_F(TurnLoop, AGameEndsWithTheSlotAndTheGameOverBox) {
  struct Case {
    const char* What;
    bool AllPlaced;  // else no cell is left for the tile
    int16_t Score;
    const char* Reason;
    const char* Name;  // at rank 1 afterwards
    uint8_t BlankAttr;
  };
  const Case cases[] = {
      {"all placed", true, 0, "No more tiles.", "nobody", 0x07},
      {"no more moves", false, 40, "No more moves.", ";Ann", 0x0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ResetProgramState();
    Keys.Type({'x'});  // the last pass
    if (c.AllPlaced) {
      Keys.Type({'x', 'n'});
    } else {
      Keys.TypeExtended(Key::F1);  // closes the box on its 0
      Keys.TypeText("Ann\r");
      Keys.Type({'x', 'n'});
    }
    int waits = 0, boxes = 0;
    Tile slotTile{};
    Keys.OnKeyWait = [&](MemoryBackend&) {
      if (++waits == 1) {
        Game.Score = c.Score;
        if (c.AllPlaced) {
          Game.Piece = 73;
        } else {
          for (int16_t column = 1; column <= 12; ++column) {
            for (int16_t row = 1; row <= 8; ++row)
              Game.Board[column][row] = {7, 7};
          }
          slotTile = Game.Deck[Game.Piece];
        }
        FillRun(PieceSlotX() - 1, PieceSlotY(), 3, '?', 1, 0x07);  // only the end draws it now
        return;
      }
      if (CellText(35, 44, 9) != "Game Over!") return;
      ++boxes;
      ExpectGameOverBox(c.Reason);
      if (c.AllPlaced) {
        EXPECT_EQ(CellText(17, 19, 5), "Out");
        EXPECT_EQ(AttrAt(17, 5), 0x70);
        EXPECT_EQ(AttrAt(19, 5), 0x70);
      } else {
        EXPECT_EQ(CellText(17, 19, 5),
                  "\xDB" + std::string(1, static_cast<char>('A' + slotTile.Symbol - 1)) + "\xDB");
        EXPECT_EQ(AttrAt(17, 5), slotTile.Colour + 8);
        EXPECT_EQ(AttrAt(18, 5), slotTile.Colour * 16 + 15);
      }
    };
    RunGame();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(HighScoreTable.Entries[1].Name.View(), c.Name);
    EXPECT_EQ(Keys.KeysLeft(), 0u);
    TextScreen blank;
    for (int i = 0; i < ScreenCells; ++i) {
      blank.Bytes[2 * i] = ' ';
      blank.Bytes[2 * i + 1] = c.BlankAttr;
    }
    EXPECT_TRUE(SameScreen(blank));
  }
}

// A tile that fits one cell alone still has a move: the game goes on.
TEST_F(TurnLoop, ATileThatFitsOneCellAloneKeepsTheGameGoing) {
  Keys.Type({'x'});
  Keys.Type({'x'});
  Keys.Type({27, 'y'});
  int waits = 0;
  bool over = false;
  Keys.OnKeyWait = [&](MemoryBackend&) {
    if (++waits == 1) {
      // Every cell but the last holds the current tile: only the last fits it.
      for (int16_t column = 1; column <= 12; ++column) {
        for (int16_t row = 1; row <= 8; ++row)
          Game.Board[column][row] = Game.Deck[Game.Piece];
      }
      Game.Board[12][8] = {};
      ASSERT_EQ(CountLegalMoves(), 1);
    }
    if (CellText(35, 44, 9) == "Game Over!") over = true;
  };
  RunGame();
  EXPECT_FALSE(over);
  EXPECT_EQ(Keys.KeysLeft(), 0u);
}

// Each episode deals from the clock as it stands at its start.
TEST_F(TurnLoop, EachEpisodeDealsFromTheClock) {
  for (const uint64_t clock : {5u, 6u}) {
    SCOPED_TRACE(testing::Message() << "clock " << clock);
    Keys.Clock = clock;
    std::vector<Tile> dealt;
    Keys.OnKeyWait = [&](MemoryBackend&) {
      if (dealt.empty()) dealt.assign(std::begin(Game.Deck), std::end(Game.Deck));
    };
    Keys.Type({27, 'y'});
    RunGame();
    SeedRandom(Keys.Clock);
    ResetGame();
    EXPECT_EQ(dealt, std::vector<Tile>(std::begin(Game.Deck), std::end(Game.Deck)));
  }
}

// Every episode starts as the first did, whatever the one before it left:
// sound cues on, and the cursor on column 6, row 4.
TEST_F(TurnLoop, EveryEpisodeStartsWithSoundOnAndTheCursorOnSixFour) {
  struct Start {
    int16_t Column, Row;
    bool SoundOn;
    std::string Label;
  };
  std::vector<Start> starts;
  bool begun = false;
  Keys.OnKeyWait = [&](MemoryBackend&) {
    if (begun) return;
    begun = true;
    starts.push_back({Cursor.CursorCol, Cursor.CursorRow, Flags.SoundOn, CellText(8, 19, 14)});
  };
  Cursor.CursorCol = 2;
  Cursor.CursorRow = 7;
  Keys.TypeExtended(Key::F2);  // sound off
  Keys.TypeExtended(Key::Right);
  Keys.TypeExtended(Key::Down);
  Keys.Type({27, 'y'});
  RunGame();
  EXPECT_FALSE(Flags.SoundOn);
  EXPECT_EQ(Cursor.CursorCol, 7);
  begun = false;
  Keys.Type({27, 'y'});
  RunGame();
  ASSERT_EQ(starts.size(), 2u);
  for (const Start& start : starts) {
    EXPECT_EQ(start.Column, 6);
    EXPECT_EQ(start.Row, 4);
    EXPECT_TRUE(start.SoundOn);
    EXPECT_EQ(start.Label, "F2 Sound Off");
  }
}

}  // namespace
