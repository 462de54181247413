/*
 * Checks that RandomUpTo(n) gives whole numbers from 1 to n, or 0 when n is not positive, and that
 * a seed fixes the sequence.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/util/random.h"

namespace {

TEST(Random, ZeroAndNegativeGiveZero) {
    for (int32_t n : {0, -1, -100, INT32_MIN}) EXPECT_EQ(RandomUpTo(n), 0) << n;
}

TEST(Random, StaysInRangeAndReachesEveryValue) {
    // The fixed seed makes the draws repeatable, so the check that 2000 of them reach all n values
    // cannot fail by chance.
    SetRandomSeed(42);
    for (int32_t n : {1, 2, 6, 52}) {
        std::set<int32_t> seen;
        for (int i = 0; i < 2000; ++i) {
            int32_t r = RandomUpTo(n);
            ASSERT_GE(r, 1);
            ASSERT_LE(r, n);
            seen.insert(r);
        }
        EXPECT_EQ(seen.size(), size_t(n)) << n;
    }
    for (int i = 0; i < 100; ++i) {
        int32_t r = RandomUpTo(INT32_MAX);
        ASSERT_GE(r, 1);
    }
}

TEST(Random, SameSeedSameSequence) {
    auto draw = [](uint64_t seed) {
        SetRandomSeed(seed);
        std::vector<int32_t> v;
        for (int i = 0; i < 20; ++i) v.push_back(RandomUpTo(1000000));
        return v;
    };
    EXPECT_EQ(draw(7), draw(7));
    EXPECT_EQ(draw(0), draw(0));
    EXPECT_NE(draw(7), draw(8));
}

}  // namespace
