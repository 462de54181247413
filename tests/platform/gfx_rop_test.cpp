// Every ternary raster operation on mono and colour surfaces, and every
// binary operation on pen lines, against truth tables computed in the test.
#include <gtest/gtest.h>

#include "tests/platform/gfx_test_support.h"

namespace {

using gfxtest::MemDC;

// The result of a ternary operation, bit by bit from its index.
uint32_t Truth3(unsigned index, uint32_t p, uint32_t s, uint32_t d, int bits) {
    uint32_t out = 0;
    for (int b = 0; b < bits; ++b) {
        // Pattern, source and destination bits form a number from 0 to 7 that picks one bit of the
        // code. 0xCC has bits 2, 3, 6 and 7 set, just those where the source bit is 1, so it
        // copies the source.
        unsigned i = (((p >> b) & 1) << 2) | (((s >> b) & 1) << 1) | ((d >> b) & 1);
        out |= uint32_t((index >> i) & 1) << b;
    }
    return out;
}

uint32_t Truth2(int rop2, uint32_t p, uint32_t d, int bits) {
    // Binary codes count from 1, so one is taken off to get the table. R2_COPYPEN is 13, which
    // leaves 12, binary 1100: set wherever the pen bit is 1.
    unsigned t = unsigned(rop2 - 1);
    uint32_t out = 0;
    for (int b = 0; b < bits; ++b) {
        unsigned i = (((p >> b) & 1) << 1) | ((d >> b) & 1);
        out |= uint32_t((t >> i) & 1) << b;
    }
    return out;
}

// Colour values that exercise many bit combinations.
uint32_t Mix(int i, int salt) {
    // The arithmetic wraps in 32 bits and always gives the same value for the same arguments, so
    // expected pixels are recomputed instead of stored. The mask keeps the top byte zero, as in a
    // stored colour.
    uint32_t v = uint32_t(i * 2654435761u + uint32_t(salt) * 40503u);
    v ^= v >> 13;
    return (v * 2246822519u) & 0x00FFFFFF;
}

TEST(Rop3, AllCodesOnMonoSurfaces) {
    // Pixel i of the 8 x 8 block has pattern bit i>>2, source bit i>>1, dest
    // bit i, for i = x & 7, so every row holds all eight combinations.
    uint8_t patRows[8];
    for (int y = 0; y < 8; ++y) {
        uint8_t row = 0;
        // Bits 4 to 7 counted from the left are set, so every row comes out as 0x0F.
        for (int x = 0; x < 8; ++x)
            if ((x >> 2) & 1) row |= uint8_t(0x80 >> x);
        patRows[y] = row;
    }
    win::HBRUSH brush = gfxtest::MonoPatternBrush(patRows);
    ASSERT_NE(brush, nullptr);
    MemDC src(16, 8, 1), dst(16, 8, 1);
    // A mono pattern takes the text colour for its 0 bits and the background colour for its 1
    // bits. Black and white in this order make a pattern bit arrive on the surface unchanged.
    win::SetTextColor(dst.dc, win::RGB(0, 0, 0));
    win::SetBkColor(dst.dc, win::RGB(255, 255, 255));
    win::SelectObject(dst.dc, brush);
    for (unsigned code = 0; code < 256; ++code) {
        // Both surfaces are rebuilt for each code, because the previous blit has overwritten the
        // destination.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                src.set(x, y, ((x & 7) >> 1) & 1);
                dst.set(x, y, (x & 7) & 1);
            }
        // The operation's index sits in bits 16 to 23. The filled low word shows that the result
        // does not depend on it.
        win::DWORD rop = (win::DWORD(code) << 16) | 0x1234;
        ASSERT_TRUE(win::BitBlt(dst.dc, 0, 0, 16, 8, src.dc, 0, 0, rop));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                int i = x & 7;
                uint32_t want = Truth3(code, (i >> 2) & 1, (i >> 1) & 1, i & 1, 1);
                ASSERT_EQ(dst.at(x, y), want) << "code 0x" << std::hex << code << " at " << std::dec << x << "," << y;
            }
    }
    // The brush must leave the DC before it can be deleted.
    win::SelectObject(dst.dc, win::GetStockObject(win::WHITE_BRUSH));
    win::DeleteObject(brush);
}

