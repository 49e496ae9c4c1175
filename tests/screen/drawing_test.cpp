// drawing_test.cpp - cells, runs, texts, windows with shadows, save and restore
#include "screen/drawing.h"

#include <algorithm>
#include <iterator>

#include "test_support.h"

namespace {

using Drawing = GameTest;

// A run of zero or negative length and an empty text are all no-ops. Comparing the whole screen
// also catches a stray cell written away from (10, 10).
TEST_F(Drawing, EmptyRunsAndTextsChangeNothing) {
  const TextScreen before = Console.Screen;
  FillRun(10, 10, 0, 'x', 1, 0x4F);
  FillRun(10, 10, -3, 'x', 0, 0x4F);
  WriteText(10, 10, 0x4F, "");
  EXPECT_TRUE(SameScreen(before));
}

// The fifth argument of FillRun picks the direction: 1 goes across, 0 goes down.
TEST_F(Drawing, RunsGoAcrossOrDownAndReadBack) {
  FillRun(5, 3, 3, 0xB0, 1, 0x1E);
  FillRun(9, 3, 2, 'v', 0, 0x71);
  // Reading one column more than the run's three cells shows that it stops at column 7.
  EXPECT_EQ(CellText(5, 8, 3), "\xB0\xB0\xB0 ");
  EXPECT_EQ(ReadCellChar(9, 4), 'v');
  EXPECT_EQ(ReadCellAttr(9, 4), 0x71);
  PutCell(1, 1, 0x1FF, 0x14E);  // only the low bytes count
  EXPECT_EQ(ReadCellChar(1, 1), 0xFF);
  EXPECT_EQ(ReadCellAttr(1, 1), 0x4E);
}

TEST_F(Drawing, TextPastTheLastColumnRunsOnAndPastTheLastCellIsDropped) {
  WriteText(78, 3, 0x1F, "abcde");
  EXPECT_EQ(CellText(78, 80, 3), "abc");
  EXPECT_EQ(CellText(1, 2, 4), "de");
  // Taken after the first text, so the expected image differs from the screen only by what the
  // next call writes.
  TextScreen expected = Console.Screen;
  WriteText(79, 25, 0x1F, "xyz");  // z would be cell 2001
  const uint8_t lastTwo[] = {'x', 0x1F, 'y', 0x1F};
  // A cell is a character byte followed by its attribute, so the last four bytes are (79, 25) and
  // (80, 25). The full comparison also fails if z wraps round to the top.
  std::copy(std::begin(lastTwo), std::end(lastTwo), expected.Bytes + ScreenBytes - 4);
  EXPECT_TRUE(SameScreen(expected));
  FillRun(80, 24, 5, 'd', 0, 0x1F);  // down from (80, 24): two cells exist
  EXPECT_EQ(CellText(80, 80, 24) + CellText(80, 80, 25), "dd");
}

TEST_F(Drawing, QuestionWindowHasItsFrameFillAndShadow) {
  FillRun(1, 10, 80, 'z', 1, 0x1F);  // drawing for the shadow to fall on
  for (int y = 7; y <= 9; ++y)
    PutCell(53, y, 'q', 0x1F);
  // Text colour 14 on background 4 gives attribute 4 * 16 + 14 = 0x4E. Columns 30 to 52 are 23
  // cells, which leaves 21 between the corners.
  DrawWindow(30, 7, 52, 9, 14, 4, 4);
  EXPECT_EQ(CellText(30, 52, 7), "\xC9" + std::string(21, '\xCD') + "\xBB");
  EXPECT_EQ(CellText(30, 52, 8), "\xBA" + std::string(21, ' ') + "\xBA");
  EXPECT_EQ(CellText(30, 52, 9), "\xC8" + std::string(21, '\xCD') + "\xBC");
  for (int y = 7; y <= 9; ++y) {
    for (int x = 30; x <= 52; ++x)
      EXPECT_EQ(AttrAt(x, y), 0x4E) << x << "," << y;
  }
  // The shadow keeps the characters and greys them; its corner cells stay.
  EXPECT_EQ(ReadCellChar(53, 8), 'q');
  EXPECT_EQ(AttrAt(53, 8), 0x07);
  EXPECT_EQ(AttrAt(53, 9), 0x07);
  for (int x = 31; x <= 53; ++x)
    EXPECT_EQ(AttrAt(x, 10), 0x07) << x;
  EXPECT_EQ(CellText(31, 53, 10), std::string(23, 'z'));
  // The shadow is shifted one cell right and down, so it misses the cell beside the top right
  // corner and the one below the bottom left corner.
  EXPECT_EQ(AttrAt(53, 7), 0x1F);
  EXPECT_EQ(AttrAt(30, 10), 0x1F);
}

TEST_F(Drawing, NarrowAndFlatWindowsTouchTheirCorners) {
  // Two columns leave no room for an inside: the left and right edges are neighbours.
  DrawWindow(10, 5, 11, 8, 15, 1, 1);
  EXPECT_EQ(CellText(10, 11, 5), "\xDA\xBF");
  EXPECT_EQ(CellText(10, 11, 6), "\xB3\xB3");
  EXPECT_EQ(CellText(10, 11, 8), "\xC0\xD9");
  // A flat window over other drawing: its shadow is (31, 6) and 21..31 of
  // line 7, and greys that drawing; (31, 5) and (20, 7) keep their colour.
  for (int y = 5; y <= 7; ++y)
    FillRun(19, static_cast<int16_t>(y), 14, 'a' + y, 1, 0x5E);
  DrawWindow(20, 5, 30, 6, 15, 1, 3);
  EXPECT_EQ(CellText(20, 30, 5), "\xD5" + std::string(9, '\xCD') + "\xB8");
  EXPECT_EQ(CellText(20, 30, 6), "\xD4" + std::string(9, '\xCD') + "\xBE");
  EXPECT_EQ(CellText(31, 31, 5) + CellText(31, 31, 6), "fg");
  EXPECT_EQ(AttrAt(31, 5), 0x5E);
  EXPECT_EQ(AttrAt(31, 6), 0x07);
  EXPECT_EQ(AttrAt(32, 6), 0x5E);
  EXPECT_EQ(CellText(19, 32, 7), std::string(14, 'h'));
  EXPECT_EQ(AttrAt(20, 7), 0x5E);
  for (int x = 21; x <= 31; ++x)
    EXPECT_EQ(AttrAt(x, 7), 0x07) << x;
  EXPECT_EQ(AttrAt(32, 7), 0x5E);
}

TEST_F(Drawing, FrameCharsHoldTheFourStylesRoleByRole) {
  struct Case {
    FrameStyle Style;
    const char* Corners;  // top-left, top-right, bottom-left, bottom-right
    uint8_t Across, Down;
  };
  const Case cases[] = {{1, "\xDA\xBF\xC0\xD9", 0xC4, 0xB3},
                        {2, "\xD6\xB7\xD3\xBD", 0xC4, 0xBA},
                        {3, "\xD5\xB8\xD4\xBE", 0xCD, 0xB3},
                        {4, "\xC9\xBB\xC8\xBC", 0xCD, 0xBA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Style);
    DrawWindow(40, 12, 44, 14, 7, 0, c.Style);
    EXPECT_EQ(
        CellText(40, 40, 12) + CellText(44, 44, 12) + CellText(40, 40, 14) + CellText(44, 44, 14),
        c.Corners);
    EXPECT_EQ(ReadCellChar(42, 12), c.Across);
    EXPECT_EQ(ReadCellChar(40, 13), c.Down);
    EXPECT_EQ(ReadCellChar(42, 13), ' ');
  }
}

TEST_F(Drawing, RestoreGivesBackEveryCell) {
  // Both factors are odd, so characters and attributes each run through all 256 byte values, and a
  // cell restored to the wrong place shows up.
  for (int i = 0; i < ScreenCells; ++i) {
    Console.Screen.Bytes[2 * i] = static_cast<uint8_t>(i * 7);
    Console.Screen.Bytes[2 * i + 1] = static_cast<uint8_t>(i * 13);
  }
  const TextScreen before = Console.Screen;
  SaveScreen();
  DrawWindow(2, 2, 78, 23, 15, 4, 4);
  WriteText(1, 1, 0x4F, std::string(255, '#'));
  RestoreScreen();
  EXPECT_TRUE(SameScreen(before));
}

}  // namespace
