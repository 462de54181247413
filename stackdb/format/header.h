// The stack file header: the 16-byte preamble and the header block at file
// offset 16, kept in memory as the StackHeader record (a block record of type
// 0x1000, 168 bytes) for as long as the stack is open.
#pragma once
#include <cstdint>

#include "stackdb/block_record.h"
#include "stackdb/keva.h"   // this family's exports

struct StackFormatDriver;

// Creates the file (refusing a file that is not a stack) and its header record;
// the header block's bytes come with the first save. 0 on failure (201, 200).
BlockRecord* CreateStackFile(StackFormatDriver* driver, const unsigned char* path);
// Reads, validates and unlocks the header of an open file; 0 with 211 (or the
// error of the password check or of reading the named-entry table).
BlockRecord* ReadStackHeader(StackFormatDriver* driver, int16_t fileHandle);
// When the header has a user password, asks for it until the typed one
// unscrambles the header (its checksum matches) or the user cancels (214).
bool CheckUserPassword(BlockRecord* header);
bool ValidateStackHeader(const BlockRecord* header, const StackFormatDriver* driver);
uint32_t HeaderChecksum(const BlockRecord* header);
// Writes the header block in place, with its checksum, scrambled when the stack
// has a user password. The roots must hold block offsets.
bool WriteStackHeader(BlockRecord* header);

// Frees the loaded blocks that hang from a record's roots (directories with
// every block linked in memory), without the record itself.
void FreeRecordRoots(BlockRecord* record);
