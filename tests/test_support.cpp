// test_support.cpp - the fixture every test of the game stands on
#include "test_support.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <fstream>
#include <map>
#include <sstream>

#include "app/program.h"
#include "common/flags.h"
#include "common/random.h"
#include "play/cursor.h"
#include "play/layout.h"
#include "play/play_screen.h"
#include "rules/game_state.h"
#include "screen/console.h"
#include "screen/cp437.h"
#include "screen/sound.h"

namespace {

// Sets up and clears away the world of each test, and offers helpers that read the screen image,
// compare it with fixtures, write score files and run code in a child process. SetUp resets the
// program state, connects the console to the test's backend and moves into a new folder; TearDown
// moves back and deletes it. The image holds 160 bytes a line and two a cell, character then
// attribute, while the helpers count columns and lines from 1. InChild returns its result through
// a pipe and the exit status.
void AppendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(Utf8Of(c, bytes)));
}

}  // namespace

struct stat StatOf(const std::filesystem::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

std::vector<ToneEvent> TonesOf(std::initializer_list<int16_t> cues) {
  ConsoleBackend* const game = Console.Backend;
  MemoryBackend recorder;
  Console.Backend = &recorder;
  for (const int16_t cue : cues)
    PlayCue(cue);
  // The recorder dies with this function, so the console must have its old backend again before
  // the return.
  Console.Backend = game;
  return recorder.Tones;
}

void GameTest::SetUp() {
  ResetProgramState();
  UseBackend(&Keys);
  InitConsole();
  Before = std::filesystem::current_path();
  // A writable array, because mkdtemp puts the chosen name in place of the X's.
  char pattern[] = "/tmp/tessarin-test-XXXXXX";
  Folder = mkdtemp(pattern);
  std::filesystem::current_path(Folder);
}

void GameTest::TearDown() {
  std::filesystem::current_path(Before);
  // A test may have taken rights from its folder; without them its contents could not be removed.
  std::filesystem::permissions(Folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  std::filesystem::remove_all(Folder);
}

void GameTest::StartPlayScreen(uint64_t clock) {
  Keys.Clock = clock;
  // Seeded before ResetGame, so that the same clock value starts the same game.
  SeedRandom(clock);
  Cursor.CursorCol = 6;
  Cursor.CursorRow = 4;
  Flags.SoundOn = true;
  ResetGame();
  DrawPlayScreen();
}

std::string ScreenRow(int y) {
  std::string row;
  for (int x = 1; x <= ScreenWidth; ++x) {
    // Cell (3, 2) is at 1 * 160 + 2 * 2 = 164. A glyph can take several bytes, so the row may be
    // longer than 80.
    AppendUtf8(row, GlyphOf(Console.Screen.Bytes[(y - 1) * 160 + (x - 1) * 2]));
  }
  return row;
}

std::string CellText(int x1, int x2, int y) {
  std::string text;
  for (int x = x1; x <= x2; ++x)
    text += static_cast<char>(Console.Screen.Bytes[(y - 1) * 160 + (x - 1) * 2]);
  return text;
}

uint8_t AttrAt(int x, int y) {
  return Console.Screen.Bytes[(y - 1) * 160 + (x - 1) * 2 + 1];
}

namespace {

std::string DescribeCell(uint8_t character, uint8_t attr) {
  std::string text = "'";
  AppendUtf8(text, GlyphOf(character));
  char codes[40];
  std::snprintf(codes, sizeof codes, "' (0x%02X) in 0x%02X", character, attr);
  return text + codes;
}

}  // namespace

testing::AssertionResult SameScreen(const TextScreen& expected, const TextScreen& seen) {
  int first = -1, differing = 0;
  for (int i = 0; i < ScreenCells; ++i) {
    if (expected.Bytes[2 * i] == seen.Bytes[2 * i] &&
        expected.Bytes[2 * i + 1] == seen.Bytes[2 * i + 1]) {
      continue;
    }
    if (first < 0) first = i;
    ++differing;
  }
  if (first < 0) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "cell (" << first % ScreenWidth + 1 << ", " << first / ScreenWidth + 1 << "): expected "
         << DescribeCell(expected.Bytes[2 * first], expected.Bytes[2 * first + 1]) << ", seen "
         << DescribeCell(seen.Bytes[2 * first], seen.Bytes[2 * first + 1]) << "; " << differing
         << (differing == 1 ? " cell differs" : " cells differ");
}

GoldenScreen LoadGolden(const std::string& name) {
  std::ifstream in(std::string(TESSARIN_FIXTURES) + "/" + name);
  EXPECT_TRUE(in.good()) << "no fixture " << name;
  std::map<char, uint8_t> legend;
  GoldenScreen golden;
  std::vector<std::string> body;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("legend ", 0) == 0) {
      std::istringstream words(line.substr(7));
      for (std::string pair; words >> pair;) {
        // The letter is the first character and the hexadecimal value starts at the third: "a=1F"
        // gives 'a' the value 0x1F.
        legend[pair[0]] = static_cast<uint8_t>(std::stoi(pair.substr(2), nullptr, 16));
      }
    } else if (line.rfind('#', 0) != 0) {
      // Order alone tells characters from attributes. A screen line cannot start with '#' or
      // "legend ", as it would not be taken as body.
      body.push_back(line);
    }
  }
  EXPECT_EQ(body.size(), 50u) << name << " needs 25 lines of characters and 25 of attributes";
  for (size_t i = 0; i < body.size() && i < 50; ++i) {
    if (i < 25) {
      golden.Chars.push_back(body[i]);
      continue;
    }
    std::vector<uint8_t> attrs;
    for (char c : body[i]) {
      EXPECT_TRUE(legend.count(c)) << "letter '" << c << "' is not in the legend of " << name;
      // A letter missing from the legend is entered here as 0, so it is reported once only.
      attrs.push_back(legend[c]);
    }
    golden.Attrs.push_back(attrs);
  }
  return golden;
}

