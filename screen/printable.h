// printable.h - the names and values the game echoes, as text and only text
#pragma once

#include <cstddef>

// Room for a name of up to 4096 bytes shown whole, each byte as an escape.
constexpr size_t PrintableSize = 4 * 4096 + 1;
using PrintableText = char[PrintableSize];

// `text` as the terminal may be sent it: every byte that is not part of a
// printable character in the current locale (the control characters, DEL,
// the C1 controls, a byte that is no character at all) is shown as \xNN,
// so that a folder name or an option value cannot move the cursor, change
// colours or retitle the window. A longer text is cut at a whole character.
// Returns `shown`.
const char* Printable(const char* text, PrintableText& shown);
