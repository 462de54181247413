// Disk blocks: reading whole, as stubs and as entry tables, loading stubs,
// the compact encoding of entry blocks, and refusal of damaged blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "keva_test_support.h"
#include "platform/util/handles.h"
#include "runtime/call.h"
#include "stackdb/codec/block_codec.h"
#include "stackdb/block_record.h"
#include "stackdb/directory.h"
#include "stackdb/format/blocks.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_imports.h"
#include "stackdb/stack_format.h"

using namespace keva_test;

namespace {

// Puts blocks into a temporary file and reads them back in the three load modes, comparing sizes,
// flags and bytes. A block gets there in one of two ways: from a record in memory through
// WriteBlock, or as raw bytes, which lets a test plant damage or a hand-made encoding. The sizes
// follow one rule: a record in memory carries 20 link bytes that the file does not hold, so a
// 12-byte disk header is 32 bytes in memory and a 24-byte entry header is 44. The compression
// hooks and the driver are set before each test, since encoding, reading and directory walks run
// through them.
constexpr uint32_t kButt = ClassIdOf("Butt");

// The test's own file starts with nothing but zeros, and each block goes at its current end.
// Offsets therefore depend only on the order in which a test appends.
class BlocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        KevaImportTable table{};
        // Both directions are needed: encoding a block compresses its names, and reading an
        // encoded one expands them again.
        table.compressBlock = CompressBlock;
        table.expandBlock = ExpandBlock;
        _GTN_SETKEVAIMPORTS(&table);
        // The directory calls take the driver rather than a file reader, so a chain walk can read
        // following blocks and fill in stubs with no call from the test itself.
        driver_.DriverReadBlock = DriverReadBlock;
        driver_.DriverLoadBlock = DriverLoadBlock;
        auto path = P(folder_ / "blocks.sta");
        fh_ = _GTN_FILECREATE(path.data());
        ASSERT_NE(fh_, -1);
        // The zeros take the place of the stack's own header, which these tests never read. They
        // fix the offset of the first appended block at 176.
        ASSERT_EQ(_GTN_FILEWRITEZEROS(fh_, kStackFileInitialLength, 0), kStackFileInitialLength);
    }
    void TearDown() override {
        _GTN_FILECLOSE(fh_);
        // Takes the compression hooks out again, so that a later test does not run with those of
        // this fixture.
        _GTN_SETKEVAIMPORTS(nullptr);
    }

    // Appends a record's block at the end of the file; answers its offset.
    uint32_t Append(BlockRecord* r) {
        const uint32_t offset = _GTN_FILELENGTH(fh_);
        // The lengths on disk leave out the link bytes. A record of 132 bytes uses 112 in the file
        // and is given 128, the next multiple of 32.
        const uint32_t used = RecordSize(r) - kRecordLinkBytes;
        // WriteBlock is passed no file handle, so the record has to carry it before the call.
        r->fileHandle = fh_;
        EXPECT_TRUE(WriteBlock(r, offset, SpaceFor(used), r->payload.data(), uint32_t(r->payload.size()), used, false));
        return offset;
    }
    // Writes the bytes exactly as given, checking nothing, and fills up with zeros to whole units:
    // 42 bytes become 64. The lengths stated inside the bytes are left alone, so a header can
    // claim more than was written.
    uint32_t AppendRaw(const std::vector<uint8_t>& bytes) {
        const uint32_t offset = _GTN_FILELENGTH(fh_);
        std::vector<uint8_t> padded(bytes);
        padded.resize(SpaceFor(uint32_t(bytes.size())), 0);
        EXPECT_EQ(_GTN_FILEWRITEAT(fh_, padded.data(), uint32_t(padded.size()), offset), padded.size());
        return offset;
    }
    // Makes a directory in memory only, with every entry of class Butt and in the order given. The
    // caller frees it with _GTN_DIRFREE, also after appending it.
    BlockRecord* NamedDirectory(uint16_t type, const std::vector<std::pair<uint32_t, std::string>>& entries) {
        BlockRecord* head = _GTN_DIRNEW(&driver_, 0, 0, type);
        for (auto& [id, name] : entries) {
            auto n = P(name);
            _GTN_DIRADDNAMEDREF(head, kButt, id, n.data(), 0, nullptr);
        }
        return head;
    }

    // TearDown runs before the members are destroyed, so the file is closed while its folder
    // object still exists.
    TempFolder folder_;
    StackFormatDriver driver_{};
    int16_t fh_ = -1;
};

