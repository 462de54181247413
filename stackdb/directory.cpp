// Directories: chain walking, look-ups and the in-place edits of entry blocks.
#include "stackdb/directory.h"

#include <cstring>
#include <vector>

#include "platform/util/case_tables.h"
#include "stackdb/directory_index.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/stack_format.h"

namespace {

// Keeps a directory as a chain of blocks, each holding a header, a table of fixed-size entries
// and, behind the table, the entries' names or data in the same order. Look-ups ask the head's
// index when there is one and otherwise walk the chain, reading blocks from the file as they reach
// them. Inserts go through InsertEntry, which picks or makes a block with room, and PutInBlock,
// which writes the entry. A block's next link and its kBlockNextIsLoaded flag form one value and
// must change together. Edits tell the index about entries before they leave a block and after
// they arrive.
uint8_t* EntryAt(BlockRecord* b, uint32_t index) {
    uint32_t at = kEntryFirst + kEntrySize * index;
    return RecordHas(b, at, kEntrySize) ? RecordBytes(b, at) : nullptr;
}

// The names or data start right behind the table, so this offset moves by kEntrySize whenever an
// entry is added or removed.
uint32_t AreaStart(const BlockRecord* b) { return kEntryFirst + kEntrySize * EntryCountOf(b); }

// Bytes that entry j takes in the names or data area.
uint32_t AreaLength(const BlockRecord* b, uint32_t j) {
    // A data entry states its size as 32 bits and may take 0 bytes. A name takes its length plus
    // one for the length byte, so an empty name still takes 1 byte and a name of 5 takes 6.
    uint32_t at = kEntryFirst + kEntrySize * j;
    if (IsDataDirectory(b->type)) return RecordU32(b, at + kDirEntryDataSize);
    return uint32_t(RecordU8(b, at + kDirEntryNameLength)) + 1;
}

// Record offset of the name or data of entry `index` (index == count: the end
// of the area).
// The summed area lengths of entries [0, n): the entries held whole are read
// in place, any past the bytes held through the checked accessors (as 0).
uint64_t AreaLengths(const BlockRecord* b, uint32_t n) {
    const uint32_t size = RecordSize(b);
    // Counts the entries held whole, so the fast loops below can read without a check for each
    // entry. A record shorter than the header holds none, which also keeps the subtraction from
    // wrapping.
    const uint32_t held = size >= kEntryFirst ? (size - kEntryFirst) / kEntrySize : 0;
    const uint32_t fast = n < held ? n : held;
    // The sum is 64 bits wide because data sizes read from a file can add up to more than 32 bits
    // hold. Names of length 3, 0 and 5 give 4 + 1 + 6 = 11.
    uint64_t sum = 0;
    const uint8_t* e = fast ? RecordBytes(b, kEntryFirst) : nullptr;
    if (IsDataDirectory(b->type)) {
        for (uint32_t j = 0; j < fast; ++j, e += kEntrySize) sum += GetLE32(e + kDirEntryDataSize);
    } else {
        for (uint32_t j = 0; j < fast; ++j, e += kEntrySize) sum += uint32_t(e[kDirEntryNameLength]) + 1;
    }
    for (uint32_t j = fast; j < n; ++j) sum += AreaLength(b, j);
    return sum;
}

// An entry's place is not stored, so it is summed from the lengths before it and costs a pass over
// them. A sum too large for 32 bits becomes 0xFFFFFFFF, which fails the callers' bounds tests
// instead of wrapping to a small, plausible offset.
uint32_t PlaceOf(const BlockRecord* b, uint32_t index) {
    const uint64_t place = AreaStart(b) + AreaLengths(b, index);
    return place > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(place);
}

// A wanted key of 0 matches every entry, so counts and ordinals for key 0 run over the whole
// directory.
bool KeyMatches(uint32_t wanted, uint32_t key) { return wanted == 0 || wanted == key; }

// Callers that have not worked out where the name or data lies pass 0xFFFFFFFF as dataOffset. A
// null pos is allowed, for callers that need just the entry.
void FillPosition(DirectoryPosition* pos, BlockRecord* head, BlockRecord* b, uint32_t index,
                  uint32_t ordinal, uint32_t dataOffset) {
    if (!pos) return;
    pos->head = head;
    pos->block = b;
    pos->index = uint16_t(index);
    pos->ordinal = ordinal;
    pos->entryLength = kEntrySize;
    pos->entryOffset = kEntryFirst + kEntrySize * index;
    pos->dataOffset = dataOffset;
}

// Entries with the key in the blocks before `b` and in `b` before `index`.
uint32_t OrdinalOf(BlockRecord* head, BlockRecord* b, uint32_t index, uint32_t key) {
    // The index can answer only for a block that belongs to it. Otherwise the entries are counted
    // by walking from the head.
    if (DirectoryIndex* ix = DirectoryIndexOf(head); ix && b->index == ix) return IndexOrdinal(ix, b, index, key);
    uint32_t ordinal = 0;
    for (BlockRecord* x = head; x; x = DirNextBlock(head, x)) {
        if (!EnsureEntryTable(x)) break;
        // Blocks before `b` count in full and `b` only up to `index`. With keys K, J, K in the
        // first block and `index` 1 in a second block that starts with K, the ordinal for K is 3.
        uint32_t n = (x == b) ? index : EntryCountOf(x);
        for (uint32_t j = 0; j < n; ++j)
            if (KeyMatches(key, RecordU32(x, kEntryFirst + kEntrySize * j + kDirEntryKey))) ++ordinal;
        if (x == b) break;
    }
    return ordinal;
}

// Tells whether one more entry with `d` bytes of name or data fits the block's own limits. A limit
// of 0 means no limit.
bool Accepts(const BlockRecord* b, uint32_t d) {
    uint16_t maxEntries = RecordU16(b, kEntryMaxEntries);
    uint32_t maxBytes = RecordU32(b, kEntryMaxBytes);
    uint16_t count = EntryCountOf(b);
    if (maxEntries && count >= maxEntries) return false;
    // The count is stored in 16 bits, so one more entry would wrap it to 0.
    if (count == 0xFFFF) return false;
    // An empty block takes an entry of whatever size; without that, an entry larger than maxBytes
    // would fit nowhere. Filling the block to exactly maxBytes is still allowed.
    if (count > 0 && maxBytes && uint64_t(RecordSize(b)) + kEntrySize + d > maxBytes) return false;
    return true;
}

// An entry on its way into a block. `bytes` is borrowed, so what it points to must live until
// PutInBlock has copied it.
struct NewEntry {
    uint8_t entry[16];
    const uint8_t* bytes;    // name (length byte first) or data; null: zeros
    uint32_t length;
};

// Writes the entry without testing the block's limits; callers ask Accepts or make room first. The
// block must be held whole, since PlaceOf needs the lengths of the entries before `index`.
uint8_t* PutInBlock(BlockRecord* head, BlockRecord* b, uint32_t index, const NewEntry& ne,
                    DirectoryPosition* pos) {
    const uint16_t count = EntryCountOf(b);
    const uint32_t entryAt = kEntryFirst + kEntrySize * index;
    // Taken before the insert, while the table still has its old length. For index 1 of 3 entries
    // this is the header, three entries and the length of entry 0.
    const uint32_t place = PlaceOf(b, index);
    if (place > RecordSize(b)) return nullptr;
    // Opens both gaps in one call, one in the table and one in the area behind it. On failure the
    // count has not been touched, so table and count still agree.
    if (!_GTN_INSERTBLOCKBYTES2(b, int32_t(kEntrySize), entryAt, int32_t(ne.length), place))
        return nullptr;
    SetRecordU16(b, kEntryCount, uint16_t(count + 1));
    std::memcpy(RecordBytes(b, entryAt), ne.entry, kEntrySize);
    if (ne.length) {
        // The table has grown by one entry, so the gap now lies kEntrySize further on. The pointer
        // is taken after the insert because resizing the payload may move it.
        uint8_t* at = RecordBytes(b, place + kEntrySize);
        if (ne.bytes) std::memcpy(at, ne.bytes, ne.length);
        else std::memset(at, 0, ne.length);
    }
    b->flags |= kBlockChanged | kBlockEntriesChanged;
    // Called once count, entry and bytes are in place, so the index sees the finished entry.
    IndexEntriesAdded(b, index, 1);
    // When the reference is the handle of a loaded record, that record is given the entry's id,
    // which lets FindEntryOfRecord use the index later.
    if (HasStoredReferences(b->type))
        if (BlockRecord* record = BlockFromId(GetLE32(ne.entry + kDirEntryReference)))
            record->entryId = GetLE32(ne.entry + kDirEntryObjectId);
    uint32_t key = GetLE32(ne.entry + kDirEntryKey);
    FillPosition(pos, head, b, index, OrdinalOf(head, b, index, key), place + kEntrySize);
    return RecordBytes(b, entryAt);
}

// A new empty block linked right after `b`, taking over its next link.
BlockRecord* NewBlockAfter(BlockRecord* b) {
    // The new block starts with just a header, zeroed below, so its entry count is 0.
    BlockRecord* nb = _GTN_NEWBLOCKRECORD(b->type, kEntryFirst, b->headerLength);
    if (!nb) return nullptr;
    nb->owner = b->owner;
    nb->fileHandle = b->fileHandle;
    std::fill(nb->payload.begin(), nb->payload.end(), uint8_t(0));
    // The link is a record handle or a file offset depending on kBlockNextIsLoaded, so the flag is
    // carried over with it below. Copying one without the other would make a later walk take an
    // offset for a handle.
    SetRecordU32(nb, kEntryNext, RecordU32(b, kEntryNext));
    // The limits are kept per block, so each new block needs its own copy for Accepts to treat it
    // like its neighbour.
    SetRecordU32(nb, kEntryMaxBytes, RecordU32(b, kEntryMaxBytes));
    SetRecordU16(nb, kEntryMaxEntries, RecordU16(b, kEntryMaxEntries));
    nb->flags = uint8_t(kBlockChanged | (b->flags & kBlockNextIsLoaded));
    SetRecordU32(b, kEntryNext, nb->id);
    b->flags |= kBlockNextIsLoaded;
    IndexBlockAdded(b, nb);
    return nb;
}

// Takes a block made by NewBlockAfter out again after a later step failed.
void UndoNewBlockAfter(BlockRecord* b, BlockRecord* nb) {
    // The index is told while the block is still linked and its record still exists.
    IndexBlockRemoving(nb);
    // Gives `b` back the link and the loaded flag that NewBlockAfter took over, before the record
    // holding them is freed.
    SetRecordU32(b, kEntryNext, RecordU32(nb, kEntryNext));
    b->flags = uint8_t((b->flags & ~kBlockNextIsLoaded) | (nb->flags & kBlockNextIsLoaded));
    _GTN_FREEBLOCKRECORD(nb);
}

// Moves entries from `index` on, with their names or data, into a new block
// linked after `b`.
BlockRecord* SplitBlock(BlockRecord* b, uint32_t index) {
    // With 5 entries and index 2, `b` keeps entries 0 and 1 and the new block gets 2, 3 and 4 as
    // its 0, 1 and 2. Index 0 moves everything and leaves `b` empty in its place.
    const uint32_t count = EntryCountOf(b);
    const uint32_t entStart = kEntryFirst + kEntrySize * index;
    const uint32_t entEnd = kEntryFirst + kEntrySize * count;
    const uint32_t areaStart = PlaceOf(b, index);
    const uint32_t areaEnd = PlaceOf(b, count);
    // Checked before anything changes, since the copies below read up to areaEnd.
    if (areaEnd > RecordSize(b)) return nullptr;
    BlockRecord* nb = NewBlockAfter(b);
    if (!nb) return nullptr;
    // The new block needs its header, the moved part of the table and the moved part of the area,
    // which lie apart in `b` but are joined here.
    if (!SetRecordSize(nb, kEntryFirst + (entEnd - entStart) + (areaEnd - areaStart))) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        UndoNewBlockAfter(b, nb);
        return nullptr;
    }
    nb->size = RecordSize(nb);
    std::memcpy(RecordBytes(nb, kEntryFirst), RecordBytes(b, entStart), entEnd - entStart);
    std::memcpy(RecordBytes(nb, kEntryFirst + (entEnd - entStart)), RecordBytes(b, areaStart),
                areaEnd - areaStart);
    SetRecordU16(nb, kEntryCount, uint16_t(count - index));
    // The index drops the entries while `b` still holds them; after the cut their keys and names
    // could no longer be read there.
    IndexEntriesRemoving(b, index, count - index);
    // Negative amounts cut bytes out. The entries have been copied by now, so a failure leaves `b`
    // with its full contents and just the new block has to go.
    if (!_GTN_INSERTBLOCKBYTES2(b, -int32_t(entEnd - entStart), entStart,
                                -int32_t(areaEnd - areaStart), areaStart)) {
        // The index has already given up the moved entries while the block still has them, so the
        // whole index is dropped rather than left out of step.
        DropDirectoryIndex(b->index);
        UndoNewBlockAfter(b, nb);
        return nullptr;
    }
    SetRecordU16(b, kEntryCount, uint16_t(index));
    // The moved entries join the index under their new block, starting at position 0.
    IndexEntriesAdded(nb, 0, count - index);
    b->flags |= kBlockEntriesChanged;
    nb->flags |= kBlockEntriesChanged;
    return nb;
}

