// The named-entry table: entries by id, index and name, adding with the
// script engine's registration, deleting, the stored block and damaged tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "keva_test_support.h"
#include "stackdb/block_record.h"
#include "stackdb/format/blocks.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_imports.h"
#include "stackdb/named_entries.h"

using namespace keva_test;

namespace {

// Stored little-endian, this gives the bytes 42 75 74 74, which read as the four letters in order.
constexpr uint32_t kButt = 0x74747542;   // "Butt", first character lowest
constexpr uint32_t kTxtF = 0x46747854;   // "TxtF"

// A stand-in for the script engine's user-property registrations.
struct Registrations {
    // One struct serves both lists. The last field holds the keep flag in a registration and the
    // run-time index in an unregistration.
    struct Call {
        std::string name;
        uint32_t classId;
        uint16_t flagOrIndex;
    };
    std::vector<Call> registered;
    std::vector<Call> unregistered;
    // Handed out on success and then raised by one, so the names a test adds get 500, 501 and so
    // on. A refused call does not use up a number.
    int16_t nextIndex = 500;
    bool refuse = false;
};
// The import table takes plain functions, which cannot carry the fixture, so they reach its lists
// through this pointer. They use it unchecked: it must be set for as long as they are installed.
Registrations* g_registrations = nullptr;

// The call is recorded before the refusal is decided, so refused registrations appear in the list
// too.
int16_t RegisterUserProperty(const unsigned char* name, ClassId classId, uint16_t flag) {
    g_registrations->registered.push_back({S(name), classId, flag});
    return g_registrations->refuse ? int16_t(-1) : g_registrations->nextIndex++;
}

void UnregisterUserProperty(const unsigned char* name, uint16_t index, ClassId classId) {
    g_registrations->unregistered.push_back({S(name), classId, index});
}

class NamedEntriesTest : public ::testing::Test {
protected:
    // Installs the two callbacks and makes a bare header record with no name table and no stack
    // file behind it. The pointer is set before the callbacks go in.
    void SetUp() override {
        g_registrations = &registrations_;
        KevaImportTable table{};
        table.registerUserProperty = &RegisterUserProperty;
        table.unregisterUserProperty = &UnregisterUserProperty;
        _GTN_SETKEVAIMPORTS(&table);
        header_ = _GTN_NEWBLOCKRECORD(kBlockTypeStackHeader, kHeaderRecordSize, 0);
        ASSERT_NE(header_, nullptr);
        // A clean header lets a test see that adding the first name is what marks it dirty.
        _GTN_SETBLOCKDIRTY(header_, false);
        ClearError();
    }
    // The table is found through the header, so it has to be freed first. The callbacks are
    // removed before the pointer they use is cleared.
    void TearDown() override {
        if (BlockRecord* table = NameTableOf(header_)) _GTN_FREEBLOCKRECORD(table);
        _GTN_FREEBLOCKRECORD(header_);
        _GTN_SETKEVAIMPORTS(nullptr);
        g_registrations = nullptr;
    }

    // Answers the run-time index of the name, or -1 when it could not be added. The entry's
    // permanent id, a different number, comes back through the last argument.
    int16_t Add(uint32_t classId, const std::string& name, uint8_t keep = 0,
                uint32_t* id = nullptr) {
        return _GTN_NAMETABLEADD(header_, classId, keep, P(name).data(), id);
    }
    // Looked up afresh at each call, because there is no table until the first add creates one.
    BlockRecord* Table() const { return NameTableOf(header_); }

