// main.cpp - the game on the player's terminal
#include <cstdio>

#include "app/exit_handler.h"
#include "app/program.h"
#include "screen/console.h"
#include "screen/terminal.h"

int main() {
  UseBackend(&TheTerminal());
  const int status = ProgramEntry();
  if (ExitNote[0] != '\0') std::fprintf(stderr, "%s\n", ExitNote);
  return status;
}
