#include "stackdb/format/free_space.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "stackdb/format/blocks.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"

namespace {

std::vector<BlockRecord*> openFiles;
PendingReleases pending;
// Releases of saves that succeeded inside a save group, by file, entered
// into the list when the group's header save is done.
std::map<int16_t, std::vector<FreeExtent>> groupReleases;

constexpr uint32_t kOpenFileTableStep = 8;

// The tables of each loaded list (see FreeExtentTables), by its record. A
// record freed elsewhere (its stack freed or compacted) leaves its tables
// behind: they are known by the record's id no longer naming it.
struct ListTables {
    BlockRecord* list;
    uint32_t id;
    std::unique_ptr<FreeExtentTables> tables;
};
std::vector<ListTables> listTables;

FreeExtentTables* TablesOf(BlockRecord* list) {
    for (auto it = listTables.begin(); it != listTables.end();) {
        if (BlockFromId(it->id) != it->list) {
            it = listTables.erase(it);
        } else if (it->list == list) {
            return it->tables.get();
        } else {
            ++it;
        }
    }
    try {
        listTables.push_back({list, list->id, std::make_unique<FreeExtentTables>()});
    } catch (const std::bad_alloc&) {
        return nullptr;   // the list is then used as stored
    }
    return listTables.back().tables.get();
}

// The loaded list, edited through its tables when they can hold it.
FreeExtentList EditList(BlockRecord* list) {
    FreeExtentTables* tables = TablesOf(list);
    if (tables != nullptr) tables->Use(list->payload);
    return FreeExtentList(list->payload, tables);
}

// The list's slots brought up to date and its tables dropped: for readers of
// the record's bytes.
void DropTables(BlockRecord* list) {
    for (auto it = listTables.begin(); it != listTables.end(); ++it) {
        if (it->list == list && it->id == list->id) {
            it->tables->GiveBack(list->payload);
            listTables.erase(it);
            return;
        }
    }
}

uint16_t LoadedBits(const BlockRecord* h) { return RecordU16(h, kHeaderLoadedBits); }
uint8_t StateBits(const BlockRecord* h) { return RecordU8(h, kHeaderStateBits); }
bool ListLoaded(const BlockRecord* h) { return (LoadedBits(h) & kLoadedFreeSpace) != 0; }
bool RootCleared(const BlockRecord* h) { return (StateBits(h) & kStateRootCleared) != 0; }

void SetStateBit(BlockRecord* h, uint8_t bit, bool on) {
    uint8_t s = StateBits(h);
    SetRecordU8(h, kHeaderStateBits, on ? uint8_t(s | bit) : uint8_t(s & ~bit));
}

void SetListChanged(BlockRecord* h, bool on) {
    uint8_t c = RecordU8(h, kHeaderChangedBits);
    SetRecordU8(h, kHeaderChangedBits, on ? uint8_t(c | kChangedFreeSpace) : uint8_t(c & ~kChangedFreeSpace));
}

void SetLoadedList(BlockRecord* h, BlockRecord* list) {
    uint16_t bits = LoadedBits(h);
    if (list != nullptr) {
        SetRecordU16(h, kHeaderLoadedBits, uint16_t(bits | kLoadedFreeSpace));
        SetRecordU32(h, kHeaderFreeSpaceRoot, list->id);
    } else {
        SetRecordU16(h, kHeaderLoadedBits, uint16_t(bits & ~kLoadedFreeSpace));
    }
}

BlockRecord* LoadedList(const BlockRecord* h) {
    return ListLoaded(h) ? BlockFromId(RecordU32(h, kHeaderFreeSpaceRoot)) : nullptr;
}

// The list changed in memory: the record may have grown or shrunk.
void ListEdited(BlockRecord* header, BlockRecord* list) {
    list->size = RecordSize(list);
    _GTN_SETBLOCKDIRTY(list, true);
    SetListChanged(header, true);
}

BlockRecord* NewEmptyList(BlockRecord* header) {
    BlockRecord* list = _GTN_NEWBLOCKRECORD(
        kBlockTypeFreeList, kRecordHeaderBytes + kFreeListExtents + kFreeExtentBytes * kFreeListInitialCapacity, 0);
    if (list == nullptr) return nullptr;
    try {
        FreeExtentList::Initialise(list->payload);
    } catch (const std::bad_alloc&) {
        _GTN_FREEBLOCKRECORD(list);
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return nullptr;
    }
    list->owner = header->owner;
    list->fileHandle = header->fileHandle;
    list->size = RecordSize(list);
    return list;
}

// A run of file space that can only be a block's: on the 32-byte grid after
// the header, inside the file.
bool IsBlockSpace(uint32_t offset, uint32_t size, uint32_t fileLength) {
    return size >= kBlockUnit && size % kBlockUnit == 0 && offset >= kStackFileInitialLength &&
           (offset - kPreambleLength) % kBlockUnit == 0 && uint64_t(offset) + size <= fileLength;
}

// Every extent takes at least one block unit of the file, so a list never
// needs many more slots than the file has units.
bool CapacityIsPlausible(uint32_t capacity, uint32_t fileLength) {
    return uint64_t(capacity) <= fileLength / kBlockUnit + kFreeListInitialCapacity + kFreeListCapacityStep;
}

// True when the stored list is one this library could have written: sound
// fields, extents in size order on the block grid inside the file, none
// overlapping another or the list itself.
bool StoredListIsSound(BlockRecord* list, uint32_t fileLength) {
    if (!FreeExtentList::IsWellFormed(list->payload)) return false;
    FreeExtentList l(list->payload);
    if (!CapacityIsPlausible(l.Capacity(), fileLength)) return false;
    std::vector<FreeExtent> extents = l.Extents();
    for (size_t i = 0; i < extents.size(); ++i) {
        if (!IsBlockSpace(extents[i].offset, extents[i].size, fileLength)) return false;
        if (i > 0 && extents[i].size < extents[i - 1].size) return false;
    }
    extents.push_back(FreeExtent{list->allocatedLength, list->fileOffset});
    std::sort(extents.begin(), extents.end(),
              [](const FreeExtent& a, const FreeExtent& b) { return a.offset < b.offset; });
    for (size_t i = 1; i < extents.size(); ++i) {
        if (uint64_t(extents[i - 1].offset) + extents[i - 1].size > extents[i].offset) return false;
    }
    return true;
}

enum class StoredList { Read, Damaged, NoMemory };

// Reads the stored list whole and gives it room for all its slots.
StoredList ReadStoredList(BlockRecord* header, uint32_t offset, BlockRecord** out) {
    int16_t file = header->fileHandle;
    uint32_t fileLength = _GTN_FILELENGTH(file);
    uint16_t type = 0;
    uint8_t flags = 0;
    uint32_t used = 0;
    uint32_t allocated = 0;
    if (!ReadBlockInfo(file, offset, fileLength, &type, &flags, &used, &allocated)) return StoredList::Damaged;
    if (type != kBlockTypeFreeList || used < kFreeListStoredHeader || used > allocated ||
        (used - kFreeListStoredHeader) % kFreeExtentBytes != 0) {
        return StoredList::Damaged;
    }
    BlockRecord* list = _GTN_NEWBLOCKRECORD(kBlockTypeFreeList, used + kRecordLinkBytes, 0);
    if (list == nullptr) return StoredList::NoMemory;
    list->owner = header->owner;
    list->fileHandle = file;
    list->fileOffset = offset;
    list->allocatedLength = allocated;
    uint32_t rest = used - kDiskBlockHeaderBytes;
    if (_GTN_FILEREADAT(file, list->payload.data(), rest, offset + kDiskBlockHeaderBytes) != rest) {
        _GTN_FREEBLOCKRECORD(list);
        return StoredList::Damaged;
    }
    FreeExtentList l(list->payload);
    bool countMatches = l.Count() == (used - kFreeListStoredHeader) / kFreeExtentBytes;
    // Only the slots in use are stored; the list keeps room for all of them,
    // which a damaged capacity must not make absurd.
    bool sized = countMatches && l.Count() <= l.Capacity() && CapacityIsPlausible(l.Capacity(), fileLength) &&
                 SetRecordSize(list, kRecordHeaderBytes + kFreeListExtents + kFreeExtentBytes * l.Capacity());
    if (!sized || !StoredListIsSound(list, fileLength)) {
        _GTN_FREEBLOCKRECORD(list);
        return StoredList::Damaged;
    }
    list->size = RecordSize(list);
    _GTN_SETBLOCKDIRTY(list, false);
    *out = list;
    return StoredList::Read;
}

// The allocated length of the block at `offset`, when it is block space.
bool StoredBlockSpace(int16_t file, uint32_t offset, uint32_t* size) {
    uint32_t allocated = 0;
    if (!_GTN_FILEREADLONGAT(file, &allocated, offset + 8)) return false;
    if (!IsBlockSpace(offset, allocated, _GTN_FILELENGTH(file))) return false;
    *size = allocated;
    return true;
}

}  // namespace

