// frame_writer.cpp - the cell diff, the pen and the cursor motion of a frame
#include "screen/frame_writer.h"

#include <algorithm>
#include <cstring>

#include "screen/cp437.h"

namespace {

// How a cell's attribute is shown on this terminal.
struct CellLook {
  int Fg, Bg;
  bool Bold, Blink, Reverse;
};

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

void ResetPen(FrameWriter& w) {
  w.Out += w.Strings->Reset;
  w.Drawing = Pen{};
  w.Drawing.Known = true;
}

// Sends only what differs from the pen the terminal holds; an attribute
// that must go off takes a reset, after which the colours are sent again.
void SetPen(FrameWriter& w, const CellLook& look, bool lineDrawing) {
  const TerminalStrings& s = *w.Strings;
  Pen& pen = w.Drawing;
  if (!pen.Known || (pen.Bold && !look.Bold) || (pen.Blink && !look.Blink) ||
      (pen.Reverse && !look.Reverse)) {
    ResetPen(w);
  }
  if (look.Bold && !pen.Bold) w.Out += s.Bold;
  if (look.Blink && !pen.Blink) w.Out += s.Blink;
  if (look.Reverse && !pen.Reverse) w.Out += s.Reverse;
  pen.Bold = look.Bold;
  pen.Blink = look.Blink;
  pen.Reverse = look.Reverse;
  if (look.Fg >= 0 && look.Fg != pen.Fg) w.Out += s.Fg[look.Fg];
  if (look.Bg >= 0 && look.Bg != pen.Bg) w.Out += s.Bg[look.Bg];
  pen.Fg = look.Fg;
  pen.Bg = look.Bg;
  if (lineDrawing != pen.LineDrawing) w.Out += lineDrawing ? s.LineDrawingOn : s.LineDrawingOff;
  pen.LineDrawing = lineDrawing;
}

void MoveTo(FrameWriter& w, int x, int y) {
  if (x == w.AtX && y == w.AtY) return;
  w.Out += w.Strings->MoveTo(y, x);
  w.AtX = x;
  w.AtY = y;
}

void DrawCell(FrameWriter& w, const TextScreen& image, int index) {
  const TerminalStrings& s = *w.Strings;
  const WindowPlace& place = w.Place;
  const uint8_t code = image.Bytes[2 * index];
  const int x = place.OffsetX + index % ScreenWidth, y = place.OffsetY + index / ScreenWidth;
  if (y >= place.Lines || (s.AvoidLastCell && x == place.Columns - 1 && y == place.Lines - 1)) {
    return;
  }
  char glyph[4];
  size_t length = 1;
  bool lineDrawing = false;
  if (s.Unicode) {
    length = static_cast<size_t>(Utf8Of(GlyphOf(code), glyph));
  } else {
    // Without Unicode the terminal's own line-drawing set stands in for the
    // frames, and ASCII for the rest.
    glyph[0] = AsciiStandIn(code, lineDrawing);
    if (lineDrawing) {
      const LineDrawingGlyph& shown = s.LineDrawing[static_cast<unsigned char>(glyph[0]) & 0x7F];
      lineDrawing = shown.Alternate && !s.LineDrawingOn.empty();
      glyph[0] = shown.Glyph;
    }
  }
  MoveTo(w, x, y);
  SetPen(w, LookOf(s, image.Bytes[2 * index + 1]), lineDrawing);
  w.Out.append(glyph, length);
  ++w.AtX;
  if (w.AtX >= place.Columns)
    w.AtX = w.AtY = -1;  // where the cursor goes now depends on the terminal
}

// The hardware cursor takes the colour of the text under it, so it cannot
// be seen where the cell's colours are equal: the corner cell of the play
// screen, black on black, where it rests during play.
void PlaceCursor(FrameWriter& w, const TextScreen& image, const FrameCursor& cursor) {
  const int x = cursor.X - 1, y = cursor.Y - 1;
  const uint8_t attr = image.Bytes[2 * (y * ScreenWidth + x) + 1];
  const bool visible = !w.Place.TooSmall && w.Place.OffsetY + y < w.Place.Lines &&
                       (attr & 0x0F) != ((attr >> 4) & 0x07) && cursor.Shaped;
  if (w.CursorShown != (visible ? 1 : 0)) {
    w.Out += visible ? w.Strings->CursorOn : w.Strings->CursorOff;
    w.CursorShown = visible ? 1 : 0;
  }
  if (visible) MoveTo(w, w.Place.OffsetX + x, w.Place.OffsetY + y);
}

bool SameCell(const TextScreen& a, const TextScreen& b, int i) {
  return a.Bytes[2 * i] == b.Bytes[2 * i] && a.Bytes[2 * i + 1] == b.Bytes[2 * i + 1];
}

}  // namespace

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

void WriteClear(FrameWriter& w) {
  ResetPen(w);
  w.Out += w.Strings->Clear;
  w.AtX = w.AtY = -1;
  w.NoticeShown = false;
}

void WriteTooSmallNotice(FrameWriter& w) {
  static const char* const Notice[3] = {"Tessarin needs a window of 80 x 24.",
                                        "Please make this one larger,",
                                        "or press Esc to end the game."};
  if (w.NoticeShown) return;
  const int lines = w.Place.Lines, columns = w.Place.Columns;
  ResetPen(w);
  w.Out += w.Strings->Clear;
  for (int i = 0; i < 3; ++i) {
    const int width = static_cast<int>(std::strlen(Notice[i]));
    const int line = std::max(lines / 2 - 1 + i, 0);
    if (line >= lines) break;
    w.Out += w.Strings->MoveTo(line, std::max((columns - width) / 2, 0));
    w.Out.append(Notice[i], static_cast<size_t>(std::min(width, columns)));
  }
  w.AtX = w.AtY = -1;
  w.NoticeShown = true;
}

void WriteFrame(FrameWriter& w, const TextScreen* previous, const TextScreen& image,
                const FrameCursor& cursor) {
  if (w.Place.TooSmall) {
    WriteTooSmallNotice(w);
    PlaceCursor(w, image, cursor);
    return;
  }
  for (int row = 0; row < ScreenHeight; ++row) {
    const int first = row * ScreenWidth;
    if (previous != nullptr &&
        std::memcmp(previous->Bytes + 2 * first, image.Bytes + 2 * first, 2 * ScreenWidth) == 0) {
      continue;
    }
    for (int i = first; i < first + ScreenWidth; ++i) {
      if (previous != nullptr && SameCell(*previous, image, i)) continue;
      DrawCell(w, image, i);
    }
  }
  PlaceCursor(w, image, cursor);
}

void WriteLeave(FrameWriter& w) {
  w.Out += w.Strings->Reset;
  w.Out += w.Strings->OriginalColours;
  w.Out += w.Strings->CursorOn;
  w.Drawing = Pen{};
}
