// Device contexts and objects: attributes, mapping modes, stock objects,
// palettes, the creation-failure hook, device DCs and PNG files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/platform/gfx_test_support.h"

namespace {

using gfxtest::MemDC;

TEST(Attributes, SettersAnswerTheOldValue) {
    MemDC dc(2, 2, 32);
    EXPECT_EQ(win::SetBkMode(dc.dc, win::TRANSPARENT), win::OPAQUE);
    // A refused value answers 0 and must leave the mode as it was, which the next line checks.
    EXPECT_EQ(win::SetBkMode(dc.dc, 7), 0);   // refused
    EXPECT_EQ(win::GetBkMode(dc.dc), win::TRANSPARENT);
    EXPECT_EQ(win::SetROP2(dc.dc, win::R2_XORPEN), win::R2_COPYPEN);
    // The valid drawing modes run from 1 to 16, so 17 is the first value past the end.
    EXPECT_EQ(win::SetROP2(dc.dc, 17), 0);
    EXPECT_EQ(win::SetTextAlign(dc.dc, win::TA_BASELINE | win::TA_UPDATECP), 0u);
    EXPECT_EQ(win::GetTextAlign(dc.dc), win::TA_BASELINE | win::TA_UPDATECP);
    EXPECT_EQ(win::SetStretchBltMode(dc.dc, win::COLORONCOLOR), win::BLACKONWHITE);
    EXPECT_EQ(win::SetPolyFillMode(dc.dc, win::WINDING), win::ALTERNATE);
    EXPECT_EQ(win::MoveTo(dc.dc, 3, -4), 0u);
    // The old position comes back packed, x in the low word and y in the high word. The -4 is cut
    // to 16 bits as 0xFFFC, giving 0xFFFC0003.
    EXPECT_EQ(win::MoveTo(dc.dc, 0, 0), win::MAKELONG(3, win::WORD(-4)));
    EXPECT_EQ(win::SetBrushOrg(dc.dc, -2, 5), 0u);
    win::POINT org;
    win::GetBrushOrgEx(dc.dc, &org);
    EXPECT_EQ(org.x, -2);
    EXPECT_EQ(org.y, 5);
}

TEST(Mapping, FixedAndIsotropicModes) {
    // The page is 850 by 1100 pixels at 100 pixels per inch, so one hundredth of an inch is
    // exactly one pixel and the mapping below changes just the sign of y.
    win::HDC page = gfx::CreatePrinterPageDC(850, 1100, 100, 100);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(win::GetDeviceCaps(page, win::TECHNOLOGY), win::DT_RASPRINTER);
    EXPECT_EQ(win::GetDeviceCaps(page, win::LOGPIXELSX), 100);
    EXPECT_EQ(win::GetDeviceCaps(page, win::HORZRES), 850);
    win::SetMapMode(page, win::MM_LOENGLISH);   // hundredths of an inch, y up
    win::POINT p{100, -250};
    win::LPtoDP(page, &p, 1);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 250);
    win::SetMapMode(page, win::MM_ISOTROPIC);
    win::SetWindowExtEx(page, 1000, 1000, nullptr);
    // The scales would be 0.4 across and 0.2 down. Isotropic mode needs them equal, so the
    // viewport width is reduced to 200. The window extent has to be set first, since the
    // adjustment is worked out from it.
    win::SetViewportExtEx(page, 400, 200, nullptr);   // the smaller scale wins
    win::SIZE ext;
    win::GetViewportExtEx(page, &ext);
    EXPECT_EQ(ext.cx, 200);
    EXPECT_EQ(ext.cy, 200);
    win::SetMapMode(page, win::MM_ANISOTROPIC);
    win::SetWindowExtEx(page, 2000, 2000, nullptr);
    // The scale of 553/2000 is 0.2765, chosen so that 1000 units end exactly on a half pixel.
    // Anisotropic mode keeps both extents as given.
    win::SetViewportExtEx(page, 553, 553, nullptr);
    win::POINT q{1000, 1}, r{3, 0};
    win::LPtoDP(page, &q, 1);
    win::LPtoDP(page, &r, 1);
    EXPECT_EQ(q.x, 277);   // 276.5 rounds away from zero
    EXPECT_EQ(q.y, 0);     // 0.2765 rounds to 0
    EXPECT_EQ(r.x, 1);     // 0.83 rounds to 1
    EXPECT_TRUE(win::DeleteDC(page));
}

