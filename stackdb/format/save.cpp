// Block writing and saving of the built-in format.
#include "stackdb/format/save.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_set>
#include <vector>

#include "stackdb/directory.h"
#include "stackdb/format/blocks.h"
#include "stackdb/format/header.h"
#include "stackdb/format/in_place_writes.h"
#include "stackdb/format/record_roots.h"
#include "stackdb/format/free_space.h"
#include "stackdb/keva.h"
#include "stackdb/free_extents.h"
#include "stackdb/keva_constants.h"
#include "stackdb/save_groups.h"

namespace {

using Writer = std::function<bool(uint32_t offset, uint32_t allocated)>;

// Takes space for `need` bytes: a free extent (whole when the excess is small,
// else its head with the tail queued), or the end of the file.
bool TakeSpace(BlockRecord* header, int16_t fh, uint32_t need, bool encoded, uint32_t* offset,
               uint32_t* allocated) {
    uint32_t extentOffset = 0, extentSize = 0;
    if (header && AllocateFileSpace(header, need, &extentOffset, &extentSize)) {
        const uint32_t slack = encoded ? kWholeExtentSlackEncoded : kWholeExtentSlackPlain;
        *offset = extentOffset;
        if (extentSize - need < slack) {
            *allocated = extentSize;
        } else {
            *allocated = need;
            ReleaseFileSpace(fh, extentOffset + need, extentSize - need);
        }
        return true;
    }
    const uint32_t end = FileEndOnGrid(fh);
    if (uint64_t(end) + need > 0xFFFFFFFFull) {
        _GTN_REPORTSTACKERROR(kErrDiskFull);
        return false;
    }
    // The block's own write, padding included, lengthens the file.
    *offset = end;
    *allocated = need;
    return true;
}

// A block a save has written, as its header must read back.
struct PlacedBlock {
    int16_t file;
    uint32_t offset;
    uint32_t allocated;
    uint16_t type;
};
// The blocks placed by the save under way.
std::vector<PlacedBlock> placedBlocks;

bool NotePlaced(const BlockRecord* r) {
    try {
        placedBlocks.push_back({r->fileHandle, r->fileOffset, r->allocatedLength, r->type});
    } catch (const std::bad_alloc&) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return false;
    }
    return true;
}

// Set while a card saved inside a save group is written: each of its blocks
// that changed goes to a new place instead of over its own. Until the group's
// header save names the new places, the file keeps the card as it was, and
// the old places stay out of use (the group holds their release); a rewrite
// in place would need an undo record and its truncation for every card.
bool movingBlocks = false;

// Set while a card saved inside a save group is written, new or moving: the
// places its blocks take are named by nothing on disk until the group's
// header save (in_place_writes.h), and a block already at such a place is
// rewritten there at once, when it fits, instead of moving again.
BlockRecord* cardAtUnnamedPlaces = nullptr;
// Some block of that card was rewritten at once (or tried to be).
bool rewroteUnnamed = false;

bool Place(BlockRecord* r, uint32_t need, bool encoded, const Writer& write, bool* moved) {
    if (moved) *moved = false;
    const uint32_t slack = encoded ? kInPlaceSlackEncoded : kInPlaceSlackPlain;
    const bool fits = r->fileOffset && need <= r->allocatedLength && r->allocatedLength - need <= slack;
    if (fits && cardAtUnnamedPlaces && PlaceIsUnnamed(r)) {
        rewroteUnnamed = true;
        WriteOverUnnamedPlaces(true);
        const bool written = write(r->fileOffset, r->allocatedLength) && NotePlaced(r);
        WriteOverUnnamedPlaces(false);
        // Torn part-way, the place holds neither the old bytes nor the new;
        // the record stays changed and is written again (see DriverSave).
        return written;
    }
    if (fits && !movingBlocks) return write(r->fileOffset, r->allocatedLength) && NotePlaced(r);
    BlockRecord* header = HeaderOfFile(r->fileHandle);
    const uint32_t oldOffset = r->fileOffset, oldAllocated = r->allocatedLength;
    uint32_t offset = 0, allocated = 0;
    if (!TakeSpace(header, r->fileHandle, need, encoded, &offset, &allocated)) return false;
    if (!write(offset, allocated) || !NotePlaced(r)) return false;
    if (oldOffset) {
        ForgetUnnamedPlace(r, oldOffset);
        ReleaseFileSpace(r->fileHandle, oldOffset, oldAllocated);
    }
    if (cardAtUnnamedPlaces) NoteUnnamedPlace(r);
    if (moved) *moved = true;
    return true;
}

