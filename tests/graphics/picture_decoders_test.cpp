/*
 * Checks the BMP and PCX readers and the run decoders under them. The shared cases pair each
 * picture file with an .expected file: ReadExpected reads the wanted outcome, Decode picks the
 * reader by extension, and the two are compared. The other tests feed short hand-made streams to
 * the run decoders, or headers from Bmp to the BMP reader, to reach edge cases such as overlong
 * runs and oversized pictures.
 */
#include "graphics/picture_decoders.h"

#include <gtest/gtest.h>
#include <sstream>
#include <vector>
#include "support/shared_testdata.h"

namespace {

namespace fs = std::filesystem;

struct Expected {
    bool refused = false;
    int error = 0;
    int width = 0, height = 0, depth = 0;
    std::vector<std::vector<std::string>> pixels;
};

Expected ReadExpected(const fs::path& path) {
    Expected e;
    auto lines = testdata::ReadLines(path);
    std::istringstream first(lines.at(0));
    std::string word;
    first >> word;
    if (word == "error") {
        e.refused = true;
        first >> e.error;
        return e;
    }
    e.width = std::stoi(word);
    first >> e.height >> e.depth;
    for (size_t i = 1; i <= size_t(e.height); ++i) {
        std::istringstream row(lines.at(i));
        std::vector<std::string> values;
        for (std::string v; row >> v;) values.push_back(v);
        e.pixels.push_back(values);
    }
    return e;
}

int32_t Decode(const fs::path& path, SourcePicture* picture) {
    auto bytes = testdata::ReadBytes(path);
    MemorySource source(bytes.data(), uint32_t(bytes.size()));
    std::string ext = path.extension().string();
    for (char& c : ext) c = char(tolower(c));
    if (ext == ".bmp") return ReadBmpPicture(source, picture);
    // Anything but .bmp lands here, so the caller has to drop other files first.
    return ReadPcxPicture(source, picture);
}

// Every shared case that reaches a reader: the refused ones refuse with
// their error, the others give the picture's size, and one-bit pictures
// their pixels (1 white in the source rows, as the files store them).
TEST(PictureDecoders, SharedCasesDecodeOrRefuse) {
    auto folder = testdata::Folder("pictures");
    if (!fs::exists(folder)) GTEST_SKIP() << "no reference data in " << folder;
    int cases = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        fs::path p = entry.path();
        std::string ext = p.extension().string();
        for (char& c : ext) c = char(tolower(c));
        if (ext != ".bmp" && ext != ".pcx" && ext != ".pcc") continue;
        SCOPED_TRACE(p.filename().string());
        fs::path expectedPath = p;
        expectedPath.replace_extension(".expected");
        Expected e = ReadExpected(expectedPath);
        SourcePicture picture;
        int32_t error = Decode(p, &picture);
        ++cases;
        if (e.refused) {
            EXPECT_EQ(error, e.error);
            continue;
        }
        ASSERT_EQ(error, 0);
        EXPECT_EQ(RectWidth(picture.rect), e.width);
        EXPECT_EQ(RectHeight(picture.rect), e.height);
        // Pixels are compared only when both the file and the decoded picture have one bit a
        // pixel.
        if (e.depth != 1 || picture.bitsPerPixel != 1) continue;
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x) {
                // The top bit is the leftmost pixel: x = 10 is byte 1, shifted by 5. The expected
                // files use the opposite sense, hence 1 - bit.
                int bit = (picture.rows.get()[y * picture.rowBytes + x / 8] >> (7 - x % 8)) & 1;
                EXPECT_EQ(std::to_string(1 - bit), e.pixels[y][x]) << "at " << x << "," << y;
            }
    }
    // Keeps an almost empty folder from passing as a success.
    EXPECT_GT(cases, 30);
}

TEST(PictureDecoders, Rle8RunsEndsAndDeltas) {
    std::vector<uint8_t> rows(16, 0x11);
    // (3, 0x22), end of row, a delta of 1 right and 1 down, (2, 0x33), end.
    std::vector<uint8_t> in = {3, 0x22, 0, 0, 0, 2, 1, 1, 2, 0x33, 0, 1, 5, 5};
    // In rows of 4 bytes the run fills 0 to 2, the end of row moves to 4, and the delta moves to
    // row 2, column 1, which is byte 9. Skipped bytes keep their 0x11, and the bytes after the end
    // code are ignored.
    EXPECT_TRUE(DecodeRle8(in.data(), uint32_t(in.size()), rows.data(), 16, 4));
    EXPECT_EQ(rows, (std::vector<uint8_t>{0x22, 0x22, 0x22, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x33, 0x33, 0x11,
                                          0x11, 0x11, 0x11, 0x11}));
    // A literal of three bytes and its pad byte.
    std::vector<uint8_t> lit = {0, 3, 7, 8, 9, 0, 0, 1};
    std::vector<uint8_t> out(4, 0);
    // If the pad byte were not skipped, it would pair with the next zero and read as an end of
    // row.
    EXPECT_TRUE(DecodeRle8(lit.data(), uint32_t(lit.size()), out.data(), 4, 4));
    EXPECT_EQ(out, (std::vector<uint8_t>{7, 8, 9, 0}));
}

