/*
 * Tests the memory handles that the other utilities store their data in. A handle has a size, a
 * lock count and a data pointer that must be fetched again after a resize. Memory in use is
 * counted for the whole process and can be limited, which lets tests provoke failed allocations.
 * Block handles, plain blocks and the byte helpers follow at the end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/util/handles.h"

namespace {

TEST(Handles, NewHandleIsClearedAndSized) {
    for (uint32_t size : {0u, 1u, 17u, 4096u}) {
        Handle h = AllocHandle(size);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GetHandleSize(h), size);
        EXPECT_EQ(GetHandleLockCount(h), 0u);
        // Holds for size 0 too: an empty handle still has a data pointer.
        EXPECT_NE(HandleData(h), nullptr);
        auto* bytes = static_cast<uint8_t*>(HandleData(h));
        for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
        FreeHandle(h);
    }
}

struct ResizeCase {
    uint32_t from;
    uint32_t to;
};

TEST(Handles, ResizeKeepsContentsAndClearsNewBytes) {
    // Covers growing, shrinking, both directions from and to empty, no change, and a jump large
    // enough to make moving likely.
    const ResizeCase cases[] = {{8, 32}, {32, 8}, {0, 5}, {5, 0}, {100, 100}, {1, 70000}};
    for (const auto& c : cases) {
        Handle h = AllocHandle(c.from);
        ASSERT_NE(h, nullptr);
        auto* bytes = static_cast<uint8_t*>(HandleData(h));
        // Gives neighbouring bytes different values (1, 8, 15 and so on), so shifted contents
        // would show.
        for (uint32_t i = 0; i < c.from; ++i) bytes[i] = uint8_t(i * 7 + 1);
        ASSERT_TRUE(ResizeHandle(h, c.to));
        EXPECT_EQ(GetHandleSize(h), c.to);
        // Resizing may move the data, so the earlier pointer must not be used any more.
        bytes = static_cast<uint8_t*>(HandleData(h));
        for (uint32_t i = 0; i < c.to; ++i) {
            // For 8 to 32, bytes 0 to 7 keep the pattern and bytes 8 to 31 must be zero.
            uint8_t expected = i < c.from ? uint8_t(i * 7 + 1) : 0;
            ASSERT_EQ(bytes[i], expected) << c.from << "->" << c.to << " byte " << i;
        }
        FreeHandle(h);
    }
}

TEST(Handles, LockCountsNestAndNeverGoBelowZero) {
    Handle h = AllocHandle(4);
    void* p1 = LockHandle(h);
    void* p2 = LockHandle(h);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(p1, HandleData(h));
    EXPECT_EQ(GetHandleLockCount(h), 2u);
    UnlockHandle(h);
    EXPECT_EQ(GetHandleLockCount(h), 1u);
    UnlockHandle(h);
    // One unlock more than there were locks; the count stays at 0 instead of wrapping round.
    UnlockHandle(h);
    EXPECT_EQ(GetHandleLockCount(h), 0u);
    FreeHandle(h);
}

TEST(Handles, DuplicateCopiesBytesIntoAnIndependentHandle) {
    Handle h = AllocHandle(6);
    std::memcpy(HandleData(h), "abcdef", 6);
    // Locks the source so that the count of 0 below proves the lock is not copied.
    LockHandle(h);
    Handle d = DuplicateHandle(h);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d, h);
    EXPECT_EQ(GetHandleSize(d), 6u);
    EXPECT_EQ(GetHandleLockCount(d), 0u);
    EXPECT_EQ(std::memcmp(HandleData(d), "abcdef", 6), 0);
    static_cast<char*>(HandleData(h))[0] = 'X';
    EXPECT_EQ(static_cast<char*>(HandleData(d))[0], 'a');
    EXPECT_EQ(DuplicateHandle(nullptr), nullptr);
    FreeHandle(h);
    FreeHandle(d);
}

TEST(Handles, NullHandlesAreHarmless) {
    FreeHandle(nullptr);
    UnlockHandle(nullptr);
    EXPECT_EQ(LockHandle(nullptr), nullptr);
    EXPECT_EQ(GetHandleSize(nullptr), 0u);
    EXPECT_FALSE(ResizeHandle(nullptr, 4));
}

TEST(Handles, StringHandleHoldsLengthByteAndCharacters) {
    const unsigned char text[] = {3, 'a', 'b', 'c'};
    Handle h = NewStringHandle(text);
    // One length byte and three characters, with no terminating zero.
    ASSERT_EQ(GetHandleSize(h), 4u);
    EXPECT_EQ(std::memcmp(HandleData(h), text, 4), 0);
    FreeHandle(h);
}

TEST(Handles, MemoryLimitMakesAllocationAndGrowthFail) {
    uint64_t base = GetHandleMemoryInUse();
    // The limit is a total, not an allowance, so it is set relative to what is already in use.
    SetHandleMemoryLimit(base + 100);
    Handle h = AllocHandle(60);
    ASSERT_NE(h, nullptr);
    // 60 and 60 would exceed the 100 bytes of room.
    EXPECT_EQ(AllocHandle(60), nullptr);
    std::memcpy(HandleData(h), "keep", 4);
    EXPECT_FALSE(ResizeHandle(h, 200));
    EXPECT_EQ(GetHandleSize(h), 60u);
    EXPECT_EQ(std::memcmp(HandleData(h), "keep", 4), 0);
    EXPECT_EQ(DuplicateHandle(h), nullptr);
    // Fits because only the new size counts: 90 is within 100, although the old 60 and the new 90
    // together would not be.
    EXPECT_TRUE(ResizeHandle(h, 90));
    SetHandleMemoryLimit(0);
    FreeHandle(h);
    // Freeing must return exactly what was counted, or later limits would be off.
    EXPECT_EQ(GetHandleMemoryInUse(), base);
}

TEST(Handles, BlockHandlesShrinkInPlaceButDoNotGrow) {
    Handle h = AllocBlockHandle(16);
    ASSERT_TRUE(IsBlockHandle(h));
    void* where = HandleData(h);
    EXPECT_TRUE(ResizeHandle(h, 8));
    // Pointers into a block handle stay good when it shrinks.
    EXPECT_EQ(HandleData(h), where);
    EXPECT_EQ(GetHandleSize(h), 8u);
    EXPECT_FALSE(ResizeHandle(h, 32));
    FreeBlockHandle(h);
    Handle movable = AllocHandle(0);
    EXPECT_FALSE(IsBlockHandle(movable));
    FreeHandle(movable);
}

TEST(Handles, CopyBytesHandlesOverlapBothWays) {
    char forward[] = "abcdefgh";
    // The source comes first and the target second, the reverse of memcpy. Copying upward byte by
    // byte would read letters already overwritten and give "abababah".
    CopyBytes(forward, forward + 2, 5);
    EXPECT_STREQ(forward, "ababcdeh");
    char backward[] = "abcdefgh";
    // Here the target lies below the source, so the overlap runs the other way.
    CopyBytes(backward + 2, backward, 5);
    EXPECT_STREQ(backward, "cdefgfgh");
    char fill[5] = "wxyz";
    FillBytes(fill, 3, '-');
    EXPECT_STREQ(fill, "---z");
}

TEST(Handles, BlocksAreCleared) {
    auto* block = static_cast<uint8_t*>(AllocBlock(32));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(block[i], 0);
    FreeBlock(block);
}

#if defined(__SANITIZE_ADDRESS__)
// Locking a handle after it was freed is a use of freed memory; the sanitizer
// must stop it rather than let it pass.
TEST(HandlesDeathTest, LockingAFreedHandleIsCaught) {
    // This style runs the test program anew for the child process instead of continuing in a
    // forked copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Handle h = AllocHandle(8);
            FreeHandle(h);
            LockHandle(h);
        },
        "heap-use-after-free");
}
#endif

}  // namespace
