// key_decoder.cpp - the PC's KeyCodes for the keys a terminal reports
#include "screen/key_decoder.h"

#include "screen/cp437.h"

namespace {

DecodedKey Typed(KeyCode code) {
  return {DecodedKey::Codes, 1, {code, 0}};
}

DecodedKey Extended(KeyCode scanCode) {
  return {DecodedKey::Codes, 2, {0, scanCode}};
}

// The PC's scan codes of one key alone, with Alt and with Ctrl; Shift does
// not change the scan code of a cursor or editing key.
struct ModifiedKey {
  std::string_view Name;  // the terminal description's name, without k and digit
  KeyCode Plain, Alt, Ctrl;
};

constexpr ModifiedKey ModifiedKeys[] = {
    {"HOM", 0x47, 0x97, 0x77}, {"UP", 0x48, 0x98, 0x8D},  {"PRV", 0x49, 0x99, 0x84},
    {"LFT", 0x4B, 0x9B, 0x73}, {"RIT", 0x4D, 0x9D, 0x74}, {"END", 0x4F, 0x9F, 0x75},
    {"DN", 0x50, 0xA0, 0x91},  {"NXT", 0x51, 0xA1, 0x76}, {"IC", 0x52, 0xA2, 0x92},
    {"DC", 0x53, 0xA3, 0x93},
};

struct NamedKey {
  std::string_view Name;
  KeyCode ScanCode;
};

// The library's names of keys without modifiers (and with Shift, which the
// PC gives the same scan code), and the terminal description's names of the
// keypad's keys in application mode. The keypad's digit keys are taken as
// they act with Num Lock off: keypad 0 is Insert and its point Delete.
constexpr NamedKey NamedKeys[] = {
    {"KEY_HOME", 0x47},  {"KEY_A1", 0x47},        {"KEY_FIND", 0x47},  {"KEY_SHOME", 0x47},
    {"KEY_UP", 0x48},    {"KEY_SR", 0x48},        {"ka2", 0x48},       {"KEY_PPAGE", 0x49},
    {"KEY_A3", 0x49},    {"KEY_SPREVIOUS", 0x49}, {"KEY_LEFT", 0x4B},  {"KEY_SLEFT", 0x4B},
    {"kb1", 0x4B},       {"KEY_B2", 0x4C},        {"KEY_BEG", 0x4C},   {"kp5", 0x4C},
    {"KEY_RIGHT", 0x4D}, {"KEY_SRIGHT", 0x4D},    {"kb3", 0x4D},       {"KEY_END", 0x4F},
    {"KEY_C1", 0x4F},    {"KEY_SELECT", 0x4F},    {"KEY_SEND", 0x4F},  {"KEY_DOWN", 0x50},
    {"KEY_SF", 0x50},    {"kc2", 0x50},           {"KEY_NPAGE", 0x51}, {"KEY_C3", 0x51},
    {"KEY_SNEXT", 0x51}, {"KEY_IC", 0x52},        {"KEY_SIC", 0x52},   {"kpZRO", 0x52},
    {"KEY_DC", 0x53},    {"KEY_SDC", 0x53},       {"kpDOT", 0x53},     {"KEY_BTAB", 0x0F},
    {"kcbt2", 0x0F},
};

// The keypad's other keys type their characters.
struct KeypadCharacter {
  std::string_view Name;
  char Character;
};

constexpr KeypadCharacter KeypadCharacters[] = {
    {"kpADD", '+'}, {"kpSUB", '-'}, {"kpMUL", '*'}, {"kpDIV", '/'}, {"kpCMA", ','},
};

// Function key n as the terminal library numbers it: F1 to F12, then F1 to
// F12 again with Shift (13 to 24), Ctrl (25 to 36), Ctrl and Shift (37 to
// 48) and Alt (49 to 60), as xterm and the terminals like it number them.
int FunctionKeyScanCode(int n) {
  if (n < 1 || n > 63) return -1;
  const int key = (n - 1) % 12, modifier = (n - 1) / 12;
  // F1..F10 and F11, F12 alone, with Shift, with Ctrl and with Alt.
  constexpr int Low[4] = {0x3B, 0x54, 0x5E, 0x68}, High[4] = {0x85, 0x87, 0x89, 0x8B};
  constexpr int Tier[6] = {0, 1, 2, 2, 3, 3};  // Ctrl with Shift as Ctrl; Alt with Shift as Alt
  const int tier = Tier[modifier];
  return key < 10 ? Low[tier] + key : High[tier] + (key - 10);
}

// "KEY_F(12)" gives 12; anything else -1.
int FunctionKeyNumber(std::string_view name) {
  constexpr std::string_view Prefix = "KEY_F(";
  if (!name.starts_with(Prefix) || !name.ends_with(")")) return -1;
  const std::string_view digits = name.substr(Prefix.size(), name.size() - Prefix.size() - 1);
  if (digits.empty() || digits.size() > 2) return -1;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = 10 * n + (c - '0');
  }
  return n;
}

// "kLFT5" (Ctrl-Left) and its kin: k, the key, and the modifiers' number
// (2 Shift, 3 Alt, 4 Alt and Shift, 5 Ctrl, 6 to 8 Ctrl with others; none
// is Shift, as in kUP and kDN).
int ModifiedKeyScanCode(std::string_view name) {
  if (!name.starts_with("k")) return -1;
  name.remove_prefix(1);
  char modifiers = '2';
  if (!name.empty() && name.back() >= '2' && name.back() <= '8') {
    modifiers = name.back();
    name.remove_suffix(1);
  }
  for (const ModifiedKey& key : ModifiedKeys) {
    if (key.Name != name) continue;
    if (modifiers >= '5') return key.Ctrl;
    if (modifiers >= '3') return key.Alt;
    return key.Plain;
  }
  return -1;
}

}  // namespace

DecodedKey DecodeCharacter(char32_t ch) {
  switch (ch) {
    case 0:  // Ctrl-@, an extended key of the PC
      return Extended(3);
    case 3:
      return {DecodedKey::Break, 0, {0, 0}};
    case 26:
      return {DecodedKey::Suspend, 0, {0, 0}};
    case 10:  // Enter, from a terminal that sends a line feed for it
      return Typed(13);
    case 127:  // Backspace, as most terminals send it
      return Typed(8);
    default:
      break;
  }
  if (ch < 0x80) return Typed(static_cast<KeyCode>(ch));
  const int code = Cp437Of(ch);
  return Typed(code >= 0 ? static_cast<KeyCode>(code) : UnknownKey);
}

DecodedKey DecodeNamedKey(std::string_view name) {
  if (name == "KEY_ENTER") return Typed(13);
  if (name == "KEY_BACKSPACE") return Typed(8);
  if (name == "KEY_SUSPEND") return {DecodedKey::Suspend, 0, {0, 0}};
  for (const NamedKey& key : NamedKeys) {
    if (key.Name == name) return Extended(key.ScanCode);
  }
  for (const KeypadCharacter& key : KeypadCharacters) {
    if (key.Name == name) return Typed(static_cast<KeyCode>(key.Character));
  }
  if (const int scan = FunctionKeyScanCode(FunctionKeyNumber(name)); scan >= 0) {
    return Extended(static_cast<KeyCode>(scan));
  }
  if (const int scan = ModifiedKeyScanCode(name); scan >= 0) {
    return Extended(static_cast<KeyCode>(scan));
  }
  return Extended(UnknownKey);
}
