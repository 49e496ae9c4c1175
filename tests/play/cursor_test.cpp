// cursor_test.cpp - the board cursor's keys, its frame over the grid, and the hints
#include "play/cursor.h"

#include "app/program.h"
#include "common/flags.h"
#include "play/layout.h"
#include "rules/game_state.h"
#include "screen/drawing.h"
#include "test_support.h"

namespace {

// Checks how keys and mouse clicks steer the board cursor. The fixture draws the play screen, and
// the tests queue keys or clicks in Keys before they call, since SelectCell and ShowMoves wait for
// input. MoveFrom sets the shared Cursor and takes one choice through SelectCell, which may move
// that cursor and returns the key with a request to place or not. What is on screen during a wait
// is gone afterwards, so it is examined from the OnKeyWait hook. The RunGame tests write their
// start files first and check the state the game ends in.
class BoardCursor : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartPlayScreen();
  }
  CellChoice MoveFrom(int16_t column, int16_t row) {
    Cursor.CursorCol = column;
    Cursor.CursorRow = row;
    return SelectCell();
  }
};

TEST_F(BoardCursor, KeysMoveAndWrapEachAxisOnItsOwn) {
  struct Case {
    int Code;
    bool Extended;
    int16_t FromCol, FromRow, ToCol, ToRow;
  };
  // Home from (1, 1) steps back on both axes and lands on (12, 8), while PgUp from (5, 1) wraps
  // the row alone and gives (6, 8). The typed capitals move because 'H', 'G' and 'Q' have the same
  // values as the scan codes of Up, Home and PgDn; 'h' matches none and stays put.
  const Case cases[] = {
      {Key::Right, true, 12, 3, 1, 3}, {Key::Left, true, 1, 3, 12, 3},
      {Key::Up, true, 5, 1, 5, 8},     {Key::Down, true, 5, 8, 5, 1},
      {Key::Home, true, 1, 1, 12, 8},  {Key::PgDn, true, 12, 8, 1, 1},
      {Key::PgUp, true, 5, 1, 6, 8},   {Key::End, true, 1, 4, 12, 5},
      {'H', false, 3, 3, 3, 2},        {'G', false, 3, 3, 2, 2},
      {'Q', false, 3, 3, 4, 4},        {'h', false, 3, 3, 3, 3},
      {'5', false, 3, 3, 3, 3},        {0x52, true, 3, 3, 3, 3} /* Insert */,
      {';', false, 3, 3, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "code " << c.Code << " from " << c.FromCol << "," << c.FromRow);
    // An extended key arrives as 0 and then its code, a typed character as the code alone.
    if (c.Extended) {
      Keys.TypeExtended(c.Code);
    } else {
      Keys.Type({c.Code});
    }
    const CellChoice choice = MoveFrom(c.FromCol, c.FromRow);
    EXPECT_EQ(Cursor.CursorCol, c.ToCol);
    EXPECT_EQ(Cursor.CursorRow, c.ToRow);
    EXPECT_EQ(choice.Key, c.Code);
    EXPECT_FALSE(choice.PlaceRequested);
    // Nothing may be left of an extended pair, or its second half would be read as the next key.
    EXPECT_FALSE(Keys.KeyWaiting());
  }
}

TEST_F(BoardCursor, EnterSpaceAndEscAreTakenAsTheyArrive) {
  // The three keys are queued at once, and each MoveFrom below takes one of them.
  Keys.Type({13, 32, 27});
  EXPECT_TRUE(MoveFrom(4, 4).PlaceRequested);
  const CellChoice space = MoveFrom(4, 4);
  EXPECT_TRUE(space.PlaceRequested);
  EXPECT_EQ(space.Key, ' ');
  const CellChoice esc = MoveFrom(4, 4);
  EXPECT_FALSE(esc.PlaceRequested);
  EXPECT_EQ(esc.Key, Key::Esc);  // for the command table, which quits on it
  EXPECT_EQ(Cursor.CursorCol, 4);
  // Of two keys typed ahead the first is dropped.
  Keys.TypeAhead({13, 'P'});
  // 'P' has the value of Down's scan code, so the row goes from 4 to 5 and the Enter before it
  // places nothing.
  EXPECT_FALSE(MoveFrom(4, 4).PlaceRequested);
  EXPECT_EQ(Cursor.CursorRow, 5);
}

