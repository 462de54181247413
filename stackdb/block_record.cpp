// Block records: allocation, the list of all records, byte edits in place.
#include "stackdb/block_record.h"

#include <cassert>
#include <cstring>
#include <new>

#include "stackdb/directory_index.h"
#include "stackdb/handle_ids.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define LUMBRA_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define LUMBRA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define LUMBRA_POISON(p, n) ((void)(p), (void)(n))
#define LUMBRA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Each id keeps its target's address with the lowest bit set for a record
// (targets are aligned, so the bit is free), so that BlockFromId does not
// hand out something that is not one.
constexpr uintptr_t kRecordTarget = 1;

HandleIdMap& Ids() {
    static HandleIdMap table;
    return table;
}

BlockRecord* g_firstBlock = nullptr;

// Records freed lately, with their bytes' room, for the next ones made: a
// visit lets go of a card's records for each card it reads. Small ones only;
// while one waits here nothing may touch it (the address checker is told so).
constexpr size_t kSpareRecords = 32;
constexpr size_t kSpareRoom = 1024;
BlockRecord* g_spare[kSpareRecords];
size_t g_spareCount = 0;
bool g_spareClosed = false;

BlockRecord* TakeSpare() {
    BlockRecord* r = g_spare[--g_spareCount];
    LUMBRA_UNPOISON(r, sizeof(BlockRecord));
    LUMBRA_UNPOISON(r->payload.data(), r->payload.capacity());
    return r;
}

// The spare records go at exit, before the leak check; records freed after
// that are deleted at once.
struct SpareRecordsAtExit {
    ~SpareRecordsAtExit() {
        while (g_spareCount) delete TakeSpare();
        g_spareClosed = true;
    }
} g_spareAtExit;

BlockRecord* TakeRecord() { return g_spareCount ? TakeSpare() : new (std::nothrow) BlockRecord; }

void GiveBackRecord(BlockRecord* r) {
    if (g_spareClosed || g_spareCount == kSpareRecords || r->payload.capacity() > kSpareRoom) {
        delete r;
        return;
    }
    std::vector<uint8_t> room = std::move(r->payload);
    room.clear();
    *r = BlockRecord{};
    r->payload = std::move(room);
    LUMBRA_POISON(r->payload.data(), r->payload.capacity());
    LUMBRA_POISON(r, sizeof(BlockRecord));
    g_spare[g_spareCount++] = r;
}

void LinkAtHead(BlockRecord* r) {
    // A record is on the list once: a second link would make a cycle.
    assert(r != g_firstBlock && r->next == nullptr && r->previous == nullptr);
    assert(g_firstBlock == nullptr || g_firstBlock->previous == nullptr);
    r->previous = nullptr;
    r->next = g_firstBlock;
    if (g_firstBlock) g_firstBlock->previous = r;
    g_firstBlock = r;
}

}  // namespace

uint32_t RegisterHandleId(void* target) { return Ids().Add(reinterpret_cast<uintptr_t>(target)); }

namespace {

uint32_t RegisterRecordId(BlockRecord* r) { return Ids().Add(reinterpret_cast<uintptr_t>(r) | kRecordTarget); }

}  // namespace

void* HandleIdTarget(uint32_t id) {
    const uintptr_t* t = Ids().Find(id);
    return t ? reinterpret_cast<void*>(*t & ~kRecordTarget) : nullptr;
}

void* HandleIdObjectTarget(uint32_t id) {
    const uintptr_t* t = Ids().Find(id);
    return t && !(*t & kRecordTarget) ? reinterpret_cast<void*>(*t) : nullptr;
}

void UnregisterHandleId(uint32_t id) { Ids().Erase(id); }

BlockRecord* BlockFromId(uint32_t id) {
    const uintptr_t* t = Ids().Find(id);
    return t && (*t & kRecordTarget) ? reinterpret_cast<BlockRecord*>(*t & ~kRecordTarget) : nullptr;
}

