// random.cpp - the random source the deal draws from
#include "common/random.h"

#include "common/globals.h"

namespace {

uint64_t NextRandom() {
  // splitmix64: a small, well-mixed generator whose sequence is the same on
  // every machine, so a seeded deal can be replayed.
  uint64_t z = (RandomState += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

void SeedRandom(uint64_t seed) {
  RandomState = seed;
}

double RandomReal() {
  return static_cast<double>(NextRandom() >> 11) * 0x1.0p-53;
}