    Registrations registrations_;
    BlockRecord* header_ = nullptr;
};

// Finds answer -1 for a missing entry, while reading by position answers 0xFFFF. The last check
// makes sure that no lookup or delete created a table on the way.
TEST_F(NamedEntriesTest, WithoutATableEverythingIsMissing) {
    unsigned char name[256] = {};
    EXPECT_EQ(_GTN_NAMETABLECOUNT(header_, 0), 0u);
    EXPECT_EQ(_GTN_NAMETABLEFINDBYID(header_, 0, name, nullptr, nullptr), -1);
    EXPECT_EQ(_GTN_NAMETABLEFINDBYINDEX(header_, 0, 500, name, nullptr), -1);
    EXPECT_EQ(_GTN_NAMETABLEFINDBYNAME(header_, kButt, P("a").data(), nullptr, nullptr), -1);
    EXPECT_EQ(_GTN_NAMETABLEGETENTRY(header_, 0, name, nullptr, nullptr, nullptr), 0xFFFF);
    EXPECT_FALSE(_GTN_NAMETABLEDELETE(header_, kButt, P("a").data()));
    EXPECT_EQ(Table(), nullptr);
}

TEST_F(NamedEntriesTest, NewTableIsEmptyOnTheStacksFile) {
    // An arbitrary number, not an open file: it only shows that the new table takes over the
    // header's file.
    header_->fileHandle = 7;
    BlockRecord* table = _GTN_NEWNAMETABLE(header_);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->type, kBlockTypeNamedTable);
    EXPECT_EQ(table->fileHandle, 7);
    EXPECT_EQ(RecordSize(table), kNameTableEmptySize);
    EXPECT_EQ(RecordU32(table, kNameTableNextId), 0u);
    EXPECT_EQ(RecordU32(table, kNameTableCount), 0u);
    EXPECT_TRUE(NameTableIsSound(table));
    _GTN_FREEBLOCKRECORD(table);
}

TEST_F(NamedEntriesTest, FirstAddCreatesTheTableAndWritesKnownBytes) {
    // Starts at a value that cannot be right, so that an id left unwritten would not pass for id
    // 0.
    uint32_t id = 99;
    EXPECT_EQ(Add(kButt, "abc", 0, &id), 500);
    EXPECT_EQ(id, 0u);
    ASSERT_NE(Table(), nullptr);
    EXPECT_TRUE(_GTN_ISBLOCKDIRTY(header_));
    EXPECT_TRUE(_GTN_ISBLOCKDIRTY(Table()));
    EXPECT_EQ(Add(kTxtF, "Hello", 1, &id), 501);
    EXPECT_EQ(id, 1u);
    const std::vector<uint8_t> expected = {
        2, 0, 0, 0,                 // next id
        2, 0, 0, 0,                 // count
        0x42, 0x75, 0x74, 0x74,     // class id "Butt"
        0, 0, 0, 0,                 // id 0
        0xF4, 0x01, 0, 0,           // run-time index 500, keep 0, 0
        3, 'a', 'b', 'c',           // 16 bytes in all
        0x54, 0x78, 0x74, 0x46,     // "TxtF"
        1, 0, 0, 0,
        0xF5, 0x01, 1, 0,           // 501, keep 1
        5, 'H', 'e', 'l', 'l', 'o', 0, 0,   // 20 bytes in all
    };
    // The whole payload is compared: 8 bytes of counters, then entries of 16 and 20 bytes, 44 in
    // all. An entry has 12 fixed bytes, a length byte and the name, padded to a multiple of 4: for
    // "Hello" 12 + 1 + 5 = 18, stored as 20.
    EXPECT_EQ(Table()->payload, expected);
    EXPECT_TRUE(NameTableIsSound(Table()));
    ASSERT_EQ(registrations_.registered.size(), 2u);
    EXPECT_EQ(registrations_.registered[1].name, "Hello");
    EXPECT_EQ(registrations_.registered[1].classId, kTxtF);
    EXPECT_EQ(registrations_.registered[1].flagOrIndex, 1);
}

// The length is 13 plus the name length, rounded up to a multiple of 4. With 3 characters it is
// exactly 16, with 4 it is 17 and becomes 20; 255 characters give exactly 268, the same as 254
// after rounding.
TEST_F(NamedEntriesTest, EntryLengthsFollowTheNameLength) {
    const struct {
        uint32_t n;
        uint32_t length;
    } rows[] = {{1, 16}, {3, 16}, {4, 20}, {7, 20}, {8, 24}, {254, 268}, {255, 268}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.n);
        EXPECT_EQ(NamedEntryLength(row.n), row.length);
        // Before the first row there is no table, so growth is measured from the size of an empty
        // one.
        const uint32_t before = Table() ? RecordSize(Table()) : kNameTableEmptySize;
        ASSERT_GE(Add(kButt, std::string(row.n, 'q')), 0);
        EXPECT_EQ(RecordSize(Table()) - before, row.length);
    }
    EXPECT_TRUE(NameTableIsSound(Table()));
}

