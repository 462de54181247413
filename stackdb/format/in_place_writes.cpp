// In-place rewrites of a save, held back and made behind an undo record.
#include "stackdb/format/in_place_writes.h"

#include <algorithm>
#include <new>
#include <vector>

#include "runtime/call.h"
#include "stackdb/flat_table.h"
#include "stackdb/format/free_space.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"

namespace {

struct HeldWrite {
    uint32_t recordId;
    uint32_t offset;
    std::vector<uint8_t> bytes;
};

bool holding = false;
int16_t heldFile = -1;
std::vector<HeldWrite> held;
// Files whose last failed save left its undo record at their end.
std::vector<int16_t> undoLeftIn;

void NoteUndoLeft(int16_t fh) {
    if (std::find(undoLeftIn.begin(), undoLeftIn.end(), fh) != undoLeftIn.end()) return;
    try {
        undoLeftIn.push_back(fh);
    } catch (const std::bad_alloc&) {
        // Without the note the record still goes back at the next open.
    }
}

// The undo record: a block header (type kUndoBlockType), the magic and the
// count, then per write its offset, length and the bytes it replaced; its
// last 12 bytes are a check over everything before them, the record's own
// offset and the magic again, so that it is found from the end of the file.
constexpr uint16_t kUndoBlockType = 0x7E00;
constexpr uint32_t kUndoMagic = ClassIdOf("UNDO");
constexpr uint32_t kUndoFields = kDiskBlockHeaderBytes + 8;
constexpr uint32_t kUndoTrailer = 12;

uint32_t UndoCheck(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;   // FNV-1a
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

void MarkHeldRecordsChanged() {
    for (const HeldWrite& w : held)
        if (BlockRecord* r = BlockFromId(w.recordId)) _GTN_SETBLOCKDIRTY(r, true);
}

// Writes the old bytes of every write back, last first; every write lies
// before the undo record's place.
bool PutBack(int16_t fh, const std::vector<uint8_t>& undo, uint32_t place) {
    std::vector<std::pair<uint32_t, uint32_t>> entries;   // record offset, count
    uint32_t at = kUndoFields;
    const uint32_t count = GetLE32(undo.data() + kDiskBlockHeaderBytes + 4);
    for (uint32_t i = 0; i < count; ++i) {
        if (uint64_t(at) + 8 > undo.size()) return false;
        const uint32_t n = GetLE32(undo.data() + at + 4);
        if (uint64_t(at) + 8 + n > undo.size()) return false;
        if (uint64_t(GetLE32(undo.data() + at)) + n > place) return false;
        entries.push_back({at, n});
        at += 8 + n;
    }
    bool ok = true;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
        if (_GTN_FILEWRITEAT(fh, undo.data() + e->first + 8, e->second, GetLE32(undo.data() + e->first)) != e->second)
            ok = false;
    return ok && _GTN_FILECOMMIT(fh);
}

// Completes an undo record of `count` writes (the fields and the old bytes
// laid out after its header) and writes it at `place`, the end of the file.
// A record that could not be written whole is cut off again.
bool WriteUndo(int16_t fh, std::vector<uint8_t>& undo, uint32_t count, uint32_t place, bool synchronise) {
    const uint32_t used = uint32_t(undo.size());
    const uint32_t allocated = BlockSpaceNeeded(used + kUndoTrailer);
    try {
        undo.resize(allocated, 0);
    } catch (const std::bad_alloc&) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return false;
    }
    PutLE16(undo.data() + kDiskTypeOffset, kUndoBlockType);
    PutLE32(undo.data() + kDiskUsedLengthOffset, used);
    PutLE32(undo.data() + kDiskAllocatedOffset, allocated);
    PutLE32(undo.data() + kDiskBlockHeaderBytes, kUndoMagic);
    PutLE32(undo.data() + kDiskBlockHeaderBytes + 4, count);
    PutLE32(undo.data() + allocated - 12, UndoCheck(undo.data(), allocated - kUndoTrailer));
    PutLE32(undo.data() + allocated - 8, place);
    PutLE32(undo.data() + allocated - 4, kUndoMagic);
    if (_GTN_FILEWRITEAT(fh, undo.data(), allocated, place) != allocated ||
        (synchronise && !_GTN_FILECOMMIT(fh))) {
        _GTN_FILESETLENGTH(fh, place);
        return false;
    }
    return true;
}

// Files whose records in memory no longer match their bytes (a compaction
// failed part-way): they take no more saves until they are closed.
std::vector<int16_t> refusingFiles;

// Unnamed places by file: the place's 16-byte unit (blocks lie on a 32-byte
// grid, so units spread over the table's slots) to the id of its record.
struct UnnamedPlaces {
    int16_t file;
    FlatTable<uint32_t, uint32_t> places;
};
std::vector<UnnamedPlaces> unnamed;
bool overUnnamed = false;
// A place the file names was rewritten in this save.
bool namedRewritten = false;

FlatTable<uint32_t, uint32_t>* UnnamedOf(int16_t file) {
    for (UnnamedPlaces& u : unnamed)
        if (u.file == file) return &u.places;
    return nullptr;
}

uint32_t UnitOf(uint32_t offset) { return offset >> 4; }

}  // namespace

