// web_backend.h - the console on a browser page, for the WebAssembly build
#pragma once

#include "screen/backend.h"

// The one web backend of the program. Its page (web/page.js) draws the
// screen image on a canvas, queues the keys and clicks and plays the tones.
ConsoleBackend& TheWebBackend();

// Waits for any key or click on the page and drops it: the "play again"
// prompt after the game has ended.
void WaitForAnyKey();
