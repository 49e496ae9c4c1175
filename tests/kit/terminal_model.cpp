// terminal_model.cpp - the screen of an xterm-like terminal, byte by byte
#include "kit/terminal_model.h"

#include <algorithm>

// Keeps a grid of cells up to date from a stream of terminal output, so that what the screen shows
// can be compared. Bytes pass one at a time through a small state machine that tells text from
// escape sequences, character set choices and strings. Its state outlives each call, so a sequence
// or a UTF-8 glyph may be split between two feeds. Finished glyphs and commands work on the same
// cursor, pen and pending wrap. Counting repeats is separate: it scans raw bytes and needs no
// model.
bool TerminalModel::Cell::LooksLike(const Cell& other) const {
  if (Glyph != other.Glyph || Bg != other.Bg || Reverse != other.Reverse) return false;
  if (Glyph == U' ' && !Reverse) return true;
  return Fg == other.Fg && Bold == other.Bold && Blink == other.Blink;
}

TerminalModel::TerminalModel(int width, int height)
    : Width(width),
      Height(height),
      Grid(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

void TerminalModel::Feed(std::string_view bytes) {
  for (const char c : bytes)
    Take(static_cast<unsigned char>(c));
}

void TerminalModel::Take(unsigned char c) {
  switch (Mode) {
    case State::Escape:
      Escaped(c);
      return;
    case State::Csi:
      // A byte in this range ends the sequence and names the command; the others pile up as
      // parameters. ESC [ 31 m arrives as "31" with the final m.
      if (c >= 0x40 && c <= 0x7E) {
        Mode = State::Ground;
        Command(static_cast<char>(c));
      } else {
        Params.push_back(static_cast<char>(c));
      }
      return;
    case State::Charset:
      if (c != '0' && c != 'B') NotKnown.push_back(std::string("ESC ( ") + static_cast<char>(c));
      (CharsetSlot == 0 ? G0LineDrawing : G1LineDrawing) = c == '0';
      Mode = State::Ground;
      return;
    case State::String:  // OSC and its kin end with BEL or ESC backslash
      if (c == 7) Mode = State::Ground;
      if (c == 0x1B) Mode = State::Escape;
      return;
    case State::Ground:
      break;
  }
  // Each continuation byte adds six bits: E2 94 80 goes from 2 to 0x94 to 0x2500, a horizontal
  // line, and is drawn when none are left to come.
  if (Utf8Left > 0 && (c & 0xC0) == 0x80) {
    Pending = (Pending << 6) | (c & 0x3F);
    if (--Utf8Left == 0) Put(Pending);
    return;
  }
  // Any other byte abandons a half-read glyph and is then taken for itself.
  Utf8Left = 0;
  if (c == 0x1B) {
    Mode = State::Escape;
  } else if (c == '\r') {
    X = 0;
    Wrap = false;
  } else if (c == '\n') {  // down in the column: output processing makes no return of it
    Y = std::min(Y + 1, Height - 1);
    Wrap = false;
  } else if (c == '\b') {
    X = std::max(X - 1, 0);
    Wrap = false;
  } else if (c == 0x0E) {
    Shifted = true;
  } else if (c == 0x0F) {
    Shifted = false;
  } else if (c < 0x20 || c == 0x7F) {
    // Flipping bit 0x40 gives the usual caret name: 0x07 is listed as ^G and 0x7F as ^?.
    NotKnown.push_back("^" + std::string(1, static_cast<char>(c ^ 0x40)));  // shows nothing
  } else if (c < 0x80) {
    Put(c);
  } else if ((c & 0xE0) == 0xC0) {
    Pending = c & 0x1F, Utf8Left = 1;
  } else if ((c & 0xF0) == 0xE0) {
    Pending = c & 0x0F, Utf8Left = 2;
  } else if ((c & 0xF8) == 0xF0) {
    Pending = c & 0x07, Utf8Left = 3;
  }
}

void TerminalModel::Escaped(unsigned char c) {
  Mode = State::Ground;
  if (c == '[') {
    Mode = State::Csi;
    Params.clear();
  } else if (c == '(' || c == ')') {
    Mode = State::Charset;
    // This only notes which slot the next byte fills; the shift bytes 0x0E and 0x0F choose the
    // slot in use.
    CharsetSlot = c == '(' ? 0 : 1;
  } else if (c == ']' || c == 'P' || c == '_' || c == '^') {
    Mode = State::String;
  } else {
    NotKnown.push_back("ESC " + std::string(1, static_cast<char>(c)));
  }
}

void TerminalModel::Command(char final) {
  // Private modes (the cursor shown or hidden, the keypad, the mouse) move
  // nothing and draw nothing.
  if (!Params.empty() && (Params[0] == '?' || Params[0] == '>' || Params[0] == '=')) return;
  // Starting with one zero means n[0] exists even without parameters, and an empty field reads as
  // 0.
  std::vector<int> n{0};
  for (const char c : Params) {
    if (c >= '0' && c <= '9') {
      n.back() = n.back() * 10 + (c - '0');
    } else if (c == ';') {
      n.push_back(0);
    }
  }
  // For motion a missing or zero count means 1. The erasing commands K and J read n[0] itself,
  // since 0 is a mode of its own there.
  const int first = std::max(n[0], 1);
  switch (final) {
    case 'H':
    case 'f':
      Y = std::clamp(first - 1, 0, Height - 1);
      // Parameters are row first and count from 1, while the grid counts from 0: ESC [ 5;10 H sets
      // Y to 4 and X to 9.
      X = std::clamp((n.size() > 1 ? std::max(n[1], 1) : 1) - 1, 0, Width - 1);
      break;
    case 'A':
      Y = std::max(Y - first, 0);
      break;
    case 'B':
      Y = std::min(Y + first, Height - 1);
      break;
    case 'C':
      X = std::min(X + first, Width - 1);
      break;
    case 'D':
      X = std::max(X - first, 0);
      break;
    case 'G':
      X = std::clamp(first - 1, 0, Width - 1);
      break;
    case 'd':
      Y = std::clamp(first - 1, 0, Height - 1);
      break;
    case 'X':
      // Cut off at the end of the row: with a width of 80 and X at 78, a count of 5 clears two
      // cells.
      Erase(Y * Width + X, Y * Width + std::min(X + first, Width));
      break;
    case 'K':
      if (n[0] == 0) Erase(Y * Width + X, (Y + 1) * Width);
      // Erase stops before its second argument, so the + 1 takes in the cell under the cursor.
      if (n[0] == 1) Erase(Y * Width, Y * Width + X + 1);
      if (n[0] == 2) Erase(Y * Width, (Y + 1) * Width);
      break;
    case 'J':
      if (n[0] == 0) Erase(Y * Width + X, Width * Height);
      if (n[0] == 1) Erase(0, Y * Width + X + 1);
      if (n[0] >= 2) Erase(0, Width * Height);
      break;
    case 'm':
      Graphics(n);
      // Leaves without clearing Wrap: a colour change after a glyph in the last column must not
      // cancel the line break still due.
      return;
    default:
      NotKnown.push_back("ESC [ " + Params + final);
      return;
  }
  Wrap = false;
}

void TerminalModel::Graphics(const std::vector<int>& n) {
  Cell& pen = Drawing;
  for (size_t i = 0; i < n.size(); ++i) {
    const int c = n[i];
    if (c == 0) {
      pen = Cell{};
    } else if (c == 1) {
      pen.Bold = true;
    } else if (c == 5) {
      pen.Blink = true;
    } else if (c == 7) {
      pen.Reverse = true;
    } else if (c == 22) {
      pen.Bold = false;
    } else if (c == 25) {
      pen.Blink = false;
    } else if (c == 27) {
      pen.Reverse = false;
    } else if (c >= 30 && c <= 37) {
      pen.Fg = c - 30;
    } else if (c >= 40 && c <= 47) {
      pen.Bg = c - 40;
    } else if (c >= 90 && c <= 97) {
      pen.Fg = c - 90 + 8;
    } else if (c >= 100 && c <= 107) {
      pen.Bg = c - 100 + 8;
    } else if (c == 39) {
      pen.Fg = -1;
    } else if (c == 49) {
      pen.Bg = -1;
    } else if ((c == 38 || c == 48) && i + 2 < n.size() && n[i + 1] == 5) {
      (c == 38 ? pen.Fg : pen.Bg) = n[i + 2];
      // Steps over the 5 and the colour index, which would otherwise be read as codes: in 38;5;7
      // they would switch on blink and reverse.
      i += 2;
    } else {
      NotKnown.push_back("SGR " + std::to_string(c));
    }
  }
}

// Erased cells are blanks on the pen's background.
void TerminalModel::Erase(int from, int to) {
  // Only the background comes from the pen, so erasing with a reversed or blinking pen still
  // leaves plain blanks.
  Cell blank;
  blank.Bg = Drawing.Bg;
  for (int i = from; i < to; ++i)
    Grid[static_cast<size_t>(i)] = blank;
}

namespace {

// The VT100 line-drawing chart: what each letter draws in the set.
char32_t FromLineDrawingSet(char32_t c) {
  // The two texts pair up by position and must stay equally long: q, at index 5, draws the
  // horizontal line.
  static const std::u32string_view From = U"jklmnqtuvwx`a~";
  static const std::u32string_view To = U"┘┐┌└┼─├┤┴┬│◆▒·";
  const size_t at = From.find(c);
  return at == std::u32string_view::npos ? c : To[at];
}

}  // namespace

void TerminalModel::Put(char32_t glyph) {
  if (Wrap) {
    X = 0;
    // There is no scrolling: on the bottom row Y stays, and the text goes on over that same row.
    Y = std::min(Y + 1, Height - 1);
    Wrap = false;
  }
  if (InLineDrawing()) glyph = FromLineDrawingSet(glyph);
  Cell cell = Drawing;
  cell.Glyph = glyph;
  Grid[Index(Y, X)] = cell;
  if (X == Width - 1) {
    // The cursor stays in the last column and the break waits for the next glyph, so a row can be
    // filled without moving down.
    Wrap = true;
  } else {
    ++X;
  }
}

size_t RepeatsIn(std::string_view bytes) {
  size_t count = 0;
  for (size_t at = bytes.find("\033["); at != std::string_view::npos;
       at = bytes.find("\033[", at + 1)) {
    size_t end = at + 2;
    // Only digits may stand before the b: ESC [ 12 b counts, ESC [ 1;2 b does not.
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
      ++end;
    if (end < bytes.size() && bytes[end] == 'b') ++count;
  }
  return count;
}
