// The named-entry table: the stack-wide table of user-property names, one
// NamedEntry per name and class, kept in one block of type 0x6000 that the
// stack header record holds (its root holds the block's id while the stack
// is open). Stored user properties name a property by its entry's id, which
// never changes; the script engine knows it by the run-time index that
// registration gives out at every open.
//
// The table block's bytes, by record offset (the payload starts at 32):
//   32  u32  next id (the id the next added entry gets; starts at 0)
//   36  u32  number of entries
//   40  the entries, one after the other:
//        0  u32  class id (0: any class, in the look-up by index)
//        4  u32  id
//        8  u16  run-time index
//       10  u8   keep flag (1: a word of the program's own vocabulary)
//       11  u8   0
//       12  counted name, zero-padded to 16 + 4 * (length div 4) bytes
#pragma once
#include <cstdint>
#include <optional>

#include "stackdb/block_record.h"
#include "stackdb/keva.h"   // this family's exports

inline constexpr uint32_t kNameTableNextId = 32;
inline constexpr uint32_t kNameTableCount = 36;
inline constexpr uint32_t kNameTableFirstEntry = 40;
inline constexpr uint32_t kNameTableEmptySize = kNameTableFirstEntry;
// Fields of an entry, from its start.
inline constexpr uint32_t kNamedEntryClassId = 0;
inline constexpr uint32_t kNamedEntryId = 4;
inline constexpr uint32_t kNamedEntryIndex = 8;
inline constexpr uint32_t kNamedEntryKeep = 10;
inline constexpr uint32_t kNamedEntryName = 12;
// Answers for a missing entry.
inline constexpr int16_t kNoRuntimeIndex = -1;
inline constexpr int32_t kNoEntryId = -1;

// An entry's length from its name's length: 16 + 4 * (n div 4).
constexpr uint32_t NamedEntryLength(uint32_t nameLength) { return 16 + 4 * (nameLength / 4); }

// One entry as the table holds it.
struct NamedEntry {
    uint32_t classId = 0;
    uint32_t id = 0;
    uint16_t runtimeIndex = 0;
    uint8_t keepFlag = 0;
    unsigned char name[256] = {};
};

// The entry at a record offset of the block, when its fixed fields and its
// whole padded length lie inside the block; its length goes to *length.
std::optional<NamedEntry> ReadNamedEntry(const BlockRecord* table, uint32_t offset,
                                         uint32_t* length = nullptr);
// Writes the entry at a record offset; the block must hold its whole length.
// The reserved byte and the padding are written as zeros.
bool WriteNamedEntry(BlockRecord* table, uint32_t offset, const NamedEntry& entry);

// Whether a table block read from a file is whole: it has its two counters
// and exactly the entries its count says, each inside the block. A table
// that is not sound is a damaged stack (212).
bool NameTableIsSound(const BlockRecord* table);

// The table block a stack header record holds, or null.
BlockRecord* NameTableOf(const BlockRecord* stackRecord);
