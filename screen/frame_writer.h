// frame_writer.h - the bytes that bring a terminal from the screen it shows
// to the console's new image: only the cells that changed, the pen changed
// only where it must, the cursor moved the shortest way
#pragma once

#include <array>
#include <cstdint>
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

// The terminal's description as the frame writer needs it, looked up once:
// every string already expanded as the terminal wants it (padding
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

// What the terminal draws new text in, as far as the frames have set it.
struct Pen {
  bool Known = false;    // false until a reset has been sent
  int Fg = -1, Bg = -1;  // -1: the terminal's own colour
  bool Bold = false, Blink = false, Reverse = false, LineDrawing = false;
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

// The hardware cursor of the image being drawn.
struct FrameCursor {
  int16_t X, Y;  // 1-based
  bool Shaped;   // the cursor's shape shows at all
};

// The motion and erase strings a frame has asked the terminal library for,
// kept: asking again costs far more than the frame's own work. Empty
// entries have not been asked for yet.
struct MotionStrings {
  std::vector<std::vector<std::string>> Absolute;  // by line, then column
  std::vector<std::string> Column, Right, Left, Erase, Up, Down, Line;
};

// One terminal's frames: its strings, where the screen sits, and what the
// terminal holds now. The bytes gather in Out until the caller sends them.
struct FrameWriter {
  const TerminalStrings* Strings = nullptr;
  WindowPlace Place;
  Pen Drawing;
  int AtX = -1, AtY = -1;  // the terminal's cursor, 0-based, when known
  int CursorShown = -1;    // 1 shown, 0 hidden, -1 not yet sent
  bool NoticeShown = false;
  MotionStrings Cache;
  std::string Out;
};

// Clears the terminal and forgets what it showed: the next frame draws all.
void WriteClear(FrameWriter& writer);

// The bytes that turn `previous` (null: a cleared terminal, every cell
// drawn) into `image`, and the cursor shown or hidden and moved to its cell.
void WriteFrame(FrameWriter& writer, const TextScreen* previous, const TextScreen& image,
                const FrameCursor& cursor);

// The notice a window too small for the screen shows instead, once.
void WriteTooSmallNotice(FrameWriter& writer);

// Plain text, the shell's colours and a visible cursor, for leaving the game.
void WriteLeave(FrameWriter& writer);
