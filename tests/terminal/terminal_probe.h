// terminal_probe.h - the codes the game reads when a terminal sends some
// bytes, through the terminal library itself
#pragma once

#include <string_view>
#include <vector>

// In KeyCodesFromTerminal's answer: Ctrl-Z, which suspends the game.
constexpr int SuspendKey = -3;

// The codes the game reads when a terminal of type `term` sends `bytes`, in
// the order ReadKey hands them out (a click's second code as ClickOn, a
// user break as UserBreak): the terminal library's reading of the bytes and
// the game's decoding of what it reports, under a UTF-8 locale.
std::vector<int> KeyCodesFromTerminal(const char* term, std::string_view bytes);
