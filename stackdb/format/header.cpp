// The stack file header: creation, reading and validation, its checksum and
// writer, and the freeing of store records.
#include "stackdb/format/header.h"

#include <cstring>

#include "stackdb/directory.h"
#include "stackdb/format/blocks.h"
#include "stackdb/format/record_roots.h"
#include "stackdb/file_access.h"
#include "stackdb/keva.h"
#include "stackdb/free_extents.h"
#include "stackdb/keva_constants.h"
#include "stackdb/named_entries.h"
#include "stackdb/format/in_place_writes.h"
#include "stackdb/password_dialogs.h"
#include "stackdb/passwords.h"
#include "stackdb/stack_format.h"

namespace {

// Record offsets of the fields that the checksum adds up.
constexpr uint32_t kChecksumFields[] = {
    kHeaderReserved1,      kHeaderBackgroundCount,   kHeaderBackgroundDirectory,
    kHeaderHighestObjectId, kHeaderCardCount,        kHeaderCardDirectory,
    kHeaderHighestResourceId, kHeaderResourceCount,  kHeaderResourceDirectory,
};

// Bytes of the header block on disk that the record holds from offset 32 on.
constexpr uint32_t kHeaderFieldBytes = kHeaderUsedLength - kDiskBlockHeaderBytes;  // 136

// These 8 bytes right after the 32-byte record header have a meaning only while the file is open.
// They are cleared in both directions: in the record after reading, and in the copy that goes to
// disk.
void ClearRunTimeState(BlockRecord* r) {
    std::memset(RecordBytes(r, kRecordHeaderBytes), 0, 8);
}

// The loaded bit tells what a root field holds: a block id when set, otherwise something that must
// not be looked up as an id, so an unloaded root is left untouched. Directory and MemoryOnly roots
// go through _GTN_DIRFREE; other kinds are freed as one block.
void FreeRootBlock(BlockRecord* record, const RootField& f) {
    if (!RootIsLoaded(record, f)) return;
    BlockRecord* b = BlockFromId(RecordU32(record, f.offset));
    if (b) {
        if (f.kind == RootKind::Directory || f.kind == RootKind::MemoryOnly) _GTN_DIRFREE(b);
        else _GTN_FREEBLOCKRECORD(b);
    }
    // Field and bit are cleared together, so a second call returns at the first test. The file
    // offset is not put back, so the record must not be saved from this state.
    SetRecordU32(record, f.offset, 0);
    SetRootLoaded(record, f, false);
}

}  // namespace

// Tries a digest by applying it to the scrambled tail and comparing the field sum with the stored
// checksum. On success the tail stays plain and the password field holds the digest, which
// WriteStackHeader needs to scramble again. The loop ends only with a match or a cancelled dialog.
bool CheckUserPassword(BlockRecord* header) {
    if (RecordU32(header, kHeaderUserPassword) == 0) return true;
    const uint32_t stored = RecordU32(header, kHeaderChecksum);
    if (const uint32_t known = KnownUserPassword::Digest()) {
        ScrambleHeaderTail(RecordBytes(header, kScrambleStart), known);
        if (HeaderChecksum(header) == stored) {
            SetRecordU32(header, kHeaderUserPassword, known);
            return true;
        }
        // Applying the same digest a second time undoes the first, so the next attempt starts from
        // the bytes as they were read.
        ScrambleHeaderTail(RecordBytes(header, kScrambleStart), known);
    }
    for (;;) {
        uint32_t digest = 0;
        if (!AskPassword(kStrPromptUserPassword, &digest)) {
            _GTN_REPORTSTACKERROR(kErrPasswordCancelled);
            return false;
        }
        // Nothing typed: ask again without a message.
        if (digest == 0) continue;
        ScrambleHeaderTail(RecordBytes(header, kScrambleStart), digest);
        if (HeaderChecksum(header) == stored) {
            SetRecordU32(header, kHeaderUserPassword, digest);
            return true;
        }
        ScrambleHeaderTail(RecordBytes(header, kScrambleStart), digest);
        SayPasswordWrong();
    }
}

