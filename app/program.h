// program.h - the program entry, the start of an episode and the turn loop
#pragma once

#include <cstdint>

#include "common/fatal_error.h"

// The whole program on the backend given to UseBackend: the console, the
// episode, the exit handler. Returns the exit status.
int ProgramEntry();

// One episode, as RunGame plays it, and the FatalError that ended it (code
// 0 for the normal end).
FatalError RunEpisode();

// What follows the end of an episode: the exit handler, and a new episode
// each time it asks for one, until it ends the program. Returns the exit
// status.
int16_t HandleEnd(FatalError ending);

// Opens an episode: loads the files the flags allow, seeds the random
// source from the clock, puts the cursor in the board's middle, switches
// sound on, clears QuitRequested, deals and draws.
void StartUp();

// One episode: StartUp, then games until the player quits. Returns after
// clearing the screen.
void RunGame();

// Puts every global record of the game back to its state before the
// program starts, so that each test begins from the same place.
void ResetProgramState();
