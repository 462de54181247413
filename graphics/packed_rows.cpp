/*
 * Packs pixel rows into a stream of records with two-byte headers, and unpacks the part that meets
 * a target, converting pixels between depths. PackPixelRows trims blank borders, then stores a row
 * in a blank or repeated group, as coded differences, or literally. Coding and decoding both take
 * their comparison values from Reference and must keep agreeing on them. UnpackPixelRows runs
 * CheckPackedRows first, and the decoding relies on it for its bounds. A single line buffer
 * carries the row above, so decoding goes in order from a restart point.
 */
#include "graphics/packed_rows.h"

#include <algorithm>
#include <cstring>
#include "platform/util/owned_memory.h"

namespace {

// Row buffers keep this many zero bytes before the row, so that the longs
// left of the row start read as zero.
constexpr int32_t kLeftZeros = 8;
// A coded row's length field has 13 bits of 16-bit words.
constexpr uint32_t kMaxCodedWords = 0x1FFF;

// Uses the machine's byte order. Longs are only compared, XORed and stored the same way, so the
// order does not show in the stream. The copy also permits unaligned addresses.
uint32_t LoadLong(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void StoreLong(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

bool BytesBlank(const uint8_t* p, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (p[i]) return false;
    return true;
}

// Blank leading (or trailing) bits of a long, counted by whole bytes, then by
// nibble for 4-bit pixels and by bit for one-bit pixels.
int LeadingBlankBits(const uint8_t* p, int bits) {
    // With 4-bit pixels, bytes 00 05 give 8 + 4 = 12 bits, or three pixels. An all-zero long gives
    // 32, and 8-bit pixels count whole bytes only.
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b = p[i];
        if (b == 0) {
            count += 8;
            continue;
        }
        if (bits == 4 && (b & 0xF0) == 0) count += 4;
        if (bits == 1)
            while (!(b & 0x80)) b = uint8_t(b << 1), ++count;
        break;
    }
    return count;
}

int TrailingBlankBits(const uint8_t* p, int bits) {
    // Mirrors the leading count from the last byte and its low end: a last byte of 0x50 gives 4
    // blank bits in one-bit and 4-bit rows.
    int count = 0;
    for (int i = 3; i >= 0; --i) {
        uint8_t b = p[i];
        if (b == 0) {
            count += 8;
            continue;
        }
        if (bits == 4 && (b & 0x0F) == 0) count += 4;
        if (bits == 1)
            while (!(b & 1)) b = uint8_t(b >> 1), ++count;
        break;
    }
    return count;
}

// The long a coded row compares long j of `cur` with.
uint32_t Reference(int coding, const uint8_t* cur, const uint8_t* above, int32_t j) {
    // The left codings read up to 8 bytes before the row for j = 0 and 1, which is why the buffers
    // need kLeftZeros.
    switch (coding) {
    case kCodingAbove: return LoadLong(above + 4 * j);
    case kCodingLeft4: return LoadLong(cur + 4 * j - 4);
    case kCodingLeft8: return LoadLong(cur + 4 * j - 8);
    default: return 0;
    }
}

// Codes a row of `longs` longs; answers the run data's size in bytes and
// writes it when `out` is given. Size 0 means the whole row equals its
// reference.
uint32_t CodeRow(int coding, const uint8_t* cur, const uint8_t* above, int32_t longs, uint8_t* out) {
    // The size is counted the same way with or without `out`, so a first call can measure a coding
    // and a second one store it.
    uint32_t size = 0;
    auto pair = [&](int skip, int count) {
        if (out) out[size] = uint8_t(skip), out[size + 1] = uint8_t(count);
        size += 2;
    };
    auto value = [&](uint32_t v) {
        if (out) StoreLong(out + size, v);
        size += 4;
    };
    int32_t j = 0;
    for (;;) {
        int32_t skip = 0;
        while (j < longs && LoadLong(cur + 4 * j) == Reference(coding, cur, above, j)) ++skip, ++j;
        if (j == longs) break;   // what follows the last pair counts as skipped
        // A long skip goes as pairs (255, 1) of one long equal to its
        // reference, 256 longs each.
        while (skip >= 256) {
            // A skip of 300 becomes (255, 1) with a zero difference, then a pair with skip 44.
            // What remains is below 256 and fits the skip byte.
            pair(255, 1);
            value(0);
            skip -= 256;
        }
        int32_t start = j;
        while (j < longs && LoadLong(cur + 4 * j) != Reference(coding, cur, above, j)) ++j;
        int32_t count = j - start;
        // A run over 255 longs is split, and only the first pair carries the skip: 300 longs give
        // (skip, 255) and (0, 45).
        for (bool first = true; count > 0; first = false) {
            int32_t n = std::min<int32_t>(count, 255);
            pair(first ? skip : 0, n);
            for (int32_t i = 0; i < n; ++i, ++start)
                value(LoadLong(cur + 4 * start) ^ Reference(coding, cur, above, start));
            count -= n;
        }
    }
    return size;
}

// Reads one coded row's run data into `row` (with its kLeftZeros zero bytes
// before it); `row` holds the row above on entry. The data was checked.
void DecodeCodedRow(int coding, const uint8_t* data, uint32_t size, uint8_t* row, int32_t longs) {
    int32_t j = 0;
    uint32_t q = 0;
    // Fills longs that equal their reference. It must go left to right, because the left codings
    // refer to longs this row has just received.
    auto skipTo = [&](int32_t end) {
        for (; j < end; ++j) {
            switch (coding) {
            case kCodingZero: StoreLong(row + 4 * j, 0); break;
            case kCodingAbove: break;   // the row above is already there
            default: StoreLong(row + 4 * j, Reference(coding, row, nullptr, j)); break;
            }
        }
    };
    while (q < size) {
        int32_t skip = data[q], count = data[q + 1];
        q += 2;
        skipTo(j + skip);
        for (int32_t i = 0; i < count; ++i, ++j, q += 4) {
            uint32_t v = LoadLong(data + q);
            // For kCodingAbove the reference is the old long at this place, read just before it is
            // overwritten; that is how one buffer serves for both rows.
            StoreLong(row + 4 * j, coding == kCodingZero ? v : v ^ Reference(coding, row, row, j));
        }
    }
    // Longs after the last pair equal their reference and are not in the data.
    skipTo(longs);
}

// A pixel of a row at bit depth `bits`.
uint32_t GetPixel(const uint8_t* row, int32_t x, int bits) {
    // The leftmost pixel is in the high bits: one-bit pixel 10 is bit 5 of byte 1, and an even
    // 4-bit pixel is the high nibble.
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default: return row[x];
    }
}

void PutPixel(uint8_t* row, int32_t x, int bits, uint32_t v, int combine) {
    switch (bits) {
    case 1: {
        uint8_t mask = uint8_t(0x80 >> (x & 7));
        uint8_t& b = row[x >> 3];
        // Clear and or touch only pixels set in the source; plain storing also writes the zero
        // pixels.
        if (combine == kUnpackClear) {
            if (v) b &= uint8_t(~mask);
        } else if (combine == kUnpackOr) {
            if (v) b |= mask;
        } else {
            b = v ? (b | mask) : (b & uint8_t(~mask));
        }
        break;
    }
    case 4: {
        uint8_t& b = row[x >> 1];
        // An even pixel goes to the high nibble, and the other nibble of the byte is kept.
        uint8_t shift = (x & 1) ? 0 : 4;
        uint8_t nibble = uint8_t((v & 0x0F) << shift);
        if (combine == kUnpackOr) b |= nibble;
        else b = uint8_t((b & ~(0x0F << shift)) | nibble);
        break;
    }
    default:
        if (combine == kUnpackOr) row[x] |= uint8_t(v);
        else row[x] = uint8_t(v);
        break;
    }
}

// A source pixel value in the target's mode, through the depth table.
uint32_t ConvertPixel(uint32_t v, int code, const uint8_t* table) {
    // The codes read as 4 × source mode + target mode: 9 goes from mode 2 to mode 1. Multiples of
    // 5 therefore keep the mode and fall to the default, which returns the value unchanged.
    switch (code) {
    case 1: return v ? 0xFF : 0;                  // one bit to a palette index
    case 2: case 3: return v ? 15 : 0;            // one bit to a nibble
    case 4: case 6: case 7: return table[v];      // palette index to the mode's nearest
    // Multiplying by 17 spreads a nibble over 0 to 255, so 10 looks up entry 170. Codes 9 and 13
    // double that index, so their table must reach byte 510.
    case 8: case 12: return (table[v * 17] >> 1) & 1;
    case 9: case 13: return table[v * 17 * 2];
    case 11: case 14: return table[v * 17] >> 4;
    default: return v;
    }
}

// Writes one decoded row into the target row through the conversion.
void WriteRow(const uint8_t* source, int32_t sourceLeft, int sourceBits, uint8_t* target, const PixelRowTarget& t,
              int32_t x0, int32_t x1, int code, int combine, const uint8_t* table) {
    int32_t sx = x0 - sourceLeft, tx = x0 - t.left;
    // With equal modes and whole bytes at both starts and in the length, bytes can be combined
    // directly. One-bit pixels 8 to 32 qualify as 3 bytes; a start at pixel 3 goes pixel by pixel
    // below.
    if (code % 5 == 0 && code < 16 && (int64_t(sx) * sourceBits) % 8 == 0 && (int64_t(tx) * sourceBits) % 8 == 0 &&
        (int64_t(x1 - x0) * sourceBits) % 8 == 0) {
        const uint8_t* s = source + int64_t(sx) * sourceBits / 8;
        uint8_t* d = target + int64_t(tx) * sourceBits / 8;
        int32_t n = int32_t(int64_t(x1 - x0) * sourceBits / 8);
        switch (combine) {
        case kUnpackOr: for (int32_t i = 0; i < n; ++i) d[i] |= s[i]; break;
        case kUnpackClear: for (int32_t i = 0; i < n; ++i) d[i] &= uint8_t(~s[i]); break;
        default: std::memcpy(d, s, size_t(n)); break;
        }
        return;
    }
    // x counts in the coordinates source and target share; each row's left edge is taken off to
    // index it.
    for (int32_t x = x0; x < x1; ++x) {
        uint32_t v = ConvertPixel(GetPixel(source, x - sourceLeft, sourceBits), code, table);
        PutPixel(target, x - t.left, t.bitsPerPixel, v, combine);
    }
}

}  // namespace

