// Disk blocks: reader, stub loading, compact entry encoding and the writer.
#include "stackdb/format/blocks.h"

#include <cstring>

#include "stackdb/codec/block_codec.h"
#include "platform/util/handles.h"
#include "stackdb/directory.h"
#include "stackdb/format/in_place_writes.h"
#include "stackdb/keva_imports.h"
#include "stackdb/keva.h"
#include "stackdb/free_extents.h"
#include "stackdb/keva_constants.h"
#include "stackdb/stack_format.h"

namespace {

// Compact-entry flag bits.
constexpr uint8_t kCompactIndexMask = 0x0F;
// The low four bits of an entry's flag byte index kCompactClassIds; each high bit widens one field
// from two bytes to four. For example, 0x11 means class index 1 with a four-byte object id.
constexpr uint8_t kCompactLongId = 0x10;
constexpr uint8_t kCompactLongKey = 0x20;
constexpr uint8_t kCompactLongSize = 0x40;
constexpr uint8_t kCompactLongReference = 0x80;

// LZSS sends at most 17 bytes for 17 bits, so an encoded block never expands
// more than this many times; larger claims come from a damaged file.
constexpr uint64_t kMaxExpansion = 9;

// The 12 bytes that start each block on disk, little-endian. `used` counts these bytes but not the
// link bytes a record holds in memory. For an encoded entry block it is the decoded length, so it
// may exceed `allocated`.
struct DiskHeader {
    uint16_t type;
    uint8_t flags;
    uint8_t extraHeader;
    uint32_t used;
    uint32_t allocated;
};

DiskHeader ParseDiskHeader(const uint8_t* p) {
    return {GetLE16(p + kDiskTypeOffset), p[kDiskFlagsOffset], p[kDiskHeaderLengthOffset],
            GetLE32(p + kDiskUsedLengthOffset), GetLE32(p + kDiskAllocatedOffset)};
}

// Returns false so that a check can end with `return Bad()`; functions that return a record call
// it and then return null.
bool Bad() {
    _GTN_REPORTSTACKERROR(kErrBadStack);
    return false;
}

// A block's place and space must lie in the file, after the header block, on
// the 32-byte grid that every allocation keeps.
bool PlaceIsSound(int16_t fh, uint32_t offset, const DiskHeader& h) {
    // The grid is counted from the end of the preamble, not from byte 0 of the file.
    if (offset < kStackFileInitialLength || (offset - kPreambleLength) % kBlockUnit != 0) return false;
    if (h.allocated < kBlockUnit || h.allocated % kBlockUnit != 0) return false;
    // The sum is made in 64 bits, since an offset near 4 GB plus the space would wrap in 32 and
    // pass.
    return uint64_t(offset) + h.allocated <= _GTN_FILELENGTH(fh);
}

// A range past the end of the file is reported here as a bad stack. A short read only returns
// false, because the file layer reports that error itself.
bool ReadHeaderBytes(int16_t fh, uint32_t offset, uint8_t* into, uint32_t count) {
    if (uint64_t(offset) + count > _GTN_FILELENGTH(fh)) return Bad();
    return _GTN_FILEREADAT(fh, into, count, offset) == count;
}

// References read from the file are never live handles: stored-reference
// directories lose the handle bit, all others their reference.
void ForgetReferences(BlockRecord* b, uint32_t firstIndex) {
    const bool stored = HasStoredReferences(b->type);
    for (uint32_t j = firstIndex; j < EntryCountOf(b); ++j) {
        uint32_t at = kEntryFirst + kEntrySize * j;
        // A partial load may end inside the table, so the loop stops at the first entry that the
        // record does not hold whole.
        if (!RecordHas(b, at, kEntrySize)) break;
        if (stored) SetRecordU8(b, at + kDirEntryFlags, RecordU8(b, at + kDirEntryFlags) & ~kDirEntryRefIsHandle);
        else SetRecordU32(b, at + kDirEntryReference, 0);
    }
}

// These four fields follow the 12-byte block header on disk and complete the 24-byte entry header.
// DecodeEntryBlock takes the entry count from the record, so this must run before any decoding.
void SetEntryFields(BlockRecord* r, const uint8_t* disk) {
    SetRecordU32(r, kEntryNext, GetLE32(disk + 12));
    SetRecordU32(r, kEntryMaxBytes, GetLE32(disk + 16));
    SetRecordU16(r, kEntryMaxEntries, GetLE16(disk + 20));
    SetRecordU16(r, kEntryCount, GetLE16(disk + 22));
}

// Reads the encoded bytes of an entry block and decodes them into `r`.
bool LoadEncoded(BlockRecord* r) {
    // The disk keeps no length for the encoded bytes, so everything up to the end of the allocated
    // space is read, including the zero padding behind them.
    const uint32_t length = r->allocatedLength - kEntryDiskHeader;
    std::vector<uint8_t> encoded;
    try {
        encoded.resize(length);
    } catch (const std::bad_alloc&) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return false;
    }
    if (_GTN_FILEREADAT(r->fileHandle, encoded.data(), length, r->fileOffset + kEntryDiskHeader) != length)
        return false;
    return DecodeEntryBlock(r, encoded.data(), length);
}

