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
#include "screen/web_backend.h"

// clang-format off
// NOLINTBEGIN: the bodies are the page's JavaScript.
// Makes the game's folder /tessarin the browser's storage (IndexedDB), waits
// until what is stored there is back in it, and puts the instruction file
// that came with the page beside the score file, after putting back a table
// that was saved as the page was last left. Without storage (a private
// window) the scores last as long as the page. The save needs nothing
// more: each of its flushes (the new file's, then the folder's after the
// rename) writes the folder through to IndexedDB (web/storage.js), so the
// stored table, too, is the old one whole until the new one is.
EM_ASYNC_JS(void, PageOpenStorage, (), {
  FS.mkdir("/tessarin");
  FS.mount(IDBFS, {}, "/tessarin");
  await new Promise(done => FS.syncfs(true, failure => {
    if (failure) console.warn("Tessarin: no stored scores", failure);
    done();
  }));
  let kept = null;
  try {
    kept = localStorage.getItem("tessarin.scr");
  } catch (failure) {
  }
  if (kept !== null) {
    FS.writeFile("/tessarin/tessarin.scr", Uint8Array.from(atob(kept), c => c.charCodeAt(0)));
    await new Promise(done => FS.syncfs(false, failure => {
      if (!failure) localStorage.removeItem("tessarin.scr");
      done();
    }));
  }
  FS.writeFile("/tessarin/tessarin.ins", FS.readFile("/page/tessarin.ins"));
  FS.chdir("/tessarin");
});
// At the end of the program. A table saved as the page was being left is
// kept in the page's synchronous storage too: IndexedDB may not finish
// writing before the page is gone.
EM_JS(void, PageEnded, (int status), {
  if (TessarinPage.leaving()) {
    try {
      const bytes = FS.readFile("/tessarin/tessarin.scr");
      localStorage.setItem("tessarin.scr", btoa(String.fromCharCode.apply(null, bytes)));
      FS.syncfs(false, () => {});
    } catch (failure) {
    }
  }
  TessarinPage.ended(status);
});
// NOLINTEND
// clang-format on

namespace {

void ShowPlayAgain() {
  // The closing lines stand at the top, as the game wrote them.
  WriteText(1, Console.CursorY + 1, 0x07, "Press any key or click to play again.");
  MoveCursor(1, static_cast<int16_t>(Console.CursorY + 2));
  Console.Backend->Show();
}

}  // namespace

int main() {
  PageOpenStorage();
  UseBackend(&TheWebBackend());
  for (;;) {
    ResetProgramState();
    const int status = ProgramEntry();
    PageEnded(status);
    ShowPlayAgain();
    WaitForAnyKey();
  }
}