// Moves the head's whole contents into a new second block, leaving the head
// empty, so that the directory keeps its head.
bool PushHeadDown(BlockRecord* head) {
    // Callers know a directory by its head record, so an insert before the first entry must not
    // put another block in front of it. The contents move down instead.
    BlockRecord* copy = _GTN_NEWBLOCKRECORD(head->type, RecordSize(head), head->headerLength);
    if (!copy) return false;
    copy->owner = head->owner;
    copy->fileHandle = head->fileHandle;
    // The payload includes the next link, so the copy already points at the rest of the chain. The
    // flag that says how to read that link is copied with it below.
    copy->payload = head->payload;
    copy->size = RecordSize(copy);
    copy->flags = uint8_t(kBlockChanged | kBlockEntriesChanged | (head->flags & kBlockNextIsLoaded));
    IndexEntriesRemoving(head, 0, EntryCountOf(head));
    // Cutting the record back to the header drops table and names but keeps the limits, which the
    // emptied head still needs.
    if (!SetRecordSize(head, kEntryFirst)) {
        DropDirectoryIndex(head->index);
        _GTN_FREEBLOCKRECORD(copy);
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return false;
    }
    head->size = kEntryFirst;
    SetRecordU16(head, kEntryCount, 0);
    // The head's old link lives on in the copy, so it can now be replaced by the copy's handle.
    SetRecordU32(head, kEntryNext, copy->id);
    head->flags |= kBlockNextIsLoaded | kBlockChanged | kBlockEntriesChanged;
    // The block has to be known to the index before its entries are added.
    IndexBlockAdded(head, copy);
    IndexEntriesAdded(copy, 0, EntryCountOf(copy));
    return true;
}

