// Bit copies: colour conversion between mono and colour, stretching,
// clipping to regions, overlapping copies and scrolling.
#include <gtest/gtest.h>

#include "tests/platform/gfx_test_support.h"

namespace {

using gfxtest::MemDC;

constexpr uint32_t kWhite = 0x00FFFFFF;

// Odd columns hold bit 1, so the row must come out alternating: column 0 takes the text colour
// 0x000000FF and column 1 the background colour 0x00FF0000.
TEST(MonoColour, MonoToColourUsesTheDestinationColours) {
    MemDC src(8, 1, 1), dst(8, 1, 32);
    for (int x = 0; x < 8; ++x) src.set(x, 0, x & 1);
    win::SetTextColor(dst.dc, 0x000000FF);   // for 0 (black) bits
    win::SetBkColor(dst.dc, 0x00FF0000);     // for 1 (white) bits
    // The source DC's own colours play no part.
    win::SetTextColor(src.dc, 0x0000FF00);
    // Both source colours are the same green, so a copy that read them from the source DC would
    // give a uniform green row and fail at each column.
    win::SetBkColor(src.dc, 0x0000FF00);
    ASSERT_TRUE(win::BitBlt(dst.dc, 0, 0, 8, 1, src.dc, 0, 0, win::SRCCOPY));
    for (int x = 0; x < 8; ++x) EXPECT_EQ(dst.at(x, 0), (x & 1) ? 0x00FF0000u : 0x000000FFu) << x;
}

// A pixel becomes 1 when it equals the source DC's background colour exactly, and 0 otherwise.
// Brightness does not count: white gives 0 here, and 0x00112234 gives 0 although it differs from
// the background by one.
TEST(MonoColour, ColourToMonoMarksTheSourceBackground) {
    MemDC src(6, 1, 32), dst(6, 1, 1);
    uint32_t colours[6] = {0x00112233, 0x00FFFFFF, 0x00000000, 0x00112233, 0x00112234, 0x00FF0000};
    for (int x = 0; x < 6; ++x) src.set(x, 0, colours[x]);
    win::SetBkColor(src.dc, 0x00112233);
    ASSERT_TRUE(win::BitBlt(dst.dc, 0, 0, 6, 1, src.dc, 0, 0, win::SRCCOPY));
    uint32_t want[6] = {1, 0, 0, 1, 0, 0};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.at(x, 0), want[x]) << x;
    // A palette index as background names its palette colour.
    win::SetBkColor(src.dc, win::PALETTEINDEX(19));   // white in the default palette
    // The same destination is written again, so columns 0 and 3, which were 1, must be cleared
    // while column 1, the white pixel, is set.
    ASSERT_TRUE(win::BitBlt(dst.dc, 0, 0, 6, 1, src.dc, 0, 0, win::SRCCOPY));
    uint32_t whiteWant[6] = {0, 1, 0, 0, 0, 0};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.at(x, 0), whiteWant[x]) << x;
}

TEST(MonoColour, MonoPatternOnColourAndColourPatternOnMono) {
    // The highest bit is the leftmost pixel. 0xAA is 10101010, so column 0 of row 0 is a 1 and
    // takes the background colour, column 1 the text colour; 0x55 swaps them on row 1.
    const uint8_t rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    win::HBRUSH brush = gfxtest::MonoPatternBrush(rows);
    MemDC dst(8, 2, 32);
    win::SetTextColor(dst.dc, 0x00000080);
    win::SetBkColor(dst.dc, 0x00008000);
    win::SelectObject(dst.dc, brush);
    win::PatBlt(dst.dc, 0, 0, 8, 2, win::PATCOPY);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(dst.at(x, 0), (x & 1) ? 0x00000080u : 0x00008000u) << x;
        EXPECT_EQ(dst.at(x, 1), (x & 1) ? 0x00008000u : 0x00000080u) << x;
    }
    // A selected object cannot be deleted, so a stock brush takes its place first.
    win::SelectObject(dst.dc, win::GetStockObject(win::WHITE_BRUSH));
    win::DeleteObject(brush);
    // A solid colour on a mono surface becomes black or white by luminance.
    MemDC mono(2, 1, 1);
    // With the usual weights of 0.30, 0.59 and 0.11 this yellow has a luminance of about 178,
    // above the middle, while the pure red below has about 77. Red's full channel is therefore not
    // enough to make it white.
    win::HBRUSH light = win::CreateSolidBrush(win::RGB(200, 200, 0));
    win::HBRUSH dark = win::CreateSolidBrush(win::RGB(255, 0, 0));
    win::RECT a{0, 0, 1, 1}, b{1, 0, 2, 1};
    win::FillRect(mono.dc, &a, light);
    win::FillRect(mono.dc, &b, dark);
    EXPECT_EQ(mono.at(0, 0), 1u);
    EXPECT_EQ(mono.at(1, 0), 0u);
    win::DeleteObject(light);
    win::DeleteObject(dark);
}

