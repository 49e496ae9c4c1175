// globals.h - the reset of every global of app/ (the list is in globals.cpp)
#pragma once

// Puts every global of app/ back to its state before the program starts.
void ResetAppGlobals();
