// Free space of the built-in format's stack files: the free-extent list of
// each open file (found through the header's free-space root), taking space
// from it, the releases a save queues, and writing the list back; and the
// table of open stack files through which the saving code finds a header.
//
// The rules that keep stacks safe: space given up during a save enters the
// list only after the save succeeded, and the root at file offset 36 is
// cleared on disk before the list first changes, so an interrupted save can
// lose free space but never hand out space that still holds live data.
#pragma once
#include <cstdint>

#include "stackdb/block_record.h"
#include "stackdb/free_extents.h"

// ---- Open-file table
// Forgets the header (later ones move down) and frees its loaded list.
void RemoveOpenFile(BlockRecord* header);
// The open file's header; null when no open file has the handle.
BlockRecord* HeaderOfFile(int16_t file);
// Frees the open-file table and the pending releases (driver shutdown).
void FreeFreeSpaceTables();

// ---- The list
// The loaded list: read from the file when the root holds an offset, a new
// empty list (capacity 64) when it is 0. A stored list that is damaged (its
// fields or an extent outside the file's blocks) is replaced by an empty one:
// its free space is lost, no live block is handed out. Null and 200 when
// memory is short. The saving code edits the list through memory tables;
// the record given here holds every extent in its bytes.
BlockRecord* GetFreeList(BlockRecord* header);
// Takes the smallest extent of at least `size` bytes; false when the file has
// no list, no extent is large enough, or the root cannot be cleared on disk.
bool AllocateFileSpace(BlockRecord* header, uint32_t size, uint32_t* offset, uint32_t* extentSize);
// Clears the free-space root in the file, once per run of changes; false
// when the write failed (the list must then stay as it is).
bool ClearFreeRootOnDisk(BlockRecord* header);
// Where a block appended to the file goes: its end, raised to the 32-byte
// grid (a write cut short leaves the end off the grid) and past the header.
uint32_t FileEndOnGrid(int16_t file);
// Sum of the extents and the list block's own space; 0 when the file has no list.
uint32_t FreeSpaceBytes(BlockRecord* header);

// ---- Releases
// Starts a save with nothing pending.
void BeginPendingReleases();
// A save that succeeded inside a save group keeps its pending runs for the
// group's header save; that save takes them back (false when memory is short:
// the runs that did not fit stay lost, never handed out).
void HoldPendingReleases(BlockRecord* header);
bool TakeHeldReleases(BlockRecord* header);
// Queues a run for the end of the save; size 0: the whole block at the
// offset (its allocated length is read then).
bool ReleaseFileSpace(int16_t file, uint32_t offset, uint32_t size);
// Enters a run into the list at once (compaction).
bool ReleaseFileSpaceNow(BlockRecord* header, uint32_t offset, uint32_t size);
// The end of a save: when it succeeded, enters the pending runs and writes
// the list (also when only the root was cleared); in every case drops what
// is pending and flushes the file. False when entering or writing failed.
bool ApplyReleasesAndWrite(BlockRecord* header, bool saveSucceeded);
// Writes the loaded list: in place when its space still fits (at most 128
// bytes over), else at the end of the file, its old space entered into the
// list; then the root at file offset 36 takes its offset.
bool WriteFreeList(BlockRecord* header);

// Record offsets of the list block's fields (payload offsets + 32).
inline constexpr uint32_t kFreeListRecordCapacity = kRecordHeaderBytes + kFreeListCapacityField;
inline constexpr uint32_t kFreeListRecordCount = kRecordHeaderBytes + kFreeListCountField;
inline constexpr uint32_t kFreeListRecordLargestSize = kRecordHeaderBytes + kFreeListLargestSizeField;
inline constexpr uint32_t kFreeListRecordLargestOffset = kRecordHeaderBytes + kFreeListLargestOffsetField;
inline constexpr uint32_t kFreeListRecordExtents = kRecordHeaderBytes + kFreeListExtents;
// Where the header block keeps the free-space root, from its file offset.
inline constexpr uint32_t kFreeRootInBlock = 20;
