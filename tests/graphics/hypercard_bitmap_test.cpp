/*
 * Feeds short hand-made byte streams, and reference pictures when their folder is there, to
 * DecodeHyperCardBitmap and compares the rows that come out. Most tests go through Decode, which
 * supplies a cleared output block of exactly the claimed size, so a row the decoder leaves alone
 * reads as white. In these one-bit rows 0 is white and 1 is black. The streams rely on a few codes
 * throughout: 0x81 makes a white row, 0x82 a black one, and 0xA0 plus a count repeats the code
 * after it.
 */
#include "graphics/hypercard_bitmap.h"

#include <gtest/gtest.h>
#include <sstream>
#include <vector>
#include "support/shared_testdata.h"

namespace {

struct Decoded {
    std::vector<uint8_t> rows;
    int32_t done;
};

Decoded Decode(const std::vector<uint8_t>& in, int rowBytes, int rowCount, HyperCardClip clip = {0, 0, -1}) {
    // A negative width stands for the whole row, so 4 row bytes become 32 bits.
    if (clip.widthBits < 0) clip.widthBits = int16_t(rowBytes * 8);
    Decoded d{std::vector<uint8_t>(size_t(rowBytes) * rowCount, 0), 0};
    d.done = DecodeHyperCardBitmap(in.data(), uint32_t(in.size()), int16_t(rowBytes), d.rows.data(),
                                   int16_t(rowBytes), uint32_t(d.rows.size()), int16_t(rowCount), clip);
    return d;
}

std::vector<uint8_t> Row(int rowBytes, uint8_t value) { return std::vector<uint8_t>(size_t(rowBytes), value); }

// Copies one output row, so that row r covers the bytes from r * rowBytes up to the next row.
std::vector<uint8_t> RowOf(const Decoded& d, int rowBytes, int row) {
    return std::vector<uint8_t>(d.rows.begin() + row * rowBytes, d.rows.begin() + (row + 1) * rowBytes);
}

// The bytes after a binary PBM header.
std::vector<uint8_t> PbmBits(const std::vector<uint8_t>& pbm) {
    // Three fields end the header: the magic, the width and the height. Comments and white space
    // between them do not count.
    size_t pos = 0;
    int fields = 0;
    while (pos < pbm.size() && fields < 3) {
        if (pbm[pos] == '#') {
            while (pos < pbm.size() && pbm[pos] != '\n') ++pos;
        } else if (isspace(pbm[pos])) {
            ++pos;
        } else {
            while (pos < pbm.size() && !isspace(pbm[pos])) ++pos;
            ++fields;
        }
    }
    ++pos;   // the single white space after the height
    return std::vector<uint8_t>(pbm.begin() + long(pos), pbm.end());
}

TEST(HyperCardBitmap, ReferenceCasesDecodeToTheirPictures) {
    auto folder = testdata::Folder("woba");
    auto lines = testdata::ReadLines(folder / "cases.tsv");
    if (lines.empty()) GTEST_SKIP() << "no reference data in " << folder;
    int cases = 0;
    // Starts at 1 because the first line holds the column titles.
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        std::istringstream fields(lines[i]);
        std::string name;
        int rowBytes, rowCount, skip, startWord, widthBits;
        fields >> name >> rowBytes >> rowCount >> skip >> startWord >> widthBits;
        SCOPED_TRACE(name);
        auto in = testdata::ReadBytes(folder / (name + ".bin"));
        auto expected = PbmBits(testdata::ReadBytes(folder / (name + ".pbm")));
        Decoded d = Decode(in, rowBytes, rowCount,
                           HyperCardClip{int16_t(skip), int16_t(startWord), int16_t(widthBits)});
        EXPECT_EQ(d.rows, expected);
        ++cases;
    }
    // A case list with nothing but its title line must fail, not pass without having compared a
    // picture.
    EXPECT_GT(cases, 0);
}

