// backend.h - what shows the screen image and supplies keys, clock and tones
#pragma once

#include <cstdint>

#include "screen/console.h"

// The console services draw into Console.Screen; a backend stands where the
// PC console stood. The terminal backend talks to the player's terminal;
// the memory backend drives the whole game from tests.
class ConsoleBackend {
 public:
  // ReadKey's answer for a user break (Ctrl-C) instead of a key.
  static constexpr int UserBreak = -1;
  // ReadKey's answer when the player ends the game from a notice of the
  // backend's own (Esc on the terminal's small-window notice): the game
  // ends as a confirmed quit ends it.
  static constexpr int EndGame = -2;
  // ReadKey's answer for the second code of a mouse click on screen cell
  // (x, y), 1-based, 0 for a place off the screen: the game reads
  // ClickScanCode, and ReadKeyAsOne the cell that ClickedAt gives back.
  static constexpr int ClickOn(int x, int y) {
    return ClickMark | (OnScreen(y, ScreenHeight) << 8) | OnScreen(x, ScreenWidth);
  }
  static constexpr bool IsClick(int key) { return key >= 0 && (key & ClickMark) != 0; }
  // The cell of a ClickOn answer; not Valid for any other answer.
  static constexpr ClickedCell ClickedAt(int key) {
    if (!IsClick(key)) return {false, 0, 0};
    return {true, static_cast<int16_t>(key & 0xFF), static_cast<int16_t>((key >> 8) & 0xFF)};
  }

  virtual ~ConsoleBackend() = default;
  virtual void Open() {}
  // Undoes Open; safe to call more than once.
  virtual void Close() {}
  // Brings what the player sees up to date with Console.Screen and the cursor.
  virtual void Show() {}
  // Waits for a key and returns one KeyCode (0..255), a click's second
  // code, UserBreak or EndGame.
  virtual int ReadKey() = 0;
  virtual bool KeyWaiting() = 0;
  virtual void StartTone(int hz) = 0;
  virtual void StopTone() = 0;
  virtual void Pause(int ms) = 0;
  // The clock the random source is seeded from.
  virtual uint64_t ClockTicks() = 0;
  // The attribute under the cursor when the program started.
  virtual uint8_t StartAttr() { return 0x07; }
  // The signal that asked the game to end (a hang-up, SIGTERM), or 0: a
  // wait that reads no keys, such as a save's once the screen is closed,
  // asks here.
  virtual int EndRequested() { return 0; }

 private:
  static constexpr int ClickMark = 0x10000;
  static constexpr int OnScreen(int at, int most) { return at >= 1 && at <= most ? at : 0; }
};