// ---- Open-file table

extern "C" bool _GTN_ADDOPENFILE(BlockRecord* header) {
    try {
        if (openFiles.size() == openFiles.capacity()) openFiles.reserve(openFiles.size() + kOpenFileTableStep);
        openFiles.push_back(header);
    } catch (const std::bad_alloc&) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return false;
    }
    return true;
}

void RemoveOpenFile(BlockRecord* header) {
    // Space the file's grouped saves gave up stays lost to it, never wrongly handed out.
    groupReleases.erase(header->fileHandle);
    auto at = std::find(openFiles.begin(), openFiles.end(), header);
    if (at != openFiles.end()) openFiles.erase(at);
    if (BlockRecord* list = LoadedList(header)) {
        DropTables(list);
        uint32_t offset = RootCleared(header) ? 0 : list->fileOffset;
        SetLoadedList(header, nullptr);
        SetRecordU32(header, kHeaderFreeSpaceRoot, offset);
        _GTN_FREEBLOCKRECORD(list);
    }
}

BlockRecord* HeaderOfFile(int16_t file) {
    for (BlockRecord* header : openFiles) {
        if (header->fileHandle == file) return header;
    }
    return nullptr;
}

void FreeFreeSpaceTables() {
    std::vector<BlockRecord*>().swap(openFiles);
    pending.Clear();
    groupReleases.clear();
    std::vector<ListTables>().swap(listTables);
}

