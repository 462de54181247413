/*
 * Packs pixel rows into streams of row records and unpacks them again, to check the record format,
 * the trimmed rectangle and the refusal of bad streams. Pack narrows the rectangle to the pixels
 * that are not white, and Unpack needs that rectangle to know the packed row length and the place
 * of the rows. Some tests pin exact bytes, others use random pictures from fixed seeds, so a
 * failure can be repeated. A zero pixel counts as white, so what the stream leaves out must come
 * back as zeros.
 */
#include "graphics/packed_rows.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

struct Picture {
    int bits;
    int rowBytes;
    int rows;
    std::vector<uint8_t> bytes;
    uint8_t* row(int r) { return bytes.data() + size_t(r) * rowBytes; }
};

Picture Blank(int bits, int rowBytes, int rows) {
    return Picture{bits, rowBytes, rows, std::vector<uint8_t>(size_t(rowBytes) * rows, 0)};
}

struct Packed {
    std::vector<uint8_t> stream;
    PortRect rect;
};

// Packs the whole picture, with left as the x coordinate of its first pixel. PackPixelRows trims
// the rectangle in place and returns the stream's length, to which the worst-case buffer is then
// cut; a white picture gives length 0.
Packed Pack(Picture& p, int16_t left = 0) {
    Packed out{std::vector<uint8_t>(PackedRowsBound(p.rowBytes, p.rows), 0xEE), {0, left, int16_t(p.rows), 0}};
    out.rect.right = int16_t(left + p.rowBytes * 8 / p.bits);
    uint32_t size = PackPixelRows(p.bytes.data(), out.stream.data(), int16_t(p.rowBytes), p.bits, &out.rect);
    out.stream.resize(size);
    return out;
}

int ModeOfBits(int bits) { return bits == 1 ? 0 : bits == 8 ? 1 : 3; }

// Unpacks a stream into a white picture of the original geometry.
Picture Unpack(const Packed& packed, int bits, int rowBytes, int rows) {
    Picture out = Blank(bits, rowBytes, rows);
    int mode = ModeOfBits(bits), align = PackedModeAlignment(mode);
    // The stream holds whole aligned units, not the trimmed width, so left is rounded down and
    // right up. With 4-bit pixels and an alignment of 16, 35 to 40 becomes 32 to 48, which is 8
    // bytes a row. With any other row length the records would not fit.
    int32_t left = packed.rect.left / align * align;
    int32_t right = (packed.rect.right + align - 1) / align * align;
    int32_t packedBytes = (right - left) * bits / 8;
    PixelRowTarget target{out.bytes.data(), rowBytes, 0, 0, rows, bits};
    // mode * 5 is mode * 4 + mode: the source mode sits above the target mode, and here both are
    // the same.
    EXPECT_TRUE(UnpackPixelRows(packed.stream.data(), uint32_t(packed.stream.size()), packedBytes,
                                RectHeight(packed.rect), bits, packed.rect.top, left, target, mode * 5, nullptr));
    return out;
}

TEST(PackedRows, AllWhitePacksToNothing) {
    Picture p = Blank(1, 84, 40);
    Packed packed = Pack(p);
    EXPECT_TRUE(packed.stream.empty());
    EXPECT_TRUE(EqualPortRects(packed.rect, PortRect{0, 0, 0, 0}));
}