// Makes a file with room for the preamble and the header block, but writes only zeros over the
// preamble. The header fields reach the disk with a later save, after _GTN_INITSTACKRECORD has
// filled the record and marked it dirty.
BlockRecord* CreateStackFile(StackFormatDriver* driver, const unsigned char* path) {
    int16_t fh = CreateNewStackFile(path);
    if (fh == -1) return nullptr;
    BlockRecord* header = _GTN_NEWBLOCKRECORD(kBlockTypeStackHeader, kHeaderRecordSize, 0);
    // Every failure after the file is opened must leave through here, since the handle and the
    // record are both still owned by this function. The record may be null when its allocation was
    // what failed.
    auto fail = [&]() -> BlockRecord* {
        if (header) _GTN_FREEBLOCKRECORD(header);
        _GTN_FILECLOSE(fh);
        return nullptr;
    };
    if (!header) return fail();
    header->owner = driver;
    header->fileHandle = fh;
    // (168 - 20 + 31) rounded down to 32 bytes: the header's 160 allocated bytes.
    const uint32_t allocated = (kHeaderRecordSize - kRecordLinkBytes + kBlockUnit - 1) / kBlockUnit * kBlockUnit;
    if (!_GTN_FILESETLENGTH(fh, kPreambleLength + allocated)) return fail();
    if (_GTN_FILEWRITEZEROS(fh, kPreambleLength, 0) != kPreambleLength) return fail();
    header->allocatedLength = allocated;
    header->fileOffset = kHeaderFileOffset;
    // _GTN_INITSTACKRECORD carries this root over its clearing, so it has to start as 0.
    SetRecordU32(header, kHeaderInfoRoot, 0);
    _GTN_SETBLOCKDIRTY(header, false);
    return header;
}

// Builds the record from the disk block, validates it, unlocks it, then loads the named table. The
// order matters: the table's offset is used only once the password check has left the fields
// plain. Each failure frees the record and returns null.
BlockRecord* ReadStackHeader(StackFormatDriver* driver, int16_t fileHandle) {
    BlockRecord* header = _GTN_NEWBLOCKRECORD(kBlockTypeStackHeader, kHeaderRecordSize, 0);
    if (!header) return nullptr;
    auto notAStack = [&]() -> BlockRecord* {
        _GTN_FREEBLOCKRECORD(header);
        _GTN_REPORTSTACKERROR(kErrNotAStack);
        return nullptr;
    };
    uint8_t disk[kHeaderUsedLength];
    // A file too short to give the 148 used bytes is reported as not being a stack.
    if (_GTN_FILEREADAT(fileHandle, disk, kHeaderUsedLength, kHeaderFileOffset) != kHeaderUsedLength)
        return notAStack();
    header->type = GetLE16(disk + kDiskTypeOffset);
    header->flags = disk[kDiskFlagsOffset];
    const uint8_t extraHeader = disk[kDiskHeaderLengthOffset];
    header->headerLength = extraHeader ? uint8_t(extraHeader + kRecordLinkBytes) : 0;
    const uint32_t used = GetLE32(disk + kDiskUsedLengthOffset);
    header->allocatedLength = GetLE32(disk + kDiskAllocatedOffset);
    // Disk offsets shift by 20 in the record, because a 12-byte block header becomes a 32-byte
    // record header. The free-space root at block offset 20, for example, lands at record offset
    // 40, just past the 8 run-time bytes.
    std::memcpy(RecordBytes(header, kRecordHeaderBytes), disk + kDiskBlockHeaderBytes, kHeaderFieldBytes);
    header->owner = driver;
    header->fileHandle = fileHandle;
    header->fileOffset = kHeaderFileOffset;
    // A valid used length of 148 gives 168, the size that validation demands. A length above
    // 0xFFFFFFEB would wrap in the addition, so it becomes 0 and is refused there.
    header->size = used > 0xFFFFFFFFu - kRecordLinkBytes ? 0 : used + kRecordLinkBytes;
    header->flags = 0;
    // The run-time fields are never taken from the file.
    ClearRunTimeState(header);
    if (!ValidateStackHeader(header, driver)) return notAStack();
    // The header is rewritten in place over its own space, which must be its own.
    if (header->allocatedLength != kHeaderAllocatedLength) return notAStack();
    if (!CheckUserPassword(header)) {
        _GTN_FREEBLOCKRECORD(header);
        return nullptr;
    }
    if (RecordU16(header, kHeaderSignatureBits) == 0)
        SetRecordU16(header, kHeaderSignatureBits, kDefaultSignatureBits);
    const uint32_t named = RecordU32(header, kHeaderNamedTable);
    if (named) {
        BlockRecord* table = DriverReadBlock(driver, fileHandle, named, kBlockTypeNamedTable, kLoadWhole);
        if (table && !NameTableIsSound(table)) {
            _GTN_FREEBLOCKRECORD(table);
            table = nullptr;
            _GTN_REPORTSTACKERROR(kErrBadStack);
        }
        if (!table) {
            SetRecordU32(header, kHeaderNamedTable, 0);
            _GTN_FREEBLOCKRECORD(header);
            return nullptr;
        }
        // From here the field holds the id of the loaded table instead of its file offset.
        SetRecordU32(header, kHeaderNamedTable, table->id);
    }
    return header;
}

