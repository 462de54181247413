// The stack file header: creation, the bytes written, reading back,
// validation, the checksum, user-password scrambling and freeing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "dialog_double.h"
#include "keva_test_support.h"
#include "stackdb/block_record.h"
#include "stackdb/format/blocks.h"
#include "stackdb/format/header.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/passwords.h"
#include "stackdb/stack_format.h"

using namespace keva_test;

namespace {

// The driver starts zeroed, so whatever is not set here stays 0 or null. The two parameters let a
// test build a driver that differs from the built-in one in type id or version alone, with the
// same format numbers and read functions.
StackFormatDriver MakeDriver(uint32_t typeId = kBuiltinFormatTypeId, uint32_t version = kBuiltinFormatVersion) {
    StackFormatDriver d{};
    d.typeId = typeId;
    d.version = version;
    d.formatNumber1 = kFormatNumber1;
    d.formatNumber2 = kFormatNumber2;
    d.DriverReadBlock = DriverReadBlock;
    d.DriverLoadBlock = DriverLoadBlock;
    return d;
}

// The 160 bytes at file offset 16 of a new, empty stack.
std::vector<uint8_t> NewHeaderBytes() {
    // An index into this buffer is the file offset minus 16: the driver version at index 44 sits
    // at file offset 60, where the damage table patches it. Bytes not set here are expected to be
    // 0 in the file.
    std::vector<uint8_t> h(160, 0);
    PutLE16(&h[0], 0x1000);
    PutLE32(&h[4], 148);
    PutLE32(&h[8], 160);
    PutLE32(&h[32], 0x5441524E);
    PutLE16(&h[36], 1);
    PutLE16(&h[38], 3);
    PutLE32(&h[40], 0x534D5433);
    PutLE32(&h[44], 3);
    PutLE32(&h[48], 2304);       // checksum: the highest object id is the only non-zero summand
    PutLE32(&h[80], 2304);       // highest object id (file offset 96)
    PutLE16(&h[112], 3);         // signature modulus selector (file offset 128)
    PutLE16(&h[114], 6);         // signature bits (file offset 130)
    return h;
}

// The tests share one temporary folder and one built-in driver. Headers and file handles are not
// tracked by the fixture: each test closes the file and frees the record itself.
class HeaderTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name = "s.sta") { return folder_ / name; }
    // Returns with the file still open and its handle in the record. The caller must close it
    // before reopening or patching the file by name. The record is initialised before it is
    // written, so the file holds a complete new header.
    BlockRecord* CreateAndWrite(const std::string& name = "s.sta") {
        auto p = P(Path(name));
        BlockRecord* h = CreateStackFile(&driver_, p.data());
        if (!h) return nullptr;
        _GTN_INITSTACKRECORD(h, 0);
        EXPECT_TRUE(WriteStackHeader(h));
        return h;
    }
    // The handle goes back through fh even when the header is refused and the result is null, so
    // the caller has a file to close either way. Without a driver argument the header is checked
    // against the built-in one.
    BlockRecord* Reopen(const std::string& name, int16_t* fh, StackFormatDriver* driver = nullptr) {
        auto p = P(Path(name));
        *fh = _GTN_FILEOPEN(p.data(), kOpenReadWrite);
        EXPECT_NE(*fh, -1);
        return ReadStackHeader(driver ? driver : &driver_, *fh);
    }
    // The offset counts from the start of the file, not of the header. The whole file is read,
    // changed and written back; a patch that reaches past the end first lengthens it with zeros.
    void Patch(const std::string& name, uint32_t offset, const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> file = ReadFile(Path(name));
        if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size());
        std::copy(bytes.begin(), bytes.end(), file.begin() + offset);
        WriteFile(Path(name), file);
    }

    TempFolder folder_;
    StackFormatDriver driver_ = MakeDriver();
};

}  // namespace

