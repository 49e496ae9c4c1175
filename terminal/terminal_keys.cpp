// terminal_keys.cpp - the game's extra key bindings, a family a row
#include "terminal/terminal_keys.h"

#include <span>

namespace {

using enum BoundKey;

// What follows a family's introducer for one key.
struct KeyFinal {
  const char* Final;
  BoundKey Key;
};

constexpr KeyFinal CursorKeys[] = {{"A", Up},   {"B", Down}, {"C", Right},
                                   {"D", Left}, {"H", Home}, {"F", End}};
// The keys the VT220 numbers, Home and End both ways.
constexpr KeyFinal NumberedKeys[] = {{"1", Home},   {"7", Home},     {"4", End},    {"8", End},
                                     {"5", PageUp}, {"6", PageDown}, {"2", Insert}, {"3", Delete},
                                     {"11", F1},    {"12", F2},      {"13", F3},    {"14", F4},
                                     {"15", F5},    {"17", F6},      {"18", F7},    {"19", F8},
                                     {"20", F9},    {"21", F10},     {"23", F11},   {"24", F12}};
constexpr KeyFinal ProgramKeys[] = {{"P", F1}, {"Q", F2}, {"R", F3}, {"S", F4}};
constexpr KeyFinal ConsoleFunctionKeys[] = {{"A", F1}, {"B", F2}, {"C", F3}, {"D", F4}, {"E", F5}};
constexpr KeyFinal ApplicationKeypad[] = {
    {"w", Home},   {"x", Up},     {"y", PageUp},   {"t", Left},  {"v", Right},
    {"q", End},    {"r", Down},   {"s", PageDown}, {"M", Enter}, {"u", Centre},
    {"E", Centre}, {"p", Insert}, {"n", Delete}};
constexpr KeyFinal OtherAnsiKeys[] = {{"E", Centre}, {"G", Centre}, {"Z", BackTab}};

// Sequences of one shape: an introducer, each key's final bytes, and what
// ends them all.
struct KeyFamily {
  const char* Introducer;
  std::span<const KeyFinal> Keys;
  const char* End = "";
};

constexpr KeyFamily Families[] = {
    {"\033[", CursorKeys},            // the cursor keys in ANSI mode
    {"\033O", CursorKeys},            // and in application mode
    {"\033[", NumberedKeys, "~"},     // the numbered keys
    {"\033O", ProgramKeys},           // F1 to F4 as the VT100's PF keys
    {"\033[[", ConsoleFunctionKeys},  // F1 to F5 on the Linux console
    {"\033O", ApplicationKeypad},     // the keypad in application mode
    {"\033[", OtherAnsiKeys},         // the keypad's middle key, Shift-Tab
};

}  // namespace

std::vector<KeyBinding> TerminalKeyBindings() {
  std::vector<KeyBinding> bindings;
  for (const KeyFamily& family : Families) {
    for (const KeyFinal& key : family.Keys)
      bindings.push_back({std::string(family.Introducer) + key.Final + family.End, key.Key});
  }
  return bindings;
}
