// terminal_model.h - what an xterm-like terminal shows after the bytes the
// game sent it: cursor motion, erasing, colours and attributes, UTF-8 and
// the line-drawing set. The frame writer's tests and the pseudo-terminal
// benchmark read the screen back from it. It knows no repeat of the last
// glyph (rep): a terminal that claims to be xterm may lack it, so the game
// never sends it, and a frame that did would be listed as unknown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TerminalModel {
 public:
  struct Cell {
    char32_t Glyph = U' ';
    int Fg = -1, Bg = -1;  // -1: the terminal's own colour; else 0-15 or the palette's
    bool Bold = false, Blink = false, Reverse = false;
    // What a player sees: a blank shows only its background (and in
    // reverse its foreground).
    bool LooksLike(const Cell& other) const;
  };
  using Image = std::vector<Cell>;

  TerminalModel(int width, int height);

  void Feed(std::string_view bytes);

  const Image& Cells() const { return Grid; }
  const Cell& At(int x, int y) const { return Grid[Index(y, x)]; }
  // The pen new text is drawn in, and the cursor (0-based; -1 while a glyph
  // written in the last column waits to wrap to the next line).
  const Cell& Pen() const { return Drawing; }
  int CursorX() const { return Wrap ? -1 : X; }
  int CursorY() const { return Wrap ? -1 : Y; }
  bool InLineDrawing() const { return Shifted ? G1LineDrawing : G0LineDrawing; }
  // The escape sequences and control bytes the model did not know, as far
  // as it read them: none for a writer that sends only what it was given.
  const std::vector<std::string>& Unknown() const { return NotKnown; }

 private:
  enum class State { Ground, Escape, Csi, Charset, String };

  size_t Index(int y, int x) const {
    return static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x);
  }
  void Take(unsigned char c);
  void Escaped(unsigned char c);
  void Command(char final);
  void Graphics(const std::vector<int>& n);
  void Erase(int from, int to);
  void Put(char32_t glyph);

  int Width, Height;
  Image Grid;
  Cell Drawing;
  int X = 0, Y = 0;
  bool Wrap = false;
  State Mode = State::Ground;
  std::string Params;
  int CharsetSlot = 0;
  bool G0LineDrawing = false, G1LineDrawing = false, Shifted = false;
  char32_t Pending = 0;
  int Utf8Left = 0;
  std::vector<std::string> NotKnown;
};

// How many repeats of the last glyph, ESC [ n b, `bytes` hold.
size_t RepeatsIn(std::string_view bytes);
