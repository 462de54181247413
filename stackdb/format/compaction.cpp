// In-place compaction of a stack file.
#include "stackdb/format/compaction.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "stackdb/directory.h"
#include "stackdb/format/blocks.h"
#include "stackdb/format/header.h"
#include "stackdb/format/in_place_writes.h"
#include "stackdb/format/record_roots.h"
#include "stackdb/format/save.h"
#include "stackdb/format/free_space.h"
#include "stackdb/keva.h"
#include "stackdb/free_extents.h"
#include "platform/util/errors.h"
#include "stackdb/keva_constants.h"
#include "stackdb/library.h"
#include "stackdb/passwords.h"
#include "stackdb/save_groups.h"
#include "stackdb/stack_format.h"

namespace {

// Adds up the allocated lengths of every block that the header reaches.
class Accountant {
public:
    Accountant(StackFormatDriver* driver, int16_t fh)
        : driver_(driver), fh_(fh), fileLength_(_GTN_FILELENGTH(fh)) {}

    bool Count(uint32_t offset, uint32_t allocated) {
        // A block reached twice means the structure does not add up.
        if (!seen_.insert(offset).second) return false;
        total_ += allocated;
        return total_ <= fileLength_;
    }

    bool Part(uint32_t offset) {
        if (offset == 0) return true;
        uint16_t type; uint8_t flags; uint32_t used, allocated;
        if (!ReadBlockInfo(fh_, offset, fileLength_, &type, &flags, &used, &allocated)) return false;
        return Count(offset, allocated);
    }

    bool Chain(uint32_t offset, uint16_t recordType) {
        while (offset) {
            BlockRecord* b = ReadEntryBlock(driver_, fh_, offset, recordType ? kLoadWhole : kLoadHeader);
            if (!b) return false;
            bool ok = Count(offset, b->allocatedLength);
            for (uint32_t j = 0; ok && recordType && j < EntryCountOf(b); ++j)
                ok = Record(RecordU32(b, kEntryFirst + kEntrySize * j + kDirEntryReference), recordType);
            offset = RecordU32(b, kEntryNext);
            _GTN_FREEBLOCKRECORD(b);
            if (!ok) return false;
        }
        return true;
    }

    bool Record(uint32_t offset, uint16_t type) {
        BlockRecord* r = ReadBlock(driver_, fh_, offset, kLoadWhole, type);
        if (!r) return false;
        bool ok = Count(offset, r->allocatedLength);
        RootTable roots = RootsOf(type);
        for (size_t i = 0; ok && i < roots.count; ++i) {
            const RootField& f = roots.fields[i];
            if (f.kind == RootKind::Part) ok = Part(RecordU32(r, f.offset));
            else if (f.kind == RootKind::Directory) ok = Chain(RecordU32(r, f.offset), 0);
        }
        _GTN_FREEBLOCKRECORD(r);
        return ok;
    }

    uint64_t total_ = 0;

private:
    StackFormatDriver* driver_;
    int16_t fh_;
    uint32_t fileLength_;
    std::unordered_set<uint32_t> seen_;
};

// Extents of the list record, checked to lie apart inside the file.
bool ListExtents(BlockRecord* list, uint32_t fileLength, std::vector<Extent>& out) {
    if (!FreeExtentList::IsWellFormed(list->payload)) return false;
    for (const FreeExtent& e : FreeExtentList(list->payload).Extents()) out.push_back({e.offset, e.size});
    std::sort(out.begin(), out.end(), [](const Extent& a, const Extent& b) { return a.offset < b.offset; });
    uint64_t end = kStackFileInitialLength;
    for (const Extent& e : out) {
        if (e.size == 0 || e.size % kBlockUnit != 0 || e.offset < end ||
            (e.offset - kPreambleLength) % kBlockUnit != 0)
            return false;
        end = uint64_t(e.offset) + e.size;
    }
    return end <= fileLength;
}

// Loads a stack directory with all its blocks, so that its encoded blocks are
// corrected in memory rather than patched in the file.
bool LoadWholeDirectory(BlockRecord* header, const RootField& f) {
    BlockRecord* head = RootBlock(header, f);
    if (!head) {
        const uint32_t offset = RecordU32(header, f.offset);
        if (offset == 0) return true;
        // A directory's blocks are entry blocks: read as such (as a record
        // block, of no type, the read fails and the compaction with it).
        head = ReadEntryBlock(header->owner, header->fileHandle, offset, kLoadWhole);
        if (!head || !IsEntryBlockType(head->type)) {
            if (head) _GTN_FREEBLOCKRECORD(head);
            return false;
        }
        head->flags |= kBlockFirstOfDirectory;
        SetRecordU32(header, f.offset, head->id);
        SetRootLoaded(header, f, true);
    }
    for (BlockRecord* b = head; b;) {
        if (!EnsureWhole(b)) return false;
        bool failed = false;
        b = DirNextBlock(head, b, &failed);
        if (failed) return false;
    }
    return true;
}

// Corrects one u32 field of a block: in memory when the block is there, and in
// the file unless the block is encoded there.
class FieldFixer {
public:
    FieldFixer(const CompactionShifts& rel, int16_t fh) : rel_(rel), fh_(fh) {}