// Lays out the 12 bytes that begin a block on disk, little-endian: type at 0, flags at 2, header
// length at 3, used length at 4 and allocated length at 8. It accepts contradictory values, which
// the damage cases rely on.
std::vector<uint8_t> DiskHeader(uint16_t type, uint8_t flags, uint8_t extra, uint32_t used, uint32_t allocated) {
    std::vector<uint8_t> h(12, 0);
    PutLE16(h.data(), type);
    h[2] = flags;
    h[3] = extra;
    PutLE32(h.data() + 4, used);
    PutLE32(h.data() + 8, allocated);
    return h;
}

}  // namespace

TEST_F(BlocksTest, PartBlockReadAsStubThenLoaded) {
    BlockRecord* part = _GTN_NEWBLOCKRECORD(0x3010, 32 + 100, 32);
    for (uint32_t i = 0; i < 100; ++i) SetRecordU8(part, 32 + i, uint8_t(i));
    const uint32_t offset = Append(part);
    _GTN_FREEBLOCKRECORD(part);

    // A stub holds the 32 header bytes in memory yet knows the full size of 132, so that a later
    // load can tell how much is still to come.
    BlockRecord* stub = DriverReadBlock(&driver_, fh_, offset, 0x3010, kLoadHeader);
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(_GTN_GETBLOCKSIZE(stub), 32u);
    EXPECT_TRUE(_GTN_ISBLOCKUNLOADED(stub));
    EXPECT_EQ(stub->size, 132u);
    EXPECT_EQ(stub->allocatedLength, 128u);
    EXPECT_EQ(stub->headerLength, 32);
    EXPECT_FALSE(_GTN_ISBLOCKDIRTY(stub));
    // Loading extends the same record in place. The hundred counted bytes then show that the body
    // was joined on directly behind the header, neither shifted nor repeated.
    ASSERT_TRUE(DriverLoadBlock(stub, 0));
    EXPECT_FALSE(_GTN_ISBLOCKUNLOADED(stub));
    ASSERT_EQ(_GTN_GETBLOCKSIZE(stub), 132u);
    for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(RecordU8(stub, 32 + i), i);
    _GTN_FREEBLOCKRECORD(stub);
}

TEST_F(BlocksTest, WholeRecordBlockAndKnownBytes) {
    BlockRecord* card = _GTN_NEWBLOCKRECORD(kBlockTypeCard, kCardRecordSize, 0);
    SetRecordU32(card, kRecInfoRoot, 0x01020304);
    const uint32_t offset = Append(card);
    _GTN_FREEBLOCKRECORD(card);
    EXPECT_EQ(offset, 176u);
    std::vector<uint8_t> file = ReadFile(folder_ / "blocks.sta");
    ASSERT_EQ(file.size(), 176u + 96u);
    // This record was made with header length 0, and that is also the value on disk. Such a block
    // has no part to read on its own, so even the header mode below brings it in complete. Its 116
    // bytes in memory are 96 in the file, already a multiple of 32.
    const std::vector<uint8_t> header = DiskHeader(kBlockTypeCard, 0, 0, 96, 96);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin() + 176));
    EXPECT_EQ(GetLE32(file.data() + 176 + kRecInfoRoot - 20), 0x01020304u);
    BlockRecord* back = DriverReadBlock(&driver_, fh_, offset, kBlockTypeCard, kLoadHeader);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(_GTN_GETBLOCKSIZE(back), kCardRecordSize);   // always whole
    EXPECT_EQ(RecordU32(back, kRecInfoRoot), 0x01020304u);
    _GTN_FREEBLOCKRECORD(back);
}

// With no entries the table ends where the header ends: 20 link bytes and 24 header bytes. The
// block must still be flagged as holding its table, or an empty directory would look like a stub.
TEST_F(BlocksTest, EmptyEntryBlockInTableModeIs44Bytes) {
    BlockRecord* dir = _GTN_DIRNEW(&driver_, 0, 0, 0x3082);
    const uint32_t offset = Append(dir);
    _GTN_DIRFREE(dir);
    BlockRecord* back = DriverReadBlock(&driver_, fh_, offset, 0x3082, kLoadEntryTable);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(_GTN_GETBLOCKSIZE(back), 44u);
    EXPECT_TRUE(back->flags & kBlockHoldsEntryTable);
    _GTN_FREEBLOCKRECORD(back);
}