TEST(HyperCardBitmap, WhiteRowThenEndAdvancesOneRowAndStops) {
    // The 0x82 after the end code would make a black row, so a count of 1 and all-white rows prove
    // that decoding stopped at 0x87.
    Decoded d = Decode({0x81, 0x87, 0x82}, 4, 5);
    EXPECT_EQ(d.done, 1);
    EXPECT_EQ(d.rows, std::vector<uint8_t>(20, 0));
}

TEST(HyperCardBitmap, RepeatUsesOnlyTheLowThreeBitsOfItsClass) {
    // 0x82 and 0x8A differ only above the low three bits, which are 2 in both, so each gives three
    // black rows.
    for (uint8_t cls : {uint8_t(0x82), uint8_t(0x8A)}) {
        Decoded d = Decode({0xA3, cls}, 4, 4);
        EXPECT_EQ(d.done, 3);
        for (int r = 0; r < 3; ++r) EXPECT_EQ(RowOf(d, 4, r), Row(4, 0xFF));
        EXPECT_EQ(RowOf(d, 4, 3), Row(4, 0));
    }
}

TEST(HyperCardBitmap, StoredPatternsStartAsAlternatingGreys) {
    // 0x84 takes the stored pattern of its row, which nothing has replaced yet: 0xAA on row 0,
    // 0x55 on row 1.
    Decoded d = Decode({0x84, 0x84}, 4, 2);
    EXPECT_EQ(RowOf(d, 4, 0), Row(4, 0xAA));
    EXPECT_EQ(RowOf(d, 4, 1), Row(4, 0x55));
}

TEST(HyperCardBitmap, PatternOfRowNineComesBackOnRowsOfTheSameEntry) {
    // Nine white rows put the 0x83 pattern on row 9, which is entry 9 mod 8 = 1. Eight more white
    // rows put 0x84 on row 18, entry 2, which still holds its first grey.
    std::vector<uint8_t> in = {0xA9, 0x81, 0x83, 0xF0, 0xA8, 0x81, 0x84, 0x81, 0x81, 0x84};
    Decoded d = Decode(in, 4, 21);
    EXPECT_EQ(RowOf(d, 4, 9), Row(4, 0xF0));
    EXPECT_EQ(RowOf(d, 4, 18), Row(4, 0xAA));   // 0x84 on row 18: entry 2
    EXPECT_EQ(RowOf(d, 4, 17), Row(4, 0));
    // One white row fewer puts 0x84 on row 17, and 17 mod 8 is 1, so the 0xF0 stored by row 9
    // returns.
    Decoded e = Decode({0xA9, 0x81, 0x83, 0xF0, 0xA7, 0x81, 0x84}, 4, 18);
    EXPECT_EQ(RowOf(e, 4, 17), Row(4, 0xF0));
}

TEST(HyperCardBitmap, DataCodesOfDecoderOne) {
    // The low digit counts zero bytes and the high digit the data bytes after them: 0x23 is three
    // zeros, then two bytes, and 0x03 closes the row with three zeros.
    Decoded d = Decode({0x23, 0xFF, 0xEE, 0x03, 0x82}, 8, 2);
    EXPECT_EQ(RowOf(d, 8, 0), (std::vector<uint8_t>{0, 0, 0, 0xFF, 0xEE, 0, 0, 0}));
    EXPECT_EQ(RowOf(d, 8, 1), Row(8, 0xFF));
    // The long forms count in larger units: 0xE1 is 16 zero bytes and 0xC2 is 16 data bytes, one
    // full row each.
    std::vector<uint8_t> in = {0xE1, 0xC2};
    for (int i = 0; i < 16; ++i) in.push_back(uint8_t(i + 1));
    Decoded e = Decode(in, 16, 2);
    EXPECT_EQ(RowOf(e, 16, 0), Row(16, 0));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(e.rows[16 + i], i + 1);
}

