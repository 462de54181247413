/*
 * Checks flood filling on small pictures by comparing the one-bit mask that comes back with the
 * expected one. Pictures written as text are packed into bits by FromText, filled through Fill and
 * unpacked by ToText, so a failure prints readable rows. The 4-bit, 8-bit and very large cases
 * build their pixel bytes directly and call FillFromSeed themselves. The last two tests cover
 * FillInteriorMask, which needs no seed and marks outlines together with what they enclose. Seeds
 * are written row first, then column.
 */
#include "graphics/seed_fill.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A one-bit picture from rows of '#' (black) and '.' (white).
struct Bits {
    // Width and height are in pixels; rowBytes is the distance in bytes from one row to the next,
    // padding included.
    int width, height, rowBytes;
    std::vector<uint8_t> bytes;
};

Bits FromText(const std::vector<std::string>& rows) {
    // Rows are padded to whole 16-bit words: 8 or 16 pixels take 2 bytes, 17 take 4. The picture
    // needs at least one row, and the other rows must be as long as the first.
    Bits b{int(rows[0].size()), int(rows.size()), int((rows[0].size() + 15) / 16 * 2), {}};
    b.bytes.assign(size_t(b.rowBytes) * b.height, 0);
    // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (rows[y][x] == '#') b.bytes[y * b.rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    return b;
}

// Stops at width, so padding bits at the end of a row do not reach the comparison.
std::vector<std::string> ToText(const std::vector<uint8_t>& bytes, int rowBytes, int width, int height) {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) row += (bytes[y * rowBytes + x / 8] & (0x80 >> (x % 8))) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> Fill(const std::vector<std::string>& picture, PortPoint seed) {
    Bits b = FromText(picture);
    // The mask starts empty, so every bit found later was set by the fill.
    std::vector<uint8_t> mask(b.bytes.size(), 0);
    SeedFillRows rows{b.bytes.data(), b.rowBytes, b.width, b.height, 1};
    // EXPECT rather than ASSERT, because gtest's fatal checks cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(FillFromSeed(rows, seed, mask.data(), b.rowBytes));
    return ToText(mask, b.rowBytes, b.width, b.height);
}

TEST(SeedFill, FillsTheAreaOfTheSeedThroughStraightNeighboursOnly) {
    std::vector<std::string> picture = {
        "..#.....",
        "..#.###.",
        "###.#.#.",
        "....###.",
        ".#......",
    };
    // The wall in column 2 and row 2 closes off a 2 × 2 corner; the white pixels below the wall
    // stay out.
    EXPECT_EQ(Fill(picture, PortPoint{0, 0}), (std::vector<std::string>{
        "##......",
        "##......",
        "........",
        "........",
        "........",
    }));
    EXPECT_EQ(Fill(picture, PortPoint{2, 5}), (std::vector<std::string>{
        "........",
        "........",
        ".....#..",
        "........",
        "........",
    }));
    // A black seed fills its black area: here the diagonal-free wall.
    EXPECT_EQ(Fill(picture, PortPoint{0, 2}), (std::vector<std::string>{
        "..#.....",
        "..#.....",
        "###.....",
        "........",
        "........",
    }));
}

TEST(SeedFill, FillsAroundTurnsBothWays) {
    std::vector<std::string> picture = {
        "..........",
        ".########.",
        ".#......#.",
        ".#.####.#.",
        ".#.#..#.#.",
        ".#.#.##.#.",
        ".#.#....#.",
        ".########.",
        "..........",
    };
    // The seed lies in the inner pocket. The only way out goes down to row 6, up column 7, left
    // along row 2 and down column 2, so the fill has to change vertical direction twice.
    auto mask = Fill(picture, PortPoint{4, 4});
    EXPECT_EQ(mask[4], "..#.##.#..");
    EXPECT_EQ(mask[5], "..#.#..#..");
    EXPECT_EQ(mask[6], "..#.####..");
    EXPECT_EQ(mask[2], "..######..");
    // Row 7 has white pixels at both ends; they would show here if the fill leaked through the
    // outer wall.
    EXPECT_EQ(mask[7], "..........");
    EXPECT_EQ(mask[0], "..........");
}

TEST(SeedFill, SeedOutsideLeavesTheMaskEmpty) {
    std::vector<std::string> picture = {"....", "...."};
    // One row above, one column past the right, one row below and left of the picture. Fill also
    // expects success for each: a seed outside is an empty result, not a failure.
    for (PortPoint p : {PortPoint{-1, 0}, PortPoint{0, 4}, PortPoint{2, 0}, PortPoint{0, -3}})
        EXPECT_EQ(Fill(picture, p), (std::vector<std::string>{"....", "...."}));
}