    bool InMemory(BlockRecord* r, uint32_t recordOffset, bool patchFile) {
        const uint32_t value = RecordU32(r, recordOffset);
        if (value == 0 || rel_.Shift(value) == 0) return true;
        const uint32_t fixed = rel_.Apply(value);
        SetRecordU32(r, recordOffset, fixed);
        _GTN_SETBLOCKDIRTY(r, true);
        if (!patchFile) return true;
        return _GTN_FILEWRITELONGAT(fh_, fixed, r->fileOffset + recordOffset - kRecordLinkBytes);
    }

    // A field that holds a loaded block's handle: memory keeps the handle, the
    // file takes the block's new offset.
    bool Handle(BlockRecord* r, uint32_t recordOffset, const BlockRecord* target, bool patchFile) {
        _GTN_SETBLOCKDIRTY(r, true);
        if (!patchFile || !target) return true;
        return _GTN_FILEWRITELONGAT(fh_, target->fileOffset, r->fileOffset + recordOffset - kRecordLinkBytes);
    }

    bool OnDisk(uint32_t fileOffset) {
        uint32_t value = 0;
        if (!_GTN_FILEREADLONGAT(fh_, &value, fileOffset)) return false;
        if (value == 0 || rel_.Shift(value) == 0) return true;
        return _GTN_FILEWRITELONGAT(fh_, rel_.Apply(value), fileOffset);
    }

private:
    const CompactionShifts& rel_;
    int16_t fh_;
};

bool IsStoreRecord(uint16_t type) {
    return type == kBlockTypeBackground || type == kBlockTypeCard || type == kBlockTypeResource;
}

bool FixRecord(FieldFixer& fix, BlockRecord* r, uint16_t type, uint32_t pos, uint32_t used,
               bool patchFile) {
    RootTable roots = RootsOf(type);
    for (size_t i = 0; i < roots.count; ++i) {
        const RootField& f = roots.fields[i];
        if (f.kind == RootKind::FreeList || f.kind == RootKind::MemoryOnly) continue;
        if (r) {
            if (RootIsLoaded(r, f)) {
                if (!fix.Handle(r, f.offset, RootBlock(r, f), patchFile)) return false;
                continue;
            }
            if (!fix.InMemory(r, f.offset, patchFile)) return false;
        } else {
            // Fields beyond the block's used bytes are not the record's.
            if (f.offset - kRecordLinkBytes + 4 > used) continue;
            if (!fix.OnDisk(pos + f.offset - kRecordLinkBytes)) return false;
        }
    }
    return true;
}

bool FixEntryBlockInMemory(FieldFixer& fix, BlockRecord* r) {
    const bool encoded = (r->flags & kBlockEncoded) != 0;
    if (r->flags & kBlockNextIsLoaded) {
        if (!fix.Handle(r, kEntryNext, BlockFromId(RecordU32(r, kEntryNext)), true)) return false;
    } else if (!fix.InMemory(r, kEntryNext, true)) {
        return false;
    }
    if (!HasStoredReferences(r->type)) return true;
    for (uint32_t j = 0; j < EntryCountOf(r); ++j) {
        const uint32_t at = kEntryFirst + kEntrySize * j;
        if (RecordU8(r, at + kDirEntryFlags) & kDirEntryRefIsHandle) {
            if (!fix.Handle(r, at + kDirEntryReference, BlockFromId(RecordU32(r, at + kDirEntryReference)),
                            !encoded))
                return false;
            continue;
        }
        if (!fix.InMemory(r, at + kDirEntryReference, !encoded)) return false;
    }
    // An encoded block cannot be patched: it is written again whole, over its
    // own space. Its references only became smaller and its names are the
    // same, so it fits there; were it not to, the compaction is undone.
    if (encoded && !RewriteEncodedBlockInPlace(r)) return false;
    _GTN_SETBLOCKDIRTY(r, true);
    return true;
}

bool FixEntryBlockOnDisk(FieldFixer& fix, int16_t fh, uint32_t pos, uint16_t type, uint8_t flags,
                         uint32_t used, const CompactionShifts& rel) {
    if (!fix.OnDisk(pos + kDiskEntryNextOffset)) return false;
    if (!HasStoredReferences(type)) return true;
    // Directories with stored references are all in memory by now; one found
    // only on disk is not part of the stack.
    if (flags & kBlockEncoded) return false;
    uint16_t count = 0;
    if (!_GTN_FILEREADWORDAT(fh, &count, pos + kEntryDiskHeader - 2)) return false;
    const uint64_t tableBytes = uint64_t(kEntrySize) * count;
    if (kEntryDiskHeader + tableBytes > used) return false;
    std::vector<uint8_t> table(tableBytes);
    if (count == 0) return true;
    if (_GTN_FILEREADAT(fh, table.data(), uint32_t(tableBytes), pos + kEntryDiskHeader) != tableBytes)
        return false;
    for (uint32_t j = 0; j < count; ++j) {
        uint8_t* e = table.data() + kEntrySize * j;
        PutLE32(e + kDirEntryReference, rel.Apply(GetLE32(e + kDirEntryReference)));
    }
    return _GTN_FILEWRITEAT(fh, table.data(), uint32_t(tableBytes), pos + kEntryDiskHeader) == tableBytes;
}

}  // namespace

