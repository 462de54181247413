// The index of a named directory, kept beside its chain of entry blocks.
#include "stackdb/directory_index.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/util/case_tables.h"
#include "platform/util/errors.h"
#include "stackdb/directory.h"
#include "stackdb/flat_table.h"
#include "stackdb/keva_constants.h"

struct DirectoryIndex {
    struct Slot {
        BlockRecord* block = nullptr;
        std::vector<std::pair<uint32_t, uint32_t>> keys;   // key, entries of it in the block
        // The block's entries of every key, kept with `keys`.
        uint32_t total = 0;
    };
    BlockRecord* head = nullptr;
    std::vector<Slot> slots;
    // The slots' totals as a binary indexed tree (tree[k] sums the totals of
    // the slots (k - lowbit(k), k]), so that the entries before a block and
    // the block holding the n-th entry are found in log steps however many
    // blocks the chain has; made again after blocks come or go.
    std::vector<uint32_t> tree;
    bool treeValid = false;
    // Blocks holding entries of an object id, or of a name's folded hash, once
    // per such entry. Nearly every value names one block, held inline.
    struct Blocks {
        BlockRecord* first = nullptr;
        std::unique_ptr<std::vector<BlockRecord*>> rest;   // null while there is one
    };
    // Keyed by the value + 1, since a table key is never 0.
    using BlockTable = FlatTable<uint64_t, Blocks>;
    BlockTable byId;
    BlockTable byName;
    bool idsHeld = false;     // byId is made on the first look-up by id (a visit by number needs none)
    bool namesHeld = false;   // byName is made on the first look-up by name
};

