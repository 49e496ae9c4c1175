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
// NOLINTBEGIN: the bodies are the page's JavaScript.
// Makes the game's folder /tessarin the browser's storage (IndexedDB), waits
// until what is stored there is back in it, and puts the instruction file
// that came with the page beside the score file. Where the browser refuses
// its storage (blocked site data, a private window) the folder stays in
// memory, the page says so, and every save ends as a failed one. The save
// needs nothing more: each of its flushes (the new file's, then the
// folder's after the rename) writes the folder through to IndexedDB
// (web/storage.js), so the stored table, too, is the old one whole until
// the new one is.
EM_ASYNC_JS(void, PageOpenStorage, (), {
  FS.mkdir("/tessarin");
  FS.mount(IDBFS, {}, "/tessarin");
  await new Promise(done => FS.syncfs(true, failure => {
    if (failure) TessarinStore.refuse(failure);
    done();
  }));
  FS.writeFile("/tessarin/tessarin.ins", FS.readFile("/page/tessarin.ins"));
  FS.chdir("/tessarin");
});
// The steps of a save, its turn among the tabs (screen/shared_store.h).
// While the page is being left there is no time to wait for a turn or for
// IndexedDB: the save notes the table it is made from instead, and the
// table is kept in localStorage as the program ends.
EM_ASYNC_JS(void, PageBeginSave, (int waitMs), {
  if (TessarinStore.refused) return;
  if (TessarinPage.leaving()) {
    try {
      TessarinStore.leavingBase = FS.readFile(TessarinStore.path);
    } catch (failure) {
      TessarinStore.leavingBase = null;
    }
    return;
  }
  await TessarinStore.takeTurn(waitMs);
  await TessarinStore.bringBack();
});
EM_ASYNC_JS(int, PageStore, (), {
  if (TessarinPage.leaving() && !TessarinStore.refused) return 0;
  return await TessarinStore.writeThrough();
});
EM_JS(void, PageEndSave, (), { TessarinStore.endTurn(); });
EM_ASYNC_JS(void, PageBringBack, (), {
  if (TessarinStore.refused || TessarinPage.leaving()) return;
  await TessarinStore.bringBack();
});
// A page being left takes none: they wait for the next visit.
EM_ASYNC_JS(int, PageTakeKept, (uint8_t* kept, uint8_t* base, int size), {
  if (TessarinStore.refused || TessarinPage.leaving()) return 0;
  if (TessarinStore.taken === null) TessarinStore.taken = await TessarinStore.takeKept(size);
  const next = TessarinStore.taken.shift();
  if (!next) {
    TessarinStore.taken = null;
    return 0;
  }
  HEAPU8.set(next.kept, kept);
  if (next.base) HEAPU8.set(next.base, base);
  return next.base ? 2 : 1;
});
// At the end of the program. A table saved as the page was being left is
// kept in the page's synchronous storage, with the table it was made from:
// IndexedDB may not finish writing before the page is gone, and the next
// visit merges it into what the other tabs have saved since.
EM_JS(void, PageEnded, (int status), {
  if (TessarinPage.leaving()) TessarinStore.keepLeft();
  TessarinPage.ended(status);
});
// NOLINTEND
// clang-format on

namespace {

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
  SharedStore = {PageBeginSave, PageStore, PageEndSave, PageBringBack, TakeKept};
  UseBackend(&TheWebBackend());
  for (;;) {
    ResetProgramState();
    const int status = ProgramEntry();
    PageEnded(status);
    ShowPlayAgain();
    WaitForAnyKey();
  }
}