TEST(SeedFill, FourBitPictureFillsExactlyTheSeedsValue) {
    // 8 x 3 nibbles.
    std::vector<uint8_t> pixels = {
        0x33, 0x35, 0x33, 0x11,
        0x53, 0x35, 0x13, 0x33,
        0x33, 0x55, 0x33, 0x33,
    };
    std::vector<uint8_t> mask(3 * 2, 0);
    // The source rows are 4 bytes of two pixels each, high nibble on the left, while the mask
    // keeps one bit per pixel in 2-byte rows.
    SeedFillRows rows{pixels.data(), 4, 8, 3, 4};
    // The seed's value is 3. The 5s in columns 2 and 3 cut off the 3s on the right, which
    // therefore stay unmarked.
    ASSERT_TRUE(FillFromSeed(rows, PortPoint{0, 1}, mask.data(), 2));
    auto text = ToText(mask, 2, 8, 3);
    EXPECT_EQ(text, (std::vector<std::string>{"###.....", ".##.....", "##......"}));
}

TEST(SeedFill, EightBitPicture) {
    std::vector<uint8_t> pixels = {9, 9, 7, 9, 7, 9, 9, 9, 9};
    std::vector<uint8_t> mask(3, 0);
    SeedFillRows rows{pixels.data(), 3, 3, 3, 8};
    // The 9 at the top of column 1 is reached only by going round through the left column.
    ASSERT_TRUE(FillFromSeed(rows, PortPoint{2, 2}, mask.data(), 1));
    EXPECT_EQ(ToText(mask, 1, 3, 3), (std::vector<std::string>{"##.", "#.#", "###"}));
}

// Many narrow stripes below one white row put more than 8,000 spans on the
// stack at once; every stripe is filled to the bottom all the same.
TEST(SeedFill, AreasOfMoreThanEightThousandPendingSpansFillCompletely) {
    const int width = 20000, height = 6, rowBytes = width / 8;
    std::vector<uint8_t> pixels(size_t(rowBytes) * height, 0);
    // 0x55 leaves the even pixels white, so 10,000 separate one-pixel stripes hang below the white
    // first row.
    for (int y = 1; y < height; ++y)
        for (int i = 0; i < rowBytes; ++i) pixels[y * rowBytes + i] = 0x55;   // white every other pixel
    std::vector<uint8_t> mask(pixels.size(), 0);
    SeedFillRows rows{pixels.data(), rowBytes, width, height, 1};
    SeedFillReport report;
    ASSERT_TRUE(FillFromSeed(rows, PortPoint{0, 0}, mask.data(), rowBytes, &report));
    // Without this check the test could pass while never reaching the depth it is about.
    EXPECT_GT(report.mostSpansPending, 8000u);
    for (int i = 0; i < rowBytes; ++i) ASSERT_EQ(mask[i], 0xFF);
    for (int y = 1; y < height; ++y)
        for (int i = 0; i < rowBytes; ++i) ASSERT_EQ(mask[y * rowBytes + i], 0xAA) << "row " << y;
}

TEST(SeedFill, WholeCardSizedAreaFills) {
    const int width = 640, height = 480, rowBytes = 80;
    std::vector<uint8_t> pixels(size_t(rowBytes) * height, 0);
    std::vector<uint8_t> mask(pixels.size(), 0);
    SeedFillRows rows{pixels.data(), rowBytes, width, height, 1};
    // 640 pixels fill exactly 80 bytes, so there is no padding and every mask byte must be 0xFF.
    ASSERT_TRUE(FillFromSeed(rows, PortPoint{240, 320}, mask.data(), rowBytes));
    for (uint8_t m : mask) ASSERT_EQ(m, 0xFF);
}

TEST(SeedFill, InteriorOfAHollowSquareIsItsOutlineAndInside) {
    std::vector<std::string> picture = {
        "................",
        "..######........",
        "..#....#...#....",
        "..#....#..#.#...",
        "..######...#....",
        "................",
    };
    Bits b = FromText(picture);
    // Filled with a pattern to show that the call overwrites the whole mask, clearing bits outside
    // the shapes too.
    std::vector<uint8_t> out(b.bytes.size(), 0xAA);
    ASSERT_TRUE(FillInteriorMask(b.bytes.data(), b.rowBytes, out.data(), b.rowBytes, b.height, 1));
    // The diamond's outline touches only at corners, yet its centre counts as inside: the outside
    // does not pass through diagonal gaps.
    EXPECT_EQ(ToText(out, b.rowBytes, b.width, b.height), (std::vector<std::string>{
        "................",
        "..######........",
        "..######...#....",
        "..######..###...",
        "..######...#....",
        "................",
    }));
}

TEST(SeedFill, InteriorReachesTheEdgesOfTheRows) {
    // An outline touching every edge: the border added around the rows keeps
    // the outside connected.
    std::vector<std::string> picture(32, std::string(32, '.'));
    for (int i = 0; i < 32; ++i) picture[0][i] = picture[31][i] = picture[i][0] = picture[i][31] = '#';
    Bits b = FromText(picture);
    std::vector<uint8_t> out(b.bytes.size(), 0);
    ASSERT_TRUE(FillInteriorMask(b.bytes.data(), 4, out.data(), 4, 32, 2));
    for (uint8_t m : out) EXPECT_EQ(m, 0xFF);
}

}  // namespace
