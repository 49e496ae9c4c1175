// globals.cpp - every global of screen/, one a line
#include "screen/globals.h"

#include "screen/console.h"
#include "screen/drawing.h"
#include "screen/shared_store.h"

ConsoleState Console;                     // the one console; InitConsole starts it afresh
ConsoleBackend* ChosenBackend = nullptr;  // what InitConsole opens, set by UseBackend
TextScreen SavedScreen;                   // the picture under the window shown last
SharedStoreHooks SharedStore;             // none set: the folder itself is the store

// Outlive a new program start, as the edition's surroundings of it:
// - Console: InitConsole, the program's first act, starts it afresh; until
//   then a console opened for a test stays open.
// - ChosenBackend and SharedStore: the edition's entry sets them before the
//   program starts (UseBackend, the browser's store).
void ResetScreenGlobals() {
  SavedScreen = {};
}
