// Block writing and saving: the new file, placement thresholds, releases held
// back until the save succeeded, dropped directory heads, encoded directories,
// and a save after a failed save.
#include <gtest/gtest.h>

#include <algorithm>

#include "codec_imports.h"
#include "keva_test_support.h"
#include "stack_model.h"
#include "stackdb/file_faults.h"
#include "stackdb/format/free_space.h"
#include "stackdb/save_groups.h"

using namespace keva_test;

namespace {

// Saves stacks and checks where the blocks land in the file, what becomes free, and that the
// content reads back unchanged. A placement test gives a card an info part of chosen size, saves,
// and compares the part's offset and allocated length with the free list. Space that a block gives
// up is queued and joins the free list when the save, or the save group around it, ends. Records
// and the free list are read while the stack is open; the content is taken before the close and
// compared with what a fresh read of the file gives.
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override { InstallCodecImports(); }
    void TearDown() override {
        ClearFileFaults();
        _GTN_SETKEVAIMPORTS(nullptr);
    }
    std::string Path(const std::string& name = "s.sta") { return folder_ / name; }

    // In memory the card's link holds the id of its info part, so this works once the part has
    // been made or loaded.
    BlockRecord* InfoPart(BlockRecord* card) { return BlockFromId(RecordU32(card, kRecInfoRoot)); }

    // The extents come in the list's own order, with the size before the offset in each pair. The
    // header must already have a free list.
    std::vector<FreeExtent> Extents(OpenStack& s) {
        BlockRecord* list = GetFreeList(s.header);
        return FreeExtentList(list->payload).Extents();
    }

    TempFolder folder_;
};

// FNV-1a over the bytes: a short name for a file's whole content.
uint64_t Fnv(const uint8_t* bytes, size_t length) {
    uint64_t h = 0xCBF29CE484222325ull;
    // Xor comes before the multiply, which makes it FNV-1a; the product is meant to wrap at 64
    // bits.
    for (size_t i = 0; i < length; ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h;
}

// Info bytes that make a part block of `used` bytes.
std::vector<uint8_t> InfoOfUsed(uint32_t id, uint32_t used, uint8_t salt = 0) {
    // Twelve bytes of the part block are not info, so 200 used bytes take 188 bytes of info. With
    // used below 12 the unsigned subtraction would wrap.
    return InfoBytes(id, used - 12, salt);
}

}  // namespace

TEST_F(SaveTest, NewStackSavedIs176BytesAndReopensWithTheSameHeader) {
    OpenStack s = OpenStack::Create(Path());
    ASSERT_NE(s.header, nullptr);
    ASSERT_TRUE(s.driver->DriverSave(s.header));
    std::vector<uint8_t> before = s.header->payload;
    s.Close();
    std::vector<uint8_t> file = ReadFile(Path());
    ASSERT_EQ(file.size(), 176u);
    EXPECT_EQ(GetLE32(&file[48]), kStackSignature);
    EXPECT_EQ(GetLE32(&file[96]), kInitialHighestObjectId);
    OpenStack t = OpenStack::Open(Path());
    ASSERT_NE(t.header, nullptr);
    EXPECT_EQ(t.header->payload, before);
    t.Close();
}

TEST_F(SaveTest, CardsSurviveSaveAndReopen) {
    OpenStack s = OpenStack::Create(Path());
    for (uint32_t i = 0; i < 20; ++i) s.AddCard(2816 + i, "card " + std::to_string(i), InfoBytes(i, 50 + i * 9, 1));
    ASSERT_TRUE(s.Save());
    StackContent expected = s.Content();
    s.Close();
    StackContent back;
    ASSERT_TRUE(ReadContent(Path(), &back));
    EXPECT_EQ(back, expected);
    EXPECT_EQ(back.size(), 20u);
}

