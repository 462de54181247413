// Free-space extents: merging, best fit, the largest-extent fields, capacity
// steps and the placement thresholds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "stackdb/block_record.h"

#include "stackdb/free_extents.h"

namespace {

using Extents = std::vector<FreeExtent>;

// A list holding the extents, entered in the order given.
std::vector<uint8_t> ListOf(const Extents& extents) {
    std::vector<uint8_t> payload;
    FreeExtentList::Initialise(payload);
    FreeExtentList list(payload);
    for (const FreeExtent& e : extents) EXPECT_TRUE(list.Enter(e));
    return payload;
}

TEST(FreeExtents, NewListLayout) {
    std::vector<uint8_t> payload;
    FreeExtentList::Initialise(payload);
    EXPECT_EQ(payload.size(), 16u + 8u * 64u);   // record size 48 + 8 x capacity with the 32 bytes before
    FreeExtentList list(payload);
    EXPECT_EQ(list.Capacity(), 64u);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.StoredLength(), 28u);
    EXPECT_TRUE(FreeExtentList::IsWellFormed(payload));
}

TEST(FreeExtents, EnteringMergesWithOneNeighbour) {
    struct Case {
        const char* name;
        Extents before;
        FreeExtent run;
        Extents after;
    };
    const Case cases[] = {
        {"joins the extent that ends where it begins", {{64, 960}}, {64, 1024}, {{128, 960}}},
        {"joins the extent that begins where it ends", {{32, 1088}}, {64, 1024}, {{96, 1024}}},
        {"prefers the lower neighbour, the upper stays", {{64, 960}, {32, 1088}}, {64, 1024},
         {{32, 1088}, {128, 960}}},
        {"no neighbour: inserted by size", {{32, 0}, {256, 5000}}, {64, 1024}, {{32, 0}, {64, 1024}, {256, 5000}}},
        {"goes before extents of equal size", {{64, 0}, {64, 200}}, {64, 1024}, {{64, 1024}, {64, 200}, {64, 0}}},
        {"a grown extent moves past smaller ones only", {{32, 992}, {64, 3000}, {96, 5000}}, {64, 1024},
         {{64, 3000}, {96, 992}, {96, 5000}}},
        {"nothing to enter", {{32, 0}}, {0, 1024}, {{32, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> payload = ListOf(c.before);
        FreeExtentList list(payload);
        EXPECT_TRUE(list.Enter(c.run));
        EXPECT_EQ(list.Extents(), c.after);
    }
}

TEST(FreeExtents, LargestFollowsTheGreatestExtent) {
    std::vector<uint8_t> payload = ListOf({{64, 960}});
    FreeExtentList list(payload);
    EXPECT_EQ(list.LargestSize(), 64u);
    EXPECT_EQ(list.LargestOffset(), 960u);
    EXPECT_TRUE(list.Enter({64, 1024}));                 // grown past the recorded largest
    EXPECT_EQ(list.LargestSize(), 128u);
    EXPECT_EQ(list.LargestOffset(), 960u);
    EXPECT_TRUE(list.Enter({128, 5000}));                // equal: the record stays
    EXPECT_EQ(list.LargestOffset(), 960u);
    EXPECT_TRUE(list.Enter({32, 9000}));
    FreeExtent taken{};
    EXPECT_TRUE(list.Take(100, &taken));                 // the first 128 in list order
    EXPECT_EQ(taken, (FreeExtent{128, 5000}));
    EXPECT_EQ(list.LargestOffset(), 960u);               // not the recorded one: unchanged
    EXPECT_TRUE(list.Take(100, &taken));
    EXPECT_EQ(taken, (FreeExtent{128, 960}));
    EXPECT_EQ(list.LargestSize(), 32u);                  // recomputed
    EXPECT_EQ(list.LargestOffset(), 9000u);
    EXPECT_TRUE(list.Take(1, &taken));
    EXPECT_EQ(list.LargestSize(), 0u);
    EXPECT_EQ(list.LargestOffset(), 0u);
}

TEST(FreeExtents, BestFit) {
    struct Case {
        uint32_t wanted;
        bool found;
        FreeExtent taken;
        Extents left;
    };
    const Extents start = {{32, 100}, {96, 200}, {256, 300}};
    const Case cases[] = {
        {64, true, {96, 200}, {{32, 100}, {256, 300}}},
        {32, true, {32, 100}, {{96, 200}, {256, 300}}},
        {96, true, {96, 200}, {{32, 100}, {256, 300}}},
        {97, true, {256, 300}, {{32, 100}, {96, 200}}},
        {257, false, {}, {{32, 100}, {96, 200}, {256, 300}}},   // larger than all: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        std::vector<uint8_t> payload = ListOf(start);
        std::vector<uint8_t> before = payload;
        FreeExtentList list(payload);
        FreeExtent taken{};
        EXPECT_EQ(list.Take(c.wanted, &taken), c.found);
        if (c.found) {
            EXPECT_EQ(taken, c.taken);
        } else {
            EXPECT_EQ(payload, before);
        }
        EXPECT_EQ(list.Extents(), c.left);
    }
}

TEST(FreeExtents, CapacityGrowsAndShrinksBy32) {
    std::vector<uint8_t> payload;
    FreeExtentList::Initialise(payload);
    FreeExtentList list(payload);
    // Runs that never touch: 64 fill the list, the 65th raises the capacity.
    for (uint32_t i = 0; i < 64; ++i) EXPECT_TRUE(list.Enter({32, 1000 + 100 * i}));
    EXPECT_EQ(list.Capacity(), 64u);
    EXPECT_TRUE(list.Enter({32, 90000}));
    EXPECT_EQ(list.Capacity(), 96u);
    EXPECT_EQ(list.Count(), 65u);
    EXPECT_EQ(payload.size(), 16u + 8u * 96u);
    FreeExtent taken{};
    // Down to 64 extents nothing shrinks (64 is not below 96 - 32).
    EXPECT_TRUE(list.Take(32, &taken));
    EXPECT_EQ(list.Capacity(), 96u);
    EXPECT_TRUE(list.Take(32, &taken));   // 63 < 64: back to 64 slots
    EXPECT_EQ(list.Capacity(), 64u);
    EXPECT_EQ(list.Count(), 63u);
    EXPECT_EQ(payload.size(), 16u + 8u * 64u);
    // A list of 64 slots never shrinks.
    while (list.Count() > 0) EXPECT_TRUE(list.Take(32, &taken));
    EXPECT_EQ(list.Capacity(), 64u);
}

TEST(FreeExtents, KnownBytes) {
    std::vector<uint8_t> payload = ListOf({{0x40, 0x3C0}, {0x20, 0x1000}});
    FreeExtentList list(payload);
    const std::vector<uint8_t> head = {
        64, 0, 0, 0,   2, 0, 0, 0,   0x40, 0, 0, 0,   0xC0, 3, 0, 0,    // capacity, count, largest
        0x20, 0, 0, 0, 0, 0x10, 0, 0,   0x40, 0, 0, 0, 0xC0, 3, 0, 0,   // extents by size
    };
    EXPECT_EQ(std::vector<uint8_t>(payload.begin(), payload.begin() + 32), head);
    EXPECT_EQ(list.StoredLength(), 44u);
    EXPECT_EQ(list.TotalSize(), 0x60u);
}

TEST(FreeExtents, DamagedListsAreRecognised) {
    std::vector<uint8_t> payload;
    FreeExtentList::Initialise(payload, 4);
    EXPECT_TRUE(FreeExtentList::IsWellFormed(payload));
    payload[kFreeListCountField] = 5;   // more extents than slots
    EXPECT_FALSE(FreeExtentList::IsWellFormed(payload));
    payload[kFreeListCountField] = 0;
    payload[kFreeListCapacityField] = 5;   // more slots than bytes
    EXPECT_FALSE(FreeExtentList::IsWellFormed(payload));
    std::vector<uint8_t> shortPayload(15, 0);
    EXPECT_FALSE(FreeExtentList::IsWellFormed(shortPayload));
}

TEST(FreeExtents, PlacementThresholds) {
    struct Space {
        uint32_t used;
        uint32_t space;
    };
    const Space spaces[] = {{0, 32}, {1, 32}, {32, 32}, {33, 64}, {200, 224}, {230, 256}, {100, 128}};
    for (const Space& s : spaces) EXPECT_EQ(BlockSpaceNeeded(s.used), s.space) << s.used;

    struct Rule {
        uint32_t need;
        uint32_t space;   // present space, or the free extent found
        bool encoded;
        bool staysInPlace;
        bool takesWholeExtent;
    };
    const Rule rules[] = {
        {256, 224, false, false, false},   // a block that grew moves
        {128, 224, false, true, true},     // shrank by 96: stays
        {256, 512, false, false, false},   // a gap of 256 is above 128: moves
        {384, 512, false, true, false},    // 128 over: stays; an extent 128 over is split
        {64, 256, false, false, false},    // the extent gives back 192
        {96, 160, false, true, true},      // 64 over: the block takes all of it
        {96, 223, false, true, true},
        {96, 128, true, false, false},     // encoded: 32 over is too much for both
        {96, 127, true, true, true},       // 31 over
        {128, 128, true, true, true},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(testing::Message() << r.need << " in " << r.space << (r.encoded ? " encoded" : ""));
        EXPECT_EQ(StaysInPlace(r.need, r.space, r.encoded), r.staysInPlace);
        EXPECT_EQ(TakesWholeExtent(r.need, r.space, r.encoded), r.takesWholeExtent);
    }
}

TEST(FreeExtents, PendingReleases) {
    PendingReleases pending;
    pending.Begin();
    EXPECT_TRUE(pending.Empty());
    EXPECT_TRUE(pending.Add({64, 1024}));
    EXPECT_TRUE(pending.Add({0, 2048}));
    EXPECT_EQ(pending.Items(), (Extents{{64, 1024}, {0, 2048}}));
    pending.Begin();
    EXPECT_TRUE(pending.Empty());
}

// The rules written out plainly, step by step, to check the list against.
struct ReferenceList {
    std::vector<FreeExtent> extents;
    uint32_t capacity = 64;
    FreeExtent largest{0, 0};

    void Enter(FreeExtent run) {
        if (run.size == 0) return;
        int grown = -1;
        for (size_t i = 0; i < extents.size() && grown < 0; ++i) {
            if (extents[i].offset + extents[i].size == run.offset) {
                extents[i].size += run.size;
                grown = int(i);
            }
        }
        for (size_t i = 0; i < extents.size() && grown < 0; ++i) {
            if (run.offset + run.size == extents[i].offset) {
                extents[i] = FreeExtent{extents[i].size + run.size, run.offset};
                grown = int(i);
            }
        }
        if (grown >= 0) {
            size_t at = size_t(grown);
            if (extents[at].size > largest.size) largest = extents[at];
            while (at + 1 < extents.size() && extents[at + 1].size < extents[at].size) {
                std::swap(extents[at], extents[at + 1]);
                ++at;
            }
            return;
        }
        if (extents.size() == capacity) capacity += 32;
        size_t index = 0;
        while (index < extents.size() && extents[index].size < run.size) ++index;
        extents.insert(extents.begin() + ptrdiff_t(index), run);
        if (run.size > largest.size) largest = run;
    }
    bool Take(uint32_t size, FreeExtent* taken) {
        size_t index = 0;
        while (index < extents.size() && extents[index].size < size) ++index;
        if (index == extents.size()) return false;
        *taken = extents[index];
        extents.erase(extents.begin() + ptrdiff_t(index));
        if (*taken == largest) {
            largest = FreeExtent{0, 0};
            for (const FreeExtent& e : extents) {
                if (e.size > largest.size) largest = e;
            }
        }
        if (capacity >= 65 && extents.size() < capacity - 32) capacity -= 32;
        return true;
    }
};

// The same work on a list scanned in its slots, on one held in tables and on
// the rules written out: the three agree step by step, and the tables' slots,
// once stored, are the scanned list's bytes. `apart` keeps the runs from
// overlapping (the tables then stay in use); otherwise runs overlap and share
// ends, and the tables hand the list back to its slots.
void RandomWork(uint32_t seed, bool apart) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::vector<uint8_t> payload;
    FreeExtentList::Initialise(payload);
    FreeExtentList list(payload);
    std::vector<uint8_t> heldPayload = payload;
    FreeExtentTables tables;
    ASSERT_TRUE(tables.Use(heldPayload));
    FreeExtentList held(heldPayload, &tables);
    ReferenceList reference;
    // Apart: the grid's units are handed out once each, so runs meet but never overlap.
    std::vector<uint32_t> units(400);
    for (uint32_t i = 0; i < units.size(); ++i) units[i] = i;
    std::shuffle(units.begin(), units.end(), random);
    size_t nextUnit = 0;
    for (int step = 0; step < 600; ++step) {
        if (random() % 4 != 0 && (!apart || nextUnit < units.size())) {
            // Runs on a small grid, so that neighbours and equal sizes are common.
            FreeExtent run = apart ? FreeExtent{32, 176 + 32 * units[nextUnit++]}
                                   : FreeExtent{32 * (1 + uint32_t(random() % 6)), 176 + 32 * uint32_t(random() % 400)};
            EXPECT_TRUE(list.Enter(run));
            EXPECT_TRUE(held.Enter(run));
            reference.Enter(run);
        } else {
            uint32_t wanted = 32 * (1 + uint32_t(random() % 10));
            FreeExtent a{}, b{}, c{};
            bool took = list.Take(wanted, &a);
            ASSERT_EQ(took, reference.Take(wanted, &b));
            ASSERT_EQ(held.Take(wanted, &c), took);
            if (took) {
                ASSERT_EQ(a, b);
                ASSERT_EQ(c, b);
            }
        }
        ASSERT_EQ(list.Extents(), reference.extents) << step;
        ASSERT_EQ(list.Capacity(), reference.capacity) << step;
        ASSERT_EQ(list.LargestSize(), reference.largest.size) << step;
        ASSERT_EQ(list.LargestOffset(), reference.largest.offset) << step;
        ASSERT_EQ(payload.size(), 16u + 8u * reference.capacity);
        ASSERT_EQ(held.Extents(), reference.extents) << step;
        ASSERT_EQ(held.Count(), list.Count()) << step;
        const uint32_t probe = 32 * (1 + uint32_t(step) % 12);
        ASSERT_EQ(held.Fits(probe), list.Fits(probe)) << step;
        if (step == 300 && tables.InUse()) {
            // Taken in again from the stored slots, equal sizes in their stored order.
            tables.GiveBack(heldPayload);
            ASSERT_EQ(heldPayload, payload);
            ASSERT_TRUE(tables.Use(heldPayload));
        }
        if (step % 7 == 0) {
            held.Store();
            ASSERT_EQ(heldPayload, payload) << step;
        }
    }
    held.Store();
    EXPECT_EQ(heldPayload, payload);
    EXPECT_EQ(tables.InUse(), apart);
}

TEST(FreeExtents, AgreesWithTheRulesOverRandomWork) {
    for (uint32_t seed = 1; seed <= 20; ++seed) RandomWork(seed, false);
}

TEST(FreeExtents, TablesAgreeWithTheSlotsOverRandomWork) {
    for (uint32_t seed = 1; seed <= 20; ++seed) RandomWork(seed, true);
}

TEST(FreeExtents, TablesRefuseAListTheyCannotHold) {
    struct Case {
        const char* name;
        Extents slots;   // as stored, in this order
    };
    const Case cases[] = {
        {"out of size order", {{64, 1000}, {32, 2000}}},
        {"two extents begin at one place", {{32, 1000}, {64, 1000}}},
        {"two extents end at one place", {{32, 1032}, {64, 1000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> payload;
        FreeExtentList::Initialise(payload);
        for (size_t i = 0; i < c.slots.size(); ++i) {
            PutLE32(&payload[kFreeListExtents + 8 * i], c.slots[i].size);
            PutLE32(&payload[kFreeListExtents + 8 * i + 4], c.slots[i].offset);
        }
        PutLE32(&payload[kFreeListCountField], uint32_t(c.slots.size()));
        std::vector<uint8_t> scanned = payload;
        FreeExtentTables tables;
        EXPECT_FALSE(tables.Use(payload));
        FreeExtentList held(payload, &tables);
        FreeExtentList list(scanned);
        FreeExtent a{}, b{};
        EXPECT_EQ(held.Take(40, &a), list.Take(40, &b));
        EXPECT_EQ(a, b);
        EXPECT_TRUE(held.Enter({32, 5000}));
        EXPECT_TRUE(list.Enter({32, 5000}));
        held.Store();
        EXPECT_EQ(payload, scanned);
        EXPECT_FALSE(tables.InUse());
    }
}

TEST(FreeExtents, TablesGiveTheListBackWhenARunWouldOverlap) {
    std::vector<uint8_t> payload = ListOf({{64, 1000}, {64, 2000}, {96, 3000}});
    std::vector<uint8_t> scanned = payload;
    FreeExtentTables tables;
    ASSERT_TRUE(tables.Use(payload));
    FreeExtentList held(payload, &tables);
    FreeExtentList list(scanned);
    // Begins where an extent begins: the tables cannot hold two such.
    EXPECT_TRUE(held.Enter({32, 2000}));
    EXPECT_TRUE(list.Enter({32, 2000}));
    EXPECT_FALSE(tables.InUse());
    EXPECT_FALSE(tables.Use(payload));   // not taken up again for this list
    EXPECT_EQ(payload, scanned);
    EXPECT_EQ(held.Extents(), (Extents{{32, 2000}, {64, 2000}, {64, 1000}, {96, 3000}}));
}

}  // namespace
