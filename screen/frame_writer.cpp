// frame_writer.cpp - the cell diff, the pen and the cursor motion of a frame
#include "screen/frame_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
  bool LineDrawing;       // drawn from the terminal's line-drawing set
  bool Reversed = false;  // a blank in reverse video: the cell's colours swapped
};

// The look a cell's glyph is drawn in.
CellLook DrawnLook(CellLook look, const ShownGlyph& glyph) {
  if (glyph.Reversed) look.Reverse = !look.Reverse;
  return look;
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
  const TerminalStrings& s = *w.Strings;
  // Not every terminal's reset leaves the line-drawing set.
  const bool stillInSet =
      w.Drawing.LineDrawing && s.Reset.find(s.LineDrawingOff) == std::string::npos;
  PutPenPiece(w, penStart, s.Reset);
  w.Drawing = Pen{};
  w.Drawing.Known = true;
  w.Drawing.LineDrawing = stillInSet;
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

// A capability's answer for `n`, asked of the terminal library once.
const std::string& Cached(std::vector<std::string>& cache, size_t at,
                          const std::function<std::string(int)>& capability, int n) {
  if (cache.size() <= at) cache.resize(at + 1);
  if (cache[at].empty()) cache[at] = capability(n);
  return cache[at];
}

const std::string& AbsoluteMove(FrameWriter& w, int x, int y) {
  MotionStrings& cache = w.Cache;
  if (cache.Absolute.size() <= static_cast<size_t>(y)) cache.Absolute.resize(y + 1);
  std::vector<std::string>& line = cache.Absolute[y];
  if (line.size() <= static_cast<size_t>(x)) line.resize(x + 1);
  if (line[x].empty()) line[x] = w.Strings->MoveTo(y, x);
  return line[x];
}

constexpr size_t NoWay = static_cast<size_t>(-1);

// One way along the cursor's line, worked out by its size before any of
// it is written.
struct Way {
  enum Kind { Stay, Column, RightOne, Right, Rewrite, LeftOne, Left } What = Stay;
  int From = 0, To = 0;
  bool ReturnFirst = false;
  size_t Size = NoWay;
};

void KeepShorter(Way& best, Way candidate) {
  if (candidate.Size < best.Size) best = candidate;
}

// Moving right over cells the terminal already shows can be done by
// writing them again, where the pen draws them as they are: one byte a
// cell against three or more for a motion. NoWay where it cannot.
size_t RewriteSize(const FrameWriter& w, const TextScreen& image, int y, int from, int to) {
  constexpr int MostCells = 6;
  const WindowPlace& place = w.Place;
  if (to - from > MostCells || from < place.OffsetX || to > place.OffsetX + ScreenWidth) {
    return NoWay;
  }
  size_t size = 0;
  for (int x = from; x < to; ++x) {
    const int index = (y - place.OffsetY) * ScreenWidth + (x - place.OffsetX);
    const ShownGlyph glyph = GlyphFor(*w.Strings, image.Bytes[2 * index]);
    const CellLook look = DrawnLook(LookOf(*w.Strings, image.Bytes[2 * index + 1]), glyph);
    if (!PenDraws(w.Drawing, look, glyph.LineDrawing)) {
      return NoWay;
    }
    size += static_cast<size_t>(glyph.Length);
  }
  return size;
}

// The shortest way along line `y` from column `from` to column `to`
// (Size NoWay where the terminal has none).
Way Along(FrameWriter& w, const TextScreen& image, int y, int from, int to) {
  const TerminalStrings& s = *w.Strings;
  MotionStrings& cache = w.Cache;
  Way best;
  if (to == from) return {Way::Stay, from, to, false, 0};
  if (s.Column) {
    KeepShorter(best,
                {Way::Column, from, to, false, Cached(cache.Column, to, s.Column, to).size()});
  }
  if (to > from) {
    const int n = to - from;
    if (n == 1 && !s.RightOne.empty()) {
      KeepShorter(best, {Way::RightOne, from, to, false, s.RightOne.size()});
    }
    if (s.Right)
      KeepShorter(best, {Way::Right, from, to, false, Cached(cache.Right, n, s.Right, n).size()});
    KeepShorter(best, {Way::Rewrite, from, to, false, RewriteSize(w, image, y, from, to)});
    return best;
  }
  const int n = from - to;
  if (!s.LeftOne.empty() && n <= 4) {
    KeepShorter(best, {Way::LeftOne, from, to, false, n * s.LeftOne.size()});
  }
  if (s.Left)
    KeepShorter(best, {Way::Left, from, to, false, Cached(cache.Left, n, s.Left, n).size()});
  if (!s.Return.empty() && best.Size > s.Return.size()) {
    Way rest = Along(w, image, y, 0, to);
    if (rest.Size != NoWay) {
      rest.ReturnFirst = true;
      rest.Size += s.Return.size();
      KeepShorter(best, rest);
    }
  }
  return best;
}

void WriteWay(FrameWriter& w, const TextScreen& image, int y, const Way& way) {
  const TerminalStrings& s = *w.Strings;
  MotionStrings& cache = w.Cache;
  if (way.ReturnFirst) w.Out += s.Return;
  const int n = way.To > way.From ? way.To - way.From : way.From - way.To;
  switch (way.What) {
    case Way::Stay:
      break;
    case Way::Column:
      w.Out += Cached(cache.Column, way.To, s.Column, way.To);
      break;
    case Way::RightOne:
      w.Out += s.RightOne;
      break;
    case Way::Right:
      w.Out += Cached(cache.Right, n, s.Right, n);
      break;
    case Way::Left:
      w.Out += Cached(cache.Left, n, s.Left, n);
      break;
    case Way::LeftOne:
      for (int i = 0; i < n; ++i)
        w.Out += s.LeftOne;
      break;
    case Way::Rewrite:
      for (int x = way.From; x < way.To; ++x) {
        const int index = (y - w.Place.OffsetY) * ScreenWidth + (x - w.Place.OffsetX);
        const ShownGlyph glyph = GlyphFor(s, image.Bytes[2 * index]);
        w.Out.append(glyph.Bytes, static_cast<size_t>(glyph.Length));
      }
      break;
  }
}

// How the cursor gets to a cell: absolutely, up or down in its column, or
// down a line first (after a return, or alone where a line feed keeps the
// column), then along.
struct Motion {
  enum Kind { None, Absolute, Vertical, Along, Down, ReturnDown } What = None;
  Way Then;
  size_t Size = 0;
  enum Lines { ByNumber, ByCountUp, ByCountDown } Upright = ByNumber;  // for Vertical
};

// The bytes of a move in the cursor's column to line `to`, the way asked for.
const std::string& VerticalMove(FrameWriter& w, Motion::Lines way, int from, int to) {
  const TerminalStrings& s = *w.Strings;
  MotionStrings& cache = w.Cache;
  if (way == Motion::ByNumber) return Cached(cache.Line, to, s.Line, to);
  if (way == Motion::ByCountUp) return Cached(cache.Up, from - to, s.Up, from - to);
  return Cached(cache.Down, to - from, s.Down, to - from);
}

// The shortest way this terminal has from line `from` to line `to` in the
// cursor's column (Size NoWay where it has none).
Motion VerticallyTo(FrameWriter& w, int from, int to) {
  const TerminalStrings& s = *w.Strings;
  Motion best{Motion::Vertical, {}, NoWay};
  const auto keep = [&](Motion::Lines way) {
    const size_t size = VerticalMove(w, way, from, to).size();
    if (size < best.Size) best.Size = size, best.Upright = way;
  };
  if (s.Line) keep(Motion::ByNumber);
  if (to < from && s.Up) keep(Motion::ByCountUp);
  if (to > from && s.Down) keep(Motion::ByCountDown);
  return best;
}

// The shortest way this terminal has to (x, y) of the window: none where
// the cursor is there already, a relative move on its line or to the next,
// else an absolute one.
Motion MotionTo(FrameWriter& w, const TextScreen& image, int x, int y) {
  Motion best;
  if (x == w.AtX && y == w.AtY) return best;
  const TerminalStrings& s = *w.Strings;
  best.What = Motion::Absolute;
  best.Size = AbsoluteMove(w, x, y).size();
  if (w.AtX >= 0 && w.AtY == y) {
    const Way along = Along(w, image, y, w.AtX, x);
    if (along.Size < best.Size) best = {Motion::Along, along, along.Size};
  }
  // Straight up or down: only in the cursor's column, where it is often
  // (a frame's next piece right above or below the last); elsewhere a
  // move along as well is seldom shorter than the absolute one.
  if (w.AtX == x && w.AtY >= 0 && w.AtY != y) {
    const Motion upright = VerticallyTo(w, w.AtY, y);
    if (upright.Size < best.Size) best = upright;
  }
  if (w.AtY < 0 || y != w.AtY + 1 || s.DownOne.empty()) return best;
  if (w.AtX >= 0 && s.DownKeepsColumn && s.DownOne.size() < best.Size) {
    const Way along = Along(w, image, y, w.AtX, x);
    if (along.Size != NoWay && s.DownOne.size() + along.Size < best.Size) {
      best = {Motion::Down, along, s.DownOne.size() + along.Size};
    }
  }
  // Return first where a line feed may take the cursor to the line's start
  // or not, as the terminal is set.
  const size_t down = s.Return.size() + s.DownOne.size();
  if (!s.Return.empty() && down < best.Size) {
    const Way along = Along(w, image, y, 0, x);
    if (along.Size != NoWay && down + along.Size < best.Size) {
      best = {Motion::ReturnDown, along, down + along.Size};
    }
  }
  return best;
}

void MoveTo(FrameWriter& w, const TextScreen& image, int x, int y) {
  if (x == w.AtX && y == w.AtY) return;  // most cells follow the one before
  const Motion motion = MotionTo(w, image, x, y);
  const TerminalStrings& s = *w.Strings;
  switch (motion.What) {
    case Motion::None:
      return;
    case Motion::Absolute:
      w.Out += AbsoluteMove(w, x, y);
      break;
    case Motion::Along:
      WriteWay(w, image, y, motion.Then);
      break;
    case Motion::Down:
      w.Out += s.DownOne;
      WriteWay(w, image, y, motion.Then);
      break;
    case Motion::ReturnDown:
      w.Out += s.Return;
      w.Out += s.DownOne;
      WriteWay(w, image, y, motion.Then);
      break;
    case Motion::Vertical:
      w.Out += VerticalMove(w, motion.Upright, w.AtY, y);
      break;
  }
  w.AtX = x;
  w.AtY = y;
}

// Draws cell `index` as `glyph` in `look`, the look of its attribute.
void DrawCell(FrameWriter& w, const TextScreen& image, int index, const CellLook& look,
              const ShownGlyph& glyph) {
  const TerminalStrings& s = *w.Strings;
  const WindowPlace& place = w.Place;
  const int x = place.OffsetX + index % ScreenWidth, y = place.OffsetY + index / ScreenWidth;
  if (y >= place.Lines || (s.AvoidLastCell && x == place.Columns - 1 && y == place.Lines - 1)) {
    return;
  }
  MoveTo(w, image, x, y);
  SetPen(w, DrawnLook(look, glyph), glyph.LineDrawing);
  w.Out.append(glyph.Bytes, static_cast<size_t>(glyph.Length));
  ++w.AtX;
  if (w.AtX >= place.Columns)
    w.AtX = w.AtY = -1;  // where the cursor goes now depends on the terminal
}

bool Changed(const TextScreen* previous, const TextScreen& image, int i) {
  if (previous == nullptr) return true;
  uint16_t was, is;
  std::memcpy(&was, previous->Bytes + 2 * i, 2);
  std::memcpy(&is, image.Bytes + 2 * i, 2);
  return was != is;
}

// The first cell from `i` on, before `end`, that differs between the two
// screens, or `end`: a changed line mostly changes in a few places, so the
// rest is passed over four cells at a time.
int NextChanged(const TextScreen& previous, const TextScreen& image, int i, int end) {
  while (i + 4 <= end && std::memcmp(previous.Bytes + 2 * i, image.Bytes + 2 * i, 8) == 0)
    i += 4;
  while (i < end && !Changed(&previous, image, i))
    ++i;
  return i;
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

// A piece of a frame: cells of one line drawn one after the other in one
// look, or blanks made with one erase.
struct Run {
  int Index;  // the first cell
  int Cells;  // how many cells it draws or erases
  CellLook Look;
  std::string Erase;  // the erase's bytes; empty: the cells are drawn
};

// How many runs further on a frame looks for one its pen already draws.
constexpr size_t LookAhead = 32;

int RunX(const FrameWriter& w, const Run& run) {
  return w.Place.OffsetX + run.Index % ScreenWidth;
}

int RunY(const FrameWriter& w, const Run& run) {
  return w.Place.OffsetY + run.Index / ScreenWidth;
}

// Whether the pen draws a run as it is: for an erase, its background
// (and no reverse, which an erase would not give); for cells, all of it.
bool PenFits(const FrameWriter& w, const Run& run) {
  const Pen& pen = w.Drawing;
  if (!pen.Known) return false;
  if (!run.Erase.empty()) return !pen.Reverse && (run.Look.Bg < 0 || pen.Bg == run.Look.Bg);
  return pen.Fg == run.Look.Fg && pen.Bg == run.Look.Bg && pen.Bold == run.Look.Bold &&
         pen.Blink == run.Look.Blink && pen.Reverse == run.Look.Reverse;
}

// About what changing the pen for a run costs.
size_t PenChangeSize(const FrameWriter& w, const Run& run) {
  const TerminalStrings& s = *w.Strings;
  const Pen& pen = w.Drawing;
  size_t size = 0;
  if (run.Look.Fg >= 0 && run.Look.Fg != pen.Fg && run.Erase.empty())
    size += s.Fg[run.Look.Fg].size();
  if (run.Look.Bg >= 0 && run.Look.Bg != pen.Bg) size += s.Bg[run.Look.Bg].size();
  if ((pen.Bold && !run.Look.Bold) || (pen.Blink && !run.Look.Blink) || pen.Reverse) {
    size += s.Reset.size();
  }
  return size;
}

// The erase that blanks changed cells from `i` on, where one is shorter
// than writing them; its run, or a run of no cells.
Run EraseFrom(FrameWriter& w, const TextScreen* previous, const TextScreen& image, int i) {
  const TerminalStrings& s = *w.Strings;
  const WindowPlace& place = w.Place;
  const int rowEnd = (i / ScreenWidth + 1) * ScreenWidth;
  Run run{i, 0, LookOf(s, image.Bytes[2 * i + 1]), {}};
  const int background = run.Look.Bg;
  if (!Erasable(w, image, i, background)) return run;
  int end = i, lastChanged = i;
  for (; end < rowEnd && Erasable(w, image, end, background); ++end) {
    if (Changed(previous, image, end)) lastChanged = end;
  }
  const int count = lastChanged - i + 1;
  // Erasing to the end of the line is the same image only where the
  // screen's last column is the window's.
  const bool toLineEnd = end == rowEnd && place.OffsetX + ScreenWidth == place.Columns;
  if (toLineEnd && !s.EraseToEnd.empty() && static_cast<int>(s.EraseToEnd.size()) < count) {
    run.Erase = s.EraseToEnd;
    run.Cells = end - i;
  } else if (s.EraseChars) {
    const std::string& erase = Cached(w.Cache.Erase, count, s.EraseChars, count);
    // The cursor stays where the erase began and must then be moved on.
    const size_t onwards = lastChanged + 1 < rowEnd
                               ? (s.Right ? Cached(w.Cache.Right, count, s.Right, count).size() : 8)
                               : 0;
    if (erase.size() + onwards < static_cast<size_t>(count)) {
      run.Erase = erase;
      run.Cells = count;
    }
  }
  return run;
}

// After a clear the terminal shows blanks in its own colours; a cell the
// image has so needs no drawing.
bool ShowsAsCleared(const FrameWriter& w, const TextScreen& image, int i) {
  return Erasable(w, image, i, -1);
}

// The frame's runs in reading order: changed cells of one look one after
// the other on a line, and erases.
std::vector<Run> RunsOf(FrameWriter& w, const TextScreen* previous, const TextScreen& image) {
  std::vector<Run> runs;
  const WindowPlace& place = w.Place;
  for (int row = 0; row < ScreenHeight && place.OffsetY + row < place.Lines; ++row) {
    const int first = row * ScreenWidth;
    if (previous != nullptr &&
        std::memcmp(previous->Bytes + 2 * first, image.Bytes + 2 * first, 2 * ScreenWidth) == 0) {
      continue;
    }
    const int end = first + ScreenWidth;
    for (int i = first; i < end;) {
      if (previous != nullptr) {
        i = NextChanged(*previous, image, i, end);
        if (i == end) break;
      } else if (ShowsAsCleared(w, image, i)) {
        ++i;
        continue;
      }
      if (IsBlank(image.Bytes[2 * i])) {
        Run erase = EraseFrom(w, previous, image, i);
        if (erase.Cells > 0) {
          i += erase.Cells;
          runs.push_back(std::move(erase));
          continue;
        }
      }
      const uint8_t attr = image.Bytes[2 * i + 1];
      if (!runs.empty() && runs.back().Erase.empty() && i != first &&
          runs.back().Index + runs.back().Cells == i &&
          image.Bytes[2 * runs.back().Index + 1] == attr) {
        ++runs.back().Cells;
      } else {
        runs.push_back({i, 1, LookOf(*w.Strings, attr), {}});
      }
      ++i;
    }
  }
  return runs;
}

// How cell `i` of a run that ends before `end` is shown: from the
// line-drawing set beside UTF-8 where the set is on already, or where
// enough frame lines follow one another to pay for turning it on and off.
ShownGlyph CellGlyph(const FrameWriter& w, const TextScreen& image, int i, int end) {
  const TerminalStrings& s = *w.Strings;
  const ShownGlyph fromSet{{FromSetBesideUnicode(s, image.Bytes[2 * i])}, 1, true};
  if (fromSet.Bytes[0] == 0) return GlyphFor(s, image.Bytes[2 * i]);
  if (w.Drawing.LineDrawing) return fromSet;
  // Each glyph from the set saves two of its three bytes of UTF-8.
  size_t saved = 0;
  for (int j = i; j < end && FromSetBesideUnicode(s, image.Bytes[2 * j]) != 0; ++j)
    saved += 2;
  return saved > s.LineDrawingOn.size() + s.LineDrawingOff.size() ? fromSet
                                                                  : GlyphFor(s, image.Bytes[2 * i]);
}

// Draws a run's cells, each glyph written out. A repeat of the glyph just
// written (rep) would be shorter for a run of one, but terminals that claim
// to be xterm without it show the whole run as a single glyph.
void DrawCells(FrameWriter& w, const TextScreen& image, const Run& run) {
  const int end = run.Index + run.Cells;
  for (int i = run.Index; i < end; ++i)
    DrawCell(w, image, i, run.Look, CellGlyph(w, image, i, end));
}

void Draw(FrameWriter& w, const TextScreen& image, const Run& run) {
  if (run.Erase.empty()) {
    DrawCells(w, image, run);
    return;
  }
  MoveTo(w, image, RunX(w, run), RunY(w, run));
  Pen& pen = w.Drawing;
  const size_t start = w.Out.size();
  if (!pen.Known || pen.Reverse) ResetPen(w, start);
  if (run.Look.Bg >= 0 && pen.Bg != run.Look.Bg) {
    PutPenPiece(w, start, w.Strings->Bg[run.Look.Bg]);
    pen.Bg = run.Look.Bg;
  }
  w.Out += run.Erase;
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

void WriteClear(FrameWriter& w) {
  w.Cache = MotionStrings{};  // the screen may sit elsewhere now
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
  std::vector<Run> runs = RunsOf(w, previous, image);
  // Runs in reading order, but where the pen would change, a run a little
  // further on that the pen draws as it is goes first when moving there
  // (and back later) costs less than the change.
  std::vector<bool> drawn(runs.size(), false);
  for (size_t first = 0; first < runs.size();) {
    size_t next = first;
    if (!PenFits(w, runs[first])) {
      for (size_t j = first + 1, seen = 0; j < runs.size() && seen < LookAhead; ++j) {
        if (drawn[j]) continue;
        ++seen;
        if (!PenFits(w, runs[j])) continue;
        // The run left out is mostly reached later from the one left out
        // before it, for about half an absolute move.
        const Run& now = runs[first];
        const size_t change =
            PenChangeSize(w, now) + MotionTo(w, image, RunX(w, now), RunY(w, now)).Size;
        const size_t there = MotionTo(w, image, RunX(w, runs[j]), RunY(w, runs[j])).Size;
        const size_t back = AbsoluteMove(w, RunX(w, now), RunY(w, now)).size();
        if (there + back / 2 < change) next = j;
        break;
      }
    }
    Draw(w, image, runs[next]);
    drawn[next] = true;
    while (first < runs.size() && drawn[first])
      ++first;
  }
  // Between frames the terminal is left in its own characters: a game
  // stopped or killed then leaves none of the shell's text in frame lines.
  if (w.Drawing.LineDrawing) {
    w.Out += w.Strings->LineDrawingOff;
    w.Drawing.LineDrawing = false;
  }
  PlaceCursor(w, image, cursor);
}

void WriteLeave(FrameWriter& w) {
  w.Out += w.Strings->Reset;
  w.Out += w.Strings->OriginalColours;
  w.Out += w.Strings->CursorOn;
  w.Drawing = Pen{};
}