void ExpectFrameAtSixFour(MemoryBackend&) {
  EXPECT_EQ(CellText(45, 49, 10), "\xC9\xCD\xCD\xCD\xBB");
  EXPECT_EQ(CellText(45, 45, 11) + CellText(49, 49, 11), "\xBA\xBA");
  EXPECT_EQ(CellText(45, 49, 12), "\xC8\xCD\xCD\xCD\xBC");
  for (int x = 45; x <= 49; ++x)
    EXPECT_EQ(AttrAt(x, 10), 0x7E);
}

TEST_F(BoardCursor, FrameShowsOnlyDuringTheWaitAndLeavesTheGridWhole) {
  const GoldenScreen golden = LoadGolden("play_screen.golden");
  Keys.OnKeyWait = ExpectFrameAtSixFour;
  Keys.TypeExtended(Key::Right);
  SelectCell();
  // The hook expects the frame at (6, 4) and would fail for the moves that follow.
  Keys.OnKeyWait = nullptr;
  ExpectScreen(golden);
  // Round the whole board, over every junction of the grid and its edges.
  for (int i = 0; i < 96 + 12; ++i)
    Keys.TypeExtended(i % 9 == 8 ? Key::PgDn : Key::Right);
  // Eight Rights and a PgDn advance nine columns and one row, so the 12 groups of nine keys pass
  // through all eight rows and wrap on both axes.
  for (int i = 0; i < 96 + 12; ++i)
    SelectCell();
  ExpectScreen(golden);
}

// The cells marked as legal on the screen.
int MarksShown() {
  int marks = 0;
  for (int16_t column = 1; column <= 12; ++column) {
    for (int16_t row = 1; row <= 8; ++row) {
      const int x = CellCentreX(column), y = CellCentreY(row);
      // The glyph and the attribute must both match for a cell to count as marked.
      if (ReadCellChar(x, y) == 0xFE && ReadCellAttr(x, y) == 0xFF) ++marks;
    }
  }
  return marks;
}

TEST_F(BoardCursor, HintsMarkEveryLegalCellUntilTheNextKey) {
  // No count can be -1, so a hook that never ran would show up.
  int marksSeen = -1;
  // The marks are counted during the wait because ShowMoves has removed them by the time it
  // returns.
  Keys.OnKeyWait = [&marksSeen](MemoryBackend&) { marksSeen = MarksShown(); };
  Keys.Type({'x'});
  ShowMoves(1);
  EXPECT_EQ(marksSeen, 96);
  ExpectScreen(LoadGolden("play_screen.golden"));
  // Symbols and colours in the deck run from 1 to 6, so a 9 matches no tile. Cells (1, 1), (2, 1)
  // and (1, 2) drop out, which leaves 93 of 96.
  Game.Board[1][1] = {9, 9};  // shares nothing: its cell and two neighbours go
  Keys.Type({'x'});
  ShowMoves(1);
  EXPECT_EQ(marksSeen, 93);
}

TEST_F(BoardCursor, AnExtendedKeyThatEndsTheHintsStillActs) {
  WriteStartFiles();
  Keys.TypeExtended(Key::F4);
  Keys.TypeExtended(Key::Right);  // Right ends the hints, then moves the cursor
  // These two keys end the game, so that RunGame returns.
  Keys.Type({'A', 'Y'});
  RunGame();
  EXPECT_EQ(Cursor.CursorCol, 7);
  EXPECT_EQ(Cursor.CursorRow, 4);
}

// The centre of board cell (column, row) on the screen, where a click lands.
int ClickX(int column) {
  // Cells are four columns apart: column 6 gives 47, the middle of a frame from 45 to 49.
  return 4 * column + 23;
}
int ClickY(int row) {
  return 2 * row + 3;
}

TEST_F(BoardCursor, AClickMovesTheFrameAndASecondOnePlaces) {
  Keys.Click(ClickX(9), ClickY(2));
  EXPECT_FALSE(MoveFrom(6, 4).PlaceRequested);
  EXPECT_EQ(Cursor.CursorCol, 9);
  EXPECT_EQ(Cursor.CursorRow, 2);
  Keys.Click(ClickX(9) - 1, ClickY(2));  // anywhere inside the same cell
  EXPECT_TRUE(SelectCell().PlaceRequested);
  for (const auto& [x, y] : {std::pair{ClickX(9) + 2, ClickY(2)}, {ClickX(9), ClickY(2) + 1}}) {
    SCOPED_TRACE(testing::Message() << "a click on the grid line at " << x << ", " << y);
    Keys.Click(x, y);
    EXPECT_FALSE(SelectCell().PlaceRequested);
    EXPECT_EQ(Cursor.CursorCol, 9);
    EXPECT_EQ(Cursor.CursorRow, 2);
  }
}