// The record's payload as it goes to disk: roots and links as block offsets.
bool PlainImage(const BlockRecord* r, std::vector<uint8_t>& out) {
    try {
        out = r->payload;
    } catch (const std::bad_alloc&) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return false;
    }
    return true;
}

bool WritePlain(BlockRecord* r, const std::vector<uint8_t>& image, bool* moved) {
    const uint32_t used = kDiskBlockHeaderBytes + uint32_t(image.size());
    return Place(r, SpaceFor(used), false,
                 [&](uint32_t offset, uint32_t allocated) {
                     return WriteBlock(r, offset, allocated, image.data(), uint32_t(image.size()), used, false);
                 },
                 moved);
}

// Rewrites only the next link of an entry block that is on disk.
bool WriteLinkOnly(BlockRecord* b) {
    uint32_t link = RecordU32(b, kEntryNext);
    if (b->flags & kBlockNextIsLoaded) {
        BlockRecord* n = BlockFromId(link);
        link = n ? n->fileOffset : 0;
    }
    uint8_t bytes[4];
    PutLE32(bytes, link);
    if (!HoldInPlaceWrite(b, b->fileOffset + kDiskEntryNextOffset, bytes, sizeof bytes) &&
        !_GTN_FILEWRITELONGAT(b->fileHandle, link, b->fileOffset + kDiskEntryNextOffset))
        return false;
    _GTN_SETBLOCKDIRTY(b, false);
    return true;
}

void SetChangedBit(BlockRecord* r, uint8_t mask, bool on) {
    uint8_t bits = RecordU8(r, kRecordChangedByte);
    SetRecordU8(r, kRecordChangedByte, on ? uint8_t(bits | mask) : uint8_t(bits & ~mask));
}

bool SavePart(BlockRecord* owner, const RootField& f) {
    BlockRecord* b = RootBlock(owner, f);
    if (!b || !(b->flags & kBlockChanged) || (b->flags & kBlockNotLoaded)) return true;
    const uint32_t before = b->fileOffset;
    if (RecordSize(b) <= kRecordHeaderBytes) {
        // A part that shrank to its bare block header is dropped.
        _GTN_SETBLOCKDIRTY(owner, true);
        if (before) ReleaseFileSpace(b->fileHandle, before, b->allocatedLength);
        _GTN_FREEBLOCKRECORD(b);
        SetRecordU32(owner, f.offset, 0);
        SetRootLoaded(owner, f, false);
        return true;
    }
    std::vector<uint8_t> image;
    if (!PlainImage(b, image)) return false;
    bool moved = false;
    // The owner must be written when the part moves; mark it before trying.
    if (!WritePlain(b, image, &moved)) return false;
    if (moved) _GTN_SETBLOCKDIRTY(owner, true);
    return true;
}

