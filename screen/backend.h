// backend.h - what shows the screen image and supplies keys, clock and tones
#pragma once

#include <cstdint>

// The console services draw into Console.Screen; a backend stands where the
// PC console stood. The terminal backend talks to the player's terminal;
// the memory backend drives the whole game from tests.
class ConsoleBackend {
 public:
  // ReadKey's answer for a user break (Ctrl-C) instead of a key.
  static constexpr int UserBreak = -1;

  virtual ~ConsoleBackend() = default;
  virtual void Open() {}
  // Undoes Open; safe to call more than once.
  virtual void Close() {}
  // Brings what the player sees up to date with Console.Screen and the cursor.
  virtual void Show() {}
  // Waits for a key and returns one KeyCode (0..255), or UserBreak.
  virtual int ReadKey() = 0;
  virtual bool KeyWaiting() = 0;
  virtual void StartTone(int hz) = 0;
  virtual void StopTone() = 0;
  virtual void Pause(int ms) = 0;
  // The clock the random source is seeded from.
  virtual uint64_t ClockTicks() = 0;
  // The attribute under the cursor when the program started.
  virtual uint8_t StartAttr() { return 0x07; }
};