TEST_F(HeaderTest, NewStackIs176BytesWithTheHeaderBytes) {
    auto p = P(Path());
    BlockRecord* h = CreateStackFile(&driver_, p.data());
    ASSERT_NE(h, nullptr);
    // Creation alone already gives the file its full length, 16 leading bytes plus the 160
    // allocated for the header. Writing the header later must not change it.
    EXPECT_EQ(ReadFile(Path()).size(), 176u);
    EXPECT_EQ(h->fileOffset, 16u);
    EXPECT_EQ(h->allocatedLength, 160u);
    // The record in memory is 168 bytes, not the 160 allocated in the file; the two sizes are
    // separate and must not be merged.
    EXPECT_EQ(_GTN_GETBLOCKSIZE(h), 168u);
    _GTN_INITSTACKRECORD(h, 0);
    ASSERT_TRUE(WriteStackHeader(h));
    std::vector<uint8_t> file = ReadFile(Path());
    ASSERT_EQ(file.size(), 176u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 16), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 16, file.end()), NewHeaderBytes());
    // The handle is read from the record, so the file has to be closed before the record is freed.
    _GTN_FILECLOSE(h->fileHandle);
    _GTN_FREESTACKRECORD(h);
}

TEST_F(HeaderTest, ReopenGivesTheSameHeader) {
    BlockRecord* h = CreateAndWrite();
    ASSERT_NE(h, nullptr);
    SetRecordU32(h, kHeaderCardCount, 7);
    SetRecordU16(h, kHeaderCompressionFlags, 5);
    ASSERT_TRUE(WriteStackHeader(h));
    // Copied after the second write, so anything that writing updates in the record is part of the
    // comparison.
    std::vector<uint8_t> before = h->payload;
    _GTN_FILECLOSE(h->fileHandle);
    _GTN_FREESTACKRECORD(h);
    int16_t fh;
    BlockRecord* back = Reopen("s.sta", &fh);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->payload, before);
    EXPECT_EQ(back->size, 168u);
    EXPECT_FALSE(_GTN_ISBLOCKDIRTY(back));
    _GTN_FILECLOSE(fh);
    _GTN_FREESTACKRECORD(back);
}

TEST_F(HeaderTest, RunTimeFieldsAreNeverTakenFromTheFile) {
    BlockRecord* h = CreateAndWrite();
    _GTN_FILECLOSE(h->fileHandle);
    _GTN_FREESTACKRECORD(h);
    // These eight bytes, file offsets 28 to 35, are 0 in a new header. Non-zero values make a
    // plain copy from the file visible, and the header must still be accepted with them.
    Patch("s.sta", 28, {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4});
    int16_t fh;
    BlockRecord* back = Reopen("s.sta", &fh);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(RecordU16(back, kHeaderLoadedBits), 0);
    EXPECT_EQ(RecordU32(back, kHeaderStackObject), 0u);
    _GTN_FILECLOSE(fh);
    _GTN_FREESTACKRECORD(back);
}

// One way to damage a good header: the bytes replace those at the given file offset, and the text
// names the case when a check fails.
struct BadHeader {
    const char* what;
    uint32_t offset;
    std::vector<uint8_t> bytes;
};

TEST_F(HeaderTest, DamagedHeadersAreNotAStack) {
    // Each case changes one field and leaves the others valid, so one missing check in the reader
    // shows up as one failing case. The allocated length becomes 0xFFFFFFE0, still a multiple of
    // 32 like the valid 160, so a test for whole units alone would let it through.
    const BadHeader cases[] = {
        {"used length 149", 20, {149, 0, 0, 0}},
        {"extra header length", 19, {12}},
        {"block type", 16, {0x00, 0x20}},
        {"signature", 48, {'N', 'R', 'A', 'X'}},
        {"format number 2", 54, {4, 0}},
        {"driver version", 60, {4, 0, 0, 0}},
        {"driver type", 56, {'1', 'T', 'M', 'S'}},
        {"allocated length", 24, {0xE0, 0xFF, 0xFF, 0xFF}},
    };
    for (const BadHeader& c : cases) {
        BlockRecord* h = CreateAndWrite("bad.sta");
        ASSERT_NE(h, nullptr);
        _GTN_FILECLOSE(h->fileHandle);
        _GTN_FREESTACKRECORD(h);
        Patch("bad.sta", c.offset, c.bytes);
        // Taken after the test's own header is freed and before the read, so a record that the
        // failed read leaves at the head of the list is noticed.
        BlockRecord* const first = _GTN_GETFIRSTBLOCK();
        int16_t fh;
        // Without this, the error left by the previous case would satisfy the check below.
        ClearError();
        BlockRecord* back = Reopen("bad.sta", &fh);
        EXPECT_EQ(back, nullptr) << c.what;
        EXPECT_EQ(KevaError(), kErrNotAStack) << c.what;
        EXPECT_EQ(_GTN_GETFIRSTBLOCK(), first) << c.what << ": nothing stays in memory";
        _GTN_FILECLOSE(fh);
        // The next round creates the same name again, and creation refuses a file that is not a
        // stack, which is what the patch has made of this one.
        std::remove(Path("bad.sta").c_str());
    }
}

