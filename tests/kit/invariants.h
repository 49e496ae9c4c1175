// invariants.h - what must hold of the game between any two of its operations
#pragma once

#include <string>

// Checks the game state against every rule the game keeps: the tiles placed
// lie where the history says, the deck holds the rest, the 72 faces are the
// 36 pairs twice, the ring is empty, and the score is the sum of the gains
// of the moves made. Returns what broke, or an empty text.
std::string BrokenInvariant();