TEST_F(NamedEntriesTest, AddingAnExistingNameFindsItAndReplacesTheKeepFlag) {
    uint32_t id = 0;
    ASSERT_EQ(Add(kButt, "Colour", 0, &id), 500);
    // Cleared so that the check at the end proves that replacing the flag alone marks the table
    // dirty.
    _GTN_SETBLOCKDIRTY(Table(), false);
    uint32_t again = 77;
    // Names match without regard to case. The entry keeps its id and run-time index, and only the
    // keep flag changes from 0 to 1.
    EXPECT_EQ(Add(kButt, "cOLOUR", 1, &again), 500);
    EXPECT_EQ(again, id);
    EXPECT_EQ(_GTN_NAMETABLECOUNT(header_, 0), 1u);
    EXPECT_EQ(registrations_.registered.size(), 1u);   // no second registration
    uint8_t flag = 0;
    EXPECT_EQ(_GTN_NAMETABLEFINDBYID(header_, id, nullptr, nullptr, &flag), 500);
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(_GTN_ISBLOCKDIRTY(Table()));
    // The same name for another class is another entry.
    EXPECT_EQ(Add(kTxtF, "Colour"), 501);
    EXPECT_EQ(_GTN_NAMETABLECOUNT(header_, 0), 2u);
    EXPECT_EQ(_GTN_NAMETABLECOUNT(header_, kButt), 1u);
    EXPECT_EQ(_GTN_NAMETABLECOUNT(header_, kTxtF), 1u);
}

