// frame_writer.cpp - the cell diff of a frame and its runs, drawn in an
// order that spares pen changes, and the cursor
#include "terminal/frame_writer.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace {

// NUL and the space both show as a blank.
bool IsBlank(uint8_t code) {
  return code == ' ' || code == 0;
}

bool Changed(const TextScreen* previous, const TextScreen& image, int i) {
  return previous == nullptr || std::memcmp(previous->Bytes + 2 * i, image.Bytes + 2 * i, 2) != 0;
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

// A piece of a frame: cells of one line drawn one after the other in one
// look, or blanks made with one erase.
struct Run {
  int Index;  // the first cell
  int Cells;  // how many cells it draws or erases
  CellLook Look;
  std::string_view Erase;  // the erase's bytes; empty: the cells are drawn
  bool Drawn = false;
};

// Whether erasing gives cell `i` as the image has it: a blank, not in
// reverse, on a background an erase gives (the pen's where the terminal
// erases in it, else only the terminal's own). Its foreground, bold and
// blink do not show on a blank.
bool Erasable(const FrameTerminal& t, const TextScreen& image, int i, int background) {
  if (!IsBlank(image.Bytes[2 * i])) return false;
  const CellLook& look = t.Looks[image.Bytes[2 * i + 1]];
  if (look.Reverse || look.Bg != background) return false;
  return look.Bg < 0 || t.Strings.BackgroundErase;
}

// The erase that blanks changed cells from `i` on, where one is shorter
// than writing them; its run, or a run of no cells.
Run EraseFrom(const FrameTerminal& t, const TextScreen* previous, const TextScreen& image, int i) {
  const TerminalStrings& s = t.Strings;
  const int rowEnd = (i / ScreenWidth + 1) * ScreenWidth;
  Run run{i, 0, t.Looks[image.Bytes[2 * i + 1]], {}};
  const int background = run.Look.Bg;
  if (!Erasable(t, image, i, background)) return run;
  int end = i, lastChanged = i;
  for (; end < rowEnd && Erasable(t, image, end, background); ++end) {
    if (Changed(previous, image, end)) lastChanged = end;
  }
  const int count = lastChanged - i + 1;
  // Erasing to the end of the line is the same image only where the
  // screen's last column is the window's.
  const bool toLineEnd = end == rowEnd && t.Place.OffsetX + ScreenWidth == t.Place.Columns;
  if (toLineEnd && !s.EraseToEnd.empty() && static_cast<int>(s.EraseToEnd.size()) < count) {
    run.Erase = s.EraseToEnd;
    run.Cells = end - i;
  } else if (!t.EraseChars.empty()) {
    const std::string& erase = t.EraseChars[count];
    // The cursor stays where the erase began and must then be moved on.
    const size_t onwards =
        lastChanged + 1 < rowEnd ? (t.Right.empty() ? 8 : t.Right[count].size()) : 0;
    if (erase.size() + onwards < static_cast<size_t>(count)) {
      run.Erase = erase;
      run.Cells = count;
    }
  }
  return run;
}

// The frame's runs in reading order: changed cells of one look one after
// the other on a line, and erases. After a clear the terminal shows blanks
// in its own colours, and a cell the image has so needs no drawing.
std::vector<Run> RunsOf(const FrameTerminal& t, const TextScreen* previous,
                        const TextScreen& image) {
  std::vector<Run> runs;
  runs.reserve(128);  // a window takes about 60
  for (int row = 0; row < ScreenHeight && t.Place.OffsetY + row < t.Place.Lines; ++row) {
    const int first = row * ScreenWidth, end = first + ScreenWidth;
    if (previous != nullptr &&
        std::memcmp(previous->Bytes + 2 * first, image.Bytes + 2 * first, 2 * ScreenWidth) == 0) {
      continue;
    }
    for (int i = first; i < end;) {
      if (previous != nullptr) {
        i = NextChanged(*previous, image, i, end);
        if (i == end) break;
      } else if (Erasable(t, image, i, -1)) {
        ++i;
        continue;
      }
      if (IsBlank(image.Bytes[2 * i])) {
        const Run erase = EraseFrom(t, previous, image, i);
        if (erase.Cells > 0) {
          i += erase.Cells;
          runs.push_back(erase);
          continue;
        }
      }
      const uint8_t attr = image.Bytes[2 * i + 1];
      Run* last = runs.empty() ? nullptr : &runs.back();
      if (last != nullptr && last->Erase.empty() && i != first && last->Index + last->Cells == i &&
          image.Bytes[2 * last->Index + 1] == attr) {
        ++last->Cells;
      } else {
        runs.push_back({i, 1, t.Looks[attr], {}});
      }
      ++i;
    }
  }
  return runs;
}

int RunX(const FrameTerminal& t, const Run& run) {
  return t.Place.OffsetX + run.Index % ScreenWidth;
}

int RunY(const FrameTerminal& t, const Run& run) {
  return t.Place.OffsetY + run.Index / ScreenWidth;
}

void MoveTo(FrameWriter& w, const TextScreen& image, int x, int y) {
  if (x == w.At.X && y == w.At.Y) [[likely]]
    return;  // most cells follow the one before
  const Motion motion = ShortestMotion(*w.Terminal, w.Drawing, image, w.At, x, y);
  WriteMotion(*w.Terminal, image, motion, w.At, x, y, w.Out);
  w.At = {x, y};
}

// Whether the pen draws a run as it is: for an erase, its background
// (and no reverse, which an erase would not give); for cells, all of their
// look, the line-drawing set aside, which each glyph turns on or off itself.
bool PenFits(const Pen& pen, const Run& run) {
  if (run.Erase.empty()) return PenDraws(pen, run.Look, pen.LineDrawing);
  return pen.Known && !pen.Reverse && (run.Look.Bg < 0 || pen.Bg == run.Look.Bg);
}

// About what changing the pen for a run costs.
size_t PenChangeSize(const TerminalStrings& s, const Pen& pen, const Run& run) {
  size_t size = 0;
  if (run.Look.Fg >= 0 && run.Look.Fg != pen.Fg && run.Erase.empty())
    size += s.Fg[run.Look.Fg].size();
  if (run.Look.Bg >= 0 && run.Look.Bg != pen.Bg) size += s.Bg[run.Look.Bg].size();
  if ((pen.Bold && !run.Look.Bold) || (pen.Blink && !run.Look.Blink) || pen.Reverse) {
    size += s.Reset.size();
  }
  return size;
}

// How many runs further on a frame looks for one its pen already draws.
constexpr size_t LookAhead = 32;

// The run to draw next: the first one not drawn, unless the pen would
// change for it and a run a little further on that the pen draws as it is
// can go first, for less than the change, moving there and back later.
size_t NextRun(FrameWriter& w, const TextScreen& image, const std::vector<Run>& runs,
               size_t first) {
  const FrameTerminal& t = *w.Terminal;
  if (PenFits(w.Drawing, runs[first])) return first;
  for (size_t j = first + 1, seen = 0; j < runs.size() && seen < LookAhead; ++j) {
    if (runs[j].Drawn) continue;
    ++seen;
    if (!PenFits(w.Drawing, runs[j])) continue;
    // The run left out is mostly reached later from the one left out
    // before it, for about half an absolute move.
    const Run& now = runs[first];
    const int x = RunX(t, now), y = RunY(t, now);
    const size_t change = PenChangeSize(t.Strings, w.Drawing, now) +
                          ShortestMotion(t, w.Drawing, image, w.At, x, y).Size;
    const size_t there =
        ShortestMotion(t, w.Drawing, image, w.At, RunX(t, runs[j]), RunY(t, runs[j])).Size;
    return there + AbsoluteMove(t, x, y).size() / 2 < change ? j : first;
  }
  return first;
}

// How cell `i` of a run that ends before `end` is shown: from the
// line-drawing set beside UTF-8 where the set is on already, or where
// enough frame lines follow one another to pay for turning it on and off.
ShownGlyph CellGlyph(const FrameWriter& w, const TextScreen& image, int i, int end) {
  const FrameTerminal& t = *w.Terminal;
  const ShownGlyph fromSet{{t.FromSet[image.Bytes[2 * i]]}, 1, true};
  if (fromSet.Bytes[0] == 0) return t.Glyphs[image.Bytes[2 * i]];
  if (w.Drawing.LineDrawing) return fromSet;
  // Each glyph from the set saves two of its three bytes of UTF-8.
  size_t saved = 0;
  for (int j = i; j < end && t.FromSet[image.Bytes[2 * j]] != 0; ++j)
    saved += 2;
  const size_t switches = t.Strings.LineDrawingOn.size() + t.Strings.LineDrawingOff.size();
  return saved > switches ? fromSet : t.Glyphs[image.Bytes[2 * i]];
}

// Draws a run's cells, each glyph written out: a repeat of the glyph just
// written (rep) would be shorter, but terminals that claim to be xterm
// without it show the whole run as a single glyph.
void DrawCells(FrameWriter& w, const TextScreen& image, const Run& run) {
  const FrameTerminal& t = *w.Terminal;
  const WindowPlace& place = t.Place;
  const int y = RunY(t, run), end = run.Index + run.Cells;
  if (y >= place.Lines) return;
  for (int i = run.Index, x = RunX(t, run); i < end; ++i, ++x) {
    if (t.Strings.AvoidLastCell && x == place.Columns - 1 && y == place.Lines - 1) continue;
    const ShownGlyph glyph = CellGlyph(w, image, i, end);
    MoveTo(w, image, x, y);
    const CellLook look = DrawnLook(run.Look, glyph);
    if (!PenDraws(w.Drawing, look, glyph.LineDrawing)) {
      SetPen(t.Strings, w.Drawing, w.Out, look, glyph.LineDrawing);
    }
    w.Out.append(glyph.Bytes, static_cast<size_t>(glyph.Length));
    if (++w.At.X >= place.Columns) w.At = {};  // where the cursor goes now depends on the terminal
  }
}

// Draws a run: its cells, or its erase in the pen's background.
void Draw(FrameWriter& w, const TextScreen& image, const Run& run) {
  if (run.Erase.empty()) {
    DrawCells(w, image, run);
    return;
  }
  const TerminalStrings& s = w.Terminal->Strings;
  MoveTo(w, image, RunX(*w.Terminal, run), RunY(*w.Terminal, run));
  const size_t start = w.Out.size();
  if (!w.Drawing.Known || w.Drawing.Reverse) ResetPen(s, w.Drawing, w.Out, start);
  if (run.Look.Bg >= 0 && w.Drawing.Bg != run.Look.Bg) {
    PutPenPiece(w.Out, start, s.Bg[run.Look.Bg]);
    w.Drawing.Bg = run.Look.Bg;
  }
  w.Out += run.Erase;
}

// The hardware cursor takes the colour of the text under it, so it cannot
// be seen where the cell's colours are equal: the corner cell of the play
// screen, black on black, where it rests during play.
void PlaceCursor(FrameWriter& w, const TextScreen& image, const FrameCursor& cursor) {
  const WindowPlace& place = w.Terminal->Place;
  const int x = cursor.X - 1, y = cursor.Y - 1;
  const uint8_t attr = image.Bytes[2 * (y * ScreenWidth + x) + 1];
  const bool visible = !place.TooSmall && place.OffsetY + y < place.Lines &&
                       (attr & 0x0F) != ((attr >> 4) & 0x07) && cursor.Shaped;
  if (w.CursorShown != (visible ? 1 : 0)) {
    w.Out += visible ? w.Terminal->Strings.CursorOn : w.Terminal->Strings.CursorOff;
    w.CursorShown = visible ? 1 : 0;
  }
  if (visible) MoveTo(w, image, place.OffsetX + x, place.OffsetY + y);
}

}  // namespace