namespace {

// A directory smaller than this, in one block, is walked: that is as quick.
constexpr uint32_t kIndexFrom = 32;

int g_editDepth = 0;

uint32_t NameHash(const uint8_t* name) {
    uint32_t h = 2166136261u ^ name[0];
    for (uint32_t i = 1; i <= name[0]; ++i) h = (h ^ LowerCaseTable[name[i]]) * 16777619u;
    return h;
}

uint32_t EntryAt(uint32_t j) { return kEntryFirst + kEntrySize * j; }

// Calls f(entry index, entry bytes, name) for entries [from, to) of a block;
// the name (null unless asked for) needs the block whole. False when the
// block's bytes do not hold them.
template <class F>
bool EachEntry(BlockRecord* b, uint32_t from, uint32_t to, bool names, F&& f) {
    const uint32_t count = EntryCountOf(b);
    if (to > count || !RecordHas(b, kEntryFirst, kEntrySize * count)) return false;
    uint64_t place = EntryAt(count);
    for (uint32_t j = names ? 0 : from; j < to; ++j) {
        const uint8_t* e = RecordBytes(b, EntryAt(j));
        const uint32_t length = uint32_t(e[kDirEntryNameLength]) + 1;
        if (j >= from) {
            if (names && place + length > RecordSize(b)) return false;
            f(j, e, names ? RecordBytes(b, uint32_t(place)) : nullptr);
        }
        place += length;
    }
    return true;
}

void AddToTree(DirectoryIndex* ix, size_t slot, int delta);

void Count(DirectoryIndex* ix, size_t at, uint32_t key, int delta) {
    DirectoryIndex::Slot& slot = ix->slots[at];
    slot.total = uint32_t(int64_t(slot.total) + delta);
    AddToTree(ix, at, delta);
    for (auto it = slot.keys.begin(); it != slot.keys.end(); ++it) {
        if (it->first != key) continue;
        it->second = uint32_t(int64_t(it->second) + delta);
        if (it->second == 0) slot.keys.erase(it);
        return;
    }
    if (delta > 0) slot.keys.emplace_back(key, uint32_t(delta));
}

uint32_t KeyCount(const DirectoryIndex::Slot& slot, uint32_t key) {
    if (key == 0) return slot.total;
    for (const auto& k : slot.keys)
        if (k.first == key) return k.second;
    return 0;
}

uint64_t TableKey(uint32_t value) { return uint64_t(value) + 1; }

void AddOne(DirectoryIndex::BlockTable& table, uint32_t value, BlockRecord* b) {
    DirectoryIndex::Blocks* held = table.Find(TableKey(value));
    if (!held) {
        table.Put(TableKey(value), DirectoryIndex::Blocks{b, nullptr});
    } else if (!held->first) {
        held->first = b;
    } else {
        if (!held->rest) held->rest = std::make_unique<std::vector<BlockRecord*>>();
        held->rest->push_back(b);
    }
}

void RemoveOne(DirectoryIndex::BlockTable& table, uint32_t value, BlockRecord* b) {
    DirectoryIndex::Blocks* held = table.Find(TableKey(value));
    if (!held) return;
    std::vector<BlockRecord*>* rest = held->rest.get();
    if (held->first == b) {
        held->first = nullptr;
    } else {
        if (!rest) return;
        auto at = std::find(rest->begin(), rest->end(), b);
        if (at == rest->end()) return;
        *at = rest->back();
        rest->pop_back();
    }
    if (!held->first && rest && !rest->empty()) {
        held->first = rest->back();
        rest->pop_back();
    }
    if (rest && rest->empty()) held->rest.reset();
    if (!held->first) table.Erase(TableKey(value));
}

void Renumber(DirectoryIndex* ix, size_t from) {
    for (size_t s = from; s < ix->slots.size(); ++s) ix->slots[s].block->indexSlot = uint32_t(s);
    ix->treeValid = false;
}

size_t LowBit(size_t k) { return k & (~k + 1); }

void EnsureTree(DirectoryIndex* ix) {
    if (ix->treeValid) return;
    const size_t n = ix->slots.size();
    ix->tree.assign(n + 1, 0);
    for (size_t k = 1; k <= n; ++k) {
        ix->tree[k] += ix->slots[k - 1].total;
        if (const size_t up = k + LowBit(k); up <= n) ix->tree[up] += ix->tree[k];
    }
    ix->treeValid = true;
}

// The entries of every key in the slots below `slot`.
uint32_t EntriesBefore(DirectoryIndex* ix, size_t slot) {
    EnsureTree(ix);
    uint32_t sum = 0;
    for (size_t k = std::min(slot, ix->slots.size()); k > 0; k -= LowBit(k)) sum += ix->tree[k];
    return sum;
}

// The slot holding entry n (of every key, from 0) and the entries before
// it; false past the last entry.
bool SlotOfEntry(DirectoryIndex* ix, uint32_t n, size_t* slot, uint32_t* before) {
    EnsureTree(ix);
    const size_t size = ix->slots.size();
    size_t step = 1;
    while (step * 2 <= size) step *= 2;
    size_t at = 0;
    uint32_t sum = 0;
    for (; step > 0; step /= 2)
        if (at + step <= size && sum + ix->tree[at + step] <= n) {
            at += step;
            sum += ix->tree[at];
        }
    if (at >= size) return false;
    *slot = at;
    *before = sum;
    return true;
}

void AddToTree(DirectoryIndex* ix, size_t slot, int delta) {
    if (!ix->treeValid) return;
    for (size_t k = slot + 1; k < ix->tree.size(); k += LowBit(k))
        ix->tree[k] = uint32_t(int64_t(ix->tree[k]) + delta);
}

// Calls f(block) for the candidate blocks of a map value, in chain order,
// each once, until f answers true; the answer is whether one did. Most values
// name one block, which is taken without copying the list.
template <class F>
bool EachCandidate(const DirectoryIndex::BlockTable& table, uint32_t value, F&& f) {
    const DirectoryIndex::Blocks* held = table.Find(TableKey(value));
    if (!held || !held->first) return false;
    if (!held->rest) {
        BlockRecord* only = held->first;
        return f(only);
    }
    std::vector<BlockRecord*> blocks = *held->rest;
    blocks.push_back(held->first);
    std::sort(blocks.begin(), blocks.end(),
              [](const BlockRecord* a, const BlockRecord* b) { return a->indexSlot < b->indexSlot; });
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    for (BlockRecord* b : blocks)
        if (f(b)) return true;
    return false;
}

bool KeyMatches(uint32_t wanted, uint32_t key) { return wanted == 0 || wanted == key; }

void Fill(DirectoryIndex* ix, BlockRecord* b, uint32_t j, uint32_t key, EntrySpot* spot) {
    spot->block = b;
    spot->index = j;
    spot->ordinal = IndexOrdinal(ix, b, j, key);
}

bool AddEntries(DirectoryIndex* ix, BlockRecord* b, uint32_t from, uint32_t count) {
    if (count == 0) return true;
    const size_t at = b->indexSlot;
    return EachEntry(b, from, from + count, ix->namesHeld, [&](uint32_t, const uint8_t* e, const uint8_t* name) {
        if (ix->idsHeld) AddOne(ix->byId, GetLE32(e + kDirEntryObjectId), b);
        if (name) AddOne(ix->byName, NameHash(name), b);
        Count(ix, at, GetLE32(e + kDirEntryKey), +1);
    });
}

// Reads every block's entry table and notes its ids; false when one cannot be read.
bool HoldIds(DirectoryIndex* ix) {
    if (ix->idsHeld) return true;
    for (const auto& slot : ix->slots) {
        BlockRecord* b = slot.block;
        const bool whole = EnsureEntryTable(b) && EachEntry(b, 0, EntryCountOf(b), false, [&](uint32_t, const uint8_t* e, const uint8_t*) {
            AddOne(ix->byId, GetLE32(e + kDirEntryObjectId), b);
        });
        if (!whole) {
            ix->byId.Clear();
            return false;
        }
    }
    ix->idsHeld = true;
    return true;
}

// Reads every block whole and hashes its names; false when one cannot be read.
bool HoldNames(DirectoryIndex* ix) {
    if (ix->namesHeld) return true;
    for (const auto& slot : ix->slots) {
        BlockRecord* b = slot.block;
        if (!EnsureWhole(b)) return false;
        const bool whole = EachEntry(b, 0, EntryCountOf(b), true, [&](uint32_t, const uint8_t*, const uint8_t* name) {
            AddOne(ix->byName, NameHash(name), b);
        });
        if (!whole) {
            ix->byName.Clear();
            return false;
        }
    }
    ix->namesHeld = true;
    return true;
}

}  // namespace

