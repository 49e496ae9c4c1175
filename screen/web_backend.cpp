// web_backend.cpp - the console on a browser page, built with Emscripten only
//
// The game's waits stay blocking: a key wait or a pause suspends the C++
// through Asyncify and gives the browser its event loop until the page has
// a key or the time is up. The page (web/page.js) owns the canvas, the key
// queue and the sound; this file hands it the screen image and asks it for
// keys.
#include "screen/web_backend.h"

#include <emscripten.h>

#include <csignal>
#include <cstdint>
#include <ctime>

#include "app/fatal_error.h"
#include "screen/console.h"
#include "screen/cp437.h"

// clang-format off
// NOLINTBEGIN: the bodies are the page's JavaScript.
EM_JS(void, PageShow, (const uint8_t* bytes, int cursorX, int cursorY, int first, int last,
                       int visible), {
  TessarinPage.show(HEAPU8.subarray(bytes, bytes + 4000), cursorX, cursorY, first, last, visible);
});
EM_JS(int, PageKeyWaiting, (), { return TessarinPage.keyWaiting() ? 1 : 0; });
// The next entry of the page's key queue, or NoKey (-2) when it is empty.
EM_JS(int, PageTakeKey, (), { return TessarinPage.takeKey(); });
EM_ASYNC_JS(void, PageWaitForKey, (), { await TessarinPage.keyArrived(); });
EM_JS(void, PageStartTone, (int hz), { TessarinPage.startTone(hz); });
EM_JS(void, PageStopTone, (), { TessarinPage.stopTone(); });
// Moves the page's run of tones on by ms and waits for its end there.
EM_ASYNC_JS(void, PagePause, (int ms), { await TessarinPage.pause(ms); });
// NOLINTEND
// clang-format on

namespace {

// What the page's queue answers when it is empty.
constexpr int NoKey = -2;
// The page is being left (closed, reloaded, gone from), as a terminal hangs up.
constexpr int PageLeft = -3;
// A click comes from the page as one number: this bit, the column and the line.
constexpr int ClickBit = 0x10000;
// Takes one entry of the page's queue as the game's key.
int KeyOf(int entry) {
  if (entry == ConsoleBackend::UserBreak) return entry;
  if ((entry & ClickBit) != 0) return ConsoleBackend::ClickOn((entry >> 8) & 0xFF, entry & 0xFF);
  return entry & 0xFF;
}

class WebBackend : public ConsoleBackend {
 public:
  void Show() override;
  void Close() override;
  int ReadKey() override;
  bool KeyWaiting() override;
  void StartTone(int hz) override { PageStartTone(hz); }
  void StopTone() override { PageStopTone(); }
  void Pause(int ms) override;
  uint64_t ClockTicks() override;
};

void WebBackend::Show() {
  const int x = Console.CursorX - 1, y = Console.CursorY - 1;
  const uint8_t attr = Console.Screen.Bytes[2 * (y * ScreenWidth + x) + 1];
  // As on the PC: a cursor in a cell drawn in one colour cannot be seen.
  const bool visible =
      (attr & 0x0F) != ((attr >> 4) & 0x07) && Console.CursorFirstLine <= Console.CursorLastLine;
  PageShow(Console.Screen.Bytes, Console.CursorX, Console.CursorY, Console.CursorFirstLine,
           Console.CursorLastLine, visible ? 1 : 0);
}

// The page has no screen of its own to go back to: it keeps the game's last
// picture, the closing lines on it.
void WebBackend::Close() {
  Show();
}

int WebBackend::ReadKey() {
  for (;;) {
    const int entry = PageTakeKey();
    if (entry == NoKey) {
      PageWaitForKey();
      continue;
    }
    // Ends the program as a hang-up does, saving a table not yet saved.
    if (entry == PageLeft) throw TerminationRequest{SIGHUP};
    return KeyOf(entry);
  }
}

bool WebBackend::KeyWaiting() {
  return PageKeyWaiting() != 0;
}

// A pause waits for its own end of the cue as the sound has it, not for ms
// of the browser's timers, which round every short wait up: the tones of a
// cue stay one run, however late a timer wakes.
void WebBackend::Pause(int ms) {
  PagePause(ms);
}

uint64_t WebBackend::ClockTicks() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

// The page asks this of every typed character: its code page 437 code, or
// -1 for a character the game cannot take.
extern "C" EMSCRIPTEN_KEEPALIVE int TessarinCodeOf(int glyph) {
  return Cp437Of(static_cast<char32_t>(glyph));
}

ConsoleBackend& TheWebBackend() {
  static WebBackend page;
  return page;
}

void WaitForAnyKey() {
  for (;;) {
    if (PageTakeKey() != NoKey) return;
    PageWaitForKey();
  }
}
