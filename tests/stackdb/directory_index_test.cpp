// Directory look-ups through the index: after random inserts, deletes, moves
// and renames, every look-up by number, id, record and name agrees with a
// reference model of the directory and with a walk of its blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "keva_test_support.h"
#include "platform/util/case_tables.h"
#include "stackdb/block_record.h"
#include "stackdb/directory.h"
#include "stackdb/directory_index.h"
#include "stackdb/keva_constants.h"

using namespace keva_test;

namespace {

// Drives a real directory and a plain vector of entries through the same edits and checks that
// both give the same answers. Insert, Delete, Move and Rename each find their place by number,
// call the library, then repeat the edit in model_; CheckAll then compares the walked blocks, the
// counts and the look-ups by number, id, record and name. Key 0 stands for any key on both sides,
// so a number under key 0 is also a position in model_. The last test works without the fixture
// and edits an entry's bytes directly to see the index dropped and rebuilt.
struct ModelEntry {
    uint32_t key;
    uint32_t id;
    std::string name;
    BlockRecord* record;   // the record the entry names as a live handle
};

// Names from a small pool, so that look-ups by name meet duplicates and
// names that differ only in case.
const char* const kNames[] = {"alpha", "Alpha", "beta", "BETA", "gamma", "delta", "", "card 7", "Card 7",
                              "epsilon", "zeta"};

// Folds byte by byte through the library's own table. The loop variable is unsigned so that bytes
// from 0x80 up do not become negative table positions.
std::string Folded(const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += char(LowerCaseTable[c]);
    return out;
}

// The parameter is the seed of the random edits, so a failing run can be picked out by its seed.
// The fixture owns the directory and also the records that its entries name.
class DirectoryIndexTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        // Small blocks make long chains, so that every split and move case runs.
        head_ = _GTN_DIRNEW(nullptr, 512, 0, kCardDirectoryType);
        ASSERT_NE(head_, nullptr);
    }
    void TearDown() override {
        // The model owns the records: Delete frees the record of each entry it removes, and those
        // still in model_ are freed here.
        _GTN_DIRFREE(head_);
        for (const ModelEntry& e : model_) _GTN_FREEBLOCKRECORD(e.record);
    }

    // The entries of the blocks in chain order, read from their bytes.
    std::vector<std::pair<uint32_t, uint32_t>> Walk() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (BlockRecord* b = head_; b; b = DirNextBlock(head_, b))
            for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
                // Key and id come straight from the bytes of entry j, so that the result does not
                // rest on the look-up functions under test.
                const uint32_t at = kEntryFirst + kEntrySize * j;
                out.emplace_back(RecordU32(b, at + kDirEntryKey), RecordU32(b, at + kDirEntryObjectId));
            }
        return out;
    }

    size_t walkedBlocks() {
        size_t n = 0;
        for (BlockRecord* b = head_; b; b = DirNextBlock(head_, b)) ++n;
        return n;
    }

    int32_t ModelCount(uint32_t key) const {
        int32_t n = 0;
        // Adds the truth of the whole condition, 1 or 0. With key 0 every entry counts.
        for (const ModelEntry& e : model_) n += key == 0 || e.key == key;
        return n;
    }

    // Index in the model of the n-th entry of the key.
    int32_t ModelNth(uint32_t key, int32_t n) const {
        // The decrement runs only for entries that match the key. With keys 2, 1, 2, asking for
        // key 2 and n = 1 lowers n to 0 at the first entry, skips the second and returns 2. If the
        // entries run out, the result is -1.
        for (size_t i = 0; i < model_.size(); ++i)
            if ((key == 0 || model_[i].key == key) && n-- == 0) return int32_t(i);
        return -1;
    }

    // The reverse of ModelNth: counts the matching entries before the position, not the one at it.
    // With keys 2, 1, 2, position 2 has ordinal 1 under key 2 and ordinal 2 under key 0.
    int32_t ModelOrdinal(uint32_t key, size_t at) const {
        int32_t n = 0;
        for (size_t i = 0; i < at; ++i) n += key == 0 || model_[i].key == key;
        return n;
    }

    uint32_t EntryId(const uint8_t* e) const { return GetLE32(e + kDirEntryObjectId); }

    // Puts the new entry before the one with the given number; -1, or a number at or past the
    // count, appends it. Each entry gets a record of its own, so a look-up by record can have only
    // one answer.
    void Insert(uint32_t key, const std::string& name, int32_t number) {
        BlockRecord* record = _GTN_NEWBLOCKRECORD(kBlockTypeCard, 64, 0);
        ASSERT_NE(record, nullptr);
        // Ids only go up and are not used again after a delete, so an id names at most one entry
        // in the whole run.
        const uint32_t id = nextId_++;
        auto n = P(name);
        DirectoryPosition pos;
        uint8_t* e = nullptr;
        size_t at = model_.size();
        if (number >= 0 && number < ModelCount(0)) {
            ASSERT_NE(_GTN_DIRGETREFBYNUMBER(head_, 0, number, &pos), nullptr);
            pos.head = head_;
            e = _GTN_DIRINSERTNAMEDREF(&pos, key, id, n.data(), record->id);
            at = size_t(ModelNth(0, number));
        } else {
            e = _GTN_DIRADDNAMEDREF(head_, key, id, n.data(), record->id, &pos);
        }
        ASSERT_NE(e, nullptr);
        // Marks the reference as the id of a live record rather than a file offset. Without the
        // mark the look-up by record would pass this entry over.
        e[kDirEntryFlags] |= kDirEntryRefIsHandle;
        model_.insert(model_.begin() + long(at), ModelEntry{key, id, name, record});
        // The place was found under key 0, but the ordinal counts within the new entry's own key.
        // Putting key 2 before number 3 of the keys 1, 2, 1, 3 gives ordinal 1.
        EXPECT_EQ(pos.ordinal, uint32_t(ModelOrdinal(key, at)));
    }

    void Delete(int32_t number) {
        DirectoryPosition pos;
        uint8_t* e = _GTN_DIRGETREFBYNUMBER(head_, 0, number, &pos);
        ASSERT_NE(e, nullptr);
        const size_t at = size_t(ModelNth(0, number));
        // Both sides must mean the same entry before anything is removed; otherwise the wrong
        // record would be freed below.
        ASSERT_EQ(EntryId(e), model_[at].id);
        pos.head = head_;
        ASSERT_TRUE(_GTN_DIRDELETEREF(&pos));
        // Goes after the directory delete, so that no entry names a freed record.
        _GTN_FREEBLOCKRECORD(model_[at].record);
        model_.erase(model_.begin() + long(at));
    }

    void Move(int32_t from, int32_t to) {
        DirectoryPosition pos;
        ASSERT_NE(_GTN_DIRGETREFBYNUMBER(head_, 0, from, &pos), nullptr);
        pos.head = head_;
        // The target number counts the entries left once the moved one is out. Moving number 0 of
        // A B C D to 2 gives B C A D, which is why the model erases first and inserts afterwards.
        ASSERT_TRUE(_GTN_DIRMOVEREF(&pos, 0, to));
        const size_t at = size_t(ModelNth(0, from));
        ModelEntry moved = model_[at];
        model_.erase(model_.begin() + long(at));
        // A number at or past the count moves the entry to the end.
        const size_t target = to >= 0 && to < int32_t(model_.size()) ? size_t(ModelNth(0, to)) : model_.size();
        model_.insert(model_.begin() + long(target), moved);
    }

    void Rename(int32_t number, const std::string& name) {
        DirectoryPosition pos;
        ASSERT_NE(_GTN_DIRGETREFBYNUMBER(head_, 0, number, &pos), nullptr);
        pos.head = head_;
        auto n = P(name);
        ASSERT_TRUE(_GTN_DIRSETREFNAME(&pos, n.data(), nullptr));
        model_[size_t(ModelNth(0, number))].name = name;
    }

    // Every look-up against the model, for every key and every entry.
    void CheckAll() {
        std::vector<std::pair<uint32_t, uint32_t>> walked = Walk();
        // Fatal, because the loop below uses one index for both lists.
        ASSERT_EQ(walked.size(), model_.size());
        for (size_t i = 0; i < model_.size(); ++i) {
            EXPECT_EQ(walked[i].first, model_[i].key) << i;
            EXPECT_EQ(walked[i].second, model_[i].id) << i;
        }
        for (uint32_t key = 0; key <= kKeys; ++key) {
            const int32_t count = ModelCount(key);
            EXPECT_EQ(_GTN_DIRCOUNTREFS(head_, key), uint32_t(count)) << "key " << key;
            for (int32_t n = 0; n < count; ++n) {
                DirectoryPosition pos;
                uint8_t* e = _GTN_DIRGETREFBYNUMBER(head_, key, n, &pos);
                ASSERT_NE(e, nullptr) << "key " << key << " number " << n;
                EXPECT_EQ(EntryId(e), model_[size_t(ModelNth(key, n))].id);
                EXPECT_EQ(pos.ordinal, uint32_t(n));
            }
            DirectoryPosition last;
            // Number -1 asks for the last entry of the key, and gives null when the key has none.
            uint8_t* e = _GTN_DIRGETREFBYNUMBER(head_, key, -1, &last);
            if (count == 0) {
                EXPECT_EQ(e, nullptr);
            } else {
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(EntryId(e), model_[size_t(ModelNth(key, count - 1))].id);
            }
            DirectoryPosition past;
            EXPECT_EQ(_GTN_DIRGETREFBYNUMBER(head_, key, count, &past), nullptr);
        }
        for (size_t i = 0; i < model_.size(); ++i) {
            const ModelEntry& m = model_[i];
            // The third key is always a wrong one from the same range: 1 gives 2, 2 gives 3 and 3
            // gives 1. The entry must not be found under it.
            for (uint32_t key : {0u, m.key, m.key % kKeys + 1}) {
                DirectoryPosition pos;
                uint8_t* e = _GTN_DIRFINDREF(head_, key, m.id, &pos);
                const bool matches = key == 0 || key == m.key;
                ASSERT_EQ(e != nullptr, matches) << "id " << m.id << " key " << key;
                if (e) {
                    EXPECT_EQ(pos.ordinal, uint32_t(ModelOrdinal(key, i)));
                }
                DirectoryPosition byRecord;
                e = _GTN_DIRFINDREFBYRECORD(head_, key, m.record->id, &byRecord);
                ASSERT_EQ(e != nullptr, matches) << "record of id " << m.id << " key " << key;
                if (e) {
                    EXPECT_EQ(EntryId(e), m.id);
                    EXPECT_EQ(byRecord.ordinal, uint32_t(ModelOrdinal(key, i)));
                }
            }
        }
        DirectoryPosition none;
        // nextId_ is the next id to hand out, so an id 100 above it belongs to no entry.
        EXPECT_EQ(_GTN_DIRFINDREF(head_, 0, nextId_ + 100, &none), nullptr);
        // A chain of several blocks is looked up through its index.
        if (walkedBlocks() > 1) {
            EXPECT_NE(head_->index, nullptr);
        }
        for (const char* name : kNames) {
            for (uint32_t key = 0; key <= kKeys; ++key) {
                int32_t expected = -1;
                // Stops at the first match in directory order, since several entries may share a
                // name. "alpha" and "Alpha" fold to the same text, so looking up either must give
                // whichever comes first.
                for (size_t i = 0; i < model_.size() && expected < 0; ++i)
                    if ((key == 0 || model_[i].key == key) && Folded(model_[i].name) == Folded(name))
                        expected = int32_t(i);
                auto n = P(name);
                DirectoryPosition pos;
                uint8_t* e = _GTN_DIRFINDREFBYNAME(head_, key, n.data(), &pos);
                ASSERT_EQ(e != nullptr, expected >= 0) << "name '" << name << "' key " << key;
                if (e) {
                    EXPECT_EQ(EntryId(e), model_[size_t(expected)].id) << name;
                    EXPECT_EQ(pos.ordinal, uint32_t(ModelOrdinal(key, size_t(expected))));
                    // Room for the length byte and the longest name it can count, 255 bytes.
                    unsigned char stored[256];
                    ASSERT_TRUE(_GTN_DIRGETREFNAME(&pos, stored));
                    // The stored name is compared with its exact case, although the look-up
                    // ignored case.
                    EXPECT_EQ(S(stored), model_[size_t(expected)].name);
                }
            }
        }
    }

    // Entries use keys 1 to 3; 0 is kept for "any key".
    static constexpr uint32_t kKeys = 3;
    BlockRecord* head_ = nullptr;
    std::vector<ModelEntry> model_;
    uint32_t nextId_ = 2816;
};

