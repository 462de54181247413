/*
 * Turns the bytes of a BMP or PCX file into a SourcePicture: rows from the top down, their row
 * size and depth, and a colour table when there is one. Each reader first checks the header and
 * bounds the total size, and only then allocates and decodes. The run-length decoders work on
 * plain memory, with every write held within the output size. BMP rows are decoded in the order
 * they are stored and flipped afterwards if needed, while PCX bit planes are merged into whole
 * pixels before the rows are handed over.
 */
#include "graphics/picture_decoders.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// BMP file header.
constexpr uint32_t kBmpFileHeaderSize = 14;
constexpr uint16_t kBmpSignature = 0x4D42;   // "BM"
constexpr uint32_t kBmpDataOffsetAt = 10;
// BMP information header.
constexpr uint32_t kBmpInfoHeaderSize = 40;
constexpr uint32_t kBmpWidthAt = 4, kBmpHeightAt = 8, kBmpPlanesAt = 12, kBmpBitsAt = 14;
constexpr uint32_t kBmpCompressionAt = 16, kBmpImageSizeAt = 20, kBmpColorsUsedAt = 32;
constexpr uint32_t kBmpUncompressed = 0, kBmpRle8 = 1, kBmpRle4 = 2;
// PCX header.
constexpr uint32_t kPcxHeaderSize = 128;
constexpr uint32_t kPcxVersionAt = 1, kPcxBitsAt = 3, kPcxXMinAt = 4, kPcxYMinAt = 6, kPcxXMaxAt = 8,
                   kPcxYMaxAt = 10, kPcxPaletteAt = 16, kPcxPlanesAt = 65, kPcxBytesPerLineAt = 66;
constexpr int kPcxHeaderPaletteEntries = 16;
constexpr uint32_t kPcxPaletteSize = 768;
// Largest picture side a rectangle can hold.
constexpr int64_t kMaxSide = 32767;

// The output position of the RLE decoders: bytes placed in the current row
// are counted from the row's start, so an end of row goes to the next one
// even after a run that crossed it.
struct RleOutput {
    uint8_t* rows;
    uint32_t size;
    int64_t rowBytes;
    int64_t rowStart = 0;
    int64_t placed = 0;

    void Put(uint8_t v) {
        // The count advances even when the byte falls outside the buffer and is dropped, so later
        // bytes of the same row keep their proper places.
        int64_t p = rowStart + placed++;
        if (p >= 0 && p < int64_t(size)) rows[p] = v;
    }
    void EndOfRow() { rowStart += rowBytes, placed = 0; }
    // A move keeps the column: dx adds to the bytes already placed and dy shifts only the row
    // start. After 3 bytes in row 0, Move(2, 1) puts the next byte at rowBytes + 5.
    void Move(int64_t dx, int64_t dy) { placed += dx, rowStart += dy * rowBytes; }
};

// Reads the codes two bytes at a time. A first byte above 0 is a run; after a 0, the second byte
// means end of row (0), end of picture (1), a move (2), or a literal stretch of that many pixels
// (3 to 255). The callers supply the last three actions in terms of their pixel size. Only the end
// code gives true; input that runs out, or a lone last byte, gives false with the output so far
// kept.
template <typename Run, typename Literal, typename Delta>
bool DecodeRle(const uint8_t* in, uint32_t inSize, RleOutput& out, Run run, Literal literal, Delta delta) {
    uint32_t p = 0;
    while (p + 2 <= inSize) {
        uint8_t n = in[p], v = in[p + 1];
        p += 2;
        if (n) {
            run(n, v);
        } else if (v == 0) {
            out.EndOfRow();
        } else if (v == 1) {
            return true;
        } else if (v == 2) {
            if (p + 2 > inSize) return false;
            delta(in[p], in[p + 1]);
            p += 2;
        } else {
            if (!literal(v, in, inSize, p)) return false;
        }
    }
    return false;
}

// Drops the rows allocated so far, so that a failed read hands no half-filled block to the caller,
// and gives the value the reader returns.
int32_t Fail(SourcePicture* picture) {
    picture->rows = OwnedBlock();
    return kErrImportFormat;
}

