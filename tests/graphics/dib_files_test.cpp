/*
 * Builds small BMP files byte by byte and checks how they are read, refused and drawn, then does
 * the same for bitmap resources. A file is written to a temporary folder, read into a DibFile that
 * holds header, rows and palette in one place, and drawn into whatever window the picture window
 * source returns. The drawing tests read pixels back and compare them with the known rows. That
 * source is global, so the fixture sets it before each test and clears it afterwards.
 */
#include "graphics/dib_files.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/cursors.h"
#include "graphics/drawing_port.h"
#include "graphics/port_test_support.h"
#include "platform/util/resources.h"
#include "platform/win/win.h"
#include "resources/graphics_images.h"
#include "support/counted.h"
#include "support/temp_folder.h"

namespace {

using test_support::Counted;

// Stores a value low byte first, as BMP fields require. The vector must already be long enough,
// since nothing is appended.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A 4 × 2 BMP of 8 bits with a table of three colours (stored blue, green,
// red): red, green, blue; the bottom row red red green green, the top row
// blue blue blue red.
std::vector<uint8_t> SmallBmp(uint32_t claimedHeight = 2) {
    // Room for the 14-byte file header, the 40-byte info header and three table entries of 4
    // bytes, 66 bytes in all. The rows are appended at the end.
    std::vector<uint8_t> b(14 + 40 + 12, 0);
    b[0] = 'B', b[1] = 'M';
    // The file size counts the 8 row bytes still to come: 66 + 8 = 74. The next field, at offset
    // 10, says that the rows start at 66.
    Put32(b, 2, uint32_t(b.size() + 8));
    Put32(b, 10, 14 + 40 + 12);
    Put32(b, 14, 40);
    Put32(b, 18, 4);
    // Only this field follows claimedHeight; the rows stay 8 bytes. A height of 40 thus claims 4 *
    // 40 = 160 bytes that are not there.
    Put32(b, 22, claimedHeight);
    Put16(b, 26, 1);
    Put16(b, 28, 8);
    // The number of colours used. A zero here would mean a full table of 256 entries at 8 bits.
    Put32(b, 46, 3);
    const uint8_t table[12] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    std::memcpy(b.data() + 54, table, 12);
    // BMP rows run from the bottom up, so the first four bytes are the bottom row. Rows are padded
    // to a multiple of 4 bytes, which a width of 4 meets without padding.
    const uint8_t rows[8] = {0, 0, 1, 1, 2, 2, 2, 0};
    b.insert(b.end(), rows, rows + 8);
    return b;
}

std::string Write(const TempFolder& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    // The string is built from a range, not from a C string, so the many zero bytes in a BMP are
    // kept.
    return folder.Make(name, std::string(bytes.begin(), bytes.end()));
}

TEST(DibFiles, PaletteFromTheColourTable) {
    const auto bmp = SmallBmp();
    uint32_t count = 0;
    // The 14 bytes skipped are the file header; the function expects the info header with the
    // colour table behind it.
    win::HPALETTE palette = PaletteFromDib(bmp.data() + 14, &count);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(count, 3u);
    win::PALETTEENTRY entries[3] = {};
    ASSERT_EQ(win::GetPaletteEntries(palette, 0, 3, entries), 3u);
    // The table's first entry is the bytes 0, 0, 255 in the order blue, green, red, so it must
    // come out as red.
    EXPECT_EQ(entries[0].peRed, 255);
    EXPECT_EQ(entries[0].peBlue, 0);
    EXPECT_EQ(entries[1].peGreen, 255);
    EXPECT_EQ(entries[2].peBlue, 255);
    EXPECT_EQ(entries[2].peRed, 0);
    win::DeleteObject(palette);
    // 24 bits carry no table, so no palette.
    auto deep = bmp;
    Put16(deep, 28, 24);
    Put32(deep, 46, 0);
    EXPECT_EQ(PaletteFromDib(deep.data() + 14, &count), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(DibFiles, ReadDibFileFindsTheRowsAfterTheTable) {
    TempFolder folder;
    DibFile dib;
    ASSERT_TRUE(ReadDibFile(Counted(Write(folder, "small.bmp", SmallBmp())).bytes, &dib));
    EXPECT_EQ(dib.bits, dib.header + 40 + 4 * 3);
    // Byte 4 opens the second stored row, which is the top one and begins with blue, index 2.
    EXPECT_EQ(dib.bits[4], 2);
    EXPECT_NE(dib.palette, nullptr);
    FreeDibFile(&dib);
    EXPECT_EQ(dib.block, nullptr);
}

TEST(DibFiles, WhatIsNoUsableBmpIsRefusedWithoutAnError) {
    TempFolder folder;
    auto notBmp = SmallBmp();
    notBmp[0] = 'X';
    auto tooTall = SmallBmp(40);   // rows the file does not hold
    auto compressed = SmallBmp();
    // Offset 30 is the compression field, where 0 means plain rows.
    Put32(compressed, 30, 1);
    const auto whole = SmallBmp();
    const std::vector<uint8_t> fileHeaderOnly(whole.begin(), whole.begin() + 14);
    auto coreHeader = SmallBmp();
    // Offset 14 is the size of the info header, and 12 is the size of the older core header.
    Put32(coreHeader, 14, 12);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {{"another signature", notBmp},
                 {"more rows than the file holds", tooTall},
                 {"compressed rows", compressed},
                 {"another header size", coreHeader},
                 {"only the file header", fileHeaderOnly},
                 {"empty", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The error is cleared first, so the zero checked below shows that the refusal itself
        // recorded none.
        SetUtilityError(0, nullptr);
        DibFile dib;
        EXPECT_FALSE(ReadDibFile(Counted(Write(folder, "case.bmp", c.bytes)).bytes, &dib));
        // A refused file leaves no block behind, so there is nothing for the caller to free.
        EXPECT_EQ(dib.block, nullptr);
        EXPECT_EQ(GetUtilityError(), 0);
    }
    DibFile dib;
    EXPECT_FALSE(ReadDibFile(Counted(folder.path() + "/missing.bmp").bytes, &dib));
    EXPECT_FALSE(DrawDibFile(Counted(folder.path() + "/missing.bmp").bytes, 0, 0, 0, 0));
}

// The picture window: a window of the in-process window system, read back
// through its DC.
class PictureWindowTest : public porttest::GraphicsTest {
protected:
    void SetUp() override {
        // The window system comes first because the test window below is created in it.
        ASSERT_TRUE(win::InitWindowSystem(200, 150));
        GraphicsTest::SetUp();
        window = porttest::NewTestWindow("DibTestWindow");
        ASSERT_NE(window, nullptr);
        g_window = window;
        g_asked = 0;
        // The source is a lambda without captures, so it reaches the window and the call count
        // through static members. A test changes g_window to change what the source returns.
        SetPictureWindowSource([] {
            ++g_asked;
            return g_window;
        });
        win::HDC dc = win::GetDC(window);
        // The area is painted white so that pixels the drawing leaves alone can be told from drawn
        // ones.
        const win::RECT all{0, 0, 100, 80};
        win::FillRect(dc, &all, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
        win::ReleaseDC(window, dc);
    }
    void TearDown() override {
        // The source is cleared before its window is destroyed, so it is not left returning a dead
        // handle, and GraphicsTerm runs while the window system is still up.
        SetPictureWindowSource(nullptr);
        GraphicsTerm();
        win::DestroyWindow(window);
        win::ShutdownWindowSystem();
    }
    win::COLORREF At(int x, int y) {
        win::HDC dc = win::GetDC(window);
        const win::COLORREF c = win::GetPixel(dc, x, y);
        win::ReleaseDC(window, dc);
        return c;
    }
    win::HWND window = nullptr;
    static inline win::HWND g_window = nullptr;
    static inline int g_asked = 0;
};

TEST_F(PictureWindowTest, DrawDibFileAtItsOwnSizeAndStretched) {
    TempFolder folder;
    const std::string path = Write(folder, "small.bmp", SmallBmp());
    // A width and height of 0 ask for the picture's own size, 4 by 2.
    ASSERT_TRUE(DrawDibFile(Counted(path).bytes, 10, 20, 0, 0));
    EXPECT_GT(g_asked, 0);
    const win::COLORREF red = win::RGB(255, 0, 0), green = win::RGB(0, 255, 0), blue = win::RGB(0, 0, 255);
    // The rows are listed as seen on screen, top first, the reverse of their order in the file.
    const win::COLORREF top[4] = {blue, blue, blue, red}, bottom[4] = {red, red, green, green};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(At(10 + x, 20), top[x]) << x;
        EXPECT_EQ(At(10 + x, 21), bottom[x]) << x;
    }
    // The pixels just right of and just below the picture stay white, so nothing is drawn past its
    // edges.
    EXPECT_EQ(At(14, 20), win::RGB(255, 255, 255));
    EXPECT_EQ(At(10, 22), win::RGB(255, 255, 255));
    // Stretched to 8 × 4: every pixel doubled both ways.
    ASSERT_TRUE(DrawDibFile(Counted(path).bytes, 40, 40, 8, 4));
    std::string seen;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const win::COLORREF c = At(40 + x, 40 + y);
            seen += c == red ? 'r' : c == green ? 'g' : c == blue ? 'b' : '.';
        }
        seen += '|';
    }
    // Each row appears twice and each pixel as two letters: blue, blue, blue, red becomes
    // bbbbbbrr.
    EXPECT_EQ(seen, "bbbbbbrr|bbbbbbrr|rrrrgggg|rrrrgggg|");
}

TEST_F(PictureWindowTest, TheStandardPaletteIsRealisedInThePictureWindow) {
    // Setting up may already have asked for the window, so counting starts again here.
    g_asked = 0;
    RealizeCurrentPalette();
    // The window is asked for once when there is a palette to realise, and not at all without one.
    EXPECT_EQ(g_asked, GetStandardPalette() != nullptr ? 1 : 0);
    // Without a window nothing is drawn into.
    g_window = nullptr;
    RealizeCurrentPalette();
    TempFolder folder;
    // With no window from the source, PictureWindow falls back to the document area. The file
    // below is a good one, so its refusal comes from the missing window.
    EXPECT_EQ(PictureWindow(), GraphicsDocumentArea());
    EXPECT_FALSE(DrawDibFile(Counted(Write(folder, "small.bmp", SmallBmp())).bytes, 0, 0, 0, 0));
}

class BitmapResources : public porttest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // Drops modules left from before, so the resources are registered into an empty set.
        FreeResourceModules();
        RegisterGraphicsResources();
    }
    void TearDown() override {
        FreeResourceModules();
        GraphicsTest::TearDown();
    }
};