// Runs before the password is known, so the fields compared here must be ones that scrambling
// leaves alone. The driver is tested for null before its type and version are read.
bool ValidateStackHeader(const BlockRecord* header, const StackFormatDriver* driver) {
    return header->size == kHeaderRecordSize && header->headerLength == 0 &&
           header->type == kBlockTypeStackHeader &&
           RecordU32(header, kHeaderSignature) == kStackSignature &&
           RecordU16(header, kHeaderFormat1) == kFormatNumber1 &&
           RecordU16(header, kHeaderFormat2) == kFormatNumber2 && driver &&
           RecordU32(header, kHeaderDriverType) == driver->typeId &&
           RecordU32(header, kHeaderDriverVersion) == driver->version;
}

// The sum wraps at 32 bits and must be taken over plain fields, which is why it also serves as the
// password test. The free-space root is not among the fields, so clearing that root on disk does
// not make the stored checksum stale.
uint32_t HeaderChecksum(const BlockRecord* header) {
    uint32_t sum = 0;
    for (uint32_t field : kChecksumFields) sum += RecordU32(header, field);
    return sum;
}

// Apart from the run-time bytes and the password field, the fields go out as they stand, so roots
// that are read back as file offsets must hold offsets by now. On failure the dirty flag is left
// alone.
bool WriteStackHeader(BlockRecord* header) {
    SetRecordU32(header, kHeaderChecksum, HeaderChecksum(header));
    // The image is built from a copy, so the record never holds scrambled bytes.
    BlockRecord image;
    image.payload = header->payload;
    ClearRunTimeState(&image);
    const uint32_t digest = RecordU32(header, kHeaderUserPassword);
    if (digest != 0) {
        // The file receives a check value in place of the digest, while the record keeps the
        // digest for the next write.
        SetRecordU32(&image, kHeaderUserPassword, PasswordCheckValue(digest));
        ScrambleHeaderTail(RecordBytes(&image, kScrambleStart), digest);
    }
    // The 12-byte block header and 136 field bytes fill 148 of the 160 bytes; the last 12 stay
    // zero.
    uint8_t disk[kHeaderAllocatedLength] = {};
    PutLE16(disk + kDiskTypeOffset, kBlockTypeStackHeader);
    disk[kDiskFlagsOffset] = 0;
    disk[kDiskHeaderLengthOffset] = 0;
    PutLE32(disk + kDiskUsedLengthOffset, kHeaderUsedLength);
    PutLE32(disk + kDiskAllocatedOffset, kHeaderAllocatedLength);
    std::memcpy(disk + kDiskBlockHeaderBytes, RecordBytes(&image, kRecordHeaderBytes), kHeaderFieldBytes);
    // When HoldInPlaceWrite takes the image, the direct write is skipped and the header still
    // counts as written.
    if (!HoldInPlaceWrite(header, kHeaderFileOffset, disk, kHeaderAllocatedLength) &&
        _GTN_FILEWRITEAT(header->fileHandle, disk, kHeaderAllocatedLength, kHeaderFileOffset) !=
            kHeaderAllocatedLength)
        return false;
    header->allocatedLength = kHeaderAllocatedLength;
    _GTN_SETBLOCKDIRTY(header, false);
    return true;
}

void FreeRecordRoots(BlockRecord* record) {
    RootTable roots = RootsOf(record->type);
    for (size_t i = 0; i < roots.count; ++i) {
        // The free list is not freed with the other roots: closing the file may take it, and
        // _GTN_FREESTACKRECORD frees one that is still loaded.
        if (roots.fields[i].kind == RootKind::FreeList) continue;
        FreeRootBlock(record, roots.fields[i]);
    }
}