// Reads the colour table of four-byte entries and keeps three bytes of each.
bool ReadColorTable(ByteSource& source, SourcePicture* picture, uint32_t count) {
    uint8_t entry[4];
    for (uint32_t i = 0; i < count; ++i) {
        // All four bytes are read to stay in step with the file, but the fourth is not kept, which
        // leaves blue, green, red.
        if (!source.ReadExactly(entry, 4)) return false;
        if (i < 256) std::memcpy(picture->table + 3 * i, entry, 3);
    }
    picture->tableCount = int(std::min<uint32_t>(count, 256));
    return true;
}

}  // namespace

void FlipRows(uint8_t* address, int32_t rows, int32_t rowBytes) {
    // With an odd number of rows the middle one stays where it is: of 5 rows, 0 swaps with 4 and 1
    // with 3. One row or none needs no swap.
    for (int32_t i = 0; i < rows / 2; ++i)
        std::swap_ranges(address + int64_t(i) * rowBytes, address + int64_t(i + 1) * rowBytes,
                         address + int64_t(rows - 1 - i) * rowBytes);
}

bool DecodeRle8(const uint8_t* in, uint32_t inSize, uint8_t* rows, uint32_t size, int32_t rowBytes) {
    RleOutput out{rows, size, rowBytes};
    return DecodeRle(
        in, inSize, out, [&](int n, uint8_t v) { while (n-- > 0) out.Put(v); },
        [&](int n, const uint8_t* data, uint32_t dataSize, uint32_t& p) {
            // Literal stretches are padded to an even length: 5 bytes take up 6. The pad byte may
            // be missing at the very end of the input, so only the 5 are required and the new
            // position is held to the input's size.
            uint32_t padded = uint32_t(n) + (n & 1);
            if (p + uint32_t(n) > dataSize) return false;
            for (int i = 0; i < n; ++i) out.Put(data[p + uint32_t(i)]);
            p = std::min(p + padded, dataSize);
            return true;
        },
        [&](uint8_t dx, uint8_t dy) { out.Move(dx, dy); });
}

bool DecodeRle4(const uint8_t* in, uint32_t inSize, uint8_t* rows, uint32_t size, int32_t rowBytes) {
    RleOutput out{rows, size, rowBytes};
    // Whole bytes: a run of n pixels writes (n + 1) / 2 bytes of its two nibbles.
    return DecodeRle(
        in, inSize, out, [&](int n, uint8_t v) { for (int i = 0; i < (n + 1) / 2; ++i) out.Put(v); },
        [&](int n, const uint8_t* data, uint32_t dataSize, uint32_t& p) {
            // Two pixels share a byte, and the bytes are then padded to an even number. A literal
            // of 5 pixels has 3 bytes of data and takes up 4.
            uint32_t bytes = uint32_t(n + 1) / 2;
            if (p + bytes > dataSize) return false;
            for (uint32_t i = 0; i < bytes; ++i) out.Put(data[p + i]);
            p = std::min(p + bytes + (bytes & 1), dataSize);
            return true;
        },
        [&](uint8_t dx, uint8_t dy) { out.Move((dx + 1) / 2, dy); });
}