TEST_F(BlocksTest, EntryTableThenNamesAndReferencesForgotten) {
    BlockRecord* dir = NamedDirectory(0x1061, {{1, "alpha"}, {2, "beta"}});
    SetRecordU32(dir, kEntryFirst + kDirEntryReference, 4096);
    // Two bits go to disk, but only 0x04 may come back. The other says that the reference is a
    // handle in memory, which means nothing once the block is read again; the number 4096 itself
    // is kept.
    SetRecordU8(dir, kEntryFirst + kDirEntryFlags, kDirEntryRefIsHandle | 0x04);
    const uint32_t offset = Append(dir);
    _GTN_DIRFREE(dir);
    BlockRecord* back = DriverReadBlock(&driver_, fh_, offset, 0x1061, kLoadEntryTable);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(_GTN_GETBLOCKSIZE(back), 44u + 32);
    EXPECT_EQ(RecordU8(back, kEntryFirst + kDirEntryFlags), 0x04);   // handle bit never taken from disk
    EXPECT_EQ(RecordU32(back, kEntryFirst + kDirEntryReference), 4096u);
    unsigned char name[256];
    DirectoryPosition pos;
    ASSERT_NE(_GTN_DIRGETREFBYNUMBER(back, 0, 1, &pos), nullptr);
    // The table mode left out the names, 44 + 2 * 16 bytes being all that was read. Asking for a
    // name makes the block load the rest, which the check after it confirms.
    ASSERT_TRUE(_GTN_DIRGETREFNAME(&pos, name));
    EXPECT_EQ(S(name), "beta");
    EXPECT_FALSE(_GTN_ISBLOCKUNLOADED(back));
    _GTN_FREEBLOCKRECORD(back);
}

TEST_F(BlocksTest, CompactEntryOfTableClassTakesThreeBytes) {
    BlockRecord* dir = NamedDirectory(0x2075, {{513, "Hello hello hello hello"}});
    std::optional<std::vector<uint8_t>> enc = EncodeEntryBlock(dir, dir->payload);
    ASSERT_TRUE(enc.has_value());
    const std::vector<uint8_t>& e = *enc;
    EXPECT_EQ(GetLE16(e.data()), 0x2075);
    EXPECT_EQ(e[2], kBlockEncoded);
    EXPECT_EQ(e[3], 24);
    // The used length of an encoded block is the length it has when plain, not the number of bytes
    // stored. A reader learns from it how large the expanded record will be.
    EXPECT_EQ(GetLE32(e.data() + 4), RecordSize(dir) - 20);
    EXPECT_EQ(GetLE16(e.data() + 22), 1);
    // Flag byte: table index 1 (Butt), 2-byte id; then name length and flags.
    EXPECT_EQ(e[24], 0x01);
    // 513 is 0x0201, so its two bytes differ and a swapped order would show.
    EXPECT_EQ(GetLE16(e.data() + 25), 513);
    EXPECT_EQ(e[27], 23);
    EXPECT_EQ(e[28], 0);
    _GTN_DIRFREE(dir);
}

// Compact entries made byte by byte: every index of the class-id table reads
// back as the class id that the runtime builds from the four characters.
TEST_F(BlocksTest, CompactEntriesByTableIndexReadAsTheirClasses) {
    const char* const classes[12] = {"Canv", "Butt", "TNTF", "TNWP", "TNDB", "DROB",
                                     "PntO", "DBST", "Chrt", "SCRL", "VwCC", "MVid"};
    // A sub-object directory of twelve entries, ids 1 to 12, each named "x".
    std::vector<uint8_t> area;
    for (int i = 0; i < 12; ++i) area.insert(area.end(), {1, 'x'});
    // Used counts the plain form: 24 for the header, 192 for twelve full entries and 24 for the
    // names, 240 in all. The compact entries take only 5 bytes each.
    const uint32_t used = 24 + 16 * 12 + uint32_t(area.size());
    std::vector<uint8_t> block = DiskHeader(0x3075, kBlockEncoded, 24, used, 0);
    block.resize(24, 0);
    PutLE16(block.data() + 22, 12);
    // Each entry is the flag byte with the table index, a 2-byte id, the name length and the entry
    // flags. No size bit is set, so every id takes the short form.
    for (uint8_t i = 0; i < 12; ++i) block.insert(block.end(), {i, uint8_t(i + 1), 0, 1, 0});
    Handle packed = CompressBlock(area.data(), area.size(), 1);
    ASSERT_NE(packed, nullptr);
    const uint8_t* bytes = static_cast<const uint8_t*>(HandleData(packed));
    block.insert(block.end(), bytes, bytes + GetHandleSize(packed));
    FreeHandle(packed);
    // The allocated length can be filled in only now, because it depends on how far the names were
    // compressed.
    PutLE32(block.data() + 8, SpaceFor(uint32_t(block.size())));
    const uint32_t offset = AppendRaw(block);
    for (uint16_t mode : {kLoadWhole, kLoadEntryTable}) {
        BlockRecord* back = DriverReadBlock(&driver_, fh_, offset, 0x3075, mode);
        ASSERT_NE(back, nullptr) << mode;
        ASSERT_EQ(EntryCountOf(back), 12);
        for (uint32_t i = 0; i < 12; ++i) {
            const uint32_t at = kEntryFirst + kEntrySize * i;
            EXPECT_EQ(RecordU32(back, at + kDirEntryKey), ClassIdOf(classes[i])) << classes[i];
            EXPECT_EQ(RecordU32(back, at + kDirEntryObjectId), i + 1);
            EXPECT_EQ(RecordU8(back, at + kDirEntryNameLength), 1);
        }
        // Checks one id as a plain number, independent of ClassIdOf: 'B' is 0x42 and sits in the
        // lowest byte.
        EXPECT_EQ(RecordU32(back, kEntryFirst + kEntrySize + kDirEntryKey), 0x74747542u);
        _GTN_FREEBLOCKRECORD(back);
    }
}

