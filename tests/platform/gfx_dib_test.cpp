// Device-independent bitmaps: round trips at every depth, both row orders,
// colour tables and palette-index tables, and drawing DIBs onto DCs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/platform/gfx_test_support.h"

namespace {

using gfxtest::MemDC;

// A header with room for a 256-entry table.
struct Dib {
    win::BITMAPINFOHEADER header{};
    win::RGBQUAD table[256]{};
    // The cast works because header is the first member and the table follows it directly, which
    // is the layout of a BITMAPINFO. A member placed before or between them would shift what the
    // calls read and write.
    win::BITMAPINFO* info() { return reinterpret_cast<win::BITMAPINFO*>(this); }
};

// A negative h describes top-down rows. The image size, the colour count and the whole table stay
// zero, so a caller that draws at 8 bits or fewer has to fill the table first.
Dib MakeHeader(int w, int h, int bpp) {
    Dib d;
    d.header.biSize = sizeof(win::BITMAPINFOHEADER);
    d.header.biWidth = w;
    d.header.biHeight = h;
    d.header.biPlanes = 1;
    d.header.biBitCount = win::WORD(bpp);
    d.header.biCompression = win::BI_RGB;
    return d;
}

// DIB rows are padded to whole 32-bit words. 13 pixels at 24 bits are 312 bits; adding 31 and
// dividing by 32 gives 10 words, so 40 bytes for 39 bytes of pixels.
size_t RowBytes(int w, int bpp) { return ((size_t(w) * size_t(bpp) + 31) / 32) * 4; }

// Pixel i of the test pictures: an index into the depth's table, or a colour.
unsigned IndexAt(int x, int y, int bpp) { return unsigned(x * 7 + y * 3) % (bpp >= 8 ? 256u : (1u << bpp)); }

// The row counts in memory order, not picture order. Depths up to 8 bits store v and the others
// store c. The 1-bit and 4-bit cases only OR bits in, so the buffer must start zeroed.
void PutIndex(std::vector<uint8_t>& bits, size_t rowBytes, int x, int row, int bpp, unsigned v, win::COLORREF c) {
    uint8_t* r = bits.data() + size_t(row) * rowBytes;
    switch (bpp) {
        // The leftmost pixel is the highest bit: x = 9 lands in byte 1 under the mask 0x40.
        case 1: if (v) r[x >> 3] |= uint8_t(0x80 >> (x & 7)); break;
        // Even pixels take the high half of a byte and odd ones the low half, so x = 3 is the low
        // half of byte 1.
        case 4: r[x >> 1] |= uint8_t(v << ((x & 1) ? 0 : 4)); break;
        case 8: r[x] = uint8_t(v); break;
        // Colours are stored blue first, the reverse of the order of RGB's arguments.
        case 24: r[3 * x] = win::GetBValue(c); r[3 * x + 1] = win::GetGValue(c); r[3 * x + 2] = win::GetRValue(c); break;
        // The fourth byte of a 32-bit pixel is left as it was, so it stays zero here and must also
        // read back as zero.
        default: r[4 * x] = win::GetBValue(c); r[4 * x + 1] = win::GetGValue(c); r[4 * x + 2] = win::GetRValue(c); break;
    }
}

struct DepthRow {
    int bpp;
    bool topDown;
};

class DibRoundTrip : public ::testing::TestWithParam<DepthRow> {};

TEST_P(DibRoundTrip, SetThenGetGivesTheSameRows) {
    const DepthRow p = GetParam();
    const int w = 13, h = 7;
    win::HDC screen = gfx::CreateScreenDC();
    // An 8-bit table needs a palette of its colours selected into the DC.
    std::vector<uint8_t> palBytes(sizeof(win::LOGPALETTE) + 256 * sizeof(win::PALETTEENTRY));
    // LOGPALETTE already contains one entry, so the buffer has room for one more than the 256
    // used.
    auto* lp = reinterpret_cast<win::LOGPALETTE*>(palBytes.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    // Red runs through every value once, so no two entries are equal and each colour leads back to
    // a single index. Entry 10, for example, is (10, 245, 114).
    for (int i = 0; i < 256; ++i)
        lp->palPalEntry[i] = {win::BYTE(i), win::BYTE(255 - i), win::BYTE((i * 37) & 0xFF), 0};
    win::HPALETTE pal = win::CreatePalette(lp);
    win::HPALETTE oldPal = win::SelectPalette(screen, pal, win::FALSE);

    // The table GetDIBits writes for this depth, so that the pixels survive.
    Dib probe = MakeHeader(w, p.topDown ? -h : h, p.bpp);
    // Its pixels do not matter: the bitmap only gives the next call something to describe.
    win::HBITMAP scratch = win::CreateCompatibleBitmap(screen, w, h);
    // With null bits the call writes the header and the colour table but no pixels, and still
    // answers the number of scans.
    ASSERT_EQ(win::GetDIBits(screen, scratch, 0, h, nullptr, probe.info(), win::DIB_RGB_COLORS), h);
    EXPECT_EQ(probe.header.biSizeImage, RowBytes(w, p.bpp) * h);

    // Copying the probe carries over the table just written, so the indices stored below mean
    // colours that GetDIBits will map back to the same indices.
    Dib in = probe;
    size_t rb = RowBytes(w, p.bpp);
    std::vector<uint8_t> bits(rb * h, 0);
    // The largest products are 12 * 19 = 228, 6 * 31 = 186 and 12 * 6 = 72, so no colour byte
    // wraps.
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x)
            PutIndex(bits, rb, x, row, p.bpp, IndexAt(x, row, p.bpp),
                     win::RGB(win::BYTE(x * 19), win::BYTE(row * 31), win::BYTE(x * row)));
    // CBM_INIT is what makes the call fill the new bitmap from the bits.
    win::HBITMAP bm = win::CreateDIBitmap(screen, &in.header, win::CBM_INIT, bits.data(), in.info(), win::DIB_RGB_COLORS);
    ASSERT_NE(bm, nullptr);

    Dib out = MakeHeader(w, p.topDown ? -h : h, p.bpp);
    // The filler is not zero, so the comparison also proves that padding is written as zero: at 24
    // bits each row ends in one byte that holds no pixel.
    std::vector<uint8_t> back(rb * h, 0xEE);
    ASSERT_EQ(win::GetDIBits(screen, bm, 0, h, back.data(), out.info(), win::DIB_RGB_COLORS), h);
    EXPECT_EQ(back, bits);
    if (p.bpp <= 8) {
        // The shift gives the size of a table with 2^bpp entries: 4 << 1 is 8 bytes for two
        // colours, 4 << 8 is 1024 bytes for 256.
        EXPECT_EQ(std::memcmp(out.table, probe.table, sizeof(win::RGBQUAD) << p.bpp), 0);
    }

    win::DeleteObject(bm);
    win::DeleteObject(scratch);
    // The palette has to leave the DC before it is deleted.
    win::SelectPalette(screen, oldPal, win::FALSE);
    win::DeleteObject(pal);
    win::DeleteDC(screen);
}

INSTANTIATE_TEST_SUITE_P(Depths, DibRoundTrip,
                         ::testing::Values(DepthRow{1, false}, DepthRow{1, true}, DepthRow{4, false}, DepthRow{4, true},
                                           DepthRow{8, false}, DepthRow{8, true}, DepthRow{24, false},
                                           DepthRow{24, true}, DepthRow{32, false}, DepthRow{32, true}));

TEST(Dib, BottomUpRowsLandUpsideDown) {
    MemDC dc(2, 3, 32);
    Dib d = MakeHeader(2, 3, 24);
    // Two 24-bit pixels are 6 bytes, padded to 8, so the second row in memory starts at bits[8].
    std::vector<uint8_t> bits(RowBytes(2, 24) * 3, 0);
    bits[2] = 0xFF;   // first row in memory, first pixel: red
    ASSERT_EQ(win::SetDIBits(dc.dc, dc.bitmap, 0, 3, bits.data(), d.info(), win::DIB_RGB_COLORS), 3);
    EXPECT_EQ(dc.at(0, 2), win::RGB(255, 0, 0));   // the bottom row
    EXPECT_EQ(dc.at(0, 0), 0u);
    // Only the sign changes. The same bytes now put their first row at the top of the picture.
    d.header.biHeight = -3;
    ASSERT_EQ(win::SetDIBits(dc.dc, dc.bitmap, 0, 3, bits.data(), d.info(), win::DIB_RGB_COLORS), 3);
    EXPECT_EQ(dc.at(0, 0), win::RGB(255, 0, 0));
}

TEST(Dib, MonoBitmapsReadOneAsWhiteAndFollowTheTable) {
    MemDC dc(8, 1, 1);
    Dib d = MakeHeader(8, 1, 1);
    d.table[0] = {255, 255, 255, 0};   // 0 bits white
    d.table[1] = {0, 0, 0, 0};         // 1 bits black
    // The first four pixels have index 1, which this table makes black, so the bitmap stores 0 for
    // them and 1 for the rest.
    uint8_t bits[4] = {0xF0, 0, 0, 0};
    ASSERT_EQ(win::SetDIBits(dc.dc, dc.bitmap, 0, 1, bits, d.info(), win::DIB_RGB_COLORS), 1);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(dc.at(x, 0), x < 4 ? 0u : 1u) << x;
    // The table for reading is left empty because GetDIBits writes its own, black then white. That
    // is why 0xF0 comes back as 0x0F although the picture is unchanged.
    Dib out = MakeHeader(8, 1, 1);
    uint8_t back[4] = {};
    ASSERT_EQ(win::GetDIBits(dc.dc, dc.bitmap, 0, 1, back, out.info(), win::DIB_RGB_COLORS), 1);
    EXPECT_EQ(back[0], 0x0F);
    EXPECT_EQ(out.table[0].rgbRed, 0);     // black first
    EXPECT_EQ(out.table[1].rgbRed, 255);
}

TEST(Dib, PaletteIndexTablesNameTheDCPalette) {
    MemDC dc(4, 1, 32);
    win::BYTE palBytes[sizeof(win::LOGPALETTE) + 3 * sizeof(win::PALETTEENTRY)];
    auto* lp = reinterpret_cast<win::LOGPALETTE*>(palBytes);
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    win::PALETTEENTRY* e = lp->palPalEntry;
    e[0] = {10, 20, 30, 0};
    e[1] = {40, 50, 60, 0};
    e[2] = {70, 80, 90, 0};
    win::HPALETTE pal = win::CreatePalette(lp);
    win::SelectPalette(dc.dc, pal, win::FALSE);
    // With DIB_PAL_COLORS the header is followed by 16-bit palette indices instead of RGBQUADs, so
    // Dib does not fit and this struct takes its place.
    struct {
        win::BITMAPINFOHEADER h;
        uint16_t idx[256];
    } d{};
    d.h = MakeHeader(4, 1, 8).header;
    d.idx[0] = 2;
    d.idx[1] = 0;
    d.idx[2] = 1;
    uint8_t bits[4] = {0, 1, 2, 0};
    // Each pixel goes through two lookups: pixel 0 has the value 0, idx[0] is 2, and palette entry
    // 2 is (70, 80, 90).
    ASSERT_EQ(win::SetDIBits(dc.dc, dc.bitmap, 0, 1, bits, reinterpret_cast<win::BITMAPINFO*>(&d), win::DIB_PAL_COLORS), 1);
    EXPECT_EQ(dc.at(0, 0), win::RGB(70, 80, 90));
    EXPECT_EQ(dc.at(1, 0), win::RGB(10, 20, 30));
    EXPECT_EQ(dc.at(2, 0), win::RGB(40, 50, 60));
    // Reading with palette indices answers indices of the DC's palette.
    uint8_t back[4] = {};
    ASSERT_EQ(win::GetDIBits(dc.dc, dc.bitmap, 0, 1, back, reinterpret_cast<win::BITMAPINFO*>(&d), win::DIB_PAL_COLORS), 1);
    EXPECT_EQ(back[0], 2);
    EXPECT_EQ(back[1], 0);
    EXPECT_EQ(back[2], 1);
    // The read replaced the table with one where each index names itself; this slot was zero
    // before. So back[0] is the palette index 2, not the 0 that was drawn.
    EXPECT_EQ(d.idx[5], 5);
    // Selecting the stock palette releases pal, so that it can be deleted.
    win::SelectPalette(dc.dc, static_cast<win::HPALETTE>(win::GetStockObject(win::DEFAULT_PALETTE)), win::FALSE);
    win::DeleteObject(pal);
}

TEST(Dib, StretchDIBitsDrawsBothRowOrdersAlike) {
    const int w = 5, h = 4;
    std::vector<uint8_t> bits(RowBytes(w, 8) * h);
    // The rows are 8 bytes apart though only 5 hold pixels. The 20 pixels count up through 16
    // indices, so the last four start again at 0.
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) bits[size_t(row) * RowBytes(w, 8) + size_t(x)] = uint8_t((row * w + x) % 16);
    Dib d = MakeHeader(w, h, 8);
    for (int i = 0; i < 16; ++i) d.table[i] = {win::BYTE(i * 16), win::BYTE(i), win::BYTE(255 - i), 0};
    MemDC a(w * 2, h * 2, 32), b(w * 2, h * 2, 32);
    // The result is the number of source scans, 4, not the 8 rows drawn.
    ASSERT_EQ(win::StretchDIBits(a.dc, 0, 0, w * 2, h * 2, 0, 0, w, h, bits.data(), d.info(), win::DIB_RGB_COLORS,
                                 win::SRCCOPY),
              h);
    // The same rows in the other order, described top-down.
    std::vector<uint8_t> flipped(bits.size());
    // Whole rows are copied with their padding, last to first. Together with the negative height
    // this describes the same picture.
    for (int row = 0; row < h; ++row)
        std::memcpy(&flipped[size_t(row) * RowBytes(w, 8)], &bits[size_t(h - 1 - row) * RowBytes(w, 8)], RowBytes(w, 8));
    d.header.biHeight = -h;
    ASSERT_EQ(win::StretchDIBits(b.dc, 0, 0, w * 2, h * 2, 0, 0, w, h, flipped.data(), d.info(), win::DIB_RGB_COLORS,
                                 win::SRCCOPY),
              h);
    for (int y = 0; y < h * 2; ++y)
        for (int x = 0; x < w * 2; ++x) ASSERT_EQ(a.at(x, y), b.at(x, y)) << x << "," << y;
    // The bottom row in memory of the bottom-up DIB is the top of the picture.
    int topIndex = ((h - 1) * w) % 16;
    // The last row in memory starts with index 15. Its entry is stored as blue 240, green 15, red
    // 240, which gives RGB(240, 15, 240).
    EXPECT_EQ(a.at(0, 0), win::RGB(255 - topIndex, topIndex, topIndex * 16));
}

