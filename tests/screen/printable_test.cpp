// printable_test.cpp - a name echoed to the terminal is text and only text,
// in a UTF-8 locale and without one
#include "screen/printable.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

// Runs the cases under one character set, and puts the old one back.
class InLocale {
 public:
  explicit InLocale(const char* name) : Before(std::setlocale(LC_CTYPE, nullptr)) {
    Set = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~InLocale() { std::setlocale(LC_CTYPE, Before.c_str()); }
  InLocale(const InLocale&) = delete;
  InLocale& operator=(const InLocale&) = delete;
  bool Set;

 private:
  std::string Before;
};

std::string Shown(const std::string& text) {
  static PrintableText shown;
  return Printable(text.c_str(), shown);
}

TEST(Printable, ControlsAreShownAndCharactersKept) {
  struct Case {
    const char* What;
    std::string Text;
    std::string InUtf8, WithoutUtf8;
  };
  const Case cases[] = {
      {"plain", "/srv/games-2 (old)", "/srv/games-2 (old)", "/srv/games-2 (old)"},
      {"colour and clear", "\x1b[31m\x1b[2J", "\\x1b[31m\\x1b[2J", "\\x1b[31m\\x1b[2J"},
      {"window title", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07", "\\x1b]0;owned\\x07"},
      {"tab, line ends, delete", "a\tb\nc\rd\x7f", "a\\x09b\\x0ac\\x0dd\\x7f",
       "a\\x09b\\x0ac\\x0dd\\x7f"},
      {"an accented letter", "caf\xc3\xa9", "caf\xc3\xa9", "caf\\xc3\\xa9"},
      {"the eight-bit CSI",
       "a\x9b"
       "2J",
       "a\\x9b2J", "a\\x9b2J"},
      {"the CSI as a UTF-8 character",
       "a\xc2\x9b"
       "2J",
       "a\\xc2\\x9b2J", "a\\xc2\\x9b2J"},
      {"a character cut short", "\xe2\x82", "\\xe2\\x82", "\\xe2\\x82"},
  };
  for (const bool utf8 : {true, false}) {
    const InLocale locale(utf8 ? "C.UTF-8" : "C");
    ASSERT_TRUE(locale.Set);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (utf8 ? " in UTF-8" : " without UTF-8"));
      EXPECT_EQ(Shown(c.Text), utf8 ? c.InUtf8 : c.WithoutUtf8);
    }
  }
}

TEST(Printable, ALongTextIsCutAtAWholeCharacter) {
  const InLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.Set);
  const size_t room = PrintableSize - 1;
  // Escapes end whole: the last one that fits is the last one shown.
  EXPECT_EQ(Shown(std::string(room, '\x01')), [&] {
    std::string escapes;
    for (size_t i = 0; i < room / 4; ++i)
      escapes += "\\x01";
    return escapes;
  }());
  // A two-byte letter that would end past the room is left out, not halved.
  EXPECT_EQ(Shown(std::string(room - 1, 'a') + "\xc3\xa9"), std::string(room - 1, 'a'));
  EXPECT_EQ(Shown(std::string(room - 2, 'a') + "\xc3\xa9"),
            std::string(room - 2, 'a') + "\xc3\xa9");
}

}  // namespace