// One stretch of a single row. The map needs dstW entries, each below srcW, because the test
// indexes it by destination column.
struct StretchRow {
    int srcW, dstW;
    std::vector<int> map;   // source column of each destination column
};

// The parameterised cases run under the suite name Table/Stretch, which keeps them apart from the
// plain tests that also use the name Stretch.
class Stretch : public ::testing::TestWithParam<StretchRow> {};

TEST_P(Stretch, NearestPixelUnderTheCentre) {
    const StretchRow& r = GetParam();
    MemDC src(r.srcW, 1, 32), dst(r.dstW, 1, 32);
    // Values start at 1, so a 0 in the destination cannot be mistaken for source column 0.
    for (int x = 0; x < r.srcW; ++x) src.set(x, 0, uint32_t(x + 1));
    ASSERT_TRUE(win::StretchBlt(dst.dc, 0, 0, r.dstW, 1, src.dc, 0, 0, r.srcW, 1, win::SRCCOPY));
    for (int x = 0; x < r.dstW; ++x) EXPECT_EQ(dst.at(x, 0), uint32_t(r.map[size_t(x)] + 1)) << x;
}

// The maps follow floor((2x + 1) * srcW / (2 * dstW)). For 5 to 3 that gives 5/6, 15/6 and 25/6,
// so columns 0, 2 and 4. For 4 to 2 the centres fall exactly on a column boundary, at 1 and 3, and
// the column to the right is taken.
INSTANTIATE_TEST_SUITE_P(Table, Stretch,
                         ::testing::Values(StretchRow{2, 4, {0, 0, 1, 1}}, StretchRow{3, 4, {0, 1, 1, 2}},
                                           StretchRow{4, 2, {1, 3}}, StretchRow{5, 3, {0, 2, 4}},
                                           StretchRow{3, 7, {0, 0, 1, 1, 1, 2, 2}},
                                           StretchRow{7, 3, {1, 3, 5}}));

TEST(Stretch, NegativeWidthMirrors) {
    MemDC src(4, 2, 32), dst(4, 2, 32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) src.set(x, y, uint32_t(10 * y + x + 1));
    // With a negative width the start is the edge, not the last column: from 4 the copy covers
    // columns 3 down to 0. Source column 0 lands on column 3, so the top row 1, 2, 3, 4 becomes 4,
    // 3, 2, 1.
    ASSERT_TRUE(win::StretchBlt(dst.dc, 4, 0, -4, 2, src.dc, 0, 0, 4, 2, win::SRCCOPY));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x, y), uint32_t(10 * y + (3 - x) + 1)) << x << "," << y;
    // A negative size on the source side mirrors as well. Starting from the bottom edge 2, source
    // row 1 lands on row 0, so the top left pixel becomes 11.
    ASSERT_TRUE(win::StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 2, 4, -2, win::SRCCOPY));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x, y), uint32_t(10 * (1 - y) + x + 1)) << x << "," << y;
}

TEST(Stretch, TwoDimensionsAndMonoSource) {
    MemDC src(2, 2, 1), dst(4, 4, 32);
    src.set(0, 0, 1);
    src.set(1, 1, 1);
    win::SetTextColor(dst.dc, 0);
    win::SetBkColor(dst.dc, kWhite);
    win::SetStretchBltMode(dst.dc, win::COLORONCOLOR);
    ASSERT_TRUE(win::StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, win::SRCCOPY));
    // Each source pixel grows to a block of two by two. The bits set on the diagonal take the
    // white background colour, which the picture shows as #.
    std::vector<std::string> want = {"##..", "##..", "..##", "..##"};
    EXPECT_EQ(dst.picture(kWhite), want);
}