bool SaveDirectory(BlockRecord* owner, const RootField& f, uint16_t compressionFlags) {
    BlockRecord* head = RootBlock(owner, f);
    if (!head) return true;
    const uint32_t rootBefore = head->fileOffset;
    const bool encode = (compressionFlags & f.compressFlag) != 0;

    // Drop emptied blocks: first the heads, then the blocks further on.
    while (head && EntryCountOf(head) == 0) {
        bool failed = false;
        BlockRecord* next = DirNextBlock(head, head, &failed);
        if (failed) return false;
        _GTN_SETBLOCKDIRTY(owner, true);
        if (head->fileOffset) ReleaseFileSpace(head->fileHandle, head->fileOffset, head->allocatedLength);
        _GTN_FREEBLOCKRECORD(head);
        head = next;
        if (head) {
            head->flags |= kBlockFirstOfDirectory;
            SetRecordU32(owner, f.offset, head->id);
        } else {
            SetRecordU32(owner, f.offset, 0);
            SetRootLoaded(owner, f, false);
        }
    }
    if (!head) return true;
    for (BlockRecord* prev = head; prev && (prev->flags & kBlockNextIsLoaded);) {
        BlockRecord* b = BlockFromId(RecordU32(prev, kEntryNext));
        if (!b) break;
        if (EntryCountOf(b) == 0) {
            if (b->fileOffset) ReleaseFileSpace(b->fileHandle, b->fileOffset, b->allocatedLength);
            _GTN_DIRREMOVEBLOCK(head, b);
            continue;
        }
        prev = b;
    }

    // Last block first, so every link written points at a block already placed.
    std::vector<BlockRecord*> chain;
    for (BlockRecord* b = head; b;
         b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr)
        chain.push_back(b);
    bool nextMoved = false;
    for (size_t i = chain.size(); i-- > 0;) {
        BlockRecord* b = chain[i];
        bool moved = false;
        // A moved successor makes this block's link stale: mark it first, so
        // a failed write leaves the link to be written by the next save.
        if (nextMoved) _GTN_SETBLOCKDIRTY(b, true);
        if (b->flags & kBlockChanged) {
            // A stub that holds only its header can have changed only in its
            // link; one that holds its entry table may have changed entries.
            const bool headerOnly = (b->flags & kBlockNotLoaded) && !(b->flags & kBlockHoldsEntryTable);
            // A moving card's partly loaded block moves whole: its old place
            // stays as the card's old blocks name it.
            if (headerOnly && b->fileOffset && !movingBlocks) {
                if (!WriteLinkOnly(b)) return false;
            } else {
                if (!EnsureWhole(b)) return false;
                if (!WriteEntryBlock(b, encode, &moved)) return false;
            }
        }
        nextMoved = moved;
    }
    if (head->fileOffset != rootBefore) _GTN_SETBLOCKDIRTY(owner, true);
    return true;
}

}  // namespace

bool WriteRecordBlock(BlockRecord* r, bool* moved) {
    if (moved) *moved = false;
    RootTable roots = RootsOf(r->type);
    std::vector<uint32_t> held(roots.count);
    for (size_t i = 0; i < roots.count; ++i) {
        const RootField& f = roots.fields[i];
        held[i] = RecordU32(r, f.offset);
        uint32_t value = f.kind == RootKind::MemoryOnly ? 0 : RootOffset(r, f);
        // While the free list is being changed its root on disk stays 0, so a
        // header written meanwhile must not bring back the old list.
        if (f.kind == RootKind::FreeList && (RecordU8(r, kHeaderStateBits) & kStateRootCleared)) value = 0;
        SetRecordU32(r, f.offset, value);
    }
    bool ok;
    if (r->type == kBlockTypeStackHeader) {
        ok = WriteStackHeader(r);
    } else {
        std::vector<uint8_t> image;
        ok = PlainImage(r, image);
        if (ok) {
            // Run-time state is written as zeros: flags, live object, parent,
            // and a card's background link.
            std::memset(image.data(), 0, kRecParent + 4 - kRecordHeaderBytes);
            if (r->type == kBlockTypeCard && image.size() >= kRecBackgroundLink + 4 - kRecordHeaderBytes)
                std::memset(image.data() + (kRecBackgroundLink - kRecordHeaderBytes), 0, 4);
            ok = WritePlain(r, image, moved);
        }
    }
    // Whatever happened, the roots hold their loaded records again.
    for (size_t i = 0; i < roots.count; ++i) SetRecordU32(r, roots.fields[i].offset, held[i]);
    return ok;
}

