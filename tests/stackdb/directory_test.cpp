// Block records and directories: byte edits, inserts with every split case,
// deletes, moves, renames, data resizing and look-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "keva_test_support.h"
#include "stackdb/block_record.h"
#include "stackdb/directory.h"
#include "stackdb/keva_constants.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

using namespace keva_test;

namespace {

// Checks records and directories against results worked out by hand: sizes in bytes, entries per
// block and the order of ids. Low limits on entries or bytes bring on a chosen split with only a
// few entries. Dir holds a directory for one test; Blocks, Counts and Ids read its chain directly,
// while NameAt goes through the look-ups. Edits take the DirectoryPosition that a look-up or an
// add has filled in.
constexpr uint16_t kNamed = 0x1061;      // named directory with references
constexpr uint16_t kData = 0x3082;       // data directory
constexpr uint16_t kSubObjects = 0x2075; // named, class ids by table, no references

// Frees the directory at the end of the scope, also when a failed ASSERT leaves the test early.
// Pass on the head and not the Dir itself, since a copy would free the same head again. The head
// is set once, so the tests rely on edits keeping the first block in place.
struct Dir {
    BlockRecord* head;
    explicit Dir(uint16_t type, uint32_t maxBytes = 0, uint16_t maxEntries = 0)
        : head(_GTN_DIRNEW(nullptr, maxBytes, maxEntries, type)) {}
    ~Dir() { _GTN_DIRFREE(head); }
};

// A snapshot of the chain in order; blocks added later are not in it.
std::vector<BlockRecord*> Blocks(BlockRecord* head) {
    std::vector<BlockRecord*> out;
    for (BlockRecord* b = head; b; b = DirNextBlock(head, b)) out.push_back(b);
    return out;
}

// Shows where a split fell: {4, 7} means four entries in the first block and seven in the second.
std::vector<uint16_t> Counts(BlockRecord* head) {
    std::vector<uint16_t> out;
    for (BlockRecord* b : Blocks(head)) out.push_back(EntryCountOf(b));
    return out;
}

// Object ids in directory order.
std::vector<uint32_t> Ids(BlockRecord* head) {
    std::vector<uint32_t> out;
    for (BlockRecord* b : Blocks(head))
        for (uint32_t j = 0; j < EntryCountOf(b); ++j)
            out.push_back(RecordU32(b, kEntryFirst + kEntrySize * j + kDirEntryObjectId));
    return out;
}

std::string NameAt(BlockRecord* head, int32_t number) {
    DirectoryPosition pos;
    if (!_GTN_DIRGETREFBYNUMBER(head, 0, number, &pos)) return "<none>";
    unsigned char name[256];
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return nothing.
    EXPECT_TRUE(_GTN_DIRGETREFNAME(&pos, name));
    return S(name);
}

// The ASSERT leaves only this helper; the calling test goes on.
void AddNamed(BlockRecord* head, uint32_t key, uint32_t id, const std::string& name) {
    auto n = P(name);
    ASSERT_NE(_GTN_DIRADDNAMEDREF(head, key, id, n.data(), 0, nullptr), nullptr);
}

// Puts the new entry, with key 1, before the one that has this number now. The number must exist,
// so this helper cannot append.
void InsertNamedAt(BlockRecord* head, int32_t number, uint32_t id, const std::string& name) {
    DirectoryPosition pos;
    ASSERT_NE(_GTN_DIRGETREFBYNUMBER(head, 0, number, &pos), nullptr);
    auto n = P(name);
    ASSERT_NE(_GTN_DIRINSERTNAMEDREF(&pos, 1, id, n.data(), 0), nullptr);
}

}  // namespace

TEST(BlockRecord, NewRecordIsChangedLinkedAndSized) {
    BlockRecord* r = _GTN_NEWBLOCKRECORD(0x3010, 64, 32);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(_GTN_ISBLOCKDIRTY(r));
    EXPECT_EQ(_GTN_GETBLOCKSIZE(r), 64u);
    // A new record goes to the front of the list of records.
    EXPECT_EQ(_GTN_GETFIRSTBLOCK(), r);
    EXPECT_EQ(BlockFromId(r->id), r);
    // The id is copied first, because the record may not be read once it is freed.
    const uint32_t id = r->id;
    _GTN_FREEBLOCKRECORD(r);
    EXPECT_EQ(BlockFromId(id), nullptr);
}

