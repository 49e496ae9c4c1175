// cp437.h - the glyph of every code page 437 character
#pragma once

#include <cstdint>

// The Unicode character that shows code page 437 character `code`. Control
// codes have their classic glyphs (☺ ☻ ♥ ... ⌂), and NUL shows as a blank,
// so no byte of the screen ever reaches the terminal as a control byte.
char32_t GlyphOf(uint8_t code);

// For a terminal that cannot show Unicode: a printable ASCII stand-in, or,
// when `lineDrawing` comes back true, the letter of the terminal's own
// line-drawing set (q for ─, x for │, l for ┌ ...).
char AsciiStandIn(uint8_t code, bool& lineDrawing);

// What a terminal that lacks the line-drawing set's `letter` shows for it
// in plain ASCII: + for the corners and crossings, - and | for the single
// lines, # for the shades and the block, o for the mark.
char PlainLineDrawing(char letter);

// The letter of the terminal's line-drawing set (the VT100 chart) that
// draws the very glyph of `code`, or 0 where the set has no such glyph: the
// single frame lines and the medium shade, not the double lines the
// stand-ins borrow it for.
char ExactLineDrawingLetter(uint8_t code);

// Writes a glyph as UTF-8 and returns how many bytes it took (1 to 3; every
// glyph of the chart lies below U+10000).
int Utf8Of(char32_t glyph, char (&bytes)[4]);

// The code page 437 character a typed Unicode character stands for, or -1.
int Cp437Of(char32_t glyph);
