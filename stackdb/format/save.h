// Block writing and saving: placing changed blocks (in place, in a free extent
// or at the end of the file), writing directories from their last block back
// to their head, encoding entry blocks, and writing a store record last.
//
// Space given up during a save is only queued; it joins the free list after
// the whole save has succeeded, so a save never reuses space it freed itself.
// Whatever a save finds still to be written (a moved block's link, a changed
// root) is marked on the record that holds it before the write is tried, so a
// save that fails part-way leaves exactly the unwritten changes marked and the
// next save writes them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "stackdb/block_record.h"

// Writes the record's bytes at a place chosen for `need` bytes (0: the space
// its own bytes need): where it lies when that still fits, else a free extent
// or the end of the file, with the thresholds of encoded blocks when asked.
// The old space is queued for release when the block moves; `moved` tells
// whether its file offset changed.
bool PlaceAndWriteBlock(BlockRecord* record, uint32_t need, bool encoded, bool* moved);
// Writes one entry block with links and references as file offsets, encoded
// when asked and smaller.
bool WriteEntryBlock(BlockRecord* record, bool encode, bool* moved);
// Writes the record block itself (the header through WriteStackHeader), with
// its roots as block offsets.
bool WriteRecordBlock(BlockRecord* record, bool* moved = nullptr);
// Rewrites an encoded entry block over its own space (encoded again, or plain
// when that fits instead); false when neither fits, the block then unchanged
// on disk.
bool RewriteEncodedBlockInPlace(BlockRecord* record);
// Writes a record and everything below it that changed.
bool SaveRecord(BlockRecord* record);
// True when the record or one of its parts or directories waits to be written.
bool RecordNeedsSave(const BlockRecord* record);

bool DriverSave(BlockRecord* record);
// Saves many records of one file (and the header when it changed) as one
// save: one round of releases, one write of the free list, one flush.
bool SaveRecordsTogether(BlockRecord* const* records, size_t count);
bool DriverRelease(BlockRecord* record);