TEST(PackedRows, ThreeHundredEqualRowsAreOneRowAndTwoRepeats) {
    Picture p = Blank(1, 8, 300);
    // The first row is stored and the other 299 repeat it. A repeat count is one byte, so they
    // split into 255 and 44.
    for (int r = 0; r < 300; ++r) p.row(r)[2] = 0x3C, p.row(r)[5] = 0x81;
    Packed packed = Pack(p);
    ASSERT_GE(packed.stream.size(), 6u);
    size_t n = packed.stream.size();
    // the padding to a multiple of 4 follows the two repeats
    size_t end = n;
    while (end > 0 && packed.stream[end - 1] == 0) --end;
    ASSERT_GE(end, 4u);
    EXPECT_EQ(packed.stream[end - 4], kPackedRepeatedRows);
    EXPECT_EQ(packed.stream[end - 3], 255);
    EXPECT_EQ(packed.stream[end - 2], kPackedRepeatedRows);
    EXPECT_EQ(packed.stream[end - 1], 44);
    uint8_t first = packed.stream[0];
    EXPECT_TRUE(first == kPackedLiteralRow || (first & kPackedCodedRow));
    EXPECT_EQ(n % 4, 0u);
    EXPECT_TRUE(CheckPackedRows(packed.stream.data(), 8, 300, uint32_t(n)));
}

TEST(PackedRows, RowWhoseCodingIsAsLongAsItselfIsStoredLiterally) {
    // Longs X, 0, Y: every coding needs two pairs and two longs, 12 bytes.
    Picture p = Blank(8, 16, 1);
    // The runs (0, 1, X) and (1, 2, Y Z) take 2 + 4 + 2 + 8 = 16 bytes, no less than the row
    // itself, and a tie goes to the literal.
    uint8_t row[16] = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 9, 9, 9};
    std::copy(row, row + 16, p.row(0));
    // Keep the margins: the last long is the one that makes the right edge.
    Packed packed = Pack(p);
    EXPECT_EQ(RectWidth(packed.rect), 16);
    ASSERT_EQ(packed.stream.size(), 20u);   // 2 + 16 + padding
    EXPECT_EQ(packed.stream[0], kPackedLiteralRow);
    EXPECT_EQ(packed.stream[1], 0);

    Picture q = Blank(8, 12, 1);
    uint8_t row2[12] = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8};
    std::copy(row2, row2 + 12, q.row(0));
    Packed packed2 = Pack(q);
    // 8-byte steps keep the 12 bytes; codings give 12 bytes: literal.
    ASSERT_GE(packed2.stream.size(), 14u);
    EXPECT_EQ(packed2.stream[0], kPackedLiteralRow);
}

TEST(PackedRows, CodedRowKnownBytes) {
    // A one-bit row of four longs with one set long: coding 0, pair (2, 1).
    Picture p = Blank(1, 16, 1);
    p.row(0)[0] = 0x80;   // keep the left edge
    p.row(0)[12] = 0x01;  // and the right one
    p.row(0)[8] = 0xFF;
    Packed packed = Pack(p);
    // Longs: L0 = 80000000, L1 = 0, L2 = FF000000, L3 = 00000001... coding 0:
    // (0,1,L0) (1,2,L2 L3) = 2+4+2+8 = 16 = row: literal. Coding 2 the same.
    EXPECT_EQ(packed.stream[0], kPackedLiteralRow);

    // Six white longs between the two set ones cost only a skip count, so the coding beats the 32
    // bytes of the row.
    Picture s = Blank(1, 32, 1);
    s.row(0)[0] = 0x80;
    s.row(0)[31] = 0x01;
    Packed sparse = Pack(s);
    // (0,1,L0) (6,1,L7) = 12 bytes of run data, 6 words, coding 0.
    std::vector<uint8_t> expected = {0x80, 6, 0, 1, 0x80, 0, 0, 0, 6, 1, 0, 0, 0, 1, 0, 0};
    // 0x80 is a coded row with coding 0, and 6 is the length of its runs in 16-bit words. Each
    // pair gives the longs to skip since the last run, then the longs that follow. Two zeros pad
    // the 2 + 12 bytes to 16.
    EXPECT_EQ(sparse.stream, expected);
    EXPECT_TRUE(EqualPortRects(sparse.rect, PortRect{0, 0, 1, 256}));
}

