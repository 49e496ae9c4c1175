// frame_terminal.h - the terminal as the frames see it: its strings as the
// terminal library hands them over, and the description worked out from
// them once for a window, which no frame changes
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "screen/console.h"

// How many colours the terminal has for the sixteen text colours: none
// (attributes only), the eight basic ones (bright ones through bold),
// sixteen, or a palette of 256.
enum class ColourTier { None, Eight, Sixteen, Palette };

// What the terminal draws a line-drawing letter of the stand-in chart as:
// its own character, and whether that needs the terminal's line-drawing
// set or is a blank in reverse video (a block in the cell's own colour).
struct LineDrawingGlyph {
  char Glyph;
  bool Alternate;
  bool Reversed = false;
};

// What a terminal whose acsc is `acsc` (null: none) shows for each letter
// of the stand-in chart; `switches`: it can turn its line-drawing set on
// and off; `reverse`: it has reverse video. A letter goes out from the set
// only where acsc pairs it with the character that draws it there:
// terminals draw no other letter of the set as the chart has it (xterm
// shows its 0 as a 0). Every other letter has a plain ASCII stand-in, the
// block a blank in reverse video where the terminal has that, as it shows
// the block itself in the cell's colour.
std::array<LineDrawingGlyph, 128> LineDrawingOf(const char* acsc, bool switches, bool reverse);

// The terminal's strings as the terminal library gives them, looked up
// once: every string already expanded as the terminal wants it (padding
// included), empty where the terminal has no such capability; the ones
// that take numbers as functions. A test hands in made-up strings.
struct TerminalStrings {
  std::string Reset;  // all attributes off
  std::string Bold, Blink, Reverse;
  std::string LineDrawingOn, LineDrawingOff;
  std::string CursorOff, CursorOn;
  std::string Clear;
  std::string OriginalColours;         // the shell's own colours back
  std::array<std::string, 16> Fg, Bg;  // the text colours on this terminal's colours
  std::function<std::string(int line, int column)> MoveTo;  // 0-based; always there
  // Shorter ways to move and to blank, where the terminal has them (an
  // empty function or string: it has not).
  std::string Return, RightOne, LeftOne, DownOne;  // cr, cuf1, cub1, cud1
  bool DownKeepsColumn = false;                    // DownOne leaves the cursor in its column
  std::function<std::string(int n)> Right, Left;   // cuf, cub: n cells
  std::function<std::string(int column)> Column;   // hpa: 0-based
  std::function<std::string(int n)> Up, Down;      // cuu, cud: n lines, the column kept
  std::function<std::string(int line)> Line;       // vpa: 0-based, the column kept
  std::function<std::string(int n)> EraseChars;    // ech: n cells from the cursor
  std::string EraseToEnd;                          // el
  bool BackgroundErase = false;                    // bce: erased cells take the pen's background
  ColourTier Tier = ColourTier::None;
  bool Unicode = true;  // the glyphs go out as UTF-8
  // The line-drawing set shows between UTF-8 glyphs as well (the terminal
  // does not say otherwise), so frame lines may go out from it at one byte
  // a glyph instead of three.
  bool LineDrawingBesideUnicode = false;
  bool AvoidLastCell = false;  // writing the window's last cell would scroll it
  // For each letter of the stand-in chart that names a line-drawing
  // character, what this terminal shows for it.
  std::array<LineDrawingGlyph, 128> LineDrawing = LineDrawingOf(nullptr, false, false);
};

// Where the console's 80 x 25 screen sits in the terminal's window.
struct WindowPlace {
  int Columns = ScreenWidth, Lines = ScreenHeight;
  int OffsetX = 0, OffsetY = 0;  // where the screen's first cell sits
  bool TooSmall = false;         // the screen cannot be shown: the notice is
};

// The place of the screen in a window of `width` x `height`: centred in a
// larger one; a window of 24 lines shows all but the blank last line.
WindowPlace PlaceInWindow(int width, int height);

// How a cell's attribute is shown on this terminal: -1 for the terminal's
// own colour.
struct CellLook {
  int Fg, Bg;
  bool Bold, Blink, Reverse;
};

// One cell's character as this terminal shows it.
struct ShownGlyph {
  char Bytes[4];
  int Length;
  bool LineDrawing;       // drawn from the terminal's line-drawing set
  bool Reversed = false;  // a blank in reverse video: the cell's colours swapped
};

// A string a capability gives for each number it may be asked for in the
// window, its size the cost of using it; empty where the terminal has none.
using NumberedStrings = std::vector<std::string>;

// The terminal in a window, worked out once from its strings when the
// window is placed: what each attribute and each character look like, and
// every motion and erase a frame may send, with its size. The frames only
// read it.
struct FrameTerminal {
  TerminalStrings Strings;
  WindowPlace Place;
  std::array<CellLook, 256> Looks;     // by attribute
  std::array<ShownGlyph, 256> Glyphs;  // by code page 437 code
  // By code: the character the line-drawing set draws its very glyph with,
  // where the set shows beside UTF-8; 0 where not.
  std::array<char, 256> FromSet;
  // The absolute move to each cell of the screen, in reading order.
  std::array<std::string, ScreenCells> MoveToCell;
  NumberedStrings Right, Left, Column;  // by count or column, 0 to the window's width
  NumberedStrings Up, Down, Line;       // by count or line, 0 to the window's height
  NumberedStrings EraseChars;           // by count, 0 to the screen's width
  std::string Notice;                   // what a window too small shows, once cleared
};

// The description of the terminal `strings` stand for in `place`.
FrameTerminal DescribeTerminal(const TerminalStrings& strings, const WindowPlace& place);