// Fails when no compressor is installed or it returns nothing; EncodeEntryBlock then gives up and
// the block can be stored plain. The returned handle belongs to this function, which copies its
// bytes out before freeing it.
bool CompressArea(const uint8_t* bytes, uint32_t count, std::vector<uint8_t>& out) {
    CompressBlockProc compress = KevaImports().compressBlock;
    if (!compress) return false;
    Handle h = compress(bytes, count, kEntryCodecMethod);
    if (!h) return false;
    const uint8_t* data = static_cast<const uint8_t*>(HandleData(h));
    out.assign(data, data + GetHandleSize(h));
    FreeHandle(h);
    return true;
}

// A block's image goes to its place; a rewrite over its own place waits for
// the end of the save (in_place_writes.h).
bool WriteImage(const BlockRecord* r, uint32_t offset, const uint8_t* bytes, uint32_t count) {
    // True can mean that the write was only taken for later, not that the bytes are in the file.
    // The test compares with the record's present offset, so callers must not update fileOffset
    // before this call. When the hold is declined, the image is written at once.
    if (offset != 0 && offset == r->fileOffset && HoldInPlaceWrite(r, offset, bytes, count)) return true;
    return _GTN_FILEWRITEAT(r->fileHandle, bytes, count, offset) == count;
}

// The result must fit the four index bits of the flag byte. A key outside the table gives -1 and
// is then stored in full.
int ClassIndex(uint32_t key) {
    for (int i = 0; i < 12; ++i)
        if (kCompactClassIds[i] == key) return i;
    return -1;
}

}  // namespace

// Checks against the caller's `limit` instead of the file length alone. `used` is not compared
// with `allocated`, because an encoded block's decoded length may be larger. The output values are
// set only on success.
bool ReadBlockInfo(int16_t fh, uint32_t offset, uint32_t limit, uint16_t* type, uint8_t* flags,
                   uint32_t* used, uint32_t* allocated) {
    uint8_t disk[kDiskBlockHeaderBytes];
    if (!ReadHeaderBytes(fh, offset, disk, sizeof disk)) return false;
    const DiskHeader h = ParseDiskHeader(disk);
    if (offset < kStackFileInitialLength || (offset - kPreambleLength) % kBlockUnit != 0 ||
        h.allocated < kBlockUnit || h.allocated % kBlockUnit != 0 ||
        uint64_t(offset) + h.allocated > limit || h.used < kDiskBlockHeaderBytes)
        return Bad();
    *type = h.type;
    *flags = h.flags;
    *used = h.used;
    *allocated = h.allocated;
    return true;
}

uint32_t SpaceFor(uint32_t usedLength) { return BlockSpaceNeeded(usedLength); }