// ---- The list

namespace {

BlockRecord* LoadFreeList(BlockRecord* header) {
    if (BlockRecord* list = LoadedList(header)) return list;
    uint32_t offset = RecordU32(header, kHeaderFreeSpaceRoot);
    BlockRecord* list = nullptr;
    StoredList got = offset != 0 ? ReadStoredList(header, offset, &list) : StoredList::Damaged;
    if (got == StoredList::NoMemory) return nullptr;
    // No list yet, or one that cannot be trusted: start empty. Its space is
    // lost until compaction, which is safe; using it would not be.
    if (got != StoredList::Read && (list = NewEmptyList(header)) == nullptr) return nullptr;
    SetLoadedList(header, list);
    return list;
}

}  // namespace

BlockRecord* GetFreeList(BlockRecord* header) {
    BlockRecord* list = LoadFreeList(header);
    if (list != nullptr) DropTables(list);
    return list;
}

bool ClearFreeRootOnDisk(BlockRecord* header) {
    if (RootCleared(header)) return true;
    if (!_GTN_FILEWRITELONGAT(header->fileHandle, 0, header->fileOffset + kFreeRootInBlock)) return false;
    SetStateBit(header, kStateRootCleared, true);
    return true;
}

bool AllocateFileSpace(BlockRecord* header, uint32_t size, uint32_t* offset, uint32_t* extentSize) {
    if (!ListLoaded(header) && RecordU32(header, kHeaderFreeSpaceRoot) == 0) return false;
    BlockRecord* list = LoadFreeList(header);
    if (list == nullptr) return false;
    FreeExtentList l = EditList(list);
    // The root goes first: once the list hands out space, the stored list
    // must not be found again.
    if (!l.Fits(size) || !ClearFreeRootOnDisk(header)) return false;
    FreeExtent taken{};
    if (!l.Take(size, &taken)) return false;
    ListEdited(header, list);
    *offset = taken.offset;
    *extentSize = taken.size;
    return true;
}

uint32_t FileEndOnGrid(int16_t file) {
    uint64_t end = _GTN_FILELENGTH(file);
    if (end < kStackFileInitialLength) end = kStackFileInitialLength;
    const uint32_t off = uint32_t((end - kPreambleLength) % kBlockUnit);
    if (off != 0) end += kBlockUnit - off;
    return end > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(end);
}

uint32_t FreeSpaceBytes(BlockRecord* header) {
    if (!ListLoaded(header) && RecordU32(header, kHeaderFreeSpaceRoot) == 0) return 0;
    BlockRecord* list = LoadFreeList(header);
    if (list == nullptr) return 0;
    uint64_t total = uint64_t(EditList(list).TotalSize()) + list->allocatedLength;
    return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(total);
}

// ---- Releases

void BeginPendingReleases() { pending.Begin(); }