int PackedModeBits(int mode) { return mode == 0 ? 1 : mode == 1 ? 8 : 4; }

// In pixels, matching the finest column step PackPixelRows trims by: 32 one-bit pixels are 4
// bytes, while 8 byte-sized pixels or 16 nibbles are 8 bytes.
int PackedModeAlignment(int mode) { return mode == 0 ? 32 : mode == 1 ? 8 : 16; }

// The row count is rounded up to a multiple of four first: 64 bytes and 10 rows give 128 + 24 + 8
// = 160.
uint32_t PackedRowsGap(int32_t rowBytes, int32_t rowCount) {
    return uint32_t(2 * rowBytes + 2 * ((rowCount + 3) & ~3) + 8);
}

// The worst case is a literal row, its bytes plus a two-byte header, for every row, and 3 bytes of
// final padding: 10 rows of 64 bytes give 663.
uint32_t PackedRowsBound(int32_t rowBytes, int32_t rowCount) {
    return uint32_t(rowCount) * uint32_t(rowBytes + 2) + 3;
}

uint32_t PackPixelRows(const uint8_t* rows, uint8_t* destination, int16_t rowBytes, int bitsPerPixel,
                       PortRect* rect) {
    const PortRect original = *rect;
    int32_t rowCount = RectHeight(original);
    // Bytes after the last whole long are neither examined nor packed, though rows still lie
    // rowBytes apart.
    int32_t width = rowBytes & ~3;   // rows are whole longs
    auto row = [&](int32_t i) { return rows + int64_t(i) * rowBytes; };

    int32_t first = 0, last = rowCount - 1;
    while (first <= last && BytesBlank(row(first), width)) ++first;
    while (last >= first && BytesBlank(row(last), width)) --last;
    if (rowCount <= 0 || width <= 0 || first > last) {
        *rect = PortRect{0, 0, 0, 0};
        return 0;
    }

    auto columnBlank = [&](int32_t from, int32_t count) {
        for (int32_t i = first; i <= last; ++i)
            if (!BytesBlank(row(i) + from, count)) return false;
        return true;
    };
    // Both edges stay multiples of 4. Some long holds a set bit by now, so trimming cannot use up
    // the row and at least 4 bytes remain.
    int32_t lo = 0, hi = width;
    while (hi - lo >= 8 && columnBlank(lo, 8)) lo += 8;
    while (hi - lo >= 8 && columnBlank(hi - 8, 8)) hi -= 8;
    if (bitsPerPixel == 1) {
        if (hi - lo >= 4 && columnBlank(lo, 4)) lo += 4;
        if (hi - lo >= 4 && columnBlank(hi - 4, 4)) hi -= 4;
    }
    // ORing the edge longs of all kept rows leaves a bit zero only where it is blank in each of
    // them.
    uint8_t edge[4] = {0, 0, 0, 0}, tail[4] = {0, 0, 0, 0};
    for (int32_t i = first; i <= last; ++i)
        for (int k = 0; k < 4; ++k) edge[k] |= row(i)[lo + k], tail[k] |= row(i)[hi - 4 + k];
    rect->top = int16_t(original.top + first);
    rect->bottom = int16_t(original.top + last + 1);
    // For one-bit pixels with lo = 4 and a first edge byte of 0x20, left moves by 32 + 2 = 34
    // pixels. The packed bytes still start at lo, so the rectangle may begin inside their first
    // long.
    rect->left = int16_t(original.left + (lo * 8 + LeadingBlankBits(edge, bitsPerPixel)) / bitsPerPixel);
    rect->right = int16_t(original.left + (hi * 8 - TrailingBlankBits(tail, bitsPerPixel)) / bitsPerPixel);
    // Without a destination the call only measures: the rectangle is set, and 1 means there is
    // something to pack.
    if (!destination) return 1;

    const int32_t packed = hi - lo, longs = packed / 4;
    OwnedBlock work(uint32_t(2 * (packed + kLeftZeros) + 4));
    // The rectangle is already set and not empty here, which tells this 0 from the 0 for blank
    // rows.
    if (!work) return 0;
    // Both buffers have their own zero bytes in front, so the left codings stay valid after the
    // buffers swap roles.
    uint8_t* cur = work.get() + kLeftZeros;
    uint8_t* above = cur + packed + kLeftZeros;

    uint32_t out = 0;
    uint32_t groupAt = 0;        // offset of the last record's count byte, when it is a group
    uint8_t groupKind = 0xFF;    // kind of the last record when it is a group
    int rowsCodedAbove = 0;
    // Lengthens the last record if it is a group of the same kind with room left, else starts a
    // new one with count 1. Literal and coded rows reset groupKind, so a group cannot continue
    // across them.
    auto group = [&](uint8_t kind) {
        if (groupKind == kind && destination[groupAt] < kMaxRowGroup) {
            ++destination[groupAt];
            return;
        }
        destination[out] = kind;
        destination[out + 1] = 1;
        groupAt = out + 1;
        groupKind = kind;
        out += 2;
    };
    for (int32_t i = first; i <= last; ++i) {
        std::memcpy(cur, row(i) + lo, size_t(packed));
        uint32_t best = CodeRow(kCodingZero, cur, above, longs, nullptr);
        int coding = kCodingZero;
        bool repeated = false;
        // No differences from zero means a blank row. Testing this first makes a blank row after
        // another blank one join a blank group instead of a repeated one.
        if (best == 0) {
            group(kPackedBlankRows);
            rowsCodedAbove = 0;
            std::swap(cur, above);
            continue;
        }
        for (int c = kCodingAbove; c <= kCodingLeft8; ++c) {
            // After kMaxRowsCodedAbove coded rows in succession that refer upwards, the next row
            // is stored without the row above, even if identical to it. That gives the unpacker a
            // place to restart.
            if (c == kCodingAbove && rowsCodedAbove >= kMaxRowsCodedAbove) continue;
            uint32_t size = CodeRow(c, cur, above, longs, nullptr);
            // In effect only kCodingAbove can give 0 here: with zeros before the row, a match with
            // the left longs throughout would mean a blank row, which was handled above.
            if (size == 0) {
                repeated = true;
                break;
            }
            // A coding must be strictly shorter to win, so a tie with zero coding keeps the row
            // independent of the one above.
            if (size < best) best = size, coding = c;
        }
        if (repeated) {
            group(kPackedRepeatedRows);
            rowsCodedAbove = 0;
        } else if (best >= uint32_t(packed) || best / 2 > kMaxCodedWords) {
            // Used when coding saves nothing or its length exceeds 13 bits, that is 8191 words or
            // 16382 bytes. It also keeps every row within the size PackedRowsBound allows.
            destination[out] = kPackedLiteralRow;
            destination[out + 1] = 0;
            std::memcpy(destination + out + 2, cur, size_t(packed));
            out += 2 + uint32_t(packed);
            groupKind = 0xFF;
            rowsCodedAbove = 0;
        } else {
            uint32_t words = best / 2;
            // The length is split 5 and 8 bits: 300 words is 0x12C, so 1 goes into the low bits
            // here and 0x2C into the next byte.
            destination[out] = uint8_t(kPackedCodedRow | (coding << 5) | (words >> 8));
            destination[out + 1] = uint8_t(words);
            CodeRow(coding, cur, above, longs, destination + out + 2);
            out += 2 + best;
            groupKind = 0xFF;
            rowsCodedAbove = coding == kCodingAbove ? rowsCodedAbove + 1 : 0;
        }
        // The row just stored becomes the row above; the other buffer is overwritten next.
        std::swap(cur, above);
    }
    while (out % 4) destination[out++] = 0;
    // The size includes the zero padding to a multiple of four. Readers stop at the row count and
    // do not reach it.
    return out;
}

