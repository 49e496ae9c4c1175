// console.cpp - the console services over the one screen image
#include "screen/console.h"

#include <cstring>

#include "common/fatal_error.h"
#include "screen/backend.h"
#include "screen/globals.h"

namespace {

constexpr uint8_t ModeAttr = 0x07;  // light grey on black, a fresh text mode

uint8_t* CellAt(int16_t x, int16_t y) {
  return &Console.Screen.Bytes[(y - 1) * 2 * ScreenWidth + (x - 1) * 2];
}

void FillScreen(uint8_t attr) {
  for (int i = 0; i < ScreenCells; ++i) {
    Console.Screen.Bytes[2 * i] = ' ';
    Console.Screen.Bytes[2 * i + 1] = attr;
  }
}

// Text at the cursor runs on to the next line past column 80, and the whole
// screen moves up a line when it runs past line 25, as console output does.
void AdvanceCursorLine() {
  Console.CursorX = 1;
  if (Console.CursorY < ScreenHeight) {
    ++Console.CursorY;
  } else {
    ScrollRegion(true, 1, 1, ScreenWidth, ScreenHeight, Console.OutputAttr);
  }
}

void PutAtCursor(char c) {
  uint8_t* cell = CellAt(Console.CursorX, Console.CursorY);
  cell[0] = static_cast<uint8_t>(c);
  cell[1] = Console.OutputAttr;
  if (++Console.CursorX > ScreenWidth) AdvanceCursorLine();
}

bool OnScreen(int16_t x, int16_t y) {
  return x >= 1 && x <= ScreenWidth && y >= 1 && y <= ScreenHeight;
}

// Shows the picture and waits for the backend's next answer: a code, or a
// click's second code. The answers that are no key end the wait as the
// player asked: a user break, or the end of the game.
int ReadBackendCode() {
  Console.Backend->Show();
  const int key = Console.Backend->ReadKey();
  if (key == ConsoleBackend::UserBreak) throw FatalError{ErrorCode::UserBreak};
  if (key == ConsoleBackend::EndGame) throw QuitRequest{};
  return key;
}

KeyCode CodeOf(int key) {
  return ConsoleBackend::IsClick(key) ? ClickScanCode : static_cast<KeyCode>(key);
}

}  // namespace

void UseBackend(ConsoleBackend* backend) {
  ChosenBackend = backend;
}

void InitConsole() {
  std::memset(&Console, 0, sizeof Console);
  Console.Backend = ChosenBackend;
  Console.Backend->Open();
  Console.IsOpen = true;
  FillScreen(ModeAttr);
  Console.CursorX = 1;
  Console.CursorY = 1;
  Console.CursorFirstLine = 6;
  Console.CursorLastLine = 7;
  Console.OutputAttr = Console.Backend->StartAttr() & 0x7F;
}

void CloseConsole() {
  if (!Console.IsOpen) return;
  Console.IsOpen = false;
  Console.Backend->Close();
}

void SetColourTextMode() {
  FillScreen(ModeAttr);
  Console.CursorX = 1;
  Console.CursorY = 1;
  Console.OutputAttr = ModeAttr;
  Console.Closing.Count = 0;
}

void ClearScreen() {
  FillScreen(Console.OutputAttr);
  Console.CursorX = 1;
  Console.CursorY = 1;
  Console.Closing.Count = 0;
}

void MoveCursor(int16_t x, int16_t y) {
  if (!OnScreen(x, y)) return;
  Console.CursorX = x;
  Console.CursorY = y;
}

void SetCursorLines(int16_t first, int16_t last) {
  Console.CursorFirstLine = first;
  Console.CursorLastLine = last;
}

void ScrollRegion(bool up, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t attr) {
  if (!OnScreen(x1, y1) || !OnScreen(x2, y2) || x1 > x2 || y1 > y2) return;
  const size_t width = static_cast<size_t>(x2 - x1 + 1) * 2;
  if (up) {
    for (int16_t y = y1; y < y2; ++y)
      std::memmove(CellAt(x1, y), CellAt(x1, y + 1), width);
  } else {
    for (int16_t y = y2; y > y1; --y)
      std::memmove(CellAt(x1, y), CellAt(x1, y - 1), width);
  }
  const int16_t freed = up ? y2 : y1;
  for (int16_t x = x1; x <= x2; ++x) {
    CellAt(x, freed)[0] = ' ';
    CellAt(x, freed)[1] = attr;
  }
}

void SetOutputColour(int16_t colour) {
  Console.OutputAttr = static_cast<uint8_t>((Console.OutputAttr & 0x70) | (colour & 0x0F));
}

void WriteAtCursor(std::string_view text) {
  for (char c : text)
    PutAtCursor(c);
}

void WriteLine(std::string_view text) {
  WriteAtCursor(text);
  AdvanceCursorLine();
  ClosingLines& closing = Console.Closing;
  if (closing.Count < ClosingLines::Most) {
    const size_t n = text.size() < ScreenWidth ? text.size() : ScreenWidth;
    std::memcpy(closing.Text[closing.Count], text.data(), n);
    closing.Text[closing.Count][n] = '\0';
    ++closing.Count;
  }
}

KeyCode ReadKeyCode() {
  return CodeOf(ReadBackendCode());
}

bool KeyWaiting() {
  return Console.Backend->KeyWaiting();
}

OneKey ReadKeyAsOne() {
  const KeyCode first = ReadKeyCode();
  if (!KeyWaiting()) return {first, false, {false, 0, 0}};
  const int second = ReadBackendCode();
  const bool extended = first == 0;
  return {CodeOf(second), extended,
          extended ? ConsoleBackend::ClickedAt(second) : ClickedCell{false, 0, 0}};
}

void StartTone(int16_t hz) {
  Console.Backend->Show();
  Console.Backend->StartTone(hz);
}

void StopTone() {
  Console.Backend->StopTone();
}

void Pause(int16_t ms) {
  if (ms > 0) Console.Backend->Pause(ms);
}