// Ids are not reused: after id 1 is deleted the next name gets 2, and looking up 1 finds nothing.
// Whoever stored an old id therefore cannot reach a different name by it.
TEST_F(NamedEntriesTest, IdsKeepGrowingAfterDeletions) {
    uint32_t first = 0, second = 0, third = 0;
    Add(kButt, "one", 0, &first);
    Add(kButt, "two", 0, &second);
    ASSERT_TRUE(_GTN_NAMETABLEDELETE(header_, kButt, P("TWO").data()));
    Add(kButt, "three", 0, &third);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    EXPECT_EQ(third, 2u);
    EXPECT_EQ(_GTN_NAMETABLEFINDBYID(header_, 1, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(_GTN_NAMETABLECOUNT(header_, 0), 2u);
    EXPECT_TRUE(NameTableIsSound(Table()));
}

// A name with the keep flag stays registered after its entry is gone. For the other one, the
// callback gets the spelling stored in the table, "mine", and not the "Mine" passed to the delete.
TEST_F(NamedEntriesTest, DeleteUnregistersOnlyNamesWithoutTheKeepFlag) {
    Add(kButt, "mine", 0);
    Add(kButt, "visible", 1);
    EXPECT_TRUE(_GTN_NAMETABLEDELETE(header_, kButt, P("visible").data()));
    EXPECT_TRUE(registrations_.unregistered.empty());
    EXPECT_TRUE(_GTN_NAMETABLEDELETE(header_, kButt, P("Mine").data()));
    ASSERT_EQ(registrations_.unregistered.size(), 1u);
    EXPECT_EQ(registrations_.unregistered[0].name, "mine");
    EXPECT_EQ(registrations_.unregistered[0].flagOrIndex, 500);
    EXPECT_EQ(registrations_.unregistered[0].classId, kButt);
    EXPECT_FALSE(_GTN_NAMETABLEDELETE(header_, kButt, P("mine").data()));
    // Both entries are gone and the space is given back, yet the next id stays at 2.
    EXPECT_EQ(RecordSize(Table()), kNameTableEmptySize);
    EXPECT_EQ(RecordU32(Table(), kNameTableNextId), 2u);
}

TEST_F(NamedEntriesTest, RefusedRegistrationLeavesTheTableUnchanged) {
    Add(kButt, "kept");
    // A copy of every byte, so that the checks below also cover the next id and the count, not
    // just the entries.
    const std::vector<uint8_t> before = Table()->payload;
    registrations_.refuse = true;
    EXPECT_EQ(Add(kButt, "refused"), -1);
    EXPECT_EQ(Table()->payload, before);
    // Without the program's registration entry, nothing can be added.
    _GTN_SETKEVAIMPORTS(nullptr);
    // A missing callback is treated like a refusal: -1, with the table untouched.
    EXPECT_EQ(Add(kButt, "unregistered"), -1);
    EXPECT_EQ(Table()->payload, before);
}

// Class 0 works as a wildcard on both sides. An entry stored with class 0 is found from any class,
// and a search with class 0 finds entries of any class. Index 501 belongs to a button entry, so a
// search for the other class misses it.
TEST_F(NamedEntriesTest, LookUpByIndexMatchesClassZeroAndAnyClassForZero) {
    uint32_t any = 0, button = 0;
    ASSERT_EQ(Add(0, "everywhere", 0, &any), 500);
    ASSERT_EQ(Add(kButt, "buttons", 0, &button), 501);
    const struct {
        uint32_t classId;
        uint16_t index;
        int32_t id;
    } rows[] = {
        {kTxtF, 500, int32_t(any)}, {kButt, 500, int32_t(any)}, {0, 500, int32_t(any)},
        {kButt, 501, int32_t(button)}, {0, 501, int32_t(button)}, {kTxtF, 501, -1},
        {kButt, 502, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        unsigned char name[256] = {};
        EXPECT_EQ(_GTN_NAMETABLEFINDBYINDEX(header_, row.classId, row.index, name, nullptr),
                  row.id);
    }
    unsigned char name[256] = {};
    uint32_t classId = 0, id = 0;
    uint8_t flag = 9;
    // The position counts from 0, so 1 is the second entry. The return value is its run-time
    // index. The flag starts at 9 to show that it really is written.
    EXPECT_EQ(_GTN_NAMETABLEGETENTRY(header_, 1, name, &classId, &id, &flag), 501);
    EXPECT_EQ(S(name), "buttons");
    EXPECT_EQ(classId, kButt);
    EXPECT_EQ(id, button);
    EXPECT_EQ(flag, 0);
}

// The indexes written in the table are good only for the registrations they came from. Registering
// everything again replaces 500 and 501 by 40 and 41 without adding entries.
TEST_F(NamedEntriesTest, RegisterAllRewritesTheRunTimeIndexes) {
    Add(kButt, "a");
    Add(kTxtF, "b", 1);
    registrations_.registered.clear();
    // Numbers far from the first ones, so that an index left over from the adds would be noticed.
    registrations_.nextIndex = 40;
    _GTN_NAMETABLEREGISTERALL(Table());
    ASSERT_EQ(registrations_.registered.size(), 2u);
    EXPECT_EQ(registrations_.registered[1].flagOrIndex, 1);   // the keep flag goes along
    EXPECT_EQ(_GTN_NAMETABLEFINDBYNAME(header_, kButt, P("a").data(), nullptr, nullptr), 40);
    EXPECT_EQ(_GTN_NAMETABLEFINDBYNAME(header_, kTxtF, P("B").data(), nullptr, nullptr), 41);
    // A refused name matches no index afterwards.
    registrations_.refuse = true;
    _GTN_NAMETABLEREGISTERALL(Table());
    EXPECT_EQ(_GTN_NAMETABLEFINDBYINDEX(header_, 0, 40, nullptr, nullptr), -1);
}

// ---- Stored block ---------------------------------------------------------

TEST_F(NamedEntriesTest, TableBlockRoundTripsThroughTheFile) {
    TempFolder folder;
    const auto path = P(folder / "names.sta");
    const int16_t fh = _GTN_FILECREATE(path.data());
    ASSERT_NE(fh, -1);
    // Fills the start of the file first, so that the block goes after that area.
    ASSERT_EQ(_GTN_FILEWRITEZEROS(fh, kStackFileInitialLength, 0), kStackFileInitialLength);
    Add(kButt, "first", 0);
    // The longest name a counted string can hold, making an entry of 268 bytes.
    Add(kTxtF, std::string(255, 'z'), 1);
    BlockRecord* table = Table();
    table->fileHandle = fh;
    // The stored length leaves out the record's link bytes, so they are subtracted from its size.
    const uint32_t used = RecordSize(table) - kRecordLinkBytes;
    // The end of the file, so the block is appended and overwrites nothing.
    const uint32_t offset = _GTN_FILELENGTH(fh);
    ASSERT_TRUE(WriteBlock(table, offset, SpaceFor(used), table->payload.data(),
                           uint32_t(table->payload.size()), used, false));
    // Makes a separate record from the file's bytes, so the comparison is not between the table
    // and itself. It is freed here; the table itself is left to TearDown.
    BlockRecord* read = ReadBlock(nullptr, fh, offset, kLoadWhole, kBlockTypeNamedTable);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->payload, table->payload);
    EXPECT_TRUE(NameTableIsSound(read));
    _GTN_FREEBLOCKRECORD(read);
    _GTN_FILECLOSE(fh);
}

TEST(NamedEntryCodec, EntryReaderAndWriterRoundTrip) {
    // Room for exactly one entry of 20 bytes after the counters.
    BlockRecord* table = _GTN_NEWBLOCKRECORD(kBlockTypeNamedTable, kNameTableEmptySize + 20, 0);
    ASSERT_NE(table, nullptr);
    // Filled with a value that is not zero, so that a reserved or padding byte the writer skipped
    // would show.
    std::memset(table->payload.data(), 0xEE, table->payload.size());
    NamedEntry entry;
    entry.classId = kButt;
    entry.id = 0x01020304;
    entry.runtimeIndex = 0xBEEF;
    entry.keepFlag = 1;
    // Six bytes: the length 5 and the five letters.
    std::memcpy(entry.name, "\x05" "Width", 6);
    ASSERT_TRUE(WriteNamedEntry(table, kNameTableFirstEntry, entry));
    // Reserved byte and padding are zero.
    EXPECT_EQ(RecordU8(table, kNameTableFirstEntry + 11), 0);
    // The name ends at 12 + 1 + 5 = 18, so bytes 18 and 19 of the entry are padding.
    EXPECT_EQ(RecordU16(table, kNameTableFirstEntry + 18), 0);
    uint32_t length = 0;
    auto back = ReadNamedEntry(table, kNameTableFirstEntry, &length);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(length, 20u);
    EXPECT_EQ(back->classId, entry.classId);
    EXPECT_EQ(back->id, entry.id);
    EXPECT_EQ(back->runtimeIndex, entry.runtimeIndex);
    EXPECT_EQ(back->keepFlag, 1);
    EXPECT_EQ(S(back->name), "Width");
    // An entry that would reach past the block is neither written nor read.
    EXPECT_FALSE(WriteNamedEntry(table, kNameTableFirstEntry + 4, entry));
    // Starting 4 bytes later leaves 16 bytes for an entry that needs 20, so both directions must
    // refuse it.
    EXPECT_FALSE(ReadNamedEntry(table, kNameTableFirstEntry + 4).has_value());
    _GTN_FREEBLOCKRECORD(table);
}

// Damaged tables: what a file could hold. Walks stop inside the block.
struct DamagedTable {
    const char* what;
    std::vector<uint8_t> payload;
    uint32_t walkable;   // entries the walk reaches
};

// Every row is unsound, but a walk may still reach its leading good entries. A count of 3 over a
// single entry walks 1. A name of 200 characters would need 216 bytes where 16 are left, so it
// walks 0. Two stray bytes at the end leave the walk at 1 but make the table unsound.
const DamagedTable kDamaged[] = {
    {"no counters", {0, 0, 0, 0}, 0},
    {"count above the entries", {1, 0, 0, 0, 3, 0, 0, 0,
                                 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 'a', 'b', 0}, 1},
    {"name longer than the block", {1, 0, 0, 0, 1, 0, 0, 0,
                                    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200, 'a', 'b', 'c'}, 0},
    {"entry cut in its fixed part", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0}, 0},
    {"bytes after the last entry", {1, 0, 0, 0, 1, 0, 0, 0,
                                    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'a', 0, 0, 9, 9}, 1},
    {"count of four billion", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
};

TEST_F(NamedEntriesTest, DamagedTablesAreNotSoundAndWalksStayInside) {
    for (const DamagedTable& row : kDamaged) {
        SCOPED_TRACE(row.what);
        BlockRecord* table = _GTN_NEWBLOCKRECORD(kBlockTypeNamedTable,
                                                 kRecordHeaderBytes + uint32_t(row.payload.size()), 0);
        ASSERT_NE(table, nullptr);
        table->payload = row.payload;
        // Links the table to the header by its id, which is how the calls below find it.
        SetRecordU32(header_, kHeaderNamedTable, table->id);
        EXPECT_FALSE(NameTableIsSound(table));
        EXPECT_EQ(_GTN_NAMETABLECOUNT(header_, 0), row.walkable);
        unsigned char name[256] = {};
        // No row has more than one walkable entry, so position 2 is past the end in all of them.
        // The id 5 searched for next is in none of them either.
        EXPECT_EQ(_GTN_NAMETABLEGETENTRY(header_, 2, name, nullptr, nullptr, nullptr), 0xFFFF);
        EXPECT_EQ(_GTN_NAMETABLEFINDBYID(header_, 5, name, nullptr, nullptr), -1);
        // Unlinked before it is freed; otherwise TearDown would look for the freed table through
        // the header.
        SetRecordU32(header_, kHeaderNamedTable, 0);
        _GTN_FREEBLOCKRECORD(table);
    }
}

}  // namespace
