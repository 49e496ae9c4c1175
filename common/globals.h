// globals.h - the globals of common/ that no other header declares, and the
// reset of every global of the folder (the list is in globals.cpp)
#pragma once

#include <cstdint>

extern uint64_t RandomState;

// Puts every global of common/ back to its state before the program starts.
void ResetCommonGlobals();
