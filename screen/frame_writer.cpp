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

// One cell's character as this terminal shows it.
struct ShownGlyph {
  char Bytes[4];
  int Length;
  bool LineDrawing;  // drawn from the terminal's line-drawing set
};

ShownGlyph GlyphFor(const TerminalStrings& s, uint8_t code) {
  ShownGlyph glyph{{}, 1, false};
  if (s.Unicode) {
    glyph.Length = Utf8Of(GlyphOf(code), glyph.Bytes);
    return glyph;
  }
  // Without Unicode the terminal's own line-drawing set stands in for the
  // frames, and ASCII for the rest.
  glyph.Bytes[0] = AsciiStandIn(code, glyph.LineDrawing);
  if (glyph.LineDrawing) {
    const LineDrawingGlyph& shown =
        s.LineDrawing[static_cast<unsigned char>(glyph.Bytes[0]) & 0x7F];
    glyph.LineDrawing = shown.Alternate && !s.LineDrawingOn.empty();
    glyph.Bytes[0] = shown.Glyph;
  }
  return glyph;
}

// NUL and the space both show as a blank.
bool IsBlank(uint8_t code) {
  return code == ' ' || code == 0;
}

constexpr char Esc = '\033';

// "ESC [ 1 ; 3 4 m": a Select Graphic Rendition with nothing but numbers.
bool IsSgr(const std::string& piece) {
  if (piece.size() < 3 || piece[0] != Esc || piece[1] != '[' || piece.back() != 'm') return false;
  for (size_t i = 2; i + 1 < piece.size(); ++i) {
    if ((piece[i] < '0' || piece[i] > '9') && piece[i] != ';') return false;
  }
  return true;
}

// Where the SGR sequence that ends `out` starts, if it starts at or after
// `from`; npos otherwise.
size_t TrailingSgr(const std::string& out, size_t from) {
  if (out.size() < from + 3 || out.back() != 'm') return std::string::npos;
  size_t i = out.size() - 2;
  while (i > from && ((out[i] >= '0' && out[i] <= '9') || out[i] == ';'))
    --i;
  if (i < from + 1 || out[i] != '[' || out[i - 1] != Esc) return std::string::npos;
  return i - 1;
}

// Adds one sequence of a pen change. Sequences of numbers only, one after
// the other, become one: ESC[0m then ESC[38;5;231m go out as
// ESC[0;38;5;231m, which the terminal reads the same way.
void PutPenPiece(FrameWriter& w, size_t penStart, const std::string& piece) {
  if (piece.empty()) return;
  const size_t at = IsSgr(piece) ? TrailingSgr(w.Out, penStart) : std::string::npos;
  if (at == std::string::npos) {
    w.Out += piece;
    return;
  }
  w.Out.pop_back();
  if (w.Out.size() == at + 2) w.Out += '0';  // an empty list means 0
  w.Out += ';';
  if (piece.size() == 3) {
    w.Out += '0';
  } else {
    w.Out.append(piece, 2, piece.size() - 3);
  }
  w.Out += 'm';
}

void ResetPen(FrameWriter& w, size_t penStart) {
  PutPenPiece(w, penStart, w.Strings->Reset);
  w.Drawing = Pen{};
  w.Drawing.Known = true;
}

// Sends only what differs from the pen the terminal holds; an attribute
// that must go off takes a reset, after which the colours are sent again.
void SetPen(FrameWriter& w, const CellLook& look, bool lineDrawing) {
  const TerminalStrings& s = *w.Strings;
  Pen& pen = w.Drawing;
  const size_t start = w.Out.size();
  if (!pen.Known || (pen.Bold && !look.Bold) || (pen.Blink && !look.Blink) ||
      (pen.Reverse && !look.Reverse)) {
    ResetPen(w, start);
  }
  if (look.Bold && !pen.Bold) PutPenPiece(w, start, s.Bold);
  if (look.Blink && !pen.Blink) PutPenPiece(w, start, s.Blink);
  if (look.Reverse && !pen.Reverse) PutPenPiece(w, start, s.Reverse);
  pen.Bold = look.Bold;
  pen.Blink = look.Blink;
  pen.Reverse = look.Reverse;
  if (look.Fg >= 0 && look.Fg != pen.Fg) PutPenPiece(w, start, s.Fg[look.Fg]);
  if (look.Bg >= 0 && look.Bg != pen.Bg) PutPenPiece(w, start, s.Bg[look.Bg]);
  pen.Fg = look.Fg;
  pen.Bg = look.Bg;
  if (lineDrawing != pen.LineDrawing) w.Out += lineDrawing ? s.LineDrawingOn : s.LineDrawingOff;
  pen.LineDrawing = lineDrawing;
}