extern "C" {

void _GTN_INITSTACKRECORD(BlockRecord* header, uint32_t stackObject) {
    // Both values are read first because the clearing below wipes everything after the record
    // header, including them.
    const uint32_t info = RecordU32(header, kHeaderInfoRoot);
    const uint16_t infoLoaded = RecordU16(header, kHeaderLoadedBits) & kLoadedInfo;
    std::memset(RecordBytes(header, kRecordHeaderBytes), 0, RecordSize(header) - kRecordHeaderBytes);
    // An info part that is already present stays, with its loaded bit.
    SetRecordU32(header, kHeaderInfoRoot, info);
    SetRecordU16(header, kHeaderLoadedBits, infoLoaded);
    SetRecordU32(header, kHeaderStackObject, stackObject);
    SetRecordU32(header, kHeaderSignature, kStackSignature);
    SetRecordU16(header, kHeaderFormat1, kFormatNumber1);
    SetRecordU16(header, kHeaderFormat2, kFormatNumber2);
    // Without an owner the driver type and version stay 0 from the clearing.
    if (header->owner) {
        SetRecordU32(header, kHeaderDriverType, header->owner->typeId);
        SetRecordU32(header, kHeaderDriverVersion, header->owner->version);
    }
    SetRecordU32(header, kHeaderHighestObjectId, kInitialHighestObjectId);
    SetRecordU16(header, kHeaderSignatureModulus, kDefaultSignatureModulus);
    SetRecordU16(header, kHeaderSignatureBits, kDefaultSignatureBits);
    // A new header is written by the first save.
    _GTN_SETBLOCKDIRTY(header, true);
}

// Clears everything after the 32-byte record header, so it is for a record that has no loaded
// roots yet: their ids would be lost without the blocks being freed. The parent is kept as the
// header's id, 0 when there is no header.
void _GTN_INITCARDBKGNDRECORD(BlockRecord* record, uint32_t boundObject, BlockRecord* header,
                              uint32_t value) {
    std::memset(RecordBytes(record, kRecordHeaderBytes), 0, RecordSize(record) - kRecordHeaderBytes);
    SetRecordU32(record, kRecLiveObject, boundObject);
    SetRecordU32(record, kRecParent, header ? header->id : 0);
    SetRecordU32(record, kRecBackgroundLink, value);
}

void _GTN_INITRESOURCERECORD(BlockRecord* record, uint32_t boundObject, BlockRecord* header) {
    std::memset(RecordBytes(record, kRecordHeaderBytes), 0, RecordSize(record) - kRecordHeaderBytes);
    SetRecordU32(record, kRecLiveObject, boundObject);
    SetRecordU32(record, kRecParent, header ? header->id : 0);
}

void _GTN_INITROOTRECORD(BlockRecord* record, uint32_t boundObject) {
    std::memset(RecordBytes(record, kRecordHeaderBytes), 0, RecordSize(record) - kRecordHeaderBytes);
    SetRecordU32(record, kRecLiveObject, boundObject);
}

void _GTN_FREESTACKRECORD(BlockRecord* header) {
    if (!header) return;
    FreeRecordRoots(header);
    // A list still loaded here was not taken by closing the file.
    if (RecordU16(header, kHeaderLoadedBits) & kLoadedFreeSpace) {
        _GTN_FREEBLOCKRECORD(BlockFromId(RecordU32(header, kHeaderFreeSpaceRoot)));
        SetRecordU16(header, kHeaderLoadedBits, RecordU16(header, kHeaderLoadedBits) & ~kLoadedFreeSpace);
    }
    _GTN_FREEBLOCKRECORD(header);
}

void _GTN_FREEBKGNDRECORD(BlockRecord* record) {
    if (!record) return;
    FreeRecordRoots(record);
    _GTN_FREEBLOCKRECORD(record);
}

void _GTN_FREECARDRECORD(BlockRecord* record) {
    if (!record) return;
    FreeRecordRoots(record);
    _GTN_FREEBLOCKRECORD(record);
}

void _GTN_FREERESOURCERECORD(BlockRecord* record) {
    if (!record) return;
    FreeRecordRoots(record);
    _GTN_FREEBLOCKRECORD(record);
}

// The resource records are reachable only through the entries of the sub-directory, so they must
// be freed before FreeRecordRoots frees the directory itself.
void _GTN_FREEROOTRECORD(BlockRecord* record) {
    if (!record) return;
    if (RecordU8(record, kRecLoadedBits) & kRecLoadedSub) {
        BlockRecord* head = BlockFromId(RecordU32(record, kRecSubDirectory));
        // Resource records first, from the last entry to the first.
        std::vector<BlockRecord*> resources;
        // The link is followed only while the flag says the next block is loaded; otherwise the
        // field is not used as an id and the walk ends.
        for (BlockRecord* b = head; b;
             b = (b->flags & kBlockNextIsLoaded) ? BlockFromId(RecordU32(b, kEntryNext)) : nullptr) {
            if (b->flags & kBlockNotLoaded && !(b->flags & kBlockHoldsEntryTable)) continue;
            for (uint32_t j = 0; j < EntryCountOf(b); ++j) {
                uint32_t at = kEntryFirst + kEntrySize * j;
                // Only entries whose reference is a handle have a record in memory. An id that no
                // longer resolves adds a null, which _GTN_FREERESOURCERECORD ignores.
                if (RecordU8(b, at + kDirEntryFlags) & kDirEntryRefIsHandle)
                    resources.push_back(BlockFromId(RecordU32(b, at + kDirEntryReference)));
            }
        }
        for (auto it = resources.rbegin(); it != resources.rend(); ++it) _GTN_FREERESOURCERECORD(*it);
    }
    FreeRecordRoots(record);
    _GTN_FREEBLOCKRECORD(record);
}

}  // extern "C"
