// key_table.cpp - the reference for the browser tests of the keys: every key
// of the page's table, and a sample of characters with and without Ctrl and
// Alt, each with the codes the terminal backend gives when xterm sends it.
//
//   tessarin_key_table > table.txt
//
// One line a key: its KeyboardEvent.key, then 1 or 0 for the keypad, Shift,
// Ctrl and Alt, then the codes (UserBreak and SuspendKey as the numbers
// terminal.h gives them), all separated by tabs. The bytes are what xterm
// sends for the key, worked out here as xterm encodes keys, and read as
// the game reads them, through the terminal library (xterm-256color) and
// the game's decoder: what the table says each key reports is not taken
// on trust.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal.h"
#include "terminal/terminal_probe.h"
#include "web/browser_keys.h"

namespace {

constexpr const char* Term = "xterm-256color";

// The bytes xterm sends for a key, worked out as xterm encodes keys (its
// cursor and keypad keys in application mode, as the terminal library sets
// them), not from the table: a key with modifiers carries their number,
// 1 + Shift + 2 Alt + 4 Ctrl, as a parameter. Empty for a key it lacks.
struct XtermKey {
  const char* Key;
  const char* Final;  // after ESC O alone, or after ESC [ 1 ; m with modifiers
  int Number;         // for the keys sent as ESC [ n ~ instead
};

constexpr XtermKey XtermKeys[] = {
    {"F1", "P", 0},           {"F2", "Q", 0},         {"F3", "R", 0},
    {"F4", "S", 0},           {"F5", nullptr, 15},    {"F6", nullptr, 17},
    {"F7", nullptr, 18},      {"F8", nullptr, 19},    {"F9", nullptr, 20},
    {"F10", nullptr, 21},     {"F11", nullptr, 23},   {"F12", nullptr, 24},
    {"ArrowUp", "A", 0},      {"ArrowDown", "B", 0},  {"ArrowRight", "C", 0},
    {"ArrowLeft", "D", 0},    {"Home", "H", 0},       {"End", "F", 0},
    {"Insert", nullptr, 2},   {"Delete", nullptr, 3}, {"PageUp", nullptr, 5},
    {"PageDown", nullptr, 6},
};

// The keypad in application mode, Num Lock off: ESC O and this letter.
struct XtermKeypadKey {
  const char* Key;
  char Final;
};

constexpr XtermKeypadKey XtermKeypad[] = {
    {"Home", 'w'},     {"ArrowUp", 'x'},    {"PageUp", 'y'}, {"ArrowLeft", 't'},
    {"Clear", 'u'},    {"ArrowRight", 'v'}, {"End", 'q'},    {"ArrowDown", 'r'},
    {"PageDown", 's'}, {"Insert", 'p'},     {"Delete", 'n'}, {"Enter", 'M'},
    {"+", 'k'},        {"-", 'm'},          {"*", 'j'},      {"/", 'o'},
};

std::string XtermBytes(const BrowserKeyBinding& key) {
  const std::string name = key.Key;
  const int modifiers = 1 + (key.Shift ? 1 : 0) + (key.Alt ? 2 : 0) + (key.Ctrl ? 4 : 0);
  if (key.Keypad) {
    for (const XtermKeypadKey& k : XtermKeypad) {
      if (name == k.Key && modifiers == 1) return std::string("\x1bO") + k.Final;
    }
    return {};
  }
  for (const XtermKey& k : XtermKeys) {
    if (name != k.Key) continue;
    const std::string with = modifiers == 1 ? "" : ";" + std::to_string(modifiers);
    if (k.Final == nullptr) return "\x1b[" + std::to_string(k.Number) + with + "~";
    return (modifiers == 1 ? "\x1bO" : "\x1b[1" + with) + k.Final;
  }
  if (name == "Tab") return key.Shift ? "\x1b[Z" : "\t";
  if (key.Ctrl || key.Alt) return {};
  if (name == "Enter") return "\r";
  if (name == "Backspace") return "\x7f";
  if (name == "Escape") return "\x1b";
  return {};
}

void Print(std::string_view key, bool keypad, bool shift, bool ctrl, bool alt,
           const std::string& bytes) {
  std::printf("%.*s\t%d\t%d\t%d\t%d\t", static_cast<int>(key.size()), key.data(), keypad, shift,
              ctrl, alt);
  const std::vector<int> codes = KeyCodesFromTerminal(Term, bytes);
  for (size_t i = 0; i < codes.size(); ++i)
    std::printf(i == 0 ? "%d" : " %d", codes[i]);
  std::printf("\n");
}

// Printable ASCII, then characters of code page 437 beyond it and some it
// lacks.
std::vector<std::string> Characters() {
  std::vector<std::string> all;
  for (char c = ' '; c <= '~'; ++c)
    all.emplace_back(1, c);
  for (const char* c : {"\xc3\xa9", "\xc3\xbc", "\xc3\xb1", "\xc2\xa3", "\xc3\x9f", "\xc2\xbd",
                        "\xce\xa9", "\xe2\x89\xa1", "\xe2\x82\xac", "\xc5\x91", "\xe4\xb8\xad"})
    all.emplace_back(c);
  return all;
}

}  // namespace

int main() {
  const BrowserKeyTable& table = BrowserKeys();
  for (int i = 0; i < table.Count; ++i) {
    const BrowserKeyBinding& e = table.Entries[i];
    const std::string bytes = XtermBytes(e);
    if (bytes.empty()) {
      std::fprintf(stderr, "xterm has no key %s (%s)\n", e.Key, e.Reported);
      return 1;
    }
    Print(e.Key, e.Keypad, e.Shift, e.Ctrl, e.Alt, bytes);
  }
  for (const std::string& c : Characters()) {
    Print(c, false, false, false, false, c);
    Print(c, false, false, false, true, "\x1b" + c);
  }
  // Ctrl with the letters and the characters that have a control code.
  for (char c = 'a'; c <= 'z'; ++c)
    Print(std::string(1, c), false, false, true, false,
          std::string(1, static_cast<char>(c & 0x1F)));
  for (const char* c : {"@", "[", "\\", "]", "^", "_"}) {
    const bool shifted = std::strchr("@^_", c[0]) != nullptr;  // as a US keyboard types them
    Print(c, false, shifted, true, false, std::string(1, static_cast<char>(c[0] & 0x1F)));
  }
  Print(" ", false, false, true, false, std::string(1, '\0'));
  Print("?", false, true, true, false, "\x7f");
  // With Num Lock on the keypad types its digits and point, as xterm sends them.
  for (const char* c : {"0", "5", "9", "."})
    Print(c, true, false, false, false, c);
  return 0;
}
