// web_main.cpp - the game on a browser page
//
// The page has no terminal to go back to, so the end of the program shows
// the closing lines on the page and waits; any key or click starts the
// program again from the top, the score table read anew from the browser's
// storage.
#include <emscripten.h>

#include "app/program.h"
#include "screen/console.h"
#include "screen/drawing.h"
#include "screen/shared_store.h"
#include "web/web_backend.h"

// clang-format off
// NOLINTBEGIN: the bodies are the page's JavaScript, each one call of the
// page's store (web/storage.js), which says what each step does.
// The game's folder in memory, the score file brought back into it from the
// browser's storage (IndexedDB), and the instruction file that came with
// the page beside it. Where the browser refuses its storage (blocked site
// data, a private window) the page says so and every save fails.
EM_ASYNC_JS(void, PageOpenStorage, (), { await TessarinStore.open(); });
// The steps of a save and of the tables kept unsaved (screen/shared_store.h).
EM_ASYNC_JS(int, PageTakeTurn, (int waitMs), { return await TessarinStore.takeTurn(waitMs); });
EM_JS(void, PageEndTurn, (), { TessarinStore.endTurn(); });
EM_ASYNC_JS(void, PageBringBack, (), { await TessarinStore.bringBack(); });
EM_ASYNC_JS(int, PageStore, (), { return await TessarinStore.store(); });
EM_ASYNC_JS(void, PageKeep, (const uint8_t* kept, const uint8_t* base, int size), {
  await TessarinStore.keep(kept ? HEAPU8.slice(kept, kept + size) : null,
                           kept ? HEAPU8.slice(base, base + size) : null);
});
EM_ASYNC_JS(int, PageTakeKept, (uint8_t* kept, uint8_t* base, int size), {
  return await TessarinStore.takeKept(kept, base, size);
});
EM_JS(void, PageEnded, (int status), { TessarinPage.ended(status); });
// NOLINTEND
// clang-format on

// At the end of the program: what it kept unsaved is left for the next run
// (web/storage.js).
extern "C" void tessarin_run_ended();

namespace {

bool TakeTurn(int waitMs) {
  return PageTakeTurn(waitMs) != 0;
}

void Keep(const uint8_t* kept, const uint8_t* base, size_t size) {
  PageKeep(kept, base, static_cast<int>(size));
}

int TakeKept(uint8_t* kept, uint8_t* base, size_t size) {
  return PageTakeKept(kept, base, static_cast<int>(size));
}

void ShowPlayAgain() {
  // The closing lines stand at the top, as the game wrote them.
  WriteText(1, Console.CursorY + 1, 0x07, "Press any key or click to play again.");
  MoveCursor(1, static_cast<int16_t>(Console.CursorY + 2));
  Console.Backend->Show();
}

}  // namespace

int main() {
  PageOpenStorage();
  SharedStore = {TakeTurn, PageEndTurn, PageBringBack, PageStore, Keep, TakeKept};
  UseBackend(&TheWebBackend());
  for (;;) {
    ResetProgramState();
    const int status = ProgramEntry();
    tessarin_run_ended();
    PageEnded(status);
    ShowPlayAgain();
    WaitForAnyKey();
  }
}
