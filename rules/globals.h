// globals.h - the reset of every global of rules/ (the list is in globals.cpp)
#pragma once

// Puts every global of rules/ back to its state before the program starts.
void ResetRulesGlobals();