void HoldInPlaceWrites(int16_t file) {
    held.clear();
    heldFile = file;
    holding = true;
    namedRewritten = false;
}

void NoteUnnamedPlace(const BlockRecord* r) {
    if (namedRewritten || UnitOf(r->fileOffset) == 0) return;
    try {
        FlatTable<uint32_t, uint32_t>* places = UnnamedOf(r->fileHandle);
        if (places == nullptr) {
            unnamed.push_back({r->fileHandle, {}});
            places = &unnamed.back().places;
        }
        places->Put(UnitOf(r->fileOffset), r->id);
    } catch (const std::bad_alloc&) {
        // A table that ran short may be half rebuilt: the file's places go.
        ForgetUnnamedPlaces(r->fileHandle);
    }
}

bool PlaceIsUnnamed(const BlockRecord* r) {
    const FlatTable<uint32_t, uint32_t>* places = UnnamedOf(r->fileHandle);
    const uint32_t* id = places != nullptr && r->fileOffset != 0 ? places->Find(UnitOf(r->fileOffset)) : nullptr;
    return id != nullptr && *id == r->id;
}

void ForgetUnnamedPlace(const BlockRecord* r, uint32_t offset) {
    FlatTable<uint32_t, uint32_t>* places = UnnamedOf(r->fileHandle);
    const uint32_t* id = places != nullptr && offset != 0 ? places->Find(UnitOf(offset)) : nullptr;
    if (id == nullptr || *id != r->id) return;
    try {
        places->Erase(UnitOf(offset));
    } catch (const std::bad_alloc&) {
        ForgetUnnamedPlaces(r->fileHandle);
    }
}

void ForgetUnnamedPlaces(int16_t file) {
    std::erase_if(unnamed, [&](const UnnamedPlaces& u) { return u.file == file; });
}

void ForgetEveryUnnamedPlace() { std::vector<UnnamedPlaces>().swap(unnamed); }

void WriteOverUnnamedPlaces(bool on) { overUnnamed = on; }

bool HoldInPlaceWrite(const BlockRecord* r, uint32_t offset, const uint8_t* bytes, uint32_t count) {
    if (overUnnamed) return false;
    // Held or made at once, the bytes land where the file looks.
    ForgetUnnamedPlaces(r->fileHandle);
    namedRewritten = true;
    if (!holding || r->fileHandle != heldFile) return false;
    try {
        held.push_back({r->id, offset, std::vector<uint8_t>(bytes, bytes + count)});
    } catch (const std::bad_alloc&) {
        return false;   // written at once instead, as before
    }
    return true;
}

void DropHeldInPlaceWrites() {
    holding = false;
    MarkHeldRecordsChanged();
    held.clear();
}

bool MakeHeldInPlaceWrites(bool synchronise, bool* undoLeft) {
    *undoLeft = false;
    holding = false;
    if (held.empty()) return true;
    const int16_t fh = heldFile;
    const auto commit = [&]() { return !synchronise || _GTN_FILECOMMIT(fh); };
    auto fail = [&]() {
        MarkHeldRecordsChanged();
        held.clear();
        return false;
    };
    std::vector<uint8_t> undo;
    try {
        undo.assign(kUndoFields, 0);
        for (const HeldWrite& w : held) {
            const uint32_t n = uint32_t(w.bytes.size());
            const size_t at = undo.size();
            undo.resize(at + 8 + n);
            PutLE32(undo.data() + at, w.offset);
            PutLE32(undo.data() + at + 4, n);
            if (_GTN_FILEREADAT(fh, undo.data() + at + 8, n, w.offset) != n) return fail();
        }
    } catch (const std::bad_alloc&) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return fail();
    }
    const uint32_t place = FileEndOnGrid(fh);
    // The undo record and every new block reach the disk before any old byte
    // is overwritten.
    if (!WriteUndo(fh, undo, uint32_t(held.size()), place, synchronise)) return fail();
    bool ok = true;
    for (const HeldWrite& w : held) {
        const uint32_t n = uint32_t(w.bytes.size());
        if (_GTN_FILEWRITEAT(fh, w.bytes.data(), n, w.offset) != n) {
            ok = false;
            break;
        }
    }
    if (ok) ok = commit();
    if (!ok) {
        // The old state back at once when the file lets us; otherwise the
        // undo record stays for the next open.
        if (PutBack(fh, undo, place) && _GTN_FILESETLENGTH(fh, place)) return fail();
        *undoLeft = true;
        NoteUndoLeft(fh);
        return fail();
    }
    // Cut off, the undo record must be gone for good before the save's
    // releases let anything reuse the old places.
    if (!_GTN_FILESETLENGTH(fh, place) || !commit()) {
        *undoLeft = _GTN_FILELENGTH(fh) > place;
        if (*undoLeft && _GTN_FILEWRITELONGAT(fh, 0, place + uint32_t(undo.size()) - 4) && commit())
            *undoLeft = false;
        if (*undoLeft) NoteUndoLeft(fh);
        return fail();
    }
    held.clear();
    return true;
}