DirectoryEdit::DirectoryEdit() { ++g_editDepth; }
DirectoryEdit::~DirectoryEdit() { --g_editDepth; }
bool DirectoryEditInProgress() { return g_editDepth > 0; }

DirectoryIndex* DirectoryIndexOf(BlockRecord* head) {
    if (!head) return nullptr;
    if (head->index) return head->index->head == head ? head->index : nullptr;
    if (!IsNamedDirectory(head->type)) return nullptr;
    if (RecordU32(head, kEntryNext) == 0 && EntryCountOf(head) < kIndexFrom) return nullptr;
    // A chain that cannot be read whole is walked as before, and the error of
    // the attempt is not left behind for a look-up that may yet succeed.
    const int32_t error = GetUtilityError();
    ModuleHandle module = GetUtilityErrorModule();
    auto* ix = new DirectoryIndex;
    ix->head = head;
    bool sound = true;
    for (BlockRecord* b = head; b && sound;) {
        if (b->index || !EnsureEntryTable(b)) {
            sound = false;
            break;
        }
        ix->slots.push_back({b, {}, 0});
        b->index = ix;
        b->indexSlot = uint32_t(ix->slots.size() - 1);
        bool failed = !AddEntries(ix, b, 0, EntryCountOf(b));
        if (!failed) b = DirNextBlock(head, b, &failed);
        sound = !failed;
    }
    if (!sound) {
        DropDirectoryIndex(ix);
        SetUtilityError(error, module);
        return nullptr;
    }
    return ix;
}

void DropDirectoryIndex(DirectoryIndex* ix) {
    if (!ix) return;
    for (const auto& slot : ix->slots) slot.block->index = nullptr;
    delete ix;
}

void IndexEntriesAdded(BlockRecord* b, uint32_t from, uint32_t count) {
    if (b->index && !AddEntries(b->index, b, from, count)) DropDirectoryIndex(b->index);
}

void IndexEntriesRemoving(BlockRecord* b, uint32_t from, uint32_t count) {
    DirectoryIndex* ix = b->index;
    if (!ix || count == 0) return;
    const size_t at = b->indexSlot;
    const bool whole = EachEntry(b, from, from + count, ix->namesHeld, [&](uint32_t, const uint8_t* e, const uint8_t* name) {
        if (ix->idsHeld) RemoveOne(ix->byId, GetLE32(e + kDirEntryObjectId), b);
        if (name) RemoveOne(ix->byName, NameHash(name), b);
        Count(ix, at, GetLE32(e + kDirEntryKey), -1);
    });
    if (!whole) DropDirectoryIndex(ix);
}

void IndexBlockAdded(BlockRecord* before, BlockRecord* added) {
    DirectoryIndex* ix = before->index;
    if (!ix) return;
    const size_t at = before->indexSlot + 1;
    ix->slots.insert(ix->slots.begin() + long(at), DirectoryIndex::Slot{added, {}, 0});
    added->index = ix;
    Renumber(ix, at);
}

void IndexBlockRemoving(BlockRecord* b) {
    DirectoryIndex* ix = b->index;
    if (!ix) return;
    if (b == ix->head) {
        DropDirectoryIndex(ix);
        return;
    }
    const size_t at = b->indexSlot;
    ix->slots.erase(ix->slots.begin() + long(at));
    b->index = nullptr;
    Renumber(ix, at);
}

uint32_t IndexCount(DirectoryIndex* ix, uint32_t key) {
    uint32_t n = 0;
    if (key == 0) {
        return EntriesBefore(ix, ix->slots.size());
    }
    for (const auto& slot : ix->slots) n += KeyCount(slot, key);
    return n;
}