TEST(Clipping, RegionOfSeveralRectangles) {
    MemDC dc(20, 12, 1);
    dc.fill(1);
    win::HRGN a = win::CreateRectRgn(1, 1, 6, 5);
    win::HRGN b = win::CreateRectRgn(10, 3, 18, 11);
    win::HRGN c = win::CreateRectRgn(4, 8, 8, 10);
    // The result goes back into a, which is also an operand. After the two calls a holds the
    // union, while b and c keep their own rectangles.
    win::CombineRgn(a, a, b, win::RGN_OR);
    EXPECT_EQ(win::CombineRgn(a, a, c, win::RGN_OR), win::COMPLEXREGION);
    EXPECT_EQ(win::SelectClipRgn(dc.dc, a), win::COMPLEXREGION);
    win::PatBlt(dc.dc, 0, 0, 20, 12, win::BLACKNESS);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            // The same three rectangles written out by hand. Right and bottom edges are exclusive,
            // so column 6 and row 5 are already outside the first one.
            bool in = (x >= 1 && x < 6 && y >= 1 && y < 5) || (x >= 10 && x < 18 && y >= 3 && y < 11) ||
                      (x >= 4 && x < 8 && y >= 8 && y < 10);
            ASSERT_EQ(dc.at(x, y), in ? 0u : 1u) << x << "," << y;
        }
    // Lines, shapes and copies obey the same clip.
    dc.fill(1);
    // Row 4 is the last row of the first rectangle and also crosses the second; the third starts
    // at row 8. The line must therefore appear in two pieces.
    win::MoveToEx(dc.dc, 0, 4, nullptr);
    win::LineTo(dc.dc, 20, 4);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(dc.at(x, 4), ((x >= 1 && x < 6) || (x >= 10 && x < 18)) ? 0u : 1u) << x;
    win::RECT box;
    // The clip box is the bounding box of the whole union, so it runs from the first rectangle's
    // top left to the second one's bottom right.
    EXPECT_EQ(win::GetClipBox(dc.dc, &box), win::COMPLEXREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 18);
    EXPECT_EQ(box.bottom, 11);
    // IntersectClipRect narrows; ExcludeClipRect cuts out.
    EXPECT_EQ(win::IntersectClipRect(dc.dc, 0, 0, 14, 12), win::COMPLEXREGION);
    // The intersection cuts the second rectangle down to columns 10 to 13. Removing rows 0 to 5
    // then takes away the first rectangle completely and leaves rows 6 to 10 of the second; the
    // third is untouched.
    EXPECT_EQ(win::ExcludeClipRect(dc.dc, 0, 0, 20, 6), win::COMPLEXREGION);
    // The fill has to reach pixels outside the present clip too, because the line left black
    // pixels on row 4, which is now excluded.
    dc.fill(1);
    win::PatBlt(dc.dc, 0, 0, 20, 12, win::BLACKNESS);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            bool in = (x >= 10 && x < 14 && y >= 6 && y < 11) || (x >= 4 && x < 8 && y >= 8 && y < 10);
            ASSERT_EQ(dc.at(x, y), in ? 0u : 1u) << x << "," << y;
        }
    win::SelectClipRgn(dc.dc, nullptr);
    win::DeleteObject(a);
    win::DeleteObject(b);
    win::DeleteObject(c);
}

TEST(Clipping, SaveAndRestoreBringBackClipAndObjects) {
    MemDC dc(10, 10, 32);
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, 0x00FF00FF);
    // Levels count from 1. This state is saved before the pen, clip and text colour are changed,
    // so returning to it must undo them all.
    int level = win::SaveDC(dc.dc);
    EXPECT_EQ(level, 1);
    win::SelectObject(dc.dc, pen);
    win::IntersectClipRect(dc.dc, 2, 2, 4, 4);
    win::SetTextColor(dc.dc, 0x00123456);
    // The second saved state has the pen selected as well, so the pen is in use both in the DC and
    // on the save stack.
    EXPECT_EQ(win::SaveDC(dc.dc), 2);
    win::SetMapMode(dc.dc, win::MM_ANISOTROPIC);
    EXPECT_FALSE(win::DeleteObject(pen));   // selected
    // A positive number names a level. Going back to 1 skips the second state and drops both,
    // which is why a further restore fails and the pen can be deleted.
    EXPECT_TRUE(win::RestoreDC(dc.dc, 1));
    EXPECT_EQ(win::GetMapMode(dc.dc), win::MM_TEXT);
    EXPECT_EQ(win::GetTextColor(dc.dc), win::RGB(0, 0, 0));
    win::RECT box;
    EXPECT_EQ(win::GetClipBox(dc.dc, &box), win::SIMPLEREGION);
    EXPECT_EQ(box.right, 10);
    EXPECT_FALSE(win::RestoreDC(dc.dc, -1));   // nothing saved any more
    EXPECT_TRUE(win::DeleteObject(pen));
}