void HoldPendingReleases(BlockRecord* header) {
    std::vector<FreeExtent>& held = groupReleases[header->fileHandle];
    held.insert(held.end(), pending.Items().begin(), pending.Items().end());
    pending.Clear();
}

bool TakeHeldReleases(BlockRecord* header) {
    auto it = groupReleases.find(header->fileHandle);
    if (it == groupReleases.end()) return true;
    bool ok = true;
    for (const FreeExtent& run : it->second) ok = pending.Add(run) && ok;
    groupReleases.erase(it);
    if (!ok) _GTN_REPORTSTACKERROR(kErrNoMemory);
    return ok;
}

bool ReleaseFileSpace(int16_t file, uint32_t offset, uint32_t size) {
    // Space of a file that is not an open stack of this format is not ours to give.
    if (HeaderOfFile(file) == nullptr) return false;
    if (!pending.Add(FreeExtent{size, offset})) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return false;
    }
    return true;
}

bool ReleaseFileSpaceNow(BlockRecord* header, uint32_t offset, uint32_t size) {
    if (size == 0 && !StoredBlockSpace(header->fileHandle, offset, &size)) return false;
    BlockRecord* list = LoadFreeList(header);
    if (list == nullptr || !ClearFreeRootOnDisk(header)) return false;
    if (!EditList(list).Enter(FreeExtent{size, offset})) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return false;
    }
    ListEdited(header, list);
    return true;
}

bool ApplyReleasesAndWrite(BlockRecord* header, bool saveSucceeded) {
    bool result = true;
    if (saveSucceeded && !pending.Empty()) {
        BlockRecord* list = LoadFreeList(header);
        if (list == nullptr || !ClearFreeRootOnDisk(header)) {
            result = false;
        } else {
            FreeExtentList l = EditList(list);
            const std::vector<FreeExtent>& items = pending.Items();
            for (size_t i = items.size(); i > 0 && result; --i) {
                FreeExtent run = items[i - 1];
                // A block whose length cannot be read stays out of the list.
                if (run.size == 0 && !StoredBlockSpace(header->fileHandle, run.offset, &run.size)) continue;
                if (!l.Enter(run)) {
                    _GTN_REPORTSTACKERROR(kErrNoMemory);
                    result = false;
                }
            }
            ListEdited(header, list);
            if (result) result = WriteFreeList(header);
        }
    } else if (saveSucceeded && RootCleared(header)) {
        result = WriteFreeList(header);
    }
    pending.Clear();
    if (!_GTN_FILECOMMIT(header->fileHandle)) result = false;
    return result;
}

bool WriteFreeList(BlockRecord* header) {
    BlockRecord* list = LoadFreeList(header);
    if (list == nullptr) return false;
    FreeExtentList l = EditList(list);
    if (list->fileOffset == 0 && l.Count() == 0) {
        // Nothing to keep: the root stays 0.
        _GTN_SETBLOCKDIRTY(list, false);
        SetListChanged(header, false);
        SetStateBit(header, kStateRootCleared, false);
        return true;
    }
    int16_t file = header->fileHandle;
    uint32_t need = BlockSpaceNeeded(l.StoredLength());
    bool moved = !(list->fileOffset != 0 && StaysInPlace(need, list->allocatedLength, false));
    uint32_t target = list->fileOffset;
    uint32_t allocated = list->allocatedLength;
    if (moved) {
        if (list->fileOffset != 0) {
            // The list never takes its own space from itself: its old place
            // becomes free, and the list owns no space until it is written.
            if (!ClearFreeRootOnDisk(header)) return false;
            if (!l.Enter(FreeExtent{list->allocatedLength, list->fileOffset})) {
                _GTN_REPORTSTACKERROR(kErrNoMemory);
                return false;
            }
            list->fileOffset = 0;
            list->allocatedLength = 0;
            ListEdited(header, list);
            need = BlockSpaceNeeded(l.StoredLength());
        }
        target = FileEndOnGrid(file);
        allocated = need;
    }
    uint32_t stored = l.StoredLength() - kDiskBlockHeaderBytes;
    l.Store();
    if (!WriteBlock(list, target, allocated, list->payload.data(), stored, l.StoredLength(), false)) return false;
    SetListChanged(header, false);
    if (moved || RootCleared(header)) {
        if (!_GTN_FILEWRITELONGAT(file, list->fileOffset, header->fileOffset + kFreeRootInBlock)) return false;
        SetStateBit(header, kStateRootCleared, false);
    }
    return true;
}