namespace {

// The header's directory that lists records of the type.
uint32_t DirectoryRootFor(uint16_t type, uint8_t* changedBit) {
    switch (type) {
    case kBlockTypeCard: *changedBit = kChangedCards; return kHeaderCardDirectory;
    case kBlockTypeBackground: *changedBit = kChangedBackgrounds; return kHeaderBackgroundDirectory;
    case kBlockTypeResource: *changedBit = kChangedResources; return kHeaderResourceDirectory;
    default: return 0;
    }
}

// The header's directory that lists records of the type, if it is loaded.
BlockRecord* DirectoryHeadOf(const BlockRecord* r, uint8_t* changedBit) {
    const uint32_t root = DirectoryRootFor(r->type, changedBit);
    BlockRecord* header = HeaderOfFile(r->fileHandle);
    if (!root || !header) return nullptr;
    const RootTable roots = RootsOf(kBlockTypeStackHeader);
    for (size_t i = 0; i < roots.count; ++i)
        if (roots.fields[i].offset == root) return RootBlock(header, roots.fields[i]);
    return nullptr;
}

bool NamedInDirectory(BlockRecord* r) {
    uint8_t changedBit = 0;
    BlockRecord* head = DirectoryHeadOf(r, &changedBit);
    DirectoryPosition pos;
    return head && FindEntryOfRecord(head, 0, r->id, &pos);
}

void MarkDirectoryEntryOf(BlockRecord* r) {
    uint8_t changedBit = 0;
    BlockRecord* head = DirectoryHeadOf(r, &changedBit);
    DirectoryPosition pos;
    if (head && FindEntryOfRecord(head, 0, r->id, &pos)) {
        _GTN_SETBLOCKDIRTY(pos.block, true);
        SetChangedBit(HeaderOfFile(r->fileHandle), changedBit, true);
    }
}

// A card's background record while loaded.
BlockRecord* BackgroundOf(const BlockRecord* card) {
    return BlockFromId(RecordU32(card, kRecBackgroundLink));
}

// Backgrounds whose save a group holds back with their stack's header, by
// file and record id: a card saved in a group changes its background's card
// count, and rewriting the background in place behind an undo record for
// every card would cost more than the card's own save.
std::vector<std::pair<int16_t, uint32_t>> heldBackgrounds;

bool HoldBackgroundSave(BlockRecord* background) {
    const std::pair<int16_t, uint32_t> key{background->fileHandle, background->id};
    if (std::find(heldBackgrounds.begin(), heldBackgrounds.end(), key) != heldBackgrounds.end()) return true;
    try {
        heldBackgrounds.push_back(key);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Saved in the same round as the header, before it (a background that moved
// marks its directory entry for the header's save). One that fails stays
// held for the next header save.
bool SaveHeldBackgrounds(int16_t fh) {
    for (auto it = heldBackgrounds.begin(); it != heldBackgrounds.end();) {
        if (it->first != fh) {
            ++it;
            continue;
        }
        BlockRecord* b = BlockFromId(it->second);
        if (b && b->fileHandle == fh && b->type == kBlockTypeBackground && RecordNeedsSave(b) && !SaveRecord(b))
            return false;
        it = heldBackgrounds.erase(it);
    }
    return true;
}

bool SaveHeaderIfNeeded(int16_t fh) {
    BlockRecord* header = HeaderOfFile(fh);
    if (!header) return false;
    if (!SaveHeldBackgrounds(fh)) return false;
    if (!RecordNeedsSave(header)) return true;
    return SaveRecord(header);
}

// Queues the space of every block of a directory: blocks in memory by their
// records, the rest through the links on disk (size 0: read at release time).
bool ReleaseDirectory(BlockRecord* record, const RootField& f) {
    uint32_t diskNext = 0;
    if (RootIsLoaded(record, f)) {
        BlockRecord* b = BlockFromId(RecordU32(record, f.offset));
        while (b) {
            if (b->fileOffset) ReleaseFileSpace(b->fileHandle, b->fileOffset, b->allocatedLength);
            BlockRecord* n = nullptr;
            if (b->flags & kBlockNextIsLoaded) n = BlockFromId(RecordU32(b, kEntryNext));
            else diskNext = RecordU32(b, kEntryNext);
            _GTN_FREEBLOCKRECORD(b);
            b = n;
        }
        SetRecordU32(record, f.offset, 0);
        SetRootLoaded(record, f, false);
    } else {
        diskNext = RecordU32(record, f.offset);
        SetRecordU32(record, f.offset, 0);
    }
    // A chain on disk that comes back on itself is damaged: stop at a repeat.
    std::unordered_set<uint32_t> seen;
    const uint32_t fileLength = _GTN_FILELENGTH(record->fileHandle);
    while (diskNext) {
        if (!seen.insert(diskNext).second || uint64_t(diskNext) + kEntryDiskHeader > fileLength) {
            _GTN_REPORTSTACKERROR(kErrBadStack);
            return false;
        }
        ReleaseFileSpace(record->fileHandle, diskNext, 0);
        uint32_t link = 0;
        if (!_GTN_FILEREADLONGAT(record->fileHandle, &link, diskNext + kDiskEntryNextOffset)) return false;
        diskNext = link;
    }
    return true;
}

bool ReleaseRecordSpace(BlockRecord* record) {
    RootTable roots = RootsOf(record->type);
    for (size_t i = 0; i < roots.count; ++i) {
        const RootField& f = roots.fields[i];
        if (f.kind == RootKind::Part) {
            if (RootIsLoaded(record, f)) {
                BlockRecord* b = BlockFromId(RecordU32(record, f.offset));
                if (b && b->fileOffset) ReleaseFileSpace(b->fileHandle, b->fileOffset, b->allocatedLength);
                _GTN_FREEBLOCKRECORD(b);
                SetRootLoaded(record, f, false);
            } else if (RecordU32(record, f.offset)) {
                ReleaseFileSpace(record->fileHandle, RecordU32(record, f.offset), 0);
            }
            SetRecordU32(record, f.offset, 0);
        } else if (f.kind == RootKind::Directory) {
            if (!ReleaseDirectory(record, f)) return false;
        }
    }
    if (record->fileOffset) ReleaseFileSpace(record->fileHandle, record->fileOffset, record->allocatedLength);
    return true;
}

}  // namespace

bool PlaceAndWriteBlock(BlockRecord* r, uint32_t need, bool encoded, bool* moved) {
    std::vector<uint8_t> image;
    if (!PlainImage(r, image)) return false;
    if (need == 0) need = SpaceFor(kDiskBlockHeaderBytes + uint32_t(image.size()));
    const uint32_t used = kDiskBlockHeaderBytes + uint32_t(image.size());
    return Place(r, need, encoded,
                 [&](uint32_t offset, uint32_t allocated) {
                     return WriteBlock(r, offset, allocated, image.data(), uint32_t(image.size()), used, false);
                 },
                 moved);
}

namespace {

// The entry block's payload as stored: its next link and the references of
// loaded records as file offsets, live sub-object references as 0.
bool EntryBlockImage(const BlockRecord* b, std::vector<uint8_t>& image) {
    if (!PlainImage(b, image)) return false;
    const auto toImage = [](uint32_t recordOffset) { return recordOffset - kRecordHeaderBytes; };
    if (b->flags & kBlockNextIsLoaded) {
        BlockRecord* n = BlockFromId(RecordU32(b, kEntryNext));
        PutLE32(image.data() + toImage(kEntryNext), n ? n->fileOffset : 0);
    }
    const bool stored = HasStoredReferences(b->type);
    const bool named = IsNamedDirectory(b->type);
    for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
        uint8_t* e = image.data() + toImage(kEntryFirst + kEntrySize * j);
        if (stored && (e[kDirEntryFlags] & kDirEntryRefIsHandle)) {
            BlockRecord* rec = BlockFromId(GetLE32(e + kDirEntryReference));
            PutLE32(e + kDirEntryReference, rec ? rec->fileOffset : 0);
            e[kDirEntryFlags] &= uint8_t(~kDirEntryRefIsHandle);
        } else if (named && !stored) {
            // Sub-object references are live objects of this run only.
            PutLE32(e + kDirEntryReference, 0);
        }
    }
    return true;
}

}  // namespace

bool WriteEntryBlock(BlockRecord* b, bool encode, bool* moved) {
    // An entry may only name a record that has a place in the file: a record
    // never written yet is written first.
    if (HasStoredReferences(b->type)) {
        for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
            const uint32_t at = kEntryFirst + kEntrySize * j;
            if (!(RecordU8(b, at + kDirEntryFlags) & kDirEntryRefIsHandle)) continue;
            BlockRecord* rec = BlockFromId(RecordU32(b, at + kDirEntryReference));
            if (rec && rec->fileOffset == 0 && !SaveRecord(rec)) return false;
        }
    }
    std::vector<uint8_t> image;
    if (!EntryBlockImage(b, image)) return false;
    if (encode) {
        std::optional<std::vector<uint8_t>> encoded = EncodeEntryBlock(b, image);
        if (encoded) {
            const std::vector<uint8_t>& bytes = *encoded;
            return Place(b, SpaceFor(uint32_t(bytes.size())), true,
                         [&](uint32_t offset, uint32_t allocated) {
                             return WriteEncodedImage(b, offset, allocated, bytes);
                         },
                         moved);
        }
    }
    const uint32_t used = kDiskBlockHeaderBytes + uint32_t(image.size());
    return Place(b, SpaceFor(used), false,
                 [&](uint32_t offset, uint32_t allocated) {
                     return WriteBlock(b, offset, allocated, image.data(), uint32_t(image.size()), used, false);
                 },
                 moved);
}

bool RewriteEncodedBlockInPlace(BlockRecord* b) {
    std::vector<uint8_t> image;
    if (!EntryBlockImage(b, image)) return false;
    std::optional<std::vector<uint8_t>> encoded = EncodeEntryBlock(b, image);
    if (encoded && SpaceFor(uint32_t(encoded->size())) <= b->allocatedLength)
        return WriteEncodedImage(b, b->fileOffset, b->allocatedLength, *encoded);
    const uint32_t used = kDiskBlockHeaderBytes + uint32_t(image.size());
    if (SpaceFor(used) <= b->allocatedLength)
        return WriteBlock(b, b->fileOffset, b->allocatedLength, image.data(), uint32_t(image.size()), used, false);
    return false;
}

bool RecordNeedsSave(const BlockRecord* r) {
    if (r->flags & kBlockChanged) return true;
    RootTable roots = RootsOf(r->type);
    const uint8_t changed = RecordU8(r, kRecordChangedByte);
    for (size_t i = 0; i < roots.count; ++i) {
        const RootField& f = roots.fields[i];
        if (f.kind == RootKind::Directory && (changed & f.changedMask)) return true;
        if (f.kind == RootKind::Part) {
            const BlockRecord* b = RootBlock(r, f);
            if (b && (b->flags & kBlockChanged)) return true;
        }
    }
    return false;
}

bool SaveRecord(BlockRecord* r) {
    // Once the header is written the file may name every place.
    if (r->type == kBlockTypeStackHeader) ForgetUnnamedPlaces(r->fileHandle);
    BlockRecord* header = HeaderOfFile(r->fileHandle);
    const uint16_t compression = header ? RecordU16(header, kHeaderCompressionFlags) : 0;
    RootTable roots = RootsOf(r->type);
    for (size_t i = 0; i < roots.count; ++i) {
        const RootField& f = roots.fields[i];
        if (f.kind == RootKind::Part) {
            if (!SavePart(r, f)) return false;
        } else if (f.kind == RootKind::Directory) {
            if (!(RecordU8(r, kRecordChangedByte) & f.changedMask)) continue;
            if (!SaveDirectory(r, f, compression)) return false;
            SetChangedBit(r, f.changedMask, false);
        }
    }
    if (r->flags & kBlockChanged) {
        bool moved = false;
        if (!WriteRecordBlock(r, &moved)) return false;
        // The stack's directory entry of a moved record still names its old
        // place on disk: that block must be written before the old place is
        // given back, so it is marked now.
        if (moved) MarkDirectoryEntryOf(r);
    }
    return true;
}

namespace {

// After a failed save: a directory holding a block that still waits to be
// written (its held rewrite dropped) is marked changed on its owner again,
// since the save that cleared the mark did not reach the disk.
void RemarkChangedDirectories(int16_t file) {
    for (BlockRecord* r = _GTN_GETFIRSTBLOCK(); r; r = r->next) {
        if (r->fileHandle != file || (r->type != kBlockTypeCard && r->type != kBlockTypeBackground &&
                                      r->type != kBlockTypeResource && r->type != kBlockTypeStackHeader))
            continue;
        const RootTable roots = RootsOf(r->type);
        for (size_t i = 0; i < roots.count; ++i) {
            const RootField& f = roots.fields[i];
            if (f.kind != RootKind::Directory) continue;
            for (BlockRecord* b = RootBlock(r, f); b;
                 b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr) {
                if (b->flags & kBlockChanged) {
                    SetChangedBit(r, f.changedMask, true);
                    break;
                }
            }
        }
    }
}

// One save of a file, from its first write to its flush.
class SaveRound {
public:
    // What a failed save left at the end of the file goes back first: the
    // save then starts from a file that the next open leaves as it is.
    explicit SaveRound(int16_t file) : file_(file), settled_(SettleLeftUndoRecord(file)) {
        lengthBefore_ = _GTN_FILELENGTH(file);
        BeginPendingReleases();
        placedBlocks.clear();
        HoldInPlaceWrites(file);
    }
    // False when the file could not be settled: nothing may be written then.
    bool Ready() const { return settled_; }
    SaveRound(const SaveRound&) = delete;
    SaveRound& operator=(const SaveRound&) = delete;