// Finds the block that appends go to. Without an index this walks the whole chain and reads the
// headers of blocks not yet loaded.
BlockRecord* LastBlock(BlockRecord* head) {
    if (DirectoryIndex* ix = head->index ? DirectoryIndexOf(head) : nullptr) return IndexLastBlock(ix);
    BlockRecord* b = head;
    for (;;) {
        bool failed = false;
        BlockRecord* n = DirNextBlock(head, b, &failed);
        // A block that can't be read is not the end of the chain. Null makes the append fail
        // instead of adding an entry in the middle.
        if (failed) return nullptr;
        if (!n) return b;
        b = n;
    }
}

// Inserts before entry `index` of `b`, or appends to the directory (append).
uint8_t* InsertEntry(BlockRecord* head, BlockRecord* b, uint32_t index, bool append,
                     const NewEntry& ne, DirectoryPosition* pos) {
    DirectoryEdit edit;
    if (append) {
        b = LastBlock(head);
        if (!b || !EnsureWhole(b)) return nullptr;
        index = EntryCountOf(b);
    }
    if (!b || !EnsureWhole(b) || index > EntryCountOf(b)) return nullptr;
    // The plain case: the block has room, so the entry goes exactly where it was asked for.
    if (Accepts(b, ne.length)) return PutInBlock(head, b, index, ne, pos);

    // The place after the last entry of a full block is the same as the place before the first
    // entry of the next one, so that block is tried before a new one is linked between them.
    if (index == EntryCountOf(b)) {
        bool failed = false;
        BlockRecord* next = DirNextBlock(head, b, &failed);
        if (failed) return nullptr;
        if (next) {
            if (!EnsureWhole(next)) return nullptr;
            if (Accepts(next, ne.length)) return PutInBlock(head, next, 0, ne, pos);
        }
        BlockRecord* nb = NewBlockAfter(b);
        if (!nb) return nullptr;
        uint8_t* e = PutInBlock(head, nb, 0, ne, pos);
        // Takes the block out again, so a failed insert does not leave an empty block in the
        // chain.
        if (!e) UndoNewBlockAfter(b, nb);
        return e;
    }
    // Before the first entry is the same as the end of the previous block, which is tried first.
    // If that is full too, the entries move to a new block behind `b`, and `b` takes the new entry
    // alone.
    if (index == 0 && b != head) {
        BlockRecord* prev = _GTN_DIRPREVBLOCK(head, b);
        if (prev && EnsureWhole(prev) && Accepts(prev, ne.length))
            return PutInBlock(head, prev, EntryCountOf(prev), ne, pos);
        if (!SplitBlock(b, 0)) return nullptr;
        return PutInBlock(head, b, 0, ne, pos);
    }
    // The head has no previous block, so its contents are pushed down and the new entry becomes
    // the only one in the head.
    if (index == 0) {
        if (!PushHeadDown(head)) return nullptr;
        return PutInBlock(head, head, 0, ne, pos);
    }
    // After the split `b` ends at `index`, so the entry becomes its last. With a limit of 4,
    // inserting at 2 in a full block leaves 0, 1 and the new entry here, and 2 and 3 in the next
    // block.
    if (!SplitBlock(b, index)) return nullptr;
    return PutInBlock(head, b, index, ne, pos);
}

// The name is copied into nameBytes with its length byte first, as it is stored. The result points
// into that vector, so the caller must keep it alive and unchanged until the insert is done.
NewEntry MakeNamedEntry(uint32_t key, uint32_t objectId, const unsigned char* name,
                        uint32_t reference, std::vector<uint8_t>& nameBytes) {
    NewEntry ne{};
    // A null name is stored as an empty one, which is the single byte 0.
    uint8_t len = name ? name[0] : 0;
    nameBytes.assign(1 + len, 0);
    nameBytes[0] = len;
    if (len) std::memcpy(nameBytes.data() + 1, name + 1, len);
    PutLE32(ne.entry + kDirEntryKey, key);
    PutLE32(ne.entry + kDirEntryObjectId, objectId);
    PutLE32(ne.entry + kDirEntryReference, reference);
    ne.entry[kDirEntryNameLength] = len;
    ne.bytes = nameBytes.data();
    ne.length = 1u + len;
    return ne;
}

// The data is not copied here. Null data with a size above 0 reserves that many zero bytes.
NewEntry MakeDataEntry(uint32_t key, uint32_t objectId, uint32_t reference, uint32_t size,
                       const void* data) {
    NewEntry ne{};
    PutLE32(ne.entry + kDirEntryKey, key);
    PutLE32(ne.entry + kDirEntryObjectId, objectId);
    PutLE32(ne.entry + kDirEntryReference, reference);
    PutLE32(ne.entry + kDirEntryDataSize, size);
    ne.bytes = static_cast<const uint8_t*>(data);
    ne.length = size;
    return ne;
}

// Tests just that the position is complete and the index in range, not that it still names the
// same entry. After a delete, the same index stands for the entry that followed. The head must be
// set, which _GTN_DIRBLOCKREF leaves to its caller.
bool PositionIsValid(const DirectoryPosition* pos) {
    return pos && pos->head && pos->block && pos->index < EntryCountOf(pos->block);
}

}  // namespace

// Both names start with their length byte. Letters are compared through the lower-case table, so
// names that differ only in case are equal.
bool EntryNameEquals(const uint8_t* a, const unsigned char* b) {
    if (a[0] != b[0]) return false;
    for (uint32_t i = 1; i <= a[0]; ++i)
        if (LowerCaseTable[a[i]] != LowerCaseTable[b[i]]) return false;
    return true;
}

