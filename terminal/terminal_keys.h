// terminal_keys.h - the key sequences terminals send that their
// descriptions may not list, which the game binds to the keys it knows
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A key of the terminal library's that a sequence is bound to (Centre:
// the keypad's middle key; BackTab: Shift-Tab); the backend knows the
// library's code for each.
// clang-format off
enum class BoundKey : uint8_t {
  Home, End, PageUp, PageDown, Up, Down, Left, Right, Enter, Centre, Insert, Delete, BackTab,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
// clang-format on

struct KeyBinding {
  std::string Sequence;
  BoundKey Key;
};

// Every sequence the game binds, from a few families: the cursor keys in
// ANSI and in application mode, the numbered keys that end in a tilde, the
// function keys of the VT100's PF keys and of the Linux console, and the
// keypad in application mode.
std::vector<KeyBinding> TerminalKeyBindings();
