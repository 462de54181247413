// Random numbers for scripts ("random", "any card"): a small deterministic
// generator, so that a run can be repeated from its seed.
#pragma once
#include <cstdint>

// A number from 1 to n, each equally likely; 0 when n is 0 or negative.
int32_t RandomUpTo(int32_t n);
// Restarts the sequence; the same seed gives the same numbers.
void SetRandomSeed(uint64_t seed);
// The library seeds from the clock at start-up (InitUtilityLibrary); before
// that, and after SetRandomSeed, the sequence is fixed by the seed.