TEST(Overlap, CopyWithinOneSurfaceReadsTheOldPixels) {
    MemDC dc(10, 10, 32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) dc.set(x, y, uint32_t(y * 10 + x));
    // Source and destination overlap, shifted right by 2 and down by 3. A plain copy from the top
    // would overwrite (2, 3), value 32, with 0 before reading it for (4, 6).
    ASSERT_TRUE(win::BitBlt(dc.dc, 2, 3, 6, 5, dc.dc, 0, 0, win::SRCCOPY));
    for (int y = 3; y < 8; ++y)
        for (int x = 2; x < 8; ++x) EXPECT_EQ(dc.at(x, y), uint32_t((y - 3) * 10 + (x - 2))) << x << "," << y;
}

TEST(Scroll, PixelsMoveAndTheUpdateRegionIsTheUncoveredPart) {
    MemDC dc(12, 10, 32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) dc.set(x, y, uint32_t(100 + y * 12 + x));
    win::RECT scroll{2, 1, 10, 9};
    win::HRGN update = win::CreateRectRgn(0, 0, 0, 0);
    win::RECT updateRect;
    ASSERT_TRUE(win::ScrollDC(dc.dc, 3, -2, &scroll, &scroll, update, &updateRect));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            uint32_t want = uint32_t(100 + y * 12 + x);
            // Columns 2 to 6 and rows 3 to 8 move right by 3 and up by 2, and what would leave the
            // rectangle is cut off. So (5, 1) receives the old (2, 3), which is 138. Uncovered
            // pixels keep their old values.
            if (x >= 5 && x < 10 && y >= 1 && y < 7) want = uint32_t(100 + (y + 2) * 12 + (x - 3));
            ASSERT_EQ(dc.at(x, y), want) << x << "," << y;
        }
    // Uncovered: the left three columns and the bottom two rows of the rectangle.
    win::HRGN want = win::CreateRectRgn(2, 1, 5, 9);
    win::HRGN bottom = win::CreateRectRgn(2, 7, 10, 9);
    win::CombineRgn(want, want, bottom, win::RGN_OR);
    EXPECT_TRUE(win::EqualRgn(update, want));
    // The update region is L-shaped, but its bounding box is the whole scroll rectangle.
    EXPECT_EQ(updateRect.left, 2);
    EXPECT_EQ(updateRect.top, 1);
    EXPECT_EQ(updateRect.right, 10);
    EXPECT_EQ(updateRect.bottom, 9);
    win::DeleteObject(update);
    win::DeleteObject(want);
    win::DeleteObject(bottom);
}

TEST(Scroll, HiddenSourcePixelsAreReportedForRepaint) {
    // A window partly covered: pixels scrolled in from the covered part are
    // not trusted and join the update area.
    auto surface = gfx::Surface::Create(20, 20, 32);
    gfx::Region visible(win::RECT{0, 0, 10, 10});
    // Rows 8 and 9 are taken out of the visible area, leaving rows 0 to 7 of a surface that goes
    // on below.
    visible = visible.subtracted(gfx::Region(win::RECT{0, 8, 10, 10}));
    win::HDC dc = gfx::CreateSurfaceDC(surface.get(), {0, 0}, visible);
    win::HRGN update = win::CreateRectRgn(0, 0, 0, 0);
    ASSERT_TRUE(win::ScrollDC(dc, 0, -3, nullptr, nullptr, update, nullptr));
    // Each row takes its pixels from three rows further down. Rows 5 to 7 would need rows 8 to 10,
    // which are not visible, so those three rows must be repainted.
    win::HRGN want = win::CreateRectRgn(0, 5, 10, 8);
    EXPECT_TRUE(win::EqualRgn(update, want));
    win::DeleteObject(update);
    win::DeleteObject(want);
    win::DeleteDC(dc);
}

TEST(Scroll, NoDistanceNoUpdate) {
    MemDC dc(8, 8, 32);
    // The region starts with an area in it, so an empty result shows that the call replaced the
    // old contents.
    win::HRGN update = win::CreateRectRgn(1, 1, 4, 4);
    win::RECT r{0, 0, 8, 8};
    ASSERT_TRUE(win::ScrollDC(dc.dc, 0, 0, &r, &r, update, nullptr));
    win::RECT box;
    EXPECT_EQ(win::GetRgnBox(update, &box), win::NULLREGION);
    win::DeleteObject(update);
}

}  // namespace

