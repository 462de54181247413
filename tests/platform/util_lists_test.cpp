/*
 * Checks lists, growable arrays and the sort, which copy elements of a fixed size in and out by
 * pointer. Lists are compared through their values after a series of inserts and deletes, arrays
 * also through their capacity after each append. Positions start at 0, and a failed search or
 * append answers kNoIndex. The sort calls back into a comparison that counts its calls through the
 * context pointer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/util/handles.h"
#include "platform/util/lists.h"

namespace {

std::vector<int32_t> ListValues(ListHandle list) {
    std::vector<int32_t> values;
    for (int32_t i = 0; i < GetListCount(list); ++i) {
        int32_t v = 0;
        EXPECT_TRUE(GetListEntry(list, i, &v));
        values.push_back(v);
    }
    return values;
}

TEST(Lists, InsertAtPositionsAndGrow) {
    ListHandle list = NewList(sizeof(int32_t), 1);
    ASSERT_NE(list, nullptr);
    struct Step {
        int32_t index;
        int32_t value;
        int32_t answered;
    };
    // Index -1 and an index beyond the end both append, and the answer is the position really
    // used. After four steps the list is 5, 10, 20, 30; index 99 then puts 40 at 4, and inserting
    // 35 at 4 moves it to 5.
    const Step steps[] = {{-1, 10, 0}, {-1, 30, 1}, {1, 20, 1}, {0, 5, 0}, {99, 40, 4}, {4, 35, 4}};
    for (const auto& s : steps) EXPECT_EQ(InsertListEntry(list, s.index, &s.value), s.answered);
    EXPECT_EQ(ListValues(list), (std::vector<int32_t>{5, 10, 20, 30, 35, 40}));
    int32_t probe = 30;
    EXPECT_EQ(FindListEntry(list, &probe), 3);
    probe = 31;
    EXPECT_EQ(FindListEntry(list, &probe), kNoIndex);
    EXPECT_TRUE(DeleteListEntry(list, 0));
    // Five entries are left after the first delete, so the last valid index is 4.
    EXPECT_FALSE(DeleteListEntry(list, 5));
    EXPECT_FALSE(DeleteListEntry(list, -1));
    int32_t v = 0;
    EXPECT_FALSE(GetListEntry(list, 5, &v));
    EXPECT_FALSE(GetListEntry(list, -1, &v));
    int32_t changed = 99;
    EXPECT_TRUE(SetListEntry(list, 0, &changed));
    EXPECT_EQ(ListValues(list), (std::vector<int32_t>{99, 20, 30, 35, 40}));
    ClearList(list);
    EXPECT_EQ(GetListCount(list), 0);
    FreeList(list);
    // Freeing a null list must do nothing.
    FreeList(nullptr);
}

TEST(Arrays, GrowByTheGivenStep) {
    struct Case {
        uint32_t initial;
        uint32_t growth;
        std::vector<uint32_t> capacities;   // after each of 6 appends
    };
    // Capacity changes only when an append finds no room. With 2 and step 3, the third append
    // makes it 5 and the sixth 8.
    const Case cases[] = {
        {1, 1, {1, 2, 3, 4, 5, 6}},
        {2, 3, {2, 2, 5, 5, 5, 8}},
        {0, 0, {1, 2, 4, 4, 8, 8}},   // growth 0 doubles
        {10, 1, {10, 10, 10, 10, 10, 10}},
    };
    for (const auto& c : cases) {
        ArrayHandle a = NewArray(8, c.initial, c.growth);
        ASSERT_NE(a, nullptr);
        for (int i = 0; i < 6; ++i) {
            // Fills all eight bytes with the same repeated digit, so an element copied only in
            // part would not compare equal.
            uint64_t element = 0x1111111111111111ull * uint64_t(i + 1);
            EXPECT_EQ(AppendArrayElement(a, &element), i);
            EXPECT_EQ(GetArrayCapacity(a), c.capacities[size_t(i)]) << "append " << i;
        }
        for (int i = 0; i < 6; ++i) {
            uint64_t element = 0;
            ASSERT_TRUE(GetArrayElement(a, i, &element));
            EXPECT_EQ(element, 0x1111111111111111ull * uint64_t(i + 1));
        }
        uint32_t room = GetArrayCapacity(a);
        ClearArray(a);
        EXPECT_EQ(GetArrayCount(a), 0);
        // Clearing drops the elements but keeps the room for reuse.
        EXPECT_EQ(GetArrayCapacity(a), room);
        FreeArray(a);
    }
}

TEST(Arrays, InsertRemoveAndPointers) {
    ArrayHandle a = NewArray(sizeof(int16_t), 2, 2);
    for (int16_t v : {1, 2, 4}) AppendArrayElement(a, &v);
    int16_t three = 3;
    // Goes before the 4, giving 1, 2, 3, 4; removing index 0 next leaves three elements.
    EXPECT_EQ(InsertArrayElement(a, 2, &three), 2);
    EXPECT_TRUE(RemoveArrayElement(a, 0));
    EXPECT_FALSE(RemoveArrayElement(a, 3));
    ASSERT_EQ(GetArrayCount(a), 3);
    // Elements lie one after another, so a pointer to the first reaches the rest.
    auto* p = static_cast<int16_t*>(GetArrayElementPointer(a, 0));
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(p[1], 3);
    EXPECT_EQ(p[2], 4);
    EXPECT_EQ(GetArrayElementPointer(a, 3), nullptr);
    EXPECT_EQ(GetArrayElementSize(a), 2u);
    FreeArray(a);
    // An element size of zero is refused.
    EXPECT_EQ(NewArray(0, 1, 1), nullptr);
}

TEST(Arrays, FailedGrowthLeavesTheArrayUnchanged) {
    ArrayHandle a = NewArray(1000, 1, 1);
    uint8_t element[1000] = {7};
    EXPECT_EQ(AppendArrayElement(a, element), 0);
    // Growth needs room for another 1000 bytes, and 10 are allowed.
    SetHandleMemoryLimit(GetHandleMemoryInUse() + 10);
    EXPECT_EQ(AppendArrayElement(a, element), kNoIndex);
    SetHandleMemoryLimit(0);
    EXPECT_EQ(GetArrayCount(a), 1);
    // The capacity must not be raised before the memory is really there.
    EXPECT_EQ(GetArrayCapacity(a), 1u);
    FreeArray(a);
}

struct Keyed {
    int32_t key;
    int32_t order;
};

int CompareKeys(const void* a, const void* b, void* context) {
    // The context must point to an int; the count shows whether the sort compared anything.
    ++*static_cast<int*>(context);
    int32_t x = static_cast<const Keyed*>(a)->key;
    int32_t y = static_cast<const Keyed*>(b)->key;
    // Gives -1, 0 or 1 without subtracting the keys, which could overflow: 3 against 1 is 1 - 0 =
    // 1.
    return (x > y) - (x < y);
}

// The sort is stable: equal keys keep the order in which they were added.
TEST(Arrays, SortIsStable) {
    // The second number is the position in the input, which makes equal keys distinguishable after
    // sorting.
    const Keyed input[] = {{3, 0}, {1, 1}, {2, 2}, {1, 3}, {3, 4}, {2, 5}, {1, 6}};
    ArrayHandle a = NewArray(sizeof(Keyed), 0, 0);
    for (const auto& k : input) AppendArrayElement(a, &k);
    int calls = 0;
    ASSERT_TRUE(SortArray(a, CompareKeys, &calls));
    EXPECT_GT(calls, 0);
    const Keyed expected[] = {{1, 1}, {1, 3}, {1, 6}, {2, 2}, {2, 5}, {3, 0}, {3, 4}};
    for (int i = 0; i < 7; ++i) {
        Keyed k{};
        GetArrayElement(a, i, &k);
        EXPECT_EQ(k.key, expected[i].key) << i;
        EXPECT_EQ(k.order, expected[i].order) << i;
    }
    FreeArray(a);
}

TEST(Arrays, SortOfFewElements) {
    int calls = 0;
    Keyed one{5, 0};
    // None or one element is already sorted: the call succeeds without comparing, even with a null
    // pointer when the count is 0.
    EXPECT_TRUE(SortElements(&one, 1, sizeof one, CompareKeys, &calls));
    EXPECT_TRUE(SortElements(nullptr, 0, sizeof one, CompareKeys, &calls));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(SortArray(nullptr, CompareKeys, &calls));
}

}  // namespace