TEST(Dib, SetDIBitsToDeviceDrawsOnlyTheGivenScans) {
    const int w = 4, h = 6;
    MemDC dc(w, h, 32);
    // A background that is neither black nor a supplied colour shows which rows were left alone.
    dc.fill(0x00123456);
    Dib d = MakeHeader(w, h, 24);
    // Scans 2 and 3 (counted from the bottom) are supplied: red and green.
    std::vector<uint8_t> bits(RowBytes(w, 24) * 2, 0);
    // Offset 2 in a pixel is red and offset 1 is green, so the first supplied row is all red and
    // the second all green.
    for (int x = 0; x < w; ++x) {
        bits[size_t(3 * x + 2)] = 0xFF;
        bits[RowBytes(w, 24) + size_t(3 * x + 1)] = 0xFF;
    }
    // The header still describes all 6 rows, while the buffer holds just the two scans that begin
    // at scan 2. The result counts the scans supplied.
    ASSERT_EQ(win::SetDIBitsToDevice(dc.dc, 0, 0, w, h, 0, 0, 2, 2, bits.data(), d.info(), win::DIB_RGB_COLORS), 2);
    for (int y = 0; y < h; ++y) {
        uint32_t want = 0x00123456;
        // Scan 2 from the bottom is row 6 - 1 - 2 = 3, and scan 3 is row 2 above it.
        if (y == h - 1 - 2) want = win::RGB(255, 0, 0);
        if (y == h - 1 - 3) want = win::RGB(0, 255, 0);
        for (int x = 0; x < w; ++x) ASSERT_EQ(dc.at(x, y), want) << x << "," << y;
    }
}

