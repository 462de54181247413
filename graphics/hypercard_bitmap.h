// The bitmap encoding of HyperCard card and background pictures, decoded
// into one-bit rows (bit 7 the leftmost pixel, 1 black) on first use.
#pragma once
#include <cstdint>

// Which decoded rows and columns reach the destination.
struct HyperCardClip {
    int16_t rowsToSkip;   // decoded but not written
    int16_t startWord;    // first 32-bit word of a decoded row that is written
    int16_t widthBits;    // width of the written part
};

// Decodes rowCount rows of rowBytes bytes (the skipped ones included) from
// the `size` encoded bytes into the destination, which holds
// destinationSize bytes in rows of destinationRowBytes and must be white
// already: white rows and leading white words are not written. Decoding
// ends at an end code, at a byte that cannot start a row, at the end of the
// encoded bytes, or when the row count is used up; nothing is read past
// `size` bytes or written past the destination or a row buffer. Answers the
// rows done (written or not), which is rowCount unless decoding ended early;
// -1 when the row buffers cannot be had or the geometry is impossible.
int32_t DecodeHyperCardBitmap(const uint8_t* encoded, uint32_t size, int16_t rowBytes, uint8_t* destination,
                              int16_t destinationRowBytes, uint32_t destinationSize, int16_t rowCount,
                              HyperCardClip clip);

// The bit tables of the carry decoders (bit 0 the lowest of a byte).
extern const uint8_t* const CarryTable1;   // bit i: XOR of bits i to 7
extern const uint8_t* const CarryTable2;   // bit i: bit i XOR bit i + 2 of the entry
