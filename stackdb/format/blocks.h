// Disk blocks of the built-in format: reading a block into a block record
// (whole, as a stub, or an entry block's table alone), loading a stub later,
// the compact encoding of entry blocks, and the block writer.
//
// Nothing read from the file is trusted: a block's lengths, counts and offsets
// are checked against the block and the file before use; a block that does not
// fit them is "bad stack" (212).
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/call.h"
#include "stackdb/block_record.h"

struct StackFormatDriver;

// Reads a block that is not an entry block (an encoded one goes to
// ReadEntryBlock). `expectedType` 0 accepts any type.
BlockRecord* ReadBlock(StackFormatDriver* driver, int16_t fileHandle, uint32_t offset,
                       uint16_t loadMode, uint16_t expectedType = 0);
BlockRecord* ReadEntryBlock(StackFormatDriver* driver, int16_t fileHandle, uint32_t offset,
                            uint16_t loadMode, uint16_t expectedType = 0);

// The driver slots.
BlockRecord* DriverReadBlock(StackFormatDriver* driver, int16_t fileHandle, uint32_t offset,
                             uint16_t type, uint16_t loadMode);
bool DriverLoadBlock(BlockRecord* record, uint32_t count);

// Decodes the encoded bytes of an entry block into the record, which holds the
// block's 44-byte header; false (212 reported) when they do not decode to a
// sound block of the record's decoded size.
bool DecodeEntryBlock(BlockRecord* record, const uint8_t* encoded, uint32_t length);
// The block's disk image in compact form (24-byte header, compact entries,
// compressed area), when it is smaller than the plain form; none otherwise.
// `payload` is the record's payload with links and references already turned
// into file offsets.
std::optional<std::vector<uint8_t>> EncodeEntryBlock(const BlockRecord* record,
                                                     const std::vector<uint8_t>& payload);

// Reads a block's header at `offset` and checks that its space lies on the
// 32-byte grid before `limit`; false (212 reported) otherwise.
bool ReadBlockInfo(int16_t fileHandle, uint32_t offset, uint32_t limit, uint16_t* type,
                   uint8_t* flags, uint32_t* used, uint32_t* allocated);

// Space a block of `usedLength` bytes takes: whole 32-byte units, at least one.
uint32_t SpaceFor(uint32_t usedLength);

// Writes a block image at `offset`: the block header from the record's fields
// (used length usedLength, the encoded flag when `encoded`), then the payload
// bytes, zero-filled to `allocated`. On success the record takes the offset
// and allocated length and is clean.
bool WriteBlock(BlockRecord* record, uint32_t offset, uint32_t allocated,
                const uint8_t* payload, uint32_t payloadLength, uint32_t usedLength, bool encoded);
// Writes an encoded image made by EncodeEntryBlock.
bool WriteEncodedImage(BlockRecord* record, uint32_t offset, uint32_t allocated,
                       const std::vector<uint8_t>& image);

// The class-id table of compact entries, built like every other class id (the
// first character in the lowest byte), so the two cannot disagree.
inline constexpr uint32_t kCompactClassIds[12] = {
    ClassIdOf("Canv"), ClassIdOf("Butt"), ClassIdOf("TNTF"), ClassIdOf("TNWP"),
    ClassIdOf("TNDB"), ClassIdOf("DROB"), ClassIdOf("PntO"), ClassIdOf("DBST"),
    ClassIdOf("Chrt"), ClassIdOf("SCRL"), ClassIdOf("VwCC"), ClassIdOf("MVid"),
};
static_assert(kCompactClassIds[1] == 0x74747542);