BlockRecord* ReadBlock(StackFormatDriver* driver, int16_t fh, uint32_t offset, uint16_t loadMode,
                       uint16_t expectedType) {
    uint8_t disk[kDiskBlockHeaderBytes];
    if (!ReadHeaderBytes(fh, offset, disk, sizeof disk)) return nullptr;
    const DiskHeader h = ParseDiskHeader(disk);
    // This must come before the checks below: they demand that used fits in allocated, which an
    // encoded block need not satisfy.
    if (h.flags & kBlockEncoded) return ReadEntryBlock(driver, fh, offset, loadMode, expectedType);
    if (!PlaceIsSound(fh, offset, h) || h.used < kDiskBlockHeaderBytes || h.used > h.allocated ||
        IsEntryBlockType(h.type) || (h.extraHeader != 0 && h.extraHeader != kPartBlockHeaderLength) ||
        (expectedType != 0 && h.type != expectedType)) {
        Bad();
        return nullptr;
    }
    // Record lengths include 20 link bytes that are not on disk, so a block with 100 used bytes
    // becomes a record of 120.
    const uint32_t whole = h.used + kRecordLinkBytes;
    // Only a block with an extra header can be a stub; any other block is loaded whole even when
    // just the header was asked for.
    const bool stub = loadMode == kLoadHeader && h.extraHeader != 0;
    const uint32_t memSize = stub ? h.extraHeader + kRecordLinkBytes : whole;
    BlockRecord* r = _GTN_NEWBLOCKRECORD(h.type, memSize,
                                          h.extraHeader ? uint8_t(h.extraHeader + kRecordLinkBytes) : 0);
    if (!r) return nullptr;
    r->owner = driver;
    r->fileHandle = fh;
    r->fileOffset = offset;
    r->size = whole;
    r->allocatedLength = h.allocated;
    // Only this one flag is taken from the disk; the loaded and changed states are set in memory
    // alone.
    r->flags = h.flags & kBlockFirstOfDirectory;
    // For a whole block this is used minus the 12 header bytes already read; the check that used
    // is at least 12 keeps it from wrapping.
    const uint32_t rest = memSize - kRecordHeaderBytes;
    if (rest && _GTN_FILEREADAT(fh, RecordBytes(r, kRecordHeaderBytes), rest,
                                offset + kDiskBlockHeaderBytes) != rest) {
        _GTN_FREEBLOCKRECORD(r);
        return nullptr;
    }
    // Tells DriverLoadBlock that the record holds less than `size` and the rest must still be
    // read.
    if (stub) r->flags |= kBlockNotLoaded;
    return r;
}