bool SetRecordSize(BlockRecord* r, uint32_t newSize) {
    if (newSize < kRecordHeaderBytes) return false;
    try {
        r->payload.resize(newSize - kRecordHeaderBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

extern "C" {

BlockRecord* _GTN_NEWBLOCKRECORD(uint16_t type, uint32_t size, uint8_t headerLength) {
    BlockRecord* r = TakeRecord();
    if (!r || !SetRecordSize(r, size < kRecordHeaderBytes ? kRecordHeaderBytes : size) ||
        (r->id = RegisterRecordId(r)) == 0) {
        delete r;
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return nullptr;
    }
    r->type = type;
    r->flags = kBlockChanged;
    r->headerLength = headerLength;
    r->size = size;
    LinkAtHead(r);
    return r;
}

void _GTN_FREEBLOCKRECORD(BlockRecord* r) {
    if (!r) return;
    // A block freed behind the directory's back takes its chain's index along.
    if (r->index) DropDirectoryIndex(r->index);
    _GTN_UNLINKBLOCK(r);
    UnregisterHandleId(r->id);
    GiveBackRecord(r);
}

void _GTN_SETBLOCKDIRTY(BlockRecord* r, bool dirty) {
    if (dirty) r->flags |= kBlockChanged;
    else r->flags &= uint8_t(~kBlockChanged);
}

bool _GTN_ISBLOCKDIRTY(const BlockRecord* r) { return (r->flags & kBlockChanged) != 0; }

bool _GTN_UNLOADBLOCK(BlockRecord* r, uint32_t size) {
    if (r->headerLength == 0) return false;
    if (size == 0) size = r->headerLength;
    if (!SetRecordSize(r, size)) return false;
    r->flags |= kBlockNotLoaded;
    return true;
}

void _GTN_SETBLOCKUNLOADED(BlockRecord* r, bool unloaded) {
    if (unloaded) r->flags |= kBlockNotLoaded;
    else r->flags &= uint8_t(~kBlockNotLoaded);
}

bool _GTN_ISBLOCKUNLOADED(const BlockRecord* r) { return (r->flags & kBlockNotLoaded) != 0; }

bool _GTN_RESIZEBLOCK(BlockRecord* r, uint32_t newSize) {
    if (!SetRecordSize(r, newSize)) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return false;
    }
    r->flags = uint8_t((r->flags | kBlockChanged) & ~kBlockNotLoaded);
    r->size = newSize;
    return true;
}

uint32_t _GTN_GETBLOCKSIZE(const BlockRecord* r) { return RecordSize(r); }

bool _GTN_INSERTBLOCKBYTES(BlockRecord* r, int32_t count, uint32_t offset) {
    return _GTN_INSERTBLOCKBYTES2(r, count, offset, 0, offset);
}

bool _GTN_INSERTBLOCKBYTES2(BlockRecord* r, int32_t count1, uint32_t offset1, int32_t count2,
                            uint32_t offset2) {
    const uint32_t oldSize = RecordSize(r);
    // An edit that the directory layer does not make itself leaves its index behind.
    if (r->index && !DirectoryEditInProgress()) DropDirectoryIndex(r->index);
    // Both edits refer to the old layout; apply the one further down first so
    // that the other's offset still holds.
    struct Edit { int32_t count; uint32_t offset; };
    Edit edits[2] = {{count1, offset1}, {count2, offset2}};
    if (edits[0].offset < edits[1].offset) std::swap(edits[0], edits[1]);
    for (const Edit& e : edits) {
        if (e.offset < kRecordHeaderBytes || e.offset > oldSize) return false;
        if (e.count < 0 && uint64_t(e.offset) + uint32_t(-int64_t(e.count)) > oldSize) return false;
    }
    try {
        for (const Edit& e : edits) {
            if (e.count == 0) continue;
            auto at = r->payload.begin() + (e.offset - kRecordHeaderBytes);
            if (e.count > 0) r->payload.insert(at, size_t(e.count), uint8_t(0));
            else r->payload.erase(at, at + size_t(-int64_t(e.count)));
        }
    } catch (const std::bad_alloc&) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return false;
    }
    r->flags |= kBlockChanged;
    // A record that is whole keeps its whole size in step with its bytes.
    if (!(r->flags & kBlockNotLoaded)) r->size = RecordSize(r);
    return true;
}

BlockRecord* _GTN_DUPLICATEBLOCK(const BlockRecord* r) {
    BlockRecord* copy = new (std::nothrow) BlockRecord;
    if (!copy) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return nullptr;
    }
    try {
        *copy = *r;
    } catch (const std::bad_alloc&) {
        delete copy;
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return nullptr;
    }
    copy->next = copy->previous = nullptr;
    copy->index = nullptr;
    copy->indexSlot = 0;
    copy->id = RegisterRecordId(copy);
    if (copy->id == 0) {
        delete copy;
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return nullptr;
    }
    return copy;
}

BlockRecord* _GTN_GETFIRSTBLOCK() { return g_firstBlock; }

void _GTN_UNLINKBLOCK(BlockRecord* r) {
    // Both neighbours point back at the record (or it is the head).
    assert(r->previous == nullptr || r->previous->next == r);
    assert(r->next == nullptr || r->next->previous == r);
    assert(r->previous != nullptr || r == g_firstBlock || r->next == nullptr);
    if (r->previous) r->previous->next = r->next;
    else if (g_firstBlock == r) g_firstBlock = r->next;
    if (r->next) r->next->previous = r->previous;
    r->next = r->previous = nullptr;
}

BlockRecord* _GTN_FINDBLOCK(int16_t fileHandle, uint32_t fileOffset) {
    for (BlockRecord* r = g_firstBlock; r; r = r->next)
        if (r->fileHandle == fileHandle && r->fileOffset == fileOffset) return r;
    return nullptr;
}

}  // extern "C"
