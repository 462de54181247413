// In-place compaction: shifts and data movement of the worked example, and
// whole stacks compacted, reopened and read block by block.
#include <gtest/gtest.h>

#include "codec_imports.h"
#include "dialog_double.h"
#include "keva_test_support.h"
#include "stack_model.h"
#include "stackdb/format/compaction.h"
#include "stackdb/format/free_space.h"
#include "stackdb/passwords.h"

using namespace keva_test;

namespace {

// The parameter is the compression flags value written to the stack header, so each TEST_P runs on
// plain and on compressed info.
class CompactionTest : public ::testing::TestWithParam<uint16_t> {
protected:
    // The codec entries must be in place before a stack with compressed info is saved or read.
    void SetUp() override { InstallCodecImports(); }
    void TearDown() override { _GTN_SETKEVAIMPORTS(nullptr); }
    std::string Path(const std::string& name = "s.sta") { return folder_ / name; }

    // A saved stack with free space spread through the file.
    void BuildWithHoles(const std::string& path, uint16_t compression) {
        // Three saves make the holes. The first lays the blocks out, the second has to move those
        // that outgrew their place, and the third drops deleted cards and stores longer names. The
        // function must return void because ASSERT_TRUE leaves it with a plain return.
        OpenStack s = OpenStack::Create(path);
        SetRecordU16(s.header, kHeaderCompressionFlags, compression);
        SetRecordU16(s.Directory(true), kEntryMaxEntries, 6);   // a chain of several blocks
        for (uint32_t i = 0; i < 40; ++i)
            s.AddCard(2816 + i, "Card number " + std::to_string(i), InfoBytes(i, 60 + 29 * i, 1));
        ASSERT_TRUE(s.Save());
        // The first infos are at most 60 + 29 * 39 = 1191 bytes, and the new ones are at least
        // 1400, so each replaced info is longer than before.
        for (uint32_t i = 0; i < 40; i += 3) s.SetInfo(s.Card(2816 + i), InfoBytes(i, 1400 + i, 2));
        for (uint32_t i = 0; i < 40; i += 4) s.SetScript(s.Card(2816 + i), InfoBytes(i, 90, 3));
        ASSERT_TRUE(s.Save());
        // Deletes 1, 6, 11 and so on up to 36, eight cards, leaving 32.
        for (uint32_t i = 1; i < 40; i += 5) ASSERT_TRUE(s.DeleteCard(2816 + i));
        // 21 is left out of these multiples of seven because the loop above has deleted it.
        for (uint32_t i : {0u, 7u, 14u, 28u}) s.Rename(2816 + i, "A much longer name for card " + std::to_string(i));
        ASSERT_TRUE(s.Save());
        s.Close();
    }

    TempFolder folder_;
};

}  // namespace

TEST(CompactionShifts, WorkedExample) {
    // Each extent is an offset and a length. An offset moves down by the total length of the
    // extents starting at or before it: 500 - 64 = 436, and 1200 - 64 - 96 = 1040. Offsets before
    // 400 stay put.
    const std::vector<Extent> extents = {{400, 64}, {1000, 96}};
    CompactionShifts shifts(extents);
    EXPECT_EQ(shifts.Apply(500), 436u);
    EXPECT_EQ(shifts.Apply(1200), 1040u);
    EXPECT_EQ(shifts.Apply(300), 300u);
    EXPECT_EQ(shifts.Apply(0), 0u);
    EXPECT_EQ(shifts.Shift(999), -64);
    // An extent's own start already counts: 999 shifts by 64 only, 1000 by both lengths.
    EXPECT_EQ(shifts.Shift(1000), -160);
}

