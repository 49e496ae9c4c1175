// globals.cpp - every global of screen/, one a line
#include "screen/globals.h"

#include <unistd.h>

#include "screen/console.h"
#include "screen/drawing.h"
#include "screen/held_error.h"
#include "screen/shared_store.h"

ConsoleState Console;                         // the one console; InitConsole starts it afresh
ConsoleBackend* ChosenBackend = nullptr;      // what InitConsole opens, set by UseBackend
TextScreen SavedScreen;                       // the picture under the window shown last
SharedStoreHooks SharedStore;                 // none set: the folder itself is the store
AudioDevice Audio;                            // the sound library and the stream open on it
volatile sig_atomic_t TerminationSignal = 0;  // the signal that asked the game to end, or 0
volatile sig_atomic_t BreakSignalled = 0;     // Ctrl-C's signal came, not yet taken
volatile sig_atomic_t SuspendSignalled = 0;   // Ctrl-Z's signal came, not yet taken
int WakePipe[2] = {-1, -1};                   // each signal's byte ends the key wait
char RestoreBytes[MostRestoreBytes];          // what a crash writes to the terminal
size_t RestoreLength = 0;                     // how many of them; 0 writes none
struct termios SavedModes;                    // the terminal's modes a crash sets back
bool HaveSavedModes = false;                  // whether SavedModes holds them
int HeldErrorFd = -1;                         // the file the error output is held in
int SavedErrorFd = -1;                        // the error output to give back

// Outlive a new program start, as the edition's surroundings of it:
// - Console: InitConsole, the program's first act, starts it afresh; until
//   then a console opened for a test stays open.
// - ChosenBackend and SharedStore: the edition's entry sets them before the
//   program starts (UseBackend, the browser's store).
// - WakePipe: opened once for the process, for handlers that stay
//   installed; only the bytes left in it are taken out.
// - Audio's library and its entry points: loaded once found whole, as the
//   machine's, for every open after it.
void ResetScreenGlobals() {
  SavedScreen = {};
  if (Audio.Pcm != nullptr) Audio.PcmClose(Audio.Pcm);
  Audio.Pcm = nullptr;
  Audio.ToneHz = 0;
  Audio.Phase = 0;
  TerminationSignal = 0;
  BreakSignalled = 0;
  SuspendSignalled = 0;
  char byte;
  while (WakePipe[0] >= 0 && ::read(WakePipe[0], &byte, 1) == 1) {
  }
  RestoreLength = 0;
  HaveSavedModes = false;
  ReleaseStandardError();
}
