// bot.h - a restless player who plays whole games on the memory backend
#pragma once

#include <cstdint>
#include <string>

#include "kit/memory_backend.h"

struct BotReport {
  int Games = 0;       // games played to the game-over box
  long Keys = 0;       // key presses made
  std::string Broken;  // the first broken invariant, with the key it followed
};

// Plays `games` complete games from the program entry on, in the current
// folder, with random legal and illegal placements, takebacks, new games,
// and every dialog opened and closed; checks the game's invariants at every
// key. The same seed plays the same games.
BotReport PlayRandomGames(MemoryBackend& keys, int games, uint32_t seed);
