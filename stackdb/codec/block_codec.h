// Block compression codec: the two methods with which stack blocks are stored.
//
// Method 0 is adaptive Huffman coding over the 256 byte values, an end symbol
// and an escape symbol; method 1 is LZSS with a 4,096-byte window. Any other
// method number means "not compressed": the bytes are copied. An encoded
// block is a bare bit stream (most significant bit first, the last byte padded
// with 0 bits after the end code) with no header and no length: the caller
// keeps the method and the expanded size.
//
// Use:
//   - Compressing: CompressBlock answers a new handle sized exactly to the
//     encoded bytes (null when memory is short); CompressBlockInto writes into
//     a caller's buffer and answers kCodecOutputFull when the encoding does
//     not fit, which is also the cheap way to ask "does it get smaller?".
//   - Expanding: ExpandBlock takes the encoded range and the expanded size
//     explicitly; it never reads past in + inSize nor writes past
//     out + expandedSize, and answers kCodecOk only when the stream's end code
//     came after exactly expandedSize bytes. The encoded bytes may lie inside
//     the output area (a block read into the tail of its own record): they are
//     copied aside first.
//   - The stack database receives CompressBlock and ExpandBlock as function
//     pointers in the import table the program fills at start-up; the Proc
//     typedefs below are their pointer types, the ordinals their slots.
//   - Every call builds its work areas from scratch and frees them: no state
//     survives a call or is shared between calls. Nothing throws out of here.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/util/handles.h"

inline constexpr uint16_t kCodecMethodHuffman = 0;
inline constexpr uint16_t kCodecMethodLzss = 1;

// Export ordinals of the codec in the program's export table.
inline constexpr uint16_t kOrdinalCompressHandle = 2058;
inline constexpr uint16_t kOrdinalExpandHandle = 2059;
inline constexpr uint16_t kOrdinalCompressBlock = 2060;
inline constexpr uint16_t kOrdinalExpandBlock = 2061;

// Answers of CompressBlockInto and ExpandBlock.
inline constexpr int32_t kCodecOk = 0;
// The output did not fit: the expanded size is smaller than the stream's
// contents, or the caller's buffer is too small for the encoding.
inline constexpr int32_t kCodecOutputFull = 1;
// The stream ended before its end code (truncated or damaged).
inline constexpr int32_t kCodecInputEnded = 2;
// The end code came before expandedSize bytes were written.
inline constexpr int32_t kCodecShortOutput = 3;
// The stream holds a code no encoder produces (damaged).
inline constexpr int32_t kCodecDamaged = 4;
// A work area could not be allocated.
inline constexpr int32_t kCodecNoMemory = 5;
// ExpandBlock with a method other than 0 and 1: the output is left untouched.
inline constexpr int32_t kCodecNotCompressed = 6;

extern "C" {

// A new handle with the encoding of the handle's bytes; null when the handle
// is null or empty, or memory is short. Other methods: a copy of the bytes.
Handle CompressHandle(Handle source, uint16_t method);

// A new handle with the expansion of the handle's bytes, sized exactly; null
// when the handle is null or empty, the stream is damaged or memory is short.
// Other methods: a copy of the bytes.
Handle ExpandHandle(Handle source, uint16_t method);

// A new handle with the encoding of `count` bytes, sized exactly (0 bytes
// still give the encoding of an empty input); null when memory is short.
// Other methods: a handle holding a copy of the bytes.
Handle CompressBlock(const uint8_t* bytes, size_t count, uint16_t method);

// Encodes into out[0, outCapacity); *outSize (when not null) gets the encoded
// length on kCodecOk, 0 otherwise. Other methods copy the bytes.
int32_t CompressBlockInto(const uint8_t* in, size_t inSize, uint8_t* out, size_t outCapacity,
                          uint16_t method, size_t* outSize);

// An output capacity with which CompressBlockInto never answers
// kCodecOutputFull for `inSize` bytes.
size_t CompressBound(size_t inSize, uint16_t method);

// Expands in[0, inSize) into out[0, expandedSize). *outCount (when not null)
// gets the bytes written, also on failure: with kCodecOutputFull the target
// holds every byte (or whole match) that fitted; bytes after those written are
// left as they were. Other methods: out untouched, kCodecNotCompressed.
int32_t ExpandBlock(const uint8_t* in, size_t inSize, uint8_t* out, size_t expandedSize,
                    uint16_t method, size_t* outCount);

typedef Handle (*CompressHandleProc)(Handle source, uint16_t method);
typedef Handle (*ExpandHandleProc)(Handle source, uint16_t method);
typedef Handle (*CompressBlockProc)(const uint8_t* bytes, size_t count, uint16_t method);
typedef int32_t (*ExpandBlockProc)(const uint8_t* in, size_t inSize, uint8_t* out,
                                   size_t expandedSize, uint16_t method, size_t* outCount);

}  // extern "C"
