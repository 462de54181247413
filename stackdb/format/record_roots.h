// The roots of the stack header and of store records: which fields point at
// part blocks and directories, with their loaded and changed bits.
//
// A root holds a block offset, or, while its loaded bit is set, the id of the
// loaded block record. Saving, releasing, freeing and compaction all walk the
// same tables, so that a record kind's layout is written down once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "stackdb/block_record.h"

enum class RootKind : uint8_t {
    Part,         // a single block (info, script, extra block, named-entry table)
    Directory,    // a chain of entry blocks
    FreeList,     // the free-extent list of the file
    OffsetOnly,   // a block offset that is never loaded here
    MemoryOnly,   // a directory that lives only in memory, written as 0
};

struct RootField {
    uint32_t offset;        // record offset of the root
    uint32_t loadedByte;    // record offset of the byte holding the loaded bit (0: none)
    uint8_t loadedMask;     // 0: loaded whenever not 0 (the named-entry table)
    uint8_t changedMask;    // directories: changed bit in the byte at record offset 34
    uint16_t compressFlag;  // directories: compression flag that encodes it
    RootKind kind;
};

struct RootTable {
    const RootField* fields;
    size_t count;
};

// Roots of a record by block type (0x1000, 0x2000, 0x3000, 0x4000, 0xF000), in
// the order in which they are saved; an empty table for other types.
RootTable RootsOf(uint16_t type);

// Changed bits of records and the header share one byte.
inline constexpr uint32_t kRecordChangedByte = 34;

bool RootIsLoaded(const BlockRecord* r, const RootField& f);
void SetRootLoaded(BlockRecord* r, const RootField& f, bool loaded);
// The loaded block record of a root, or null when it holds an offset or 0.
BlockRecord* RootBlock(const BlockRecord* r, const RootField& f);
// The block offset of a root: the loaded record's file offset, or the offset held.
uint32_t RootOffset(const BlockRecord* r, const RootField& f);
