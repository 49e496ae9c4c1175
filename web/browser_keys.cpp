// browser_keys.cpp - the terminal's reports for the keys a browser names
#include "web/browser_keys.h"

#include <cstdio>
#include <cstring>

namespace {

// The cursor and editing keys: the browser's name, the terminal library's
// name of the key alone and with Shift, and the terminal description's
// name for it with other modifiers (kLFT5 is Ctrl-Left).
struct CursorKey {
  const char* Key;
  const char* Plain;
  const char* Shifted;
  const char* Modified;
};

constexpr CursorKey CursorKeys[] = {
    {"Home", "KEY_HOME", "KEY_SHOME", "HOM"},
    {"ArrowUp", "KEY_UP", "KEY_SR", "UP"},
    {"PageUp", "KEY_PPAGE", "KEY_SPREVIOUS", "PRV"},
    {"ArrowLeft", "KEY_LEFT", "KEY_SLEFT", "LFT"},
    {"ArrowRight", "KEY_RIGHT", "KEY_SRIGHT", "RIT"},
    {"End", "KEY_END", "KEY_SEND", "END"},
    {"ArrowDown", "KEY_DOWN", "KEY_SF", "DN"},
    {"PageDown", "KEY_NPAGE", "KEY_SNEXT", "NXT"},
    {"Insert", "KEY_IC", "KEY_SIC", "IC"},
    {"Delete", "KEY_DC", "KEY_SDC", "DC"},
};

// The keypad's keys as the browser names them with Num Lock off, and the
// terminal description's names of what it sends for them in the keypad's
// application mode. With Num Lock on its digits and point are characters.
struct KeypadKey {
  const char* Key;
  const char* Reported;
};

constexpr KeypadKey KeypadKeys[] = {
    {"Home", "KEY_A1"},     {"ArrowUp", "ka2"},    {"PageUp", "KEY_A3"}, {"ArrowLeft", "kb1"},
    {"Clear", "KEY_B2"},    {"ArrowRight", "kb3"}, {"End", "KEY_C1"},    {"ArrowDown", "kc2"},
    {"PageDown", "KEY_C3"}, {"Insert", "kpZRO"},   {"Delete", "kpDOT"},  {"Enter", "KEY_ENTER"},
    {"+", "kpADD"},         {"-", "kpSUB"},        {"*", "kpMUL"},       {"/", "kpDIV"},
};

// The modifiers a key is reported with, in the terminal's numbering: its
// number less one has Shift in bit 0, Alt in bit 1 and Ctrl in bit 2.
struct Modifiers {
  bool Shift, Ctrl, Alt;
  int Number() const { return 1 + (Shift ? 1 : 0) + (Alt ? 2 : 0) + (Ctrl ? 4 : 0); }
};

constexpr Modifiers Alone{false, false, false}, WithShift{true, false, false};
// Every combination the terminal's description has a key for, Ctrl, Alt
// and Shift all three together being the one it lacks.
constexpr Modifiers Combinations[] = {
    Alone,
    WithShift,
    {false, false, true},
    {true, false, true},
    {false, true, false},
    {true, true, false},
    {false, true, true},
};

void Add(BrowserKeyTable& table, const char* key, bool keypad, Modifiers with,
         const char* reported) {
  BrowserKeyBinding& entry = table.Entries[table.Count++];
  std::snprintf(entry.Key, sizeof entry.Key, "%s", key);
  entry.Keypad = keypad;
  entry.Shift = with.Shift;
  entry.Ctrl = with.Ctrl;
  entry.Alt = with.Alt;
  std::snprintf(entry.Reported, sizeof entry.Reported, "%s", reported);
}

// F1 to F12 are the terminal library's function keys 1 to 12, then again
// with Shift (13 to 24), Ctrl (25 to 36), Ctrl and Shift (37 to 48), Alt
// (49 to 60), and Alt and Shift for F1 to F3 (61 to 63).
void AddFunctionKeys(BrowserKeyTable& table) {
  constexpr Modifiers Tiers[] = {Alone,
                                 WithShift,
                                 {false, true, false},
                                 {true, true, false},
                                 {false, false, true},
                                 {true, false, true}};
  for (int tier = 0; tier < 6; ++tier) {
    for (int n = 1; n <= 12 && 12 * tier + n <= 63; ++n) {
      char key[8], reported[12];
      std::snprintf(key, sizeof key, "F%d", n);
      std::snprintf(reported, sizeof reported, "KEY_F(%d)", 12 * tier + n);
      Add(table, key, false, Tiers[tier], reported);
    }
  }
}

void AddCursorKeys(BrowserKeyTable& table) {
  for (const CursorKey& key : CursorKeys) {
    for (const Modifiers& with : Combinations) {
      char modified[12];
      std::snprintf(modified, sizeof modified, "k%s%d", key.Modified, with.Number());
      const char* reported = with.Number() == 1   ? key.Plain
                             : with.Number() == 2 ? key.Shifted
                                                  : modified;
      Add(table, key.Key, false, with, reported);
    }
  }
}

void AddOtherKeys(BrowserKeyTable& table) {
  for (const KeypadKey& key : KeypadKeys)
    Add(table, key.Key, true, Alone, key.Reported);
  // As xterm sends them: Backspace is DEL, and Shift changes none but Tab.
  for (const Modifiers& with : {Alone, WithShift}) {
    Add(table, "Enter", false, with, "\r");
    Add(table, "Backspace", false, with, "\x7f");
    Add(table, "Escape", false, with, "\x1b");
  }
  Add(table, "Tab", false, Alone, "\t");
  Add(table, "Tab", false, WithShift, "KEY_BTAB");
}

BrowserKeyTable MakeTable() {
  BrowserKeyTable table{};
  AddFunctionKeys(table);
  AddCursorKeys(table);
  AddOtherKeys(table);
  return table;
}

const BrowserKeyBinding* Find(const BrowserKey& key) {
  const BrowserKeyTable& table = BrowserKeys();
  for (int i = 0; i < table.Count; ++i) {
    const BrowserKeyBinding& entry = table.Entries[i];
    if (key.Key == entry.Key && key.Keypad == entry.Keypad && key.Shift == entry.Shift &&
        key.Ctrl == entry.Ctrl && key.Alt == entry.Alt) {
      return &entry;
    }
  }
  return nullptr;
}

DecodedKey DecodeReported(const char* reported) {
  if (std::strlen(reported) == 1) return DecodeCharacter(static_cast<unsigned char>(reported[0]));
  return DecodeNamedKey(reported);
}

// The one Unicode character a UTF-8 text holds, or 0 for none, more than one
// or a text that is no UTF-8.
char32_t OnlyCharacter(std::string_view text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  const size_t length = lead < 0x80         ? 1
                        : (lead >> 5) == 6  ? 2
                        : (lead >> 4) == 14 ? 3
                        : (lead >> 3) == 30 ? 4
                                            : 0;
  if (length == 0 || text.size() != length) return 0;
  if (length == 1) return lead;
  char32_t ch = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    ch = (ch << 6) | (next & 0x3F);
  }
  return ch;
}