TEST_P(DirectoryIndexTest, LookUpsAgreeWithTheModelAfterRandomEdits) {
    std::mt19937 random(GetParam());
    // Must not be called with 0, which would divide by zero; the edits below test the count first.
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    auto name = [&] { return std::string(kNames[pick(std::size(kNames))]); };
    for (int i = 0; i < 120; ++i) Insert(1 + pick(kKeys), name(), -1);
    CheckAll();
    for (int round = 0; round < 30; ++round) {
        for (int step = 0; step < 12; ++step) {
            const int32_t count = int32_t(model_.size());
            switch (pick(6)) {
            case 0:
                Insert(1 + pick(kKeys), name(), -1);
                break;
            case 1:   // at the front, in the middle, anywhere
                // About one in three goes to the front and the rest anywhere. An empty directory
                // has no entry to insert before, so -1 appends.
                Insert(1 + pick(kKeys), name(), count ? int32_t(pick(3) == 0 ? 0 : pick(uint32_t(count))) : -1);
                break;
            case 2:
                if (count) Delete(int32_t(pick(uint32_t(count))));
                break;
            case 3:
                // One move in four goes to the end through -1.
                if (count > 1) Move(int32_t(pick(uint32_t(count))), pick(4) == 0 ? -1 : int32_t(pick(uint32_t(count))));
                break;
            case 4:
                // Long names grow the block past its limit.
                if (count) Rename(int32_t(pick(uint32_t(count))), pick(3) == 0 ? std::string(60, 'x') : name());
                break;
            default:
                if (count) Insert(1 + pick(kKeys), name(), int32_t(pick(uint32_t(count))));
                break;
            }
            // An ASSERT inside a helper leaves only that helper. Going on would edit a directory
            // and a model that are out of step.
            if (HasFatalFailure()) return;
        }
        CheckAll();
        if (HasFatalFailure()) return;
    }
    // Down to nothing, and up again.
    while (!model_.empty()) Delete(int32_t(pick(uint32_t(model_.size()))));
    CheckAll();
    // The first insert meets an empty directory and is appended; the other 39 each go before the
    // current first entry.
    for (int i = 0; i < 40; ++i) Insert(1 + pick(kKeys), name(), 0);
    CheckAll();
}