TEST(CompactionShifts, WorkedExampleMovesTheBytes) {
    TempFolder folder;
    const std::string path = folder / "moves.bin";
    const std::vector<uint8_t> before = Pattern(1300);
    WriteFile(path, before);
    auto p = P(path);
    const int16_t fh = _GTN_FILEOPEN(p.data(), kOpenReadWrite);
    ASSERT_NE(fh, -1);
    // Live bytes are 0 to 399, 464 to 999 and 1096 to 1299, which is 400 + 536 + 204 = 1140. The
    // file must also be cut to that length, as the size check shows.
    ASSERT_TRUE(MoveLiveData(fh, {{400, 64}, {1000, 96}}, 1300));
    _GTN_FILECLOSE(fh);
    std::vector<uint8_t> after = ReadFile(path);
    ASSERT_EQ(after.size(), 1300u - 160);
    std::vector<uint8_t> expected(before.begin(), before.begin() + 400);
    expected.insert(expected.end(), before.begin() + 464, before.begin() + 1000);
    expected.insert(expected.end(), before.begin() + 1096, before.end());
    EXPECT_EQ(after, expected);
    // Ties the moved bytes to the shifts of the previous test: old 500 is 36 bytes into the second
    // live piece, so it lands at 400 + 36 = 436.
    EXPECT_EQ(after[436], before[500]);
    EXPECT_EQ(after[1040], before[1200]);
}

// Content is compared three times against the state before compaction or the last edit: through
// the stack still open, after reopening the file, and after further edits and a save.
TEST_P(CompactionTest, CompactedStackOpensAndReadsEveryBlock) {
    BuildWithHoles(Path(), GetParam());
    StackContent before;
    ASSERT_TRUE(ReadContent(Path(), &before));
    const size_t lengthBefore = ReadFile(Path()).size();

    OpenStack s = OpenStack::Open(Path());
    ASSERT_NE(s.header, nullptr);
    const uint32_t freeBefore = s.driver->DriverSize(s.header, kSizeFreeBytes);
    // Without free space the compaction would have nothing to do and the checks below would prove
    // nothing.
    ASSERT_GT(freeBefore, 0u);
    ASSERT_TRUE(s.driver->DriverMisc(s.header, kMiscCompact, 0, 0));
    EXPECT_EQ(s.driver->DriverSize(s.header, kSizeFreeBytes), 0u);
    const uint32_t length = s.driver->DriverSize(s.header, kSizeFileLength);
    // The file must shrink by exactly the free bytes, and the live size computed from the file
    // must account for all that is left.
    EXPECT_EQ(length, lengthBefore - freeBefore);
    EXPECT_EQ(ComputeLiveSize(s.driver, s.header->fileHandle), length);
    // Read through the records that were open during the move, so their file positions must have
    // been adjusted too.
    EXPECT_EQ(s.Content(), before);
    s.Close();   // without saving: the file itself must already be whole

    std::vector<uint8_t> file = ReadFile(Path());
    EXPECT_EQ(GetLE32(&file[36]), 0u);
    StackContent after;
    ASSERT_TRUE(ReadContent(Path(), &after));
    EXPECT_EQ(after, before);

    // Saving and changing the compacted stack goes on as usual.
    OpenStack t = OpenStack::Open(Path());
    ASSERT_NE(t.header, nullptr);
    // Rewrites each card's info, so the save has to place new blocks in the compacted file without
    // overwriting live ones.
    for (BlockRecord* card : t.Cards()) t.SetInfo(card, InfoBytes(card->id, 500, 9));
    ASSERT_TRUE(t.Save());
    StackContent expected = t.Content();
    t.Close();
    ASSERT_TRUE(ReadContent(Path(), &after));
    EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Compression, CompactionTest, ::testing::Values(uint16_t(0), kCompressInfo));

// A stack saved once has no free bytes. CompactStackFile tells this case apart as NothingToDo,
// while DriverMisc returns false, and the file must stay the same byte for byte.
TEST(Compaction, NothingToCompactIsNotReportedAsDone) {
    TempFolder folder;
    const std::string path = folder / "tight.sta";
    OpenStack s = OpenStack::Create(path);
    for (uint32_t i = 0; i < 5; ++i) s.AddCard(2816 + i, "c", InfoBytes(i, 100, 0));
    ASSERT_TRUE(s.Save());
    const std::vector<uint8_t> before = ReadFile(path);
    EXPECT_EQ(s.driver->DriverSize(s.header, kSizeFreeBytes), 0u);
    EXPECT_EQ(CompactStackFile(s.header), CompactResult::NothingToDo);
    EXPECT_FALSE(s.driver->DriverMisc(s.header, kMiscCompact, 0, 0));
    EXPECT_EQ(ReadFile(path), before);
    s.Close();
}

