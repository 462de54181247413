/*
 * Checks the free heap and stack figures and the platform names. The heap figure is steered by a
 * handle memory limit, the stack figure by recursion.
 */
#include <gtest/gtest.h>

#include "platform/util/handles.h"
#include "platform/util/system_info.h"

namespace {

TEST(SystemInfo, HeapSpaceFollowsTheHandleLimit) {
    SetHandleMemoryLimit(GetHandleMemoryInUse() + 5000);
    EXPECT_EQ(GetFreeHeapSpace(), 5000);
    Handle h = AllocHandle(1000);
    EXPECT_EQ(GetFreeHeapSpace(), 4000);
    FreeHandle(h);
    // With the limit at 0 the free space still reads above zero, so 0 does not mean a full heap.
    SetHandleMemoryLimit(0);
    EXPECT_GT(GetFreeHeapSpace(), 0);
}

int32_t DeeperStackSpace(int depth) {
    // The volatile write keeps this 4096-byte buffer in use. At depth 0 pad[0] is 0, so adding it
    // leaves the figure unchanged.
    volatile char pad[4096];
    pad[0] = char(depth);
    return depth == 0 ? GetFreeStackSpace() + pad[0] : DeeperStackSpace(depth - 1);
}

TEST(SystemInfo, StackSpaceShrinksWithDepth) {
    int32_t here = GetFreeStackSpace();
    ASSERT_GT(here, 0);
    EXPECT_LT(DeeperStackSpace(4), here);
}

TEST(SystemInfo, PlatformNamesAreNotEmpty) {
    unsigned char first[256], second[256], detail[256];
    GetPlatformNames(first, second);
    GetPlatformDetail(detail);
    EXPECT_GT(first[0], 0);
    EXPECT_GT(second[0], 0);
    EXPECT_GT(detail[0], 0);
}

}  // namespace