bool CheckPackedRows(const uint8_t* stream, int32_t rowBytes, int32_t rowCount, uint32_t streamSize) {
    // With no rows the stream is not looked at and may be null.
    if (rowCount <= 0) return true;
    if (!stream || rowBytes <= 0) return false;
    const uint64_t size = streamSize;
    const int64_t longs = rowBytes / 4;
    uint64_t pos = 0;
    int64_t rows = 0;
    while (rows < rowCount) {
        if (pos + 2 > size) return false;
        uint8_t kind = stream[pos];
        if (kind == kPackedLiteralRow) {
            pos += 2 + uint64_t(rowBytes);
            if (pos > size) return false;
            ++rows;
        } else if (kind == kPackedBlankRows || kind == kPackedRepeatedRows) {
            // An empty group would add no rows, and the packer does not write one.
            if (stream[pos + 1] == 0) return false;
            // A group may run beyond rowCount; the unpacker stops at its own end row.
            rows += stream[pos + 1];
            pos += 2;
        } else if (kind & kPackedCodedRow) {
            // Skips and counts are in longs, so a coded row needs a width of whole longs.
            if (rowBytes % 4) return false;
            uint64_t end = pos + 2 + 2 * ((uint64_t(kind & 0x1F) << 8) | stream[pos + 1]);
            if (end > size) return false;
            uint64_t q = pos + 2;
            int64_t covered = 0;
            while (q < end) {
                if (q + 2 > end) return false;
                covered += stream[q] + stream[q + 1];
                // Covering too few longs is fine, since the rest equals its reference; too many
                // would write past the row.
                if (covered > longs) return false;
                q += 2 + 4 * uint64_t(stream[q + 1]);
                if (q > end) return false;
            }
            pos = end;
            ++rows;
        } else {
            return false;
        }
    }
    return true;
}

