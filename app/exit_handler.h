// exit_handler.h - what happens at every end of the program
#pragma once

#include <cstdint>

#include "common/fatal_error.h"
#include "screen/printable.h"

// What follows an end of an episode: a new episode, whose end comes back
// here, or the end of the program with its exit status.
struct ExitStep {
  bool NewEpisode;
  int16_t Status;  // when the program ends
};

// Runs at every end of an episode with the error that ended it (code 0 for
// the normal end). Recovers from a missing file and asks for a new episode,
// as it does after a user break; ends at once on a file that exists but
// cannot be read; reports a save that failed; saves the score table once and
// says "Goodbye!". A FatalError while it recovers ends the program with its
// code; one while it saves or says goodbye starts it over with the new code.
ExitStep ExitHandler(FatalError ending);

// A termination signal: the score table is saved once and the program ends
// with no new episode. Returns the exit status, 128 + the signal's number.
int EndOnSignal(const TerminationRequest& request);

// Set when the program ends on a start-up failure that a new episode would
// only repeat: one line naming the file and the cause, printed once the
// terminal is restored. Room for a file's and a folder's names shown whole,
// each byte of them as an escape.
constexpr size_t ExitNoteSize = 2 * PrintableSize + 256;
extern char ExitNote[ExitNoteSize];
