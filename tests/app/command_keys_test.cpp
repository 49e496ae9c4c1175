// command_keys_test.cpp - every text that lists the keys names each key of
// the command table, and its typed twin
#include "app/command_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <regex>
#include <string>

#include "test_support.h"

namespace {

// The part of a text from the line that opens its key list to the marker
// after it.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const size_t start = text.find(from);
  if (start == std::string::npos) return "";
  const size_t end = text.find(to, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string HelpOutput() {
  std::string out;
  FILE* help = popen(TESSARIN_BINARY " --help", "r");
  if (help == nullptr) return out;
  std::array<char, 4096> chunk{};
  size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), help)) > 0)
    out.append(chunk.data(), got);
  pclose(help);
  return out;
}

// A key's name as a word of its own: F1 is not F10's start.
bool NamesWord(const std::string& text, const std::string& word) {
  return std::regex_search(text, std::regex("(^|[^A-Za-z0-9])" + word + "($|[^A-Za-z0-9])"));
}

// A twin as a character standing alone between spaces or line ends.
bool NamesCharacter(const std::string& text, char c) {
  const std::string quoted = std::regex_replace(std::string(1, c), std::regex("[?<=>@;]"), "\\$&");
  return std::regex_search(text, std::regex("(^|\\s)" + quoted + "($|\\s|[,.])"));
}

TEST(CommandKeys, EveryKeyListNamesEachCommandKeyAndItsTwin) {
  // Each text lists the keys, then the function keys' typed twins.
  struct Case {
    const char* Where;
    std::string Keys, Twins;
  };
  const std::string help = HelpOutput();
  const std::string manual = ReadFileBytes(TESSARIN_DATA "/tessarin.6.in");
  const std::string page = ReadFileBytes(TESSARIN_DATA "/tessarin-web.ins");
  const Case cases[] = {
      {"tessarin --help", Between(help, "Keys:", "typed twins"),
       Between(help, "typed twins", "\n")},
      {"the manual page", Between(manual, ".SH KEYS", "typed twin"),
       Between(manual, "typed twin", "A mouse click")},
      {"the page's help", Between(page, "\nKEYS", "BY MOUSE"),
       Between(page, "type the character", "Capital")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Where);
    ASSERT_FALSE(c.Keys.empty());
    ASSERT_FALSE(c.Twins.empty());
    for (const CommandKey& key : CommandKeys) {
      EXPECT_TRUE(NamesWord(c.Keys, key.Name)) << key.Name;
      if (key.HasTwin) {
        EXPECT_TRUE(NamesCharacter(c.Twins, static_cast<char>(key.Code))) << key.Name;
      }
    }
  }
}

TEST(CommandKeys, EachCommandHasAKeyAndEachKeyOneCommand) {
  for (const CommandKey& key : CommandKeys) {
    SCOPED_TRACE(key.Name);
    EXPECT_NE(key.Does, Command::None);
    EXPECT_EQ(CommandOf(key.Code), key.Does);
  }
  for (Command command : {Command::Help, Command::Sound, Command::TakeBack, Command::Moves,
                          Command::NewGame, Command::Scores, Command::Quit}) {
    bool found = false;
    for (const CommandKey& key : CommandKeys)
      found = found || key.Does == command;
    EXPECT_TRUE(found) << static_cast<int>(command);
  }
  EXPECT_EQ(CommandOf('B'), Command::None);
}

}  // namespace
