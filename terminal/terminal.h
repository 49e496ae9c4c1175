// terminal.h - the console on the player's terminal
#pragma once

#include <cwchar>

#include "screen/backend.h"
#include "terminal/key_queue.h"

// The one terminal backend of the program.
ConsoleBackend& TheTerminal();

// The loaded terminal description's string for a capability, or null where
// it has none (the library answers -1 for a name that is not a string
// capability).
const char* Capability(const char* name);

// What the game makes of the keys on the terminal the library has set up
// (the backend's own, or a test's): the sequences it binds to the keys it
// knows, the mouse asked for; true when the terminal reports clicks.
bool SetUpKeys();

// What a report of the terminal library asks of the backend beyond the
// codes it queues.
enum class Report { Keys, Resized, Suspend };

// Queues the codes of one report of get_wch (`result` its answer, `ch` its
// key). A click's cell is counted from (offsetX, offsetY), where the
// screen's first cell sits in the window.
Report TakeReport(int result, wint_t ch, int offsetX, int offsetY, KeyQueue& pending);
