#include "platform/util/random.h"

namespace {

// SplitMix64: tiny state, good spread, and any seed (including 0) is fine.
uint64_t state = 0x853C49E6748FEA9BULL;

uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

void SetRandomSeed(uint64_t seed) { state = seed; }

int32_t RandomUpTo(int32_t n) {
    if (n <= 0) return 0;
    // Draws above the last whole multiple of n are thrown back so that every
    // result is equally likely.
    uint64_t range = uint64_t(n);
    uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    uint64_t draw;
    do {
        draw = Next();
    } while (draw >= limit);
    return int32_t(draw % range) + 1;
}
