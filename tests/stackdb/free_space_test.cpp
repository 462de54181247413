// Free space of open stack files: the stored list, taking space, queued
// releases, writing the list, and the root that an interrupted save leaves 0.
#include <gtest/gtest.h>

#include "stackdb/file_faults.h"
#include "stackdb/format/free_space.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_test_support.h"

using namespace keva_test;

namespace {

class FreeSpace : public ::testing::Test {
protected:
    void SetUp() override {
        ClearFileFaults();
        path_ = P(dir_ / "free.sta");
        file_ = _GTN_FILECREATE(path_.data());
        ASSERT_NE(file_, -1);
        ASSERT_TRUE(_GTN_FILESETLENGTH(file_, 4096));   // room for made-up blocks after the header
        header_ = NewHeader(file_, 0);
        BeginPendingReleases();
    }
    void TearDown() override {
        ClearFileFaults();
        for (BlockRecord* h : headers_) {
            RemoveOpenFile(h);
            _GTN_FREEBLOCKRECORD(h);
        }
        if (file_ != -1) _GTN_FILECLOSE(file_);
    }
    // An open header of the file with the given free-space root.
    BlockRecord* NewHeader(int16_t file, uint32_t root) {
        BlockRecord* h = _GTN_NEWBLOCKRECORD(kBlockTypeStackHeader, kHeaderRecordSize, 0);
        h->fileHandle = file;
        h->fileOffset = kHeaderFileOffset;
        SetRecordU32(h, kHeaderFreeSpaceRoot, root);
        EXPECT_TRUE(_GTN_ADDOPENFILE(h));
        headers_.push_back(h);
        return h;
    }
    // The header as the file would give it again when the stack is reopened.
    BlockRecord* Reopen() { return NewHeader(file_, RootOnDisk()); }
    uint32_t RootOnDisk() {
        uint32_t root = 0;
        EXPECT_TRUE(_GTN_FILEREADLONGAT(file_, &root, 36));
        return root;
    }
    std::vector<FreeExtent> ExtentsOf(BlockRecord* header) {
        BlockRecord* list = GetFreeList(header);
        return list == nullptr ? std::vector<FreeExtent>{} : FreeExtentList(list->payload).Extents();
    }
    // A save that gives up the runs and succeeds (or fails).
    bool Save(BlockRecord* header, const std::vector<FreeExtent>& runs, bool succeeded = true) {
        BeginPendingReleases();
        for (const FreeExtent& r : runs) EXPECT_TRUE(ReleaseFileSpace(header->fileHandle, r.offset, r.size));
        return ApplyReleasesAndWrite(header, succeeded);
    }
    // A made-up block header at the offset: type and allocated length.
    void PutBlock(uint32_t offset, uint32_t allocated) {
        EXPECT_TRUE(_GTN_FILEWRITEWORDAT(file_, 0x2000, offset));
        EXPECT_TRUE(_GTN_FILEWRITELONGAT(file_, 12, offset + 4));
        EXPECT_TRUE(_GTN_FILEWRITELONGAT(file_, allocated, offset + 8));
    }

