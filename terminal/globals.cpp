// globals.cpp - every global of terminal/, one a line
#include "terminal/globals.h"

#include <unistd.h>

#include "terminal/held_error.h"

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
// - WakePipe: opened once for the process, for handlers that stay
//   installed; only the bytes left in it are taken out.
// - Audio's library and its entry points: loaded once found whole, as the
//   machine's, for every open after it.
void ResetTerminalGlobals() {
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