TEST_F(BoardCursor, AClickOnAKeyLabelIsThatKeyAndBesideItNothing) {
  const int x = Layout.KeysX + 1, y = Layout.KeysY;
  struct Case {
    int X, Y;
    KeyCode Code;  // the key it acts as, or 0 for none
  };
  // Each label answers over its own length only: F1 ends at x + 6 and F2 at x + 11, so x + 7 and x
  // + 12 on those lines are misses.
  const Case cases[] = {
      {x, y + 1, Key::F1},     {x + 6, y + 1, Key::F1}, {x + 11, y + 2, Key::F2},
      {x + 3, y + 3, Key::F3}, {x + 7, y + 4, Key::F4}, {x + 10, y + 5, Key::F5},
      {x + 8, y + 6, Key::F6}, {x, y + 7, Key::F7},     {x + 7, y + 1, 0},
      {x - 1, y + 1, 0},       {x + 1, y, 0},           {x + 1, y + 8, 0},
      {x + 9, y + 7, 0},       {x + 12, y + 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "click on " << c.X << "," << c.Y);
    Keys.Click(c.X, c.Y);
    const CellChoice choice = MoveFrom(6, 4);
    if (c.Code != 0) {
      EXPECT_EQ(choice.Key, c.Code);
    } else {
      // A click that hits no label or cell is returned under the click's own code.
      EXPECT_EQ(choice.Key, ClickScanCode);
    }
    EXPECT_FALSE(choice.PlaceRequested);
    EXPECT_EQ(Cursor.CursorCol, 6);
    EXPECT_EQ(Cursor.CursorRow, 4);
  }
}

TEST_F(BoardCursor, AClickOnF7AsksAndYesQuits) {
  WriteStartFiles();
  Keys.Click(Layout.KeysX + 2, Layout.KeysY + 7);
  Keys.Type({'Y'});
  RunGame();
  // Piece still at 1 shows that the click placed no tile on its way to the question.
  EXPECT_EQ(Game.Piece, 1);
  EXPECT_TRUE(Flags.QuitRequested);
  EXPECT_EQ(Keys.KeysLeft(), 0u);
}

TEST_F(BoardCursor, OnlyAClickArrivingAsItsPairActs) {
  struct Case {
    const char* What;
    void (*Script)(MemoryBackend&);
  };
  const Case cases[] = {
      {"the click's code typed as a character",
       [](MemoryBackend& keys) { keys.Type({ClickScanCode}); }},
      {"the click's code typed ahead, twice",
       [](MemoryBackend& keys) {
         keys.TypeAhead({ClickScanCode, ClickScanCode});
       }},
      {"the click's code typed after the 0 of another key",
       [](MemoryBackend& keys) {
         keys.TypeAhead({0, ClickScanCode});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A click on the cursor's own cell before: the cell a stray code would hit.
    Keys.Click(ClickX(6), ClickY(4));
    // This proves that a real click here would place, so the refusals below are due to how the
    // code arrives.
    ASSERT_TRUE(MoveFrom(6, 4).PlaceRequested);
    c.Script(Keys);
    // The scripts yield different numbers of reads, as a key typed ahead may be dropped, so the
    // loop runs until the queue is empty.
    while (Keys.KeysLeft() > 0) {
      EXPECT_FALSE(SelectCell().PlaceRequested);
      EXPECT_EQ(Cursor.CursorCol, 6);
      EXPECT_EQ(Cursor.CursorRow, 4);
    }
  }
}

TEST_F(BoardCursor, AClickThatClosesAWindowPlacesNothing) {
  WriteStartFiles();
  Keys.TypeExtended(Key::F6);        // the score table
  Keys.Click(ClickX(6), ClickY(4));  // closes it, on the cursor's cell
  Keys.TypeExtended(Key::F4);        // the hints
  Keys.Click(ClickX(6), ClickY(4));  // ends them
  Keys.Type({'x'});
  Keys.Type({'A', 'Y'});
  RunGame();
  // Either click would have placed a tile had it reached the board, and Piece would have moved on
  // to 2.
  EXPECT_EQ(Game.Piece, 1);
  EXPECT_EQ(Cursor.CursorCol, 6);
}

}  // namespace
