// The open-addressed table behind the stack database's id maps, against a
// std::unordered_map given the same puts and erases: ids in sequence and at
// random, keys that share their home slot, a table that grows and shrinks.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "stackdb/flat_table.h"

namespace {

// Checks FlatTable by giving it and a std::unordered_map the same edits, then comparing their
// sizes and looking up each key from 1 to the highest. Absent keys are looked up too, so an entry
// that outlives its erase shows. The parameterised test runs this over several edit patterns, then
// empties the table and uses it again; two smaller tests cover key 0 and pointer keys.
void ExpectSame(const FlatTable<uint32_t, int>& table, const std::unordered_map<uint32_t, int>& model,
                uint32_t highest) {
    ASSERT_EQ(table.Size(), model.size());
    for (uint32_t k = 1; k <= highest; ++k) {
        auto it = model.find(k);
        const int* found = table.Find(k);
        if (it == model.end()) {
            EXPECT_EQ(found, nullptr) << "key " << k;
        } else {
            ASSERT_NE(found, nullptr) << "key " << k;
            EXPECT_EQ(*found, it->second) << "key " << k;
        }
    }
}

struct Pattern {
    const char* name;
    // Read only when sequential is false; the sequential patterns pass 0.
    uint32_t keys;       // keys drawn from 1..keys
    int steps;
    // Must be above 0, as it is the divisor of a remainder.
    int eraseOneIn;      // one step in this many erases
    bool sequential;     // put keys in order, erase the oldest (as handle ids live)
};

class FlatTableTest : public ::testing::TestWithParam<Pattern> {};

TEST_P(FlatTableTest, AnswersAsAMapGivenTheSameEdits) {
    const Pattern& p = GetParam();
    FlatTable<uint32_t, int> table;
    std::unordered_map<uint32_t, int> model;
    // The fixed seed makes a failing step number repeatable.
    std::mt19937 random(11);
    uint32_t next = 1, oldest = 1;
    for (int step = 0; step < p.steps; ++step) {
        const bool erase = int(random() % uint32_t(p.eraseOneIn)) == 0;
        uint32_t key;
        // An erase can come before its put: if the first step erases, key 1 is absent and both
        // sides must report that nothing was removed. Key 1 is then put later and stays until the
        // final emptying.
        if (p.sequential) key = erase ? oldest++ : next++;
        else key = 1 + random() % p.keys;
        if (erase) {
            EXPECT_EQ(table.Erase(key), model.erase(key) == 1) << "step " << step;
        } else {
            table.Put(key, step);
            // The step number is the value, so a put that fails to replace an older value is
            // noticed.
            model[key] = step;
        }
        // Each comparison walks the whole key range, so it runs only every 997 steps. In sequence,
        // next is one past the last key put, which adds a lookup that must miss.
        if (step % 997 == 0) ExpectSame(table, model, p.sequential ? next : p.keys);
    }
    ExpectSame(table, model, p.sequential ? next : p.keys);
    // Emptied, and used again.
    for (const auto& [k, v] : model) EXPECT_TRUE(table.Erase(k));
    // Only the table was erased from, as changing the model would upset the loop over it.
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.Find(1), nullptr);
    table.Put(5, 50);
    ASSERT_NE(table.Find(5), nullptr);
    EXPECT_EQ(*table.Find(5), 50);
}

// The last pattern erases about 750 times in 30000 steps, so some 28500 keys remain and the
// shrinking happens in the final emptying. The names become part of the test names, so they must
// be alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FlatTableTest,
    ::testing::Values(Pattern{"FewKeysManyEdits", 40, 20000, 2, false},
                      Pattern{"ManyKeysMostlyPuts", 50000, 60000, 5, false},
                      Pattern{"HalfErased", 3000, 50000, 2, false},
                      Pattern{"SequentialIdsOldestFirst", 0, 60000, 3, true},
                      Pattern{"SequentialIdsGrowThenShrink", 0, 30000, 40, true}),
    [](const ::testing::TestParamInfo<Pattern>& info) { return std::string(info.param.name); });

TEST(FlatTable, ZeroKeyIsNeverStored) {
    FlatTable<uint32_t, int> table;
    // A put with key 0 is dropped without an error; the size shows it.
    table.Put(0, 1);
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.Find(0), nullptr);
    EXPECT_FALSE(table.Erase(0));
}

TEST(FlatTable, PutReplacesAndPointerKeysWork) {
    // Sized once and never grown, so the addresses used as keys stay valid.
    std::vector<int> objects(100);
    FlatTable<int*, uint32_t> table;
    for (size_t i = 0; i < objects.size(); ++i) table.Put(&objects[i], uint32_t(i));
    table.Put(&objects[7], 700);
    // The second put for element 7 replaces its value, so the size stays 100.
    EXPECT_EQ(table.Size(), objects.size());
    EXPECT_EQ(*table.Find(&objects[7]), 700u);
    for (size_t i = 0; i < objects.size(); i += 2) EXPECT_TRUE(table.Erase(&objects[i]));
    for (size_t i = 0; i < objects.size(); ++i) {
        // Odd elements must still be found after their neighbours are erased: in an open-addressed
        // table, a careless erase can cut off keys placed further along.
        if (i % 2 == 0) EXPECT_EQ(table.Find(&objects[i]), nullptr);
        else ASSERT_NE(table.Find(&objects[i]), nullptr);
    }
    EXPECT_EQ(*table.Find(&objects[9]), 9u);
}

}  // namespace