namespace {

// One copy of w columns from source column sx to destination column dx. A source range may run off
// either side of the bitmap.
struct MonoOffsetRow {
    int dx, sx, w;
};

class MonoOffsets : public ::testing::TestWithParam<MonoOffsetRow> {};

// Each copy is checked against a result worked out one pixel at a time from pattern, source and
// destination bits, so any shifting or masking of whole bytes or words must agree with it. The
// width of 45 leaves a partly used last byte.
TEST_P(MonoOffsets, UnalignedMonoCopiesMatchPixelByPixel) {
    const MonoOffsetRow r = GetParam();
    gfxtest::MemDC src(45, 2, 1), dst(45, 2, 1);
    const uint8_t rows[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    win::HBRUSH brush = gfxtest::MonoPatternBrush(rows);
    win::SelectObject(dst.dc, brush);
    win::SetBrushOrgEx(dst.dc, 3, 0, nullptr);
    // Together these operations involve all three inputs: source alone, source with destination,
    // and source with pattern. Both bitmaps are filled again for each, since the copy changes the
    // destination.
    for (win::DWORD rop : {win::SRCCOPY, win::SRCINVERT, win::MERGECOPY}) {
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 45; ++x) {
                src.set(x, y, uint32_t((x * 7 + y) % 3 == 0));
                dst.set(x, y, uint32_t((x + y) % 2));
            }
        ASSERT_TRUE(win::BitBlt(dst.dc, r.dx, 0, r.w, 2, src.dc, r.sx, 0, rop));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 45; ++x) {
                uint32_t d = uint32_t((x + y) % 2);
                // Pixels beside the copied span must keep their value, even when they share a byte
                // with it.
                uint32_t want = d;
                if (x >= r.dx && x < r.dx + r.w) {
                    // For the row 1, 38, 20 the source column reaches 45 at x = 8, so the last 13
                    // pixels lie off the bitmap. For 20, -6, 12 the first six do.
                    int sxp = x - r.dx + r.sx;
                    // Off the source: its background colour, white.
                    uint32_t s = (sxp >= 0 && sxp < 45) ? uint32_t((sxp * 7 + y) % 3 == 0) : 1u;
                    // The brush origin of 3 moves the pattern right. The mask also wraps negative
                    // values: x = 0 gives -3 & 7 = 5, the sixth pixel of the pattern row.
                    uint32_t p = (rows[y] >> (7 - ((x - 3) & 7))) & 1;
                    unsigned idx = (p << 2) | (s << 1) | d;
                    // Bits 16 to 23 of the operation code are its truth table, indexed by pattern,
                    // source and destination. SRCINVERT has 0x66 there: with p = 0, s = 1 and d =
                    // 1 the index is 3, and bit 3 is 0, as 1 xor 1 should be.
                    want = ((rop >> 16) >> idx) & 1;
                }
                ASSERT_EQ(dst.at(x, y), want) << std::hex << rop << std::dec << " at " << x << "," << y;
            }
    }
    win::SelectObject(dst.dc, win::GetStockObject(win::WHITE_BRUSH));
    win::DeleteObject(brush);
}

INSTANTIATE_TEST_SUITE_P(Table, MonoOffsets,
                         ::testing::Values(MonoOffsetRow{0, 0, 45}, MonoOffsetRow{3, 0, 30}, MonoOffsetRow{0, 5, 40},
                                           MonoOffsetRow{7, 9, 1}, MonoOffsetRow{9, 2, 17}, MonoOffsetRow{13, 21, 24},
                                           MonoOffsetRow{1, 38, 20}, MonoOffsetRow{20, -6, 12}));

TEST(MonoOffsets, PatternOnAMonoWindowFollowsTheDeviceOrigin) {
    auto surface = gfx::Surface::Create(32, 8, 1);
    win::HDC dc = gfx::CreateSurfaceDC(surface.get(), {5, 0}, gfx::Region(win::RECT{0, 0, 20, 8}));
    // These rows are not symmetric, so a pattern that was mirrored or shifted would show.
    const uint8_t rows[8] = {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81};
    win::HBRUSH brush = gfxtest::MonoPatternBrush(rows);
    win::SelectObject(dc, brush);
    win::SetTextColor(dc, win::RGB(0, 0, 0));
    win::SetBkColor(dc, win::RGB(255, 255, 255));
    ASSERT_TRUE(win::PatBlt(dc, 0, 0, 20, 8, win::PATCOPY));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x) {
            // The pattern starts at the DC's own column 0, which is surface column 5. Counting
            // from the surface edge instead would shift it by five. Columns outside 5 to 24 stay
            // 0.
            int dx = x - 5;
            uint32_t want = (dx >= 0 && dx < 20) ? (rows[y] >> (7 - (dx & 7))) & 1 : 0;
            ASSERT_EQ(surface->pixel(x, y), want) << x << "," << y;
        }
    win::SelectObject(dc, win::GetStockObject(win::WHITE_BRUSH));
    win::DeleteDC(dc);
    win::DeleteObject(brush);
}

}  // namespace