TEST(Dib, ColourBitmapsReadAtFewBitsTakeTheNearestEntry) {
    MemDC dc(4, 1, 32);
    dc.set(0, 0, win::RGB(250, 10, 10));     // nearest red (entry 9) / black in 1 bit
    dc.set(1, 0, win::RGB(200, 200, 200));   // silver (7) / white
    dc.set(2, 0, win::RGB(20, 20, 130));     // dark blue (4) / black
    dc.set(3, 0, win::RGB(255, 255, 255));   // white (15) / white
    Dib four = MakeHeader(4, 1, 4);
    uint8_t bits4[4] = {};
    ASSERT_EQ(win::GetDIBits(dc.dc, dc.bitmap, 0, 1, bits4, four.info(), win::DIB_RGB_COLORS), 1);
    // Two pixels share a byte, the left one in the high half: 9 and 7 make 0x97, then 4 and 15
    // make 0x4F. Grey 200 is 8 away from silver's 192 but 55 away from white.
    EXPECT_EQ(bits4[0], 0x97);
    EXPECT_EQ(bits4[1], 0x4F);
    EXPECT_EQ(four.table[9].rgbRed, 0xFF);
    EXPECT_EQ(four.table[9].rgbGreen, 0);
    Dib one = MakeHeader(4, 1, 1);
    uint8_t bits1[4] = {};
    ASSERT_EQ(win::GetDIBits(dc.dc, dc.bitmap, 0, 1, bits1, one.info(), win::DIB_RGB_COLORS), 1);
    EXPECT_EQ(bits1[0], 0x50);   // 0 1 0 1: only the light pixels are white
}

