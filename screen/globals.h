// globals.h - the globals of screen/ that no other header declares, and the
// reset of every global of the folder (the list is in globals.cpp)
#pragma once

class ConsoleBackend;

extern ConsoleBackend* ChosenBackend;

// Puts every global of screen/ back to its state before the program starts,
// but for those that outlive it (globals.cpp says why).
void ResetScreenGlobals();
