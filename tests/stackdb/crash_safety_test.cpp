// Crash safety of saving: a write failure at every write of a save, after
// which nothing more reaches the file (the program stopped there). The file
// must reopen with the old or the new content of every card, and a later save
// must not hand out space that still holds live data.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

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

    // Cards saved in two groups. The first group's end names its places on
    // disk, so the second group moves the cards again even where their
    // parts keep their size; then it saves them once more, as cards made in
    // a row are saved when made and again when the card cache lets them go:
    // that save rewrites the parts that kept their size where the group's
    // first save put them, which nothing on disk names yet, and moves the
    // part that grew. Each save goes on after one that failed, as a script
    // does. `places` gets, card by card, the kept part's places after each
    // save of the second group.
    bool SaveInTwoGroups(OpenStack& s, std::vector<std::pair<uint32_t, uint32_t>>* places = nullptr) {
        auto placeOf = [&](BlockRecord* card, uint32_t root) {
            BlockRecord* part = BlockFromId(RecordU32(card, root));
            return part ? part->fileOffset : 0;
        };
        bool ok = true;
        BeginSaveGroup();
        for (uint32_t i = 0; i < 8; ++i) {
            BlockRecord* card = s.Card(2816 + i);
            FirstChange(s, card, i, 3);
            ok = s.driver->DriverSave(card) && ok;
        }
        ok = EndSaveGroup() && ok;
        BeginSaveGroup();
        for (uint32_t i = 0; i < 8; ++i) {
            BlockRecord* card = s.Card(2816 + i);
            const uint32_t kept = i % 2 ? kRecScriptRoot : kRecInfoRoot;
            FirstChange(s, card, i, 4);
            ok = s.driver->DriverSave(card) && ok;
            const uint32_t first = placeOf(card, kept);
            // Half grow the info part, half the script; the other keeps its size.
            const uint32_t grow = 300;
            s.SetInfo(card, InfoBytes(i, 200 + 9 * i + (i % 2 ? grow : 0), 5));
            s.SetScript(card, InfoBytes(i, 90 + 5 * i + (i % 2 ? 0 : grow), 5));
            ok = s.driver->DriverSave(card) && ok;
            if (places) places->push_back({first, placeOf(card, kept)});
        }
        for (uint32_t i = 0; i < 4; ++i) {
            BlockRecord* card = s.AddCard(5000 + i, "made " + std::to_string(i), InfoBytes(200 + i, 150, 5));
            ok = s.driver->DriverSave(card) && ok;
            const uint32_t first = placeOf(card, kRecInfoRoot);
            s.SetInfo(card, InfoBytes(200 + i, 150, 6));
            s.SetScript(card, InfoBytes(200 + i, 40, 6));
            ok = s.driver->DriverSave(card) && ok;
            if (places) places->push_back({first, placeOf(card, kRecInfoRoot)});
        }
        return EndSaveGroup() && ok;
    }
    static void FirstChange(OpenStack& s, BlockRecord* card, uint32_t i, uint8_t salt) {
        s.SetInfo(card, InfoBytes(i, 200 + 9 * i, salt));
        s.SetScript(card, InfoBytes(i, 90 + 5 * i, salt));
    }

    // Every write of the save interrupted in turn, after writing nothing or
    // only its first bytes (a write torn part-way, in place or not): the file
    // reopens with the old or the new content of every card, and takes more
    // saves soundly.
    void CheckEveryInterruption(bool grouped, std::initializer_list<uint32_t> tornAt);

    // Saving more on a file reopened after an interrupted save must not
    // overwrite live blocks.
    void CheckSavingMoreKeepsEverything(const std::string& path) {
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

        CheckSavingMoreKeepsEverything(path);
    }
}

// A write torn part-way or refused at any write of those saves, either with
// the program going on (the saves after it and each group's end still run,
// and the header's save names what they wrote) or with nothing more reaching
// the file. Every card then reads back as one of its saves left it whole,
// never with a torn block or with the blocks of two saves; and saving again
// keeps everything.
TEST_P(CrashSafety, TornRewritesOverUnnamedPlacesLeaveWholeContent) {
    const std::string path = folder_ / "twice.sta";
    BuildOld(path);
    const std::vector<uint8_t> oldFile = ReadFile(path);
    StackContent oldContent;
    ASSERT_TRUE(ReadContent(path, &oldContent));
    // What each save leaves, card by card: the changes before the last
    // (read in memory), then a clean run of all the saves.
    std::map<uint32_t, std::vector<CardContent>> whole;
    for (const auto& [id, content] : oldContent) whole[id].push_back(content);
    {
        OpenStack s = OpenStack::Open(path);
        ASSERT_NE(s.header, nullptr);
        for (uint8_t salt : {3, 4}) {
            for (uint32_t i = 0; i < 8; ++i) FirstChange(s, s.Card(2816 + i), i, salt);
            for (const auto& [id, content] : s.Content()) whole[id].push_back(content);
        }
        for (uint32_t i = 0; i < 4; ++i) s.AddCard(5000 + i, "made " + std::to_string(i), InfoBytes(200 + i, 150, 5));
        for (uint32_t i = 0; i < 4; ++i) whole[5000 + i].push_back(s.Content()[5000 + i]);
        s.Close();
    }
    uint32_t writes = 0;
    {
        OpenStack s = OpenStack::Open(path);
        ASSERT_NE(s.header, nullptr);
        ClearFileFaults();
        std::vector<std::pair<uint32_t, uint32_t>> places;
        ASSERT_TRUE(SaveInTwoGroups(s, &places));
        // The part that kept its size stayed where the second group first put it.
        for (const auto& [first, second] : places) EXPECT_TRUE(first != 0 && second == first);
        writes = FileWriteCount();
        for (const auto& [id, content] : s.Content()) whole[id].push_back(content);
        s.Close();
    }
    ASSERT_GT(writes, 60u);
    for (bool sticky : {false, true})
    for (uint32_t bytes : {0u, 20u})
    for (uint32_t n = 1; n <= writes; ++n) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes at write " + std::to_string(n) + " of " +
                     std::to_string(writes) + (sticky ? ", nothing after it" : ""));
        WriteFile(path, oldFile);
        {
            OpenStack s = OpenStack::Open(path);
            ASSERT_NE(s.header, nullptr);
            ClearFileFaults();
            FailNthFileWrite(n, bytes, sticky);
            SaveInTwoGroups(s);
            ClearFileFaults();
            s.Close();
        }
        StackContent back;
        ClearError();
        ASSERT_TRUE(ReadContent(path, &back)) << "error " << KevaError();
        for (const auto& [id, content] : back) {
            const std::vector<CardContent>& saved = whole[id];
            EXPECT_NE(std::find(saved.begin(), saved.end(), content), saved.end()) << "card " << id;
        }
        for (const auto& [id, content] : oldContent) EXPECT_TRUE(back.count(id)) << "card " << id << " lost";
        CheckSavingMoreKeepsEverything(path);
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