// The index that look-ups by number build notes no ids; moves, deletes and
// inserts come first, and the first look-up by id then finds every entry.
TEST_P(DirectoryIndexTest, IdsLookedUpOnlyAfterEditsAreFound) {
    std::mt19937 random(GetParam() + 1000);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    for (int i = 0; i < 150; ++i) Insert(1 + pick(kKeys), kNames[pick(std::size(kNames))], -1);
    DirectoryPosition pos;
    // Look-up by number 75 of 150 is the first use of the index, and every edit below also finds
    // its place by number.
    ASSERT_NE(_GTN_DIRGETREFBYNUMBER(head_, 0, 75, &pos), nullptr);
    ASSERT_NE(head_->index, nullptr);
    // Each step deletes at most one entry, so at least 90 of the 150 remain and pick never gets 0.
    for (int step = 0; step < 60; ++step) {
        const uint32_t count = uint32_t(model_.size());
        switch (pick(3)) {
        case 0: Insert(1 + pick(kKeys), kNames[pick(std::size(kNames))], int32_t(pick(count))); break;
        case 1: Delete(int32_t(pick(count))); break;
        default: Move(int32_t(pick(count)), int32_t(pick(count))); break;
        }
        if (HasFatalFailure()) return;
    }
    // Runs before CheckAll, so that the first look-ups by id come straight after the edits. Under
    // key 0 the ordinal equals the position in the model.
    for (size_t i = 0; i < model_.size(); ++i) {
        DirectoryPosition found;
        uint8_t* e = _GTN_DIRFINDREF(head_, 0, model_[i].id, &found);
        ASSERT_NE(e, nullptr) << "id " << model_[i].id;
        EXPECT_EQ(found.ordinal, uint32_t(i));
    }
    CheckAll();
}