void WriteClear(FrameWriter& w) {
  ResetPen(w.Terminal->Strings, w.Drawing, w.Out, w.Out.size());
  w.Out += w.Terminal->Strings.Clear;
  w.At = {};
  w.NoticeShown = false;
}

void WriteTooSmallNotice(FrameWriter& w) {
  if (w.NoticeShown) return;
  WriteClear(w);
  w.Out += w.Terminal->Notice;
  w.NoticeShown = true;
}

void WriteFrame(FrameWriter& w, const TextScreen* previous, const TextScreen& image,
                const FrameCursor& cursor) {
  if (w.Terminal->Place.TooSmall) {
    WriteTooSmallNotice(w);
    PlaceCursor(w, image, cursor);
    return;
  }
  std::vector<Run> runs = RunsOf(*w.Terminal, previous, image);
  for (size_t first = 0; first < runs.size();) {
    Run& next = runs[NextRun(w, image, runs, first)];
    Draw(w, image, next);
    next.Drawn = true;
    while (first < runs.size() && runs[first].Drawn)
      ++first;
  }
  // Between frames the terminal is left in its own characters: a game
  // stopped or killed then leaves none of the shell's text in frame lines.
  if (w.Drawing.LineDrawing) {
    w.Out += w.Terminal->Strings.LineDrawingOff;
    w.Drawing.LineDrawing = false;
  }
  PlaceCursor(w, image, cursor);
}

void WriteLeave(FrameWriter& w) {
  const TerminalStrings& s = w.Terminal->Strings;
  w.Out += s.Reset;
  w.Out += s.OriginalColours;
  w.Out += s.CursorOn;
  w.Drawing = Pen{};
}