// Starts every record from the 24-byte disk header and then fills it by load mode: nothing more,
// the entry table, or the whole block. An encoded block cannot be read in part, so asking for its
// table decodes all of it.
BlockRecord* ReadEntryBlock(StackFormatDriver* driver, int16_t fh, uint32_t offset,
                            uint16_t loadMode, uint16_t expectedType) {
    uint8_t disk[kEntryDiskHeader];
    if (!ReadHeaderBytes(fh, offset, disk, sizeof disk)) return nullptr;
    const DiskHeader h = ParseDiskHeader(disk);
    const bool encoded = (h.flags & kBlockEncoded) != 0;
    const uint16_t count = GetLE16(disk + 22);
    // Computed in 64 bits and compared with used, so that a damaged entry count cannot lead to a
    // table larger than the block.
    const uint64_t tableEnd = uint64_t(kEntryDiskHeader) + uint64_t(kEntrySize) * count;
    bool sound = PlaceIsSound(fh, offset, h) && IsEntryBlockType(h.type) &&
                 h.extraHeader == kEntryBlockHeaderLength && h.used >= kEntryDiskHeader &&
                 tableEnd <= h.used && (expectedType == 0 || h.type == expectedType);
    // Bounds the memory that decoding will ask for before anything is allocated. With 64 allocated
    // bytes, used may be at most 9 * 64 + 64 = 640.
    if (sound && encoded) sound = uint64_t(h.used) <= kMaxExpansion * h.allocated + kBlockUnit * 2;
    if (sound && !encoded) sound = h.used <= h.allocated;
    if (!sound) {
        Bad();
        return nullptr;
    }
    const uint32_t whole = h.used + kRecordLinkBytes;
    // An encoded block begins with its header fields only, whatever the mode, because
    // DecodeEntryBlock replaces the payload as a whole.
    uint32_t memSize = kEntryFirst;
    if (!encoded && loadMode == kLoadWhole) memSize = whole;
    if (!encoded && loadMode == kLoadEntryTable) memSize = uint32_t(kEntryFirst + kEntrySize * count);
    BlockRecord* r = _GTN_NEWBLOCKRECORD(h.type, memSize, uint8_t(kEntryFirst));
    if (!r) return nullptr;
    r->owner = driver;
    r->fileHandle = fh;
    r->fileOffset = offset;
    r->size = whole;
    r->allocatedLength = h.allocated;
    r->flags = h.flags & kBlockEncoded;
    SetEntryFields(r, disk);
    const uint32_t rest = memSize - kEntryFirst;
    // Record offset 44 corresponds to disk offset 24; the difference is the 20 link bytes.
    if (rest && _GTN_FILEREADAT(fh, RecordBytes(r, kEntryFirst), rest, offset + kEntryDiskHeader) != rest) {
        _GTN_FREEBLOCKRECORD(r);
        return nullptr;
    }
    if (encoded && loadMode != kLoadHeader) {
        // No ForgetReferences call is needed on this path: DecodeEntryBlock clears the references
        // as it builds the entries.
        if (!LoadEncoded(r)) {
            _GTN_FREEBLOCKRECORD(r);
            return nullptr;
        }
    } else if (loadMode == kLoadHeader) {
        // No entries are held yet, so there are no references to clear; that happens when the stub
        // is loaded.
        r->flags |= kBlockNotLoaded;
    } else if (loadMode == kLoadEntryTable) {
        r->flags |= kBlockNotLoaded | kBlockHoldsEntryTable;
        ForgetReferences(r, 0);
    } else {
        if (!StoredEntryBlockIsSound(r)) {
            _GTN_FREEBLOCKRECORD(r);
            Bad();
            return nullptr;
        }
        ForgetReferences(r, 0);
    }
    return r;
}

// The type both selects the reader and is passed on as the expected type, so a block of another
// type at this offset is refused.
BlockRecord* DriverReadBlock(StackFormatDriver* driver, int16_t fh, uint32_t offset, uint16_t type,
                             uint16_t loadMode) {
    if (IsEntryBlockType(type)) return ReadEntryBlock(driver, fh, offset, loadMode, type);
    return ReadBlock(driver, fh, offset, loadMode, type);
}

