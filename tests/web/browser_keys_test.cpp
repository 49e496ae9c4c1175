// browser_keys_test.cpp - what the browser's key events come to where no
// terminal sequence stands behind them: the characters, the keys the
// browser keeps, and the keypad
#include "web/browser_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Codes = std::vector<int>;

// Flattens a decoded key into one list to compare: -1 for a break, -3 for a suspend, otherwise its
// codes. A Count of 0 gives the empty list, which means the key is left to the browser.
Codes CodesOf(const BrowserKey& key) {
  const DecodedKey decoded = DecodeBrowserKey(key);
  if (decoded.What == DecodedKey::Break) return {-1};
  if (decoded.What == DecodedKey::Suspend) return {-3};
  return Codes(decoded.Code, decoded.Code + decoded.Count);
}

TEST(BrowserKeys, KeysTheTerminalSendsNothingForStayTheBrowsers) {
  // The four flags after the key's name are keypad, Shift, Ctrl and Alt, in that order.
  const struct {
    const char* Name;
    BrowserKey Key;
  } cases[] = {
      {"Shift alone", {"Shift", false, true, false, false}},
      {"Ctrl with a digit (the browser's tabs)", {"1", false, false, true, false}},
      {"Ctrl with = (the browser's zoom)", {"=", false, false, true, false}},
      {"Ctrl with a letter beyond ASCII", {"\xc3\xa9", false, false, true, false}},
      {"Ctrl-Tab", {"Tab", false, false, true, false}},
      {"Ctrl, Alt and Shift with Left", {"ArrowLeft", false, true, true, true}},
      {"Ctrl and Alt with F1", {"F1", false, false, true, true}},
      {"a dead key", {"Dead", false, false, false, false}},
      {"two characters", {"ab", false, false, false, false}},
      {"a broken character", {"\xc3", false, false, false, false}},
      {"the keypad's centre with Ctrl", {"Clear", true, false, true, false}},
  };
  // None of these is in the key table, not even the keypad's centre when looked up again as an
  // ordinary key. Names of several letters are then no single character, the byte C3 announces a
  // second byte that is missing, and a digit, = or é has no control code.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CodesOf(c.Key), Codes{});
  }
}

TEST(BrowserKeys, CharactersAsTheTerminalSendsThemWithTheirModifiers) {
  // A control code is the character's low five bits: A is 0x41 and gives 1, Space is 0x20 and
  // gives 0, which decodes to the pair 0, 3. With Ctrl and Alt together that step is skipped, or @
  // would become 0 as well.
  const struct {
    const char* Name;
    BrowserKey Key;
    Codes Want;
  } cases[] = {
      {"AltGr as Ctrl and Alt types its character", {"@", false, false, true, true}, {'@'}},
      {"Alt-x is Esc, then x", {"x", false, false, false, true}, {27, 'x'}},
      {"Ctrl-Shift-A is Ctrl-A", {"A", false, true, true, false}, {1}},
      {"Ctrl-C breaks", {"c", false, false, true, false}, {-1}},
      {"Ctrl-Z suspends", {"z", false, false, true, false}, {-3}},
      {"Ctrl-J is Enter", {"j", false, false, true, false}, {13}},
      {"Ctrl-? is Backspace", {"?", false, true, true, false}, {8}},
      {"Ctrl-Space is the PC's Ctrl-@", {" ", false, false, true, false}, {0, 3}},
      {"Shift does not change a character", {"Y", false, true, false, false}, {'Y'}},
      {"\xe2\x82\xac has no code", {"\xe2\x82\xac", false, false, false, false}, {UnknownKey}},
      {"keypad 7 with Num Lock on", {"7", true, false, false, false}, {'7'}},
      {"keypad Home", {"Home", true, false, false, false}, {0, 0x47}},
      {"keypad Home with Ctrl, as Ctrl-Home", {"Home", true, false, true, false}, {0, 0x77}},
      {"keypad point with Num Lock off", {"Delete", true, false, false, false}, {0, 0x53}},
      {"keypad centre", {"Clear", true, false, false, false}, {0, 0x4C}},
  };
  // Keypad Home with Ctrl is not in the table as a keypad key, so it is found as the ordinary Home
  // with Ctrl. Keypad 7 is in the table neither way and is decoded as a character. The euro sign
  // gives UnknownKey rather than an empty list, so it still counts as a key pressed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CodesOf(c.Key), c.Want);
  }
}

}  // namespace
