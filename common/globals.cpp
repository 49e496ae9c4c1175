// globals.cpp - every global of common/, one a line
#include "common/globals.h"

#include "common/flags.h"

ProgramFlags Flags;    // the flags of the whole run
uint64_t RandomState;  // where the random source stands; SeedRandom sets it

void ResetCommonGlobals() {
  Flags = {};
  RandomState = 0;
}