BlockRecord* IndexLastBlock(DirectoryIndex* ix) { return ix->slots.back().block; }

uint32_t IndexOrdinal(DirectoryIndex* ix, BlockRecord* b, uint32_t entry, uint32_t key) {
    const size_t at = b->indexSlot;
    if (key == 0) {
        return EntriesBefore(ix, at) + entry;
    }
    uint32_t n = 0;
    for (size_t s = 0; s < at; ++s) n += KeyCount(ix->slots[s], key);
    // A block whose entries all have the key (one background's cards) needs
    // no count of its own.
    const DirectoryIndex::Slot& own = ix->slots[at];
    if (KeyCount(own, key) == own.total && entry <= own.total) return n + entry;
    if (!EnsureEntryTable(b)) return n;
    const uint32_t held = std::min<uint32_t>(entry, EntryCountOf(b));
    const uint8_t* e = RecordBytes(b, kEntryFirst);
    for (uint32_t j = 0; j < held; ++j, e += kEntrySize) n += GetLE32(e + kDirEntryKey) == key;
    for (uint32_t j = held; j < entry; ++j) n += RecordU32(b, EntryAt(j) + kDirEntryKey) == key;
    return n;
}

bool IndexFindByNumber(DirectoryIndex* ix, uint32_t key, int32_t number, EntrySpot* spot) {
    const uint32_t total = IndexCount(ix, key);
    const int64_t n = number == -1 ? int64_t(total) - 1 : int64_t(number);
    if (n < 0 || n >= int64_t(total)) return false;
    if (key == 0) {
        size_t at = 0;
        uint32_t before = 0;
        if (!SlotOfEntry(ix, uint32_t(n), &at, &before)) return false;
        BlockRecord* b = ix->slots[at].block;
        if (uint32_t(n) - before >= EntryCountOf(b) || !EnsureEntryTable(b)) return false;
        spot->block = b;
        spot->index = uint32_t(n) - before;
        spot->ordinal = uint32_t(n);
        return true;
    }
    uint32_t left = uint32_t(n);
    for (const auto& slot : ix->slots) {
        const uint32_t c = KeyCount(slot, key);
        if (left >= c) {
            left -= c;
            continue;
        }
        BlockRecord* b = slot.block;
        if (!EnsureEntryTable(b)) return false;
        for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
            if (RecordU32(b, EntryAt(j) + kDirEntryKey) != key) continue;
            if (left-- == 0) {
                spot->block = b;
                spot->index = j;
                spot->ordinal = uint32_t(n);
                return true;
            }
        }
        return false;
    }
    return false;
}

bool IndexHoldsIds(DirectoryIndex* ix) { return HoldIds(ix); }

bool IndexFindById(DirectoryIndex* ix, uint32_t key, uint32_t objectId, EntrySpot* spot) {
    if (!HoldIds(ix)) return false;
    bool unreadable = false;
    return EachCandidate(ix->byId, objectId, [&](BlockRecord* b) {
        if (unreadable || !EnsureEntryTable(b)) {
            unreadable = true;
            return true;
        }
        // The entry table is held whole: its entries are read in place.
        const uint32_t count = EntryCountOf(b);
        const uint8_t* e = RecordBytes(b, kEntryFirst);
        for (uint32_t j = 0; j < count; ++j, e += kEntrySize) {
            if (GetLE32(e + kDirEntryObjectId) == objectId && KeyMatches(key, GetLE32(e + kDirEntryKey))) {
                Fill(ix, b, j, key, spot);
                return true;
            }
        }
        return false;
    }) && !unreadable;
}

bool IndexHoldsNames(DirectoryIndex* ix) { return HoldNames(ix); }

bool IndexFindByName(DirectoryIndex* ix, uint32_t key, const unsigned char* name, EntrySpot* spot) {
    if (!HoldNames(ix)) return false;
    bool unreadable = false;
    return EachCandidate(ix->byName, NameHash(name), [&](BlockRecord* b) {
        if (unreadable || !EnsureWhole(b)) {
            unreadable = true;
            return true;
        }
        bool found = false;
        uint32_t at = 0;
        EachEntry(b, 0, EntryCountOf(b), true, [&](uint32_t j, const uint8_t* e, const uint8_t* stored) {
            if (found || !KeyMatches(key, GetLE32(e + kDirEntryKey))) return;
            if (EntryNameEquals(stored, name)) {
                found = true;
                at = j;
            }
        });
        if (found) Fill(ix, b, at, key, spot);
        return found;
    }) && !unreadable;
}