    // Checks what the save wrote, applies its releases and writes the free
    // list; a save that failed anywhere has its file cut back.
    bool Finish(bool ok) {
        bool undoLeft = false;
        if (ok) ok = MakeHeldInPlaceWrites(true, &undoLeft);
        else DropHeldInPlaceWrites();
        if (!ok) RemarkChangedDirectories(file_);
        if (ok) ok = PlacedBlocksReadBack();
        BlockRecord* header = HeaderOfFile(file_);
        const bool applied = header ? ApplyReleasesAndWrite(header, ok) : ok;
        // An undo record left at the end of the file must be found there.
        if ((!ok || !applied) && !undoLeft) CutBack();
        placedBlocks.clear();
        return ok && applied;
    }

    // The end of a save that a save group holds: what it wrote is checked,
    // its releases wait for the group's header save, the file is not flushed
    // unless it rewrote something in place.
    bool Hold(BlockRecord* header) {
        bool undoLeft = false;
        if (!MakeHeldInPlaceWrites(false, &undoLeft)) {
            if (undoLeft) return false;
            return Finish(false);
        }
        if (!PlacedBlocksReadBack()) return Finish(false);
        HoldPendingReleases(header);
        placedBlocks.clear();
        return true;
    }

private:
    // Every block placed reads back where the reader will look for it: on the
    // grid, inside the file, with the type and space that were written.
    bool PlacedBlocksReadBack() const {
        const uint32_t length = _GTN_FILELENGTH(file_);
        for (const PlacedBlock& b : placedBlocks) {
            uint16_t type = 0;
            uint8_t flags = 0;
            uint32_t used = 0, allocated = 0;
            if (!ReadBlockInfo(b.file, b.offset, length, &type, &flags, &used, &allocated)) return false;
            if (type != b.type || allocated != b.allocated) {
                _GTN_REPORTSTACKERROR(kErrWriteError);
                return false;
            }
        }
        return true;
    }
    // A failed save gives back the bytes it added at the end of the file,
    // except the blocks it completed there that records in memory still hold:
    // a block written in place may already point at them.
    void CutBack() const {
        uint64_t keep = lengthBefore_;
        for (BlockRecord* b = _GTN_GETFIRSTBLOCK(); b; b = b->next)
            if (b->fileHandle == file_ && b->fileOffset >= lengthBefore_ && b->allocatedLength)
                keep = std::max<uint64_t>(keep, uint64_t(b->fileOffset) + b->allocatedLength);
        if (keep < _GTN_FILELENGTH(file_)) _GTN_FILESETLENGTH(file_, uint32_t(keep));
    }