// Finds the entry whose reference is the given record handle. It walks loaded blocks alone and
// reports no error; _GTN_DIRFINDREFBYRECORD adds the error.
uint8_t* FindEntryOfRecord(BlockRecord* head, uint32_t key, uint32_t recordHandle, DirectoryPosition* pos) {
    uint32_t ordinal = 0;
    const bool flagged = HasStoredReferences(head->type);
    const auto names = [&](const BlockRecord* b, uint32_t at) {
        // In types with stored references the field holds a handle only when the entry's flag says
        // so. Without this test, another stored number could happen to equal the handle.
        const bool isHandle = !flagged || (RecordU8(b, at + kDirEntryFlags) & kDirEntryRefIsHandle);
        return isHandle && RecordU32(b, at + kDirEntryReference) == recordHandle;
    };
    // The record remembers where its entry stood and the entry's id: the
    // entry still there, or the one the index finds by that id, is the answer
    // when it still names the record.
    BlockRecord* record = BlockFromId(recordHandle);
    if (DirectoryIndex* ix = record && record->entryId ? DirectoryIndexOf(head) : nullptr) {
        BlockRecord* b = BlockFromId(record->entryBlock);
        const uint32_t j = record->entryIndex, at = kEntryFirst + kEntrySize * j;
        // The remembered place may be out of date after inserts, deletes or splits, so block,
        // range, key and reference are all tested before it is used.
        if (b && b->index == ix && j < EntryCountOf(b) && EnsureEntryTable(b) &&
            KeyMatches(key, RecordU32(b, at + kDirEntryKey)) && names(b, at)) {
            FillPosition(pos, head, b, j, IndexOrdinal(ix, b, j, key), 0xFFFFFFFF);
            return EntryAt(b, j);
        }
        EntrySpot spot;
        if (IndexFindById(ix, key, record->entryId, &spot) &&
            names(spot.block, kEntryFirst + kEntrySize * spot.index)) {
            // The entry has moved, so its new place is remembered and the next call can take the
            // short way above.
            record->entryBlock = spot.block->id;
            record->entryIndex = spot.index;
            FillPosition(pos, head, spot.block, spot.index, spot.ordinal, 0xFFFFFFFF);
            return EntryAt(spot.block, spot.index);
        }
    }
    for (BlockRecord* b = head; b;
         b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr) {
        bool entriesHeld = !(b->flags & kBlockNotLoaded) || (b->flags & kBlockHoldsEntryTable);
        // A block of which just the header is in memory has no entries to look at. The loop still
        // steps on to the next block.
        if (!entriesHeld) continue;
        for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
            uint32_t at = kEntryFirst + kEntrySize * j;
            if (!RecordHas(b, at, kEntrySize)) break;
            if (!KeyMatches(key, RecordU32(b, at + kDirEntryKey))) continue;
            if (names(b, at)) {
                // Remembers id and place, so the next search for this record can start from the
                // index.
                if (record) {
                    record->entryId = RecordU32(b, at + kDirEntryObjectId);
                    record->entryBlock = b->id;
                    record->entryIndex = j;
                }
                // The running ordinal misses entries of skipped blocks, so the index's figure
                // replaces it when there is one.
                if (b->index) ordinal = IndexOrdinal(b->index, b, j, key);
                FillPosition(pos, head, b, j, ordinal, 0xFFFFFFFF);
                return EntryAt(b, j);
            }
            ++ordinal;
        }
    }
    return nullptr;
}

namespace {

// The end of the entries' names or data; 0 when it passes the record's end.
uint64_t AreaEnd(const BlockRecord* b) {
    const uint32_t size = RecordSize(b);
    // 0 can't be mistaken for a real end, because a valid area ends at kEntryFirst or later.
    if (size < kEntryFirst) return 0;
    const uint32_t count = EntryCountOf(b);
    uint64_t place = kEntryFirst + uint64_t(kEntrySize) * count;
    if (place > size) return 0;
    // The table is held whole here; lengths only add, so the sum passing the
    // end is the same test as any partial sum passing it.
    place += AreaLengths(b, count);
    return place > size ? 0 : place;
}

}  // namespace

// Allows spare bytes after the last name or data; table and area just have to fit in the record.
bool EntryBlockIsSound(const BlockRecord* b) { return AreaEnd(b) != 0; }

// Stricter than EntryBlockIsSound: the area must end exactly at the record's end. Two data entries
// of 10 and 20 bytes need exactly 30 bytes behind the table.
bool StoredEntryBlockIsSound(const BlockRecord* b) {
    if (AreaEnd(b) != RecordSize(b)) return false;
    if (IsDataDirectory(b->type)) return true;
    // Each name is stored counted: its length byte repeats the entry's.
    uint32_t place = AreaStart(b);
    for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
        // PlaceOf steps by the length in the entry, while readers of a name use the length byte in
        // front of it. If the two differed, the name would run into its neighbour or stop short.
        if (RecordU8(b, place) != RecordU8(b, kEntryFirst + kEntrySize * j + kDirEntryNameLength)) return false;
        place += AreaLength(b, j);
    }
    return true;
}

// Makes the table readable without loading the names or data. It reports no error itself when the
// table doesn't fit.
bool EnsureEntryTable(BlockRecord* b) {
    if (!(b->flags & kBlockNotLoaded) || (b->flags & kBlockHoldsEntryTable)) {
        return uint64_t(kEntryFirst) + uint64_t(kEntrySize) * EntryCountOf(b) <= RecordSize(b);
    }
    if (!b->owner || !b->owner->DriverLoadBlock) return false;
    // The entry count is part of the header, which is in memory even for a block not loaded, so
    // the size to ask for is known beforehand.
    if (!b->owner->DriverLoadBlock(b, kEntryFirst + kEntrySize * EntryCountOf(b))) return false;
    return uint64_t(kEntryFirst) + uint64_t(kEntrySize) * EntryCountOf(b) <= RecordSize(b);
}

// Needed before anything that uses PlaceOf or changes a block's size. The soundness test runs on
// each call, also for blocks already loaded.
bool EnsureWhole(BlockRecord* b) {
    if (b->flags & kBlockNotLoaded) {
        if (!b->owner || !b->owner->DriverLoadBlock) return false;
        if (!b->owner->DriverLoadBlock(b, 0)) return false;
    }
    if (!EntryBlockIsSound(b)) {
        _GTN_REPORTSTACKERROR(kErrBadStack);
        return false;
    }
    return true;
}

