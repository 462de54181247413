/*
 * Checks the order, amounts and results of a memory release pass with fake releasers that log what
 * they were asked for. CompactMemory goes through the level 1 releasers, then level 2, handing on
 * the amount still wanted until enough is freed. The registry, the log and the handle limit are
 * global, so the fixture resets them around each test, and the tight limit keeps spare room from
 * meeting a request by itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/util/handles.h"
#include "platform/util/memory_release.h"

namespace {

std::vector<std::string> calls;
// SetUp does not reset this, so a test that compacts through CacheReleaser sets it first.
uint32_t cacheBytes = 0;

uint32_t CacheReleaser(uint32_t wanted) {
    calls.push_back("cache " + std::to_string(wanted));
    // A request for 0 or for more than is held gives up everything: with 300 held and 400 wanted
    // it returns 300 and leaves 0.
    uint32_t freed = wanted == 0 || wanted > cacheBytes ? cacheBytes : wanted;
    cacheBytes -= freed;
    return freed;
}

uint32_t PixelReleaser(uint32_t wanted) {
    calls.push_back("pixels " + std::to_string(wanted));
    // Below 100 it answers with the special value instead of a byte count, which lets a test cover
    // both kinds of answer.
    return wanted >= 100 ? 100 : kReleasedAll;
}

uint32_t NothingReleaser(uint32_t wanted) {
    calls.push_back("nothing " + std::to_string(wanted));
    return 0;
}

class MemoryReleaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearMemoryReleasers();
        calls.clear();
        // With a limit the room left is known exactly: none beyond what is used.
        SetHandleMemoryLimit(GetHandleMemoryInUse() + 1);
    }
    void TearDown() override {
        SetHandleMemoryLimit(0);
        ClearMemoryReleasers();
    }
};

TEST_F(MemoryReleaseTest, SlotsAnswerEmptyAndPastLast) {
    EXPECT_TRUE(RegisterMemoryReleaser(CacheReleaser, 1));
    EXPECT_TRUE(RegisterMemoryReleaser(PixelReleaser, 2));
    EXPECT_TRUE(RegisterMemoryReleaser(NothingReleaser, 2));
    EXPECT_TRUE(RegisterMemoryReleaser(PixelReleaser, 2));   // kept once
    EXPECT_FALSE(RegisterMemoryReleaser(CacheReleaser, 3));
    EXPECT_FALSE(RegisterMemoryReleaser(nullptr, 1));
    EXPECT_EQ(GetMemoryReleaser(0, 1), CacheReleaser);
    // Slots count from 0 within a level, so one releaser at level 1 puts index 1 past the end.
    EXPECT_EQ(GetMemoryReleaser(1, 1), kPastLastReleaser);
    EXPECT_EQ(GetMemoryReleaser(0, 2), PixelReleaser);
    EXPECT_EQ(GetMemoryReleaser(1, 2), NothingReleaser);
    EXPECT_EQ(GetMemoryReleaser(2, 2), kPastLastReleaser);
    EXPECT_EQ(GetMemoryReleaser(-1, 2), kPastLastReleaser);
    EXPECT_EQ(GetMemoryReleaser(0, 0), kPastLastReleaser);
    EXPECT_TRUE(UnregisterMemoryReleaser(PixelReleaser, 2));
    EXPECT_FALSE(UnregisterMemoryReleaser(PixelReleaser, 2));
    // Unregistering leaves a hole and does not shift later slots, so a walk must step over null
    // and stop only at kPastLastReleaser.
    EXPECT_EQ(GetMemoryReleaser(0, 2), nullptr);   // an empty slot
    EXPECT_EQ(GetMemoryReleaser(1, 2), NothingReleaser);
    EXPECT_TRUE(RegisterMemoryReleaser(PixelReleaser, 2));
    EXPECT_EQ(GetMemoryReleaser(0, 2), PixelReleaser);   // the empty slot is used again
}

TEST_F(MemoryReleaseTest, CompactAsksLevelOneThenLevelTwoForWhatIsStillWanted) {
    RegisterMemoryReleaser(PixelReleaser, 2);
    RegisterMemoryReleaser(NothingReleaser, 1);
    RegisterMemoryReleaser(CacheReleaser, 1);
    cacheBytes = 300;
    // The level decides the order, not the time of registration: PixelReleaser came first but runs
    // last. The cache frees 300 of 400, and the pixels supply the other 100.
    EXPECT_TRUE(CompactMemory(400));
    EXPECT_EQ(calls, (std::vector<std::string>{"nothing 400", "cache 400", "pixels 100"}));
    EXPECT_EQ(cacheBytes, 0u);
    // A releaser that freed everything still wanted ends the pass.
    calls.clear();
    cacheBytes = 380;
    EXPECT_TRUE(CompactMemory(450));
    EXPECT_EQ(calls, (std::vector<std::string>{"nothing 450", "cache 450", "pixels 70"}));
}

TEST_F(MemoryReleaseTest, CompactStopsOnceEnoughWasFreed) {
    RegisterMemoryReleaser(CacheReleaser, 1);
    RegisterMemoryReleaser(PixelReleaser, 2);
    cacheBytes = 1000;
    EXPECT_TRUE(CompactMemory(200));
    EXPECT_EQ(calls, (std::vector<std::string>{"cache 200"}));
    EXPECT_EQ(cacheBytes, 800u);
}

TEST_F(MemoryReleaseTest, CompactFailsWhenTooLittleCanBeFreed) {
    RegisterMemoryReleaser(CacheReleaser, 1);
    RegisterMemoryReleaser(NothingReleaser, 2);
    cacheBytes = 50;
    EXPECT_FALSE(CompactMemory(500));
    EXPECT_EQ(calls, (std::vector<std::string>{"cache 500", "nothing 450"}));
}

TEST_F(MemoryReleaseTest, RoomUnderTheLimitCountsAsFree) {
    SetHandleMemoryLimit(GetHandleMemoryInUse() + 10000);
    RegisterMemoryReleaser(NothingReleaser, 1);
    // The 10000 bytes of room cover 5000 though the releaser frees nothing; 20000 is beyond them.
    EXPECT_TRUE(CompactMemory(5000));
    EXPECT_FALSE(CompactMemory(20000));
}

uint32_t ReentrantReleaser(uint32_t) {
    calls.push_back(CompactMemory(10) ? "inner true" : "inner false");
    return 0;
}

TEST_F(MemoryReleaseTest, CompactFromInsideAReleaserAnswersFalse) {
    RegisterMemoryReleaser(ReentrantReleaser, 1);
    EXPECT_FALSE(CompactMemory(10));
    // A single entry shows that the inner call returned without running the releaser again.
    EXPECT_EQ(calls, (std::vector<std::string>{"inner false"}));
}

TEST_F(MemoryReleaseTest, EachCompactIsANewPass) {
    uint32_t before = GetPurgePassNumber();
    CompactMemory(0);
    EXPECT_EQ(GetPurgePassNumber(), before + 1);
    PreparePurgePass();
    EXPECT_EQ(GetPurgePassNumber(), before + 2);
}

}  // namespace