// Records freed and made again, many in a row and of many sizes (some come
// back from the records lately freed): each new one is as a first one, its
// bytes all zero, none of the old record's fields, marks or links left.
TEST(BlockRecord, RecordsMadeAgainAfterOthersWereFreedComeClean) {
    std::vector<BlockRecord*> live;
    for (int round = 0; round < 6; ++round) {
        for (uint32_t i = 0; i < 40; ++i) {
            // Spreads the sizes so that a record made again seldom has its old size. In round 0, i
            // = 20 gives 32 + 740 % 600 = 172; in round 5 the wider range lets i = 39 reach 32 +
            // 1498 = 1530.
            const uint32_t size = 32 + (i * 37 + uint32_t(round) * 11) % (round == 5 ? 3000 : 600);
            BlockRecord* r = _GTN_NEWBLOCKRECORD(uint16_t(0x3010 + round), size, uint8_t(i % 2 ? 32 : 0));
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(_GTN_GETBLOCKSIZE(r), size);
            EXPECT_EQ(r->size, size);
            EXPECT_EQ(r->type, 0x3010 + round);
            // Compares the whole flag byte, so any mark left from an earlier record fails here.
            EXPECT_EQ(r->flags, kBlockChanged);
            EXPECT_EQ(r->headerLength, i % 2 ? 32 : 0);
            EXPECT_EQ(r->fileOffset, 0u);
            EXPECT_EQ(r->fileHandle, 0);
            EXPECT_EQ(r->owner, nullptr);
            EXPECT_EQ(r->index, nullptr);
            EXPECT_EQ(r->entryId, 0u);
            EXPECT_EQ(r->entryBlock, 0u);
            EXPECT_EQ(r->entryIndex, 0u);
            EXPECT_EQ(r->indexSlot, 0u);
            EXPECT_EQ(r->allocatedLength, 0u);
            EXPECT_EQ(r->previous, nullptr);
            EXPECT_EQ(_GTN_GETFIRSTBLOCK(), r);
            // Not one still in use.
            EXPECT_EQ(std::count(live.begin(), live.end(), r), 0);
            EXPECT_EQ(BlockFromId(r->id), r);
            // Starts after the record's header bytes, which the fields checked above stand for;
            // the rest must be zero.
            for (uint32_t at = kRecordHeaderBytes; at < size; ++at) ASSERT_EQ(RecordU8(r, at), 0) << at;
            // Leave marks for the next record made from it.
            for (uint32_t at = kRecordHeaderBytes; at < size; ++at) SetRecordU8(r, at, 0xA5);
            r->fileOffset = 4096;
            r->fileHandle = 7;
            r->entryId = 99;
            r->entryBlock = 5;
            r->entryIndex = 3;
            r->indexSlot = 2;
            r->allocatedLength = 4096;
            // Serves only as a value that is not null; it points to no driver and must not be
            // followed.
            r->owner = reinterpret_cast<StackFormatDriver*>(&live);
            r->flags = 0xFF;
            live.push_back(r);
        }
        // Most go; a few stay into the next round.
        std::vector<uint32_t> gone;
        for (size_t k = 0; k < live.size();) {
            if (k % 7 == 3) {
                ++k;
                continue;
            }
            // Taken before the free, for the check below that the id no longer leads to a record.
            gone.push_back(live[k]->id);
            _GTN_FREEBLOCKRECORD(live[k]);
            live.erase(live.begin() + long(k));
        }
        for (uint32_t id : gone) EXPECT_EQ(BlockFromId(id), nullptr);
    }
    for (BlockRecord* r : live) _GTN_FREEBLOCKRECORD(r);
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer call answers for one address, so each byte is asked about in turn. A single usable
// byte makes the result false; a length of 0 gives true.
bool AllUnaddressable(const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!__asan_address_is_poisoned(static_cast<const uint8_t*>(p) + i)) return false;
    return true;
}
#endif

}  // namespace