// `count` is a record length, link bytes included. Zero, or more than the block's size, asks for
// the whole block, and a count below what is held never shrinks the record.
bool DriverLoadBlock(BlockRecord* r, uint32_t count) {
    if (!(r->flags & kBlockNotLoaded)) return true;
    const bool entryBlock = IsEntryBlockType(r->type);
    const uint32_t have = RecordSize(r);
    // Noted before the record is resized and filled, so that the state from before the load
    // decides whether it ends up clean.
    const bool changed = (r->flags & kBlockChanged) != 0;
    if (r->flags & kBlockEncoded) {
        // Encoded blocks load only whole; their header fields stay as held.
        if (!LoadEncoded(r)) return false;
        r->flags &= uint8_t(~(kBlockNotLoaded | kBlockHoldsEntryTable));
        return true;
    }
    uint32_t wanted = (count == 0 || count > r->size) ? r->size : count;
    if (wanted < have) wanted = have;
    if (!SetRecordSize(r, wanted)) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return false;
    }
    const uint32_t rest = wanted - have;
    // Reading resumes where the held bytes end. With 44 held, the next byte lies 44 - 20 = 24
    // bytes into the block on disk.
    if (rest && _GTN_FILEREADAT(r->fileHandle, RecordBytes(r, have), rest,
                                r->fileOffset + have - kRecordLinkBytes) != rest) {
        // Going back to the old size keeps the record a valid stub whose flags still match its
        // contents, so the load can be tried again.
        SetRecordSize(r, have);
        return false;
    }
    // A stub's own change (its link) must survive the load.
    if (!changed) _GTN_SETBLOCKDIRTY(r, false);
    // A partial load leaves the record marked as a stub, so that a later call can fetch the
    // remainder.
    if (wanted < r->size) {
        r->flags |= kBlockNotLoaded;
        if (entryBlock) r->flags |= kBlockHoldsEntryTable;
    } else {
        r->flags &= uint8_t(~(kBlockNotLoaded | kBlockHoldsEntryTable));
    }
    if (entryBlock) {
        const uint32_t firstNew = have <= kEntryFirst ? 0 : (have - kEntryFirst + kEntrySize - 1) / kEntrySize;
        ForgetReferences(r, firstNew);
        if (!(r->flags & kBlockNotLoaded) && !StoredEntryBlockIsSound(r)) return Bad();
    }
    return true;
}

// Works from the type, size and entry count already in the record. The new payload is built aside
// and moved in only after everything has decoded, so bad input up to that point leaves the held
// header fields as they were.
bool DecodeEntryBlock(BlockRecord* r, const uint8_t* in, uint32_t length) {
    const uint16_t count = EntryCountOf(r);
    const uint64_t areaStart = uint64_t(kEntryFirst) + uint64_t(kEntrySize) * count;
    // Guarantees that the table fits in the decoded buffer and that the area length computed
    // further down cannot go negative.
    if (areaStart > r->size) return Bad();
    std::vector<uint8_t> decoded;
    try {
        // The payload starts at record offset 32, so every record offset used as an index into it
        // is reduced by kRecordHeaderBytes.
        decoded.assign(r->size - kRecordHeaderBytes, 0);
    } catch (const std::bad_alloc&) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return false;
    }
    // The 12 entry-block field bytes stay as the record holds them.
    std::memcpy(decoded.data(), RecordBytes(r, kRecordHeaderBytes), kEntryFirst - kRecordHeaderBytes);
    const bool data = IsDataDirectory(r->type);
    const bool refs = HasStoredReferences(r->type);
    const bool named = IsNamedDirectory(r->type);
    uint32_t p = 0;
    // Reads the next little-endian field and advances, or returns false without touching bytes
    // past the end of the input.
    auto take = [&](uint32_t width, uint32_t& value) {
        if (p + width > length) return false;
        value = width == 4 ? GetLE32(in + p) : width == 2 ? GetLE16(in + p) : in[p];
        p += width;
        return true;
    };
    // Fields come in a fixed order that EncodeEntryBlock must match: flag, key if not indexed,
    // object id, data size or stored reference, then name length and entry flags.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t flag = 0, key = 0, id = 0, third = 0, nameLength = 0, entryFlags = 0;
        if (!take(1, flag)) return Bad();
        if (flag & kCompactLongKey) {
            if (!take(4, key)) return Bad();
        } else if (refs) {
            // Stored-reference directories have no class index; their key is always present, two
            // bytes wide unless the long-key bit is set.
            if (!take(2, key)) return Bad();
        } else {
            uint32_t index = flag & kCompactIndexMask;
            // Four bits can express 0 to 15, but the table has 12 entries, so 12 to 15 are refused
            // before the lookup.
            if (index >= 12) return Bad();
            key = kCompactClassIds[index];
        }
        if (!take((flag & kCompactLongId) ? 4 : 2, id)) return Bad();
        if (data && !take((flag & kCompactLongSize) ? 4 : 2, third)) return Bad();
        if (refs && !take((flag & kCompactLongReference) ? 4 : 2, third)) return Bad();
        if (named && (!take(1, nameLength) || !take(1, entryFlags))) return Bad();
        uint8_t* e = decoded.data() + (kEntryFirst - kRecordHeaderBytes) + kEntrySize * i;
        PutLE32(e + kDirEntryKey, key);
        PutLE32(e + kDirEntryObjectId, id);
        if (data) {
            PutLE32(e + kDirEntryDataSize, third);
        } else {
            // Only stored-reference directories keep a reference from the file, and never with the
            // handle bit. This gives the same result as ForgetReferences for plain blocks.
            PutLE32(e + kDirEntryReference, refs ? third : 0);
            e[kDirEntryNameLength] = uint8_t(nameLength);
            e[kDirEntryFlags] = uint8_t(refs ? (entryFlags & ~kDirEntryRefIsHandle) : entryFlags);
        }
    }
    const uint32_t areaLength = r->size - uint32_t(areaStart);
    if (areaLength > 0) {
        ExpandBlockProc expand = KevaImports().expandBlock;
        if (!expand) return Bad();
        size_t written = 0;
        // The expander is given all remaining input, padding included, so the decoded length is
        // what proves success: it must fill the area exactly.
        int32_t result = expand(in + p, length - p, decoded.data() + (areaStart - kRecordHeaderBytes),
                                areaLength, kEntryCodecMethod, &written);
        if (result != kCodecOk || written != areaLength) return Bad();
    }
    try {
        r->payload = std::move(decoded);
    } catch (const std::bad_alloc&) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return false;
    }
    // The check reads the entries through the record, so it can run only after the new payload is
    // in place.
    if (!StoredEntryBlockIsSound(r)) return Bad();
    return true;
}