void ExpectScreen(const GoldenScreen& golden) {
  for (int y = 1; y <= static_cast<int>(golden.Chars.size()); ++y) {
    std::string expected = golden.Chars[y - 1];
    EXPECT_EQ(ScreenRow(y), expected) << "characters of line " << y;
  }
  for (int y = 1; y <= static_cast<int>(golden.Attrs.size()); ++y) {
    std::vector<uint8_t> actual;
    for (int x = 1; x <= ScreenWidth; ++x)
      actual.push_back(AttrAt(x, y));
    EXPECT_EQ(actual, golden.Attrs[y - 1]) << "attributes of line " << y;
  }
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ScoreFileBytes(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string bytes;
  auto record = [&bytes](const std::string& text) {
    // A length byte, the text, then zeros up to 256: "nobody" is 6, its six letters and 249 zeros.
    // The text may have at most 255 characters.
    std::string r(256, '\0');
    r[0] = static_cast<char>(text.size());
    r.replace(1, text.size(), text);
    bytes += r;
  };
  for (const auto& [name, points] : entries) {
    record(name);
    record(points);
  }
  return bytes;
}

std::string UniformTable(const std::string& name, const std::string& points) {
  return ScoreFileBytes(std::vector<std::pair<std::string, std::string>>(10, {name, points}));
}

void WriteStartFiles() {
  WriteFileBytes("tessarin.scr", UniformTable("nobody", "0"));
  WriteFileBytes("tessarin.ins", "help\r\n");
}

unsigned PlayerUid() {
  return geteuid() == 0 ? 65534 : geteuid();
}

unsigned PlayerGid() {
  // Tests the user, not the group, so that both ids change together.
  return geteuid() == 0 ? 65534 : getegid();
}

ChildResult InChild(const std::function<int()>& body, bool asPlayer) {
  int out[2];
  if (pipe(out) != 0) return {-1, "no pipe"};
  // Text still buffered would be copied by fork and turn up in the child's output as well.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    dup2(out[1], STDOUT_FILENO);
    alarm(20);
    if (asPlayer && geteuid() == 0) {
      // Groups go first and the user last, since a process that is no longer root may not change
      // its groups.
      if (setgroups(0, nullptr) != 0 || setresgid(PlayerGid(), PlayerGid(), PlayerGid()) != 0 ||
          setresuid(PlayerUid(), PlayerUid(), PlayerUid()) != 0) {
        _exit(120);
      }
    }
    const int status = body();
    std::fflush(stdout);
    // Skips the exit handlers inherited from the test program; _exit does not flush, hence the
    // flush before it.
    _exit(status);
  }
  // While the parent held this end open, the read below would never see the end of the output.
  close(out[1]);
  std::string output;
  char buffer[512];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<size_t>(got));
  close(out[0]);
  int status = 0;
  // Waits only after reading everything: a child that filled the pipe would otherwise block, and
  // both would wait forever.
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), output};
}