// A freed record may wait to be made again, but nothing may reach it or its
// bytes' room meanwhile; made again, the record and all of its room are
// usable once more.
TEST(BlockRecord, FreedRecordsAreUnaddressableUntilMadeAgain) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs the address sanitizer to tell what is addressable";
#else
    // More records than are ever kept, so those freed next are kept.
    constexpr uint32_t kCount = 40;
    std::vector<BlockRecord*> made;
    for (uint32_t i = 0; i < kCount; ++i) {
        BlockRecord* r = _GTN_NEWBLOCKRECORD(0x3010, 32 + (i * 97) % 1200, 0);
        ASSERT_NE(r, nullptr);
        made.push_back(r);
    }
    // Addresses noted before the free. They may only be handed to the sanitizer's queries, never
    // read through.
    struct Freed {
        const BlockRecord* record;
        const uint8_t* room;
        size_t roomSize;
    };
    std::vector<Freed> freed;
    for (BlockRecord* r : made) {
        // The payload's address and capacity must be read before the free on the next line, after
        // which touching the record is itself an error. Capacity is used rather than size, so the
        // unused room is checked too.
        freed.push_back({r, r->payload.data(), r->payload.capacity()});
        _GTN_FREEBLOCKRECORD(r);
    }
    for (const Freed& f : freed) {
        EXPECT_TRUE(AllUnaddressable(f.record, sizeof(BlockRecord)));
        // A payload without storage may have a null address, which leaves nothing to check.
        if (f.room) {
            EXPECT_TRUE(AllUnaddressable(f.room, f.roomSize)) << f.roomSize;
        }
    }
    made.clear();
    // Other sizes than in the first loop, so that records and the room they come with need not
    // match the size asked for.
    for (uint32_t i = 0; i < kCount; ++i) {
        BlockRecord* r = _GTN_NEWBLOCKRECORD(0x3010, 32 + (i * 61) % 1000, 0);
        ASSERT_NE(r, nullptr);
        // Null means that no byte of the region is closed off; otherwise the call returns the
        // first such address.
        EXPECT_EQ(__asan_region_is_poisoned(r, sizeof(BlockRecord)), nullptr);
        // Growing into the room it came with writes where the old record's bytes were.
        ASSERT_TRUE(_GTN_RESIZEBLOCK(r, uint32_t(kRecordHeaderBytes + r->payload.capacity())));
        EXPECT_EQ(__asan_region_is_poisoned(r->payload.data(), r->payload.size()), nullptr);
        made.push_back(r);
    }
    for (BlockRecord* r : made) _GTN_FREEBLOCKRECORD(r);
#endif
}

TEST(BlockRecord, InsertAndRemoveBytes) {
    BlockRecord* r = _GTN_NEWBLOCKRECORD(0x3010, 40, 32);
    // Bytes 32 to 39 now hold 1 to 8, so each value tells where its byte came from.
    for (uint32_t i = 0; i < 8; ++i) SetRecordU8(r, 32 + i, uint8_t(i + 1));
    // Opens two bytes at 34: the 2 at 33 stays, and the 3 moves from 34 to 36.
    ASSERT_TRUE(_GTN_INSERTBLOCKBYTES(r, 2, 34));
    EXPECT_EQ(_GTN_GETBLOCKSIZE(r), 42u);
    EXPECT_EQ(RecordU8(r, 33), 2);
    EXPECT_EQ(RecordU8(r, 36), 3);
    // A negative count removes bytes, here the two just opened, which brings back the old layout.
    ASSERT_TRUE(_GTN_INSERTBLOCKBYTES(r, -2, 34));
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(RecordU8(r, 32 + i), i + 1);
    // Two edits against the old layout: remove 2 at 33, open 3 at 38.
    ASSERT_TRUE(_GTN_INSERTBLOCKBYTES2(r, -2, 33, 3, 38));
    // 40 - 2 + 3 = 41. The 2 and 3 are gone, so the 4 moves from 35 to 33 and the 6 from 37 to 35.
    // The opened bytes are 36 to 38, which puts the 7 at 39 and the 8 at 40. Counting 38 in the
    // new layout would open them in the wrong place.
    EXPECT_EQ(_GTN_GETBLOCKSIZE(r), 41u);
    EXPECT_EQ(RecordU8(r, 32), 1);
    EXPECT_EQ(RecordU8(r, 33), 4);
    EXPECT_EQ(RecordU8(r, 35), 6);
    EXPECT_EQ(RecordU8(r, 39), 7);
    EXPECT_EQ(RecordU8(r, 40), 8);
    // Edits outside the record are refused and change nothing.
    EXPECT_FALSE(_GTN_INSERTBLOCKBYTES(r, -10, 36));
    EXPECT_EQ(_GTN_GETBLOCKSIZE(r), 41u);
    _GTN_FREEBLOCKRECORD(r);
}