TEST(PackedRows, TrimmingMovesTheRectangleToThePixels) {
    Picture p = Blank(1, 8, 10);
    p.row(3)[5] = 0x80;   // pixel 40 of row 3
    Packed packed = Pack(p);
    // The order is top, left, bottom, right, the last two exclusive. One-bit rows are trimmed to
    // the pixel on both sides.
    EXPECT_TRUE(EqualPortRects(packed.rect, PortRect{3, 40, 4, 41}));
    Picture q = Blank(4, 32, 2);
    // Byte 17 holds pixels 34 and 35, in the long of pixels 32 to 39. The right edge goes to that
    // long's end, 40, while the left edge is exact; the starting left of 16 is added to both.
    q.row(1)[17] = 0x0F;  // pixel 35
    Packed packed4 = Pack(q, 16);
    EXPECT_EQ(packed4.rect.left, 16 + 35);
    EXPECT_EQ(packed4.rect.right, 16 + 40);   // the edge long counts, not the pixel
    EXPECT_EQ(packed4.rect.top, 1);
}

TEST(PackedRows, WithoutDestinationOnlyTheRectangleIsComputed) {
    Picture p = Blank(8, 16, 4);
    p.row(2)[3] = 7;
    PortRect rect{0, 0, 4, 16};
    // With no destination the result is 1 for a picture that is not white; it is no stream length,
    // which would be a multiple of 4.
    EXPECT_EQ(PackPixelRows(p.bytes.data(), nullptr, 16, 8, &rect), 1u);
    EXPECT_TRUE(EqualPortRects(rect, PortRect{2, 3, 3, 4}));
}

// Pictures with the features the codings look for: blank rows, repeats,
// shifted copies, sparse rows wider than 256 longs.
Picture RandomPicture(std::mt19937& rng, int bits) {
    // 8 to 1280 bytes, so up to 320 longs: more than a one-byte skip or run count can hold. Even
    // at one bit a pixel the width is 10240, which fits the 16-bit rectangle.
    int rowBytes = 8 * int(1 + rng() % 160);
    int rows = int(1 + rng() % 60);
    Picture p = Blank(bits, rowBytes, rows);
    for (int r = 0; r < rows; ++r) {
        switch (rng() % 6) {
        case 0: break;   // blank
        case 1:
            if (r > 0) std::copy(p.row(r - 1), p.row(r - 1) + rowBytes, p.row(r));
            break;
        case 2:
            for (int i = 0; i < rowBytes; ++i) p.row(r)[i] = uint8_t(rng());
            break;
        case 3:
            for (int i = 0; i < rowBytes; ++i) p.row(r)[i] = (i / 4) % 2 ? 0x5A : 0xC3;
            break;
        case 4:
            // The low bit is forced on so that the byte is not zero, which would leave the row
            // blank.
            p.row(r)[rng() % rowBytes] = uint8_t(rng() | 1);
            break;
        default:
            if (r > 0) {
                std::copy(p.row(r - 1), p.row(r - 1) + rowBytes, p.row(r));
                p.row(r)[rng() % rowBytes] ^= uint8_t(rng() | 1);
            }
            break;
        }
    }
    return p;
}

TEST(PackedRows, RandomPicturesRoundTrip) {
    std::mt19937 rng(1234);
    for (int i = 0; i < 300; ++i) {
        int bits = (int[]){1, 4, 8}[i % 3];
        Picture p = RandomPicture(rng, bits);
        SCOPED_TRACE(::testing::Message() << "picture " << i << " bits " << bits);
        Packed packed = Pack(p);
        // Only an all-white picture may pack to nothing.
        if (packed.stream.empty()) {
            EXPECT_EQ(p.bytes, Blank(bits, p.rowBytes, p.rows).bytes);
            continue;
        }
        EXPECT_EQ(packed.stream.size() % 4, 0u);
        EXPECT_LE(packed.stream.size(), PackedRowsBound(p.rowBytes, p.rows));
        Picture back = Unpack(packed, bits, p.rowBytes, p.rows);
        ASSERT_EQ(back.bytes, p.bytes);
    }
}