TEST(Compaction, UnaccountedFileIsLeftUntouched) {
    InstallCodecImports();
    TempFolder folder;
    const std::string path = folder / "lost.sta";
    {
        OpenStack s = OpenStack::Create(path);
        for (uint32_t i = 0; i < 5; ++i) s.AddCard(2816 + i, "c", InfoBytes(i, 100, 0));
        ASSERT_TRUE(s.Save());
        // Growing one info from 100 to 900 bytes leaves a hole, so the call has something to
        // compact and cannot stop at NothingToDo.
        s.SetInfo(s.Card(2816), InfoBytes(0, 900, 1));
        ASSERT_TRUE(s.Save());   // some free space now
        s.Close();
    }
    // 32 bytes more than the structure accounts for.
    std::vector<uint8_t> file = ReadFile(path);
    file.resize(file.size() + 32, 0);
    WriteFile(path, file);
    OpenStack s = OpenStack::Open(path);
    ASSERT_NE(s.header, nullptr);
    // Cleared first, so the code read below comes from this call and not from an earlier step.
    ClearError();
    EXPECT_EQ(CompactStackFile(s.header), CompactResult::Unaccounted);
    EXPECT_EQ(KevaError(), kErrBadStack);
    EXPECT_FALSE(s.driver->DriverMisc(s.header, kMiscCompact, 0, 0));
    // Closed before the comparison, so it also proves that closing writes nothing to the file.
    s.Close();
    EXPECT_EQ(ReadFile(path), file);
    _GTN_SETKEVAIMPORTS(nullptr);
}

TEST(Compaction, StackWithUserPasswordStaysReadable) {
    InstallCodecImports();
    TempFolder folder;
    const std::string path = folder / "locked.sta";
    auto pw = P("key");
    const uint32_t digest = PasswordDigest(pw.data(), true);
    {
        OpenStack s = OpenStack::Create(path);
        SetRecordU32(s.header, kHeaderUserPassword, digest);
        for (uint32_t i = 0; i < 12; ++i) s.AddCard(2816 + i, "c" + std::to_string(i), InfoBytes(i, 150, 0));
        ASSERT_TRUE(s.Save());
        // Six of the twelve infos grow from 150 to 700 bytes, which leaves free space to compact.
        for (uint32_t i = 0; i < 12; i += 2) s.SetInfo(s.Card(2816 + i), InfoBytes(i, 700, 1));
        ASSERT_TRUE(s.Save());
        s.Close();
    }
    StackContent before;
    {
        DialogDouble dialogs;
        // One answer serves the open and the other the compaction. The block ends this double's
        // life before the next one is set up.
        dialogs.Script({Type("key"), Type("key")});
        OpenStack s = OpenStack::Open(path);
        ASSERT_NE(s.header, nullptr);
        before = s.Content();
        ASSERT_TRUE(s.driver->DriverMisc(s.header, kMiscCompact, 0, 0));   // asks again, to read the header
        s.Close();
    }
    std::vector<uint8_t> file = ReadFile(path);
    // The file holds the check value derived from the digest, and compaction must leave it intact
    // or the password would no longer match.
    EXPECT_EQ(GetLE32(&file[72]), PasswordCheckValue(digest));
    DialogDouble dialogs;
    // ReadContent opens the stack once, so a single answer is enough.
    dialogs.Script({Type("key")});
    StackContent after;
    ASSERT_TRUE(ReadContent(path, &after));
    EXPECT_EQ(after, before);
    _GTN_SETKEVAIMPORTS(nullptr);
}
