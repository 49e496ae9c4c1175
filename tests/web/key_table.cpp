// key_table.cpp - the reference for the browser tests of the keys: every key
// of the page's table, and a sample of characters with and without Ctrl and
// Alt, each with the codes the terminal backend gives when xterm sends it.
//
//   tessarin_key_table > table.txt
//
// One line a key: its KeyboardEvent.key, then 1 or 0 for the keypad, Shift,
// Ctrl and Alt, then the codes (UserBreak and SuspendKey as the numbers
// terminal.h gives them), all separated by tabs. The bytes are what the
// terminal's own description (xterm-256color) says the key sends, read
// through the terminal library and the game's decoder as the game reads
// them: the table's names are not taken on trust.
#include <curses.h>
#include <term.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "screen/browser_keys.h"
#include "screen/terminal.h"

#undef lines
#undef columns

namespace {

constexpr const char* Term = "xterm-256color";

// The terminal description's capability for a key the terminal library
// names on its own; the names of the description's extended keys are their
// capabilities already.
struct Capability {
  const char* Name;
  const char* Cap;
};

constexpr Capability Capabilities[] = {
    {"KEY_HOME", "khome"}, {"KEY_UP", "kcuu1"},     {"KEY_PPAGE", "kpp"},   {"KEY_LEFT", "kcub1"},
    {"KEY_RIGHT", "kcuf1"}, {"KEY_END", "kend"},    {"KEY_DOWN", "kcud1"},  {"KEY_NPAGE", "knp"},
    {"KEY_IC", "kich1"},   {"KEY_DC", "kdch1"},     {"KEY_SHOME", "kHOM"},  {"KEY_SR", "kri"},
    {"KEY_SPREVIOUS", "kPRV"}, {"KEY_SLEFT", "kLFT"}, {"KEY_SRIGHT", "kRIT"}, {"KEY_SEND", "kEND"},
    {"KEY_SF", "kind"},    {"KEY_SNEXT", "kNXT"},   {"KEY_SIC", "kIC"},     {"KEY_SDC", "kDC"},
    {"KEY_A1", "ka1"},     {"KEY_A3", "ka3"},       {"KEY_B2", "kb2"},      {"KEY_C1", "kc1"},
    {"KEY_C3", "kc3"},     {"KEY_ENTER", "kent"},   {"KEY_BTAB", "kcbt"},
};

// What the terminal sends for a key the table names; empty where its
// description has nothing.
std::string BytesOf(std::string_view reported) {
  if (reported.size() == 1) return std::string(reported);
  std::string cap(reported);
  int n = 0;
  if (std::sscanf(cap.c_str(), "KEY_F(%d)", &n) == 1) cap = "kf" + std::to_string(n);
  for (const Capability& c : Capabilities) {
    if (reported == c.Name) cap = c.Cap;
  }
  const char* bytes = tigetstr(cap.c_str());
  if (bytes == nullptr || bytes == reinterpret_cast<char*>(-1)) return {};
  return bytes;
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
  int status = 0;
  if (setupterm(Term, 1, &status) != OK) {
    std::fprintf(stderr, "no terminal description for %s\n", Term);
    return 1;
  }
  // All the table's bytes are looked up first: each reading of keys below
  // sets up a terminal of its own, in place of this one.
  const BrowserKeyTable& table = BrowserKeys();
  std::vector<std::string> sent;
  for (int i = 0; i < table.Count; ++i) {
    sent.push_back(BytesOf(table.Entries[i].Reported));
    if (sent.back().empty()) {
      std::fprintf(stderr, "%s sends nothing in %s\n", table.Entries[i].Reported, Term);
      return 1;
    }
  }
  for (int i = 0; i < table.Count; ++i) {
    const BrowserKeyBinding& e = table.Entries[i];
    Print(e.Key, e.Keypad, e.Shift, e.Ctrl, e.Alt, sent[static_cast<size_t>(i)]);
  }
  for (const std::string& c : Characters()) {
    Print(c, false, false, false, false, c);
    Print(c, false, false, false, true, "\x1b" + c);
  }
  // Ctrl with the letters and the characters that have a control code.
  for (char c = 'a'; c <= 'z'; ++c)
    Print(std::string(1, c), false, false, true, false, std::string(1, static_cast<char>(c & 0x1F)));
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