TEST(PackedRows, PackingInPlaceAheadOfTheRows) {
    std::mt19937 rng(99);
    for (int i = 0; i < 40; ++i) {
        Picture p = RandomPicture(rng, 1);
        Packed reference = Pack(p);
        // Packing writes from the front of the block while it reads rows from gap onwards. A
        // literal record is two bytes longer than its row, so without enough gap the writing would
        // catch up with rows not yet read and spoil them. Equality with the separately packed
        // stream shows that this did not happen.
        uint32_t gap = PackedRowsGap(p.rowBytes, p.rows);
        std::vector<uint8_t> block(gap + p.bytes.size() + 8, 0);
        std::copy(p.bytes.begin(), p.bytes.end(), block.begin() + gap);
        PortRect rect{0, 0, int16_t(p.rows), int16_t(p.rowBytes * 8)};
        uint32_t size = PackPixelRows(block.data() + gap, block.data(), int16_t(p.rowBytes), 1, &rect);
        ASSERT_EQ(size, reference.stream.size());
        EXPECT_TRUE(std::equal(reference.stream.begin(), reference.stream.end(), block.begin()));
    }
}

TEST(PackedRows, BandsDecodeLikeTheWholePicture) {
    std::mt19937 rng(7);
    for (int i = 0; i < 60; ++i) {
        Picture p = RandomPicture(rng, 8);
        Packed packed = Pack(p);
        if (packed.stream.empty()) continue;
        Picture whole = Unpack(packed, 8, p.rowBytes, p.rows);
        int top = int(rng() % p.rows), count = int(1 + rng() % (p.rows - top));
        Picture band = Blank(8, p.rowBytes, count);
        int32_t left = packed.rect.left / 8 * 8;
        int32_t right = (packed.rect.right + 7) / 8 * 8;
        // The third field is the target's first row in picture coordinates. Records above the band
        // still matter, because a repeat takes its pixels from the row before it.
        PixelRowTarget target{band.bytes.data(), p.rowBytes, top, 0, count, 8};
        ASSERT_TRUE(UnpackPixelRows(packed.stream.data(), uint32_t(packed.stream.size()), right - left,
                                    RectHeight(packed.rect), 8, packed.rect.top, left, target, 5, nullptr));
        EXPECT_TRUE(std::equal(band.bytes.begin(), band.bytes.end(), whole.bytes.begin() + top * p.rowBytes));
    }
}