    TempFolder dir_;
    Counted path_{};
    int16_t file_ = -1;
    BlockRecord* header_ = nullptr;
    std::vector<BlockRecord*> headers_;
};

TEST_F(FreeSpace, ANewStackHasNoList) {
    uint32_t offset = 0;
    uint32_t size = 0;
    EXPECT_FALSE(AllocateFileSpace(header_, 32, &offset, &size));
    EXPECT_EQ(FreeSpaceBytes(header_), 0u);
    EXPECT_EQ(HeaderOfFile(file_), header_);
    EXPECT_EQ(HeaderOfFile(999), nullptr);
    // A save with nothing released writes nothing.
    uint32_t length = _GTN_FILELENGTH(file_);
    EXPECT_TRUE(Save(header_, {}));
    EXPECT_EQ(_GTN_FILELENGTH(file_), length);
    EXPECT_EQ(RootOnDisk(), 0u);
}

TEST_F(FreeSpace, ReleasesEnterAfterTheSaveAndTheListIsStored) {
    EXPECT_TRUE(Save(header_, {{64, 976}, {64, 1040}, {32, 2000}}));
    // Entered from the last queued to the first: {2000, 32}, {1040, 64}, then {976, 64} joins it.
    EXPECT_EQ(ExtentsOf(header_), (std::vector<FreeExtent>{{32, 2000}, {128, 976}}));
    // The list went to the end of the file; the root points at it.
    EXPECT_EQ(RootOnDisk(), 4096u + 16u);   // the end, moved onto the block grid
    EXPECT_EQ(_GTN_FILELENGTH(file_), 4112u + 64u);   // 28 + 2 x 8 bytes take 64
    EXPECT_EQ(FreeSpaceBytes(header_), 32u + 128u + 64u);
    EXPECT_FALSE(_GTN_ISBLOCKDIRTY(GetFreeList(header_)));
    EXPECT_EQ(RecordU8(header_, kHeaderChangedBits) & kChangedFreeSpace, 0);
    // The stored block: type, used and allocated lengths, the list fields.
    uint16_t type = 0;
    uint32_t used = 0, allocated = 0, capacity = 0, count = 0;
    EXPECT_TRUE(_GTN_FILEREADWORDAT(file_, &type, 4112));
    EXPECT_TRUE(_GTN_FILEREADLONGAT(file_, &used, 4116));
    EXPECT_TRUE(_GTN_FILEREADLONGAT(file_, &allocated, 4120));
    EXPECT_TRUE(_GTN_FILEREADLONGAT(file_, &capacity, 4124));
    EXPECT_TRUE(_GTN_FILEREADLONGAT(file_, &count, 4128));
    EXPECT_EQ(type, 0xFFFF);
    EXPECT_EQ(used, 44u);
    EXPECT_EQ(allocated, 64u);
    EXPECT_EQ(capacity, 64u);
    EXPECT_EQ(count, 2u);
    // Reopened, the stack finds the same list, with room for all its slots.
    BlockRecord* again = Reopen();
    EXPECT_EQ(ExtentsOf(again), (std::vector<FreeExtent>{{32, 2000}, {128, 976}}));
    EXPECT_EQ(GetFreeList(again)->payload.size(), 16u + 8u * 64u);
    EXPECT_EQ(FreeSpaceBytes(again), 224u);
}

TEST_F(FreeSpace, TakingClearsTheRootUntilTheListIsWritten) {
    EXPECT_TRUE(Save(header_, {{96, 1008}, {256, 2000}, {32, 3024}}));
    uint32_t root = RootOnDisk();
    ASSERT_NE(root, 0u);
    BeginPendingReleases();
    uint32_t offset = 0, size = 0;
    EXPECT_TRUE(AllocateFileSpace(header_, 64, &offset, &size));   // best fit: the 96-byte extent
    EXPECT_EQ(offset, 1008u);
    EXPECT_EQ(size, 96u);
    EXPECT_EQ(RootOnDisk(), 0u);
    EXPECT_NE(RecordU8(header_, kHeaderChangedBits) & kChangedFreeSpace, 0);
    EXPECT_FALSE(AllocateFileSpace(header_, 512, &offset, &size));   // too large: nothing changes
    EXPECT_EQ(ExtentsOf(header_), (std::vector<FreeExtent>{{32, 3024}, {256, 2000}}));
    EXPECT_TRUE(ApplyReleasesAndWrite(header_, true));   // nothing pending, but the root was cleared
    EXPECT_EQ(RootOnDisk(), root);                       // rewritten in place
    EXPECT_EQ(ExtentsOf(Reopen()), (std::vector<FreeExtent>{{32, 3024}, {256, 2000}}));
}

TEST_F(FreeSpace, AFailedSaveDropsItsReleasesAndKeepsTheRootCleared) {
    EXPECT_TRUE(Save(header_, {{64, 1008}}));
    BeginPendingReleases();
    uint32_t offset = 0, size = 0;
    EXPECT_TRUE(AllocateFileSpace(header_, 64, &offset, &size));
    EXPECT_TRUE(ReleaseFileSpace(file_, 2000, 64));
    EXPECT_TRUE(ApplyReleasesAndWrite(header_, false));
    EXPECT_EQ(RootOnDisk(), 0u);
    // Reopening shows no free space: lost, never handed out twice.
    BlockRecord* again = Reopen();
    EXPECT_EQ(FreeSpaceBytes(again), 0u);
    EXPECT_FALSE(AllocateFileSpace(again, 32, &offset, &size));
    // The next successful save stores the list again, without the dropped release.
    EXPECT_TRUE(Save(header_, {}));
    EXPECT_NE(RootOnDisk(), 0u);
    EXPECT_TRUE(ExtentsOf(Reopen()).empty());
}

TEST_F(FreeSpace, AnInterruptedListWriteLeavesTheRootCleared) {
    EXPECT_TRUE(Save(header_, {{64, 1008}}));
    // Every write of the next save fails from the first one on.
    BeginPendingReleases();
    EXPECT_TRUE(ReleaseFileSpace(file_, 2000, 64));
    ClearFileFaults();
    FailNthFileWrite(2, 0, true);   // the root is cleared, then the program stops
    EXPECT_FALSE(ApplyReleasesAndWrite(header_, true));
    ClearFileFaults();
    EXPECT_EQ(RootOnDisk(), 0u);
    EXPECT_EQ(FreeSpaceBytes(Reopen()), 0u);
}

TEST_F(FreeSpace, EveryWriteOfASaveCanFailSafely) {
    EXPECT_TRUE(Save(header_, {{64, 1008}, {32, 3024}}));
    // Count the writes of a save that moves the list, then stop it at each one.
    auto saveMovingTheList = [&](BlockRecord* h) {
        BeginPendingReleases();
        for (uint32_t i = 0; i < 70; ++i) ReleaseFileSpace(file_, 400016 + 128 * i, 64);
        return ApplyReleasesAndWrite(h, true);
    };
    ASSERT_TRUE(_GTN_FILESETLENGTH(file_, 500000));
    std::vector<uint8_t> image(500000);
    ASSERT_EQ(_GTN_FILEREADAT(file_, image.data(), 500000, 0), 500000u);
    ClearFileFaults();
    EXPECT_TRUE(saveMovingTheList(header_));
    uint32_t writes = FileWriteCount();
    ASSERT_GE(writes, 3u);
    for (uint32_t n = 1; n <= writes; ++n) {
        SCOPED_TRACE(n);
        // Back to the file before the save, with a fresh header.
        ASSERT_TRUE(_GTN_FILESETLENGTH(file_, 500000));
        ASSERT_EQ(_GTN_FILEWRITEAT(file_, image.data(), 500000, 0), 500000u);
        BlockRecord* h = Reopen();
        ClearFileFaults();
        FailNthFileWrite(n, 0, true);
        EXPECT_FALSE(saveMovingTheList(h));
        ClearFileFaults();
        // Either the old list is still found, whole, or none is.
        std::vector<FreeExtent> found = ExtentsOf(Reopen());
        EXPECT_TRUE(found.empty() || found == (std::vector<FreeExtent>{{32, 3024}, {64, 1008}}));
    }
}

TEST_F(FreeSpace, AListThatOutgrowsItsSpaceMovesAndFreesItsOldPlace) {
    EXPECT_TRUE(Save(header_, {{64, 1008}}));
    uint32_t first = RootOnDisk();
    BlockRecord* list = GetFreeList(header_);
    EXPECT_EQ(list->allocatedLength, 64u);   // 36 used bytes
    // 20 separate runs: 28 + 21 x 8 = 196 bytes need 224, more than 64 + 128.
    std::vector<FreeExtent> runs;
    for (uint32_t i = 0; i < 20; ++i) runs.push_back({32, 1200 + 64 * i});
    EXPECT_TRUE(Save(header_, runs));
    uint32_t second = RootOnDisk();
    EXPECT_NE(second, first);
    EXPECT_EQ(GetFreeList(header_)->fileOffset, second);
    std::vector<FreeExtent> extents = ExtentsOf(Reopen());
    EXPECT_NE(std::find(extents.begin(), extents.end(), FreeExtent{64, first}), extents.end());
    EXPECT_EQ(extents.size(), 22u);
}

TEST_F(FreeSpace, AReleaseOfSizeZeroReadsTheBlocksLength) {
    PutBlock(1008, 96);
    PutBlock(1104, 7);   // not a block's length: skipped
    EXPECT_TRUE(Save(header_, {{0, 1008}, {0, 1104}}));
    EXPECT_EQ(ExtentsOf(header_), (std::vector<FreeExtent>{{96, 1008}}));
    PutBlock(2000, 64);
    EXPECT_TRUE(ReleaseFileSpaceNow(header_, 2000, 0));
    EXPECT_EQ(ExtentsOf(header_), (std::vector<FreeExtent>{{64, 2000}, {96, 1008}}));
    EXPECT_EQ(RootOnDisk(), 0u);   // changed at once: the root is cleared
}

TEST_F(FreeSpace, ADamagedStoredListIsNotTrusted) {
    EXPECT_TRUE(Save(header_, {{64, 1008}, {32, 3024}}));
    uint32_t root = RootOnDisk();
    struct Damage {
        const char* name;
        uint32_t at;   // from the list block's start
        uint32_t value;
    };
    const Damage damages[] = {
        {"not a list block", 0, 0x2000},
        {"count larger than capacity", 16, 1000},
        {"count not matching the used length", 16, 1},
        {"extent outside the file", 28 + 4, 0x7FFFFFF0},
        {"extent inside the header", 28 + 4, 16},
        {"extent off the block grid", 28 + 4, 3025},
        {"extent overlapping another", 36 + 4, 2992},
        {"extent size not whole units", 28, 33},
        {"capacity beyond the file", 12, 0x00FFFFFF},
    };
    std::vector<uint8_t> stored(64);
    ASSERT_EQ(_GTN_FILEREADAT(file_, stored.data(), 64, root), 64u);
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        ASSERT_EQ(_GTN_FILEWRITEAT(file_, stored.data(), 64, root), 64u);
        if (d.at == 0) {
            EXPECT_TRUE(_GTN_FILEWRITEWORDAT(file_, uint16_t(d.value), root));
        } else {
            EXPECT_TRUE(_GTN_FILEWRITELONGAT(file_, d.value, root + d.at));
        }
        BlockRecord* again = Reopen();
        EXPECT_TRUE(ExtentsOf(again).empty());
        uint32_t offset = 0, size = 0;
        EXPECT_FALSE(AllocateFileSpace(again, 32, &offset, &size));
    }
    ASSERT_EQ(_GTN_FILEWRITEAT(file_, stored.data(), 64, root), 64u);
    EXPECT_EQ(ExtentsOf(Reopen()), (std::vector<FreeExtent>{{32, 3024}, {64, 1008}}));
}

TEST_F(FreeSpace, RemovingAnOpenFileFreesItsList) {
    EXPECT_TRUE(Save(header_, {{64, 1008}}));
    uint32_t root = RootOnDisk();
    BlockRecord* list = GetFreeList(header_);
    uint32_t listId = list->id;
    RemoveOpenFile(header_);
    EXPECT_EQ(HeaderOfFile(file_), nullptr);
    EXPECT_EQ(BlockFromId(listId), nullptr);
    EXPECT_EQ(RecordU16(header_, kHeaderLoadedBits) & kLoadedFreeSpace, 0);
    EXPECT_EQ(RecordU32(header_, kHeaderFreeSpaceRoot), root);
    EXPECT_FALSE(ReleaseFileSpace(file_, 2000, 32));   // not an open stack any more
}

}  // namespace
