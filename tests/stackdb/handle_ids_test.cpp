// The handle-id map: ids count up across its pages, a freed id finds nothing
// and is not handed out again, ids still in use are skipped when the count
// wraps, and pages emptied and filled again answer as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

#include "stackdb/handle_ids.h"

namespace {

uintptr_t Target(uint32_t n) { return uintptr_t(n) * 16 + 8; }

TEST(HandleIdMapTest, IdsCountUpAndFreedIdsFindNothing) {
    HandleIdMap ids;
    for (uint32_t n = 1; n <= 1000; ++n) ASSERT_EQ(ids.Add(Target(n)), n);
    ids.Erase(300);
    ids.Erase(300);   // twice: nothing more happens
    EXPECT_EQ(ids.Find(300), nullptr);
    ASSERT_NE(ids.Find(301), nullptr);
    EXPECT_EQ(*ids.Find(301), Target(301));
    EXPECT_EQ(ids.Find(0), nullptr);
    EXPECT_EQ(ids.Find(1001), nullptr);
    EXPECT_EQ(ids.Find(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(ids.Add(Target(7)), 1001u);   // 300 is not handed out again
}

TEST(HandleIdMapTest, TheCountWrapsPastZeroAndSkipsIdsInUse) {
    HandleIdMap ids;
    ASSERT_EQ(ids.Add(Target(1)), 1u);
    ASSERT_EQ(ids.Add(Target(2)), 2u);
    ids.Erase(2);
    ids.ContinueFrom(0xFFFFFFFEu);
    EXPECT_EQ(ids.Add(Target(3)), 0xFFFFFFFEu);
    EXPECT_EQ(ids.Add(Target(4)), 0xFFFFFFFFu);
    EXPECT_EQ(ids.Add(Target(5)), 2u);   // 0 is never an id, 1 is in use
    EXPECT_EQ(*ids.Find(1), Target(1));
    EXPECT_EQ(*ids.Find(0xFFFFFFFFu), Target(4));
}

// Ids live as a card's records do: a run comes, the oldest go; now and then
// one stays long. The map answers as a std::map given the same edits.
TEST(HandleIdMapTest, AnswersAsAMapWhileRunsOfIdsComeAndGo) {
    HandleIdMap ids;
    std::map<uint32_t, uintptr_t> model;
    std::mt19937 random(3);
    for (int step = 0; step < 40000; ++step) {
        const uint32_t id = ids.Add(Target(uint32_t(step) + 1));
        ASSERT_NE(id, 0u);
        ASSERT_EQ(model.count(id), 0u);
        model[id] = Target(uint32_t(step) + 1);
        // Most ids go a while later; one in fifty stays.
        while (model.size() > 600) {
            auto oldest = model.begin();
            if (random() % 50 == 0 && std::next(oldest) != model.end()) ++oldest;
            ids.Erase(oldest->first);
            model.erase(oldest);
        }
    }
    const uint32_t highest = model.rbegin()->first;
    for (uint32_t id = 1; id <= highest + 300; ++id) {
        auto it = model.find(id);
        const uintptr_t* found = ids.Find(id);
        if (it == model.end()) {
            ASSERT_EQ(found, nullptr) << id;
        } else {
            ASSERT_NE(found, nullptr) << id;
            ASSERT_EQ(*found, it->second) << id;
        }
    }
}

}  // namespace
