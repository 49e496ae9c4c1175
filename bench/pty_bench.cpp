// pty_bench.cpp - plays the real game on a pseudo-terminal of its own and reports what it costs
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kit/terminal_model.h"

namespace {

using Clock = std::chrono::steady_clock;

// The keys as an xterm sends them.
constexpr std::string_view KeyRight = "\033[C";
constexpr std::string_view KeyLeft = "\033[D";
constexpr std::string_view KeyF6 = "\033[17~";
constexpr std::string_view KeyEscape = "\033";

// The game tells a lone Esc from the start of a key sequence by this much quiet.
constexpr int EscapeDelayMs = 25;

// What the game is held to.
constexpr double TargetMoveBytes = 150;
constexpr double TargetInstructionsPerKey = 34000;
constexpr double TargetFirstFrameMs = 20;
constexpr long long TargetStartInstructions = 4000000;
constexpr double TargetPeakMemoryKb = 6 * 1024;
// Bytes sent against the least bytes that could draw the same change.
constexpr double TargetMoveRatio = 1.08;
constexpr double TargetDialogRatio = 1.2;
constexpr double TargetDialogBytes = 1800;
constexpr double TargetFirstFrameRatio = 1.3;
// Instructions per cursor move before the frames were made shorter: they
// must cost no more.
constexpr double InstructionsBefore = 38382;

struct Settings {
  std::string Game;
  std::string Instructions;
  std::string Valgrind;  // empty: no instruction counts
  std::string BuildType = "unknown";
  int Moves = 200;           // cursor moves timed and counted
  int Dialogs = 40;          // high-score windows opened and closed
  int Starts = 20;           // start-ups timed
  int IdleMs = 3000;         // how long the waiting game is watched
  int QuietMs = 20;          // the quiet that ends a frame of the game run natively
  int ValgrindQuietMs = 80;  // the same under callgrind, which is some fifty times slower
  int FewMoves = 10;         // cursor moves of the shorter callgrind run
  int ExtraMoves = 100;      // further cursor moves of the longer callgrind run
  int ExtraDialogs = 10;     // high-score windows of the third callgrind run
  std::string KeepProfiles;  // a folder to copy the callgrind profiles to; empty: none
};

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

Clock::time_point FromMonotonic(const struct timespec& ts) {
  // steady_clock is CLOCK_MONOTONIC on Linux, so a stamp taken in the child
  // before exec lines up with the parent's.
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
}

// What came back from the game after one key: every byte up to the quiet
// that marks the frame as finished.
struct Burst {
  size_t Bytes = 0;
  int Reads = 0;
  Clock::time_point Sent;
  Clock::time_point First;
  Clock::time_point Last;
  bool Ended = false;     // the terminal closed: the game is gone
  bool TimedOut = false;  // still talking, or still busy, at the limit
  double LatencyMs() const { return Bytes == 0 ? 0.0 : Ms(Last - Sent); }
};

// The counters of /proc/PID/* that the figures are made from.
struct ProcessSample {
  bool Ok = false;
  char State = '?';
  long long CpuTicks = 0;   // utime + stime, in clock ticks
  long long CpuNs = 0;      // time on a processor from schedstat; finer than the ticks
  long long Voluntary = 0;  // context switches the game asked for: each wait that slept
  long long Involuntary = 0;
  long long PeakKb = 0;  // VmHWM
  long long RssKb = 0;   // VmRSS
  long long ReadCalls = 0, WriteCalls = 0;
};

std::optional<std::string> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

long long FieldAfter(const std::string& text, std::string_view name) {
  const size_t at = text.find(name);
  if (at == std::string::npos) return -1;
  return std::atoll(text.c_str() + at + name.size());
}

char StateOf(pid_t pid) {
  const auto stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return '?';
  // The command name may hold spaces and parentheses; the state follows the last ')'.
  const size_t close = stat->rfind(')');
  return close == std::string::npos || close + 2 >= stat->size() ? '?' : (*stat)[close + 2];
}

ProcessSample Sample(pid_t pid) {
  ProcessSample s;
  const std::string base = "/proc/" + std::to_string(pid);
  const auto stat = Slurp(base + "/stat");
  const auto status = Slurp(base + "/status");
  if (!stat || !status) return s;
  const size_t close = stat->rfind(')');
  if (close == std::string::npos) return s;
  std::istringstream fields(stat->substr(close + 2));
  std::vector<std::string> field;
  for (std::string f; fields >> f;)
    field.push_back(f);
  // The fields after the name start at the third (state); utime is the 14th, stime the 15th.
  if (field.size() < 13) return s;
  s.State = field[0][0];
  s.CpuTicks = std::atoll(field[11].c_str()) + std::atoll(field[12].c_str());
  if (const auto sched = Slurp(base + "/schedstat")) s.CpuNs = std::atoll(sched->c_str());
  s.Voluntary = FieldAfter(*status, "voluntary_ctxt_switches:");
  s.Involuntary = FieldAfter(*status, "nonvoluntary_ctxt_switches:");
  s.PeakKb = FieldAfter(*status, "VmHWM:");
  s.RssKb = FieldAfter(*status, "VmRSS:");
  if (const auto io = Slurp(base + "/io")) {
    s.ReadCalls = FieldAfter(*io, "syscr:");
    s.WriteCalls = FieldAfter(*io, "syscw:");
  }
  s.Ok = true;
  return s;
}

// The least bytes that could draw a change of the terminal's screen, worked
// out from the cells it changed. The screen is the one a TerminalModel fed
// everything the game writes shows.
using Cell = TerminalModel::Cell;
using Image = TerminalModel::Image;
constexpr int Width = 80, Height = 25;

size_t Index(int y, int x) {
  return static_cast<size_t>(y) * Width + static_cast<size_t>(x);
}

size_t Utf8Length(char32_t g) {
  return g < 0x80 ? 1 : g < 0x800 ? 2 : g < 0x10000 ? 3 : 4;
}

// The UTF-8 bytes of the glyphs of every cell that differs from `before`:
// what no drawing in UTF-8 alone can go below.
size_t GlyphBytes(const Image& before, const Image& after) {
  size_t least = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    if (!before[i].LooksLike(after[i])) least += Utf8Length(after[i].Glyph);
  }
  return least;
}