// Space is given in steps of 32 bytes: 200 used bytes get 224, 100 need 128, and 230 need 256. The
// spare 224 - 128 = 96 is small enough for the block to stay.
TEST_F(SaveTest, PlainBlockMovesWhenItGrowsPastItsSpaceAndStaysWhenItShrinks) {
    OpenStack s = OpenStack::Create(Path());
    BlockRecord* card = s.AddCard(2816, "a", InfoOfUsed(1, 200));
    ASSERT_TRUE(s.Save());
    BlockRecord* part = InfoPart(card);
    const uint32_t place = part->fileOffset;
    EXPECT_EQ(part->allocatedLength, 224u);
    s.SetInfo(card, InfoOfUsed(1, 100));     // space 128: 96 to spare stays in place
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(part->fileOffset, place);
    EXPECT_EQ(part->allocatedLength, 224u);
    s.SetInfo(card, InfoOfUsed(1, 230));     // space 256 > 224: moves
    ASSERT_TRUE(s.Save());
    EXPECT_NE(part->fileOffset, place);
    EXPECT_EQ(part->allocatedLength, 256u);
    // The old place is free once the save is done.
    bool found = false;
    for (const FreeExtent& e : Extents(s)) found |= e.offset == place && e.size == 224;
    EXPECT_TRUE(found);
    StackContent expected = s.Content();
    s.Close();
    StackContent back;
    ASSERT_TRUE(ReadContent(Path(), &back));
    EXPECT_EQ(back, expected);
}

TEST_F(SaveTest, PlainBlockMovesWhenItShrinksByMoreThan128) {
    OpenStack s = OpenStack::Create(Path());
    BlockRecord* card = s.AddCard(2816, "a", InfoOfUsed(1, 500));   // space 512
    ASSERT_TRUE(s.Save());
    const uint32_t place = InfoPart(card)->fileOffset;
    // Half of the 512 bytes would lie unused, and 256 is over the limit of 128, so shrinking moves
    // the block.
    s.SetInfo(card, InfoOfUsed(1, 250));                           // space 256
    ASSERT_TRUE(s.Save());
    EXPECT_NE(InfoPart(card)->fileOffset, place);
    EXPECT_EQ(InfoPart(card)->allocatedLength, 256u);
    s.Close();
}

TEST_F(SaveTest, LargeFreeExtentIsSplitAndItsTailGivenBackAfterTheSave) {
    OpenStack s = OpenStack::Create(Path());
    BlockRecord* big = s.AddCard(2816, "big", InfoOfUsed(1, 256));   // space 256
    ASSERT_TRUE(s.Save());
    const uint32_t place = InfoPart(big)->fileOffset;
    s.SetInfo(big, InfoOfUsed(1, 900));                              // 256 bytes become free
    ASSERT_TRUE(s.Save());
    BlockRecord* d = s.AddCard(3072, "d", InfoOfUsed(2, 64));
    ASSERT_TRUE(s.driver->DriverSave(d));
    EXPECT_EQ(InfoPart(d)->fileOffset, place);
    EXPECT_EQ(InfoPart(d)->allocatedLength, 64u);
    // Of the 256 free bytes the part takes the first 64, and 256 - 64 = 192 go back, beginning 64
    // bytes later. It is the one extent listed, so no other block of this save took from it.
    EXPECT_EQ(Extents(s), (std::vector<FreeExtent>{{192, place + 64}}));
    StackContent expected = s.Content();
    s.Close();
    StackContent back;
    ASSERT_TRUE(ReadContent(Path(), &back));
    EXPECT_EQ(back, expected);
}

TEST_F(SaveTest, FreeExtentWithSmallExcessIsTakenWhole) {
    OpenStack s = OpenStack::Create(Path());
    BlockRecord* mid = s.AddCard(2816, "mid", InfoOfUsed(1, 160));   // space 160
    ASSERT_TRUE(s.Save());
    const uint32_t place = InfoPart(mid)->fileOffset;
    s.SetInfo(mid, InfoOfUsed(1, 900));
    ASSERT_TRUE(s.Save());
    // Here 96 bytes are needed and 160 are free. The excess of 64 is not split off, unlike the 192
    // in the test before, and so the list ends up empty.
    BlockRecord* c = s.AddCard(3072, "c", InfoOfUsed(2, 96));
    ASSERT_TRUE(s.driver->DriverSave(c));
    EXPECT_EQ(InfoPart(c)->fileOffset, place);
    EXPECT_EQ(InfoPart(c)->allocatedLength, 160u);   // the excess 64 stays with the block
    EXPECT_TRUE(Extents(s).empty());
    s.Close();
}

