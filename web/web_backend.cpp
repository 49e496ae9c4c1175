// web_backend.cpp - the console on a browser page, built with Emscripten only
//
// The game's waits stay blocking: a key wait or a pause suspends the C++
// through Asyncify and gives the browser its event loop until the page has
// a key or the time is up. The page (web/page.js) owns the canvas and the
// key queue, web/sound.js the sound; this file hands them the screen image
// and the tones and asks the page for keys.
#include "web/web_backend.h"

#include <emscripten.h>

#include <csignal>
#include <cstdint>
#include <ctime>

#include "common/fatal_error.h"
#include "screen/console.h"
#include "screen/cp437.h"
#include "web/browser_keys.h"

// clang-format off
// NOLINTBEGIN: the bodies are the page's JavaScript.
EM_JS(void, PageShow, (const uint8_t* bytes, int cursorX, int cursorY, int first, int last,
                       int visible), {
  TessarinPage.show(HEAPU8.subarray(bytes, bytes + 4000), cursorX, cursorY, first, last, visible);
});
EM_JS(int, PageKeyWaiting, (), { return TessarinPage.keyWaiting() ? 1 : 0; });
// The next entry of the page's key queue, or noKey when it is empty.
EM_JS(int, PageTakeKey, (int noKey), {
  return TessarinPage.keyWaiting() ? TessarinPage.takeKey() : noKey;
});
EM_JS(void, PageQueue, (int entry), { TessarinPage.queue(entry); });
EM_JS(void, PageQueueFirst, (int entry), { TessarinPage.queueFirst(entry); });
// From now on the page hands its keys and clicks to the exports below.
EM_JS(void, PageGameReady, (), { TessarinPage.gameReady(); });
EM_ASYNC_JS(void, PageWaitForKey, (), { await TessarinPage.keyArrived(); });
EM_JS(void, PageStartTone, (int hz), { TessarinSound.startTone(hz); });
EM_JS(void, PageStopTone, (), { TessarinSound.stopTone(); });
// Moves the page's run of tones on by ms and waits for its end there.
EM_ASYNC_JS(void, PagePause, (int ms), { await TessarinSound.pause(ms); });
// NOLINTEND
// clang-format on

namespace {

// The entries of the page's key queue are made here alone (the exports at
// the end of this file): a KeyCode, a click's second code as ClickOn gives
// it, UserBreak, or PageLeft, when the page is being left (closed, reloaded,
// gone from), as a terminal hangs up. NoKey is the answer for none.
constexpr int NoKey = -2;
constexpr int PageLeft = -3;
static_assert(NoKey != ConsoleBackend::UserBreak && PageLeft != ConsoleBackend::UserBreak);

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
    const int entry = PageTakeKey(NoKey);
    if (entry == NoKey) {
      PageWaitForKey();
      continue;
    }
    // Ends the program as a hang-up does, saving a table not yet saved.
    if (entry == PageLeft) throw TerminationRequest{SIGHUP};
    return entry;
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

// A key event of the page: its `key`, whether it came from the keypad, and
// the modifiers held. Queues what the terminal backend would for the same
// key; true when the key was the game's, which the page then keeps from the
// browser. Ctrl-Z suspends nothing on a page, as in a terminal whose shell
// could not bring the game back, and is kept from the browser all the same.
extern "C" EMSCRIPTEN_KEEPALIVE int TessarinKeyDown(const char* key, int keypad, int shift,
                                                    int ctrl, int alt) {
  const DecodedKey decoded = DecodeBrowserKey({key, keypad != 0, shift != 0, ctrl != 0, alt != 0});
  switch (decoded.What) {
    case DecodedKey::Break:
      PageQueueFirst(ConsoleBackend::UserBreak);
      return 1;
    case DecodedKey::Suspend:
      return 1;
    case DecodedKey::Codes:
      break;
  }
  for (int i = 0; i < decoded.Count; ++i)
    PageQueue(decoded.Code[i]);
  return decoded.Count > 0 ? 1 : 0;
}

// A click or a tap on screen cell (x, y), 1-based: an extended key, as a
// terminal's click.
extern "C" EMSCRIPTEN_KEEPALIVE void TessarinClick(int x, int y) {
  PageQueue(0);
  PageQueue(ConsoleBackend::ClickOn(x, y));
}

// The code page 437 code of a character typed into the page's text input,
// or -1 for one the game cannot take, which the input then drops.
extern "C" EMSCRIPTEN_KEEPALIVE int TessarinCodeOf(int glyph) {
  return Cp437Of(static_cast<char32_t>(glyph));
}

extern "C" EMSCRIPTEN_KEEPALIVE void TessarinPageLeft() {
  PageQueueFirst(PageLeft);
}

ConsoleBackend& TheWebBackend() {
  static WebBackend page;
  PageGameReady();  // the game is there to take the page's keys
  return page;
}

void WaitForAnyKey() {
  for (;;) {
    if (PageTakeKey(NoKey) != NoKey) return;
    PageWaitForKey();
  }
}
