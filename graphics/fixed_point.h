// 16.16 and 2.30 fixed-point helpers and the table sine of whole degrees.
#pragma once
#include <cstdint>

using Fixed = int32_t;   // 16.16
using Fract = int32_t;   // 2.30

// High half plus bit 15: halves round up.
int16_t FixedRound(Fixed x);
// a / b as 16.16, truncated; b = 0 saturates: 0x7FFFFFFF for a > 0, else 0x80000001.
Fixed FixedRatio(int16_t a, int16_t b);
// a × b / 2^30, truncated.
int32_t FixedProduct(int32_t a, int32_t b);
// The cosine and sine of x / 65536 radians as 2.30 fractions, truncated.
Fract FixedCosine(Fixed x);
Fract FixedSine(Fixed x);
// sin × 10000 from a 91-entry table of the first quadrant.
int16_t SineOfDegrees(int16_t degrees);
// The table: sin × 10000 rounded up, for 0 to 90 degrees.
extern const int16_t kSineTable[91];
