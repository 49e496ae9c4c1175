// globals.cpp - every global of app/, one a line
#include "app/globals.h"

#include "app/command_line.h"
#include "app/exit_handler.h"

char ExitNote[ExitNoteSize];     // the line printed once the terminal is restored, or ""
bool SharedTableChosen = false;  // --shared or TESSARIN_SHARED asked for the shared table

void ResetAppGlobals() {
  ExitNote[0] = '\0';
  SharedTableChosen = false;
}
