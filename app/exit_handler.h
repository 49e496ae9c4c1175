// exit_handler.h - what happens at every end of the program
#pragma once

#include <cstdint>

#include "app/fatal_error.h"
#include "screen/printable.h"

// Runs at every end of the program with the error that ended it (code 0 for
// the normal end). Recovers from a missing file and opens a new episode, as
// it does after a user break; ends at once on a file that exists but cannot
// be read; reports a save that failed; saves the score table once and says
// "Goodbye!". A FatalError while it opens a new episode, saves or says
// goodbye starts it over with the new code. Returns the exit status.
int16_t ExitHandler(FatalError ending);

// A termination signal: the score table is saved once and the program ends
// with no new episode. Returns the exit status, 128 + the signal's number.
int EndOnSignal(const TerminationRequest& request);

// Set when the program ends on a start-up failure that a new episode would
// only repeat: one line naming the file and the cause, printed once the
// terminal is restored. Room for a file's and a folder's names shown whole,
// each byte of them as an escape.
constexpr size_t ExitNoteSize = 2 * PrintableSize + 256;
extern char ExitNote[ExitNoteSize];

void ResetExitHandler();