TEST(Dib, HeaderOnlyCallFillsSizes) {
    MemDC dc(10, 3, 32);
    // A bit count of zero together with null bits asks only for a description of the bitmap.
    Dib d{};
    d.header.biSize = sizeof(win::BITMAPINFOHEADER);
    ASSERT_EQ(win::GetDIBits(dc.dc, dc.bitmap, 0, 3, nullptr, d.info(), win::DIB_RGB_COLORS), 3);
    EXPECT_EQ(d.header.biWidth, 10);
    EXPECT_EQ(d.header.biHeight, 3);
    // The surface is 32 bits deep but is described as 24. Ten such pixels are 30 bytes, padded to
    // 32 for each of the 3 rows.
    EXPECT_EQ(d.header.biBitCount, 24);
    EXPECT_EQ(d.header.biSizeImage, 32u * 3);
}

TEST(Dib, BadHeadersAreRefused) {
    MemDC dc(4, 4, 32);
    uint8_t bits[64] = {};
    // Each case breaks one field of an otherwise good header: size, depth, compression, width or
    // height. A negative height alone is a valid top-down DIB, so the last case is refused for its
    // magnitude.
    struct Case {
        win::DWORD size;
        int w, h, bpp;
        win::DWORD compression;
    } cases[] = {{12, 4, 4, 8, 0}, {40, 4, 4, 7, 0}, {40, 4, 4, 8, 1}, {40, 0, 4, 8, 0},
                 {40, 4, 0, 8, 0}, {40, -4, 4, 8, 0}, {40, 40000, 4, 8, 0}, {40, 4, -40000, 8, 0}};
    for (const Case& c : cases) {
        Dib d = MakeHeader(c.w, c.h, c.bpp);
        d.header.biSize = c.size;
        d.header.biCompression = c.compression;
        EXPECT_EQ(win::SetDIBits(dc.dc, dc.bitmap, 0, 4, bits, d.info(), win::DIB_RGB_COLORS), 0) << c.bpp;
        EXPECT_EQ(win::StretchDIBits(dc.dc, 0, 0, 4, 4, 0, 0, 4, 4, bits, d.info(), win::DIB_RGB_COLORS, win::SRCCOPY),
                  0);
        EXPECT_EQ(win::SetDIBitsToDevice(dc.dc, 0, 0, 4, 4, 0, 0, 0, 4, bits, d.info(), win::DIB_RGB_COLORS), 0);
    }
    // With a good header the other arguments are tried one at a time: null bits, an unknown table
    // kind and a null bitmap. Null bits are an error when setting, unlike in GetDIBits, where they
    // ask for the header.
    Dib ok = MakeHeader(4, 4, 8);
    EXPECT_EQ(win::SetDIBits(dc.dc, dc.bitmap, 0, 4, nullptr, ok.info(), win::DIB_RGB_COLORS), 0);
    EXPECT_EQ(win::SetDIBits(dc.dc, dc.bitmap, 0, 4, bits, ok.info(), 7), 0);
    EXPECT_EQ(win::GetDIBits(dc.dc, nullptr, 0, 4, bits, ok.info(), win::DIB_RGB_COLORS), 0);
}

}  // namespace