INSTANTIATE_TEST_SUITE_P(Seeds, DirectoryIndexTest, ::testing::Values(1u, 2u, 3u, 17u, 99u));

// An index that is dropped (as any edit behind the directory's back does)
// is built again on the next look-up, with the same answers.
TEST(DirectoryIndexDrop, AnIndexDroppedIsBuiltAgain) {
    BlockRecord* head = _GTN_DIRNEW(nullptr, 512, 0, kCardDirectoryType);
    for (uint32_t i = 0; i < 100; ++i) {
        auto n = P("card " + std::to_string(i));
        // Number i gets id 100 + i, so "card 42" is number 42 with id 142.
        ASSERT_NE(_GTN_DIRADDNAMEDREF(head, 1, 100 + i, n.data(), 0, nullptr), nullptr);
    }
    DirectoryPosition pos;
    auto name = P("CARD 42");
    ASSERT_NE(_GTN_DIRFINDREFBYNAME(head, 0, name.data(), &pos), nullptr);
    EXPECT_EQ(pos.ordinal, 42u);
    ASSERT_NE(head->index, nullptr);
    // A byte edit that is not the directory's own.
    ASSERT_TRUE(_GTN_INSERTBLOCKBYTES(pos.block, 0, kEntryFirst));
    // The insert of 0 bytes before this write moves nothing, so the entry is still at its old
    // offset. The write turns id 142 into 7, and the second insert of 0 bytes drops any index that
    // still knows the old id.
    SetRecordU32(pos.block, kEntryFirst + kEntrySize * pos.index + kDirEntryObjectId, 7);
    ASSERT_TRUE(_GTN_INSERTBLOCKBYTES(pos.block, 0, kEntryFirst));
    EXPECT_EQ(head->index, nullptr);
    DirectoryPosition byId;
    ASSERT_NE(_GTN_DIRFINDREF(head, 0, 7, &byId), nullptr);
    EXPECT_EQ(byId.ordinal, 42u);
    // The old id must be gone, which shows that the new index was read from the changed bytes.
    EXPECT_EQ(_GTN_DIRFINDREF(head, 0, 142, &byId), nullptr);
    _GTN_DIRFREE(head);
}

}  // namespace
