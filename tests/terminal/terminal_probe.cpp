// terminal_probe.cpp - a terminal of the library's own, fed from a pipe,
// whose reports the game's key handling turns into codes
#include "terminal/terminal_probe.h"

#define _XOPEN_SOURCE_EXTENDED 1  // NOLINT(bugprone-reserved-identifier): curses' wide API
#include <curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "terminal/key_queue.h"
#include "terminal/terminal.h"

std::vector<int> KeyCodesFromTerminal(const char* term, std::string_view bytes) {
  int input[2];
  if (::pipe(input) != 0) return {};
  const char* locale = std::setlocale(LC_CTYPE, nullptr);
  const std::string previousLocale = locale != nullptr ? locale : "C";
  std::setlocale(LC_CTYPE, "C.UTF-8");
  std::FILE* in = ::fdopen(input[0], "r");
  std::FILE* out = std::fopen("/dev/null", "w");
  SCREEN* screen = in != nullptr && out != nullptr ? newterm(term, out, in) : nullptr;
  std::vector<int> codes;
  if (screen != nullptr) {
    raw();
    noecho();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    SetUpKeys();
    // All the bytes are there before the first read, and then the end of
    // the input: a lone Esc is still told by the quiet after it.
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(input[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(input[1]);
    input[1] = -1;
    KeyQueue pending;
    wint_t ch = 0;
    for (int result; (result = get_wch(&ch)) != ERR;) {
      if (TakeReport(result, ch, 0, 0, pending) == Report::Suspend) {
        pending.Codes.push_back(SuspendKey);
      }
    }
    codes.assign(pending.Codes.begin(), pending.Codes.end());
    endwin();
    delscreen(screen);
  }
  if (input[1] >= 0) ::close(input[1]);
  if (in != nullptr) std::fclose(in);
  if (out != nullptr) std::fclose(out);
  std::setlocale(LC_CTYPE, previousLocale.c_str());
  return codes;
}