TEST(BlockRecord, UnloadOnlyForBlocksWithHeader) {
    BlockRecord* whole = _GTN_NEWBLOCKRECORD(0x3000, 116, 0);
    // With a header length of 0 there is no part to keep, so unloading is refused.
    EXPECT_FALSE(_GTN_UNLOADBLOCK(whole, 0));
    BlockRecord* part = _GTN_NEWBLOCKRECORD(0x3010, 100, 32);
    ASSERT_TRUE(_GTN_UNLOADBLOCK(part, 0));
    // Only the 32 header bytes stay in memory out of 100.
    EXPECT_EQ(_GTN_GETBLOCKSIZE(part), 32u);
    EXPECT_TRUE(_GTN_ISBLOCKUNLOADED(part));
    _GTN_FREEBLOCKRECORD(whole);
    _GTN_FREEBLOCKRECORD(part);
}

TEST(Directory, NameOffsetOfFirstOfTwoEntriesIs76) {
    Dir d(kNamed);
    AddNamed(d.head, 1, 10, "a");
    AddNamed(d.head, 1, 11, "bc");
    // The entries start at 44 and take 16 bytes each, and the names follow all of them: 44 + 2 *
    // 16 = 76. The name "a" takes a length byte and one letter, so the next name starts at 78.
    EXPECT_EQ(_GTN_DIRNAMEOFFSET(d.head, 0), 76u);
    EXPECT_EQ(_GTN_DIRNAMEOFFSET(d.head, 1), 78u);
    EXPECT_EQ(_GTN_GETBLOCKSIZE(d.head), 44u + 32 + 2 + 3);
}

TEST(Directory, InsertAtIndexZeroOfFullHeadKeepsHead) {
    Dir d(kNamed, 0, 10);
    for (uint32_t i = 0; i < 10; ++i) AddNamed(d.head, 1, 100 + i, "n" + std::to_string(i));
    BlockRecord* head = d.head;
    InsertNamedAt(d.head, 0, 99, "first");
    EXPECT_EQ(d.head, head);
    // The new entry stays alone in the head and the ten old ones move to a second block. The
    // head's address must not change, because callers hold it as the directory.
    EXPECT_EQ(Counts(d.head), (std::vector<uint16_t>{1, 10}));
    EXPECT_EQ(NameAt(d.head, 0), "first");
    EXPECT_EQ(NameAt(d.head, 1), "n0");
    EXPECT_EQ(NameAt(d.head, 10), "n9");
    EXPECT_TRUE(head->flags & kBlockFirstOfDirectory);
    EXPECT_FALSE(Blocks(d.head)[1]->flags & kBlockFirstOfDirectory);
}

TEST(Directory, InsertAtIndexThreeOfFullBlockSplits) {
    Dir d(kNamed, 0, 10);
    for (uint32_t i = 0; i < 10; ++i) AddNamed(d.head, 1, 100 + i, "n" + std::to_string(i));
    InsertNamedAt(d.head, 3, 99, "new");
    // The new entry closes the first block after the three before it, and the seven from index 3
    // on move to a new block.
    EXPECT_EQ(Counts(d.head), (std::vector<uint16_t>{4, 7}));
    EXPECT_EQ(Ids(d.head), (std::vector<uint32_t>{100, 101, 102, 99, 103, 104, 105, 106, 107, 108, 109}));
    EXPECT_EQ(NameAt(d.head, 3), "new");
    EXPECT_EQ(NameAt(d.head, 4), "n3");
}

TEST(Directory, RefusedAppendStartsNewBlock) {
    Dir d(kNamed, 0, 2);
    for (uint32_t i = 0; i < 5; ++i) AddNamed(d.head, 1, i, "x");
    // A full last block is not split by an append; the entry that does not fit starts the next
    // block.
    EXPECT_EQ(Counts(d.head), (std::vector<uint16_t>{2, 2, 1}));
    EXPECT_EQ(_GTN_DIRBLOCKCOUNT(d.head), 3u);
    EXPECT_EQ(_GTN_DIRLOADEDBLOCKCOUNT(d.head), 3u);
    EXPECT_EQ(_GTN_DIRCOUNTREFS(d.head, 0), 5u);
}