TEST(PackedRows, TruncatedOrOverrunningStreamsAreRefused) {
    std::mt19937 rng(5);
    for (int i = 0; i < 60; ++i) {
        Picture p = RandomPicture(rng, 4);
        Packed packed = Pack(p);
        if (packed.stream.empty()) continue;
        // 4-bit rows are packed in units of 16 pixels, and two pixels share a byte.
        int32_t packedBytes = ((packed.rect.right + 15) / 16 * 16 - packed.rect.left / 16 * 16) / 2;
        int rows = RectHeight(packed.rect);
        ASSERT_TRUE(CheckPackedRows(packed.stream.data(), packedBytes, rows, uint32_t(packed.stream.size())));
        // Drop the padding and then one byte more: the last record is incomplete.
        size_t end = packed.stream.size();
        while (end > 0 && packed.stream[end - 1] == 0) --end;
        if (end < 2) continue;
        EXPECT_FALSE(CheckPackedRows(packed.stream.data(), packedBytes, rows, uint32_t(end - 1)));
        EXPECT_FALSE(CheckPackedRows(packed.stream.data(), packedBytes, rows + 1, uint32_t(packed.stream.size())))
            << "one row more than the stream holds";
    }
    // A coded row whose pairs reach past the row: 2 longs, pair (1, 2).
    std::vector<uint8_t> over = {0x80, 5, 1, 2, 1, 1, 1, 1, 2, 2, 2, 2};
    // The pair skips one long and sets two, reaching a third long in a row of two. The length of 5
    // words does match the 10 bytes, so the reach alone is wrong.
    EXPECT_FALSE(CheckPackedRows(over.data(), 8, 1, uint32_t(over.size())));
    // Pairs that do not use up the row's length exactly.
    std::vector<uint8_t> ragged = {0x80, 2, 0, 1, 1, 1, 1, 1};
    // A length of 2 words is 4 bytes, but the pair and its long take 6.
    EXPECT_FALSE(CheckPackedRows(ragged.data(), 8, 1, uint32_t(ragged.size())));
    // The same run with the right length of 3 words. No pair covers the row's second long, which
    // is allowed and means white. The last two bytes lie outside the size of 8 passed below.
    std::vector<uint8_t> fine = {0x80, 3, 0, 1, 1, 1, 1, 1, 0, 0};
    EXPECT_TRUE(CheckPackedRows(fine.data(), 8, 1, 8));
    // An unknown record and an empty group.
    std::vector<uint8_t> unknown = {0x05, 0x00};
    EXPECT_FALSE(CheckPackedRows(unknown.data(), 8, 1, 2));
    std::vector<uint8_t> empty = {0x01, 0x00};
    EXPECT_FALSE(CheckPackedRows(empty.data(), 8, 1, 2));
    // A refused stream leaves the target as it was.
    std::vector<uint8_t> out(8, 0x77);
    PixelRowTarget target{out.data(), 8, 0, 0, 1, 8};
    EXPECT_FALSE(UnpackPixelRows(over.data(), uint32_t(over.size()), 8, 1, 8, 0, 0, target, 5, nullptr));
    EXPECT_EQ(out, std::vector<uint8_t>(8, 0x77));
}

TEST(PackedRows, OneBitUnpacksIntoEightBitsAsWhiteAndBlack) {
    Picture p = Blank(1, 4, 1);
    // 0xA0 is 1010 0000, so pixels 0 and 2 are black, and the last bit of byte 3 is pixel 31. Each
    // becomes a byte of 255.
    p.row(0)[0] = 0xA0;
    p.row(0)[3] = 0x01;
    Packed packed = Pack(p);
    std::vector<uint8_t> out(32, 0);
    PixelRowTarget target{out.data(), 32, 0, 0, 1, 8};
    ASSERT_TRUE(UnpackPixelRows(packed.stream.data(), uint32_t(packed.stream.size()), 4, 1, 1, 0, 0, target,
                                0 * 4 + 1, nullptr));
    std::vector<uint8_t> expected(32, 0);
    expected[0] = expected[2] = expected[31] = 255;
    EXPECT_EQ(out, expected);
}

TEST(PackedRows, CombinationsOrAndClear) {
    Picture p = Blank(1, 4, 1);
    p.row(0)[0] = 0xF0;
    p.row(0)[3] = 0x01;
    Packed packed = Pack(p);
    std::vector<uint8_t> out = {0x0F, 0x11, 0, 0x03};
    PixelRowTarget target{out.data(), 4, 0, 0, 1, 1};
    // The combination is added to the modes as a multiple of 16; both modes are 0 here. Or gives
    // 0F | F0 = FF and 03 | 01 = 03, and 0x11 stays because the source is white there.
    ASSERT_TRUE(UnpackPixelRows(packed.stream.data(), uint32_t(packed.stream.size()), 4, 1, 1, 0, 0, target,
                                16 * kUnpackOr, nullptr));
    EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0x11, 0, 0x03}));
    // Starts from the result of the or. Clear takes away the bits set in the source: FF becomes 0F
    // and 03 becomes 02.
    ASSERT_TRUE(UnpackPixelRows(packed.stream.data(), uint32_t(packed.stream.size()), 4, 1, 1, 0, 0, target,
                                16 * kUnpackClear, nullptr));
    EXPECT_EQ(out, (std::vector<uint8_t>{0x0F, 0x11, 0, 0x02}));
}

}  // namespace
