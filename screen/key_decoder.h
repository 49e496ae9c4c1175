// key_decoder.h - what a key the terminal reports stands for in the game:
// the KeyCodes the PC keyboard gives for the same key
#pragma once

#include <string_view>

#include "screen/console.h"

// The code of a typed character that code page 437 has no place for, and
// the scan code of a terminal key the PC keyboard does not have: no reader
// of keys acts on it, so it only ends a wait for a key.
constexpr KeyCode UnknownKey = 0xFF;

// What one key of the terminal comes to.
struct DecodedKey {
  enum Kind { Codes, Break, Suspend };
  Kind What = Codes;
  int Count = 0;  // how many of Code the game reads, in order
  KeyCode Code[2] = {0, 0};
};

// A character as the terminal sends it: its code page 437 code, the PC's
// code for a control key, Ctrl-C as a user break and Ctrl-Z as a request
// to suspend the game.
DecodedKey DecodeCharacter(char32_t ch);

// A key the terminal library reports by name: its own names ("KEY_F(8)",
// "KEY_DC", "KEY_BTAB") and those of the terminal description for keys with
// modifiers ("kLFT5", Ctrl-Left). An extended key gives 0 and then the PC's
// scan code of that key; a key the PC does not have gives 0 and UnknownKey.
DecodedKey DecodeNamedKey(std::string_view name);