CompactionShifts::CompactionShifts(const std::vector<Extent>& extents) {
    int64_t shift = 0;
    for (const Extent& e : extents) {
        shift -= e.size;
        starts_.push_back(e.offset);
        shifts_.push_back(shift);
    }
}

int64_t CompactionShifts::Shift(uint32_t offset) const {
    auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    if (it == starts_.begin()) return 0;
    return shifts_[size_t(it - starts_.begin()) - 1];
}

uint32_t CompactionShifts::Apply(uint32_t offset) const {
    return offset == 0 ? 0 : uint32_t(int64_t(offset) + Shift(offset));
}

bool MoveLiveBytes(int16_t fh, const std::vector<Extent>& extents, uint32_t fileLength) {
    if (extents.empty()) return true;
    uint32_t write = extents.front().offset;
    for (size_t i = 0; i < extents.size(); ++i) {
        const uint32_t from = extents[i].offset + extents[i].size;
        const uint32_t end = i + 1 < extents.size() ? extents[i + 1].offset : fileLength;
        if (end > from && !_GTN_FILEMOVEBYTES(fh, from, write, end - from)) return false;
        if (end > from) write += end - from;
    }
    return true;
}

static uint32_t FreeTotal(const std::vector<Extent>& extents) {
    uint64_t total = 0;
    for (const Extent& e : extents) total += e.size;
    return uint32_t(total);
}

bool MoveLiveData(int16_t fh, const std::vector<Extent>& extents, uint32_t fileLength) {
    if (extents.empty()) return true;
    return MoveLiveBytes(fh, extents, fileLength) && _GTN_FILESETLENGTH(fh, fileLength - FreeTotal(extents));
}

uint32_t ComputeLiveSize(StackFormatDriver* driver, int16_t fh) {
    BlockRecord* header = ReadStackHeader(driver, fh);
    if (!header) return 0xFFFFFFFF;
    Accountant acc(driver, fh);
    bool ok = acc.Count(kHeaderFileOffset, header->allocatedLength);
    acc.total_ += kPreambleLength;
    RootTable roots = RootsOf(kBlockTypeStackHeader);
    for (size_t i = 0; ok && i < roots.count; ++i) {
        const RootField& f = roots.fields[i];
        const uint32_t value = RecordU32(header, f.offset);
        if (f.offset == kHeaderNamedTable) {
            BlockRecord* table = BlockFromId(value);
            if (table) ok = acc.Count(table->fileOffset, table->allocatedLength);
        } else if (f.kind == RootKind::Part) {
            ok = acc.Part(value);
        } else if (f.offset == kHeaderBackgroundDirectory) {
            ok = acc.Chain(value, kBlockTypeBackground);
        } else if (f.offset == kHeaderCardDirectory) {
            ok = acc.Chain(value, kBlockTypeCard);
        } else if (f.offset == kHeaderResourceDirectory) {
            ok = acc.Chain(value, kBlockTypeResource);
        }
    }
    if (ok) acc.total_ += FreeSpaceBytes(header);
    _GTN_FREESTACKRECORD(header);
    if (!ok || acc.total_ > 0xFFFFFFFEull) return 0xFFFFFFFF;
    return uint32_t(acc.total_);
}