// What a terminal sends for Ctrl with a character, or -1 where it sends the
// character as it is: the letters and @ [ \ ] ^ _ and Space drop to their
// control codes, and Ctrl-? is DEL.
int ControlCodeOf(char32_t ch) {
  if ((ch >= 'a' && ch <= 'z') || (ch >= '@' && ch <= '_') || ch == ' ') {
    return static_cast<int>(ch & 0x1F);
  }
  return ch == '?' ? 0x7F : -1;
}

constexpr DecodedKey Nothing{DecodedKey::Codes, 0, {0, 0}};

}  // namespace

const BrowserKeyTable& BrowserKeys() {
  static const BrowserKeyTable table = MakeTable();
  return table;
}

DecodedKey DecodeBrowserKey(const BrowserKey& key) {
  if (const BrowserKeyBinding* entry = Find(key)) return DecodeReported(entry->Reported);
  if (key.Keypad) {
    BrowserKey twin = key;
    twin.Keypad = false;
    if (const BrowserKeyBinding* entry = Find(twin)) return DecodeReported(entry->Reported);
  }
  const char32_t ch = OnlyCharacter(key.Key);
  if (ch == 0) return Nothing;
  if (key.Ctrl && key.Alt) return DecodeCharacter(ch);
  if (key.Ctrl) {
    const int control = ControlCodeOf(ch);
    return control < 0 ? Nothing : DecodeCharacter(static_cast<char32_t>(control));
  }
  const DecodedKey typed = DecodeCharacter(ch);
  if (!key.Alt || typed.What != DecodedKey::Codes || typed.Count != 1) return typed;
  return {DecodedKey::Codes, 2, {27, typed.Code[0]}};
}
