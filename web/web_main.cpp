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
// that came with the page beside the score file. Without storage (a page
// opened from a file, a private window) the scores last as long as the page.
// The save needs nothing more: each of its flushes (the new file's, then
// the folder's after the rename) writes the folder through to IndexedDB, so
// the stored table, too, is the old one whole until the new one is.
EM_ASYNC_JS(void, PageOpenStorage, (), {
  FS.mkdir("/tessarin");
  FS.mount(IDBFS, {}, "/tessarin");
  await new Promise(done => FS.syncfs(true, failure => {
    if (failure) console.warn("Tessarin: no stored scores", failure);
    done();
  }));
  FS.writeFile("/tessarin/tessarin.ins", FS.readFile("/page/tessarin.ins"));
  FS.chdir("/tessarin");
});
EM_JS(void, PageEnded, (int status), { TessarinPage.ended(status); });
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