TEST(Directory, InsertAtStartOfLaterBlockGoesToPreviousBlockWhenItHasRoom) {
    Dir d(kNamed, 0, 3);
    for (uint32_t i = 0; i < 6; ++i) AddNamed(d.head, 1, i, "x");
    DirectoryPosition pos;
    ASSERT_NE(_GTN_DIRGETREFBYNUMBER(d.head, 0, 1, &pos), nullptr);
    ASSERT_TRUE(_GTN_DIRDELETEREF(&pos));   // blocks 2, 3
    InsertNamedAt(d.head, 2, 50, "y");      // index 0 of the second block
    // Deleting number 1 leaves 0, 2 and 3, 4, 5. Number 2 is then the first entry of the second
    // block, which is full, but the block before it has one free place and takes the new entry at
    // its end.
    EXPECT_EQ(Counts(d.head), (std::vector<uint16_t>{3, 3}));
    EXPECT_EQ(Ids(d.head), (std::vector<uint32_t>{0, 2, 50, 3, 4, 5}));
}

TEST(Directory, InsertAtStartOfLaterBlockSplitsWhenPreviousIsFull) {
    Dir d(kNamed, 0, 3);
    for (uint32_t i = 0; i < 6; ++i) AddNamed(d.head, 1, i, "x");
    InsertNamedAt(d.head, 3, 50, "y");
    // Here the block before is full as well, so the new entry gets a block of its own between the
    // two.
    EXPECT_EQ(Counts(d.head), (std::vector<uint16_t>{3, 1, 3}));
    EXPECT_EQ(Ids(d.head), (std::vector<uint32_t>{0, 1, 2, 50, 3, 4, 5}));
}

TEST(Directory, EntryLargerThanBlockLimitGoesIntoEmptyBlock) {
    Dir d(kData, 128, 0);
    std::vector<uint8_t> small(20, 1), big(500, 2);
    ASSERT_NE(_GTN_DIRADDDATAREF(d.head, 1, 1, 0, 20, small.data(), nullptr), nullptr);
    DirectoryPosition pos;
    ASSERT_NE(_GTN_DIRADDDATAREF(d.head, 1, 2, 0, 500, big.data(), &pos), nullptr);
    // The first entry makes its block 44 + 16 + 20 = 80 bytes, so 500 more cannot fit under 128.
    // The new block takes them although it grows to 560, since an entry over the limit would
    // otherwise have no place at all.
    EXPECT_EQ(Counts(d.head), (std::vector<uint16_t>{1, 1}));
    EXPECT_EQ(pos.block, Blocks(d.head)[1]);
    EXPECT_EQ(std::memcmp(RecordBytes(pos.block, pos.dataOffset), big.data(), 500), 0);
    // An empty head accepts any entry, however large.
    Dir e(kData, 64, 0);
    ASSERT_NE(_GTN_DIRADDDATAREF(e.head, 1, 1, 0, 500, big.data(), nullptr), nullptr);
    EXPECT_EQ(Counts(e.head), (std::vector<uint16_t>{1}));
}

TEST(Directory, RenameToIdenticalNameChangesNothing) {
    Dir d(kNamed);
    AddNamed(d.head, 1, 1, "Card");
    // A new directory is marked as changed, so the mark is cleared to see whether the rename sets
    // it.
    _GTN_SETBLOCKDIRTY(d.head, false);
    DirectoryPosition pos;
    ASSERT_NE(_GTN_DIRGETREFBYNUMBER(d.head, 0, 0, &pos), nullptr);
    // Starts as true, so that the false below must have been written by the call.
    bool changed = true;
    auto same = P("Card");
    ASSERT_TRUE(_GTN_DIRSETREFNAME(&pos, same.data(), &changed));
    EXPECT_FALSE(changed);
    EXPECT_FALSE(_GTN_ISBLOCKDIRTY(d.head));
    auto other = P("Another card");
    ASSERT_TRUE(_GTN_DIRSETREFNAME(&pos, other.data(), &changed));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(d.head->flags & kBlockNameChanged);
    EXPECT_EQ(NameAt(d.head, 0), "Another card");
    // A null name means an empty one. Its length byte stays, which gives the 44 + 16 + 1 bytes
    // checked below.
    ASSERT_TRUE(_GTN_DIRSETREFNAME(&pos, nullptr, &changed));
    EXPECT_EQ(NameAt(d.head, 0), "");
    EXPECT_EQ(_GTN_GETBLOCKSIZE(d.head), 44u + 16 + 1);
}