TEST_F(SaveTest, SpaceFreedInASaveIsNotReusedByThatSave) {
    // A block moved during a save leaves its old space queued, not free.
    OpenStack t = OpenStack::Create(Path("t.sta"));
    BlockRecord* x = t.AddCard(2816, "x", InfoOfUsed(1, 256));
    ASSERT_TRUE(t.Save());
    const uint32_t xPlace = InfoPart(x)->fileOffset;
    t.SetInfo(x, InfoOfUsed(1, 600));
    ASSERT_NE(GetFreeList(t.header), nullptr);
    // The steps of a save are called one by one to look between them: releases are held from here,
    // and the moved part's old 256 bytes wait in the queue until ApplyReleasesAndWrite.
    BeginPendingReleases();
    bool moved = false;
    ASSERT_TRUE(PlaceAndWriteBlock(InfoPart(x), 0, false, &moved));
    EXPECT_TRUE(moved);
    uint32_t offset = 0, size = 0;
    EXPECT_FALSE(AllocateFileSpace(t.header, 256, &offset, &size)) << "freed space handed out in its own save";
    ASSERT_TRUE(ApplyReleasesAndWrite(t.header, true));
    EXPECT_TRUE(AllocateFileSpace(t.header, 256, &offset, &size));
    EXPECT_EQ(offset, xPlace);
    t.Close();
}

TEST_F(SaveTest, EmptiedFirstBlockGivesTheDirectoryANewHead) {
    OpenStack s = OpenStack::Create(Path());
    // The limits are set before cards are added. With two entries to a block, cards 2816 and 3072
    // fill the first directory block and 3328 and 3584 the second.
    SetRecordU32(s.Directory(true), kEntryMaxBytes, 0);
    SetRecordU16(s.Directory(true), kEntryMaxEntries, 2);
    for (uint32_t i = 0; i < 4; ++i) s.AddCard(2816 + 256 * i, "c" + std::to_string(i), InfoBytes(i, 20, 0));
    ASSERT_TRUE(s.Save());
    BlockRecord* second = DirNextBlock(s.Directory(false), s.Directory(false));
    const uint32_t secondPlace = second->fileOffset;
    ASSERT_TRUE(s.DeleteCard(2816));
    ASSERT_TRUE(s.DeleteCard(3072));
    ASSERT_TRUE(s.Save());
    // The second block takes over as head in memory and is marked as first. It has not moved, so
    // the root in the file is the offset noted before the deletes.
    EXPECT_EQ(s.Directory(false), second);
    EXPECT_TRUE(second->flags & kBlockFirstOfDirectory);
    StackContent expected = s.Content();
    s.Close();
    std::vector<uint8_t> file = ReadFile(Path());
    EXPECT_EQ(GetLE32(&file[104]), secondPlace);   // the card directory root
    StackContent back;
    ASSERT_TRUE(ReadContent(Path(), &back));
    EXPECT_EQ(back, expected);
    EXPECT_EQ(back.size(), 2u);
}

TEST_F(SaveTest, CardSaveWritesItsChangedBackgroundToo) {
    OpenStack s = OpenStack::Create(Path());
    BlockRecord* card = s.AddCard(2816, "a", InfoBytes(1, 30, 0));
    BlockRecord* bkgnd = _GTN_NEWBLOCKRECORD(kBlockTypeBackground, kBackgroundRecordSize, 0);
    bkgnd->owner = s.driver;
    bkgnd->fileHandle = s.header->fileHandle;
    _GTN_INITCARDBKGNDRECORD(bkgnd, 0, s.header, 1);
    SetRecordU32(card, kRecBackgroundLink, bkgnd->id);
    ASSERT_TRUE(s.driver->DriverSave(card));
    EXPECT_NE(bkgnd->fileOffset, 0u);
    EXPECT_FALSE(_GTN_ISBLOCKDIRTY(bkgnd));
    std::vector<uint8_t> file = ReadFile(Path());
    // Offsets in a record run 20 ahead of those in the stored block, hence the subtraction. The
    // same field means a count in the background and a link in the card, and the link, an id in
    // memory, is stored as zero.
    EXPECT_EQ(GetLE32(&file[bkgnd->fileOffset + kRecBackgroundLink - 20]), 1u);   // its card count
    EXPECT_EQ(GetLE32(&file[card->fileOffset + kRecBackgroundLink - 20]), 0u);    // memory-only link
    // The link is cleared before the background is freed, so the card does not keep the id of a
    // record that is gone when the stack closes.
    SetRecordU32(card, kRecBackgroundLink, 0);
    _GTN_FREEBKGNDRECORD(bkgnd);
    s.Close();
}

