// printable.cpp - the names and values the game echoes, control characters shown
#include "screen/printable.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

// Walks the text one multibyte character at a time, copying it or writing its first byte as an
// escape, so a bad byte costs one step and decoding resumes at the next.
const char* Printable(const char* text, PrintableText& shown) {
  const size_t length = std::strlen(text);
  std::mbstate_t state{};
  size_t used = 0;
  for (size_t at = 0; at < length;) {
    wchar_t character = 0;
    size_t taken = std::mbrtowc(&character, text + at, length - at, &state);
    const bool printable = taken != 0 && taken <= length - at && std::iswprint(character) != 0;
    if (!printable) {
      taken = 1;
      // A failed or incomplete decode leaves the state unusable, so the next byte starts afresh.
      state = {};
    }
    const size_t room = printable ? taken : 4;
    // Stopping at equality keeps the last byte for the terminator.
    if (used + room >= PrintableSize) break;
    if (printable) {
      std::memcpy(shown + used, text + at, taken);
    } else {
      std::snprintf(shown + used, 5, "\\x%02x", static_cast<unsigned char>(text[at]));
    }
    used += room;
    at += taken;
  }
  shown[used] = '\0';
  return shown;
}