TEST_F(BlocksTest, EncodedBlockRoundTripsInEveryMode) {
    std::vector<std::pair<uint32_t, std::string>> entries;
    // Ids from 70000 are above 65535 and cannot use the 2-byte form, so the round trip covers the
    // long id as well.
    for (uint32_t i = 0; i < 40; ++i) entries.push_back({70000 + i, "Component number " + std::to_string(i)});
    BlockRecord* dir = NamedDirectory(0x2075, entries);
    SetRecordU32(dir, kEntryFirst + kEntrySize * 3 + kDirEntryKey, 0x41424344);   // not in the table
    std::optional<std::vector<uint8_t>> enc = EncodeEntryBlock(dir, dir->payload);
    ASSERT_TRUE(enc.has_value());
    EXPECT_LT(enc->size(), RecordSize(dir) - 20);
    const uint32_t offset = AppendRaw(*enc);
    std::vector<uint8_t> alloc(4);
    PutLE32(alloc.data(), SpaceFor(uint32_t(enc->size())));
    // Writes the real allocated length over the field at offset 8 of the header. The reader checks
    // that field against the used length, the unit size and the end of the file.
    _GTN_FILEWRITEAT(fh_, alloc.data(), 4, offset + 8);
    for (uint16_t mode : {kLoadWhole, kLoadEntryTable, kLoadHeader}) {
        BlockRecord* back = DriverReadBlock(&driver_, fh_, offset, 0x2075, mode);
        ASSERT_NE(back, nullptr) << mode;
        if (mode == kLoadHeader) {
            EXPECT_EQ(_GTN_GETBLOCKSIZE(back), 44u);
            // The length asked for, 684, covers just the table. Compact entries and compressed
            // names can't be cut at that point, so the whole block is expected all the same.
            ASSERT_TRUE(DriverLoadBlock(back, 44 + 16 * 40));   // encoded blocks load whole
        }
        EXPECT_TRUE(back->flags & kBlockEncoded);
        EXPECT_FALSE(_GTN_ISBLOCKUNLOADED(back));
        ASSERT_EQ(back->payload, dir->payload) << mode;
        _GTN_FREEBLOCKRECORD(back);
    }
    _GTN_DIRFREE(dir);
}

TEST_F(BlocksTest, DataDirectoryEncodesLongFieldsAndOutsideClassIds) {
    BlockRecord* dir = _GTN_DIRNEW(&driver_, 0, 0, 0x30A2);
    std::vector<uint8_t> text(300, 'a');
    _GTN_DIRADDDATAREF(dir, 0x41424344, 0x12345678, 0, 300, text.data(), nullptr);
    _GTN_DIRADDDATAREF(dir, kButt, 7, 0, 300, text.data(), nullptr);
    std::optional<std::vector<uint8_t>> enc = EncodeEntryBlock(dir, dir->payload);
    ASSERT_TRUE(enc.has_value());
    const std::vector<uint8_t>& e = *enc;
    // The first entry takes 1 + 4 + 4 + 2 = 11 bytes, which puts the next flag byte at 24 + 11 =
    // 35.
    EXPECT_EQ(e[24], 0x20 | 0x10);                    // key and id in 4 bytes, size in 2
    EXPECT_EQ(GetLE32(e.data() + 25), 0x41424344u);
    EXPECT_EQ(GetLE32(e.data() + 29), 0x12345678u);
    EXPECT_EQ(GetLE16(e.data() + 33), 300);
    EXPECT_EQ(e[35], 0x01);                           // Butt by table, 2-byte id and size
    BlockRecord copy;
    copy.type = dir->type;
    copy.size = RecordSize(dir);
    // The decoder appends to what is there: the payload must already hold the 12 bytes that lie
    // between the block header and the first entry, and size must be the plain size.
    copy.payload.assign(dir->payload.begin(), dir->payload.begin() + 12);
    ASSERT_TRUE(DecodeEntryBlock(&copy, e.data() + 24, uint32_t(e.size() - 24)));
    EXPECT_EQ(copy.payload, dir->payload);
    _GTN_DIRFREE(dir);
}

