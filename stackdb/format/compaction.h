// In-place compaction: live blocks move down over the free extents, the file
// is cut to its live length, and every offset that pointed at a moved block is
// corrected in the file and in memory.
//
// Compaction first proves that the file is fully accounted for; a file that
// lost space (an interrupted save) or whose structure does not add up is left
// untouched, and the answer says so.
//
// A compaction stopped part-way leaves the file as it was: the bytes it
// overwrites are kept in an undo record at the end of the file until the
// file is cut to its new length (see in_place_writes.h).
#pragma once
#include <cstdint>
#include <vector>

#include "stackdb/block_record.h"

struct StackFormatDriver;

// Bytes that the file's structure accounts for, read from the file alone;
// 0xFFFFFFFF when the structure cannot be read or a block is counted twice.
uint32_t ComputeLiveSize(StackFormatDriver* driver, int16_t fileHandle);

// Result of a compaction.
enum class CompactResult {
    Compacted,       // the free space is gone
    NothingToDo,     // the file had no free space
    Unaccounted,     // the file is not fully accounted for: left untouched (212)
    Failed,          // a read, move or write failed part-way (its error reported)
};

CompactResult CompactStackFile(BlockRecord* header);

// A run of free space, by file offset.
struct Extent {
    uint32_t offset;
    uint32_t size;
};

// Where offsets go when the extents (in ascending order of offset) are
// removed: an offset moves down by the sizes of every extent that starts at
// or before it.
class CompactionShifts {
public:
    explicit CompactionShifts(const std::vector<Extent>& extents);
    int64_t Shift(uint32_t offset) const;
    // The corrected offset; 0 stays 0.
    uint32_t Apply(uint32_t offset) const;

private:
    std::vector<uint32_t> starts_;
    std::vector<int64_t> shifts_;
};

// Moves the bytes after each extent down over it (the bytes from the end of
// the last extent up to `fileLength`).
bool MoveLiveBytes(int16_t fileHandle, const std::vector<Extent>& extents, uint32_t fileLength);
// The same, and cuts the file by the extents' total.
bool MoveLiveData(int16_t fileHandle, const std::vector<Extent>& extents, uint32_t fileLength);
