// globals.h - the reset of every global of play/ (the list is in globals.cpp)
#pragma once

// Puts every global of play/ back to its state before the program starts.
void ResetPlayGlobals();