TEST_F(BitmapResources, DrawnAtTheirSizeStretchedOrNotAtAll) {
    uint8_t brush[kBrushImageBytes];
    ASSERT_TRUE(LoadBrushImage(kFirstBrushCursor, brush));   // 1 is a painted pixel
    // Rows are 2 bytes with the leftmost pixel in the highest bit: x = 9, y = 1 reads byte 3 with
    // mask 0x40.
    auto painted = [&](int x, int y) { return (brush[y * 2 + x / 8] & (0x80 >> (x % 8))) != 0; };
    // The bitmap holds the same picture as the brush, so the brush bytes serve as the expected
    // pixels.
    const uint16_t id = uint16_t(kFirstBrushCursor + kBrushResourceOffset);
    {
        porttest::TestPort port(48, 40, 32);
        // The rectangle is 16 by 16 with its top at 2 and left at 3, so the picture is drawn
        // unscaled. Pixels outside it must stay unpainted.
        DrawBitmapResource(nullptr, id, PortRect{2, 3, 18, 19}, kModeCopy);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x) {
                const bool inside = x >= 3 && x < 19 && y >= 2 && y < 18;
                ASSERT_EQ(port.black(x, y), inside && painted(x - 3, y - 2)) << x << "," << y;
            }
    }
    {
        porttest::TestPort port(48, 40, 1);
        // At 32 by 32 each source pixel covers a 2 by 2 block, so halving x and y finds it: (5, 3)
        // shows pixel (2, 1).
        DrawBitmapResource(nullptr, id, PortRect{0, 0, 32, 32}, kModeCopy);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) ASSERT_EQ(port.black(x, y), painted(x / 2, y / 2)) << x << "," << y;
    }
    porttest::TestPort port(48, 40, 32);
    // No bitmap has this id, so the call draws nothing and the port stays blank.
    DrawBitmapResource(nullptr, 9999, PortRect{0, 0, 32, 32}, kModeCopy);
    EXPECT_EQ(port.blackCount(), 0);
}

}  // namespace
