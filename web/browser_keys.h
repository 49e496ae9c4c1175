// browser_keys.h - a browser's key events as the terminal backend hears the
// same keys: what the terminal reports for each, decoded as it decodes it
#pragma once

#include <string_view>

#include "screen/key_decoder.h"

// A key as a browser's key event names it: its `key` value ("F8",
// "ArrowLeft", "a", "\u00e9"), whether it lies on the keypad, and the
// modifiers held with it.
struct BrowserKey {
  std::string_view Key;
  bool Keypad = false;
  bool Shift = false, Ctrl = false, Alt = false;
};

// One key of the PC keyboard that types no character, with its modifiers,
// and what the terminal reports for it: the terminal library's name of the
// key (as DecodeNamedKey takes it, "KEY_F(13)", "kLFT5") or the one
// character the terminal sends ("\r" for Enter).
struct BrowserKeyBinding {
  char Key[12];
  bool Keypad;
  bool Shift, Ctrl, Alt;
  char Reported[16];
};

// Every such key with every modifier the terminal reports it with, in a
// fixed order: the function keys, the cursor and editing keys, the keypad,
// then Enter, Backspace, Esc and Tab.
struct BrowserKeyTable {
  static constexpr int Most = 192;
  BrowserKeyBinding Entries[Most];
  int Count;
};
const BrowserKeyTable& BrowserKeys();

// What the key comes to, as the terminal's decoder gives it for what the
// terminal sends: its KeyCodes, a break (Ctrl-C) or a suspend (Ctrl-Z).
// Codes with Count 0 for a key the terminal sends nothing for (a modifier
// alone, Ctrl with a digit), which the browser keeps.
//
// A key of the table gives what the table says; the keypad's keys it lists
// only without modifiers, so with them they act as their twins beside it.
// A character gives its code page 437 code (UnknownKey for none), with Ctrl
// its control code (Ctrl-H 8), with Alt an Esc before it, as terminals send
// Alt; Ctrl with Alt is how some systems report AltGr, and gives the
// character alone.
DecodedKey DecodeBrowserKey(const BrowserKey& key);
