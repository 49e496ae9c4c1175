// console.h - the console services: the screen image, the hardware cursor,
// keys, tones and pauses
#pragma once

#include <cstdint>
#include <string_view>

class ConsoleBackend;

constexpr int16_t ScreenWidth = 80;
constexpr int16_t ScreenHeight = 25;
constexpr int ScreenCells = ScreenWidth * ScreenHeight;
constexpr int ScreenBytes = 2 * ScreenCells;

// The console's whole picture, 4000 bytes, line by line: each cell is a code
// page 437 character byte followed by its attribute byte (foreground in bits
// 0-3, background in bits 4-6, blink in bit 7). Cell (x, y) starts at byte
// (y - 1) * 160 + (x - 1) * 2. Every drawing writes here and nowhere else;
// the backend shows it before every key wait and every tone.
struct TextScreen {
  uint8_t Bytes[ScreenBytes];
};

using KeyCode = uint8_t;  // an extended key gives 0, then its scan code

// A mouse click reaches the game as an extended key: 0, then this code.
constexpr KeyCode ClickScanCode = 0xF0;

// Scan codes of the extended keys, which typed characters share.
namespace Key {
constexpr KeyCode Backspace = 8, Enter = 13, Esc = 27, Space = 32;
constexpr KeyCode F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40, F7 = 0x41;
constexpr KeyCode Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D;
constexpr KeyCode End = 0x4F, Down = 0x50, PgDn = 0x51;
constexpr KeyCode Click = ClickScanCode;  // a mouse click, its cell in OneKey's Click
}  // namespace Key

// The screen cell (1-based; 0 off the screen) a click was made on. Valid is
// false for every other key, so a typed character with the click's code is
// never taken for a click.
struct ClickedCell {
  bool Valid;
  int16_t X, Y;
};

// Lines written with WriteLine since the screen was last cleared: the
// closing lines, which a terminal prints again on the player's own screen
// once the game's screen is gone.
struct ClosingLines {
  static constexpr int Most = 8;
  char Text[Most][ScreenWidth + 1];
  int Count;
};

struct ConsoleState {
  TextScreen Screen;                        // the picture
  uint8_t OutputAttr;                       // attribute of text written at the hardware cursor
  int16_t CursorX, CursorY;                 // the hardware cursor, 1-based
  int16_t CursorFirstLine, CursorLastLine;  // its shape, in scan lines 0..7
  ClosingLines Closing;
  ConsoleBackend* Backend;  // shows the picture and supplies keys, clock, tones
  bool IsOpen;
};

extern ConsoleState Console;  // the one console

// Chooses the backend InitConsole opens; the terminal in play, memory in tests.
void UseBackend(ConsoleBackend* backend);

void InitConsole();
void CloseConsole();
void SetColourTextMode();
void ClearScreen();
void MoveCursor(int16_t x, int16_t y);
void SetCursorLines(int16_t first, int16_t last);
void ScrollRegion(bool up, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t attr);
void SetOutputColour(int16_t colour);
void WriteAtCursor(std::string_view text);
void WriteLine(std::string_view text);
// Waits for one code; a click's second code is ClickScanCode, its cell dropped.
KeyCode ReadKeyCode();
bool KeyWaiting();

// One key as the board cursor and the instruction viewer take it: a code,
// and when another code is already waiting, that one too, which is then the
// key. An extended key thus counts by its scan code. A click counts only as
// the pair it arrives as, 0 and then the click's code: one left over from a
// click that closed a window, or typed as a character, is no click.
struct OneKey {
  KeyCode Code;       // the code read last
  bool Extended;      // two codes were read and the first was 0
  ClickedCell Click;  // the cell, when the key is a click
};
OneKey ReadKeyAsOne();

void StartTone(int16_t hz);
void StopTone();
void Pause(int16_t ms);
