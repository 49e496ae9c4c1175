// pen.cpp - the pen's changes, merged into one SGR where the terminal's
// strings allow
#include "terminal/pen.h"

namespace {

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

}  // namespace

void PutPenPiece(std::string& out, size_t penStart, const std::string& piece) {
  if (piece.empty()) return;
  const size_t at = IsSgr(piece) ? TrailingSgr(out, penStart) : std::string::npos;
  if (at == std::string::npos) {
    out += piece;
    return;
  }
  out.pop_back();
  if (out.size() == at + 2) out += '0';  // an empty list means 0
  out += ';';
  if (piece.size() == 3) {
    out += '0';
  } else {
    out.append(piece, 2, piece.size() - 3);
  }
  out += 'm';
}

bool PenDraws(const Pen& pen, const CellLook& look, bool lineDrawing) {
  return pen.Known && pen.Fg == look.Fg && pen.Bg == look.Bg && pen.Bold == look.Bold &&
         pen.Blink == look.Blink && pen.Reverse == look.Reverse && pen.LineDrawing == lineDrawing;
}

void ResetPen(const TerminalStrings& s, Pen& pen, std::string& out, size_t penStart) {
  // Not every terminal's reset leaves the line-drawing set.
  const bool stillInSet = pen.LineDrawing && s.Reset.find(s.LineDrawingOff) == std::string::npos;
  PutPenPiece(out, penStart, s.Reset);
  pen = Pen{};
  pen.Known = true;
  pen.LineDrawing = stillInSet;
}

void SetPen(const TerminalStrings& s, Pen& pen, std::string& out, const CellLook& look,
            bool lineDrawing) {
  const size_t start = out.size();
  if (!pen.Known || (pen.Bold && !look.Bold) || (pen.Blink && !look.Blink) ||
      (pen.Reverse && !look.Reverse)) {
    ResetPen(s, pen, out, start);
  }
  if (look.Bold && !pen.Bold) PutPenPiece(out, start, s.Bold);
  if (look.Blink && !pen.Blink) PutPenPiece(out, start, s.Blink);
  if (look.Reverse && !pen.Reverse) PutPenPiece(out, start, s.Reverse);
  pen.Bold = look.Bold;
  pen.Blink = look.Blink;
  pen.Reverse = look.Reverse;
  if (look.Fg >= 0 && look.Fg != pen.Fg) PutPenPiece(out, start, s.Fg[look.Fg]);
  if (look.Bg >= 0 && look.Bg != pen.Bg) PutPenPiece(out, start, s.Bg[look.Bg]);
  pen.Fg = look.Fg;
  pen.Bg = look.Bg;
  if (lineDrawing != pen.LineDrawing) out += lineDrawing ? s.LineDrawingOn : s.LineDrawingOff;
  pen.LineDrawing = lineDrawing;
}