bool UnpackPixelRows(const uint8_t* stream, uint32_t streamSize, int32_t rowBytes, int32_t rowCount,
                     int sourceBits, int32_t sourceTop, int32_t sourceLeft, const PixelRowTarget& target,
                     int conversion, const uint8_t* table) {
    if (!CheckPackedRows(stream, rowBytes, rowCount, streamSize)) return false;
    // Comes after the check, so a damaged stream is reported even when nothing would be drawn.
    if (rowCount <= 0 || !target.address || target.rowBytes <= 0 || target.rowCount <= 0) return true;
    const int code = conversion & 15, combine = conversion >> 4;
    // Same-mode codes and those from one-bit pixels do not use the table; the others cannot do
    // without it.
    if (code % 5 != 0 && code != 1 && code != 2 && code != 3 && !table) return false;

    // The part of the decoded rows that lands in the target.
    const int32_t sourceWidth = int32_t(int64_t(rowBytes) * 8 / sourceBits);
    const int32_t targetWidth = int32_t(int64_t(target.rowBytes) * 8 / target.bitsPerPixel);
    // Clipping is in shared pixel coordinates: a 32-pixel source at left 10 and a target of 24
    // pixels at 0 give x from 10 to 24. No overlap counts as success.
    const int32_t x0 = std::max(sourceLeft, target.left);
    const int32_t x1 = std::min(sourceLeft + sourceWidth, target.left + targetWidth);
    const int32_t y0 = std::max(sourceTop, target.top);
    const int32_t y1 = std::min(sourceTop + rowCount, target.top + target.rowCount);
    if (x0 >= x1 || y0 >= y1) return true;
    const int32_t firstRow = y0 - sourceTop, endRow = y1 - sourceTop;

    OwnedBlock work(uint32_t(rowBytes + kLeftZeros + 4));
    if (!work) return false;
    uint8_t* line = work.get() + kLeftZeros;

    // Restart at the last record before the first wanted row that does not
    // depend on the row above.
    uint32_t pos = 0;
    int32_t row = 0;
    {
        // Walks the record headers without decoding. If row 0 is literal, rows 1 to 5 repeat it,
        // row 6 is coded to the left and row 7 from above, a first wanted row 7 restarts at row 6.
        uint32_t p = 0;
        int32_t r = 0;
        while (r <= firstRow && r < rowCount) {
            uint8_t kind = stream[p];
            bool independent = kind == kPackedLiteralRow || kind == kPackedBlankRows ||
                               ((kind & kPackedCodedRow) && ((kind >> 5) & 3) != kCodingAbove);
            if (independent) pos = p, row = r;
            if (kind == kPackedLiteralRow) p += 2 + uint32_t(rowBytes), ++r;
            else if (kind == kPackedBlankRows || kind == kPackedRepeatedRows) r += stream[p + 1], p += 2;
            else p += 2 + 2 * ((uint32_t(kind & 0x1F) << 8) | stream[p + 1]), ++r;
        }
    }

    // Rows decoded just to reach the first wanted one are dropped here; the others land relative
    // to the target's top.
    auto emit = [&](int32_t r) {
        if (r < firstRow || r >= endRow) return;
        uint8_t* out = target.address + int64_t(sourceTop + r - target.top) * target.rowBytes;
        WriteRow(line, sourceLeft, sourceBits, out, target, x0, x1, code, combine, table);
    };
    while (row < endRow) {
        uint8_t kind = stream[pos];
        if (kind == kPackedLiteralRow) {
            // Copied into the line even if the row is not wanted, because the next record may
            // repeat it or be coded against it.
            std::memcpy(line, stream + pos + 2, size_t(rowBytes));
            pos += 2 + uint32_t(rowBytes);
            emit(row++);
        } else if (kind == kPackedBlankRows) {
            // Cleared once for the whole group, so that a following row coded from above finds
            // zeros.
            std::memset(line, 0, size_t(rowBytes));
            row += stream[pos + 1];
            pos += 2;
        } else if (kind == kPackedRepeatedRows) {
            // The line already holds the repeated row, so nothing is decoded. The end row is
            // tested here because a group can extend past it.
            for (int n = stream[pos + 1]; n > 0 && row < endRow; --n) emit(row++);
            pos += 2;
        } else {
            uint32_t size = 2 * ((uint32_t(kind & 0x1F) << 8) | stream[pos + 1]);
            // Must run while the line still holds the previous row, which kCodingAbove decodes in
            // place.
            DecodeCodedRow((kind >> 5) & 3, stream + pos + 2, size, line, rowBytes / 4);
            pos += 2 + size;
            emit(row++);
        }
    }
    return true;
}