// Null means either the end of the chain or a failure, and just `failed` tells them apart. Callers
// that pass no `failed` treat both as the end.
BlockRecord* DirNextBlock(BlockRecord* head, BlockRecord* b, bool* failed) {
    if (failed) *failed = false;
    const uint32_t next = RecordU32(b, kEntryNext);
    if (next == 0) return nullptr;
    // A loaded link is a record handle; otherwise it is a file offset that still has to be read.
    if (b->flags & kBlockNextIsLoaded) {
        BlockRecord* n = BlockFromId(next);
        if (!n && failed) *failed = true;
        return n;
    }
    auto fail = [&](int16_t error) -> BlockRecord* {
        if (error) _GTN_REPORTSTACKERROR(error);
        if (failed) *failed = true;
        return nullptr;
    };
    // A link back to a block already on the chain would make every walk endless.
    for (BlockRecord* x = head; x; ) {
        // The link is compared with the file offsets of the blocks from the head up to `b`. If
        // blocks at 512 and 1024 are followed by one that links to 1024, the walk stops there with
        // an error.
        if (x->fileOffset == next) return fail(kErrBadStack);
        if (x == b) break;
        uint32_t link = RecordU32(x, kEntryNext);
        if (!(x->flags & kBlockNextIsLoaded)) break;
        x = BlockFromId(link);
    }
    if (!b->owner || !b->owner->DriverReadBlock) return fail(kErrBadStack);
    // Reads just the header; EnsureEntryTable or EnsureWhole fetch the rest when a caller needs
    // it.
    BlockRecord* n = b->owner->DriverReadBlock(b->owner, b->fileHandle, next, b->type, kLoadHeader);
    if (!n) return fail(0);
    if (n->type != b->type) {
        _GTN_FREEBLOCKRECORD(n);
        return fail(kErrBadStack);
    }
    // Only the head of a directory carries this flag, and this block was reached through a link.
    n->flags &= uint8_t(~kBlockFirstOfDirectory);
    // The file offset gives way to the record's handle, and the flag is set with it so that the
    // next walk finds the block in memory.
    SetRecordU32(b, kEntryNext, n->id);
    b->flags |= kBlockNextIsLoaded;
    return n;
}

extern "C" {

BlockRecord* _GTN_DIRNEW(StackFormatDriver* owner, uint32_t maxBytes, uint16_t maxEntries,
                         uint16_t type) {
    return _GTN_DIRNEWEX(owner, maxBytes, maxEntries, type, 0);
}

BlockRecord* _GTN_DIRNEWEX(StackFormatDriver* owner, uint32_t maxBytes, uint16_t maxEntries,
                           uint16_t type, uint32_t extraBytes) {
    BlockRecord* b = _GTN_NEWBLOCKRECORD(type, kEntryFirst, uint8_t(kEntryFirst));
    if (!b) return nullptr;
    try {
        // extraBytes only reserves memory for entries to come; the record's size stays that of an
        // empty block. The payload leaves out the record header's bytes, so these are subtracted.
        b->payload.reserve(kEntryFirst - kRecordHeaderBytes + extraBytes);
    } catch (const std::bad_alloc&) {
        _GTN_FREEBLOCKRECORD(b);
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return nullptr;
    }
    std::fill(b->payload.begin(), b->payload.end(), uint8_t(0));
    b->owner = owner;
    SetRecordU32(b, kEntryMaxBytes, maxBytes);
    SetRecordU16(b, kEntryMaxEntries, maxEntries);
    // The new block counts as changed from the start, so _GTN_DIRFIRSTDIRTYBLOCK finds it.
    b->flags = kBlockChanged | kBlockFirstOfDirectory;
    return b;
}

void _GTN_DIRFREE(BlockRecord* head) {
    BlockRecord* b = head;
    while (b) {
        // The link is read before the block is freed, since it lives in the block. The walk ends
        // at the first link that is still a file offset, as no record exists beyond it.
        BlockRecord* n = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr;
        _GTN_FREEBLOCKRECORD(b);
        b = n;
    }
}

// Returns the directory's head after the removal, or null when the head itself was removed. A
// block that is not on the loaded chain leaves the directory as it was.
BlockRecord* _GTN_DIRREMOVEBLOCK(BlockRecord* head, BlockRecord* block) {
    if (block == head) {
        _GTN_FREEBLOCKRECORD(block);
        return nullptr;
    }
    BlockRecord* prev = _GTN_DIRPREVBLOCK(head, block);
    if (!prev) return head;
    // The index gives up the entries and then the block while both are still in place.
    IndexEntriesRemoving(block, 0, EntryCountOf(block));
    IndexBlockRemoving(block);
    // The previous block takes over the link together with its loaded flag, and is marked changed
    // because its link now leads elsewhere.
    SetRecordU32(prev, kEntryNext, RecordU32(block, kEntryNext));
    prev->flags = uint8_t((prev->flags & ~kBlockNextIsLoaded) | (block->flags & kBlockNextIsLoaded) |
                          kBlockChanged);
    _GTN_FREEBLOCKRECORD(block);
    return head;
}

uint32_t _GTN_DIRLOADEDBLOCKCOUNT(BlockRecord* head) {
    uint32_t n = 0;
    for (BlockRecord* b = head; b;
         b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr)
        ++n;
    return n;
}

// Reads the headers of blocks not yet loaded, unlike _GTN_DIRLOADEDBLOCKCOUNT. A failed read ends
// the count at the blocks reached so far.
uint32_t _GTN_DIRBLOCKCOUNT(BlockRecord* head) {
    uint32_t n = 0;
    for (BlockRecord* b = head; b; b = DirNextBlock(head, b)) ++n;
    return n;
}

// 0xFFFFFFFF means the chain could not be read to its end, which keeps a failure apart from a key
// with no entries.
uint32_t _GTN_DIRCOUNTREFS(BlockRecord* head, uint32_t key) {
    if (DirectoryIndex* ix = DirectoryIndexOf(head)) return IndexCount(ix, key);
    uint32_t n = 0;
    for (BlockRecord* b = head; b;) {
        if (!EnsureEntryTable(b)) return 0xFFFFFFFF;
        for (uint32_t j = 0; j < EntryCountOf(b); ++j)
            if (KeyMatches(key, RecordU32(b, kEntryFirst + kEntrySize * j + kDirEntryKey))) ++n;
        bool failed = false;
        b = DirNextBlock(head, b, &failed);
        if (failed) return 0xFFFFFFFF;
    }
    return n;
}

// Works on one block without knowing its directory, so pos->head keeps the caller's value and the
// ordinal is set to 0 without being counted.
uint8_t* _GTN_DIRBLOCKREF(BlockRecord* block, uint16_t index, DirectoryPosition* pos) {
    if (!block || !EnsureEntryTable(block) || index >= EntryCountOf(block)) return nullptr;
    if (pos) {
        pos->block = block;
        pos->index = index;
        pos->ordinal = 0;
        pos->entryLength = kEntrySize;
        pos->entryOffset = kEntryFirst + kEntrySize * index;
        pos->dataOffset = 0xFFFFFFFF;
    }
    return EntryAt(block, index);
}

// `number` counts from 0 among the entries with the key, and -1 asks for the last one. A number
// past the end reports an error.
uint8_t* _GTN_DIRGETREFBYNUMBER(BlockRecord* head, uint32_t key, int32_t number,
                                DirectoryPosition* pos) {
    if (DirectoryIndex* ix = DirectoryIndexOf(head)) {
        EntrySpot spot;
        if (IndexFindByNumber(ix, key, number, &spot)) {
            FillPosition(pos, head, spot.block, spot.index, spot.ordinal, 0xFFFFFFFF);
            return EntryAt(spot.block, spot.index);
        }
        // The last entry of a key that has none is not an error.
        if (number != -1) _GTN_REPORTSTACKERROR(kErrEntryNotFound);
        return nullptr;
    }
    BlockRecord* lastBlock = nullptr;
    uint32_t lastIndex = 0, seen = 0;
    uint32_t remaining = number < 0 ? 0 : uint32_t(number);
    for (BlockRecord* b = head; b;) {
        if (!EnsureEntryTable(b)) return nullptr;
        for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
            if (!KeyMatches(key, RecordU32(b, kEntryFirst + kEntrySize * j + kDirEntryKey))) continue;
            // With keys K, J, K and number 1, the first K lowers `remaining` to 0, J is skipped by
            // the key test, and the second K is returned.
            if (number >= 0 && remaining == 0) {
                FillPosition(pos, head, b, j, uint32_t(number), 0xFFFFFFFF);
                return EntryAt(b, j);
            }
            if (number >= 0) --remaining;
            // The last match is known only once the chain ends, so each match is kept until a
            // later one replaces it.
            lastBlock = b;
            lastIndex = j;
            ++seen;
        }
        bool failed = false;
        b = DirNextBlock(head, b, &failed);
        if (failed) return nullptr;
    }
    if (number == -1) {
        // The last entry of a key that has none is not an error.
        if (!lastBlock) return nullptr;
        FillPosition(pos, head, lastBlock, lastIndex, seen - 1, 0xFFFFFFFF);
        return EntryAt(lastBlock, lastIndex);
    }
    _GTN_REPORTSTACKERROR(kErrEntryNotFound);
    return nullptr;
}