TEST_F(BlocksTest, EntriesWithoutNamesStayPlain) {
    BlockRecord* dir = _GTN_DIRNEW(&driver_, 0, 0, 0x2075);
    for (uint32_t i = 0; i < 3; ++i) _GTN_DIRADDNAMEDREF(dir, kButt, i, nullptr, 0, nullptr);
    // With no name bytes behind the table the encoder answers no value, and the caller has to
    // write the block plain.
    EXPECT_FALSE(EncodeEntryBlock(dir, dir->payload).has_value());
    _GTN_DIRFREE(dir);
}

// One row of the damage table. The expected type is what the reader asks for and can differ from
// the type in the bytes.
struct DamagedBlock {
    const char* what;
    std::vector<uint8_t> bytes;
    uint16_t expectedType;
    uint16_t mode;
};

TEST_F(BlocksTest, DamagedBlocksAreBadStack) {
    auto entryHeader = [](uint16_t type, uint8_t flags, uint32_t used, uint32_t allocated, uint32_t next,
                          uint16_t count) {
        std::vector<uint8_t> h = DiskHeader(type, flags, 24, used, allocated);
        h.resize(24, 0);
        PutLE32(h.data() + 12, next);
        PutLE16(h.data() + 22, count);
        return h;
    };
    // Used is 80 and allocated only 32, which is allowed for an encoded block because used is the
    // plain length. The 40 name bytes are one length byte and 39 characters, so only the cut
    // compressed area is wrong here.
    std::vector<uint8_t> encodedShort = entryHeader(0x2075, kBlockEncoded, 24 + 16 + 40, 32, 0, 1);
    // One compact entry, then a compressed area cut short (a bare literal).
    encodedShort.insert(encodedShort.end(), {0x01, 0x05, 0x00, 39, 0x00, 0xA0});
    std::vector<uint8_t> namesPastEnd = entryHeader(0x1061, 0, 24 + 16 + 2, 64, 0, 1);
    namesPastEnd.resize(24 + 16, 0);
    namesPastEnd[24 + 12] = 200;   // name length beyond the block
    namesPastEnd.insert(namesPastEnd.end(), {200, 'x'});
    const DamagedBlock cases[] = {
        {"used beyond allocated", DiskHeader(0x3010, 0, 12, 500, 32), 0x3010, kLoadWhole},
        {"allocated not whole units", DiskHeader(0x3010, 0, 12, 20, 40), 0x3010, kLoadWhole},
        {"allocated beyond the file", DiskHeader(0x3010, 0, 12, 20, 4096), 0x3010, kLoadWhole},
        {"used below the block header", DiskHeader(0x3010, 0, 12, 4, 32), 0x3010, kLoadWhole},
        {"unexpected type", DiskHeader(0x3020, 0, 12, 20, 32), 0x3010, kLoadWhole},
        {"entry count larger than the block", entryHeader(0x1061, 0, 24, 32, 0, 500), 0x1061, kLoadEntryTable},
        {"names past the block's end", namesPastEnd, 0x1061, kLoadWhole},
        {"compressed area ends early", encodedShort, 0x2075, kLoadWhole},
        {"encoded length out of all proportion", entryHeader(0x2075, kBlockEncoded, 0x7FFFFFF0, 32, 0, 0), 0x2075,
         kLoadWhole},
    };
    // Clearing the error first ties the code to this row; otherwise one left by the row before
    // would satisfy the check.
    for (const DamagedBlock& c : cases) {
        const uint32_t offset = AppendRaw(c.bytes);
        ClearError();
        BlockRecord* r = DriverReadBlock(&driver_, fh_, offset, c.expectedType, c.mode);
        EXPECT_EQ(r, nullptr) << c.what;
        EXPECT_EQ(KevaError(), kErrBadStack) << c.what;
        if (r) _GTN_FREEBLOCKRECORD(r);
    }
    ClearError();
    EXPECT_EQ(DriverReadBlock(&driver_, fh_, 100000, 0x3010, kLoadWhole), nullptr);
    EXPECT_EQ(KevaError(), kErrBadStack);
    // One byte into the first block the type field reads 0x0030, so the type check alone turns it
    // away.
    EXPECT_EQ(DriverReadBlock(&driver_, fh_, 177, 0x3010, kLoadWhole), nullptr);
}

