// Rewrites in place made safe against a write torn part-way. A save writes
// its new blocks at once but holds back every write over bytes that the
// file's present state uses (a block rewritten where it lies, a link, the
// header). At the save's end the bytes those writes replace go into an undo
// record at the end of the file, the file is synchronised, the held writes
// are made and synchronised, and the undo record is cut off again. Opening a
// file for writing that ends in an undo record puts those bytes back, so a
// rewrite torn part-way leaves the old state, whose space the save had not
// given away.
#pragma once
#include <cstdint>

#include "stackdb/block_record.h"

// Starts holding back in-place writes to the file (a save begins).
void HoldInPlaceWrites(int16_t file);
// True when the write of `count` bytes at `offset`, over the record's own
// place, is held: the caller goes on as if it was made. False when writes
// are not held (the caller writes at once).
bool HoldInPlaceWrite(const BlockRecord* record, uint32_t offset, const uint8_t* bytes, uint32_t count);
// Makes the held writes behind an undo record and stops holding. False when
// they could not all be made: what was written is put back where that works,
// and the records written are marked changed again; `undoLeft` tells that the
// undo record had to stay at the end of the file for the next open. Without
// `synchronise` (a save inside a save group, which flushes once at its end)
// the file is not synchronised between the steps: the undo record still
// covers a program stopped part-way, not a machine losing its power.
bool MakeHeldInPlaceWrites(bool synchronise, bool* undoLeft);
// A failed save: its held writes are dropped and their records marked changed.
void DropHeldInPlaceWrites();
// Puts back the bytes an undo record at the end of the file holds and cuts
// it off; true when there was none or it was put back.
bool RollBackTornRewrite(int16_t file);
// A save that failed and left its undo record behind: before the program
// writes to the file again, the record's bytes go back and the record is cut
// off. Were it left, a later write would put it behind new blocks, and the
// next open would put stale bytes back over what a later save wrote there.
// True when nothing was left or it is settled now; false also while the file
// refuses saves (below).
bool SettleLeftUndoRecord(int16_t file);

// For work that rewrites a whole stretch of the file in place (compaction):
// an undo record of the bytes [from, to) is written at the end of the file
// and synchronised. Until the record is cut off (the work ends by cutting the
// file below it), opening the file for writing puts those bytes back.
bool WriteUndoRecordOfRange(int16_t file, uint32_t from, uint32_t to);
// The work failed: the bytes go back and the record is cut off, or, where the
// file takes no more writes, the record stays for the next save or open.
void PutBackOrLeaveUndoRecord(int16_t file);
// The records in memory of a file whose work failed part-way name places the
// file does not have: it takes no saves (207) until it is closed.
void RefuseSavesUntilClosed(int16_t file);
// The file is closed: nothing more is kept for its handle.
void ForgetFileWrites(int16_t file);

// ---- Places nothing on disk names yet
// A card saved inside a save group is written to new places, which only
// records in memory name until the file's header is saved: the card
// directory that names a card's block reaches the disk with the header, and
// the card's block that names its parts is at such a place itself. A block
// at such a place may be rewritten there at once, with no undo record: a
// program stopped part-way leaves the file as its header names it. Any
// rewrite over a place the file names (a header save among them) may make it
// name those places: the file's places are forgotten then, and none is noted
// for the rest of that save.
void NoteUnnamedPlace(const BlockRecord* record);
// True when the record's place is one the file does not name.
bool PlaceIsUnnamed(const BlockRecord* record);
// The record left the place (moved, or gave it up).
void ForgetUnnamedPlace(const BlockRecord* record, uint32_t offset);
void ForgetUnnamedPlaces(int16_t file);
// Every file's (the driver shuts down: handles and ids start again).
void ForgetEveryUnnamedPlace();
// While on, a write over a record's own place is made at once, not held:
// the caller has checked that the place is unnamed.
void WriteOverUnnamedPlaces(bool on);