uint8_t* _GTN_DIRFINDREF(BlockRecord* head, uint32_t key, uint32_t objectId,
                         DirectoryPosition* pos) {
    bool failed = false;
    // The failure flag is dropped here, so callers can't tell an id that is missing from a chain
    // that can't be read. DirFindRef is for those who must.
    return DirFindRef(head, key, objectId, pos, &failed);
}

}  // extern "C"

uint8_t* DirFindRef(BlockRecord* head, uint32_t key, uint32_t objectId, DirectoryPosition* pos,
                    bool* failed) {
    *failed = false;
    DirectoryIndex* ix = DirectoryIndexOf(head);
    if (ix && IndexHoldsIds(ix)) {
        EntrySpot spot;
        // An index that holds ids covers the directory, so a miss is final and no walk follows.
        if (!IndexFindById(ix, key, objectId, &spot)) return nullptr;
        FillPosition(pos, head, spot.block, spot.index, spot.ordinal, 0xFFFFFFFF);
        return EntryAt(spot.block, spot.index);
    }
    uint32_t ordinal = 0;
    for (BlockRecord* b = head; b;) {
        if (!EnsureEntryTable(b)) {
            *failed = true;
            return nullptr;
        }
        for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
            uint32_t at = kEntryFirst + kEntrySize * j;
            if (!KeyMatches(key, RecordU32(b, at + kDirEntryKey))) continue;
            if (RecordU32(b, at + kDirEntryObjectId) == objectId) {
                // `ordinal` counts the entries with the key that were passed on the way, so it is
                // this entry's number for _GTN_DIRGETREFBYNUMBER.
                FillPosition(pos, head, b, j, ordinal, 0xFFFFFFFF);
                return EntryAt(b, j);
            }
            ++ordinal;
        }
        b = DirNextBlock(head, b, failed);
        if (*failed) return nullptr;
    }
    return nullptr;
}

extern "C" {

uint8_t* _GTN_DIRGETREF(BlockRecord* head, uint32_t key, uint32_t objectId,
                        DirectoryPosition* pos) {
    uint8_t* e = _GTN_DIRFINDREF(head, key, objectId, pos);
    if (!e) _GTN_REPORTSTACKERROR(kErrEntryNotFound);
    return e;
}

uint8_t* _GTN_DIRFINDREFBYRECORD(BlockRecord* head, uint32_t key, uint32_t recordHandle,
                                 DirectoryPosition* pos) {
    uint8_t* e = FindEntryOfRecord(head, key, recordHandle, pos);
    if (!e) _GTN_REPORTSTACKERROR(kErrEntryNotFound);
    return e;
}

uint8_t* _GTN_DIRFINDREFBYNAME(BlockRecord* head, uint32_t key, const unsigned char* name,
                               DirectoryPosition* pos) {
    uint32_t ordinal = 0;
    static const unsigned char kEmpty[1] = {0};
    // A null name looks for an entry with an empty name.
    if (!name) name = kEmpty;
    DirectoryIndex* ix = DirectoryIndexOf(head);
    if (ix && IndexHoldsNames(ix)) {
        EntrySpot spot;
        if (IndexFindByName(ix, key, name, &spot)) {
            // Unlike the look-ups by id or number, this one fills in where the name lies.
            FillPosition(pos, head, spot.block, spot.index, spot.ordinal, PlaceOf(spot.block, spot.index));
            return EntryAt(spot.block, spot.index);
        }
        _GTN_REPORTSTACKERROR(kErrEntryNotFound);
        return nullptr;
    }
    for (BlockRecord* b = head; b;) {
        // Names lie behind the table, so each block has to be loaded whole.
        if (!EnsureWhole(b)) return nullptr;
        uint32_t place = AreaStart(b);
        for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
            uint32_t at = kEntryFirst + kEntrySize * j;
            if (KeyMatches(key, RecordU32(b, at + kDirEntryKey))) {
                if (RecordHas(b, place, 1u + RecordU8(b, place)) &&
                    EntryNameEquals(RecordBytes(b, place), name)) {
                    FillPosition(pos, head, b, j, ordinal, place);
                    return EntryAt(b, j);
                }
                ++ordinal;
            }
            // The place moves on for entries with other keys too, since their names lie in the
            // same area. Adding up as the loop goes avoids a PlaceOf call, and its pass over the
            // lengths, for each entry.
            place += AreaLength(b, j);
        }
        bool failed = false;
        b = DirNextBlock(head, b, &failed);
        if (failed) return nullptr;
    }
    _GTN_REPORTSTACKERROR(kErrEntryNotFound);
    return nullptr;
}

uint8_t* _GTN_DIRINSERTNAMEDREF(DirectoryPosition* pos, uint32_t key, uint32_t objectId,
                                const unsigned char* name, uint32_t reference) {
    if (!pos || !pos->head || !pos->block) return nullptr;
    std::vector<uint8_t> nameBytes;
    NewEntry ne = MakeNamedEntry(key, objectId, name, reference, nameBytes);
    // `pos` is read for the target and then refilled with where the entry really went, which may
    // be another block after a split.
    return InsertEntry(pos->head, pos->block, pos->index, false, ne, pos);
}

uint8_t* _GTN_DIRADDNAMEDREF(BlockRecord* head, uint32_t key, uint32_t objectId,
                             const unsigned char* name, uint32_t reference,
                             DirectoryPosition* pos) {
    std::vector<uint8_t> nameBytes;
    NewEntry ne = MakeNamedEntry(key, objectId, name, reference, nameBytes);
    // With `append` set, the block and index passed here are replaced by the end of the last
    // block.
    return InsertEntry(head, head, 0, true, ne, pos);
}

