// globals.h - the globals of terminal/ that no other header declares, and
// the reset of every global of the folder (the list is in globals.cpp)
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>

#include "terminal/audio_device.h"

extern AudioDevice Audio;
extern volatile sig_atomic_t TerminationSignal;
extern volatile sig_atomic_t BreakSignalled;
extern volatile sig_atomic_t SuspendSignalled;
extern int WakePipe[2];
constexpr size_t MostRestoreBytes = 256;
extern char RestoreBytes[MostRestoreBytes];
extern size_t RestoreLength;
extern struct termios SavedModes;
extern bool HaveSavedModes;
extern int HeldErrorFd;
extern int SavedErrorFd;

// Puts every global of terminal/ back to its state before the program
// starts, but for those that outlive it (globals.cpp says why).
void ResetTerminalGlobals();