namespace {

bool FileErrorReported() {
    const int32_t e = GetUtilityError();
    return GetUtilityErrorModule() == KevaModule() && e >= kErrNoMemory && e <= kErrCantUnlockFile;
}

// Saves every record of the file that waits to be written, so that the file
// holds what memory holds and every correction below reaches the file.
bool SaveWhatWaits(BlockRecord* header) {
    std::vector<BlockRecord*> waiting;
    for (BlockRecord* r = _GTN_GETFIRSTBLOCK(); r; r = r->next)
        if (r->owner == header->owner && r->fileHandle == header->fileHandle && IsStoreRecord(r->type) &&
            RecordNeedsSave(r))
            waiting.push_back(r);
    for (BlockRecord* r : waiting)
        if (!DriverSave(r)) return false;
    if (!RecordNeedsSave(header) && !HasHeldSaves(header)) return true;
    return DriverSave(header);
}

// The moves and corrections, made behind the undo record: the free list is
// taken out, the live bytes move down, every offset is corrected in memory
// and in the file, and the header is written. False at the first failure.
bool MoveAndCorrect(BlockRecord* header, BlockRecord* list, const std::vector<Extent>& extents,
                    uint32_t fileLength, uint32_t newEnd) {
    StackFormatDriver* driver = header->owner;
    const int16_t fh = header->fileHandle;
    RootTable roots = RootsOf(kBlockTypeStackHeader);
    // Take the list out: it becomes the relocation table.
    SetRecordU32(header, kHeaderFreeSpaceRoot, 0);
    SetRecordU16(header, kHeaderLoadedBits, RecordU16(header, kHeaderLoadedBits) & ~kLoadedFreeSpace);
    SetRecordU8(header, kHeaderChangedBits, RecordU8(header, kHeaderChangedBits) & ~kChangedFreeSpace);
    SetRecordU8(header, kHeaderStateBits, RecordU8(header, kHeaderStateBits) & ~kStateRootCleared);
    _GTN_FREEBLOCKRECORD(list);

    if (!MoveLiveBytes(fh, extents, fileLength)) return false;
    const CompactionShifts rel(extents);

    // Records in memory follow their blocks; all of them match the file, so
    // they are patched on disk as well.
    for (BlockRecord* r = _GTN_GETFIRSTBLOCK(); r; r = r->next) {
        if (r->owner != driver || r->fileHandle != fh || r->fileOffset == 0) continue;
        r->fileOffset = rel.Apply(r->fileOffset);
        if ((r->flags & kBlockNotLoaded) && !DriverLoadBlock(r, 0)) return false;
        _GTN_SETBLOCKDIRTY(r, true);
    }
    if (!_GTN_FILEWRITELONGAT(fh, 0, kHeaderFileOffset + kHeaderFreeSpaceRoot - kRecordLinkBytes)) return false;
    for (size_t i = 0; i < roots.count; ++i) {
        const RootField& f = roots.fields[i];
        if (f.kind == RootKind::FreeList || RootIsLoaded(header, f)) continue;
        SetRecordU32(header, f.offset, rel.Apply(RecordU32(header, f.offset)));
    }

    // Walk the file block by block and correct every offset it holds.
    std::unordered_map<uint32_t, BlockRecord*> inMemory;
    for (BlockRecord* r = _GTN_GETFIRSTBLOCK(); r; r = r->next)
        if (r->owner == driver && r->fileHandle == fh && r->fileOffset) inMemory.emplace(r->fileOffset, r);
    FieldFixer fix(rel, fh);
    for (uint32_t pos = kHeaderFileOffset + header->allocatedLength; pos < newEnd;) {
        auto found = inMemory.find(pos);
        BlockRecord* r = found == inMemory.end() ? nullptr : found->second;
        uint16_t type; uint8_t flags; uint32_t used, allocated;
        if (r) {
            type = r->type;
            flags = r->flags;
            used = r->size - kRecordLinkBytes;
            allocated = r->allocatedLength;
            if (allocated < kBlockUnit || uint64_t(pos) + allocated > newEnd) return false;
        } else if (!ReadBlockInfo(fh, pos, newEnd, &type, &flags, &used, &allocated)) {
            return false;
        }
        bool ok = true;
        if (IsStoreRecord(type)) ok = FixRecord(fix, r, type, pos, used, true);
        else if (IsEntryBlockType(type) && r) ok = FixEntryBlockInMemory(fix, r);
        else if (IsEntryBlockType(type)) ok = FixEntryBlockOnDisk(fix, fh, pos, type, flags, used, rel);
        if (!ok) {
            // A write or read that failed has reported its own error.
            if (!FileErrorReported()) _GTN_REPORTSTACKERROR(kErrBadStack);
            return false;
        }
        pos += allocated;
    }

    SetRecordU8(header, kHeaderChangedBits,
                RecordU8(header, kHeaderChangedBits) | kChangedBackgrounds | kChangedCards | kChangedResources);
    // The header's roots changed; it is scrambled on disk when the stack has a
    // user password, so it is written whole rather than patched.
    if (!WriteRecordBlock(header)) return false;
    _GTN_SETBLOCKDIRTY(header, true);
    return true;
}

}  // namespace

