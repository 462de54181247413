// The built-in driver: its record, the small slots, renaming and copying
// stacks, and a table of damaged stack files that must give their error
// number and nothing else.
#include <gtest/gtest.h>

#include "codec_imports.h"
#include "keva_test_support.h"
#include "stack_model.h"
#include "stackdb/format/blocks.h"

using namespace keva_test;

// The list of formats is shared by the whole process: the count of exactly 1 holds only if nothing
// was registered before, and freeing the list at the end takes it back to 0 for the tests that
// follow.
TEST(BuiltinDriver, RecordAndRegistration) {
    StackFormatDriver* d = BuiltinStackFormat();
    EXPECT_EQ(S(d->name), "Lumbra 3.0 Stack");
    EXPECT_EQ(S(d->extension), "sta");
    EXPECT_EQ(S(d->pluralName), "stacks");
    EXPECT_EQ(d->typeId, 0x534D5433u);
    EXPECT_EQ(d->version, 3u);
    EXPECT_EQ(d->formatNumber1, 1);
    EXPECT_EQ(d->formatNumber2, 3);
    EXPECT_EQ(d->DriverConvertIn, nullptr);
    EXPECT_EQ(d->DriverConvertOut, nullptr);
    EXPECT_FALSE(d->DriverQuery());
    RegisterBuiltinStackFormat();
    EXPECT_EQ(_GTN_GETSTACKFORMATCOUNT(), 1);
    // The lookup by typeId must give back the same pointer, so what gets registered is the
    // built-in record itself and not a copy.
    EXPECT_EQ(_GTN_FINDSTACKFORMAT(0x534D5433), d);
    _GTN_FREESTACKFORMATS();
    EXPECT_EQ(_GTN_GETSTACKFORMATCOUNT(), 0);
}

TEST(BuiltinDriver, MiscAndSizeAnswers) {
    TempFolder folder;
    OpenStack s = OpenStack::Create(folder / "s.sta");
    ASSERT_TRUE(s.driver->DriverSave(s.header));
    // Selectors without a meaning to the driver, 7 here and 3 for the size below, answer false or
    // 0.
    EXPECT_FALSE(s.driver->DriverMisc(s.header, 7, 0, 0));
    EXPECT_TRUE(s.driver->DriverMisc(s.header, kMiscAnswerTrue, 0, 0));
    EXPECT_EQ(s.driver->DriverSize(s.header, 3), 0u);
    EXPECT_EQ(s.driver->DriverSize(s.header, kSizeFileLength), 176u);
    EXPECT_EQ(s.driver->DriverSize(s.header, kSizeFreeBytes), 0u);
    s.Close();
    // The result is the new state, not the one before: the second call gives false although the
    // flag stood at true. That call also leaves the flag off for later tests.
    EXPECT_TRUE(_GTN_SETCOPYINGSTACK(true));
    EXPECT_TRUE(_GTN_ISCOPYINGSTACK());
    EXPECT_FALSE(_GTN_SETCOPYINGSTACK(false));
    EXPECT_EQ(_GTN_STUB240() + _GTN_STUB300() + _GTN_STUB183() + _GTN_STUB283(), 0u);
}

TEST(BuiltinDriver, OpenCreateFailures) {
    TempFolder folder;
    StackFormatDriver* d = BuiltinStackFormat();
    auto missing = P(folder / "missing.sta");
    ClearError();
    EXPECT_EQ(d->DriverOpen(d, missing.data(), kOpenReadWrite), nullptr);
    EXPECT_EQ(KevaError(), kErrCantOpenStack);
    // The path is passed as a writable buffer, so a failed open has to leave the caller's text as
    // it was.
    EXPECT_EQ(S(missing.data()), folder / "missing.sta");
    WriteFile(folder / "letter.txt", {'D', 'e', 'a', 'r'});
    auto letter = P(folder / "letter.txt");
    ClearError();
    // Creating over an existing file that is no stack is refused, and its four bytes must survive
    // the attempt.
    EXPECT_EQ(d->DriverCreate(d, letter.data()), nullptr);
    EXPECT_EQ(KevaError(), kErrCantCreateStack);
    EXPECT_EQ(ReadFile(folder / "letter.txt").size(), 4u);
    ClearError();
    // This file exists and can be opened, so the error concerns its content: kErrNotAStack, where
    // the missing file gave kErrCantOpenStack.
    EXPECT_EQ(d->DriverOpen(d, letter.data(), kOpenReadWrite), nullptr);
    EXPECT_EQ(KevaError(), kErrNotAStack);
}