// Where the terminal's cursor and pen are: where the next frame starts.
struct DrawingStart {
  Cell Pen;
  int X = -1, Y = -1;
};

DrawingStart StartOf(const TerminalModel& terminal) {
  return {terminal.Pen(), terminal.CursorX(), terminal.CursorY()};
}

size_t Digits(int n) {
  return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

// ESC [ n C and its kin.
size_t WithNumber(int n) {
  return 3 + Digits(n);
}

// From column `from` to `to` on line `y`: a motion, or the cells between
// written again where the pen already draws them.
size_t Along(const Image& image, const Cell& pen, int y, int from, int to) {
  if (from == to) return 0;
  size_t best = WithNumber(to + 1);  // ESC [ column G
  if (to > from) {
    best = std::min(best, to - from == 1 ? size_t{3} : WithNumber(to - from));
    size_t rewrite = 0;
    for (int x = from; x < to && rewrite < best; ++x) {
      const Cell& cell = image[Index(y, x)];
      Cell drawn = pen;
      drawn.Glyph = cell.Glyph;
      rewrite = drawn.LooksLike(cell) ? rewrite + Utf8Length(cell.Glyph) : best;
    }
    return std::min(best, rewrite);
  }
  best = std::min(best, WithNumber(from - to));
  best = std::min(best, static_cast<size_t>(from - to));                   // backspaces
  return std::min(best, 1 + (to == 0 ? 0 : Along(image, pen, y, 0, to)));  // CR first
}

size_t Motion(const Image& image, const Cell& pen, int atX, int atY, int x, int y) {
  size_t best = 4 + Digits(y + 1) + Digits(x + 1);  // ESC [ line ; column H
  if (atY == y && atX >= 0) best = std::min(best, Along(image, pen, y, atX, x));
  if (atY >= 0 && y == atY + 1) best = std::min(best, 2 + Along(image, pen, y, 0, x));  // CR LF
  // A line feed alone, on this terminal, whose line feeds are no returns.
  if (atX >= 0 && y == atY + 1) best = std::min(best, 1 + Along(image, pen, y, atX, x));
  return best;
}

// One SGR that turns `pen` into the colours and attributes `cell` shows
// (a blank's foreground does not show), with only what changed.
size_t PenChange(Cell& pen, const Cell& cell) {
  const bool blank = cell.Glyph == U' ' && !cell.Reverse;
  size_t params = 0, count = 0;
  const auto add = [&](size_t length) {
    params += length;
    ++count;
  };
  const auto colour = [&](int c) { return c < 0 ? 2 : c < 16 ? 2 + (c >= 8) : 5 + Digits(c); };
  if (!blank && cell.Fg != pen.Fg) add(colour(cell.Fg));
  if (cell.Bg != pen.Bg) add(colour(cell.Bg) + (cell.Bg >= 8 && cell.Bg < 16));
  if (!blank && cell.Bold != pen.Bold) add(cell.Bold ? 1 : 2);
  if (!blank && cell.Blink != pen.Blink) add(cell.Blink ? 1 : 2);
  if (cell.Reverse != pen.Reverse) add(cell.Reverse ? 1 : 2);
  if (!blank) {
    pen.Fg = cell.Fg;
    pen.Bold = cell.Bold;
    pen.Blink = cell.Blink;
  }
  pen.Bg = cell.Bg;
  pen.Reverse = cell.Reverse;
  return count == 0 ? 0 : 3 + params + (count - 1);
}

// The least bytes that draw the change from `before` to `after` on this
// xterm-256color terminal, cell by cell in reading order: the changed
// cells' glyphs in UTF-8; before each run of changed cells that does not
// follow the last, the shortest move there (relative or absolute); before
// each run whose colours are not the last run's, one SGR with only what
// changed. The cursor and the pen start as the frame before left them.
size_t LeastBytes(const Image& before, const Image& after, const DrawingStart& start) {
  size_t least = 0;
  int atX = start.X, atY = start.Y;
  Cell pen = start.Pen;
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      const Cell& cell = after[Index(y, x)];
      if (before[Index(y, x)].LooksLike(cell)) continue;
      if (x != atX || y != atY) least += Motion(after, pen, atX, atY, x, y);
      least += PenChange(pen, cell) + Utf8Length(cell.Glyph);
      atX = x + 1 < Width ? x + 1 : -1;
      atY = atX < 0 ? -1 : y;
    }
  }
  return least;
}

