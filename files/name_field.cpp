// name_field.cpp - the name entry field of a new high score
#include "files/name_field.h"

#include "screen/console.h"

namespace {

void WriteBlank() {
  WriteAtCursor(" ");
}

}  // namespace

ShortText EditField(int16_t x, int16_t y, int16_t maxLength, int16_t colour,
                    const ShortText& defaultText) {
  SetOutputColour(colour);
  MoveCursor(x, y);
  for (int16_t i = 0; i < maxLength; ++i)
    WriteBlank();
  MoveCursor(x, y);
  ShortText text = defaultText;
  WriteAtCursor(text.View());
  // One-based place of the next character, kept at text.Length + 1; its cell is x + p - 1, so an
  // empty field at x = 44 starts in column 44.
  int16_t p = static_cast<int16_t>(text.Length + 1);
  for (;;) {
    const KeyCode c = ReadKeyCode();
    if (c == 8) {
      MoveCursor(static_cast<int16_t>(x + p - 1), y);
      WriteBlank();
      // At p = 1 the text is empty and has no character to give up.
      if (p > 1) {
        --text.Length;
        --p;
      }
      MoveCursor(static_cast<int16_t>(x + p - 1), y);
      WriteBlank();
      MoveCursor(static_cast<int16_t>(x + p - 1), y);
    } else if (p <= maxLength && c >= 32 && c <= 122) {
      AppendChar(text, static_cast<char>(c));
      MoveCursor(static_cast<int16_t>(x + p - 1), y);
      const char typed = static_cast<char>(c);
      WriteAtCursor({&typed, 1});
      ++p;
      MoveCursor(static_cast<int16_t>(x + p - 1), y);
    }
    // Both codes lie below 32, so neither has entered the text.
    if (c == 13 || c == 27) break;
  }
  MoveCursor(1, 1);
  return text;
}