TEST(BuiltinDriver, RenameOpenStack) {
    InstallCodecImports();
    TempFolder folder;
    OpenStack s = OpenStack::Create(folder / "first.sta");
    s.AddCard(2816, "one", InfoBytes(1, 80, 0));
    ASSERT_TRUE(s.Save());
    WriteFile(folder / "taken.sta", {1, 2, 3});
    auto oldPath = P(folder / "first.sta");
    // While the stack is open the new name is a bare file name, and the renamed file stays in the
    // folder of the old path.
    auto taken = P("taken.sta");
    ClearError();
    EXPECT_FALSE(s.driver->DriverRename(s.header, oldPath.data(), taken.data()));
    EXPECT_EQ(KevaError(), kErrNoAccessPermission);
    EXPECT_EQ(ReadFile(folder / "taken.sta").size(), 3u);
    // Still open under the old name: saving goes on.
    s.SetInfo(s.Card(2816), InfoBytes(1, 300, 1));
    ASSERT_TRUE(s.Save());
    auto fresh = P("second.sta");
    ASSERT_TRUE(s.driver->DriverRename(s.header, oldPath.data(), fresh.data()));
    EXPECT_FALSE(std::filesystem::exists(folder / "first.sta"));
    // A change made after the rename has to land in second.sta, which shows that the open stack
    // follows its file to the new name.
    s.Rename(2816, "uno");
    ASSERT_TRUE(s.Save());
    StackContent expected = s.Content();
    auto copyPath = P(folder / "copy.sta");
    // The copy is taken after the last save, so it can be compared byte for byte with the file
    // itself once the stack is closed.
    ASSERT_TRUE(s.driver->DriverCopy(s.header, copyPath.data()));
    s.Close();
    StackContent back;
    ASSERT_TRUE(ReadContent(folder / "second.sta", &back));
    EXPECT_EQ(back, expected);
    EXPECT_EQ(ReadFile(folder / "copy.sta"), ReadFile(folder / "second.sta"));
    // Without an open stack both names are full paths.
    auto third = P(folder / "third.sta");
    auto second = P(folder / "second.sta");
    ASSERT_TRUE(s.driver->DriverRename(nullptr, second.data(), third.data()));
    ASSERT_TRUE(ReadContent(folder / "third.sta", &back));
    EXPECT_TRUE(s.driver->DriverDelete(third.data()));
    EXPECT_FALSE(std::filesystem::exists(folder / "third.sta"));
    _GTN_SETKEVAIMPORTS(nullptr);
}

namespace {

// Where the parts of a built stack lie, found by opening it.
struct Layout {
    // File offsets in chain order. The damages rely on it: index 0 is the block the header points
    // to, index 1 the one after it.
    std::vector<uint32_t> directoryBlocks;
    uint32_t card = 0;
    uint32_t info = 0;
    // Stays 0 when no block is encoded; 0 can't be a real block's place, because the stack header
    // lies there.
    uint32_t encodedBlock = 0;
};

// Asks the driver's own structures for the offsets, so the damages needn't assume where a save
// puts its blocks. It opens the file by path, so the stack must have been saved and closed before.
Layout Inspect(const std::string& path) {
    Layout l;
    OpenStack s = OpenStack::Open(path);
    EXPECT_NE(s.header, nullptr);
    BlockRecord* head = s.Directory(false);
    for (BlockRecord* b = head; b; b = DirNextBlock(head, b)) {
        l.directoryBlocks.push_back(b->fileOffset);
        if ((b->flags & kBlockEncoded) && !l.encodedBlock) l.encodedBlock = b->fileOffset;
    }
    BlockRecord* card = s.Cards().front();
    l.card = card->fileOffset;
    // The card's field holds a block id, not a file offset, so it goes through BlockFromId first.
    // Card and info block belong to the same first card.
    l.info = BlockFromId(RecordU32(card, kRecInfoRoot))->fileOffset;
    s.Close();
    return l;
}

void PutU32(std::vector<uint8_t>& file, uint32_t at, uint32_t v) { PutLE32(&file[at], v); }
void PutU16(std::vector<uint8_t>& file, uint32_t at, uint16_t v) { PutLE16(&file[at], v); }

// The lambdas capture nothing, which lets them convert to a plain function pointer; what they need
// to know about the file comes in through the Layout.
struct Damage {
    const char* what;
    int32_t error;
    void (*apply)(std::vector<uint8_t>& file, const Layout& l);
};

// The first three damages spoil the header and give kErrNotAStack; the rest leave it recognisable
// and give kErrBadStack. Offset 104 of the header leads to the card directory. In a block, the
// used length is at 4, the allocated length at 8, the next block at 12, and in a directory the
// entry count at 22 and the first entry at 24. The last length, 0xFFFFFFE0, would wrap in a 32-bit
// sum: added to offset 176 it gives 144, which looks like a place inside the file.
const Damage kDamages[] = {
    {"truncated header", kErrNotAStack, [](std::vector<uint8_t>& f, const Layout&) { f.resize(100); }},
    {"wrong signature", kErrNotAStack, [](std::vector<uint8_t>& f, const Layout&) { f[48] = 'X'; }},
    {"header used length", kErrNotAStack, [](std::vector<uint8_t>& f, const Layout&) { PutU32(f, 20, 4096); }},
    {"card directory beyond the file", kErrBadStack,
     [](std::vector<uint8_t>& f, const Layout&) { PutU32(f, 104, uint32_t(f.size() + 320)); }},
    {"card directory off the block grid", kErrBadStack,
     [](std::vector<uint8_t>& f, const Layout& l) { PutU32(f, 104, l.directoryBlocks[0] + 8); }},
    {"directory used length beyond its space", kErrBadStack,
     [](std::vector<uint8_t>& f, const Layout& l) { PutU32(f, l.directoryBlocks[0] + 4, 0x00FFFFFF); }},
    {"directory allocated length not whole units", kErrBadStack,
     [](std::vector<uint8_t>& f, const Layout& l) { PutU32(f, l.directoryBlocks[0] + 8, 100); }},
    {"entry count larger than the block", kErrBadStack,
     [](std::vector<uint8_t>& f, const Layout& l) { PutU16(f, l.directoryBlocks[0] + 22, 60000); }},
    {"name running past the block", kErrBadStack,
     [](std::vector<uint8_t>& f, const Layout& l) { f[l.directoryBlocks[0] + 24 + 12] = 255; }},
    {"directory chain that loops", kErrBadStack,
     [](std::vector<uint8_t>& f, const Layout& l) { PutU32(f, l.directoryBlocks[1] + 12, l.directoryBlocks[0]); }},
    {"directory chain into a card record", kErrBadStack,
     [](std::vector<uint8_t>& f, const Layout& l) { PutU32(f, l.directoryBlocks[0] + 12, l.card); }},
    {"card reference to an info block", kErrBadStack,
     [](std::vector<uint8_t>& f, const Layout& l) { PutU32(f, l.directoryBlocks[0] + 24 + 8, l.info); }},
    {"card record used length", kErrBadStack,
     [](std::vector<uint8_t>& f, const Layout& l) { PutU32(f, l.card + 4, 5000); }},
    {"info block allocated length", kErrBadStack,
     [](std::vector<uint8_t>& f, const Layout& l) { PutU32(f, l.info + 8, 0xFFFFFFE0); }},
};

}  // namespace