// One run of the game on a fresh 80 x 25 pseudo-terminal, in a folder of its
// own so that no score file is shared between runs.
class Session {
 public:
  Session(const Settings& settings, const std::vector<std::string>& wrapper) {
    char folder[] = "/tmp/tessarin-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) Fail("mkdtemp");
    Folder = folder;
    std::filesystem::copy_file(settings.Instructions, Folder + "/tessarin.ins");

    std::vector<std::string> args = wrapper;
    args.push_back(settings.Game);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry = *e;
      const std::string_view name = entry.substr(0, entry.find('='));
      // Anything that could change how the game sees its terminal or its
      // Esc key is left out, so every run sees the same.
      if (name == "TERM" || name == "LANG" || name == "LANGUAGE" || name.starts_with("LC_") ||
          name == "COLUMNS" || name == "LINES" || name == "ESCDELAY" || name == "TERMINFO" ||
          name.starts_with("NCURSES") || name == "TMUX" || name == "STY")
        continue;
      env.emplace_back(entry);
    }
    env.emplace_back("TERM=xterm-256color");
    env.emplace_back("LANG=C.UTF-8");
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a forked child.
    std::vector<char*> argv, envp;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);

    int slave = -1;
    struct winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&Master, &slave, nullptr, nullptr, &size) != 0) Fail("openpty");
    if (::ioctl(Master, TIOCSWINSZ, &size) != 0) Fail("TIOCSWINSZ");
    int stamp[2];
    if (::pipe2(stamp, O_CLOEXEC) != 0) Fail("pipe2");

    Started = Clock::now();
    Child = ::fork();
    if (Child < 0) Fail("fork");
    if (Child == 0) {
      ::close(Master);
      ::close(stamp[0]);
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, STDIN_FILENO);
      ::dup2(slave, STDOUT_FILENO);
      ::dup2(slave, STDERR_FILENO);
      if (slave > STDERR_FILENO) ::close(slave);
      if (::chdir(folder) != 0) ::_exit(126);
      struct timespec now;
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      const ssize_t ignored = ::write(stamp[1], &now, sizeof now);
      (void)ignored;
      ::execve(argv[0], argv.data(), envp.data());
      // Still here: the exec failed, and one more byte on the pipe says so.
      const char failed = 1;
      const ssize_t told = ::write(stamp[1], &failed, 1);
      (void)told;
      ::_exit(127);
    }
    ::close(slave);
    ::close(stamp[1]);
    struct timespec when = {};
    // The pipe closes at a successful exec; anything more on it is a failure.
    if (::read(stamp[0], &when, sizeof when) != static_cast<ssize_t>(sizeof when)) Fail("fork");
    Exec = FromMonotonic(when);
    char more;
    if (::read(stamp[0], &more, 1) != 0) {
      std::fprintf(stderr, "pty_bench: cannot run %s\n", argv[0]);
      ::waitpid(Child, nullptr, 0);
      std::filesystem::remove_all(Folder);
      std::exit(2);
    }
    ::close(stamp[0]);
    ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
  }

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  ~Session() {
    if (Child > 0 && !Reaped) {
      ::kill(Child, SIGKILL);
      ::waitpid(Child, nullptr, 0);
    }
    if (Master >= 0) ::close(Master);
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  }

  pid_t Pid() const { return Child; }
  const std::string& Dir() const { return Folder; }
  Clock::time_point ExecTime() const { return Exec; }
  Clock::time_point StartTime() const { return Started; }

  // Reads until the game has been quiet for `quietMs` and is asleep, that is
  // back in its wait for a key; the frame is then complete. The time of the
  // last byte is kept, so the quiet itself is no part of any latency.
  Burst Await(Clock::time_point since, int quietMs, int limitMs) {
    Burst burst;
    burst.Sent = since;
    const auto quiet = std::chrono::milliseconds(quietMs);
    const auto limit = since + std::chrono::milliseconds(limitMs);
    char buffer[65536];
    for (;;) {
      const auto now = Clock::now();
      if (now >= limit) {
        burst.TimedOut = true;
        return burst;
      }
      const auto quietEnd = (burst.Bytes > 0 ? burst.Last : since) + quiet;
      auto wakeAt = std::min(quietEnd, limit);
      if (now >= quietEnd) {
        // Quiet for long enough; the frame is done once the game sleeps
        // again rather than still working on it.
        if (StateOf(Child) != 'R') return burst;
        wakeAt = now + std::chrono::milliseconds(1);
      }
      const int timeout = std::max(
          1, static_cast<int>(
                 std::ceil(std::chrono::duration<double, std::milli>(wakeAt - now).count())));
      struct pollfd watched = {Master, POLLIN, 0};
      const int ready = ::poll(&watched, 1, timeout);
      if (ready < 0 && errno != EINTR) Fail("poll");
      if (ready <= 0) continue;
      for (;;) {
        const ssize_t n = ::read(Master, buffer, sizeof buffer);
        if (n > 0) {
          const auto at = Clock::now();
          if (burst.Bytes == 0) burst.First = at;
          burst.Last = at;
          burst.Bytes += static_cast<size_t>(n);
          ++burst.Reads;
          Output.append(buffer, static_cast<size_t>(n));
          Model.Feed(std::string_view(buffer, static_cast<size_t>(n)));
          continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
        // EIO or end of file: the last holder of the terminal's other side closed it.
        burst.Ended = true;
        return burst;
      }
    }
  }

  Burst Press(std::string_view keys, int quietMs, int limitMs = 10000) {
    const auto sent = Clock::now();
    if (::write(Master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      Fail("write");
    return Await(sent, quietMs, limitMs);
  }

  // Esc then y, as a player quits. Returns the exit status, or -1.
  int Quit(int quietMs, int limitMs) {
    Press(KeyEscape, EscapeDelayMs + quietMs, limitMs);
    const size_t from = Output.size();
    const auto sent = Clock::now();
    if (::write(Master, "y", 1) != 1) Fail("write");
    const auto limit = sent + std::chrono::milliseconds(limitMs);
    for (auto since = sent; Clock::now() < limit; since = Clock::now()) {
      const Burst b = Await(since, quietMs, limitMs);
      if (b.Ended) break;
      int status = 0;
      if (::waitpid(Child, &status, WNOHANG) == Child) return Reap(status, from);
    }
    int status = 0;
    if (::waitpid(Child, &status, 0) != Child) return -1;
    return Reap(status, from);
  }

  bool SaidGoodbye() const { return SaidBye; }
  // How many repeats of the last glyph (ESC [ n b) the game has sent: none,
  // as terminals that claim to be xterm without them would draw runs short.
  size_t Repeats() const { return RepeatsIn(Output); }
  const Image& Screen() const { return Model.Cells(); }
  const TerminalModel& Terminal() const { return Model; }

  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "pty_bench: %s: %s\n", what, std::strerror(errno));
    std::exit(2);
  }

 private:
  int Reap(int status, size_t from) {
    Reaped = true;
    SaidBye = Output.find("Goodbye!", from) != std::string::npos;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Folder;
  int Master = -1;
  pid_t Child = -1;
  bool Reaped = false;
  bool SaidBye = false;
  Clock::time_point Started, Exec;
  std::string Output;
  TerminalModel Model{Width, Height};
};

struct Spread {
  double Min = 0, Median = 0, P90 = 0, P99 = 0, Max = 0, Mean = 0;
  size_t Count = 0;
};

Spread SpreadOf(std::vector<double> values) {
  Spread s;
  s.Count = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const auto at = [&](double q) {
    return values[std::min(values.size() - 1,
                           static_cast<size_t>(std::lround(q * (values.size() - 1))))];
  };
  s.Min = values.front();
  s.Max = values.back();
  s.Median = at(0.5);
  s.P90 = at(0.9);
  s.P99 = at(0.99);
  double sum = 0;
  for (double v : values)
    sum += v;
  s.Mean = sum / static_cast<double>(values.size());
  return s;
}

std::string Describe(const Spread& s, const char* unit, int decimals) {
  char text[256];
  std::snprintf(text, sizeof text,
                "median %.*f %s  (min %.*f, p90 %.*f, p99 %.*f, max %.*f, mean %.*f; n=%zu)",
                decimals, s.Median, unit, decimals, s.Min, decimals, s.P90, decimals, s.P99,
                decimals, s.Max, decimals, s.Mean, s.Count);
  return text;
}

// One line of the closing table.
struct Row {
  std::string Figure, Measured, Target, Verdict;
};
std::vector<Row> Table;

void AddRow(std::string figure, std::string measured, std::string target, std::optional<bool> met) {
  Table.push_back({std::move(figure), std::move(measured), std::move(target),
                   !met.has_value() ? "-" : (*met ? "met" : "MISSED")});
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void Section(const char* title) {
  std::printf("\n== %s\n", title);
}

// Screen bytes and time to an up-to-date screen, per key, in one long session;
// then the same game left waiting, and its peak memory.
void MeasureKeys(const Settings& settings) {
  Section("Keys, idle wait and memory (one session)");
  Session game(settings, {});
  const Burst first = game.Await(game.StartTime(), 50, 10000);
  if (first.Bytes == 0) {
    std::fprintf(stderr, "pty_bench: the game drew nothing\n");
    std::exit(2);
  }
  const Image cleared(Width * Height);
  const size_t firstLeast = LeastBytes(cleared, game.Screen(), {});
  const double firstRatio = static_cast<double>(first.Bytes) / static_cast<double>(firstLeast);
  const size_t firstGlyphs = GlyphBytes(cleared, game.Screen());
  std::printf("first frame: %zu bytes; least %zu (%.3fx); glyphs alone %zu (%.3fx)\n", first.Bytes,
              firstLeast, firstRatio, firstGlyphs,
              static_cast<double>(first.Bytes) / static_cast<double>(firstGlyphs));

  // A few moves first, so that nothing done once (a first key, a cache) is counted.
  for (int i = 0; i < 4; ++i)
    game.Press(i % 2 == 0 ? KeyRight : KeyLeft, settings.QuietMs);

  std::vector<double> moveBytes, moveMs, moveReads, moveLeast, moveGlyphs;
  int silent = 0, slow = 0;
  const ProcessSample beforeMoves = Sample(game.Pid());
  for (int i = 0; i < settings.Moves; ++i) {
    const Image before = game.Screen();
    const DrawingStart start = StartOf(game.Terminal());
    const Burst b = game.Press(i % 2 == 0 ? KeyRight : KeyLeft, settings.QuietMs);
    moveLeast.push_back(static_cast<double>(LeastBytes(before, game.Screen(), start)));
    moveGlyphs.push_back(static_cast<double>(GlyphBytes(before, game.Screen())));
    if (b.Bytes == 0) ++silent;
    if (b.TimedOut) ++slow;
    moveBytes.push_back(static_cast<double>(b.Bytes));
    moveMs.push_back(b.LatencyMs());
    moveReads.push_back(b.Reads);
  }
  const ProcessSample afterMoves = Sample(game.Pid());

  std::vector<double> openBytes, closeBytes, pairBytes, openMs, closeMs, pairLeast, pairGlyphs;
  for (int i = 0; i < settings.Dialogs; ++i) {
    const Image board = game.Screen();
    const DrawingStart beforeOpen = StartOf(game.Terminal());
    const Burst open = game.Press(KeyF6, settings.QuietMs);
    const Image dialog = game.Screen();
    const DrawingStart beforeClose = StartOf(game.Terminal());
    const Burst close = game.Press("x", settings.QuietMs);
    pairLeast.push_back(static_cast<double>(LeastBytes(board, dialog, beforeOpen) +
                                            LeastBytes(dialog, game.Screen(), beforeClose)));
    pairGlyphs.push_back(
        static_cast<double>(GlyphBytes(board, dialog) + GlyphBytes(dialog, game.Screen())));
    if (open.Bytes == 0 || close.Bytes == 0) ++silent;
    if (open.TimedOut || close.TimedOut) ++slow;
    openBytes.push_back(static_cast<double>(open.Bytes));
    closeBytes.push_back(static_cast<double>(close.Bytes));
    pairBytes.push_back(static_cast<double>(open.Bytes + close.Bytes));
    openMs.push_back(open.LatencyMs());
    closeMs.push_back(close.LatencyMs());
  }

  const Spread mb = SpreadOf(moveBytes), mt = SpreadOf(moveMs), ml = SpreadOf(moveLeast);
  const Spread pb = SpreadOf(pairBytes), pl = SpreadOf(pairLeast);
  const double moveRatio = mb.Mean / ml.Mean, dialogRatio = pb.Mean / pl.Mean;
  const double moveGlyphRatio = mb.Mean / SpreadOf(moveGlyphs).Mean;
  const double dialogGlyphRatio = pb.Mean / SpreadOf(pairGlyphs).Mean;
  std::printf("cursor move (Right, Left, ...), bytes:  %s\n", Describe(mb, "B", 0).c_str());
  std::printf("cursor move, key to last byte:          %s\n", Describe(mt, "ms", 3).c_str());
  std::printf("high scores open (F6), bytes:           %s\n",
              Describe(SpreadOf(openBytes), "B", 0).c_str());
  std::printf("high scores close (x), bytes:           %s\n",
              Describe(SpreadOf(closeBytes), "B", 0).c_str());
  std::printf("high scores open + close, bytes:        %s\n", Describe(pb, "B", 0).c_str());
  std::printf("cursor move, least bytes:               %s\n", Describe(ml, "B", 0).c_str());
  std::printf("cursor move, glyphs alone:              %s\n",
              Describe(SpreadOf(moveGlyphs), "B", 0).c_str());
  std::printf("high scores open + close, least bytes:  %s\n", Describe(pl, "B", 0).c_str());
  std::printf("high scores open + close, glyphs alone: %s\n",
              Describe(SpreadOf(pairGlyphs), "B", 0).c_str());
  std::printf("sent against least: cursor move %.3fx, high scores open + close %.3fx\n", moveRatio,
              dialogRatio);
  std::printf("sent against glyphs alone: cursor move %.3fx, high scores open + close %.3fx\n",
              moveGlyphRatio, dialogGlyphRatio);
  std::printf("high scores open, key to last byte:     %s\n",
              Describe(SpreadOf(openMs), "ms", 3).c_str());
  std::printf("high scores close, key to last byte:    %s\n",
              Describe(SpreadOf(closeMs), "ms", 3).c_str());
  const double moves = settings.Moves > 0 ? settings.Moves : 1;
  if (afterMoves.Ok && beforeMoves.Ok) {
    std::printf(
        "per cursor move: %.2f pty reads by this harness, %.2f write calls, %.2f read calls, "
        "%.2f voluntary + %.2f involuntary context switches, %.1f us of CPU\n",
        SpreadOf(moveReads).Mean, (afterMoves.WriteCalls - beforeMoves.WriteCalls) / moves,
        (afterMoves.ReadCalls - beforeMoves.ReadCalls) / moves,
        (afterMoves.Voluntary - beforeMoves.Voluntary) / moves,
        (afterMoves.Involuntary - beforeMoves.Involuntary) / moves,
        (afterMoves.CpuNs - beforeMoves.CpuNs) / moves / 1000.0);
  }
  if (silent > 0) std::printf("WARNING: %d keys drew nothing\n", silent);
  if (slow > 0) std::printf("WARNING: %d keys were still busy at the 10 s limit\n", slow);

  AddRow("cursor move, bytes (median)", Format("%.0f B", mb.Median), "<= 150 B",
         mb.Median <= TargetMoveBytes);
  AddRow("cursor move, bytes (max)", Format("%.0f B", mb.Max), "<= 150 B",
         mb.Max <= TargetMoveBytes);
  AddRow("cursor move, bytes against least", Format("%.3fx", moveRatio), "<= 1.08x",
         moveRatio <= TargetMoveRatio);
  AddRow("cursor move, bytes against glyphs alone", Format("%.3fx", moveGlyphRatio), "-",
         std::nullopt);
  AddRow("high scores open + close, against glyphs alone", Format("%.3fx", dialogGlyphRatio), "-",
         std::nullopt);
  AddRow("high scores open + close, bytes", Format("%.0f B", pb.Median), "< 1800 B",
         pb.Median < TargetDialogBytes);
  AddRow("high scores open + close, against least", Format("%.3fx", dialogRatio), "<= 1.2x",
         dialogRatio <= TargetDialogRatio);
  AddRow("first frame, bytes against least",
         Format("%.0f B, ", static_cast<double>(first.Bytes)) + Format("%.3fx", firstRatio),
         "<= 1.3x", firstRatio <= TargetFirstFrameRatio);
  AddRow("first frame, bytes against glyphs alone",
         Format("%.3fx", static_cast<double>(first.Bytes) / static_cast<double>(firstGlyphs)), "-",
         std::nullopt);
  AddRow("cursor move, key to screen (median)", Format("%.3f ms", mt.Median), "-", std::nullopt);
  AddRow("cursor move, key to screen (p99)", Format("%.3f ms", mt.P99), "-", std::nullopt);
  AddRow("high scores open, key to screen (median)", Format("%.3f ms", SpreadOf(openMs).Median),
         "-", std::nullopt);

  // The game waits for a key with nothing to do: it should take no processor
  // time and never wake.
  const ProcessSample before = Sample(game.Pid());
  const Burst idle = game.Await(Clock::now(), settings.IdleMs, settings.IdleMs + 1000);
  const ProcessSample after = Sample(game.Pid());
  const long long ticks = after.CpuTicks - before.CpuTicks;
  const long long cpuNs = after.CpuNs - before.CpuNs;
  const long long wakes =
      (after.Voluntary - before.Voluntary) + (after.Involuntary - before.Involuntary);
  std::printf(
      "idle %.1f s waiting for a key: state %c, %lld clock ticks (utime+stime), %.3f ms on a "
      "processor (schedstat), %lld voluntary + %lld involuntary context switches, %zu bytes "
      "written\n",
      settings.IdleMs / 1000.0, after.State, ticks, cpuNs / 1e6, after.Voluntary - before.Voluntary,
      after.Involuntary - before.Involuntary, idle.Bytes);
  AddRow(Format("idle %.0f s: CPU time", settings.IdleMs / 1000.0),
         std::to_string(ticks) + " ticks, " + Format("%.3f ms", cpuNs / 1e6), "none",
         ticks == 0 && cpuNs == 0);
  AddRow(Format("idle %.0f s: wake-ups", settings.IdleMs / 1000.0),
         std::to_string(wakes) + " context switches", "none", wakes == 0);

  const ProcessSample last = Sample(game.Pid());
  std::printf("memory before quitting: VmHWM %lld kB, VmRSS %lld kB\n", last.PeakKb, last.RssKb);
  AddRow("peak memory (VmHWM)", Format("%.0f kB", static_cast<double>(last.PeakKb)), "< 6144 kB",
         last.PeakKb < TargetPeakMemoryKb);

  std::printf("repeats of the last glyph (ESC [ n b) sent: %zu\n", game.Repeats());
  AddRow("repeats of the last glyph sent", std::to_string(game.Repeats()), "none",
         game.Repeats() == 0);

  const int status = game.Quit(settings.QuietMs, 10000);
  std::printf("quit with Esc, y: exit status %d, %s\n", status,
              game.SaidGoodbye() ? "said Goodbye!" : "NO Goodbye! seen");
}

// Fresh games, each timed from its exec to the last byte of its first frame.
void MeasureStart(const Settings& settings) {
  Section("Start-up");
  std::vector<double> toLast, toFirst, fromFork, bytes;
  int bad = 0;
  for (int i = 0; i < settings.Starts; ++i) {
    Session game(settings, {});
    // Generous quiet: a start-up that stalls for a while must not pass as finished.
    const Burst first = game.Await(game.ExecTime(), 100, 10000);
    toLast.push_back(Ms(first.Last - game.ExecTime()));
    toFirst.push_back(Ms(first.First - game.ExecTime()));
    fromFork.push_back(Ms(first.Last - game.StartTime()));
    bytes.push_back(static_cast<double>(first.Bytes));
    if (game.Quit(settings.QuietMs, 10000) != 0 || !game.SaidGoodbye()) ++bad;
  }
  const Spread last = SpreadOf(toLast);
  std::printf("exec to last byte of first frame:  %s\n", Describe(last, "ms", 2).c_str());
  std::printf("exec to first byte:                %s\n",
              Describe(SpreadOf(toFirst), "ms", 2).c_str());
  std::printf("fork to last byte of first frame:  %s\n",
              Describe(SpreadOf(fromFork), "ms", 2).c_str());
  std::printf("first frame size:                  %s\n", Describe(SpreadOf(bytes), "B", 0).c_str());
  if (bad > 0) std::printf("WARNING: %d runs did not quit cleanly\n", bad);
  AddRow("start to first full frame (median)", Format("%.2f ms", last.Median), "<= 20 ms",
         last.Median <= TargetFirstFrameMs);
  AddRow("start to first full frame (max)", Format("%.2f ms", last.Max), "<= 20 ms",
         last.Max <= TargetFirstFrameMs);
}

struct CallgrindRun {
  long long Instructions = -1;
  int Keys = 0;
  int Silent = 0;
  int Status = -1;
  double Seconds = 0;
};

// One game under callgrind: the first frame, `moves` cursor moves, `dialogs`
// high-score windows, then Esc, y. Everything but the moves and windows is
// the same in every run, so it cancels out of a difference of two runs.
CallgrindRun RunCallgrind(const Settings& settings, int moves, int dialogs, const char* name) {
  CallgrindRun run;
  const auto began = Clock::now();
  Session game(settings, {settings.Valgrind, "--tool=callgrind", "--callgrind-out-file=cg.out",
                          "--log-file=valgrind.log", "--dump-line=no"});
  const int quiet = settings.ValgrindQuietMs;
  game.Await(game.StartTime(), 4 * quiet, 60000);
  for (int i = 0; i < moves; ++i) {
    if (game.Press(i % 2 == 0 ? KeyRight : KeyLeft, quiet, 60000).Bytes == 0) ++run.Silent;
    ++run.Keys;
  }
  for (int i = 0; i < dialogs; ++i) {
    if (game.Press(KeyF6, quiet, 60000).Bytes == 0) ++run.Silent;
    if (game.Press("x", quiet, 60000).Bytes == 0) ++run.Silent;
    run.Keys += 2;
  }
  run.Status = game.Quit(quiet, 60000);
  run.Seconds = Ms(Clock::now() - began) / 1000.0;
  if (!settings.KeepProfiles.empty()) {
    std::error_code failed;
    std::filesystem::create_directories(settings.KeepProfiles, failed);
    std::filesystem::copy_file(game.Dir() + "/cg.out",
                               settings.KeepProfiles + "/callgrind." + name + ".out",
                               std::filesystem::copy_options::overwrite_existing, failed);
  }
  if (const auto out = Slurp(game.Dir() + "/cg.out")) {
    // "totals:" is the sum over the whole run; older files give only "summary:".
    long long total = FieldAfter(*out, "\ntotals:");
    if (total < 0) total = FieldAfter(*out, "\nsummary:");
    run.Instructions = total;
  } else if (const auto log = Slurp(game.Dir() + "/valgrind.log")) {
    std::fprintf(stderr, "valgrind said:\n%s\n", log->c_str());
  }
  return run;
}

// The instructions of a callgrind profile spent in the dynamic loader's own
// code: the relocations before main and each symbol bound at its first call
// after. A cost line counts for the object of the last "ob=" line; the line
// after a "calls=" is the callee's inclusive cost, counted where it is spent.
long long LoaderInstructions(const std::string& profile) {
  std::map<std::string, std::string> objects;  // "(n)" to the file it names
  std::istringstream lines(profile);
  std::string line;
  bool inLoader = false, callCost = false;
  long long sum = 0;
  while (std::getline(lines, line)) {
    if (callCost) {
      callCost = false;
      continue;
    }
    const bool object = line.rfind("ob=", 0) == 0, calleeObject = line.rfind("cob=", 0) == 0;
    if (object || calleeObject) {
      // Either names the file the first time it gives the number.
      std::string name = line.substr(object ? 3 : 4);
      if (!name.empty() && name[0] == '(') {
        const size_t close = name.find(')');
        const std::string id = name.substr(0, close + 1);
        if (close + 2 < name.size()) objects[id] = name.substr(close + 2);
        name = objects[id];
      }
      if (object) inLoader = name.find("/ld-linux") != std::string::npos;
    } else if (line.rfind("calls=", 0) == 0) {
      callCost = true;
    } else if (inLoader && !line.empty() &&
               (std::isdigit(static_cast<unsigned char>(line[0])) != 0 || line[0] == '+' ||
                line[0] == '-' || line[0] == '*')) {
      const size_t last = line.find_last_of(' ');
      sum += std::atoll(line.c_str() + (last == std::string::npos ? 0 : last + 1));
    }
  }
  return sum;
}

// Start-up under callgrind: the game dumps its count when it turns to open
// the sound device, which it does the first time it waits for a key with
// none typed, its first frame sent; and again as it first waits.
void MeasureStartInstructions(const Settings& settings) {
  Session game(settings, {settings.Valgrind, "--tool=callgrind", "--callgrind-out-file=cg.out",
                          "--log-file=valgrind.log", "--dump-line=no", "--dump-before=OpenAudio*",
                          "--dump-before=WaitForInputOrSignal*"});
  const int quiet = settings.ValgrindQuietMs;
  game.Await(game.StartTime(), 4 * quiet, 60000);
  const int status = game.Quit(quiet, 60000);
  const auto toFrame = Slurp(game.Dir() + "/cg.out.1");
  const auto soundOpen = Slurp(game.Dir() + "/cg.out.2");
  if (!toFrame || status != 0) {
    std::printf("the start-up profile is missing (exit status %d)\n", status);
    AddRow("instructions from exec to the first frame", "not measured",
           Format("<= %.0f", static_cast<double>(TargetStartInstructions)), std::nullopt);
    return;
  }
  const long long total = FieldAfter(*toFrame, "\ntotals:");
  const long long loader = LoaderInstructions(*toFrame);
  std::printf("exec to the first frame: %lld instructions (Ir): the loader %lld, the rest %lld\n",
              total, loader, total - loader);
  if (soundOpen) {
    std::printf("then, at the first wait for a key, opening the sound device: %lld\n",
                FieldAfter(*soundOpen, "\ntotals:"));
  }
  AddRow("instructions from exec to the first frame", Format("%.0f", static_cast<double>(total)),
         Format("<= %.0f", static_cast<double>(TargetStartInstructions)),
         total <= TargetStartInstructions);
  AddRow("the same but the loader's", Format("%.0f", static_cast<double>(total - loader)),
         Format("<= %.0f", static_cast<double>(TargetStartInstructions)),
         total - loader <= TargetStartInstructions);
}

void MeasureInstructions(const Settings& settings) {
  Section("Instructions per key (callgrind)");
  if (settings.Valgrind.empty()) {
    std::printf("valgrind not found: skipped\n");
    AddRow("instructions per cursor move", "not measured",
           Format("<= %.0f", TargetInstructionsPerKey), std::nullopt);
    return;
  }
  MeasureStartInstructions(settings);
  const CallgrindRun few = RunCallgrind(settings, settings.FewMoves, 0, "few");
  const CallgrindRun many =
      RunCallgrind(settings, settings.FewMoves + settings.ExtraMoves, 0, "many");
  const CallgrindRun windows =
      RunCallgrind(settings, settings.FewMoves, settings.ExtraDialogs, "windows");
  for (const auto* run : {&few, &many, &windows}) {
    std::printf("run: %3d keys (+ Esc, y), %lld instructions (Ir), exit status %d, %.1f s%s\n",
                run->Keys, run->Instructions, run->Status, run->Seconds,
                run->Silent > 0 ? ", SOME KEYS DREW NOTHING" : "");
  }
  if (few.Instructions < 0 || many.Instructions < 0 || windows.Instructions < 0) {
    std::printf("a callgrind run left no totals\n");
    AddRow("instructions per cursor move", "not measured",
           Format("<= %.0f", TargetInstructionsPerKey), std::nullopt);
    return;
  }
  const double perMove = static_cast<double>(many.Instructions - few.Instructions) /
                         static_cast<double>(many.Keys - few.Keys);
  const double perWindow = static_cast<double>(windows.Instructions - few.Instructions) /
                           static_cast<double>(settings.ExtraDialogs);
  std::printf("per cursor move: (%lld - %lld) / %d = %.0f instructions\n", many.Instructions,
              few.Instructions, many.Keys - few.Keys, perMove);
  std::printf("per high-score window opened and closed (2 keys): (%lld - %lld) / %d = %.0f\n",
              windows.Instructions, few.Instructions, settings.ExtraDialogs, perWindow);
  std::printf("start-up and quit with %d moves: %lld instructions\n", few.Keys, few.Instructions);
  AddRow("instructions per cursor move", Format("%.0f", perMove),
         Format("<= %.0f", TargetInstructionsPerKey), perMove <= TargetInstructionsPerKey);
  AddRow("instructions per cursor move, against before", Format("%.0f", perMove),
         Format("<= %.0f", InstructionsBefore), perMove <= InstructionsBefore);
  AddRow("instructions per F6 + x (2 keys)", Format("%.0f", perWindow), "-", std::nullopt);
}

void PrintTable() {
  Section("Summary");
  size_t widths[3] = {6, 8, 6};
  for (const Row& r : Table) {
    widths[0] = std::max(widths[0], r.Figure.size());
    widths[1] = std::max(widths[1], r.Measured.size());
    widths[2] = std::max(widths[2], r.Target.size());
  }
  const auto line = [&](const std::string& a, const std::string& b, const std::string& c,
                        const std::string& d) {
    std::printf("%-*s  %*s  %-*s  %s\n", static_cast<int>(widths[0]), a.c_str(),
                static_cast<int>(widths[1]), b.c_str(), static_cast<int>(widths[2]), c.c_str(),
                d.c_str());
  };
  line("figure", "measured", "target", "result");
  for (const Row& r : Table)
    line(r.Figure, r.Measured, r.Target, r.Verdict);
}

void Usage() {
  std::fprintf(stderr,
               "usage: pty_bench --game PATH --instructions PATH [--valgrind PATH]\n"
               "                 [--build-type NAME] [--moves N] [--dialogs N] [--starts N]\n"
               "                 [--idle-ms N] [--quiet-ms N] [--valgrind-quiet-ms N]\n"
               "                 [--extra-moves N] [--keep-profiles DIR]\n"
               "                 [--only keys|start|instructions]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) Usage();
    const char* value = argv[++i];
    const auto number = [value](int& into) { into = std::atoi(value); };
    if (arg == "--game") {
      settings.Game = value;
    } else if (arg == "--instructions") {
      settings.Instructions = value;
    } else if (arg == "--valgrind") {
      settings.Valgrind = value;
    } else if (arg == "--build-type") {
      settings.BuildType = value;
    } else if (arg == "--moves") {
      number(settings.Moves);
    } else if (arg == "--dialogs") {
      number(settings.Dialogs);
    } else if (arg == "--starts") {
      number(settings.Starts);
    } else if (arg == "--idle-ms") {
      number(settings.IdleMs);
    } else if (arg == "--quiet-ms") {
      number(settings.QuietMs);
    } else if (arg == "--valgrind-quiet-ms") {
      number(settings.ValgrindQuietMs);
    } else if (arg == "--extra-moves") {
      number(settings.ExtraMoves);
    } else if (arg == "--keep-profiles") {
      settings.KeepProfiles = value;
    } else if (arg == "--only") {
      only = value;
    } else {
      Usage();
    }
  }
  if (settings.Game.empty() || settings.Instructions.empty()) Usage();
  // The game's terminal may close under a write; that must not end the harness.
  ::signal(SIGPIPE, SIG_IGN);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  std::printf("game: %s (build type %s)\n", settings.Game.c_str(), settings.BuildType.c_str());
  std::printf("terminal: pseudo-terminal 80x25, TERM=xterm-256color, LANG=C.UTF-8\n");
  std::printf(
      "a frame counts as complete once the game has been quiet for %d ms (%d ms under "
      "callgrind) and sleeps; times run to its last byte, so the quiet is not in them\n",
      settings.QuietMs, settings.ValgrindQuietMs);

  const auto began = Clock::now();
  if (only.empty() || only == "keys") MeasureKeys(settings);
  if (only.empty() || only == "start") MeasureStart(settings);
  if (only.empty() || only == "instructions") MeasureInstructions(settings);
  PrintTable();
  std::printf("\nwhole run: %.1f s\n", Ms(Clock::now() - began) / 1000.0);
  return 0;
}