bool PenDraws(const Pen& pen, const CellLook& look, bool lineDrawing) {
  return pen.Known && pen.Fg == look.Fg && pen.Bg == look.Bg && pen.Bold == look.Bold &&
         pen.Blink == look.Blink && pen.Reverse == look.Reverse && pen.LineDrawing == lineDrawing;
}

void KeepShorter(std::string& best, bool& found, std::string candidate) {
  if (!found || candidate.size() < best.size()) best = std::move(candidate);
  found = true;
}

// Moving right over cells the terminal already shows can be done by
// writing them again, where the pen draws them as they are: one byte a
// cell against three or more for a motion. Empty where it cannot.
bool RewriteCells(const FrameWriter& w, const TextScreen& image, int y, int from, int to,
                  std::string& bytes) {
  constexpr int MostCells = 6;
  const WindowPlace& place = w.Place;
  if (to - from > MostCells || from < place.OffsetX || to > place.OffsetX + ScreenWidth) {
    return false;
  }
  for (int x = from; x < to; ++x) {
    const int index = (y - place.OffsetY) * ScreenWidth + (x - place.OffsetX);
    const ShownGlyph glyph = GlyphFor(*w.Strings, image.Bytes[2 * index]);
    if (!PenDraws(w.Drawing, LookOf(*w.Strings, image.Bytes[2 * index + 1]), glyph.LineDrawing)) {
      return false;
    }
    bytes.append(glyph.Bytes, static_cast<size_t>(glyph.Length));
  }
  return true;
}

// The shortest way along line `y` from column `from` to column `to`.
bool Along(const FrameWriter& w, const TextScreen& image, int y, int from, int to,
           std::string& best) {
  const TerminalStrings& s = *w.Strings;
  bool found = false;
  if (to == from) {
    best.clear();
    return true;
  }
  if (s.Column) KeepShorter(best, found, s.Column(to));
  if (to > from) {
    const int n = to - from;
    if (n == 1 && !s.RightOne.empty()) KeepShorter(best, found, s.RightOne);
    if (s.Right) KeepShorter(best, found, s.Right(n));
    std::string rewritten;
    if (RewriteCells(w, image, y, from, to, rewritten)) KeepShorter(best, found, rewritten);
    return found;
  }
  const int n = from - to;
  if (!s.LeftOne.empty() && n <= 4) {
    std::string steps;
    for (int i = 0; i < n; ++i)
      steps += s.LeftOne;
    KeepShorter(best, found, steps);
  }
  if (s.Left) KeepShorter(best, found, s.Left(n));
  if (!s.Return.empty()) {
    std::string rest;
    if (to == 0 || (to > 0 && Along(w, image, y, 0, to, rest))) {
      KeepShorter(best, found, s.Return + rest);
    }
  }
  return found;
}

// The cursor to (x, y) of the window the shortest way this terminal has:
// none where it is there already, a relative move on its line or to the
// start of the next, else an absolute one.
void MoveTo(FrameWriter& w, const TextScreen& image, int x, int y) {
  if (x == w.AtX && y == w.AtY) return;
  const TerminalStrings& s = *w.Strings;
  std::string best = s.MoveTo(y, x), along;
  if (w.AtX >= 0 && w.AtY == y && Along(w, image, y, w.AtX, x, along) &&
      along.size() < best.size()) {
    best = along;
  }
  // Return first: a line feed alone may take the cursor to the line's
  // start or not, as the terminal is set.
  if (w.AtY >= 0 && y == w.AtY + 1 && !s.Return.empty() && !s.DownOne.empty()) {
    std::string down = s.Return + s.DownOne;
    if (down.size() < best.size() && Along(w, image, y, 0, x, along) &&
        down.size() + along.size() < best.size()) {
      best = down + along;
    }
  }
  w.Out += best;
  w.AtX = x;
  w.AtY = y;
}

