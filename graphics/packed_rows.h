// Packed pixel rows: the program's own compressed form of the rows of a
// pixel buffer, kept in memory while a picture is not in use and stored in
// stack files inside the pixel-map record. The byte layout is binding.
//
// A stream is one record per stored row or group of rows, top down, padded
// with zero bytes to a multiple of 4:
//   00 00 + row bytes        a literal row
//   01 n                     n blank (all-zero) rows
//   02 n                     n rows equal to the row above
//   1cc LLLLL LLLLLLLL + 2L  a coded row: L 16-bit words of (skip, count,
//                            count longs) pairs, coding cc (see kCoding*)
#pragma once
#include <cstdint>
#include "platform/util/rect.h"

// Record kinds (first byte).
inline constexpr uint8_t kPackedLiteralRow = 0x00;
inline constexpr uint8_t kPackedBlankRows = 0x01;
inline constexpr uint8_t kPackedRepeatedRows = 0x02;
inline constexpr uint8_t kPackedCodedRow = 0x80;
// Codings of a coded row: what a skipped long equals, and what a stored long
// is XOR-ed with.
inline constexpr int kCodingZero = 0;       // zero; stored as it is
inline constexpr int kCodingAbove = 1;      // the same long of the row above
inline constexpr int kCodingLeft4 = 2;      // the long 4 bytes to the left
inline constexpr int kCodingLeft8 = 3;      // the long 8 bytes to the left
// Rows coded against the row above in a row, at most; after that another
// coding must come, so that decoding a band can restart nearby.
inline constexpr int kMaxRowsCodedAbove = 15;
// The largest count of a blank-rows or repeated-rows record.
inline constexpr int kMaxRowGroup = 255;

// How decoded pixels meet the destination.
enum UnpackCombine : int16_t {
    kUnpackCopy = 0,      // the decoded pixels, converted
    kUnpackOr = 1,        // ORed into the destination
    kUnpackClear = 2,     // destination bits cleared where one-bit pixels are set
};

// Packs rectangle rect of the rows at `rows` (rowBytes bytes each, the
// rectangle's top row first; its left edge is the rows' first pixel) at
// bitsPerPixel 1, 4 or 8. Blank margins are trimmed and rect becomes the
// trimmed rectangle (all zero when every row is blank, and the answer is 0).
// Without a destination only the rectangle is computed and the answer is 1;
// with one the stream is written there and its size in bytes answered (0
// also when a work block cannot be had). The destination may be the start
// of the block holding the rows, provided the rows start at least
// PackedRowsGap bytes behind it.
uint32_t PackPixelRows(const uint8_t* rows, uint8_t* destination, int16_t rowBytes, int bitsPerPixel,
                       PortRect* rect);

// The room a stream must leave ahead of the rows it is packed from.
uint32_t PackedRowsGap(int32_t rowBytes, int32_t rowCount);

// The largest stream PackPixelRows can write for rowCount rows of rowBytes.
uint32_t PackedRowsBound(int32_t rowBytes, int32_t rowCount);

// Whether the stream holds rowCount rows of rowBytes packed bytes (a
// multiple of 4) without reading past streamSize bytes: every record
// complete, every coded row's pairs exactly its length and within the row.
bool CheckPackedRows(const uint8_t* stream, int32_t rowBytes, int32_t rowCount, uint32_t streamSize);

// Where decoded rows go. The destination holds rowCount rows of rowBytes
// bytes at bitsPerPixel; its first byte is pixel `left` of row `top` in the
// coordinates of the stored rectangle.
struct PixelRowTarget {
    uint8_t* address;
    int32_t rowBytes;
    int32_t top;
    int32_t left;
    int32_t rowCount;
    int bitsPerPixel;
};

// Decodes a stream that CheckPackedRows accepted: rowCount rows of
// rowBytes bytes at sourceBits, whose first pixel lies at (sourceTop,
// sourceLeft). Rows and columns outside the target are decoded but not
// written; blank rows leave the target untouched. `conversion` is the
// target's colour mode + 4 × the source's (modes 0 one bit, 1 eight bits,
// 2 grey and 3 colour nibbles) + 16 × the combination; `table` is the depth
// table of its low four bits (unused when the modes are equal, or the
// conversion is from one bit). Answers false when the stream is not valid
// or a work row cannot be had; the target is then unchanged.
bool UnpackPixelRows(const uint8_t* stream, uint32_t streamSize, int32_t rowBytes, int32_t rowCount,
                     int sourceBits, int32_t sourceTop, int32_t sourceLeft, const PixelRowTarget& target,
                     int conversion, const uint8_t* table);

// Bits per pixel of colour mode 0, 1, 2 or 3; the alignment in pixels of
// packed rows of that mode.
int PackedModeBits(int mode);
int PackedModeAlignment(int mode);
