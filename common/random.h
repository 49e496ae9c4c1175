// random.h - the random source the deal draws from
#pragma once

#include <cstdint>

// The program seeds it from the console's clock at every start of an
// episode; a test seeds it with a number of its own to replay a deal.
void SeedRandom(uint64_t seed);

// The next value of the source, in [0, 1).
double RandomReal();
