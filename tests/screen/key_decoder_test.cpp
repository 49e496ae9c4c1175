// key_decoder_test.cpp - the bytes terminals send for each key, and the
// codes the game reads for them
#include "screen/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/backend.h"
#include "terminal/terminal_probe.h"

namespace {

using Codes = std::vector<int>;

// The game reads an extended key as two codes, a 0 and then the scan code, so F7 is expected as 0,
// 0x41.
Codes Ext(int scanCode) {
  return {0, scanCode};
}

// Bytes is a std::string rather than a C string because Ctrl-@ sends a single zero byte, which a C
// string would take for its end.
struct Case {
  const char* Key;
  std::string Bytes;
  Codes Want;
};

// The keys as xterm and its kin, GNU screen and tmux, and the Linux console
// send them.
const std::vector<Case> KeysOf(const std::string& term) {
  // With both flags false the terminal is "screen", which takes the last arm of each choice below:
  // its Home is ESC [ 1 ~, where xterm in application mode sends ESC O H.
  const bool xterm = term == "xterm-256color", linux = term == "linux";
  std::vector<Case> cases = {
      {"F1",
       xterm   ? "\x1bOP"
       : linux ? "\x1b[[A"
               : "\x1bOP",
       Ext(0x3B)},
      {"F7", "\x1b[18~", Ext(0x41)},
      {"F8", "\x1b[19~", Ext(0x42)},
      {"F9", "\x1b[20~", Ext(0x43)},
      {"F10", "\x1b[21~", Ext(0x44)},
      {"F11", "\x1b[23~", Ext(0x85)},
      {"F12", "\x1b[24~", Ext(0x86)},
      {"Insert", "\x1b[2~", Ext(0x52)},
      {"Delete", "\x1b[3~", Ext(0x53)},
      {"keypad centre",
       xterm   ? "\x1bOE"
       : linux ? "\x1b[G"
               : "\x1b[E",
       Ext(0x4C)},
      {"Shift-Tab", "\x1b[Z", Ext(0x0F)},
      {"Up", xterm ? "\x1bOA" : "\x1b[A", Ext(0x48)},
      {"Home", xterm ? "\x1bOH" : "\x1b[1~", Ext(0x47)},
      {"PgDn", "\x1b[6~", Ext(0x51)},
      {"Enter", "\r", {13}},
      {"Backspace", "\x7f", {8}},
      {"Ctrl-H", "\x08", {8}},
      {"Tab", "\t", {9}},
      {"Y", "Y", {'Y'}},
      {"\xe2\x80\x9c\xc3\xa9\xe2\x80\x9d, in code page 437", "\xc3\xa9", {0x82}},
      {"\xe2\x89\xa1 typed, no click", "\xe2\x89\xa1", {0xF0}},
      {"\xe2\x82\xac, not in code page 437", "\xe2\x82\xac", {UnknownKey}},
      {"Ctrl-@", std::string(1, '\0'), Ext(3)},
      {"Ctrl-C", "\x03", {ConsoleBackend::UserBreak}},
      {"Ctrl-Z", "\x1a", {SuspendKey}},
      {"Esc alone", "\x1b", {27}},
      // Sequences of other terminals than this one's description knows,
      // which the game binds itself: a few of each family.
      {"Up, as ANSI", "\x1b[A", Ext(0x48)},
      {"End, in application mode", "\x1bOF", Ext(0x4F)},
      {"Home, numbered 7", "\x1b[7~", Ext(0x47)},
      {"End, numbered 4", "\x1b[4~", Ext(0x4F)},
      {"End, numbered 8", "\x1b[8~", Ext(0x4F)},
      {"PgUp, numbered", "\x1b[5~", Ext(0x49)},
      {"F1, numbered", "\x1b[11~", Ext(0x3B)},
      {"F5, numbered", "\x1b[15~", Ext(0x3F)},
      {"F6, numbered", "\x1b[17~", Ext(0x40)},
      {"F4, as PF4", "\x1bOS", Ext(0x3E)},
      {"F5, the console's", "\x1b[[E", Ext(0x3F)},
      {"keypad PgUp", "\x1bOy", Ext(0x49)},
      {"keypad End", "\x1bOq", Ext(0x4F)},
      {"keypad Delete", "\x1bOn", Ext(0x53)},
      {"keypad centre, application", "\x1bOu", Ext(0x4C)},
      {"keypad Enter", "\x1bOM", {13}},
  };
  if (linux) cases.push_back({"Shift-Tab, the console's own", "\x1b\t", Ext(0x0F)});
  // In these sequences the number after the semicolon is 1 plus the modifiers held: Shift 1, Alt
  // 2, Ctrl 4. So 2 is Shift, 3 is Alt and 5 is Ctrl. Shift-Right is expected as plain Right,
  // 0x4D, while Shift-F1 has a scan code of its own.
  if (xterm) {
    cases.push_back({"Ctrl-Left", "\x1b[1;5D", Ext(0x73)});
    cases.push_back({"Alt-Up", "\x1b[1;3A", Ext(0x98)});
    cases.push_back({"Shift-Right", "\x1b[1;2C", Ext(0x4D)});
    cases.push_back({"Ctrl-Delete", "\x1b[3;5~", Ext(0x93)});
    cases.push_back({"Shift-F1", "\x1b[1;2P", Ext(0x54)});
    cases.push_back({"Ctrl-F12", "\x1b[24;5~", Ext(0x8A)});
    cases.push_back({"keypad plus", "\x1bOk", {'+'}});
    cases.push_back(
        {"a click, on cell (10, 5)", "\x1b[<0;10;5M", {0, ConsoleBackend::ClickOn(10, 5)}});
  } else {
    // The older mouse report sends each value as one character, 32 above the number: the space is
    // button 0, '*' (42) is column 10 and '%' (37) is row 5. It must give the same click code as
    // the decimal form above.
    cases.push_back({"a click, on cell (10, 5)", "\x1b[M *%", {0, ConsoleBackend::ClickOn(10, 5)}});
  }
  return cases;
}

TEST(KeyDecoder, EveryKeyOfTheTerminalsPeopleUseGivesThePCsCodes) {
  for (const char* term : {"xterm-256color", "screen", "linux"}) {
    for (const Case& c : KeysOf(term)) {
      SCOPED_TRACE(std::string(term) + ": " + c.Key);
      EXPECT_EQ(KeyCodesFromTerminal(term, c.Bytes), c.Want);
    }
  }
}

// The Ctrl-C is typed after F8, x and Delete but is expected ahead of them all. The others keep
// their order, with both codes of an extended key side by side, and the character outside the code
// page still takes its place as a single UnknownKey.
TEST(KeyDecoder, KeysTypedTogetherKeepTheirOrderButABreakGoesFirst) {
  const Codes want = {ConsoleBackend::UserBreak, 0, 0x42, 'x', 0, 0x53, UnknownKey};
  EXPECT_EQ(KeyCodesFromTerminal("xterm-256color", "\x1b[19~x\x1b[3~\x03\xe2\x82\xac"), want);
}

// Function keys go in groups of twelve: plain, Shift, Ctrl, Ctrl-Shift, Alt. KEY_F(25) is
// therefore Ctrl-F1, and KEY_F(37), Ctrl-Shift-F1, gives the same 0x5E because Ctrl outranks
// Shift. The digit ending a name like kUP3 is the xterm modifier number: kNXT7, Ctrl-Shift, gives
// the Ctrl code, and kRIT4, Alt-Shift, the Alt code.
TEST(KeyDecoder, KeysByNameGiveThePCsScanCodesModifiersByTheXtermNumbering) {
  const struct {
    const char* Name;
    int ScanCode;
  } cases[] = {
      {"KEY_F(1)", 0x3B},       {"KEY_F(10)", 0x44}, {"KEY_F(11)", 0x85}, {"KEY_F(12)", 0x86},
      {"KEY_F(13)", 0x54},      {"KEY_F(24)", 0x88}, {"KEY_F(25)", 0x5E}, {"KEY_F(36)", 0x8A},
      {"KEY_F(37)", 0x5E},      {"KEY_F(49)", 0x68}, {"KEY_F(60)", 0x8C}, {"KEY_F(64)", UnknownKey},
      {"KEY_F(0)", UnknownKey}, {"kUP", 0x48},       {"kUP3", 0x98},      {"kHOM5", 0x77},
      {"kNXT7", 0x76},          {"kRIT4", 0x9D},     {"KEY_SDC", 0x53},   {"KEY_HELP", UnknownKey},
      {"kDN9", UnknownKey},     {"", UnknownKey},    {"KEY_A1", 0x47},    {"KEY_A3", 0x49},
      {"KEY_C1", 0x4F},         {"KEY_C3", 0x51},    {"KEY_B2", 0x4C},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const DecodedKey key = DecodeNamedKey(c.Name);
    EXPECT_EQ(key.What, DecodedKey::Codes);
    // A name without a scan code, the empty one included, must still give two codes, 0 and then
    // UnknownKey. The count is asserted so that the codes are looked at only when both are there.
    ASSERT_EQ(key.Count, 2);
    EXPECT_EQ(key.Code[0], 0);
    EXPECT_EQ(key.Code[1], c.ScanCode);
  }
}

// Suspend is told apart by its kind, not by a code, while Enter and Backspace are plain characters
// without a leading 0.
TEST(KeyDecoder, SuspendEnterAndBackspaceByName) {
  EXPECT_EQ(DecodeNamedKey("KEY_SUSPEND").What, DecodedKey::Suspend);
  EXPECT_EQ(DecodeNamedKey("KEY_ENTER").Count, 1);
  EXPECT_EQ(DecodeNamedKey("KEY_ENTER").Code[0], 13);
  EXPECT_EQ(DecodeNamedKey("KEY_BACKSPACE").Code[0], 8);
  EXPECT_EQ(DecodeCharacter(U'\u263A').Code[0], UnknownKey);  // ☺ is code 1 only on screen
}

}  // namespace
