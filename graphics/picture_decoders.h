// Reading BMP and PCX files into source rows: the file's own pixels, top row
// first, with their colour table. Turning them into a pixel buffer is the
// import's business (picture_files.h).
#pragma once
#include <cstdint>
#include "graphics/byte_source.h"
#include "graphics/graphics_errors.h"
#include "platform/util/owned_memory.h"
#include "platform/util/rect.h"

// Error numbers that picture reading reports: graphics/graphics_errors.h.

// Pictures larger than this many bytes of source rows are refused as not
// readable: the pixel buffer keeps at most a million pixels anyway.
inline constexpr uint64_t kMaxSourceRowBytes = 256u << 20;

struct SourcePicture {
    OwnedBlock rows;             // rowBytes × RectHeight(rect) bytes, top row first
    int32_t rowBytes = 0;
    int bitsPerPixel = 0;        // 1, 4, 8 or 24
    PortRect rect{0, 0, 0, 0};   // (0, 0, rows, width)
    uint8_t table[256 * 3];      // colour entries of three bytes
    int tableCount = 0;          // 0: no table
    bool rgbOrder = false;       // entries red, green, blue (else blue, green, red)
};

// BMP: file header, 40-byte information header, colour table, pixel data
// (uncompressed, RLE8 or RLE4). Sizes keep their 32 bits; a negative height
// is a picture stored top-down. Answers 0 or the error (169).
int32_t ReadBmpPicture(ByteSource& source, SourcePicture* picture);

// PCX of one plane of 1, 4 or 8 bits or of 4 or 8 planes of 1 bit. Answers
// 0 or the error (169, 24).
int32_t ReadPcxPicture(ByteSource& source, SourcePicture* picture);

// The run-length codes of BMP into rows of rowBytes (bottom row first, as
// stored), within `size` bytes of output and the input's size. True when the
// end code was reached.
bool DecodeRle8(const uint8_t* in, uint32_t inSize, uint8_t* rows, uint32_t size, int32_t rowBytes);
bool DecodeRle4(const uint8_t* in, uint32_t inSize, uint8_t* rows, uint32_t size, int32_t rowBytes);

// PCX run-length data into `total` bytes; answers the input bytes consumed
// and gives the bytes produced.
uint32_t DecodePcxRuns(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t total,
                       uint32_t* produced = nullptr);

// Reverses the order of `rows` rows of rowBytes bytes in place.
void FlipRows(uint8_t* address, int32_t rows, int32_t rowBytes);
