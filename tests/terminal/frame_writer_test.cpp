// frame_writer_test.cpp - the bytes of a frame: only changed cells, the pen
// changed only where it must, the shortest motion, erases that give the
// same image, no repeats, and a terminal fed random frames that ends up
// showing each of them
#include "terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kit/terminal_model.h"
#include "screen/cp437.h"

namespace {

std::string Hex(int c) {
  return std::string(1, "0123456789abcdef"[c]);
}

// Made-up strings, one easy to read for each capability; none of them
// moves the cursor but MoveTo.
TerminalStrings MadeUp(ColourTier tier) {
  TerminalStrings s;
  s.Reset = "<0>";
  s.Bold = "<B>";
  s.Blink = "<K>";
  s.Reverse = "<R>";
  s.LineDrawingOn = "<(>";
  s.LineDrawingOff = "<)>";
  s.CursorOff = "<c>";
  s.CursorOn = "<C>";
  s.Clear = "<clear>";
  s.OriginalColours = "<op>";
  for (int c = 0; c < 16; ++c) {
    s.Fg[c] = "<f" + Hex(c) + ">";
    s.Bg[c] = "<b" + Hex(c) + ">";
  }
  s.MoveTo = [](int line, int column) {
    return "<@" + std::to_string(line) + "," + std::to_string(column) + ">";
  };
  s.Tier = tier;
  return s;
}

std::string Csi(int n, char final) {
  return "\033[" + std::to_string(n) + final;
}

// What an xterm of sixteen colours sends, with every shortcut the writer
// knows; text colour c is drawn as the terminal's colour c.
TerminalStrings XtermLike() {
  TerminalStrings s;
  s.Reset = "\033[m";
  s.Bold = "\033[1m";
  s.Blink = "\033[5m";
  s.Reverse = "\033[7m";
  s.CursorOff = "\033[?25l";
  s.CursorOn = "\033[?25h";
  s.Clear = "\033[H\033[2J";
  s.OriginalColours = "\033[39;49m";
  for (int c = 0; c < 16; ++c) {
    s.Fg[c] = c < 8 ? Csi(30 + c, 'm') : Csi(90 + c - 8, 'm');
    s.Bg[c] = c < 8 ? Csi(40 + c, 'm') : Csi(100 + c - 8, 'm');
  }
  s.MoveTo = [](int line, int column) {
    return "\033[" + std::to_string(line + 1) + ";" + std::to_string(column + 1) + "H";
  };
  s.Return = "\r";
  s.RightOne = "\033[C";
  s.LeftOne = "\b";
  s.DownOne = "\n";
  s.DownKeepsColumn = true;
  s.Right = [](int n) { return Csi(n, 'C'); };
  s.Left = [](int n) { return Csi(n, 'D'); };
  s.Column = [](int column) { return Csi(column + 1, 'G'); };
  s.Up = [](int n) { return Csi(n, 'A'); };
  s.Down = [](int n) { return Csi(n, 'B'); };
  s.Line = [](int line) { return Csi(line + 1, 'd'); };
  s.EraseChars = [](int n) { return Csi(n, 'X'); };
  s.EraseToEnd = "\033[K";
  s.BackgroundErase = true;
  s.Tier = ColourTier::Sixteen;
  return s;
}

TextScreen Blank(uint8_t attr = 0x07) {
  TextScreen image;
  for (int i = 0; i < ScreenCells; ++i) {
    image.Bytes[2 * i] = ' ';
    image.Bytes[2 * i + 1] = attr;
  }
  return image;
}

void Put(TextScreen& image, int x, int y, uint8_t code, uint8_t attr) {
  const int i = (y - 1) * ScreenWidth + (x - 1);
  image.Bytes[2 * i] = code;
  image.Bytes[2 * i + 1] = attr;
}

void PutText(TextScreen& image, int x, int y, const char* text, uint8_t attr) {
  for (int i = 0; text[i] != '\0'; ++i)
    Put(image, x + i, y, static_cast<uint8_t>(text[i]), attr);
}

// A writer that owns its terminal's description.
struct TestWriter : FrameWriter {
  std::unique_ptr<FrameTerminal> Described;
};

// A writer on a window of `width` x `height` (80 x 25 unless told) whose
// terminal holds `pen` and a hidden cursor; the frames rest the cursor on
// the black corner cell, where it stays hidden, so that only the cells'
// bytes are sent.
TestWriter WriterOn(const TerminalStrings& strings, Pen pen = {true, 7, 0}, int width = ScreenWidth,
                    int height = ScreenHeight) {
  TestWriter w;
  w.Described =
      std::make_unique<FrameTerminal>(DescribeTerminal(strings, PlaceInWindow(width, height)));
  w.Terminal = w.Described.get();
  w.Drawing = pen;
  w.CursorShown = 0;
  return w;
}

constexpr FrameCursor Corner{1, 1, true};

// The frame's bytes from `before` to `after`; the corner cell is black on
// black in both, so the cursor stays hidden.
std::string FrameBytes(FrameWriter& w, TextScreen before, TextScreen after) {
  Put(before, 1, 1, ' ', 0x00);
  Put(after, 1, 1, ' ', 0x00);
  w.Out.clear();
  WriteFrame(w, &before, after, Corner);
  return w.Out;
}

std::string Shown(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c == 033) {
      text += "ESC";
    } else if (c < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "^%c", c + '@');
      text += code;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

TEST(FrameWriter, OnlyTheChangedCellsAreSent) {
  const TerminalStrings s = MadeUp(ColourTier::Sixteen);
  TestWriter w = WriterOn(s);
  TextScreen after = Blank();
  Put(after, 10, 5, 'A', 0x07);
  Put(after, 11, 5, 'B', 0x07);
  Put(after, 40, 12, 'C', 0x07);
  EXPECT_EQ(FrameBytes(w, Blank(), after), "<@4,9>AB<@11,39>C");
  // The same image again sends nothing.
  EXPECT_EQ(FrameBytes(w, after, after), "");
}

TEST(FrameWriter, ThePenChangesOnlyWhatDiffers) {
  struct Case {
    const char* What;
    ColourTier Tier;
    Pen From;
    uint8_t Attr;
    const char* Want;
  };
  const Pen grey{true, 7, 0}, blinking{true, 7, 0, false, true}, bold{true, 7, 0, true};
  const Pen reversed{true, -1, -1, false, false, true}, plain{true, -1, -1};
  const Case cases[] = {
      {"the same pen", ColourTier::Sixteen, grey, 0x07, "x"},
      {"foreground alone", ColourTier::Sixteen, grey, 0x0E, "<fe>x"},
      {"background alone", ColourTier::Sixteen, grey, 0x17, "<b1>x"},
      {"both colours", ColourTier::Sixteen, grey, 0x1E, "<fe><b1>x"},
      {"blink on", ColourTier::Sixteen, grey, 0x87, "<K>x"},
      // Blink cannot go off alone: a reset, then the colours again.
      {"blink off", ColourTier::Sixteen, blinking, 0x07, "<0><f7><b0>x"},
      {"an unknown pen is reset first", ColourTier::Sixteen, Pen{}, 0x07, "<0><f7><b0>x"},
      {"bright through bold on eight colours", ColourTier::Eight, grey, 0x0F, "<B>x"},
      {"bold off on eight colours", ColourTier::Eight, bold, 0x07, "<0><f7><b0>x"},
      {"a palette keeps bright colours", ColourTier::Palette, grey, 0x0F, "<ff>x"},
      {"a background as reverse without colours", ColourTier::None, plain, 0x17, "<R>x"},
      {"reverse off without colours", ColourTier::None, reversed, 0x07, "<0>x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const TerminalStrings s = MadeUp(c.Tier);
    TestWriter w = WriterOn(s, c.From);
    w.At = {9, 4};
    TextScreen after = Blank();
    Put(after, 10, 5, 'x', c.Attr);
    EXPECT_EQ(FrameBytes(w, Blank(), after), c.Want);
  }
}

TEST(FrameWriter, ABlinkingCellAndTheNextPlainOneResetThePen) {
  const TerminalStrings s = MadeUp(ColourTier::Sixteen);
  TestWriter w = WriterOn(s);
  TextScreen blinking = Blank();
  Put(blinking, 10, 5, 0xFE, 0x87);
  Put(blinking, 11, 5, 0xC4, 0x07);
  EXPECT_EQ(FrameBytes(w, Blank(), blinking), "<@4,9><K>\u25A0<0><f7><b0>\u2500");
  // The blink goes as the mark does: the grid line drawn there is plain.
  TextScreen plain = Blank();
  Put(plain, 10, 5, 0xC4, 0x07);
  Put(plain, 11, 5, 0xC4, 0x07);
  EXPECT_EQ(FrameBytes(w, blinking, plain), "<@4,9>\u2500");
}

// The acsc of xterm's descriptions, which has no block, and of tmux's and
// the Linux console's, which has.
constexpr const char* XtermAcsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
constexpr const char* BlockAcsc =
    "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

TEST(FrameWriter, WithoutUnicodeOnlyTheLettersTheTerminalsAcscMapsComeFromItsSet) {
  struct Case {
    const char* What;
    const char* Acsc;
    bool Reverse;   // the terminal has reverse video
    bool Switches;  // and a way to turn its line-drawing set on and off
    // What each becomes: a tile's block, a single line across and one
    // down, a corner, a double line, a shade and the hint mark.
    const char *Block, *Across, *Down, *Corner, *Double, *Shade, *Mark;
  };
  const Case cases[] = {
      {"xterm's: a blank in reverse video for the block", XtermAcsc, true, true, "<R> ", "<(>q<)>",
       "<(>x<)>", "<(>l<)>", "<(>q<)>", "<(>a<)>", "<(>~<)>"},
      {"one with the set's block", BlockAcsc, true, true, "<(>0<)>", "<(>q<)>", "<(>x<)>",
       "<(>l<)>", "<(>q<)>", "<(>a<)>", "<(>~<)>"},
      {"no reverse video: the block in ASCII", XtermAcsc, false, true, "#", "<(>q<)>", "<(>x<)>",
       "<(>l<)>", "<(>q<)>", "<(>a<)>", "<(>~<)>"},
      {"no acsc at all", nullptr, true, true, "<R> ", "-", "|", "+", "-", "#", "o"},
      {"acsc naming other characters", "0\333q\304l\332", true, true, "<(>\333<)>", "<(>\304<)>",
       "|", "<(>\332<)>", "<(>\304<)>", "#", "o"},
      {"a last letter without its character", "qqx", true, true, "<R> ", "<(>q<)>", "|", "+",
       "<(>q<)>", "#", "o"},
      {"no switches for the set", BlockAcsc, true, false, "<R> ", "-", "|", "+", "-", "#", "o"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TerminalStrings s = MadeUp(ColourTier::Sixteen);
    s.Unicode = false;
    s.LineDrawing = LineDrawingOf(c.Acsc, c.Switches, c.Reverse);
    const std::pair<uint8_t, const char*> glyphs[] = {
        {0xDB, c.Block},  {0xC4, c.Across}, {0xB3, c.Down}, {0xDA, c.Corner},
        {0xCD, c.Double}, {0xB1, c.Shade},  {0xFE, c.Mark}};
    for (const auto& [code, want] : glyphs) {
      SCOPED_TRACE("code " + std::to_string(code));
      TestWriter w = WriterOn(s);
      TextScreen after = Blank();
      Put(after, 10, 5, code, 0x07);
      EXPECT_EQ(Shown(FrameBytes(w, Blank(), after)), Shown(std::string("<@4,9>") + want));
    }
  }
  // The rest of the screen is ASCII either way.
  TerminalStrings s = MadeUp(ColourTier::Sixteen);
  s.Unicode = false;
  s.LineDrawing = LineDrawingOf(XtermAcsc, true, true);
  TestWriter w = WriterOn(s);
  TextScreen after = Blank();
  PutText(after, 10, 5, "A", 0x07);
  Put(after, 11, 5, 0x01, 0x07);  // ☺
  EXPECT_EQ(FrameBytes(w, Blank(), after), "<@4,9>Ao");
  // Without colours a background shows as reverse video, and a block on
  // one as a plain blank: all of the cell in the text's colour.
  TerminalStrings mono = MadeUp(ColourTier::None);
  mono.Unicode = false;
  mono.LineDrawing = LineDrawingOf(XtermAcsc, true, true);
  for (const auto& [attr, want] : {std::pair<uint8_t, const char*>{0x07, "<@4,9><R> "},
                                   std::pair<uint8_t, const char*>{0x17, "<@4,9> "}}) {
    TestWriter plain = WriterOn(mono, {true, -1, -1});
    TextScreen block = Blank();
    Put(block, 10, 5, 0xDB, attr);
    EXPECT_EQ(FrameBytes(plain, Blank(), block), want) << "attribute " << int{attr};
  }
}

TEST(FrameWriter, WithoutUnicodeATileShowsAsBlocksInItsColourOnXterm) {
  TerminalStrings s = XtermLike();
  s.Unicode = false;
  s.LineDrawingOn = "\033(0";
  s.LineDrawingOff = "\033(B";
  s.LineDrawing = LineDrawingOf(XtermAcsc, true, true);
  TestWriter w = WriterOn(s);
  TextScreen after = Blank();
  for (int tile = 0; tile < 2; ++tile) {       // two tiles side by side, as on the board
    Put(after, 10 + 4 * tile, 5, 0xDB, 0x0C);  // bright red blocks around a C on red
    Put(after, 11 + 4 * tile, 5, 'C', 0x4F);
    Put(after, 12 + 4 * tile, 5, 0xDB, 0x0C);
  }
  TerminalModel terminal(ScreenWidth, ScreenHeight);
  terminal.Feed(FrameBytes(w, Blank(), after));
  for (int x : {9, 11, 13, 15}) {
    SCOPED_TRACE("column " + std::to_string(x + 1));
    const TerminalModel::Cell& block = terminal.At(x, 4);
    EXPECT_EQ(block.Glyph, U' ');
    EXPECT_TRUE(block.Reverse);
    EXPECT_EQ(block.Fg, 12) << "the block shows in the tile's bright colour";
  }
  for (int x : {10, 14}) {
    const TerminalModel::Cell& letter = terminal.At(x, 4);
    EXPECT_EQ(letter.Glyph, U'C');
    EXPECT_FALSE(letter.Reverse);
    EXPECT_EQ(letter.Fg, 15);
    EXPECT_EQ(letter.Bg, 4);
  }
  EXPECT_TRUE(terminal.Unknown().empty());
}

TEST(FrameWriter, WithUnicodeLongFrameLinesComeFromTheLineDrawingSet) {
  TerminalStrings s = MadeUp(ColourTier::Sixteen);
  s.LineDrawingBesideUnicode = true;
  for (char letter : {'n', 'q', 'x'})
    s.LineDrawing[static_cast<unsigned char>(letter)] = {letter, true};
  struct Case {
    const char* What;
    std::vector<uint8_t> Codes;  // from column 10 of line 5 on
    const char* Bytes;
  };
  // Turning the set on and off costs six bytes here; each glyph from it
  // saves two.
  const Case cases[] = {
      {"four single lines", {0xC4, 0xC5, 0xC4, 0xC4}, "<@4,9><(>qnqq<)>"},
      {"three do not pay", {0xC4, 0xC5, 0xC4}, "<@4,9>\u2500\u253C\u2500"},
      {"the set has no double lines",
       {0xCD, 0xCD, 0xCD, 0xCD, 0xCD},
       "<@4,9>\u2550\u2550\u2550\u2550\u2550"},
      {"text after them", {0xC4, 0xC4, 0xC4, 0xC4, 'A'}, "<@4,9><(>qqqq<)>A"},
      {"a single line the set lacks", {0xC4, 0xC4, 0xC4, 0xC4, 0xC3}, "<@4,9><(>qqqq<)>\u251C"},
      {"once on, a lone one follows from it",
       {0xC4, 0xC4, 0xC4, 0xC4, ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0xB3},
       "<@4,9><(>qqqq<@4,20>x<)>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TestWriter w = WriterOn(s);
    TextScreen after = Blank();
    for (size_t i = 0; i < c.Codes.size(); ++i)
      Put(after, 10 + static_cast<int>(i), 5, c.Codes[i], 0x07);
    EXPECT_EQ(FrameBytes(w, Blank(), after), c.Bytes);
    EXPECT_FALSE(w.Drawing.LineDrawing) << "the frame ends in the terminal's own characters";
  }
  // A terminal that ignores the set beside UTF-8 gets UTF-8 alone.
  s.LineDrawingBesideUnicode = false;
  TestWriter w = WriterOn(s);
  TextScreen after = Blank();
  for (int x = 10; x < 16; ++x)
    Put(after, x, 5, 0xC4, 0x07);
  EXPECT_EQ(FrameBytes(w, Blank(), after), "<@4,9>\u2500\u2500\u2500\u2500\u2500\u2500");
}

TEST(FrameWriter, SgrSequencesOfOnePenChangeGoOutAsOne) {
  const TerminalStrings s = XtermLike();
  struct Case {
    const char* What;
    Pen From;
    uint8_t Attr;
    const char* Want;
  };
  const Case cases[] = {
      {"foreground and background", {true, 7, 0}, 0x1E, "\033[96;41mx"},
      {"a reset and the colours", {true, 7, 0, false, true}, 0x07, "\033[0;37;40mx"},
      {"a reset, blink and colours", {true, 2, 0, true}, 0x9E, "\033[0;5;96;41mx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TestWriter w = WriterOn(s, c.From);
    w.At = {9, 4};
    TextScreen after = Blank();
    Put(after, 10, 5, 'x', c.Attr);
    EXPECT_EQ(Shown(FrameBytes(w, Blank(), after)), Shown(c.Want));
  }
}

TEST(FrameWriter, TheCursorMovesTheShortestWay) {
  const TerminalStrings s = XtermLike();
  struct Case {
    const char* What;
    int FromX, FromY;  // where the terminal's cursor is, 0-based; -1 unknown
    int X, Y;          // the changed cell, 1-based
    std::string Want;
  };
  // Cells of (30..40, 10) show 'a' in the pen's look, the rest blanks.
  const Case cases[] = {
      {"none to the next cell", 29, 9, 30, 10, ""},
      {"absolute from nowhere", -1, -1, 30, 10, "\033[10;30H"},
      {"the cells between written again", 29, 9, 32, 10, "aa"},
      {"right, past more than a few", 20, 9, 40, 10, Csi(40, 'G')},
      {"one back by backspace", 31, 9, 31, 10, "\b"},
      {"to the line's start by return", 60, 9, 1, 10, "\r"},
      {"down by line feed", 29, 8, 30, 10, "\n"},
      {"down and a little back", 31, 8, 30, 10, "\n\b\b"},
      {"down and further back", 35, 8, 30, 10, "\n" + Csi(6, 'D')},
      {"up in the column by a count", 29, 12, 30, 10, Csi(3, 'A')},
      {"down in the column by a count", 29, 1, 30, 10, Csi(8, 'B')},
      {"to a line by its number where that is shorter", 29, 21, 30, 5, Csi(5, 'd')},
      {"far in both ways absolute", 5, 1, 30, 10, "\033[10;30H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TestWriter w = WriterOn(s);
    w.At = {c.FromX, c.FromY};
    TextScreen before = Blank();
    PutText(before, 30, 10, "aaaaaaaaaaa", 0x07);
    TextScreen after = before;
    Put(after, c.X, c.Y, 'Z', 0x07);
    EXPECT_EQ(Shown(FrameBytes(w, before, after)), Shown(c.Want + "Z"));
  }
}

TEST(FrameWriter, BlanksAreErasedOnlyWhereTheEraseGivesTheSameCells) {
  struct Case {
    const char* What;
    bool BackgroundErase;
    int From, To;  // the changed blanks on line 5, 1-based
    uint8_t Attr;
    std::string Want;
  };
  const Case cases[] = {
      {"to the line's end", true, 41, 80, 0x17, "\033[5;41H\033[41m\033[K"},
      {"a run in the line", true, 11, 40, 0x17, "\033[5;11H\033[41m" + Csi(30, 'X')},
      {"too short to be worth it", true, 11, 13, 0x17, "\033[5;11H\033[41m   "},
      // Without background erase an erased cell takes the terminal's own
      // colours, not blue.
      {"no background erase", false, 41, 80, 0x17, "\033[5;41H\033[41m" + std::string(40, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TerminalStrings s = XtermLike();
    s.BackgroundErase = c.BackgroundErase;
    TestWriter w = WriterOn(s);
    TextScreen before = Blank();
    PutText(before, c.From, 5, "x", 0x07);
    TextScreen after = Blank();
    for (int x = c.From; x <= c.To; ++x)
      Put(after, x, 5, ' ', c.Attr);
    EXPECT_EQ(Shown(FrameBytes(w, before, after)), Shown(c.Want));
  }
}

// Whether `bytes` hold a repeat of the last glyph, ESC [ n b.
bool HasRepeat(const std::string& bytes) {
  return RepeatsIn(bytes) > 0;
}

TEST(FrameWriter, ARunOfOneGlyphIsWrittenOutWhole) {
  // A terminal that claims to be xterm but has no repeat shows a repeated
  // run as a single glyph: the key box's frame would come out short.
  const TerminalStrings s = XtermLike();
  TestWriter w = WriterOn(s);
  TextScreen after = Blank();
  PutText(after, 10, 5, "----------", 0x07);
  for (int x = 10; x < 20; ++x)
    Put(after, x, 6, 0xCD, 0x07);  // ═
  std::string doubleLines;
  for (int i = 0; i < 10; ++i)
    doubleLines += "\u2550";
  const std::string bytes = FrameBytes(w, Blank(), after);
  EXPECT_EQ(Shown(bytes), Shown("\033[5;10H----------\n" + Csi(10, 'G') + doubleLines));
  EXPECT_FALSE(HasRepeat(bytes));
}

TEST(FrameWriter, ARunThePenDrawsGoesBeforeAPenChangeAndBack) {
  // A window with a shadow: each line of it in one pen, the shadow's cell
  // at its end in another. With colours as long to send as a palette's,
  // the lines go first, the shadow after them, so the pen changes twice
  // rather than twice a line.
  TerminalStrings s = MadeUp(ColourTier::Sixteen);
  s.Fg[8] = "<the shadow's foreground>";
  s.Bg[0] = "<the shadow's background>";
  TestWriter w = WriterOn(s, {true, 15, 5});
  TextScreen after = Blank();
  for (int y = 5; y <= 8; ++y) {
    PutText(after, 20, y, "window", 0x5F);
    Put(after, 26, y, ' ', 0x08);
  }
  const std::string bytes = FrameBytes(w, Blank(), after);
  EXPECT_EQ(bytes,
            "<@4,19>window<@5,19>window<@6,19>window<@7,19>window"
            "<@4,25><the shadow's foreground><the shadow's background> <@5,25> <@6,25> <@7,25> ");
}

TEST(FrameWriter, TheWindowsLastCellIsNotWrittenWhereThatWouldScrollIt) {
  struct Case {
    const char* What;
    bool AvoidLastCell;
    int Width, Height;
    const char* Want;
  };
  // The last cell of the line above and the screen's last two cells
  // change: 'x', then 'y' and 'z' in its bottom corner.
  const Case cases[] = {
      {"the window scrolls: its last cell is left", true, 80, 25, "<@23,79>x<@24,78>y"},
      {"the window does not scroll", false, 80, 25, "<@23,79>x<@24,78>yz"},
      {"the screen's last cell is not the window's", true, 82, 27, "<@24,80>x<@25,79>yz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TerminalStrings s = MadeUp(ColourTier::Sixteen);
    s.AvoidLastCell = c.AvoidLastCell;
    TestWriter w = WriterOn(s, {true, 7, 0}, c.Width, c.Height);
    TextScreen after = Blank();
    Put(after, 80, 24, 'x', 0x07);
    PutText(after, 79, 25, "yz", 0x07);
    EXPECT_EQ(FrameBytes(w, Blank(), after), c.Want);
  }
}

TEST(FrameWriter, ASmallWindowShowsTheNoticeOnceAndNoCursor) {
  const TerminalStrings s = MadeUp(ColourTier::Sixteen);
  TestWriter w = WriterOn(s, {true, 7, 0}, 79, 30);
  w.CursorShown = 1;
  ASSERT_TRUE(w.Terminal->Place.TooSmall);
  TextScreen image = Blank();
  WriteFrame(w, nullptr, image, {10, 10, true});
  EXPECT_NE(w.Out.find("<0><clear><@14,22>Tessarin needs a window of 80 x 24."), std::string::npos)
      << w.Out;
  EXPECT_NE(w.Out.find("or press Esc to end the game.<c>"), std::string::npos) << w.Out;
  w.Out.clear();
  WriteFrame(w, nullptr, image, {10, 10, true});
  EXPECT_EQ(w.Out, "");
}

TEST(FrameWriter, TheScreenIsCentredInALargerWindow) {
  struct Case {
    int Width, Height;
    int OffsetX, OffsetY;
    bool TooSmall;
  };
  const Case cases[] = {{80, 25, 0, 0, false}, {80, 24, 0, 0, false}, {100, 35, 10, 5, false},
                        {81, 26, 0, 0, false}, {79, 25, 0, 0, true},  {80, 23, 0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    const WindowPlace place = PlaceInWindow(c.Width, c.Height);
    EXPECT_EQ(place.OffsetX, c.OffsetX);
    EXPECT_EQ(place.OffsetY, c.OffsetY);
    EXPECT_EQ(place.TooSmall, c.TooSmall);
  }
}

// What a terminal shows for a code: a glyph, or a blank in reverse video,
// which shows the cell's foreground as a block.
struct Wanted {
  char32_t Glyph;
  bool Reversed = false;
};

Wanted InUnicode(uint8_t code) {
  return {GlyphOf(code)};
}

// What xterm shows without Unicode for the codes the random frames draw:
// frame lines from its line-drawing set (the double ones as single), the
// block as a blank in reverse video, the rest in ASCII.
Wanted OnXtermWithoutUnicode(uint8_t code) {
  switch (code) {
    case 0xC4:
    case 0xCD:
      return {U'─'};
    case 0xB3:
    case 0xBA:
      return {U'│'};
    case 0xC5:
      return {U'┼'};
    case 0xFE:
      return {U'·'};
    case 0xDB:
      return {U' ', true};
    case 0:
      return {U' '};
    default:
      return {code};
  }
}

// Whether the terminal shows the image's cell: its glyph on its background,
// and for a glyph that is not blank its foreground and blink; a block
// drawn in reverse video, its foreground.
bool Shows(const TerminalModel& terminal, const TextScreen& image, int i,
           Wanted (*shownAs)(uint8_t), std::string& why) {
  const TerminalModel::Cell& cell = terminal.At(i % ScreenWidth, i / ScreenWidth);
  const uint8_t code = image.Bytes[2 * i], attr = image.Bytes[2 * i + 1];
  const Wanted want = shownAs(code);
  const bool blank = want.Glyph == U' ' && !want.Reversed;
  const bool colours = want.Reversed || cell.Bg == ((attr >> 4) & 7);
  const bool same = cell.Glyph == want.Glyph && cell.Reverse == want.Reversed && colours &&
                    (blank || (cell.Fg == (attr & 15) && cell.Blink == ((attr & 0x80) != 0)));
  char text[200];
  std::snprintf(text, sizeof text,
                "cell (%d, %d): wanted glyph U+%04X%s attr %02X, shows U+%04X%s fg %d bg %d "
                "blink %d",
                i % ScreenWidth + 1, i / ScreenWidth + 1, static_cast<unsigned>(want.Glyph),
                want.Reversed ? " reversed" : "", attr, static_cast<unsigned>(cell.Glyph),
                cell.Reverse ? " reversed" : "", cell.Fg, cell.Bg, cell.Blink);
  why = text;
  return same;
}

// Random frames in the game's manner: windows of text and frame lines with
// shadows, blinking marks, blank areas in colour. Every frame, the terminal
// shows every cell of the image.
void ShowsEveryRandomFrame(const TerminalStrings& s, Wanted (*shownAs)(uint8_t)) {
  TestWriter w = WriterOn(s, Pen{});
  w.CursorShown = 0;
  TerminalModel terminal(ScreenWidth, ScreenHeight);
  WriteClear(w);
  terminal.Feed(w.Out);
  w.Out.clear();
  std::mt19937 random(7);
  const uint8_t codes[] = {' ', ' ', 'a', '-', 0xC4, 0xC4, 0xB3, 0xC5, 0xCD, 0xBA, 0xFE, 0xDB, 0};
  const uint8_t attrs[] = {0x07, 0x1F, 0x4E, 0x87, 0x70, 0x08, 0x5F, 0x00};
  const auto pick = [&random](const auto& from) {
    return from[random() % (sizeof from / sizeof from[0])];
  };
  TextScreen image = Blank(0x00), shown{};
  for (int frame = 0; frame < 300; ++frame) {
    const int boxes = 1 + static_cast<int>(random() % 4);
    for (int b = 0; b < boxes; ++b) {
      const int x = 1 + static_cast<int>(random() % 70), y = 1 + static_cast<int>(random() % 20);
      const int width = 1 + static_cast<int>(random() % 30);
      const int height = 1 + static_cast<int>(random() % 6);
      const uint8_t attr = pick(attrs), code = pick(codes);
      for (int row = y; row < y + height && row <= ScreenHeight; ++row) {
        for (int col = x; col < x + width && col <= ScreenWidth; ++col)
          Put(image, col, row, random() % 5 == 0 ? pick(codes) : code, attr);
        if (x + width <= ScreenWidth) Put(image, x + width, row, pick(codes), 0x08);
      }
    }
    WriteFrame(w, frame == 0 ? nullptr : &shown, image, Corner);
    const std::string bytes = w.Out;
    terminal.Feed(bytes);
    w.Out.clear();
    shown = image;
    for (int i = 0; i < ScreenCells; ++i) {
      std::string why;
      if (!Shows(terminal, image, i, shownAs, why)) FAIL() << "frame " << frame << ": " << why;
    }
    ASSERT_FALSE(HasRepeat(bytes)) << "frame " << frame << " repeats a glyph: " << Shown(bytes);
    ASSERT_FALSE(terminal.InLineDrawing()) << "frame " << frame << " ends in the line-drawing set";
    ASSERT_TRUE(terminal.Unknown().empty())
        << "frame " << frame << " sent what the writer was not given: " << terminal.Unknown()[0];
  }
}

TEST(FrameWriter, ATerminalFedRandomFramesShowsEachOfThem) {
  TerminalStrings withSet = XtermLike();
  withSet.LineDrawingOn = "\033(0";
  withSet.LineDrawingOff = "\033(B";
  withSet.LineDrawing = LineDrawingOf(XtermAcsc, true, true);
  TerminalStrings besideUnicode = withSet;
  besideUnicode.LineDrawingBesideUnicode = true;
  TerminalStrings withoutUnicode = withSet;
  withoutUnicode.Unicode = false;
  const TerminalStrings plain = XtermLike();
  struct Case {
    const char* What;
    const TerminalStrings& Strings;
    Wanted (*ShownAs)(uint8_t);
  };
  const Case cases[] = {{"UTF-8", plain, InUnicode},
                        {"frame lines from the line-drawing set", besideUnicode, InUnicode},
                        {"without Unicode", withoutUnicode, OnXtermWithoutUnicode}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ShowsEveryRandomFrame(c.Strings, c.ShownAs);
  }
}

}  // namespace