TEST_F(HeaderTest, TruncatedFilesAreNotAStack) {
    BlockRecord* h = CreateAndWrite();
    _GTN_FILECLOSE(h->fileHandle);
    _GTN_FREESTACKRECORD(h);
    std::vector<uint8_t> whole = ReadFile(Path());
    // An empty file, the leading 16 bytes alone, a header cut in the middle, and one byte too few.
    for (size_t length : {0, 16, 100, 163}) {
        WriteFile(Path("short.sta"), std::vector<uint8_t>(whole.begin(), whole.begin() + long(length)));
        int16_t fh;
        ClearError();
        EXPECT_EQ(Reopen("short.sta", &fh), nullptr) << length;
        EXPECT_EQ(KevaError(), kErrNotAStack) << length;
        _GTN_FILECLOSE(fh);
    }
    // 16 + 148 = 164: the used length is enough, and the last 12 of the 160 allocated bytes may be
    // missing.
    WriteFile(Path("short.sta"), std::vector<uint8_t>(whole.begin(), whole.begin() + 164));
    int16_t fh;
    BlockRecord* back = Reopen("short.sta", &fh);
    EXPECT_NE(back, nullptr);
    _GTN_FILECLOSE(fh);
    _GTN_FREESTACKRECORD(back);
}

TEST_F(HeaderTest, OnlyTheWritingDriverAcceptsItsHeader) {
    // Only the type id differs from the built-in driver. Reading the same file again with this
    // driver shows that the file is good and that the mismatch alone caused the refusal.
    StackFormatDriver other = MakeDriver(0x41424344);
    auto p = P(Path("other.sta"));
    BlockRecord* h = CreateStackFile(&other, p.data());
    ASSERT_NE(h, nullptr);
    _GTN_INITSTACKRECORD(h, 0);
    ASSERT_TRUE(WriteStackHeader(h));
    _GTN_FILECLOSE(h->fileHandle);
    _GTN_FREESTACKRECORD(h);
    int16_t fh;
    ClearError();
    EXPECT_EQ(Reopen("other.sta", &fh), nullptr);
    EXPECT_EQ(KevaError(), kErrNotAStack);
    _GTN_FILECLOSE(fh);
    BlockRecord* back = Reopen("other.sta", &fh, &other);
    ASSERT_NE(back, nullptr);
    _GTN_FILECLOSE(fh);
    _GTN_FREESTACKRECORD(back);
}

TEST_F(HeaderTest, SignatureBitsZeroReadsAsSix) {
    BlockRecord* h = CreateAndWrite();
    // A new header already holds 6 here, so the field has to be set to 0 for the test to show
    // anything.
    SetRecordU16(h, kHeaderSignatureBits, 0);
    ASSERT_TRUE(WriteStackHeader(h));
    _GTN_FILECLOSE(h->fileHandle);
    _GTN_FREESTACKRECORD(h);
    int16_t fh;
    BlockRecord* back = Reopen("s.sta", &fh);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(RecordU16(back, kHeaderSignatureBits), 6);
    _GTN_FILECLOSE(fh);
    _GTN_FREESTACKRECORD(back);
}

