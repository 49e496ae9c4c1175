// memory_backend.h - a console with scripted keys, a fixed clock and recorded
// tones, so that the whole game can be driven and watched from a test
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "screen/backend.h"
#include "screen/console.h"

// Thrown when the game waits for a key the script does not hold: a test that
// runs out of keys has gone somewhere it did not expect.
struct KeyScriptEnded {};

struct ToneEvent {
  enum Kind { Start, Stop, Pause } What;
  int Value;  // Hz for Start, ms for Pause
  bool operator==(const ToneEvent&) const = default;
};

class MemoryBackend : public ConsoleBackend {
 public:
  // The script entry that stands for Ctrl-C at that point of the typing.
  static constexpr int Break = -1;

  void Close() override;
  void Show() override;
  int ReadKey() override;
  bool KeyWaiting() override;
  void StartTone(int hz) override;
  void StopTone() override;
  void Pause(int ms) override;
  uint64_t ClockTicks() override { return Clock; }
  uint8_t StartAttr() override { return StartAttribute; }

  // The script is a list of key presses, each pressed when the game next
  // waits for a key, so KeyWaiting is true only within one press: between
  // the 0 of an extended key and its scan code, or within keys typed ahead.
  // Each code given to Type is a press of its own.
  void Type(std::initializer_list<int> codes);
  void TypeText(const std::string& text);
  // One press of an extended key: 0, then its scan code.
  void TypeExtended(int scanCode);
  // One mouse click on screen cell (x, y): 0, then the click's code.
  void Click(int x, int y);
  // Codes that are all waiting at once, as keys typed ahead of the game.
  void TypeAhead(std::initializer_list<int> codes);
  // Codes pressed while the game is busy elsewhere: waiting at once, so that
  // KeyWaiting is true before any key is read.
  void PressNow(std::initializer_list<int> codes) { Current.insert(Current.end(), codes); }
  // Notes a user break at once, as Ctrl-Break does: the next key read fails.
  void InjectUserBreak() { BreakPending = true; }
  size_t KeysLeft() const;

  uint64_t Clock = 1;
  uint8_t StartAttribute = 0x07;
  std::vector<ToneEvent> Tones;
  int Closes = 0, Shows = 0, KeyReads = 0;
  int PausedMs = 0;
  // Called at every key read before the key is taken: lets a test look at
  // the screen at the moment the game waits, and type what a player would.
  std::function<void(MemoryBackend&)> OnKeyWait;
  // Called as every tone starts, before it is recorded: lets a test see
  // what the screen showed while a cue sounded.
  std::function<void(MemoryBackend&)> OnTone;
  // The screen as it stood at the last Show.
  TextScreen Shown{};

 private:
  std::deque<std::deque<int>> Presses;
  std::deque<int> Current;  // what is left of the press being read
  bool BreakPending = false;
};
