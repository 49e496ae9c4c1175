// motion.h - the shortest way the terminal has to move its cursor to a
// cell, from the motions and their sizes its description holds
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "screen/console.h"
#include "terminal/frame_terminal.h"
#include "terminal/pen.h"

// Where the terminal's cursor is, 0-based in the window; -1 where it is
// not known.
struct CursorAt {
  int X = -1, Y = -1;
};

// A move of the cursor: up to three steps written one after the other,
// each taking the cursor from where the last one left it, and the bytes
// they take in all. No steps: the cursor is there already.
struct Motion {
  enum Step : uint8_t {
    Absolute,      // to the cell itself
    LineByNumber,  // to the cell's line, in the cursor's column
    LinesUp,       // the same, by a count up
    LinesDown,     // or down
    Return,        // to the line's first column
    LineFeed,      // one line down, in the cursor's column
    Column,        // to the cell's column, on the cursor's line
    RightOne,      // one cell right
    Right,         // a count right
    LeftOne,       // one cell left, as often as it takes
    Left,          // a count left
    Rewrite,       // right, by writing the cells between again
  };

  static constexpr size_t None = static_cast<size_t>(-1);  // the terminal has no such way
  std::array<Step, 3> Steps{};
  int Count = 0;
  size_t Size = None;
};

// The shortest motion the terminal has from `at` to (x, y) of the window, a
// cell of the screen: none where the cursor is there already, a relative
// move on its line, in its column or to the next line, else an absolute
// one. Writing cells again (`image`, drawn as `pen` draws) counts among
// the ways right.
Motion ShortestMotion(const FrameTerminal& t, const Pen& pen, const TextScreen& image, CursorAt at,
                      int x, int y);

// Adds the bytes of `motion`, found from `at` to (x, y), to `out`.
void WriteMotion(const FrameTerminal& t, const TextScreen& image, const Motion& motion, CursorAt at,
                 int x, int y, std::string& out);

// The absolute move to (x, y) of the window, a cell of the screen.
inline const std::string& AbsoluteMove(const FrameTerminal& t, int x, int y) {
  return t.MoveToCell[(y - t.Place.OffsetY) * ScreenWidth + (x - t.Place.OffsetX)];
}
