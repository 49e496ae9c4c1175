// walk.h - the key presses that take the board cursor to a cell
#pragma once

#include <cstdint>

#include "kit/memory_backend.h"

// Types the Right presses and then the Down presses that walk the cursor
// frame from its cell to (column, row), round the board's edges where that
// is the way; returns how many presses that took.
int TypeWalkTo(MemoryBackend& keys, int16_t column, int16_t row);
