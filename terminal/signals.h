// signals.h - the signals the game answers while it owns the terminal: each
// is noted for the key wait, which alone acts on it; a crash restores the
// terminal in the handler itself
#pragma once

#include <string_view>

// Every signal whose default would end the game ends it through the key
// wait instead, which restores the terminal and saves the scores; a signal
// the game was started with ignored stays ignored. Ctrl-C's signal is a
// user break, Ctrl-Z's a suspend (only when `suspend`). The crash signals
// write the crash restore and then take their course.
void InstallGameSignals(bool suspend);

// False where the game was started with Ctrl-Z's signal ignored: then it
// never suspends.
bool SuspendAllowedAtStart();

// The terminal's modes as they are now (before the game changes them),
// which a crash sets back.
void SaveTerminalModes();
// The bytes a crash writes to the terminal: worked out beforehand, since a
// signal handler cannot ask the terminal library (at most 256 are kept).
void SetCrashRestore(std::string_view bytes);
void ForgetCrashRestore();

// The signal that asked the game to end, or 0.
int TerminationRequested();
// The terminal hung up: the game ends as for that signal.
void NoteHangUp();
// Whether a user break or a suspend was signalled since the last asking.
bool TakeBreakSignal();
bool TakeSuspendSignal();
// Ctrl-Z read as a key rather than signalled: the key wait suspends.
void NoteSuspendRequest();

// Blocks until `fd` has input or a signal was noted; no timer, no
// wake-ups. A terminal that hangs up, or says it has input and has none
// (the end of its input), is noted as a hang-up.
void WaitForInputOrSignal(int fd);

// A stopped game can only be brought back by a shell of its own session
// outside its process group; started straight from a terminal window or a
// launcher, it has none.
bool ShellCanResume();

// Stops the whole process group, as a Ctrl-Z of the terminal itself does,
// so that a program that started the game (make, say) stops with it;
// returns once the shell has continued the game.
void StopUntilContinued();
