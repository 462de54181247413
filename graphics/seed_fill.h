// The scan-line seed fill behind the paint bucket and the masks of one-bit
// icons, over pixel rows in memory (top row first, most significant bits
// leftmost, 1, 4 or 8 bits per pixel).
#pragma once
#include <cstdint>
#include "platform/util/rect.h"

struct SeedFillRows {
    uint8_t* bits;        // changed by the fill: filled pixels become non-zero
    int32_t rowBytes;
    int32_t width;        // pixels
    int32_t height;
    int bitsPerPixel;     // 1, 4 or 8
};

// What a fill did, for callers that want to know.
struct SeedFillReport {
    uint32_t spansMarked = 0;
    uint32_t mostSpansPending = 0;
};

// Sets in `mask` (one-bit rows of maskRowBytes, as many as the source has,
// cleared by the caller) every pixel of the area of the seed's value that
// the seed reaches through horizontal and vertical neighbours. A seed
// outside the rows sets nothing. The span stack grows as far as the area
// needs, so large areas are filled completely. False when memory ran out
// (the mask then holds the part filled so far).
bool FillFromSeed(const SeedFillRows& source, PortPoint seed, uint8_t* mask, int32_t maskRowBytes,
                  SeedFillReport* report = nullptr);

// From one-bit rows (wordsPerRow 16-bit words each in rows of sourceRowBytes),
// sets in the destination every set pixel and every white pixel that the
// outside cannot reach through white pixels: the inside of the outlines.
bool FillInteriorMask(const uint8_t* source, int32_t sourceRowBytes, uint8_t* destination,
                      int32_t destinationRowBytes, int32_t rowCount, int32_t wordsPerRow);