TEST_F(SaveTest, CompressedCardDirectoryIsWrittenEncodedAndReadsBack) {
    OpenStack s = OpenStack::Create(Path());
    SetRecordU16(s.header, kHeaderCompressionFlags, kCompressInfo);
    for (uint32_t i = 0; i < 60; ++i) s.AddCard(2816 + i, "Card number " + std::to_string(i), InfoBytes(i, 40, 2));
    ASSERT_TRUE(s.Save());
    EXPECT_TRUE(s.Directory(false)->flags & kBlockEncoded);
    StackContent expected = s.Content();
    s.Close();
    StackContent back;
    ASSERT_TRUE(ReadContent(Path(), &back));
    EXPECT_EQ(back, expected);
    // Entries without names do not compress: the block stays plain.
    OpenStack t = OpenStack::Create(Path("plain.sta"));
    SetRecordU16(t.header, kHeaderCompressionFlags, kCompressInfo);
    for (uint32_t i = 0; i < 3; ++i) t.AddCard(2816 + i, "", InfoBytes(i, 40, 2));
    ASSERT_TRUE(t.Save());
    EXPECT_FALSE(t.Directory(false)->flags & kBlockEncoded);
    t.Close();
}

TEST_F(SaveTest, SaveAfterAFailedSaveWritesAgain) {
    OpenStack s = OpenStack::Create(Path());
    for (uint32_t i = 0; i < 5; ++i) s.AddCard(2816 + i, "c", InfoBytes(i, 100, 0));
    ASSERT_TRUE(s.Save());
    // Info grows from 100 to 700 bytes, so the parts no longer fit their places, and the rename
    // changes the directory as well. The save then still has writes to make when the third one
    // fails.
    for (BlockRecord* card : s.Cards()) s.SetInfo(card, InfoBytes(card->id, 700, 9));
    s.Rename(2818, "renamed");
    FailNthFileWrite(3, 0, false);
    EXPECT_FALSE(s.Save());
    ClearFileFaults();
    // Nothing answers success without writing: this save writes what is left.
    ASSERT_TRUE(s.Save());
    StackContent expected = s.Content();
    s.Close();
    StackContent back;
    ASSERT_TRUE(ReadContent(Path(), &back));
    EXPECT_EQ(back, expected);
    EXPECT_EQ(back[2818].name, "renamed");
}

TEST_F(SaveTest, ManyRecordsSavedAsOneSave) {
    OpenStack s = OpenStack::Create(Path());
    for (uint32_t i = 0; i < 50; ++i) s.AddCard(2816 + i, "c" + std::to_string(i), InfoBytes(i, 200, 0));
    std::vector<BlockRecord*> cards = s.Cards();
    ASSERT_TRUE(SaveRecordsTogether(cards.data(), cards.size()));
    for (BlockRecord* card : cards) EXPECT_FALSE(RecordNeedsSave(card));
    EXPECT_FALSE(RecordNeedsSave(s.header));
    // Every block grows and moves; none takes space another one gave up.
    std::vector<uint32_t> oldPlaces;
    for (BlockRecord* card : cards) {
        oldPlaces.push_back(InfoPart(card)->fileOffset);
        s.SetInfo(card, InfoBytes(card->id, 600, 1));
    }
    // The parts belong to one save, so the places given up by earlier ones are still queued when
    // later ones look for space.
    ASSERT_TRUE(SaveRecordsTogether(cards.data(), cards.size()));
    for (BlockRecord* card : cards)
        EXPECT_EQ(std::count(oldPlaces.begin(), oldPlaces.end(), InfoPart(card)->fileOffset), 0);
    StackContent expected = s.Content();
    s.Close();
    StackContent back;
    ASSERT_TRUE(ReadContent(Path(), &back));
    EXPECT_EQ(back, expected);
}