TEST(Rop3, AllCodesOnColourSurfaces) {
    MemDC pat(8, 8, 32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pat.set(x, y, Mix(y * 8 + x, 1));
    win::HBRUSH brush = win::CreatePatternBrush(pat.bitmap);
    ASSERT_NE(brush, nullptr);
    MemDC src(24, 8, 32), dst(24, 8, 32);
    win::SelectObject(dst.dc, brush);
    for (unsigned code = 0; code < 256; ++code) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 24; ++x) {
                src.set(x, y, Mix(y * 24 + x, 2));
                // The salt changes with the code, so a result left over from the previous round
                // cannot pass for the right one. It starts at 3 to stay clear of the pattern's 1
                // and the source's 2.
                dst.set(x, y, Mix(y * 24 + x, 3 + int(code)));
            }
        ASSERT_TRUE(win::BitBlt(dst.dc, 0, 0, 24, 8, src.dc, 0, 0, win::DWORD(code) << 16));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 24; ++x) {
                // The 8 x 8 pattern repeats from the origin, three times across the 24 columns,
                // hence the & 7 on its coordinates only.
                uint32_t want = Truth3(code, Mix((y & 7) * 8 + (x & 7), 1), Mix(y * 24 + x, 2),
                                       Mix(y * 24 + x, 3 + int(code)), 24);
                ASSERT_EQ(dst.at(x, y), want) << "code 0x" << std::hex << code << " at " << std::dec << x << "," << y;
            }
    }
    win::SelectObject(dst.dc, win::GetStockObject(win::WHITE_BRUSH));
    win::DeleteObject(brush);
}

TEST(Rop3, PatBltAppliesEveryCodeWithoutSource) {
    MemDC dst(8, 1, 32);
    win::HBRUSH brush = win::CreateSolidBrush(0x00A5C30F);
    win::SelectObject(dst.dc, brush);
    for (unsigned code = 0; code < 256; ++code) {
        for (int x = 0; x < 8; ++x) dst.set(x, 0, Mix(x, 7));
        // The source matters if two table entries that differ only in the source bit disagree.
        // Those entries lie 2 apart, and 0x33 keeps the four pairs. 0xF0 gives (0x3C ^ 0xF0) &
        // 0x33 = 0, no source; 0xCC gives 0x33.
        bool usesSource = (((code >> 2) ^ code) & 0x33) != 0;
        win::BOOL ok = win::PatBlt(dst.dc, 0, 0, 8, 1, win::DWORD(code) << 16);
        if (usesSource) {
            // PatBlt has no source: such codes are refused and draw nothing.
            EXPECT_FALSE(ok);
            for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.at(x, 0), Mix(x, 7));
            continue;
        }
        ASSERT_TRUE(ok);
        // Zero is passed as the source, but any value would do, since these codes ignore it.
        for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.at(x, 0), Truth3(code, 0x00A5C30F, 0, Mix(x, 7), 24)) << code;
    }
    win::SelectObject(dst.dc, win::GetStockObject(win::WHITE_BRUSH));
    win::DeleteObject(brush);
}