TEST(HyperCardBitmap, CarryDecoderFillsFromTheFirstSetPixel) {
    // The rest of the row is a zero run too, which the carry fills as well.
    Decoded d = Decode({0x8C, 0x10, 0x80, 0x01}, 4, 1);
    EXPECT_EQ(d.rows, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    // The zero byte before the first set pixel stays white. The data byte 0x01 turns the carry on
    // at its last pixel, so the two bytes after it fill.
    Decoded e = Decode({0x8C, 0x01, 0x10, 0x01}, 4, 1);
    EXPECT_EQ(e.rows, (std::vector<uint8_t>{0x00, 0x01, 0xFF, 0xFF}));
}

TEST(HyperCardBitmap, CarryTablesFollowTheirRules) {
    // In table 1 each set bit switches the fill on or off for the pixels from there on: 0x81 turns
    // it on at the first pixel and off at the last, giving 0xFE.
    EXPECT_EQ(CarryTable1[0x80], 0xFF);
    EXPECT_EQ(CarryTable1[0x01], 0x01);
    EXPECT_EQ(CarryTable1[0x81], 0xFE);
    // In table 2 a set bit reappears at every second pixel to its right, so 0x80 gives 0xAA.
    EXPECT_EQ(CarryTable2[0x80], 0xAA);
    EXPECT_EQ(CarryTable2[0x40], 0x55);
    EXPECT_EQ(CarryTable2[0x00], 0x00);
}

TEST(HyperCardBitmap, SkippedRowsAreNotWritten) {
    Decoded d = Decode({0x82, 0x82, 0x82}, 4, 3, HyperCardClip{2, 0, 32});
    // With two rows skipped, the third source row lands in output row 0, and nothing is left for
    // row 1.
    EXPECT_EQ(RowOf(d, 4, 0), Row(4, 0xFF));
    EXPECT_EQ(RowOf(d, 4, 1), Row(4, 0));
}

TEST(HyperCardBitmap, StartWordAndWidthSelectTheWrittenColumns) {
    std::vector<uint8_t> in = {0x80, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Start word 1 is byte 4 and 32 bits are four bytes, so 5 to 8 are copied, to the front of the
    // output row.
    Decoded d = Decode(in, 12, 1, HyperCardClip{0, 1, 32});
    EXPECT_EQ(d.rows, (std::vector<uint8_t>{5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(HyperCardBitmap, RepeatStopsWhenTheRowCountIsUsedUp) {
    // 0xBF asks for 31 repeats, but only five rows are wanted.
    Decoded d = Decode({0xBF, 0x82}, 4, 5);
    EXPECT_EQ(d.done, 5);
    EXPECT_EQ(d.rows, std::vector<uint8_t>(20, 0xFF));
}

// Streams cut short or with counts past the rows end without reading or
// writing outside their blocks (the sanitizers watch the exact sizes).
TEST(HyperCardBitmap, DamagedStreamsStayInsideTheirBlocks) {
    const std::vector<std::vector<uint8_t>> streams = {
        {0x80, 1, 2},              // raw row cut short
        {0xA5, 0x80, 1, 2, 3, 4},  // repeated raw rows running out
        {0x83},                    // pattern row without its byte
        {0xFF, 0xFF, 0xDF},        // zero and data runs far past the row
        {0x8C, 0xF0, 0x80},        // carry data past the end
        {0xA3},                    // repeat without its class
        {0xA3, 0x05},              // repeat of a data byte
    };
    for (const auto& s : streams) {
        std::vector<uint8_t> in(s);
        std::vector<uint8_t> out(7, 0);   // smaller than the rows claim
        // Four rows of 8 bytes would need 32 bytes, while the block has 7, so the output size has
        // to limit writing as well.
        int32_t done = DecodeHyperCardBitmap(in.data(), uint32_t(in.size()), 8, out.data(), 8,
                                             uint32_t(out.size()), 4, HyperCardClip{0, 0, 64});
        EXPECT_GE(done, 0);
        EXPECT_LE(done, 4);
    }
    std::vector<uint8_t> out(4, 0);
    // Missing input is told apart from a damaged stream: it returns -1, not a row count.
    EXPECT_EQ(DecodeHyperCardBitmap(nullptr, 0, 0, out.data(), 4, 4, 1, HyperCardClip{0, 0, 32}), -1);
}

}  // namespace
