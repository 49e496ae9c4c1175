// program.h - the program entry, the start of an episode and the turn loop
#pragma once

#include <cstdint>

// The whole program on the backend given to UseBackend: the console, the
// episode, the exit handler. Returns the exit status.
int ProgramEntry();

// Opens an episode: loads the files the flags allow, seeds the random
// source, sets the layout, switches sound on, deals and draws.
void StartUp();

// One episode: StartUp, then games until the player quits. Returns after
// clearing the screen.
void RunGame();

// Puts every global record of the game back to its state before the
// program starts, so that each test begins from the same place.
void ResetProgramState();