TEST(Rop3, NamedCodesHaveTheirIndexes) {
    // The index is what remains of a full code after dropping its low 16 bits: SRCCOPY is
    // 0x00CC0020, so 0xCC.
    struct Row {
        win::DWORD rop;
        unsigned index;
    } rows[] = {{win::SRCCOPY, 0xCC},   {win::SRCPAINT, 0xEE},   {win::SRCAND, 0x88},   {win::SRCINVERT, 0x66},
                {win::SRCERASE, 0x44},  {win::NOTSRCCOPY, 0x33}, {win::NOTSRCERASE, 0x11}, {win::MERGECOPY, 0xC0},
                {win::MERGEPAINT, 0xBB}, {win::PATCOPY, 0xF0},   {win::PATPAINT, 0xFB}, {win::PATINVERT, 0x5A},
                {win::DSTINVERT, 0x55}, {win::BLACKNESS, 0x00}, {win::WHITENESS, 0xFF}};
    MemDC src(1, 1, 32), dst(1, 1, 32);
    win::HBRUSH brush = win::CreateSolidBrush(0x00336699);
    win::SelectObject(dst.dc, brush);
    for (const Row& r : rows) {
        // The destination has to be set again for each row because the blit replaces it.
        src.set(0, 0, 0x00F0A050);
        dst.set(0, 0, 0x000FC3A5);
        ASSERT_TRUE(win::BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, r.rop));
        EXPECT_EQ(dst.at(0, 0), Truth3(r.index, 0x00336699, 0x00F0A050, 0x000FC3A5, 24)) << std::hex << r.rop;
    }
    win::SelectObject(dst.dc, win::GetStockObject(win::WHITE_BRUSH));
    win::DeleteObject(brush);
}

class Rop2Lines : public ::testing::TestWithParam<int> {};

TEST_P(Rop2Lines, ColourPenLine) {
    int rop2 = GetParam();
    MemDC dst(20, 3, 32);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 3; ++y) dst.set(x, y, Mix(x + 20 * y, 11));
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, 0x00C35A0F);
    win::HGDIOBJ oldPen = win::SelectObject(dst.dc, pen);
    // SetROP2 answers the mode it replaces, so this also checks that a new DC starts with
    // R2_COPYPEN.
    EXPECT_EQ(win::SetROP2(dst.dc, rop2), win::R2_COPYPEN);
    win::MoveToEx(dst.dc, 2, 1, nullptr);
    // A line leaves out its end point, so pixels 2 to 16 are drawn and 17 keeps its old value.
    win::LineTo(dst.dc, 17, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 20; ++x) {
            uint32_t d = Mix(x + 20 * y, 11);
            uint32_t want = (y == 1 && x >= 2 && x < 17) ? Truth2(rop2, 0x00C35A0F, d, 24) : d;
            ASSERT_EQ(dst.at(x, y), want) << x << "," << y;
        }
    win::SelectObject(dst.dc, oldPen);
    win::DeleteObject(pen);
}

TEST_P(Rop2Lines, MonoPenLine) {
    int rop2 = GetParam();
    MemDC dst(8, 4, 1);
    // Rows 0 and 1 start black and white under a black pen; rows 2 and 3 under a white pen.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 4; ++y) dst.set(x, y, y & 1);
    win::SetROP2(dst.dc, rop2);
    for (int y = 0; y < 4; ++y) {
        // A pen of width 0 draws a line one pixel wide.
        win::HPEN pen = win::CreatePen(win::PS_SOLID, 0, y < 2 ? win::RGB(0, 0, 0) : win::RGB(255, 255, 255));
        win::HGDIOBJ old = win::SelectObject(dst.dc, pen);
        win::MoveToEx(dst.dc, 0, y, nullptr);
        // The end point is not drawn, so going to x = 8 covers exactly columns 0 to 7.
        win::LineTo(dst.dc, 8, y);
        win::SelectObject(dst.dc, old);
        win::DeleteObject(pen);
    }
    // The four rows pair pen 0, 0, 1, 1 with destination 0, 1, 0, 1, so together they read all
    // four entries of the operation's table.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.at(x, y), Truth2(rop2, y < 2 ? 0 : 1, y & 1, 1)) << x << "," << y;
}

// The upper bound is left out, so this runs codes 1 to 16, every possible two-input table.
INSTANTIATE_TEST_SUITE_P(AllCodes, Rop2Lines, ::testing::Range(1, 17));

}  // namespace
