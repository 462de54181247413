// Crash safety of saving: a write failure at every write of a save, after
// which nothing more reaches the file (the program stopped there). The file
// must reopen with the old or the new content of every card, and a later save
// must not hand out space that still holds live data.
#include <gtest/gtest.h>

#include "codec_imports.h"
#include "keva_test_support.h"
#include "stack_model.h"
#include "stackdb/file_faults.h"
#include "stackdb/free_extents.h"
#include "stackdb/save_groups.h"

using namespace keva_test;

namespace {

struct Scenario {
    const char* name;
    uint16_t compression;
};

class CrashSafety : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override { InstallCodecImports(); }
    void TearDown() override {
        ClearFileFaults();
        _GTN_SETKEVAIMPORTS(nullptr);
    }

    // The saved state before the changes: 30 cards of varied sizes.
    void BuildOld(const std::string& path) {
        OpenStack s = OpenStack::Create(path);
        SetRecordU16(s.header, kHeaderCompressionFlags, GetParam().compression);
        for (uint32_t i = 0; i < 30; ++i)
            s.AddCard(2816 + i, "card " + std::to_string(i), InfoBytes(i, 40 + 37 * i, 1));
        ASSERT_TRUE(s.Save());
        // A second round leaves free space in the list for the changes to use.
        for (uint32_t i = 0; i < 6; ++i) s.SetInfo(s.Card(2816 + i), InfoBytes(i, 1500 + i, 2));
        ASSERT_TRUE(s.Save());
        s.Close();
    }

    // Changes that need no writes: grown and shrunk parts, renames, new cards.
    void Change(OpenStack& s) {
        for (uint32_t i = 6; i < 12; ++i) s.SetInfo(s.Card(2816 + i), InfoBytes(i, 900 + i, 3));
        // A part written after another part of the same card moved: it must
        // not go into the space the move gave up.
        for (uint32_t i = 6; i < 12; ++i) s.SetScript(s.Card(2816 + i), InfoBytes(i, 30 + 37 * i, 8));
        for (uint32_t i = 12; i < 16; ++i) s.SetInfo(s.Card(2816 + i), InfoBytes(i, 20, 4));
        for (uint32_t i = 16; i < 20; ++i) s.Rename(2816 + i, "renamed " + std::to_string(i));
        for (uint32_t i = 0; i < 4; ++i) s.AddCard(4000 + i, "new " + std::to_string(i), InfoBytes(100 + i, 300, 5));
    }

    // The save under test: two deletions (each releasing at once), then
    // every changed card and the header.
    bool SaveChanges(OpenStack& s) {
        return s.DeleteCard(2816 + 20) && s.DeleteCard(2816 + 21) && s.Save();
    }

    // The same changes saved card by card inside a save group, as the card
    // cache saves the cards it lets go while a script runs; the group's end
    // writes the header.
    bool SaveChangesGrouped(OpenStack& s) {
        BeginSaveGroup();
        bool ok = s.DeleteCard(2816 + 20) && s.DeleteCard(2816 + 21);
        for (BlockRecord* card : s.Cards())
            if (ok && RecordNeedsSave(card)) ok = s.driver->DriverSave(card);
        const bool ended = EndSaveGroup();
        return ok && ended;
    }

    // Every write of the save interrupted in turn, after writing nothing or
    // only its first bytes (a write torn part-way, in place or not): the file
    // reopens with the old or the new content of every card, and takes more
    // saves soundly.
    void CheckEveryInterruption(bool grouped, std::initializer_list<uint32_t> tornAt);

    TempFolder folder_;
};

}  // namespace

void CrashSafety::CheckEveryInterruption(bool grouped, std::initializer_list<uint32_t> tornAt) {
    auto save = [&](OpenStack& s) { return grouped ? SaveChangesGrouped(s) : SaveChanges(s); };
    const std::string path = folder_ / "crash.sta";
    BuildOld(path);
    const std::vector<uint8_t> oldFile = ReadFile(path);
    StackContent oldContent;
    ASSERT_TRUE(ReadContent(path, &oldContent));

    // One clean run gives the new content and the number of writes.
    StackContent newContent;
    uint32_t writes = 0;
    {
        OpenStack s = OpenStack::Open(path);
        ASSERT_NE(s.header, nullptr);
        Change(s);
        ClearFileFaults();
        ASSERT_TRUE(save(s));
        writes = FileWriteCount();
        newContent = s.Content();
        s.Close();
    }
    ASSERT_GT(writes, 10u);

    for (uint32_t bytes : tornAt)
    for (uint32_t n = 1; n <= writes; ++n) {
        SCOPED_TRACE("failure at write " + std::to_string(n) + " of " + std::to_string(writes) + " after " +
                     std::to_string(bytes) + " bytes");
        WriteFile(path, oldFile);
        {
            OpenStack s = OpenStack::Open(path);
            ASSERT_NE(s.header, nullptr);
            Change(s);
            ClearFileFaults();
            FailNthFileWrite(n, bytes, true);
            // A write no longer than the bytes let through is not cut short.
            const bool saved = save(s);
            if (bytes == 0) {
                EXPECT_FALSE(saved);
            }
            ClearFileFaults();
            s.Close();
        }
        StackContent back;
        ClearError();
        ASSERT_TRUE(ReadContent(path, &back)) << "error " << KevaError();
        for (const auto& [id, content] : back) {
            const bool isOld = oldContent.count(id) && oldContent[id] == content;
            const bool isNew = newContent.count(id) && newContent[id] == content;
            EXPECT_TRUE(isOld || isNew) << "card " << id;
        }
        for (const auto& [id, content] : oldContent) {
            if (newContent.count(id)) {
                EXPECT_TRUE(back.count(id)) << "card " << id << " lost";
            }
        }

        // Saving more on the reopened file must not overwrite live blocks.
        StackContent expected;
        {
            OpenStack s = OpenStack::Open(path);
            ASSERT_NE(s.header, nullptr);
            for (BlockRecord* card : s.Cards()) s.SetInfo(card, InfoBytes(card->id, 64 + (card->id % 7) * 200, 6));
            s.AddCard(9000, "after", InfoBytes(9, 700, 7));
            ASSERT_TRUE(s.Save());
            expected = s.Content();
            s.Close();
        }
        StackContent after;
        ASSERT_TRUE(ReadContent(path, &after));
        EXPECT_EQ(after, expected);
    }
}