TEST_F(SaveTest, EntryChangedInABlockHoldingOnlyItsTableIsWritten) {
    OpenStack s = OpenStack::Create(Path());
    for (uint32_t i = 0; i < 10; ++i) s.AddCard(2816 + i, "card " + std::to_string(i), InfoBytes(i, 40, 0));
    ASSERT_TRUE(s.Save());
    s.Close();
    // The stack is opened through the driver itself, so that the test decides how much of the
    // directory is loaded, here the entry table of its first block.
    StackFormatDriver* driver = BuiltinStackFormat();
    auto p = P(Path());
    BlockRecord* header = driver->DriverOpen(driver, p.data(), kOpenReadWrite);
    ASSERT_NE(header, nullptr);
    BlockRecord* head = driver->DriverReadBlock(driver, header->fileHandle, RecordU32(header, kHeaderCardDirectory),
                                                kCardDirectoryType, kLoadEntryTable);
    ASSERT_NE(head, nullptr);
    // In the file this field is the block's offset; once the block is loaded it holds the block's
    // id. The loaded bit is set along with it, so that the two agree.
    SetRecordU32(header, kHeaderCardDirectory, head->id);
    SetRecordU16(header, kHeaderLoadedBits, kLoadedCards);
    // Mark card 3, as marking a card does, in the entry table alone.
    const uint32_t flags = kEntryFirst + kEntrySize * 3 + kDirEntryFlags;
    SetRecordU8(head, flags, RecordU8(head, flags) | 0x04);
    _GTN_SETBLOCKDIRTY(head, true);
    // The change is marked twice, on the block and in the header's changed bits, so that saving
    // the header reaches the directory.
    SetRecordU8(header, kHeaderChangedBits, kChangedCards);
    ASSERT_TRUE(driver->DriverSave(header));
    driver->DriverClose(header);
    _GTN_FREESTACKRECORD(header);
    StackContent back;
    ASSERT_TRUE(ReadContent(Path(), &back));
    EXPECT_EQ(back.size(), 10u);
    OpenStack t = OpenStack::Open(Path());
    ASSERT_NE(t.header, nullptr);
    EXPECT_EQ(RecordU8(t.Directory(false), flags) & 0x04, 0x04);
    t.Close();
}

// Inside a save group a changed card that the file already holds is written
// to new places, its old blocks left as they were: a copy of the file taken
// before the group ends still reads the old content, the group's end names
// the new places, and the old ones are free after it.
TEST_F(SaveTest, CardSavedInAGroupMovesAndItsOldBlocksStayUntilTheGroupEnds) {
    OpenStack s = OpenStack::Create(Path());
    for (uint32_t i = 0; i < 6; ++i) s.AddCard(2816 + i, "c" + std::to_string(i), InfoBytes(i, 200, 0));
    ASSERT_TRUE(s.Save());
    const StackContent before = s.Content();
    std::vector<std::pair<uint32_t, uint32_t>> oldPlaces;   // card, info part
    ClearFileFaults();
    BeginSaveGroup();
    for (BlockRecord* card : s.Cards()) {
        oldPlaces.push_back({card->fileOffset, InfoPart(card)->fileOffset});
        // The same size: over its own place, were it not for the group.
        s.SetInfo(card, InfoBytes(card->id, 200, 1));
        ASSERT_TRUE(s.driver->DriverSave(card));
        EXPECT_NE(card->fileOffset, oldPlaces.back().first);
        EXPECT_NE(InfoPart(card)->fileOffset, oldPlaces.back().second);
    }
    // Six cards have been written by now, but no commit was made: inside the group the saves leave
    // it out.
    EXPECT_EQ(FileCommitCount(), 0u);
    // The copy is what a reader would find if the program stopped here: the directory still names
    // the old blocks, which hold their old bytes.
    WriteFile(Path("copy.sta"), ReadFile(Path()));
    StackContent mid;
    ASSERT_TRUE(ReadContent(Path("copy.sta"), &mid));
    EXPECT_EQ(mid, before);
    ASSERT_TRUE(EndSaveGroup());
    const StackContent after = s.Content();
    EXPECT_NE(after, before);
    std::vector<FreeExtent> free = Extents(s);
    for (const auto& [card, info] : oldPlaces)
        for (uint32_t place : {card, info})
            EXPECT_TRUE(std::any_of(free.begin(), free.end(), [&](const FreeExtent& e) {
                // Freed neighbours merge into one extent, so an old place may lie inside an extent
                // and not at its start.
                return place >= e.offset && place < e.offset + e.size;
            })) << place;
    s.Close();
    StackContent back;
    ASSERT_TRUE(ReadContent(Path(), &back));
    EXPECT_EQ(back, after);
}

// Saves that leave hundreds of free extents, many of one size, merging with
// the neighbour on either side and taken again by best fit, in groups and
// alone; then the stack reopened (its list read back) and changed once more.
// The file and its list are the bytes this format has always written.
TEST_F(SaveTest, AFileWithManyFreeExtentsKeepsItsKnownBytes) {
    constexpr uint32_t kCards = 600;
    // Gives 40, 72, 104, 136 or 168 bytes. In round 0 card 1 gets 3 % 5 = 3 and so 136 bytes; in
    // round 1 the factor is 5, so the remainder is zero and the size is 40 throughout.
    auto infoSize = [](uint32_t i, uint32_t round) { return 40 + 32 * ((i * (2 * round + 3)) % 5); };
    auto changeSome = [&](OpenStack& s, uint32_t round) {
        BeginSaveGroup();
        std::vector<BlockRecord*> cards = s.Cards();
        for (uint32_t i = 0; i < cards.size(); ++i) {
            // The divisor changes with the round: 3, 4, 5 and then 2 for round 4. Round 1 changes
            // the cards at 2, 5, 8 and so on, which leaves gaps between cards that stay.
            if ((i + round) % (round % 4 + 2) != 0) continue;
            s.SetInfo(cards[i], InfoBytes(i, infoSize(i, round), uint8_t(round)));
            ASSERT_TRUE(s.driver->DriverSave(cards[i]));
        }
        ASSERT_TRUE(EndSaveGroup());
    };
    {
        OpenStack s = OpenStack::Create(Path());
        for (uint32_t i = 0; i < kCards; ++i)
            s.AddCard(2816 + i, "card " + std::to_string(i), InfoBytes(i, infoSize(i, 0), 0));
        ASSERT_TRUE(s.Save());
        for (uint32_t round = 1; round <= 3; ++round) changeSome(s, round);
        // Every seventh card goes, 86 of the 600, so later positions in Cards() no longer match
        // the card numbers.
        for (uint32_t i = 0; i < kCards; i += 7) ASSERT_TRUE(s.DeleteCard(2816 + i));
        ASSERT_TRUE(s.Save());
        s.Close();
    }
    {
        OpenStack s = OpenStack::Open(Path());
        ASSERT_NE(s.header, nullptr);
        changeSome(s, 4);
        std::vector<BlockRecord*> cards = s.Cards();
        for (uint32_t i = 0; i < cards.size(); i += 9) {
            s.SetInfo(cards[i], InfoBytes(i, 300, 5));   // saved alone, outside a group
            ASSERT_TRUE(s.driver->DriverSave(cards[i]));
        }
        ASSERT_TRUE(s.Save());
        s.Close();
    }
    const std::vector<uint8_t> file = ReadFile(Path());
    OpenStack s = OpenStack::Open(Path());
    ASSERT_NE(s.header, nullptr);
    BlockRecord* list = GetFreeList(s.header);
    ASSERT_NE(list, nullptr);
    FreeExtentList l(list->payload);
    const std::vector<FreeExtent> extents = l.Extents();
    size_t equalNeighbours = 0;
    // Counts neighbouring pairs of one size: 276 of the 300 pairs, so the 301 extents form 25 runs
    // of equal size.
    for (size_t i = 1; i < extents.size(); ++i) equalNeighbours += extents[i].size == extents[i - 1].size;
    EXPECT_EQ(l.Count(), 301u);
    EXPECT_EQ(equalNeighbours, 276u);
    // Taking the smaller of the two counts keeps the slice inside a list shorter than eight.
    // Extents of equal size do not stand by offset, so the order among them is part of what is
    // fixed here.
    const std::vector<FreeExtent> first(extents.begin(), extents.begin() + std::min<size_t>(8, extents.size()));
    EXPECT_EQ(first, (std::vector<FreeExtent>{{64, 181392}, {64, 178032}, {64, 264592}, {64, 176912},
                                              {64, 174672}, {64, 172432}, {64, 254512}, {64, 183696}}));
    // The stored length counts the disk block header, which the payload does not contain, so it is
    // taken off before hashing.
    EXPECT_EQ(Fnv(list->payload.data(), l.StoredLength() - kDiskBlockHeaderBytes), 0xf64dcc3856427222ull);
    EXPECT_EQ(file.size(), 276752u);
    EXPECT_EQ(Fnv(file.data(), file.size()), 0xd25630eced34712eull);
    s.Close();
}