uint8_t* _GTN_DIRINSERTDATAREF(DirectoryPosition* pos, uint32_t key, uint32_t objectId,
                               uint32_t reference, uint32_t dataSize, const void* data) {
    if (!pos || !pos->head || !pos->block) return nullptr;
    NewEntry ne = MakeDataEntry(key, objectId, reference, dataSize, data);
    return InsertEntry(pos->head, pos->block, pos->index, false, ne, pos);
}

uint8_t* _GTN_DIRADDDATAREF(BlockRecord* head, uint32_t key, uint32_t objectId,
                            uint32_t reference, uint32_t dataSize, const void* data,
                            DirectoryPosition* pos) {
    NewEntry ne = MakeDataEntry(key, objectId, reference, dataSize, data);
    return InsertEntry(head, head, 0, true, ne, pos);
}

bool _GTN_DIRDELETEREF(DirectoryPosition* pos) {
    if (!pos || !pos->block || !EnsureWhole(pos->block) || !PositionIsValid(pos)) return false;
    DirectoryEdit edit;
    BlockRecord* b = pos->block;
    const uint32_t entryAt = kEntryFirst + kEntrySize * pos->index;
    // Place and length are taken before the cut, because both are worked out from the entry that
    // is about to go.
    const uint32_t place = PlaceOf(b, pos->index);
    const uint32_t length = AreaLength(b, pos->index);
    IndexEntriesRemoving(b, pos->index, 1);
    if (!_GTN_INSERTBLOCKBYTES2(b, -int32_t(kEntrySize), entryAt, -int32_t(length), place)) {
        // The entry is out of the index but still in the block, so the index no longer matches and
        // is dropped.
        DropDirectoryIndex(b->index);
        return false;
    }
    // `pos` is left alone: its index now stands for the next entry, or lies past the end if the
    // last one was deleted.
    SetRecordU16(b, kEntryCount, uint16_t(EntryCountOf(b) - 1));
    b->flags |= kBlockChanged | kBlockEntriesChanged;
    return true;
}

bool _GTN_DIRMOVEREF(DirectoryPosition* pos, uint32_t key, int32_t number) {
    if (!pos || !pos->head || !IsNamedDirectory(pos->head->type)) return false;
    DirectoryEdit edit;
    if (!pos->block || !EnsureWhole(pos->block) || !PositionIsValid(pos)) return false;
    BlockRecord* b = pos->block;
    const uint32_t place = PlaceOf(b, pos->index);
    const uint32_t length = AreaLength(b, pos->index);
    NewEntry ne{};
    // Entry and name are copied out first, since the delete removes both from the block.
    std::memcpy(ne.entry, RecordBytes(b, kEntryFirst + kEntrySize * pos->index), kEntrySize);
    std::vector<uint8_t> name(RecordBytes(b, place), RecordBytes(b, place) + length);
    ne.bytes = name.data();
    ne.length = length;
    if (!_GTN_DIRDELETEREF(pos)) return false;
    DirectoryPosition target;
    uint8_t* at = nullptr;
    if (number >= 0) {
        // Counted after the delete, so `number` is the place among the remaining entries. Moving A
        // to 2 in A, B, C, D leaves B, C, D and inserts before D, giving B, C, A, D with A at 2.
        uint32_t count = _GTN_DIRCOUNTREFS(pos->head, key);
        if (count != 0xFFFFFFFF && uint32_t(number) < count)
            at = _GTN_DIRGETREFBYNUMBER(pos->head, key, number, &target);
    }
    BlockRecord* head = pos->head;
    // A negative number, or one not below the count, finds no target and puts the entry at the end
    // of the directory.
    uint8_t* e = at ? InsertEntry(head, target.block, target.index, false, ne, pos)
                    : InsertEntry(head, head, 0, true, ne, pos);
    return e != nullptr;
}

bool _GTN_DIRSETREFNAME(DirectoryPosition* pos, const unsigned char* name, bool* changed) {
    if (changed) *changed = false;
    if (!pos || !pos->block || !EnsureWhole(pos->block) || !PositionIsValid(pos)) return false;
    BlockRecord* b = pos->block;
    const uint32_t place = PlaceOf(b, pos->index);
    const uint8_t oldLength = RecordU8(b, place);
    const uint8_t newLength = name ? name[0] : 0;
    // Compares exact bytes, not letters regardless of case, so changing only the case of a name is
    // stored as a change.
    if (oldLength == newLength &&
        (newLength == 0 || std::memcmp(RecordBytes(b, place + 1), name + 1, newLength) == 0))
        return true;
    const int32_t diff = int32_t(newLength) - int32_t(oldLength);
    // Bytes are added or cut at the end of the shorter name. From 5 to 8 letters, 3 bytes are
    // opened after the fifth; from 5 to 3, the 2 bytes after the third are cut.
    const uint32_t editAt = place + 1 + (diff > 0 ? oldLength : newLength);
    DirectoryEdit edit;
    // The index must let go of the entry under its old name, before the bytes change, and take it
    // back under the new one.
    IndexEntriesRemoving(b, pos->index, 1);
    if (diff != 0 && !_GTN_INSERTBLOCKBYTES(b, diff, editAt)) {
        // Nothing has changed in the block, so the entry goes back into the index under its old
        // name.
        IndexEntriesAdded(b, pos->index, 1);
        return false;
    }
    *RecordBytes(b, place) = newLength;
    if (newLength) std::memcpy(RecordBytes(b, place + 1), name + 1, newLength);
    // The length is kept both here and in front of the name; PlaceOf for the later entries relies
    // on this one.
    SetRecordU8(b, kEntryFirst + kEntrySize * pos->index + kDirEntryNameLength, newLength);
    IndexEntriesAdded(b, pos->index, 1);
    b->flags |= kBlockChanged | kBlockNameChanged;
    pos->dataOffset = place;
    if (changed) *changed = true;
    return true;
}

bool _GTN_DIRGETREFNAME(DirectoryPosition* pos, unsigned char* destination) {
    // `destination` needs room for 256 bytes, a length byte and up to 255 letters. It holds an
    // empty name if the call fails early.
    destination[0] = 0;
    if (!pos || !pos->block || !EnsureWhole(pos->block) || !PositionIsValid(pos)) return false;
    const uint32_t place = PlaceOf(pos->block, pos->index);
    const uint8_t length = RecordU8(pos->block, place);
    if (!RecordHas(pos->block, place, 1u + length)) return false;
    std::memcpy(destination, RecordBytes(pos->block, place), 1u + length);
    return true;
}

uint32_t _GTN_DIRNAMEOFFSET(const BlockRecord* block, uint16_t index) {
    return PlaceOf(block, index);
}