int32_t ReadBmpPicture(ByteSource& source, SourcePicture* picture) {
    uint8_t file[kBmpFileHeaderSize], info[kBmpInfoHeaderSize];
    if (!source.ReadExactly(file, kBmpFileHeaderSize) || Le16(file) != kBmpSignature)
        return kErrImportFormat;
    if (!source.ReadExactly(info, kBmpInfoHeaderSize) || Le32(info) != kBmpInfoHeaderSize)
        return kErrImportFormat;
    int bits = Le16(info + kBmpBitsAt);
    uint32_t compression = Le32(info + kBmpCompressionAt);
    if (Le16(info + kBmpPlanesAt) != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24) ||
        compression > kBmpRle4)
        return kErrImportFormat;
    // The sizes keep all their bits: a negative height is a picture stored top-down.
    int64_t width = int32_t(Le32(info + kBmpWidthAt));
    int64_t height = int32_t(Le32(info + kBmpHeightAt));
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return kErrImportFormat;
    // Rows are padded to whole groups of 32 bits. A width of 9 at 8 bits is 72 bits, (72 + 31) /
    // 32 = 3 groups, so 12 bytes.
    int64_t rowBytes = (width * bits + 31) / 32 * 4;
    uint64_t total = uint64_t(rowBytes) * uint64_t(height);
    // This bound is what lets the total be cast to 32 bits further down; two sides of 32767 at 24
    // bits would come to about 3 GB.
    if (total > kMaxSourceRowBytes) return kErrImportFormat;

    if (bits != 24) {
        uint32_t used = Le32(info + kBmpColorsUsedAt);
        // A count of 0 stands for the full table, such as 16 entries at 4 bits. Entries left
        // unread do no harm, because the pixel data is found by its offset and not by reading on.
        uint32_t count = used ? used : 1u << bits;
        // A table longer than the pixels can index is read only as far as they can.
        if (!ReadColorTable(source, picture, std::min(count, 1u << bits))) return kErrImportFormat;
    }
    if (!source.Seek(Le32(file + kBmpDataOffsetAt))) return kErrImportFormat;
    uint32_t available = source.Length() - Le32(file + kBmpDataOffsetAt);
    uint32_t imageSize = Le32(info + kBmpImageSizeAt);

    if (compression != kBmpUncompressed) {
        // Checked before allocating, so that a false size in the header cannot ask for more memory
        // than the file has bytes.
        if (imageSize > available) return kErrImportFormat;
        OwnedBlock packed(imageSize);
        picture->rows = OwnedBlock(uint32_t(total));
        if (!packed || !picture->rows || !source.ReadExactly(packed.get(), imageSize)) return Fail(picture);
        // Data that ends without the end code keeps the rows decoded so far.
        if (compression == kBmpRle8) DecodeRle8(packed.get(), imageSize, picture->rows.get(), uint32_t(total), int32_t(rowBytes));
        else DecodeRle4(packed.get(), imageSize, picture->rows.get(), uint32_t(total), int32_t(rowBytes));
    } else {
        uint32_t size = imageSize ? imageSize : uint32_t(total);
        if (size > available) return kErrImportFormat;
        // At least the rows the header promises, so that a short image size leaves white rows.
        picture->rows = OwnedBlock(uint32_t(std::max<uint64_t>(size, total) + rowBytes));
        if (!picture->rows || !source.ReadExactly(picture->rows.get(), size)) return Fail(picture);
    }
    // Only after decoding, since the run-length codes count rows from the bottom one up. Bytes
    // read beyond the promised rows take no part in the flip.
    if (!topDown) FlipRows(picture->rows.get(), int32_t(height), int32_t(rowBytes));
    picture->rowBytes = int32_t(rowBytes);
    picture->bitsPerPixel = bits;
    picture->rect = PortRect{0, 0, int16_t(height), int16_t(width)};
    picture->rgbOrder = false;
    return 0;
}

// A byte with both top bits set holds a count of 0 to 63 for the byte after it: C3 41 gives three
// bytes of 41. Any other byte stands for itself, so a value of C0 or more has to be written as a
// run, as in C1 F0. A run that passes the end of the output is cut short but counts as consumed,
// which lets ReadPcxPicture look for the palette right behind the data.
uint32_t DecodePcxRuns(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t total, uint32_t* produced) {
    uint32_t p = 0, o = 0;
    while (o < total && p < inSize) {
        uint8_t b = in[p++];
        if ((b & 0xC0) == 0xC0) {
            uint32_t count = b & 0x3F;
            if (p >= inSize) break;
            uint8_t v = in[p++];
            // Runs go on across the ends of lines and planes.
            for (; count > 0 && o < total; --count) out[o++] = v;
        } else {
            out[o++] = b;
        }
    }
    if (produced) *produced = o;
    return p;
}