TEST(DamagedStacks, EachGivesItsErrorAndNothingElse) {
    InstallCodecImports();
    TempFolder folder;
    const std::string good = folder / "good.sta";
    {
        OpenStack s = OpenStack::Create(good);
        // With room for 4 entries in a block, 10 cards need a chain of blocks. The limit must be
        // set before the cards are added, and the looping damage needs a second block to write to.
        SetRecordU16(s.Directory(true), kEntryMaxEntries, 4);
        for (uint32_t i = 0; i < 10; ++i) s.AddCard(2816 + i, "card " + std::to_string(i), InfoBytes(i, 90, 0));
        ASSERT_TRUE(s.Save());
        s.Close();
    }
    const Layout layout = Inspect(good);
    ASSERT_GE(layout.directoryBlocks.size(), 2u);
    const std::vector<uint8_t> original = ReadFile(good);
    for (const Damage& d : kDamages) {
        // Starts from the intact bytes again, so that damages don't add up from row to row.
        std::vector<uint8_t> file = original;
        d.apply(file, layout);
        const std::string path = folder / "damaged.sta";
        WriteFile(path, file);
        ClearError();
        StackContent content;
        EXPECT_FALSE(ReadContent(path, &content)) << d.what;
        EXPECT_EQ(KevaError(), d.error) << d.what;
    }
    _GTN_SETKEVAIMPORTS(nullptr);
}

TEST(DamagedStacks, CompressedBlockThatEndsEarly) {
    InstallCodecImports();
    TempFolder folder;
    const std::string path = folder / "packed.sta";
    {
        OpenStack s = OpenStack::Create(path);
        // Set before the cards are added and saved, so that the save can write encoded blocks for
        // Inspect to find.
        SetRecordU16(s.header, kHeaderCompressionFlags, kCompressInfo);
        for (uint32_t i = 0; i < 40; ++i) s.AddCard(2816 + i, "Card number " + std::to_string(i), InfoBytes(i, 50, 0));
        ASSERT_TRUE(s.Save());
        s.Close();
    }
    const Layout layout = Inspect(path);
    // Without an encoded block the offset would be 0, and the zeros below would go into the stack
    // header instead.
    ASSERT_NE(layout.encodedBlock, 0u);
    std::vector<uint8_t> file = ReadFile(path);
    const uint32_t allocated = GetLE32(&file[layout.encodedBlock + 8]);
    // Zero the second half of the compressed bytes: the stream stops short.
    for (uint32_t i = allocated / 2; i < allocated; ++i) file[layout.encodedBlock + i] = 0;
    WriteFile(path, file);
    ClearError();
    StackContent content;
    EXPECT_FALSE(ReadContent(path, &content));
    EXPECT_EQ(KevaError(), kErrBadStack);
    _GTN_SETKEVAIMPORTS(nullptr);
}
