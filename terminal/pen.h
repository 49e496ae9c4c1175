// pen.h - what the terminal draws new text in, and the fewest bytes that
// change it: only what differs, one SGR a change
#pragma once

#include <cstddef>
#include <string>

#include "terminal/frame_terminal.h"

// What the terminal draws new text in, as far as the frames have set it.
struct Pen {
  bool Known = false;    // false until a reset has been sent
  int Fg = -1, Bg = -1;  // -1: the terminal's own colour
  bool Bold = false, Blink = false, Reverse = false, LineDrawing = false;
};

// The look a cell's glyph is drawn in: a blank in reverse video standing
// for a block swaps the cell's colours.
inline CellLook DrawnLook(CellLook look, const ShownGlyph& glyph) {
  if (glyph.Reversed) look.Reverse = !look.Reverse;
  return look;
}

// Whether the pen draws text in `look` (from the line-drawing set or not)
// as it is.
bool PenDraws(const Pen& pen, const CellLook& look, bool lineDrawing);

// Adds to `out` the pen's reset (all attributes off); sequences of one pen
// change that follow one another from `penStart` on go out as one.
void ResetPen(const TerminalStrings& s, Pen& pen, std::string& out, size_t penStart);

// Adds to `out` only what differs from the pen the terminal holds; an
// attribute that must go off takes a reset, after which the colours are
// sent again.
void SetPen(const TerminalStrings& s, Pen& pen, std::string& out, const CellLook& look,
            bool lineDrawing);

// Adds one sequence of a pen change that starts at `penStart` in `out`.
// Sequences of numbers only, one after the other, become one: ESC[0m then
// ESC[38;5;231m go out as ESC[0;38;5;231m, which the terminal reads the
// same way.
void PutPenPiece(std::string& out, size_t penStart, const std::string& piece);
