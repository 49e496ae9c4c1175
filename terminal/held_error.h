// held_error.h - the error output held back while the game owns the screen
#pragma once

// Whatever a library prints to the error output while the game owns the
// screen would scribble over it: from HoldStandardError on it goes to a
// temporary file, and ReleaseStandardError shows it once the game's screen
// is gone. Releasing without holding does nothing.
void HoldStandardError();
void ReleaseStandardError();