TEST(Directory, NumberLookupsAtTheEdges) {
    Dir d(kNamed);
    // Clears what earlier calls left, so the error read below belongs to this look-up.
    ClearError();
    // Asking an empty directory for its last entry gives null without an error, whereas a number
    // past the end sets one.
    EXPECT_EQ(_GTN_DIRGETREFBYNUMBER(d.head, 0, -1, nullptr), nullptr);
    EXPECT_EQ(KevaError(), 0);
    for (uint32_t i = 0; i < 3; ++i) AddNamed(d.head, 1, i, "x");
    EXPECT_EQ(_GTN_DIRGETREFBYNUMBER(d.head, 0, 5, nullptr), nullptr);
    EXPECT_EQ(KevaError(), kErrEntryNotFound);
    DirectoryPosition pos;
    ASSERT_NE(_GTN_DIRGETREFBYNUMBER(d.head, 0, -1, &pos), nullptr);
    EXPECT_EQ(pos.index, 2);
    EXPECT_EQ(pos.ordinal, 2u);
}

TEST(Directory, NumbersCountOnlyEntriesOfTheKey) {
    Dir d(kNamed, 0, 2);
    const uint32_t keys[] = {7, 8, 7, 8, 8, 7};
    for (uint32_t i = 0; i < 6; ++i) {
        auto n = P("e" + std::to_string(i));
        ASSERT_NE(_GTN_DIRADDNAMEDREF(d.head, keys[i], i, n.data(), 0, nullptr), nullptr);
    }
    DirectoryPosition pos;
    uint8_t* e = _GTN_DIRGETREFBYNUMBER(d.head, 8, 2, &pos);
    ASSERT_NE(e, nullptr);
    // Key 8 belongs to ids 1, 3 and 4, so its number 2 is id 4, in the third block. Key 7 belongs
    // to 0, 2 and 5, which makes id 5 number 2 of that key.
    EXPECT_EQ(GetLE32(e + kDirEntryObjectId), 4u);
    EXPECT_EQ(_GTN_DIRCOUNTREFS(d.head, 7), 3u);
    e = _GTN_DIRFINDREF(d.head, 7, 5, &pos);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(pos.ordinal, 2u);
    // Id 5 exists, but under key 7; id and key must both match.
    EXPECT_EQ(_GTN_DIRFINDREF(d.head, 8, 5, &pos), nullptr);
    ClearError();
    EXPECT_EQ(_GTN_DIRGETREF(d.head, 8, 5, &pos), nullptr);
    EXPECT_EQ(KevaError(), kErrEntryNotFound);
}

TEST(Directory, DeletingTheOnlyEntryLeavesAnEmptyBlock) {
    Dir d(kNamed, 0, 2);
    for (uint32_t i = 0; i < 3; ++i) AddNamed(d.head, 1, i, "n" + std::to_string(i));
    DirectoryPosition pos;
    ASSERT_NE(_GTN_DIRGETREFBYNUMBER(d.head, 0, 2, &pos), nullptr);
    ASSERT_TRUE(_GTN_DIRDELETEREF(&pos));
    // The emptied block stays in the chain with only its first 44 bytes, so pos.block can still be
    // read below.
    EXPECT_EQ(Counts(d.head), (std::vector<uint16_t>{2, 0}));
    EXPECT_EQ(_GTN_DIRCOUNTREFS(d.head, 0), 2u);
    EXPECT_TRUE(pos.block->flags & kBlockEntriesChanged);
    EXPECT_EQ(_GTN_GETBLOCKSIZE(pos.block), 44u);
    ASSERT_NE(_GTN_DIRGETREFBYNUMBER(d.head, 0, 0, &pos), nullptr);
    ASSERT_TRUE(_GTN_DIRDELETEREF(&pos));
    EXPECT_EQ(NameAt(d.head, 0), "n1");
}

