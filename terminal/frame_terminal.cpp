// frame_terminal.cpp - the terminal's description for a window: looks,
// glyphs and motions worked out once
#include "terminal/frame_terminal.h"

#include <algorithm>
#include <cstring>

#include "screen/cp437.h"

namespace {

// The text colours as this terminal can show them: the palette's or the
// basic colours, bright ones through bold where only eight exist.
CellLook LookOf(const TerminalStrings& s, uint8_t attr) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  CellLook look{fg, bg, false, (attr & 0x80) != 0 && !s.Blink.empty(), false};
  if (s.Tier == ColourTier::Eight || s.Tier == ColourTier::None) {
    look.Fg = fg & 7;
    look.Bold = (fg & 8) != 0 && !s.Bold.empty();
  }
  if (s.Tier == ColourTier::None) {
    look.Fg = look.Bg = -1;
    look.Reverse = bg != 0 && !s.Reverse.empty();
  }
  return look;
}

ShownGlyph GlyphFor(const TerminalStrings& s, uint8_t code) {
  ShownGlyph glyph{{}, 1, false};
  if (s.Unicode) {
    glyph.Length = Utf8Of(GlyphOf(code), glyph.Bytes);
    return glyph;
  }
  // Without Unicode the terminal's own line-drawing set stands in for the
  // frames, and ASCII for the rest.
  glyph.Bytes[0] = AsciiStandIn(code, glyph.LineDrawing);
  if (!glyph.LineDrawing) return glyph;
  const char letter = glyph.Bytes[0];
  const LineDrawingGlyph& shown = s.LineDrawing[static_cast<unsigned char>(letter) & 0x7F];
  glyph.LineDrawing = shown.Alternate;
  glyph.Reversed = shown.Reversed;
  glyph.Bytes[0] = shown.Glyph;
  return glyph;
}

// The character the terminal's line-drawing set draws the glyph of `code`
// with, where the set shows beside UTF-8 and has that very glyph; 0 where not.
char FromSetBesideUnicode(const TerminalStrings& s, uint8_t code) {
  if (!s.Unicode || !s.LineDrawingBesideUnicode) return 0;
  const char letter = ExactLineDrawingLetter(code);
  if (letter == 0) return 0;
  const LineDrawingGlyph& shown = s.LineDrawing[static_cast<unsigned char>(letter)];
  return shown.Alternate ? shown.Glyph : 0;
}

// A capability's string for every number from 0 to `most`; none where the
// terminal lacks it.
NumberedStrings ForEach(const std::function<std::string(int)>& capability, int most) {
  NumberedStrings strings;
  if (!capability) return strings;
  strings.reserve(static_cast<size_t>(most) + 1);
  for (int n = 0; n <= most; ++n)
    strings.push_back(capability(n));
  return strings;
}

std::string NoticeFor(const TerminalStrings& s, const WindowPlace& place) {
  static const char* const Lines[3] = {"Tessarin needs a window of 80 x 24.",
                                       "Please make this one larger,",
                                       "or press Esc to end the game."};
  std::string notice;
  for (int i = 0; i < 3; ++i) {
    const int width = static_cast<int>(std::strlen(Lines[i]));
    const int line = std::max(place.Lines / 2 - 1 + i, 0);
    if (line >= place.Lines) break;
    notice += s.MoveTo(line, std::max((place.Columns - width) / 2, 0));
    notice.append(Lines[i], static_cast<size_t>(std::min(width, place.Columns)));
  }
  return notice;
}

}  // namespace

std::array<LineDrawingGlyph, 128> LineDrawingOf(const char* acsc, bool switches, bool reverse) {
  std::array<LineDrawingGlyph, 128> shown{};
  for (int letter = 0; letter < 128; ++letter)
    shown[letter] = {PlainLineDrawing(static_cast<char>(letter)), false};
  if (reverse) shown['0'] = {' ', false, true};
  // acsc pairs each letter of the chart with the character that draws it
  // in the terminal's set.
  if (!switches) return shown;
  for (const char* pair = acsc; pair != nullptr && pair[0] != 0 && pair[1] != 0; pair += 2) {
    const auto letter = static_cast<unsigned char>(pair[0]);
    if (letter < shown.size()) shown[letter] = {pair[1], true};
  }
  return shown;
}

WindowPlace PlaceInWindow(int width, int height) {
  WindowPlace place;
  place.Columns = width;
  place.Lines = height;
  // The game never draws on the last line, so a window of 24 lines, the
  // size most terminals open with, shows everything but that blank line.
  place.TooSmall = width < ScreenWidth || height < ScreenHeight - 1;
  place.OffsetX = place.TooSmall ? 0 : (width - ScreenWidth) / 2;
  place.OffsetY = height < ScreenHeight ? 0 : (height - ScreenHeight) / 2;
  return place;
}

FrameTerminal DescribeTerminal(const TerminalStrings& strings, const WindowPlace& place) {
  FrameTerminal t;
  t.Strings = strings;
  t.Place = place;
  for (int code = 0; code < 256; ++code) {
    t.Looks[code] = LookOf(strings, static_cast<uint8_t>(code));
    t.Glyphs[code] = GlyphFor(strings, static_cast<uint8_t>(code));
    t.FromSet[code] = FromSetBesideUnicode(strings, static_cast<uint8_t>(code));
  }
  if (place.TooSmall) {
    t.Notice = NoticeFor(strings, place);
    return t;  // the screen is not shown, and nothing moves to its cells
  }
  // Only the lines the window has: the game's last line may lie below it.
  for (int row = 0; row < ScreenHeight && place.OffsetY + row < place.Lines; ++row) {
    for (int column = 0; column < ScreenWidth; ++column) {
      t.MoveToCell[row * ScreenWidth + column] =
          strings.MoveTo(place.OffsetY + row, place.OffsetX + column);
    }
  }
  t.Right = ForEach(strings.Right, place.Columns);
  t.Left = ForEach(strings.Left, place.Columns);
  t.Column = ForEach(strings.Column, place.Columns);
  t.Up = ForEach(strings.Up, place.Lines);
  t.Down = ForEach(strings.Down, place.Lines);
  t.Line = ForEach(strings.Line, place.Lines);
  t.EraseChars = ForEach(strings.EraseChars, ScreenWidth);
  return t;
}