bool RollBackTornRewrite(int16_t fh) {
    const uint32_t length = _GTN_FILELENGTH(fh);
    if (length < kStackFileInitialLength + kBlockUnit) return true;
    uint8_t trailer[kUndoTrailer];
    if (_GTN_FILEREADAT(fh, trailer, kUndoTrailer, length - kUndoTrailer) != kUndoTrailer) return false;
    const uint32_t place = GetLE32(trailer + 4);
    if (GetLE32(trailer + 8) != kUndoMagic || place < kStackFileInitialLength || place >= length ||
        (length - place) % kBlockUnit != 0)
        return true;
    std::vector<uint8_t> undo;
    try {
        undo.resize(length - place);
    } catch (const std::bad_alloc&) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return false;
    }
    if (_GTN_FILEREADAT(fh, undo.data(), uint32_t(undo.size()), place) != undo.size()) return false;
    // A record whose check fails was torn itself: nothing was overwritten yet.
    const size_t allocated = undo.size();
    if (GetLE16(undo.data()) != kUndoBlockType || GetLE32(undo.data() + kDiskBlockHeaderBytes) != kUndoMagic ||
        GetLE32(undo.data() + kDiskAllocatedOffset) != allocated ||
        UndoCheck(undo.data(), allocated - kUndoTrailer) != GetLE32(trailer))
        return true;
    undo.resize(GetLE32(undo.data() + kDiskUsedLengthOffset) <= allocated - kUndoTrailer
                    ? GetLE32(undo.data() + kDiskUsedLengthOffset)
                    : kUndoFields);
    return PutBack(fh, undo, place) && _GTN_FILESETLENGTH(fh, place) && _GTN_FILECOMMIT(fh);
}

bool WriteUndoRecordOfRange(int16_t fh, uint32_t from, uint32_t to) {
    if (!SettleLeftUndoRecord(fh)) return false;
    const uint32_t n = to - from;
    std::vector<uint8_t> undo;
    try {
        undo.assign(kUndoFields + 8 + size_t(n), 0);
    } catch (const std::bad_alloc&) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return false;
    }
    PutLE32(undo.data() + kUndoFields, from);
    PutLE32(undo.data() + kUndoFields + 4, n);
    if (_GTN_FILEREADAT(fh, undo.data() + kUndoFields + 8, n, from) != n) return false;
    return WriteUndo(fh, undo, 1, FileEndOnGrid(fh), true);
}

void PutBackOrLeaveUndoRecord(int16_t fh) {
    if (!RollBackTornRewrite(fh)) NoteUndoLeft(fh);
}

void RefuseSavesUntilClosed(int16_t fh) {
    if (std::find(refusingFiles.begin(), refusingFiles.end(), fh) != refusingFiles.end()) return;
    try {
        refusingFiles.push_back(fh);
    } catch (const std::bad_alloc&) {
    }
}

void ForgetFileWrites(int16_t fh) {
    std::erase(refusingFiles, fh);
    std::erase(undoLeftIn, fh);
    ForgetUnnamedPlaces(fh);
}

bool SettleLeftUndoRecord(int16_t fh) {
    if (std::find(refusingFiles.begin(), refusingFiles.end(), fh) != refusingFiles.end()) {
        _GTN_REPORTSTACKERROR(kErrWriteError);
        return false;
    }
    auto it = std::find(undoLeftIn.begin(), undoLeftIn.end(), fh);
    if (it == undoLeftIn.end()) return true;
    // The records whose rewrites it undoes were marked changed when the save
    // failed: the next save writes them again.
    if (!RollBackTornRewrite(fh)) return false;
    undoLeftIn.erase(it);
    return true;
}
