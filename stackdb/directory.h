// Directories: chains of entry blocks whose 16-byte entries map a key and an
// object id to a stored record, a name or a run of data.
//
// A directory is named by its head, the handle of its first block, which never
// changes while the directory is in memory. Blocks further down the chain are
// read from the file through the owner driver as operations walk to them; a
// chain that comes back to a block already on it is a damaged file (212).
#pragma once
#include <cstdint>

#include "stackdb/block_record.h"
#include "stackdb/keva.h"   // this family's exports
#include "stackdb/keva_constants.h"

struct DirectoryPosition {
    BlockRecord* head = nullptr;
    BlockRecord* block = nullptr;
    uint32_t ordinal = 0;            // among the entries with the entry's key
    uint16_t index = 0;              // in its block
    uint16_t entryLength = 16;
    uint32_t entryOffset = 0;        // record offset of the entry
    uint32_t dataOffset = 0xFFFFFFFF;  // record offset of its name or data, once computed
};

// Entry forms follow from the low bits of the block type.
inline bool IsDataDirectory(uint16_t type) { return (type & 0x02) != 0; }
inline bool IsNamedDirectory(uint16_t type) { return !(type & 0x02) && (type & 0x01); }
inline bool HasStoredReferences(uint16_t type) {
    return IsNamedDirectory(type) && (type & 0x05) != 0x05;
}
inline bool IsEntryBlockType(uint16_t type) { return (type & 0x07) != 0; }

// Entry-block fields. Inline: every walk of a block's entries reads it.
inline uint16_t EntryCountOf(const BlockRecord* b) { return RecordU16(b, kEntryCount); }
// The next block along the chain, read from the file when needed (0 at the end
// or when it cannot be read; `failed` then tells the two apart).
BlockRecord* DirNextBlock(BlockRecord* head, BlockRecord* b, bool* failed = nullptr);
// _GTN_DIRFINDREF telling a block that could not be read (`failed`, its
// error reported) from an entry that is not there.
uint8_t* DirFindRef(BlockRecord* head, uint32_t key, uint32_t objectId, DirectoryPosition* pos,
                    bool* failed);
// Checks the entries and the names or data area of a whole entry block against
// its size; false for a block that a damaged file gave.
bool EntryBlockIsSound(const BlockRecord* b);
// Whether a stored name (length byte first) equals a name, case folded as
// look-ups by name compare them.
bool EntryNameEquals(const uint8_t* stored, const unsigned char* name);
// The entry whose reference is the record (a live handle), like
// _GTN_DIRFINDREFBYRECORD but reporting nothing when there is none.
uint8_t* FindEntryOfRecord(BlockRecord* head, uint32_t key, uint32_t recordHandle, DirectoryPosition* pos);
// A whole entry block as read from the file: its names or data end exactly at
// its end. A count or a length that disagrees with the block is damage.
bool StoredEntryBlockIsSound(const BlockRecord* b);
// Loads a stub far enough for the operation: whole, or its entry table.
bool EnsureEntryTable(BlockRecord* b);
bool EnsureWhole(BlockRecord* b);
