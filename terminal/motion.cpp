// motion.cpp - the candidate motions to a cell, weighed by their sizes
#include "terminal/motion.h"

namespace {

// A motion of one step of `size` bytes.
Motion Only(Motion::Step step, size_t size) {
  Motion motion;
  motion.Steps[0] = step;
  motion.Count = 1;
  motion.Size = size;
  return motion;
}

// `first`, of `size` bytes, and then `rest`.
Motion Before(Motion::Step first, size_t size, const Motion& rest) {
  Motion motion;
  motion.Steps[0] = first;
  for (int i = 0; i < rest.Count; ++i)
    motion.Steps[i + 1] = rest.Steps[i];
  motion.Count = rest.Count + 1;
  motion.Size = size + rest.Size;
  return motion;
}

void KeepShorter(Motion& best, const Motion& candidate) {
  if (candidate.Size < best.Size) best = candidate;
}

// The size of a numbered string, or None where the terminal lacks it.
size_t SizeOf(const NumberedStrings& strings, int n) {
  return strings.empty() ? Motion::None : strings[n].size();
}

int CellOf(const WindowPlace& place, int x, int y) {
  return (y - place.OffsetY) * ScreenWidth + (x - place.OffsetX);
}

// Moving right over cells the terminal already shows can be done by
// writing them again, where the pen draws them as they are: one byte a
// cell against three or more for a motion. None where it cannot.
size_t RewriteSize(const FrameTerminal& t, const Pen& pen, const TextScreen& image, int y, int from,
                   int to) {
  constexpr int MostCells = 6;
  const WindowPlace& place = t.Place;
  if (to - from > MostCells || from < place.OffsetX || to > place.OffsetX + ScreenWidth) {
    return Motion::None;
  }
  size_t size = 0;
  for (int x = from; x < to; ++x) {
    const int i = CellOf(place, x, y);
    const ShownGlyph& glyph = t.Glyphs[image.Bytes[2 * i]];
    if (!PenDraws(pen, DrawnLook(t.Looks[image.Bytes[2 * i + 1]], glyph), glyph.LineDrawing)) {
      return Motion::None;
    }
    size += static_cast<size_t>(glyph.Length);
  }
  return size;
}

// The shortest way along line `y` from column `from` to column `to`.
Motion Along(const FrameTerminal& t, const Pen& pen, const TextScreen& image, int y, int from,
             int to) {
  const TerminalStrings& s = t.Strings;
  if (to == from) return Motion{{}, 0, 0};
  Motion best;
  KeepShorter(best, Only(Motion::Column, SizeOf(t.Column, to)));
  if (to > from) {
    const int n = to - from;
    if (n == 1 && !s.RightOne.empty()) KeepShorter(best, Only(Motion::RightOne, s.RightOne.size()));
    KeepShorter(best, Only(Motion::Right, SizeOf(t.Right, n)));
    KeepShorter(best, Only(Motion::Rewrite, RewriteSize(t, pen, image, y, from, to)));
    return best;
  }
  const int n = from - to;
  if (!s.LeftOne.empty() && n <= 4) KeepShorter(best, Only(Motion::LeftOne, n * s.LeftOne.size()));
  KeepShorter(best, Only(Motion::Left, SizeOf(t.Left, n)));
  if (!s.Return.empty() && best.Size > s.Return.size()) {
    const Motion rest = Along(t, pen, image, y, 0, to);
    if (rest.Size != Motion::None) KeepShorter(best, Before(Motion::Return, s.Return.size(), rest));
  }
  return best;
}

// The shortest way from line `from` to line `to` in the cursor's column.
Motion Upright(const FrameTerminal& t, int from, int to) {
  Motion best;
  KeepShorter(best, Only(Motion::LineByNumber, SizeOf(t.Line, to)));
  if (to < from) KeepShorter(best, Only(Motion::LinesUp, SizeOf(t.Up, from - to)));
  if (to > from) KeepShorter(best, Only(Motion::LinesDown, SizeOf(t.Down, to - from)));
  return best;
}

}  // namespace

Motion ShortestMotion(const FrameTerminal& t, const Pen& pen, const TextScreen& image, CursorAt at,
                      int x, int y) {
  if (x == at.X && y == at.Y) return Motion{{}, 0, 0};
  const TerminalStrings& s = t.Strings;
  Motion best = Only(Motion::Absolute, AbsoluteMove(t, x, y).size());
  if (at.X >= 0 && at.Y == y) KeepShorter(best, Along(t, pen, image, y, at.X, x));
  // Straight up or down: only in the cursor's column, where it is often
  // (a frame's next piece right above or below the last); elsewhere a
  // move along as well is seldom shorter than the absolute one.
  if (at.X == x && at.Y >= 0 && at.Y != y) KeepShorter(best, Upright(t, at.Y, y));
  if (at.Y < 0 || y != at.Y + 1 || s.DownOne.empty()) return best;
  if (at.X >= 0 && s.DownKeepsColumn && s.DownOne.size() < best.Size) {
    const Motion along = Along(t, pen, image, y, at.X, x);
    if (along.Size != Motion::None) {
      KeepShorter(best, Before(Motion::LineFeed, s.DownOne.size(), along));
    }
  }
  // Return first where a line feed may take the cursor to the line's start
  // or not, as the terminal is set.
  const size_t down = s.Return.size() + s.DownOne.size();
  if (!s.Return.empty() && down < best.Size) {
    const Motion along = Along(t, pen, image, y, 0, x);
    if (along.Size != Motion::None) {
      KeepShorter(best, Before(Motion::Return, s.Return.size(),
                               Before(Motion::LineFeed, s.DownOne.size(), along)));
    }
  }
  return best;
}

void WriteMotion(const FrameTerminal& t, const TextScreen& image, const Motion& motion, CursorAt at,
                 int x, int y, std::string& out) {
  const TerminalStrings& s = t.Strings;
  for (int i = 0; i < motion.Count; ++i) {
    switch (motion.Steps[i]) {
      case Motion::Absolute:
        out += AbsoluteMove(t, x, y);
        break;
      case Motion::LineByNumber:
        out += t.Line[y];
        break;
      case Motion::LinesUp:
        out += t.Up[at.Y - y];
        break;
      case Motion::LinesDown:
        out += t.Down[y - at.Y];
        break;
      case Motion::Return:
        out += s.Return;
        at.X = 0;
        continue;
      case Motion::LineFeed:
        out += s.DownOne;
        ++at.Y;
        continue;
      case Motion::Column:
        out += t.Column[x];
        break;
      case Motion::RightOne:
        out += s.RightOne;
        break;
      case Motion::Right:
        out += t.Right[x - at.X];
        break;
      case Motion::LeftOne:
        for (int n = at.X - x; n > 0; --n)
          out += s.LeftOne;
        break;
      case Motion::Left:
        out += t.Left[at.X - x];
        break;
      case Motion::Rewrite:
        for (int column = at.X; column < x; ++column) {
          const ShownGlyph& glyph = t.Glyphs[image.Bytes[2 * CellOf(t.Place, column, y)]];
          out.append(glyph.Bytes, static_cast<size_t>(glyph.Length));
        }
        break;
    }
    at = {x, y};
  }
}
