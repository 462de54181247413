// Fixed-point arithmetic and the sine table.
#include "graphics/fixed_point.h"

#include <cmath>
#include <cstdlib>

// sin × 10000 for 0 to 90 degrees, rounded up to the next integer; exact
// values (5000 at 30, 10000 at 90) stay as they are.
const int16_t kSineTable[91] = {
    0, 175, 349, 524, 698, 872, 1046, 1219, 1392, 1565,
    1737, 1909, 2080, 2250, 2420, 2589, 2757, 2924, 3091, 3256,
    3421, 3584, 3747, 3908, 4068, 4227, 4384, 4540, 4695, 4849,
    5000, 5151, 5300, 5447, 5592, 5736, 5878, 6019, 6157, 6294,
    6428, 6561, 6692, 6820, 6947, 7072, 7194, 7314, 7432, 7548,
    7661, 7772, 7881, 7987, 8091, 8192, 8291, 8387, 8481, 8572,
    8661, 8747, 8830, 8911, 8988, 9064, 9136, 9206, 9272, 9336,
    9397, 9456, 9511, 9564, 9613, 9660, 9703, 9744, 9782, 9817,
    9849, 9877, 9903, 9926, 9946, 9962, 9976, 9987, 9994, 9999,
    10000,
};

int16_t FixedRound(Fixed x) { return int16_t((x >> 16) + ((x >> 15) & 1)); }

Fixed FixedRatio(int16_t a, int16_t b) {
    // Division by zero saturates by the sign of a, with 0 / 0 on the negative side.
    if (b == 0) return a <= 0 ? Fixed(0x80000001) : Fixed(0x7FFFFFFF);
    return Fixed(int64_t(a) * 65536 / b);
}

// Dividing by 2^30 makes a Fixed times a Fract a Fixed again: 655360 (10.0) times 2^29 (0.5) gives
// 327680 (5.0). The 64-bit product avoids overflow before the division.
int32_t FixedProduct(int32_t a, int32_t b) { return int32_t(int64_t(a) * int64_t(b) / (int64_t(1) << 30)); }

// Takes radians in 16.16 and answers with 30 fraction bits, so 0 gives 1 << 30.
Fract FixedCosine(Fixed x) { return Fract(std::cos(double(x) / 65536.0) * double(1 << 30)); }
Fract FixedSine(Fixed x) { return Fract(std::sin(double(x) / 65536.0) * double(1 << 30)); }

int16_t SineOfDegrees(int16_t degrees) {
    // Widening before negation keeps -32768 valid: 32768 % 360 is 8, giving -1392.
    if (degrees < 0) return int16_t(-SineOfDegrees(int16_t(-int32_t(degrees) % 360)));
    int angle = degrees % 360;
    // Folds onto the table's 0 to 90 degrees: 210 becomes -sin 30, or -5000, and 150 becomes 30.
    if (angle > 180) return int16_t(-SineOfDegrees(int16_t(angle - 180)));
    if (angle > 90) angle = 180 - angle;
    return kSineTable[angle];
}