    int16_t file_;
    bool settled_;
    uint32_t lengthBefore_ = 0;
};

}  // namespace

bool DriverSave(BlockRecord* r) {
    if (!r) return false;
    uint16_t type = r->type;
    if (type != kBlockTypeCard && type != kBlockTypeBackground && type != kBlockTypeResource &&
        type != kBlockTypeStackHeader)
        return false;
    SaveRound round(r->fileHandle);
    BlockRecord* header = HeaderOfFile(r->fileHandle);
    bool ok = round.Ready() && (type != kBlockTypeStackHeader || SaveHeldBackgrounds(r->fileHandle));
    if (ok) {
        // Only a card whose directory entry will name its new place moves.
        // (One that has no place yet has only new places to go to.)
        movingBlocks = type == kBlockTypeCard && header && SaveGroupIsOpen() && NamedInDirectory(r);
        const bool grouped = type == kBlockTypeCard && header && SaveGroupIsOpen();
        cardAtUnnamedPlaces = grouped && (movingBlocks || !r->fileOffset) ? r : nullptr;
        rewroteUnnamed = false;
        ok = SaveRecord(r);
        // A card saved part-way over its unnamed places may name a torn
        // block, or blocks of this save beside blocks of the last: it gives
        // up its place (the space stays out of use until compaction), so that
        // the header's save finds it without one and writes it whole first.
        if (!ok && rewroteUnnamed && r->fileOffset) {
            ForgetUnnamedPlace(r, r->fileOffset);
            r->fileOffset = 0;
            r->allocatedLength = 0;
            _GTN_SETBLOCKDIRTY(r, true);
            MarkDirectoryEntryOf(r);
        }
        movingBlocks = false;
        cardAtUnnamedPlaces = nullptr;
    }
    if (ok && type == kBlockTypeCard) {
        BlockRecord* background = BackgroundOf(r);
        if (background && RecordNeedsSave(background)) {
            if (!(header && SaveGroupIsOpen() && HoldBackgroundSave(background))) ok = SaveRecord(background);
        }
    }
    // Inside a save group the record is on disk, but nothing on disk names
    // its new place yet: the header's save, the releases and the flush wait
    // for the group (or for the stack's own save), unless it waited long enough.
    if (ok && header && type != kBlockTypeStackHeader && SaveGroupIsOpen()) {
        if (!HoldHeaderSave(header)) return round.Hold(header);
        ok = SaveHeaderIfNeeded(r->fileHandle);
        if (ok) type = kBlockTypeStackHeader;
    }
    if (ok && header && type == kBlockTypeStackHeader) {
        // The header saved, every grouped save of the file is named on disk:
        // their old places may go back. Runs that find no memory stay lost,
        // which only wastes space (the error is reported).
        TakeHeldReleases(header);
        ForgetHeldSaves(header);
    }
    // A resource's save writes the header's directory too when the record
    // moved, as cards and backgrounds do.
    if (ok && type != kBlockTypeStackHeader) ok = SaveHeaderIfNeeded(r->fileHandle);
    return round.Finish(ok);
}

bool SaveRecordsTogether(BlockRecord* const* records, size_t count) {
    if (count == 0) return true;
    const int16_t fh = records[0]->fileHandle;
    SaveRound round(fh);
    bool ok = round.Ready();
    for (size_t i = 0; ok && i < count; ++i) {
        BlockRecord* r = records[i];
        if (r->fileHandle != fh || r->type == kBlockTypeStackHeader) continue;
        if (RecordNeedsSave(r)) ok = SaveRecord(r);
        if (ok && r->type == kBlockTypeCard) {
            BlockRecord* background = BackgroundOf(r);
            if (background && RecordNeedsSave(background)) ok = SaveRecord(background);
        }
    }
    if (ok) ok = SaveHeaderIfNeeded(fh);
    return round.Finish(ok);
}

bool DriverRelease(BlockRecord* r) {
    if (!r) return false;
    const uint16_t type = r->type;
    if (type != kBlockTypeCard && type != kBlockTypeBackground && type != kBlockTypeResource) return false;
    SaveRound round(r->fileHandle);
    bool ok = round.Ready() && ReleaseRecordSpace(r);
    if (ok && type == kBlockTypeCard) {
        BlockRecord* background = BackgroundOf(r);
        if (background && RecordNeedsSave(background)) ok = SaveRecord(background);
    }
    if (ok) ok = SaveHeaderIfNeeded(r->fileHandle);
    return round.Finish(ok);
}