TEST_F(HeaderTest, ChecksumAddsTheNineCountedFields) {
    BlockRecord* h = _GTN_NEWBLOCKRECORD(kBlockTypeStackHeader, kHeaderRecordSize, 0);
    const uint32_t fields[] = {kHeaderReserved1, kHeaderBackgroundCount, kHeaderBackgroundDirectory,
                               kHeaderHighestObjectId, kHeaderCardCount, kHeaderCardDirectory,
                               kHeaderHighestResourceId, kHeaderResourceCount, kHeaderResourceDirectory};
    uint32_t expected = 0;
    for (uint32_t i = 0; i < 9; ++i) {
        // The values differ, so counting one field twice in place of another changes the sum. They
        // are also large enough to overflow: nine times 0x40000000 plus 36 leaves 0x40000024 in 32
        // bits, and the checksum must wrap the same way.
        SetRecordU32(h, fields[i], 0x40000000u + i);
        expected += 0x40000000u + i;
    }
    SetRecordU32(h, kHeaderExtraBlock2, 12345);   // not counted
    EXPECT_EQ(HeaderChecksum(h), expected);
    _GTN_FREEBLOCKRECORD(h);
}

TEST_F(HeaderTest, UserPasswordScramblesTheTailAndIsAskedOnOpening) {
    BlockRecord* h = CreateAndWrite();
    auto pw = P("Secret");
    const uint32_t digest = PasswordDigest(pw.data(), true);
    SetRecordU32(h, kHeaderUserPassword, digest);
    SetRecordU32(h, kHeaderCardCount, 3);
    ASSERT_TRUE(WriteStackHeader(h));
    // Scrambling must not touch the record in memory, which stays in use after the save.
    EXPECT_EQ(RecordU32(h, kHeaderUserPassword), digest);   // the record keeps the digest
    _GTN_FILECLOSE(h->fileHandle);
    _GTN_FREESTACKRECORD(h);
    std::vector<uint8_t> file = ReadFile(Path());
    // The file holds a value derived from the digest, not the digest itself.
    EXPECT_EQ(GetLE32(&file[72]), PasswordCheckValue(digest));
    EXPECT_NE(GetLE32(&file[100]), 3u);                      // card count scrambled
    EXPECT_EQ(GetLE32(&file[48]), 0x5441524Eu);              // signature readable

    {
        DialogDouble dialogs;
        // The empty and the wrong answer each lead to another question. The third is accepted
        // although the password was set as "Secret", so case does not matter.
        dialogs.Script({Type(""), Type("wrong"), Type("SECRET")});
        int16_t fh;
        BlockRecord* back = Reopen("s.sta", &fh);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(RecordU32(back, kHeaderCardCount), 3u);
        EXPECT_EQ(RecordU32(back, kHeaderUserPassword), digest);
        _GTN_FILECLOSE(fh);
        _GTN_FREESTACKRECORD(back);
    }
    {
        DialogDouble dialogs;
        // Cancelling gives its own error, which tells a caller that the file was not refused as
        // damaged.
        dialogs.Script({Press(kDialogItemCancel)});
        int16_t fh;
        ClearError();
        EXPECT_EQ(Reopen("s.sta", &fh), nullptr);
        EXPECT_EQ(KevaError(), kErrPasswordCancelled);
        _GTN_FILECLOSE(fh);
    }
}

TEST_F(HeaderTest, CreatingOverAFileThatIsNotAStackIsRefused) {
    WriteFile(Path("notes.txt"), {'h', 'e', 'l', 'l', 'o'});
    auto p = P(Path("notes.txt"));
    ClearError();
    EXPECT_EQ(CreateStackFile(&driver_, p.data()), nullptr);
    EXPECT_EQ(KevaError(), kErrCantCreateStack);
    // The length is checked too, because a refusal that came after emptying the file would still
    // have lost its contents.
    EXPECT_EQ(ReadFile(Path("notes.txt")).size(), 5u);
}

TEST_F(HeaderTest, FreeingAHeaderFreesOnlyWhatIsLoaded) {
    BlockRecord* const first = _GTN_GETFIRSTBLOCK();
    BlockRecord* h = CreateAndWrite();
    // Set in the record only, after the file was written. The offset lies far past the end of the
    // 176-byte file, so freeing must not take a non-zero directory offset to mean that a block is
    // in memory.
    SetRecordU32(h, kHeaderCardDirectory, 4096);   // on disk, never loaded
    _GTN_FILECLOSE(h->fileHandle);
    _GTN_FREESTACKRECORD(h);
    EXPECT_EQ(_GTN_GETFIRSTBLOCK(), first);
}
