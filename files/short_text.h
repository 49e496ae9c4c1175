// short_text.h - a text of at most 255 code page 437 characters, kept in place
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

// Names, score texts and instruction lines all share this limit; a longer
// text is cut, never spilled.
struct ShortText {
  static constexpr int Capacity = 255;
  uint8_t Length = 0;
  char Chars[Capacity] = {};

  std::string_view View() const { return {Chars, Length}; }
};

inline void AssignText(ShortText& text, std::string_view value) {
  text.Length = static_cast<uint8_t>(std::min<size_t>(value.size(), ShortText::Capacity));
  std::memcpy(text.Chars, value.data(), text.Length);
}

inline ShortText MakeText(std::string_view value) {
  ShortText text;
  AssignText(text, value);
  return text;
}

inline bool AppendChar(ShortText& text, char c) {
  if (text.Length >= ShortText::Capacity) return false;
  text.Chars[text.Length++] = c;
  return true;
}