CompactResult CompactStackFile(BlockRecord* header) {
    const int16_t fh = header->fileHandle;
    // The file must hold what memory holds (and no undo record of a failed
    // save) before anything is counted or moved.
    if (!SettleLeftUndoRecord(fh) || !SaveWhatWaits(header)) return CompactResult::Failed;
    // Blocks move and their places are patched: none stays unnamed.
    ForgetUnnamedPlaces(fh);
    StackFormatDriver* driver = header->owner;
    const uint32_t fileLength = _GTN_FILELENGTH(fh);
    // The count reads the header from the file again; the open stack's user
    // password was given already and is not asked for a second time.
    uint32_t live = 0;
    {
        KnownUserPassword known(RecordU32(header, kHeaderUserPassword));
        live = ComputeLiveSize(driver, fh);
    }
    if (live == 0xFFFFFFFF || live != fileLength) {
        _GTN_REPORTSTACKERROR(kErrBadStack);
        return CompactResult::Unaccounted;
    }
    const bool hasList = (RecordU16(header, kHeaderLoadedBits) & kLoadedFreeSpace) ||
                         RecordU32(header, kHeaderFreeSpaceRoot) != 0;
    if (!hasList) return CompactResult::NothingToDo;
    // The directories are loaded before the free list is taken out: a
    // directory that cannot be read then leaves the stack as it was.
    RootTable roots = RootsOf(kBlockTypeStackHeader);
    for (size_t i = 0; i < roots.count; ++i)
        if (roots.fields[i].kind == RootKind::Directory && !LoadWholeDirectory(header, roots.fields[i]))
            return CompactResult::Failed;
    BlockRecord* list = GetFreeList(header);
    if (!list) return CompactResult::Failed;
    if (FreeExtentList(list->payload).Count() == 0 && list->fileOffset == 0) return CompactResult::NothingToDo;
    // The list's own block is free space too once the list is gone.
    std::vector<Extent> extents;
    if (list->fileOffset) extents.push_back({list->fileOffset, list->allocatedLength});
    if (!ListExtents(list, fileLength, extents)) {
        _GTN_REPORTSTACKERROR(kErrBadStack);
        return CompactResult::Unaccounted;
    }
    if (extents.empty()) return CompactResult::NothingToDo;
    const uint32_t newEnd = fileLength - FreeTotal(extents);

    // Everything from the header to the new end may be overwritten: those
    // bytes are kept in an undo record at the end of the file first. The
    // file is cut to its new length only when every move and correction is
    // on the disk, which cuts the undo record off with it; a compaction
    // stopped before then is put back by the next open.
    if (!WriteUndoRecordOfRange(fh, kHeaderFileOffset, newEnd)) return CompactResult::Failed;
    if (!MoveAndCorrect(header, list, extents, fileLength, newEnd) || !_GTN_FILECOMMIT(fh) ||
        !_GTN_FILESETLENGTH(fh, newEnd) || !_GTN_FILECOMMIT(fh)) {
        PutBackOrLeaveUndoRecord(fh);
        RefuseSavesUntilClosed(fh);
        // The records in memory followed the moves: the stack has to be
        // opened again, so this is never the untouched file's 212. Its
        // structure read soundly a moment ago; what failed now is a read.
        if (!FileErrorReported()) _GTN_REPORTSTACKERROR(kErrReadError);
        return CompactResult::Failed;
    }
    return CompactResult::Compacted;
}