// An empty result means that the caller should keep the plain form; it is not reported as an
// error.
std::optional<std::vector<uint8_t>> EncodeEntryBlock(const BlockRecord* r,
                                                     const std::vector<uint8_t>& payload) {
    const uint16_t count = EntryCountOf(r);
    const uint32_t entriesEnd = kEntryFirst + kEntrySize * count;   // record offset
    const uint32_t size = kRecordHeaderBytes + uint32_t(payload.size());
    if (entriesEnd > size) return std::nullopt;
    const bool data = IsDataDirectory(r->type);
    const bool refs = HasStoredReferences(r->type);
    const bool named = IsNamedDirectory(r->type);
    // Room for the disk header is set aside first and filled in at the end, once the compact data
    // is known to be worth keeping.
    std::vector<uint8_t> out(kEntryDiskHeader, 0);
    auto put16 = [&](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto put32 = [&](uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = payload.data() + (kEntryFirst - kRecordHeaderBytes) + kEntrySize * i;
        const uint32_t key = GetLE32(e + kDirEntryKey), id = GetLE32(e + kDirEntryObjectId);
        const uint32_t third = data ? GetLE32(e + kDirEntryDataSize) : GetLE32(e + kDirEntryReference);
        uint8_t flag = 0;
        bool keyInline;
        if (refs) {
            keyInline = true;
            if (key >> 16) flag |= kCompactLongKey;
        } else {
            // A key in the class table costs no bytes beyond its index. Any other key sets the
            // long-key bit, leaves the index bits zero and follows in full.
            int index = ClassIndex(key);
            keyInline = index < 0;
            flag = keyInline ? kCompactLongKey : uint8_t(index);
        }
        if (id >> 16) flag |= kCompactLongId;
        if (data && (third >> 16)) flag |= kCompactLongSize;
        if (refs && (third >> 16)) flag |= kCompactLongReference;
        // In a data directory without names, class index 1 with id 70000 and size 300 gives flag
        // 0x11, four id bytes and two size bytes: 7 bytes in all.
        out.push_back(flag);
        if (keyInline) {
            if (flag & kCompactLongKey) put32(key);
            else put16(key);
        }
        if (flag & kCompactLongId) put32(id); else put16(id);
        if (data) { if (flag & kCompactLongSize) put32(third); else put16(third); }
        // In directories without stored references the reference field is not written at all, and
        // decoding sets it to zero.
        if (refs) { if (flag & kCompactLongReference) put32(third); else put16(third); }
        if (named) {
            out.push_back(e[kDirEntryNameLength]);
            out.push_back(e[kDirEntryFlags]);
        }
    }
    const uint8_t* area = payload.data() + (entriesEnd - kRecordHeaderBytes);
    const uint32_t areaLength = size - entriesEnd;
    std::vector<uint8_t> compressed;
    // An area that grows under compression also sends the block back to the plain form.
    if (!CompressArea(area, areaLength, compressed) || compressed.size() > areaLength) return std::nullopt;
    out.insert(out.end(), compressed.begin(), compressed.end());
    // The 24 header bytes: block header with the decoded used length, then the
    // entry-block fields as the payload holds them (links already offsets).
    PutLE16(out.data() + kDiskTypeOffset, r->type);
    out[kDiskFlagsOffset] = kBlockEncoded;
    out[kDiskHeaderLengthOffset] = kEntryBlockHeaderLength;
    // This is the decoded length, which a reader needs to size the record. The allocated length
    // stays zero here until WriteEncodedImage fills it in.
    PutLE32(out.data() + kDiskUsedLengthOffset, size - kRecordLinkBytes);
    std::memcpy(out.data() + kDiskBlockHeaderBytes, payload.data(), kEntryFirst - kRecordHeaderBytes);
    // The compact form is kept only when it is smaller than the plain block.
    if (out.size() >= size - kRecordLinkBytes) return std::nullopt;
    return out;
}

// `usedLength` is written as given and is not derived from `payloadLength`, since the two differ
// for encoded data. Building the full allocated size also clears old bytes behind the payload.
bool WriteBlock(BlockRecord* r, uint32_t offset, uint32_t allocated, const uint8_t* payload,
                uint32_t payloadLength, uint32_t usedLength, bool encoded) {
    std::vector<uint8_t> image;
    try {
        image.assign(allocated, 0);
    } catch (const std::bad_alloc&) {
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return false;
    }
    if (kDiskBlockHeaderBytes + payloadLength > allocated) return false;
    PutLE16(image.data() + kDiskTypeOffset, r->type);
    image[kDiskFlagsOffset] = encoded ? kBlockEncoded : 0;
    // The disk holds the header length without the link bytes; ReadBlock adds them back.
    image[kDiskHeaderLengthOffset] = r->headerLength ? uint8_t(r->headerLength - kRecordLinkBytes) : 0;
    PutLE32(image.data() + kDiskUsedLengthOffset, usedLength);
    PutLE32(image.data() + kDiskAllocatedOffset, allocated);
    if (payloadLength) std::memcpy(image.data() + kDiskBlockHeaderBytes, payload, payloadLength);
    // The record changes only after the write was accepted. On failure it still points to its old
    // place and stays changed, so it can be written again.
    if (!WriteImage(r, offset, image.data(), allocated)) return false;
    r->fileOffset = offset;
    r->allocatedLength = allocated;
    if (encoded) r->flags |= kBlockEncoded;
    else r->flags &= uint8_t(~kBlockEncoded);
    _GTN_SETBLOCKDIRTY(r, false);
    return true;
}

// Pads a copy, leaving the caller's image as it was, and sets the allocated length, which is not
// known when the block is encoded. An image larger than its space is refused before anything is
// written.
bool WriteEncodedImage(BlockRecord* r, uint32_t offset, uint32_t allocated,
                       const std::vector<uint8_t>& image) {
    std::vector<uint8_t> padded(image);
    if (padded.size() > allocated) return false;
    padded.resize(allocated, 0);
    PutLE32(padded.data() + kDiskAllocatedOffset, allocated);
    if (!WriteImage(r, offset, padded.data(), allocated)) return false;
    r->fileOffset = offset;
    r->allocatedLength = allocated;
    r->flags |= kBlockEncoded;
    _GTN_SETBLOCKDIRTY(r, false);
    return true;
}