void DrawCell(FrameWriter& w, const TextScreen& image, int index) {
  const TerminalStrings& s = *w.Strings;
  const WindowPlace& place = w.Place;
  const int x = place.OffsetX + index % ScreenWidth, y = place.OffsetY + index / ScreenWidth;
  if (y >= place.Lines || (s.AvoidLastCell && x == place.Columns - 1 && y == place.Lines - 1)) {
    return;
  }
  const ShownGlyph glyph = GlyphFor(s, image.Bytes[2 * index]);
  MoveTo(w, image, x, y);
  SetPen(w, LookOf(s, image.Bytes[2 * index + 1]), glyph.LineDrawing);
  w.Out.append(glyph.Bytes, static_cast<size_t>(glyph.Length));
  ++w.AtX;
  if (w.AtX >= place.Columns)
    w.AtX = w.AtY = -1;  // where the cursor goes now depends on the terminal
}

bool Changed(const TextScreen* previous, const TextScreen& image, int i) {
  return previous == nullptr || previous->Bytes[2 * i] != image.Bytes[2 * i] ||
         previous->Bytes[2 * i + 1] != image.Bytes[2 * i + 1];
}

// Whether erasing gives cell `i` as the image has it: a blank, not in
// reverse, on a background an erase gives (the pen's where the terminal
// erases in it, else only the terminal's own). Its foreground, bold and
// blink do not show on a blank.
bool Erasable(const FrameWriter& w, const TextScreen& image, int i, int background) {
  if (!IsBlank(image.Bytes[2 * i])) return false;
  const CellLook look = LookOf(*w.Strings, image.Bytes[2 * i + 1]);
  if (look.Reverse || look.Bg != background) return false;
  return look.Bg < 0 || w.Strings->BackgroundErase;
}

// Blanks changed cells from `i` on with one erase where that is shorter
// than writing them, and returns how many cells it covered (0: none).
int EraseRun(FrameWriter& w, const TextScreen* previous, const TextScreen& image, int i) {
  const TerminalStrings& s = *w.Strings;
  const WindowPlace& place = w.Place;
  const int row = i / ScreenWidth, rowEnd = (row + 1) * ScreenWidth;
  const int y = place.OffsetY + row;
  const int background = LookOf(s, image.Bytes[2 * i + 1]).Bg;
  if (y >= place.Lines || !Erasable(w, image, i, background)) return 0;
  int end = i, lastChanged = i;
  for (; end < rowEnd && Erasable(w, image, end, background); ++end) {
    if (Changed(previous, image, end)) lastChanged = end;
  }
  const int count = lastChanged - i + 1;
  // Erasing to the end of the line is the same image only where the
  // screen's last column is the window's.
  const bool toLineEnd = end == rowEnd && place.OffsetX + ScreenWidth == place.Columns;
  std::string erase;
  int covered = 0;
  if (toLineEnd && !s.EraseToEnd.empty() && static_cast<int>(s.EraseToEnd.size()) < count) {
    erase = s.EraseToEnd;
    covered = end - i;
  } else if (s.EraseChars) {
    erase = s.EraseChars(count);
    // The cursor stays where the erase began and must then be moved on.
    const size_t onwards = lastChanged + 1 < rowEnd ? (s.Right ? s.Right(count).size() : 8) : 0;
    if (erase.size() + onwards >= static_cast<size_t>(count)) return 0;
    covered = count;
  } else {
    return 0;
  }
  MoveTo(w, image, place.OffsetX + i % ScreenWidth, y);
  Pen& pen = w.Drawing;
  const size_t start = w.Out.size();
  if (!pen.Known || pen.Reverse) ResetPen(w, start);
  if (background >= 0 && pen.Bg != background) {
    PutPenPiece(w, start, s.Bg[background]);
    pen.Bg = background;
  }
  w.Out += erase;
  return covered;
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
  if (visible) MoveTo(w, image, w.Place.OffsetX + x, w.Place.OffsetY + y);
}

// After a clear the terminal shows blanks in its own colours; a cell the
// image has so needs no drawing.
bool ShowsAsCleared(const FrameWriter& w, const TextScreen& image, int i) {
  return Erasable(w, image, i, -1);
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
  ResetPen(w, w.Out.size());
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
  ResetPen(w, w.Out.size());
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
    for (int i = first; i < first + ScreenWidth;) {
      if (!Changed(previous, image, i) || (previous == nullptr && ShowsAsCleared(w, image, i))) {
        ++i;
      } else if (const int erased = EraseRun(w, previous, image, i); erased > 0) {
        i += erased;
      } else {
        DrawCell(w, image, i++);
      }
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