TEST_P(CrashSafety, EveryInterruptedSaveLeavesOldOrNewContent) { CheckEveryInterruption(false, {0, 1, 12, 100}); }

TEST_P(CrashSafety, EveryInterruptedGroupOfSavesLeavesOldOrNewContent) { CheckEveryInterruption(true, {0, 12}); }

// Inside a group, saving cards one by one flushes nothing; the group's end
// flushes the file as one save's end does, and leaves it as the same saves one
// by one would.
TEST_P(CrashSafety, AGroupOfSavesFlushesTheFileOnceAtItsEnd) {
    const std::string path = folder_ / "group.sta";
    BuildOld(path);
    StackContent expected;
    {
        OpenStack s = OpenStack::Open(path);
        ASSERT_NE(s.header, nullptr);
        Change(s);
        ClearFileFaults();
        BeginSaveGroup();
        uint32_t saved = 0;
        for (BlockRecord* card : s.Cards()) {
            if (!RecordNeedsSave(card)) continue;
            ASSERT_TRUE(s.driver->DriverSave(card));
            ++saved;
        }
        EXPECT_GT(saved, 10u);
        EXPECT_EQ(FileCommitCount(), 0u);
        EXPECT_TRUE(EndSaveGroup());
        // As one save's end: before its rewrites in place, after them, once
        // their undo record is cut off, and after the free list.
        EXPECT_GE(FileCommitCount(), 1u);
        EXPECT_LE(FileCommitCount(), 4u);
        expected = s.Content();
        s.Close();
    }
    StackContent back;
    ASSERT_TRUE(ReadContent(path, &back));
    EXPECT_EQ(back, expected);
}

// A write cut short (a full disk) at any write of the save, after which the
// program goes on: the save fails, the file keeps its blocks on the grid, and
// saving again writes everything, which then reads back. The same when every
// later write of the failed save fails too (the disk came back only after
// it), so that the failed save could not take back its rewrites in place.
TEST_P(CrashSafety, ShortWriteThenSavingAgainKeepsEverything) {
    const std::string path = folder_ / "short.sta";
    BuildOld(path);
    const std::vector<uint8_t> oldFile = ReadFile(path);
    uint32_t writes = 0;
    {
        OpenStack s = OpenStack::Open(path);
        ASSERT_NE(s.header, nullptr);
        Change(s);
        ClearFileFaults();
        ASSERT_TRUE(SaveChanges(s));
        writes = FileWriteCount();
        s.Close();
    }
    for (bool sticky : {false, true})
    for (uint32_t bytes : {1u, 12u, 100u}) {
        for (uint32_t n = 1; n <= writes; ++n) {
            SCOPED_TRACE(std::to_string(bytes) + " bytes at write " + std::to_string(n) +
                         (sticky ? ", later writes failing" : ""));
            WriteFile(path, oldFile);
            StackContent expected;
            {
                OpenStack s = OpenStack::Open(path);
                ASSERT_NE(s.header, nullptr);
                Change(s);
                ClearFileFaults();
                FailNthFileWrite(n, bytes, sticky);
                const bool saved = SaveChanges(s);
                ClearFileFaults();
                // A write of the save's end (the flush of the free list) may be
                // the one cut short; either way the file stays on the grid
                // (unless nothing more could reach it).
                if (!sticky) {
                    EXPECT_EQ((ReadFile(path).size() - kPreambleLength) % kBlockUnit, 0u) << saved;
                }
                ASSERT_TRUE(s.Save());
                expected = s.Content();
                s.Close();
            }
            StackContent back;
            ClearError();
            ASSERT_TRUE(ReadContent(path, &back)) << "error " << KevaError();
            EXPECT_EQ(back, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CrashSafety,
                         ::testing::Values(Scenario{"plain", 0}, Scenario{"encoded", kCompressInfo}),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });
