// command_keys.h - the keys of the game's commands, in one table: the
// command switch acts on it, and the help texts (--help, the manual page,
// the page's help) are held to it by the tests
#pragma once

#include <cstdint>

#include "screen/console.h"

enum class Command : uint8_t { None, Help, Sound, TakeBack, Moves, NewGame, Scores, Quit };

// A command's key. A function key's typed twin, for terminals and browsers
// that keep the key for themselves, is the character of the same code
// (";" for F1 ... "A" for F7).
struct CommandKey {
  KeyCode Code;
  const char* Name;  // as the help texts name it
  bool HasTwin;
  Command Does;
};

inline constexpr CommandKey CommandKeys[] = {
    {Key::F1, "F1", true, Command::Help},     {Key::F2, "F2", true, Command::Sound},
    {Key::F3, "F3", true, Command::TakeBack}, {Key::F4, "F4", true, Command::Moves},
    {Key::F5, "F5", true, Command::NewGame},  {Key::F6, "F6", true, Command::Scores},
    {Key::F7, "F7", true, Command::Quit},     {Key::Esc, "Esc", false, Command::Quit},
};

// The command a key's code stands for; None for every other code.
constexpr Command CommandOf(KeyCode code) {
  for (const CommandKey& key : CommandKeys) {
    if (key.Code == code) return key.Does;
  }
  return Command::None;
}