TEST(Objects, StockObjectsAndTheirRecords) {
    win::LOGPEN lp{};
    // The call answers the number of bytes written, so a full record gives its own size.
    ASSERT_EQ(win::GetObject(win::GetStockObject(win::BLACK_PEN), sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, win::PS_SOLID);
    EXPECT_EQ(lp.lopnColor, 0u);
    win::LOGBRUSH lb{};
    win::GetObject(win::GetStockObject(win::LTGRAY_BRUSH), sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, win::RGB(192, 192, 192));
    win::GetObject(win::GetStockObject(win::NULL_BRUSH), sizeof lb, &lb);
    EXPECT_EQ(lb.lbStyle, win::BS_NULL);
    EXPECT_EQ(win::GetObjectType(win::GetStockObject(win::NULL_PEN)), win::OBJ_PEN);
    // Deleting a stock object reports success but must leave it usable, because the handle is
    // shared by all who ask for it.
    EXPECT_TRUE(win::DeleteObject(win::GetStockObject(win::WHITE_BRUSH)));   // ignored
    EXPECT_EQ(win::GetObjectType(win::GetStockObject(win::WHITE_BRUSH)), win::OBJ_BRUSH);
    EXPECT_EQ(win::GetStockObject(99), nullptr);

    // Rows of a bitmap are padded to 16 bits. Seventeen pixels need two words, so the row takes 4
    // bytes, where padding to whole bytes would give 3.
    win::HBITMAP bm = win::CreateBitmap(17, 3, 1, 1, nullptr);
    win::BITMAP info{};
    ASSERT_EQ(win::GetObject(bm, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 17);
    EXPECT_EQ(info.bmHeight, 3);
    EXPECT_EQ(info.bmWidthBytes, 4);
    EXPECT_EQ(info.bmBitsPixel, 1);
    win::DeleteObject(bm);
}

TEST(Objects, CompatibleBitmapsFollowTheSelectedBitmap) {
    // A new memory DC starts with a mono bitmap selected. Compatible bitmaps take their depth from
    // the bitmap in the DC, so this one gives 1 bit and the screen DC gives 32.
    win::HDC mem = win::CreateCompatibleDC(nullptr);
    win::HBITMAP first = win::CreateCompatibleBitmap(mem, 4, 4);   // the initial bitmap is mono
    win::BITMAP info{};
    win::GetObject(first, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 1);
    win::HDC screen = gfx::CreateScreenDC();
    win::HBITMAP colour = win::CreateCompatibleBitmap(screen, 4, 4);
    win::GetObject(colour, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_EQ(win::GetDeviceCaps(screen, win::BITSPIXEL), 32);
    win::DeleteObject(first);
    win::DeleteObject(colour);
    win::DeleteDC(mem);
    win::DeleteDC(screen);
}

TEST(Objects, BitmapBitsRoundTrip) {
    // Eight pixels fill one byte, and a second byte pads the row. The second row therefore starts
    // at index 2, and the padding is not compared.
    uint8_t mono[4] = {0xA5, 0x00, 0x5A, 0x00};   // rows padded to 16 bits
    win::HBITMAP bm = win::CreateBitmap(8, 2, 1, 1, mono);
    uint8_t back[4] = {};
    EXPECT_EQ(win::GetBitmapBits(bm, 4, back), 4);
    EXPECT_EQ(back[0], 0xA5);
    EXPECT_EQ(back[2], 0x5A);
    win::DeleteObject(bm);
    // 24-bit rows: blue, green, red, padded to 16 bits.
    uint8_t rgb[8] = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE};
    // Two pixels take 6 bytes, already a whole number of 16-bit words, so the 0xEE bytes lie past
    // the row and must not turn up in a pixel.
    win::HBITMAP colour = win::CreateBitmap(2, 1, 1, 24, rgb);
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    win::HGDIOBJ old = win::SelectObject(dc, colour);
    // The bytes 1, 2, 3 are blue, green and red, so the red value is the third byte.
    EXPECT_EQ(win::GetPixel(dc, 0, 0), win::RGB(3, 2, 1));
    EXPECT_EQ(win::GetPixel(dc, 1, 0), win::RGB(6, 5, 4));
    uint32_t words[2] = {};
    // Although created from 24-bit data, the bitmap gives its bits back as 32-bit pixels, so two
    // pixels fill 8 bytes and each word can be compared with a colour directly.
    EXPECT_EQ(win::GetBitmapBits(colour, 8, words), 8);
    EXPECT_EQ(words[1], win::RGB(6, 5, 4));
    // The old bitmap goes back in first, so that the colour bitmap is no longer selected when it
    // is deleted.
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::DeleteObject(colour);
}

TEST(Palettes, IndexColoursComeFromTheSelectedOrStandardPalette) {
    MemDC dc(1, 1, 32);
    // The default palette: entry 13 is the static red.
    win::SetPixel(dc.dc, 0, 0, win::PALETTEINDEX(13));
    EXPECT_EQ(dc.at(0, 0), win::RGB(255, 0, 0));
    // The palette record ends in a variable number of entries and already includes one, so the
    // buffer has room for the four used here and one to spare.
    win::BYTE bytes[sizeof(win::LOGPALETTE) + 4 * sizeof(win::PALETTEENTRY)];
    auto* lp = reinterpret_cast<win::LOGPALETTE*>(bytes);
    lp->palVersion = 0x300;
    lp->palNumEntries = 4;
    win::PALETTEENTRY entries[4] = {{255, 255, 255, 0}, {1, 2, 3, 0}, {200, 100, 50, 0}, {0, 0, 0, 0}};
    for (int i = 0; i < 4; ++i) lp->palPalEntry[i] = entries[i];
    win::HPALETTE standard = win::CreatePalette(lp);
    // The standard palette is shared by the whole process and serves DCs that have no palette of
    // their own selected, such as this one.
    gfx::SetStandardPalette(standard);
    win::SetPixel(dc.dc, 0, 0, win::PALETTEINDEX(2));
    EXPECT_EQ(dc.at(0, 0), win::RGB(200, 100, 50));
    win::SetPixel(dc.dc, 0, 0, win::PALETTEINDEX(9));   // past the end: entry 0
    EXPECT_EQ(dc.at(0, 0), win::RGB(255, 255, 255));
    // Entry 2 is 10 away in each channel, nearer than the others. In the next check entry 1
    // differs by 1 in blue, while black, also close, is further off.
    EXPECT_EQ(win::GetNearestPaletteIndex(standard, win::RGB(190, 110, 40)), 2u);
    EXPECT_EQ(win::GetNearestPaletteIndex(standard, win::RGB(1, 2, 2)), 1u);
    // A selected palette wins over the standard one.
    lp->palNumEntries = 1;
    lp->palPalEntry[0] = {9, 8, 7, 0};
    win::HPALETTE own = win::CreatePalette(lp);
    win::HPALETTE old = win::SelectPalette(dc.dc, own, win::FALSE);
    // The answer is the number of entries realised, and the palette just selected has one.
    EXPECT_EQ(win::RealizePalette(dc.dc), 1u);
    win::SetPixel(dc.dc, 0, 0, win::PALETTEINDEX(0));
    EXPECT_EQ(dc.at(0, 0), win::RGB(9, 8, 7));
    EXPECT_FALSE(win::DeleteObject(own));   // selected
    // Putting the old palette back releases this one, so the deletion refused above now succeeds.
    win::SelectPalette(dc.dc, old, win::FALSE);
    EXPECT_TRUE(win::DeleteObject(own));
    // PALETTERGB shows the colour as it is.
    win::SetPixel(dc.dc, 0, 0, win::PALETTERGB(12, 34, 56));
    EXPECT_EQ(dc.at(0, 0), win::RGB(12, 34, 56));
    win::PALETTEENTRY sys[256];
    // The twenty static colours sit at both ends of the 256 entries, ten at each. Entry 13 of the
    // default palette is the fourth of the upper ten, so it appears at 246 + 3 = 249.
    EXPECT_EQ(win::GetSystemPaletteEntries(dc.dc, 0, 256, sys), 256u);
    EXPECT_EQ(sys[0].peRed, 0);
    EXPECT_EQ(sys[249].peRed, 255);
    EXPECT_EQ(sys[249].peGreen, 0);
    EXPECT_EQ(sys[2].peGreen, 0x80);   // static dark green
    EXPECT_EQ(sys[10].peRed, 0);       // past the standard palette's four entries
    // The shared setting is cleared before its palette is deleted, so that later lookups do not
    // reach a deleted object.
    gfx::SetStandardPalette(nullptr);
    win::DeleteObject(standard);
}

TEST(CreationHook, TheNthCreationFails) {
    // The first number is how many creations still succeed, the second how many fail after them.
    // With 2 and 1 the third fails and the fourth works again. Pens, brushes, regions and DCs
    // share one count.
    gfx::SetCreationFailure(2, 1);
    // The counter is compared as a difference, so creations made earlier in the process do not
    // matter.
    long before = gfx::CreationAttempts();
    win::HPEN a = win::CreatePen(win::PS_SOLID, 1, 0);
    win::HBRUSH b = win::CreateSolidBrush(0);
    win::HRGN c = win::CreateRectRgn(0, 0, 1, 1);   // the third: fails
    win::HDC d = win::CreateCompatibleDC(nullptr);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(d, nullptr);
    // The failed creation counts as an attempt too, which makes four.
    EXPECT_EQ(gfx::CreationAttempts() - before, 4);
    gfx::SetCreationFailure(0, -1);   // everything fails
    EXPECT_EQ(win::CreateBitmap(4, 4, 1, 1, nullptr), nullptr);
    EXPECT_EQ(win::CreateCompatibleDC(nullptr), nullptr);
    EXPECT_EQ(win::CreatePatternBrush(nullptr), nullptr);
    // The hook acts on the whole process, so it has to be switched off here or later tests would
    // get null handles.
    gfx::SetCreationFailure(0, 0);
    win::HBITMAP e = win::CreateBitmap(4, 4, 1, 1, nullptr);
    EXPECT_NE(e, nullptr);
    win::DeleteObject(a);
    win::DeleteObject(b);
    win::DeleteObject(e);
    win::DeleteDC(d);
}

TEST(Devices, SurfaceDCDrawsAtItsOriginInsideItsArea) {
    auto surface = gfx::Surface::Create(30, 20, 32);
    win::HDC dc = gfx::CreateSurfaceDC(surface.get(), {10, 5}, gfx::Region(win::RECT{0, 0, 8, 6}));
    // The rectangle is far larger than the DC's area and starts outside it. What remains is 8 by
    // 6, or 48 pixels, from (10, 5) to (17, 10) on the surface.
    win::PatBlt(dc, -5, -5, 100, 100, win::WHITENESS);
    EXPECT_EQ(gfxtest::CountValue(*surface, 0x00FFFFFF), 48);
    EXPECT_EQ(surface->pixel(10, 5), 0x00FFFFFFu);
    EXPECT_EQ(surface->pixel(17, 10), 0x00FFFFFFu);
    EXPECT_EQ(surface->pixel(18, 10), 0u);
    // The DC is moved to the surface's corner with an area of 2 by 2. The black fill that follows
    // must stay inside it, so the 48 white pixels further in are still there afterwards.
    ASSERT_TRUE(gfx::SetDCVisible(dc, {0, 0}, gfx::Region(win::RECT{0, 0, 2, 2})));
    win::PatBlt(dc, 0, 0, 30, 20, win::BLACKNESS);
    EXPECT_EQ(gfxtest::CountValue(*surface, 0x00FFFFFF), 48);
    EXPECT_EQ(surface->pixel(1, 1), 0u);
    win::DeleteDC(dc);
    // The screen can be resized and drawn on.
    ASSERT_TRUE(gfx::SetScreenSize(64, 48));
    win::HDC screen = gfx::CreateScreenDC();
    EXPECT_EQ(win::GetDeviceCaps(screen, win::HORZRES), 64);
    win::PatBlt(screen, 0, 0, 64, 48, win::WHITENESS);
    EXPECT_EQ(gfx::Screen().pixel(63, 47), 0x00FFFFFFu);
    EXPECT_FALSE(gfx::SetScreenSize(32, 32));   // a DC still draws on it
    win::DeleteDC(screen);
    // The screen DC is gone by now, so this call is refused for its width of zero.
    EXPECT_FALSE(gfx::SetScreenSize(0, 10));
}

// Stands in for a print device: it knows one device name and answers null for others and for
// information contexts. A null name is read as empty, because a std::string cannot be built from a
// null pointer.
win::HDC FakePrinter(const char*, const char* device, const char*, const void*, bool infoOnly) {
    if (std::string(device ? device : "") != "Page Writer") return nullptr;
    return infoOnly ? nullptr : gfx::CreatePrinterPageDC(100, 50, 300, 300);
}

TEST(Devices, CreateDCForTheDisplayAndThroughThePrintDevice) {
    win::HDC display = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(win::GetDeviceCaps(display, win::TECHNOLOGY), win::DT_RASDISPLAY);
    EXPECT_EQ(gfx::DCSurface(display), &gfx::Screen());
    // The display name is matched without regard to case. An information context answers questions
    // about the device but has no surface, so drawing succeeds without effect and reading a pixel
    // gives CLR_INVALID.
    win::HDC ic = win::CreateIC("display", nullptr, nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(win::GetDeviceCaps(ic, win::HORZRES), gfx::Screen().width());
    EXPECT_EQ(gfx::DCSurface(ic), nullptr);
    EXPECT_TRUE(win::PatBlt(ic, 0, 0, 10, 10, win::BLACKNESS));   // draws nowhere
    EXPECT_EQ(win::GetPixel(ic, 0, 0), win::CLR_INVALID);
    EXPECT_EQ(win::CreateDC("psdrv", "Page Writer", "LPT1:", nullptr), nullptr);   // no print device yet
    // The factory is shared by the process. It is consulted for names other than the display, and
    // without one such a call answers null, as the line above shows.
    gfx::SetPrinterDCFactory(&FakePrinter);
    win::HDC printer = win::CreateDC("psdrv", "Page Writer", "LPT1:", nullptr);
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(win::GetDeviceCaps(printer, win::LOGPIXELSY), 300);
    EXPECT_EQ(win::CreateDC("psdrv", "Other", "LPT1:", nullptr), nullptr);
    // The factory is removed before the test ends so that later tests start without a print
    // device. The printer DC already made does not depend on it and is deleted afterwards.
    gfx::SetPrinterDCFactory(nullptr);
    win::DeleteDC(printer);
    win::DeleteDC(ic);
    win::DeleteDC(display);
}

TEST(Png, WriteAndReadBack) {
    // The process number in the name keeps test runs at the same time out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("lumbra_gfx_png_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto colour = gfx::Surface::Create(5, 3, 32);
    // Red follows the column and green the row, so swapped axes or channels would show. The
    // largest values, 200 and 160, still fit in a byte.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) colour->setPixel(x, y, win::RGB(win::BYTE(x * 50), win::BYTE(y * 80), 7));
    ASSERT_TRUE(gfx::WritePng(*colour, (dir / "c.png").string()));
    auto back = gfx::ReadPng((dir / "c.png").string());
    ASSERT_NE(back, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(back->pixel(x, y), colour->pixel(x, y));
    // Nine columns make the last pixel the first bit of a second byte, so a writer that handled
    // just whole bytes would lose it.
    auto mono = gfx::Surface::Create(9, 2, 1);
    mono->setPixel(8, 1, 1);
    ASSERT_TRUE(gfx::WritePng(*mono, (dir / "m.png").string()));
    auto monoBack = gfx::ReadPng((dir / "m.png").string());
    ASSERT_NE(monoBack, nullptr);
    // A mono file is read back as colours: a 1 becomes white and a 0 black, not the bit values
    // themselves.
    EXPECT_EQ(monoBack->pixel(8, 1), 0x00FFFFFFu);
    EXPECT_EQ(monoBack->pixel(7, 1), 0u);
    // Damaged and missing files answer null.
    FILE* f = std::fopen((dir / "bad.png").c_str(), "wb");
    // The file has a correct PNG signature and nothing usable after it, so the reader must notice
    // the damage beyond its first check.
    std::fputs("\x89PNG\r\n\x1a\nrubbish", f);
    std::fclose(f);
    EXPECT_EQ(gfx::ReadPng((dir / "bad.png").string()), nullptr);
    EXPECT_EQ(gfx::ReadPng((dir / "none.png").string()), nullptr);
    // Writing does not create missing folders; it answers false.
    EXPECT_FALSE(gfx::WritePng(*mono, (dir / "no" / "such" / "x.png").string()));
    std::filesystem::remove_all(dir);
}

}  // namespace