int32_t ReadPcxPicture(ByteSource& source, SourcePicture* picture) {
    uint8_t header[kPcxHeaderSize];
    if (!source.ReadExactly(header, kPcxHeaderSize)) return kErrImportFormat;
    int version = header[kPcxVersionAt];
    int bits = header[kPcxBitsAt];
    // Version 0 headers are taken as one plane whatever their plane byte says.
    int planes = version == 0 ? 1 : header[kPcxPlanesAt];
    bool onePlane = planes == 1 && (bits == 1 || bits == 4 || bits == 8);
    bool bitPlanes = bits == 1 && (planes == 4 || planes == 8);
    if (!onePlane && !bitPlanes) return kErrImportFormat;
    // The corners are inclusive: 0 to 639 is a width of 640. Corners in the wrong order give zero
    // or less and are refused below.
    int64_t width = int64_t(Le16(header + kPcxXMaxAt)) - Le16(header + kPcxXMinAt) + 1;
    int64_t height = int64_t(Le16(header + kPcxYMaxAt)) - Le16(header + kPcxYMinAt) + 1;
    int64_t lineBytes = Le16(header + kPcxBytesPerLineAt);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || lineBytes == 0)
        return kErrImportFormat;
    // A row holds one line of each plane, one after the other. Merging keeps this size, as 8
    // pixels take 4 bytes from 4 planes and 8 bytes from 8 planes.
    int64_t rowBytes = lineBytes * planes;
    uint64_t total = uint64_t(rowBytes) * uint64_t(height);
    if (total > kMaxSourceRowBytes) return kErrImportOutOfMemory;

    // Cannot wrap below zero, because the whole header has already been read.
    uint32_t dataSize = source.Length() - kPcxHeaderSize;
    OwnedBlock data(dataSize);
    if (!data) return kErrImportOutOfMemory;
    if (!source.ReadExactly(data.get(), dataSize)) return kErrImportFormat;
    OwnedBlock rows{uint32_t(total)};
    if (!rows) return kErrImportOutOfMemory;
    // Data that ends before the rows are complete leaves the rest white.
    uint32_t produced = 0;
    uint32_t consumed = DecodePcxRuns(data.get(), dataSize, rows.get(), uint32_t(total), &produced);

    if (planes > 1) {
        OwnedBlock merged{uint32_t(total)};
        if (!merged) return kErrImportOutOfMemory;
        // Rows the data never reached stay white and need no merging.
        const int64_t decodedRows = std::min<int64_t>(height, (int64_t(produced) + rowBytes - 1) / rowBytes);
        for (int64_t y = 0; y < decodedRows; ++y) {
            const uint8_t* line = rows.get() + y * rowBytes;
            uint8_t* out = merged.get() + y * rowBytes;
            for (int64_t x = 0; x < lineBytes; ++x) {
                uint8_t b[8];
                for (int p = 0; p < planes; ++p) b[p] = line[p * lineBytes + x];
                for (int k = 0; k < 8; ++k) {
                    const int shift = 7 - k;
                    if (planes == 4) {
                        // The value's bits 3 to 0 come from planes 3, 0, 1, 2.
                        int v = ((b[3] >> shift) & 1) << 3 | ((b[0] >> shift) & 1) << 2 | ((b[1] >> shift) & 1) << 1 |
                                ((b[2] >> shift) & 1);
                        // Even pixels take the high nibble and odd ones the low nibble, so pixel 5
                        // of a group lands in the low half of byte 4x + 2. The nibbles are ORed
                        // in, which relies on the merged block starting as zeros.
                        out[4 * x + k / 2] |= uint8_t(k % 2 ? v : v << 4);
                    } else {
                        // Bits 7 to 0 from planes 7, 0, 1, ..., 6.
                        int v = ((b[7] >> shift) & 1) << 7;
                        for (int p = 0; p < 7; ++p) v |= ((b[p] >> shift) & 1) << (6 - p);
                        out[8 * x + k] = uint8_t(v);
                    }
                }
            }
        }
        rows = std::move(merged);
    }

    // A count of 0 stays in force for version 3 and when the file is too short for its 256
    // entries; BuildColorMap then falls back on its own defaults.
    picture->tableCount = 0;
    int depth = planes * bits;
    if (version == 3) {
        // No palette: the built-in colours.
    } else if ((version == 5 || version == 2) && depth == 8) {
        // The byte after the data is skipped; then 256 entries of red, green, blue.
        uint64_t at = uint64_t(consumed) + 1;
        if (at + kPcxPaletteSize <= dataSize) {
            std::memcpy(picture->table, data.get() + at, kPcxPaletteSize);
            picture->tableCount = 256;
        }
    } else {
        std::memcpy(picture->table, header + kPcxPaletteAt, 3 * kPcxHeaderPaletteEntries);
        picture->tableCount = kPcxHeaderPaletteEntries;
    }
    picture->rows = std::move(rows);
    picture->rowBytes = int32_t(rowBytes);
    picture->bitsPerPixel = depth;
    picture->rect = PortRect{0, 0, int16_t(height), int16_t(width)};
    picture->rgbOrder = true;
    return 0;
}