TEST(Directory, MoveKeepsFlagsAndPlacesByNumber) {
    Dir d(kNamed, 0, 3);
    for (uint32_t i = 0; i < 5; ++i) AddNamed(d.head, 1, i, "n" + std::to_string(i));
    DirectoryPosition pos;
    uint8_t* e = _GTN_DIRGETREFBYNUMBER(d.head, 0, 4, &pos);
    // Set by hand after the add, so the move has to carry it along rather than build a fresh
    // entry.
    e[kDirEntryFlags] = 0x04;
    ASSERT_TRUE(_GTN_DIRMOVEREF(&pos, 1, 1));
    // Id 4 leaves the second block and lands at number 1, with the rest keeping their order.
    EXPECT_EQ(Ids(d.head), (std::vector<uint32_t>{0, 4, 1, 2, 3}));
    EXPECT_EQ(NameAt(d.head, 1), "n4");
    e = _GTN_DIRGETREFBYNUMBER(d.head, 0, 1, &pos);
    EXPECT_EQ(e[kDirEntryFlags], 0x04);
    ASSERT_TRUE(_GTN_DIRMOVEREF(&pos, 1, -1));
    EXPECT_EQ(Ids(d.head), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    ASSERT_NE(_GTN_DIRGETREFBYNUMBER(d.head, 0, 0, &pos), nullptr);
    // A number past the end means the end, as -1 does.
    ASSERT_TRUE(_GTN_DIRMOVEREF(&pos, 1, 99));
    EXPECT_EQ(Ids(d.head), (std::vector<uint32_t>{1, 2, 3, 4, 0}));
    EXPECT_EQ(NameAt(d.head, 4), "n0");
    Dir data(kData);
    ASSERT_NE(_GTN_DIRADDDATAREF(data.head, 1, 1, 0, 0, nullptr, &pos), nullptr);
    // A data directory refuses the move, even for a valid position.
    EXPECT_FALSE(_GTN_DIRMOVEREF(&pos, 1, 0));
}

TEST(Directory, DataSizeGrowsInPlaceOrMovesToTheEnd) {
    Dir d(kData, 200, 0);
    std::vector<uint8_t> a(20, 0xAA), b(20, 0xBB);
    DirectoryPosition pos;
    ASSERT_NE(_GTN_DIRADDDATAREF(d.head, 1, 1, 0, 20, a.data(), nullptr), nullptr);
    ASSERT_NE(_GTN_DIRADDDATAREF(d.head, 1, 2, 0, 20, b.data(), nullptr), nullptr);
    ASSERT_NE(_GTN_DIRFINDREF(d.head, 1, 1, &pos), nullptr);
    ASSERT_NE(_GTN_DIRSETREFDATASIZE(&pos, 30), nullptr);
    // The first entry's data grows from 20 to 30 bytes, so the second entry's data starts at 44 +
    // 32 + 30 = 106. Its bytes must have moved along, and the first entry's 20 old bytes must be
    // kept.
    EXPECT_EQ(_GTN_DIRDATAOFFSET(d.head, 1), 44u + 32 + 30);
    EXPECT_EQ(RecordU8(d.head, 44 + 32 + 19), 0xAA);
    EXPECT_EQ(RecordU8(d.head, 44 + 32 + 30), 0xBB);
    // Reaching the block's limit sends the entry to the end of the directory.
    ASSERT_NE(_GTN_DIRFINDREF(d.head, 1, 1, &pos), nullptr);
    std::vector<uint8_t> big(150, 0xCC);
    ASSERT_TRUE(_GTN_DIRSETREFDATA(&pos, big.data(), 150));
    // Growing in place would make 44 + 32 + 150 + 20 = 246 bytes, over the limit of 200. At the
    // end the entry gets a block of its own, which is accepted at 210 bytes because it was empty.
    EXPECT_EQ(Ids(d.head), (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(Counts(d.head), (std::vector<uint16_t>{1, 1}));
    // The entry has changed blocks, so its position is looked up again before its bytes are read.
    ASSERT_NE(_GTN_DIRFINDREF(d.head, 1, 1, &pos), nullptr);
    EXPECT_EQ(RecordU32(pos.block, pos.entryOffset + kDirEntryDataSize), 150u);
    EXPECT_EQ(RecordU8(pos.block, _GTN_DIRDATAOFFSET(pos.block, pos.index) + 149), 0xCC);
    // Shrinking in place.
    ASSERT_NE(_GTN_DIRSETREFDATASIZE(&pos, 10), nullptr);
    EXPECT_EQ(_GTN_GETBLOCKSIZE(pos.block), 44u + 16 + 10);
}

TEST(Directory, LookupsByNameIgnoreCaseAndByRecordUseHandles) {
    Dir d(kNamed);
    BlockRecord* rec = _GTN_NEWBLOCKRECORD(0x2000, 116, 0);
    auto n = P("Intro");
    DirectoryPosition pos;
    // This reference keeps its flags as added, without the handle mark, so the 4096 counts as a
    // file offset.
    uint8_t* e = _GTN_DIRADDNAMEDREF(d.head, 5, 1, n.data(), 4096, &pos);
    ASSERT_NE(e, nullptr);
    auto m = P("Main");
    e = _GTN_DIRADDNAMEDREF(d.head, 5, 2, m.data(), rec->id, &pos);
    // From here the reference is read as the id of a live record, which the look-up by record
    // needs.
    e[kDirEntryFlags] |= kDirEntryRefIsHandle;
    auto lower = P("main");
    ASSERT_NE(_GTN_DIRFINDREFBYNAME(d.head, 0, lower.data(), &pos), nullptr);
    EXPECT_EQ(pos.index, 1);
    ASSERT_NE(_GTN_DIRFINDREFBYRECORD(d.head, 0, rec->id, &pos), nullptr);
    EXPECT_EQ(pos.index, 1);
    // A file offset equal to a handle's value is not a handle.
    ClearError();
    EXPECT_EQ(_GTN_DIRFINDREFBYRECORD(d.head, 0, 4096, &pos), nullptr);
    EXPECT_EQ(KevaError(), kErrEntryNotFound);
    auto missing = P("nothing");
    EXPECT_EQ(_GTN_DIRFINDREFBYNAME(d.head, 0, missing.data(), &pos), nullptr);
    _GTN_FREEBLOCKRECORD(rec);
}

TEST(Directory, UpdateRefCopiesReferencesByKeyAndId) {
    Dir source(kSubObjects), dest(kSubObjects);
    auto n = P("b");
    _GTN_DIRADDNAMEDREF(source.head, 0x42757474, 1, n.data(), 777, nullptr);
    _GTN_DIRADDNAMEDREF(source.head, 0x42757474, 2, n.data(), 888, nullptr);
    _GTN_DIRADDNAMEDREF(dest.head, 0x42757474, 2, n.data(), 0, nullptr);
    _GTN_DIRADDNAMEDREF(dest.head, 0x42757474, 3, n.data(), 5, nullptr);
    // Only id 2 is in both directories, so its reference becomes 888; id 1 is not added and id 3
    // keeps its 5. The result is 2 although one reference changed, so it must not be read as the
    // number of changes.
    EXPECT_EQ(_GTN_DIRUPDATEREF(source.head, dest.head), 2u);
    EXPECT_EQ(RecordU32(dest.head, kEntryFirst + kDirEntryReference), 888u);
    EXPECT_EQ(RecordU32(dest.head, kEntryFirst + kEntrySize + kDirEntryReference), 5u);
}

TEST(Directory, RemoveBlockAndFirstDirtyBlock) {
    Dir d(kNamed, 0, 1);
    for (uint32_t i = 0; i < 3; ++i) AddNamed(d.head, 1, i, "x");
    std::vector<BlockRecord*> blocks = Blocks(d.head);
    // Clears the marks set by the inserts, so that a dirty block found later comes from the
    // removal.
    for (BlockRecord* b : blocks) _GTN_SETBLOCKDIRTY(b, false);
    EXPECT_EQ(_GTN_DIRFIRSTDIRTYBLOCK(d.head), nullptr);
    EXPECT_EQ(_GTN_DIRREMOVEBLOCK(d.head, blocks[1]), d.head);
    EXPECT_EQ(Ids(d.head), (std::vector<uint32_t>{0, 2}));
    // The head, here also the block before the removed one, is now marked as changed, and the
    // third block follows it directly.
    EXPECT_EQ(_GTN_DIRFIRSTDIRTYBLOCK(d.head), d.head);
    EXPECT_EQ(_GTN_DIRPREVBLOCK(d.head, blocks[2]), d.head);
    EXPECT_EQ(_GTN_DIRLASTLOADEDBLOCK(d.head), blocks[2]);
}