uint8_t* _GTN_DIRSETREFDATASIZE(DirectoryPosition* pos, uint32_t newSize) {
    if (!pos || !pos->block || !EnsureWhole(pos->block) || !PositionIsValid(pos)) return nullptr;
    BlockRecord* b = pos->block;
    const uint32_t entryAt = kEntryFirst + kEntrySize * pos->index;
    const uint32_t oldSize = RecordU32(b, entryAt + kDirEntryDataSize);
    if (oldSize == newSize) return RecordBytes(b, entryAt);
    // Worked out in 64 bits, since the difference of two 32-bit sizes may not fit in 32 signed
    // bits.
    const int64_t diff = int64_t(newSize) - int64_t(oldSize);
    const uint32_t maxBytes = RecordU32(b, kEntryMaxBytes);
    // Reaching maxBytes exactly already moves the entry, whereas Accepts still lets a new entry
    // fill a block to that size.
    if (maxBytes && int64_t(RecordSize(b)) + diff >= int64_t(maxBytes)) {
        // Too big for its block: the entry goes to the end of the directory
        // with room for the new data, which the caller writes next.
        NewEntry ne{};
        std::memcpy(ne.entry, RecordBytes(b, entryAt), kEntrySize);
        PutLE32(ne.entry + kDirEntryDataSize, newSize);
        // Null bytes make PutInBlock fill the new room with zeros; the old data is not carried
        // over.
        ne.bytes = nullptr;
        ne.length = newSize;
        if (!_GTN_DIRDELETEREF(pos)) return nullptr;
        // `pos` is refilled with the new block and index, so callers must go on with it and not
        // with the old place.
        return InsertEntry(pos->head, pos->head, 0, true, ne, pos);
    }
    const uint32_t place = PlaceOf(b, pos->index);
    // Growth from 4 to 10 opens 6 bytes behind the first 4, while shrinking from 10 to 4 cuts the
    // 6 bytes behind them. The data that stays is not moved within the entry.
    const uint32_t editAt = place + uint32_t(diff > 0 ? oldSize : newSize);
    if (!_GTN_INSERTBLOCKBYTES(b, int32_t(diff), editAt)) return nullptr;
    if (diff > 0) std::memset(RecordBytes(b, place + oldSize), 0, size_t(diff));
    SetRecordU32(b, entryAt + kDirEntryDataSize, newSize);
    pos->dataOffset = place;
    return RecordBytes(b, entryAt);
}

bool _GTN_DIRSETREFDATA(DirectoryPosition* pos, const void* data, uint32_t size) {
    if (!_GTN_DIRSETREFDATASIZE(pos, size)) return false;
    // Worked out again from `pos`, because setting the size may have moved the entry to another
    // block.
    const uint32_t place = PlaceOf(pos->block, pos->index);
    if (size) {
        if (!RecordHas(pos->block, place, size)) return false;
        std::memcpy(RecordBytes(pos->block, place), data, size);
    }
    pos->dataOffset = place;
    pos->block->flags |= kBlockChanged;
    return true;
}

uint32_t _GTN_DIRDATAOFFSET(const BlockRecord* block, uint16_t index) {
    // 0 stands for an entry without data. A real place can't be 0, as the area starts behind the
    // header.
    if (AreaLength(block, index) == 0) return 0;
    return PlaceOf(block, index);
}

// Follows loaded links alone and reads nothing, so blocks still on file may come after the one
// returned.
BlockRecord* _GTN_DIRLASTLOADEDBLOCK(BlockRecord* head) {
    BlockRecord* b = head;
    while (b && (b->flags & kBlockNextIsLoaded)) {
        BlockRecord* n = BlockFromId(RecordU32(b, kEntryNext));
        if (!n) break;
        b = n;
    }
    return b;
}

// Blocks have no link backwards, so the chain is searched from the head. The head itself, or a
// block not on the loaded chain, gives null.
BlockRecord* _GTN_DIRPREVBLOCK(BlockRecord* head, BlockRecord* block) {
    for (BlockRecord* b = head; b && (b->flags & kBlockNextIsLoaded);) {
        BlockRecord* n = BlockFromId(RecordU32(b, kEntryNext));
        if (n == block) return b;
        b = n;
    }
    return nullptr;
}

// Looking at loaded blocks is enough, because a block that was not read can't have been changed in
// memory.
BlockRecord* _GTN_DIRFIRSTDIRTYBLOCK(BlockRecord* head) {
    for (BlockRecord* b = head; b;
         b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr)
        if (b->flags & kBlockChanged) return b;
    return nullptr;
}

// Cuts loaded blocks back to the header, or to header and table, and keeps the chain linked.
// kBlockChanged is not looked at, so changed blocks must be written beforehand or their names and
// data are lost.
void _GTN_DIRUNLOAD(BlockRecord* head, bool keepEntryTables) {
    for (BlockRecord* b = head; b;
         b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr) {
        if (b->flags & kBlockNotLoaded) continue;
        // Encoded blocks load only whole, so they keep no entry table.
        bool keep = keepEntryTables && !(b->flags & kBlockEncoded);
        // The count stays in the header in both cases, so EnsureEntryTable can later tell how much
        // to load.
        uint32_t size = keep ? kEntryFirst + kEntrySize * EntryCountOf(b) : kEntryFirst;
        // If the record can't be cut, its flags stay as they are and the block still counts as
        // loaded whole.
        if (!SetRecordSize(b, size)) continue;
        b->flags |= kBlockNotLoaded;
        if (keep) b->flags |= kBlockHoldsEntryTable;
        else b->flags &= uint8_t(~kBlockHoldsEntryTable);
    }
}

// Copies references from the entries of `source` to those of `destination` with the same key and
// object id. The result counts the destination entries visited, including those with no partner.
uint32_t _GTN_DIRUPDATEREF(BlockRecord* source, BlockRecord* destination) {
    uint32_t count = 0;
    for (BlockRecord* b = destination; b;) {
        if (!EnsureEntryTable(b)) break;
        for (uint32_t j = 0; j < EntryCountOf(b); ++j, ++count) {
            uint32_t at = kEntryFirst + kEntrySize * j;
            DirectoryPosition p;
            uint8_t* e = _GTN_DIRFINDREF(source, RecordU32(b, at + kDirEntryKey),
                                          RecordU32(b, at + kDirEntryObjectId), &p);
            if (!e) {
                _GTN_REPORTSTACKERROR(kErrEntryNotFound);
                // The entry keeps its old reference; the loop still counts it and goes on.
                continue;
            }
            SetRecordU32(b, at + kDirEntryReference, GetLE32(e + kDirEntryReference));
            if (HasStoredReferences(b->type)) {
                uint8_t flags = RecordU8(b, at + kDirEntryFlags);
                // Just the bit that says how to read the reference comes from the source, because
                // it belongs to the copied value. The destination's other flags stay.
                flags = uint8_t((flags & ~kDirEntryRefIsHandle) | (e[kDirEntryFlags] & kDirEntryRefIsHandle));
                SetRecordU8(b, at + kDirEntryFlags, flags);
            }
        }
        b = DirNextBlock(destination, b);
    }
    return count;
}

}  // extern "C"
