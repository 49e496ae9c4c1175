// terminal.h - the console on the player's terminal
#pragma once

#include "screen/backend.h"

// The one terminal backend of the program.
ConsoleBackend& TheTerminal();