TEST(PictureDecoders, Rle4WritesWholeBytes) {
    // The count is in pixels: 5 of them need 3 bytes, and the last byte is written whole, with a
    // sixth pixel in its low half.
    std::vector<uint8_t> in = {5, 0x12, 0, 1};
    std::vector<uint8_t> out(4, 0);
    EXPECT_TRUE(DecodeRle4(in.data(), uint32_t(in.size()), out.data(), 4, 4));
    EXPECT_EQ(out, (std::vector<uint8_t>{0x12, 0x12, 0x12, 0}));
}

TEST(PictureDecoders, RunsPastTheRowsStayInTheBlock) {
    // A run, a delta and a literal of 255 each go far beyond the 10-byte block. The last call
    // stops after 3 bytes, in the middle of a pair.
    std::vector<uint8_t> in = {255, 1, 255, 2, 0, 2, 255, 255, 0, 255};
    for (int i = 0; i < 255; ++i) in.push_back(uint8_t(i));
    std::vector<uint8_t> out(10, 0);
    EXPECT_FALSE(DecodeRle8(in.data(), uint32_t(in.size()), out.data(), uint32_t(out.size()), 4));
    EXPECT_FALSE(DecodeRle4(in.data(), uint32_t(in.size()), out.data(), uint32_t(out.size()), 4));
    EXPECT_FALSE(DecodeRle8(in.data(), 3, out.data(), uint32_t(out.size()), 4));
}

TEST(PictureDecoders, PcxRuns) {
    // C3 repeats 55 three times, 41 stands for itself, and C0 is a run of none that still uses up
    // its 99. C5 has both top bits set, so it can only be stored behind a count, here C1. The
    // result is the number of input bytes read.
    std::vector<uint8_t> in = {0xC3, 0x55, 0x41, 0xC0, 0x99, 0xC1, 0xC5};
    std::vector<uint8_t> out(5, 0);
    EXPECT_EQ(DecodePcxRuns(in.data(), uint32_t(in.size()), out.data(), 5), 7u);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x55, 0x55, 0x55, 0x41, 0xC5}));
    // FF asks for 63 bytes but only 3 fit. The run is cut there, and 0x02 is left unread.
    std::vector<uint8_t> longRun = {0xFF, 0x01, 0x02};
    std::vector<uint8_t> small(3, 0);
    EXPECT_EQ(DecodePcxRuns(longRun.data(), 3, small.data(), 3), 2u);
    EXPECT_EQ(small, (std::vector<uint8_t>{1, 1, 1}));
}

// BMP headers built here: sizes are not cut to 16 bits, and a negative
// height is a top-down picture.
std::vector<uint8_t> Bmp(int32_t width, int32_t height, int bits, const std::vector<uint8_t>& pixels,
                         uint32_t colours = 2) {
    std::vector<uint8_t> b(54 + 4 * colours, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    // Taken before the pixels are added, so the size is the offset at which they start: 54 + 8 =
    // 62 with two colours.
    put32(10, uint32_t(b.size()));
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    b[26] = 1;
    b[28] = uint8_t(bits);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

TEST(PictureDecoders, NegativeHeightIsATopDownPicture) {
    // Two rows, each padded to 4 bytes. A height of -2 keeps them in this order, while a height of
    // 2 puts the second one, 0x40, on top.
    std::vector<uint8_t> pixels = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
    auto bytes = Bmp(2, -2, 1, pixels);
    MemorySource source(bytes.data(), uint32_t(bytes.size()));
    SourcePicture picture;
    ASSERT_EQ(ReadBmpPicture(source, &picture), 0);
    EXPECT_TRUE(EqualPortRects(picture.rect, PortRect{0, 0, 2, 2}));
    EXPECT_EQ(picture.rows.get()[0], 0x80);
    EXPECT_EQ(picture.rows.get()[4], 0x40);
    auto up = Bmp(2, 2, 1, pixels);
    MemorySource upSource(up.data(), uint32_t(up.size()));
    SourcePicture bottomUp;
    ASSERT_EQ(ReadBmpPicture(upSource, &bottomUp), 0);
    EXPECT_EQ(bottomUp.rows.get()[0], 0x40);
}

TEST(PictureDecoders, WidthsBeyondSixteenBitsAreRefusedNotCut) {
    // 65537 would read as 1 when cut to 16 bits.
    auto bytes = Bmp(65537, 1, 1, std::vector<uint8_t>(8196, 0));
    // A row of 65537 one-bit pixels takes 8196 bytes, so the data is complete and only the width
    // can be the reason to refuse.
    MemorySource source(bytes.data(), uint32_t(bytes.size()));
    SourcePicture picture;
    EXPECT_EQ(ReadBmpPicture(source, &picture), kErrImportFormat);
    // Cut to 16 bits the height would be 2, and the 8 bytes given are just enough for two rows.
    auto tall = Bmp(1, 65536 + 2, 1, std::vector<uint8_t>(8, 0));
    MemorySource tallSource(tall.data(), uint32_t(tall.size()));
    EXPECT_EQ(ReadBmpPicture(tallSource, &picture), kErrImportFormat);
    // 4000 rows of 12000 bytes would be 48 million bytes, against 16 present.
    auto hollow = Bmp(4000, 4000, 24, std::vector<uint8_t>(16, 0));   // promises far more than it holds
    MemorySource hollowSource(hollow.data(), uint32_t(hollow.size()));
    EXPECT_EQ(ReadBmpPicture(hollowSource, &picture), kErrImportFormat);
}

}  // namespace