TEST_F(BlocksTest, DirectoryChainThatLoopsIsBadStack) {
    auto block = [](uint32_t next) {
        std::vector<uint8_t> h = DiskHeader(0x1061, 0, 24, 24 + 16 + 2, 64);
        h.resize(24 + 16 + 2, 0);
        PutLE32(h.data() + 12, next);
        PutLE16(h.data() + 22, 1);
        PutLE32(h.data() + 24, 1);
        h[24 + 12] = 1;   // the entry's name: "a"
        h[24 + 16] = 1;
        h[24 + 17] = 'a';
        return h;
    };
    // The links are worked out before anything is written: each block uses 42 bytes and takes 64,
    // so the second lies at first + 64.
    const uint32_t first = _GTN_FILELENGTH(fh_);
    AppendRaw(block(first + 64));
    AppendRaw(block(first));   // back to the first
    BlockRecord* head = DriverReadBlock(&driver_, fh_, first, 0x1061, kLoadWhole);
    ASSERT_NE(head, nullptr);
    ClearError();
    EXPECT_EQ(_GTN_DIRCOUNTREFS(head, 0), 0xFFFFFFFFu);
    EXPECT_EQ(KevaError(), kErrBadStack);
    // Number 5 lies beyond the two entries, so the search has to follow the chain into the loop.
    // Adding an entry must fail too, and no block may be loaded twice on the way.
    EXPECT_EQ(_GTN_DIRGETREFBYNUMBER(head, 0, 5, nullptr), nullptr);
    auto n = P("x");
    EXPECT_EQ(_GTN_DIRADDNAMEDREF(head, 1, 9, n.data(), 0, nullptr), nullptr);
    EXPECT_EQ(_GTN_DIRLOADEDBLOCKCOUNT(head), 2u);
    _GTN_DIRFREE(head);
}

TEST_F(BlocksTest, StubEntryBlocksLoadLazilyWhileWalking) {
    // The second block goes to the file first, since the first one must store its offset.
    BlockRecord* second = NamedDirectory(0x1061, {{3, "three"}});
    const uint32_t secondOffset = Append(second);
    _GTN_DIRFREE(second);
    BlockRecord* first = NamedDirectory(0x1061, {{1, "one"}, {2, "two"}});
    SetRecordU32(first, kEntryNext, secondOffset);
    const uint32_t firstOffset = Append(first);
    _GTN_DIRFREE(first);
    BlockRecord* head = DriverReadBlock(&driver_, fh_, firstOffset, 0x1061, kLoadHeader);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(_GTN_GETBLOCKSIZE(head), 44u);
    EXPECT_EQ(_GTN_DIRCOUNTREFS(head, 0), 3u);   // entry tables only
    EXPECT_TRUE(head->flags & kBlockHoldsEntryTable);
    BlockRecord* next = DirNextBlock(head, head);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(_GTN_ISBLOCKUNLOADED(next));
    auto name = P("THREE");
    DirectoryPosition pos;
    // The name differs in case from the stored "three". A search by name needs the name bytes, so
    // this is what loads the second block in full; counting had left it with its table.
    ASSERT_NE(_GTN_DIRFINDREFBYNAME(head, 0, name.data(), &pos), nullptr);
    EXPECT_EQ(pos.block, next);
    EXPECT_FALSE(_GTN_ISBLOCKUNLOADED(next));
    EXPECT_FALSE(_GTN_ISBLOCKDIRTY(next));
    // Here true keeps the entry tables and gives up just the names, leaving 44 + 2 * 16 and 44 +
    // 16 bytes.
    _GTN_DIRUNLOAD(head, true);
    EXPECT_EQ(_GTN_GETBLOCKSIZE(head), 44u + 32);
    EXPECT_EQ(_GTN_GETBLOCKSIZE(next), 44u + 16);
    _GTN_DIRFREE(head);
}
