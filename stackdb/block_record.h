// Block records: every block of an open stack lives in memory as one record,
// its link fields and the image of its disk header, then the block's bytes.
//
// Record offsets follow the stored layout: the 20 link bytes and the 12-byte
// header image come first, so a block's payload starts at record offset 32
// and an entry block's first entry at 44. The payload is kept in a vector that
// holds the bytes from record offset 32 on; the record never moves, so a
// BlockRecord* is the record's handle.
//
// Fields that the stored layout gives 32 bits for a handle (loaded roots,
// entry references, next links) hold the record's 32-bit id; BlockFromId
// turns it back into the record.
#pragma once
#include <cstdint>
#include <vector>

#include "stackdb/keva.h"   // this family's exports

struct StackFormatDriver;
struct DirectoryIndex;

struct BlockRecord {
    uint32_t id = 0;                 // 32-bit handle of the record, never 0
    BlockRecord* next = nullptr;     // list of all block records, newest first
    BlockRecord* previous = nullptr;
    StackFormatDriver* owner = nullptr;
    int16_t fileHandle = 0;
    uint32_t fileOffset = 0;
    uint16_t type = 0;
    uint8_t flags = 0;
    uint8_t headerLength = 0;        // extra header length + 20, 0: always whole
    uint32_t size = 0;               // in-memory size when whole: used length + 20
    uint32_t allocatedLength = 0;
    std::vector<uint8_t> payload;    // record bytes from offset 32 on
    // Memory only, for the directory look-ups: the index that the block's
    // chain keeps (null: none) and the block's place in it; for a record, the
    // object id of the entry that last named it and where that entry stood
    // (the id of its block and its index there): hints, checked before use.
    DirectoryIndex* index = nullptr;
    uint32_t indexSlot = 0;
    uint32_t entryId = 0;
    uint32_t entryBlock = 0;
    uint32_t entryIndex = 0;
};

// Record offsets and sizes of the record's fixed part.
inline constexpr uint32_t kRecordLinkBytes = 20;
inline constexpr uint32_t kRecordHeaderBytes = 32;   // link bytes and the block header image
inline constexpr uint32_t kDiskBlockHeaderBytes = 12;

// Block flags.
inline constexpr uint8_t kBlockChanged = 0x01;
inline constexpr uint8_t kBlockNotLoaded = 0x02;
inline constexpr uint8_t kBlockEncoded = 0x04;
inline constexpr uint8_t kBlockHoldsEntryTable = 0x08;
inline constexpr uint8_t kBlockFirstOfDirectory = 0x10;
inline constexpr uint8_t kBlockNextIsLoaded = 0x20;
inline constexpr uint8_t kBlockNameChanged = 0x40;
inline constexpr uint8_t kBlockEntriesChanged = 0x80;

// Ids of records and of other things held in 32-bit handle fields.
uint32_t RegisterHandleId(void* target);
void* HandleIdTarget(uint32_t id);
// The target of an id that names no record (an object); null otherwise.
void* HandleIdObjectTarget(uint32_t id);
void UnregisterHandleId(uint32_t id);
BlockRecord* BlockFromId(uint32_t id);

// The record's current size in memory: 32 + the payload held.
inline uint32_t RecordSize(const BlockRecord* r) {
    return kRecordHeaderBytes + static_cast<uint32_t>(r->payload.size());
}

// Resizes to `newSize` bytes in memory without touching the flags; false when
// the size is below the fixed part or memory is short.
bool SetRecordSize(BlockRecord* r, uint32_t newSize);

// Little-endian helpers for byte buffers.
inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutLE16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void PutLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}

// Bounds-checked access by record offset; an access outside the bytes held
// reads 0 and writes nothing, and answers false from the Has form. Inline:
// directory walks read several fields of every entry.
inline bool RecordHas(const BlockRecord* r, uint32_t offset, uint32_t width) {
    return offset >= kRecordHeaderBytes && uint64_t(offset) + width <= RecordSize(r);
}
// Pointer to the record's bytes at a record offset of at least 32.
inline uint8_t* RecordBytes(BlockRecord* r, uint32_t offset) {
    return r->payload.data() + (offset - kRecordHeaderBytes);
}
inline const uint8_t* RecordBytes(const BlockRecord* r, uint32_t offset) {
    return r->payload.data() + (offset - kRecordHeaderBytes);
}
inline uint8_t RecordU8(const BlockRecord* r, uint32_t offset) {
    return RecordHas(r, offset, 1) ? *RecordBytes(r, offset) : 0;
}
inline uint16_t RecordU16(const BlockRecord* r, uint32_t offset) {
    return RecordHas(r, offset, 2) ? GetLE16(RecordBytes(r, offset)) : 0;
}
inline uint32_t RecordU32(const BlockRecord* r, uint32_t offset) {
    return RecordHas(r, offset, 4) ? GetLE32(RecordBytes(r, offset)) : 0;
}
inline void SetRecordU8(BlockRecord* r, uint32_t offset, uint8_t v) {
    if (RecordHas(r, offset, 1)) *RecordBytes(r, offset) = v;
}
inline void SetRecordU16(BlockRecord* r, uint32_t offset, uint16_t v) {
    if (RecordHas(r, offset, 2)) PutLE16(RecordBytes(r, offset), v);
}
inline void SetRecordU32(BlockRecord* r, uint32_t offset, uint32_t v) {
    if (RecordHas(r, offset, 4)) PutLE32(RecordBytes(r, offset), v);
}
