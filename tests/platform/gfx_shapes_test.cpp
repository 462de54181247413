// Pixel tests of pens, brushes, lines and the filled shapes.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tests/platform/gfx_test_support.h"

namespace {

using gfxtest::MemDC;

// Draws shapes through the `win::` calls into small bitmaps and compares the pixels with
// rectangles, pictures or counts worked out in the test. Most tests build a `MemDC`, fill it with
// a known value, select a pen and brush, draw, and read back through `at`, `picture` or
// `CountValue`. The parameterised suites repeat one check over a table of origins, sizes or line
// ends. Right and bottom bounds are exclusive, so the expected ranges use `<`. Where a test makes
// its own pen or brush and selects it, a stock object is selected back before the deletion,
// because a GDI object should not be deleted while a DC still holds it.
constexpr uint32_t kWhite = 0x00FFFFFF;
// In the 32-bit surfaces colours are compared as whole pixel values, so this doubles as the value
// of a zeroed pixel. The 1-bit tests use the plain values 1 and 0 instead.
constexpr uint32_t kBlack = 0;

// One byte per row, with the leftmost pixel in the highest bit. It feeds both `MonoPatternBrush`
// and `PatternBit`, so the brush and the expectation cannot drift apart.
const uint8_t kPattern[8] = {0x80, 0x40, 0x20, 0x10, 0x0F, 0x0C, 0xF0, 0x01};
// Masking with 7 wraps both coordinates into the tile, negative ones too: x = -3 gives column 5,
// which is read with a shift of 2. A remainder with `%` would give -3 there and break the lookup
// for pixels left of or above the origin.
bool PatternBit(int x, int y) { return (kPattern[y & 7] >> (7 - (x & 7))) & 1; }

struct OriginRow {
    int orgX, orgY;
};

class PatternAlignment : public ::testing::TestWithParam<OriginRow> {};

// The filled rectangle starts at (1, 2), away from the origins in the table, so a pattern anchored
// to the rectangle's corner would not match. With origin (3, 5), pixel (1, 2) has to show the tile
// at (-2, -3), which wraps to column 6, row 5.
TEST_P(PatternAlignment, PatternPixelZeroSitsOnTheBrushOrigin) {
    OriginRow o = GetParam();
    MemDC dc(24, 20, 32);
    win::HBRUSH brush = gfxtest::MonoPatternBrush(kPattern);
    win::SetTextColor(dc.dc, 0x000000FF);   // 0 bits
    win::SetBkColor(dc.dc, 0x0000FF00);     // 1 bits
    // The origin has to be in place before the fill, since the brush is aligned while it paints.
    win::SetBrushOrgEx(dc.dc, o.orgX, o.orgY, nullptr);
    win::RECT r{1, 2, 23, 19};
    ASSERT_TRUE(win::FillRect(dc.dc, &r, brush));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) {
            bool inside = x >= 1 && x < 23 && y >= 2 && y < 19;
            // Pixels outside the rectangle are expected to be 0 although the test never fills the
            // bitmap, so it relies on a new bitmap starting out zeroed.
            uint32_t want = inside ? (PatternBit(x - o.orgX, y - o.orgY) ? 0x0000FF00u : 0x000000FFu) : 0u;
            ASSERT_EQ(dc.at(x, y), want) << x << "," << y;
        }
    // The brush was handed to `FillRect` and never selected, so it can be deleted without
    // selecting another one first.
    win::DeleteObject(brush);
}

// The rows cover no shift, positive and negative shifts, and shifts longer than the 8-pixel tile.
// An x origin of -8 is a whole tile and must look like 0, while 15 must look like 7.
INSTANTIATE_TEST_SUITE_P(Origins, PatternAlignment,
                         ::testing::Values(OriginRow{0, 0}, OriginRow{3, 5}, OriginRow{-3, -5}, OriginRow{-8, -1},
                                           OriginRow{-13, 7}, OriginRow{15, -9}));

// Here the DC's origin lies inside a larger surface, so device (0, 0) is surface pixel (13, 7).
// The pattern has to start there, and a DC that counted from the surface's corner would be 5
// columns and 7 rows out of step.
TEST(PatternAlignmentOnWindows, PatternFollowsTheDeviceOriginNotTheSurface) {
    auto surface = gfx::Surface::Create(40, 30, 32);
    // The clip region is in device coordinates: 20 by 16 from the device origin covers surface
    // columns 13 to 32 and rows 7 to 22.
    win::HDC dc = gfx::CreateSurfaceDC(surface.get(), {13, 7}, gfx::Region(win::RECT{0, 0, 20, 16}));
    ASSERT_NE(dc, nullptr);
    win::HBRUSH brush = gfxtest::MonoPatternBrush(kPattern);
    win::SetTextColor(dc, win::RGB(0, 0, 0));
    win::SetBkColor(dc, win::RGB(255, 255, 255));
    // Larger than the clip region on all four sides, so the limits seen in the result come from
    // clipping and not from the rectangle.
    win::RECT r{-5, -5, 40, 40};
    win::FillRect(dc, &r, brush);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // Turns surface coordinates back into device coordinates, which serve both for the
            // clip test and for the pattern lookup.
            int dx = x - 13, dy = y - 7;
            bool inside = dx >= 0 && dx < 20 && dy >= 0 && dy < 16;
            uint32_t want = inside ? (PatternBit(dx, dy) ? kWhite : kBlack) : 0u;
            ASSERT_EQ(surface->pixel(x, y), want) << x << "," << y;
        }
    // The DC draws into `surface`, which this test owns, so the DC goes first and the surface is
    // released at the end of the scope.
    win::DeleteDC(dc);
    win::DeleteObject(brush);
}

// A 3-pixel inside-frame pen must take its whole width from the box. The box covers columns 2 to
// 11 and rows 2 to 10, which leaves a fill of 4 by 3 pixels at columns 5 to 8 and rows 5 to 7.
TEST(Pens, InsideFramePenStaysInsideTheRectangle) {
    MemDC dc(16, 14, 32);
    dc.fill(kWhite);
    win::HPEN pen = win::CreatePen(win::PS_INSIDEFRAME, 3, 0x000000FF);
    win::HBRUSH brush = win::CreateSolidBrush(0x0000FF00);
    win::SelectObject(dc.dc, pen);
    win::SelectObject(dc.dc, brush);
    ASSERT_TRUE(win::Rectangle(dc.dc, 2, 2, 12, 11));
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t want = kWhite;
            if (x >= 2 && x < 12 && y >= 2 && y < 11) want = 0x000000FF;
            // Comes after the frame test on purpose: the interior also satisfies that condition,
            // and the later assignment wins.
            if (x >= 5 && x < 9 && y >= 5 && y < 8) want = 0x0000FF00;
            ASSERT_EQ(dc.at(x, y), want) << x << "," << y;
        }
    win::SelectObject(dc.dc, win::GetStockObject(win::BLACK_PEN));
    win::SelectObject(dc.dc, win::GetStockObject(win::WHITE_BRUSH));
    win::DeleteObject(pen);
    win::DeleteObject(brush);
}

// A solid pen, unlike the inside-frame one, spreads to both sides of the outline. `growLeft` is
// width / 2 and `growRight` is (width - 1) / 2, so an even pen puts its odd pixel on the left and
// top.
TEST(Pens, WideSolidPenIsCentredOnTheOutline) {
    struct Row {
        int width, growLeft, growRight;
    } rows[] = {{1, 0, 0}, {2, 1, 0}, {3, 1, 1}, {4, 2, 1}, {5, 2, 2}};
    for (const Row& row : rows) {
        MemDC dc(30, 30, 32);
        dc.fill(kWhite);
        win::HPEN pen = win::CreatePen(win::PS_SOLID, row.width, 0);
        win::SelectObject(dc.dc, pen);
        // With no fill, the inside of the ring must stay white, which exposes a pen that grows too
        // far inwards.
        win::SelectObject(dc.dc, win::GetStockObject(win::NULL_BRUSH));
        win::Rectangle(dc.dc, 8, 8, 20, 18);
        // The left growth also applies to the top and the right growth to the bottom. For width 4
        // the box becomes 6 to 21 across, so the left side covers columns 6 to 9 around column 8
        // and the right side columns 17 to 20 around column 19.
        int l = 8 - row.growLeft, t = 8 - row.growLeft, r = 20 + row.growRight, b = 18 + row.growRight;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                bool outer = x >= l && x < r && y >= t && y < b;
                // The hole is the outer box shrunk by the full pen width on every side; for width
                // 4 it runs from column 10 to column 16.
                bool inner = x >= l + row.width && x < r - row.width && y >= t + row.width && y < b - row.width;
                ASSERT_EQ(dc.at(x, y), outer && !inner ? kBlack : kWhite) << row.width << ": " << x << "," << y;
            }
        win::SelectObject(dc.dc, win::GetStockObject(win::BLACK_PEN));
        win::DeleteObject(pen);
    }
}

// Without a pen the row and column where the right and bottom outline would lie are left
// unpainted. The box (2, 3) to (9, 10) fills columns 2 to 7 and rows 3 to 8, which is 6 by 6
// pixels and not 7 by 7. `Polygon` does not lose this pixel, see `RectangleUsesPixelCentres`.
TEST(Pens, NullPenFillsOnePixelLessAtRightAndBottom) {
    MemDC dc(12, 12, 32);
    dc.fill(kWhite);
    win::SelectObject(dc.dc, win::GetStockObject(win::NULL_PEN));
    win::SelectObject(dc.dc, win::GetStockObject(win::BLACK_BRUSH));
    win::Rectangle(dc.dc, 2, 3, 9, 10);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(dc.at(x, y), (x >= 2 && x < 8 && y >= 3 && y < 9) ? kBlack : kWhite) << x << "," << y;
}

// No pen is selected, so the outline comes from the DC's default black pen. The surface is mono
// and filled with 1, and `picture(0)` marks the drawn pixels with '#'.
TEST(Ellipses, SixBySixCircleOutline) {
    MemDC dc(8, 8, 1);
    dc.fill(1);
    win::SelectObject(dc.dc, win::GetStockObject(win::NULL_BRUSH));
    win::Ellipse(dc.dc, 1, 1, 7, 7);
    std::vector<std::string> want = {"........", "..####..", ".#....#.", ".#....#.",
                                     ".#....#.", ".#....#.", "..####..", "........"};
    EXPECT_EQ(dc.picture(0), want);
}

struct SizeRow {
    int w, h;
};

// Runs the ellipse and the rounded-rectangle test over the same sizes, odd and even, so that both
// kinds of centre line are covered.
class ShapeSymmetry : public ::testing::TestWithParam<SizeRow> {};

// Compares each pixel with its mirror image across the vertical and the horizontal middle of the
// given area. A failed assertion leaves this helper but not its caller, so the caller's later
// checks still run and report. The callers pass the whole bitmap: the 2-pixel margin is the same
// on all sides, so the shape's axes are also the bitmap's.
void ExpectSymmetric(const MemDC& dc, int w, int h, int ox, int oy) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = dc.at(ox + x, oy + y);
            ASSERT_EQ(v, dc.at(ox + w - 1 - x, oy + y)) << "mirror x at " << x << "," << y;
            ASSERT_EQ(v, dc.at(ox + x, oy + h - 1 - y)) << "mirror y at " << x << "," << y;
        }
}

TEST_P(ShapeSymmetry, EllipseOutlineAndFill) {
    SizeRow s = GetParam();
    // The inside-frame style keeps the wider pens within the box, so one set of limits serves all
    // three widths. In the smallest sizes the pen is thicker than the shape, and the outline
    // colour must still win at the places checked below.
    for (int penWidth : {1, 2, 3}) {
        MemDC dc(s.w + 4, s.h + 4, 32);
        dc.fill(kWhite);
        win::HPEN pen = win::CreatePen(win::PS_INSIDEFRAME, penWidth, 0x000000FF);
        win::HBRUSH brush = win::CreateSolidBrush(0x0000FF00);
        win::SelectObject(dc.dc, pen);
        win::SelectObject(dc.dc, brush);
        win::Ellipse(dc.dc, 2, 2, 2 + s.w, 2 + s.h);
        ExpectSymmetric(dc, s.w + 4, s.h + 4, 0, 0);
        // Nothing outside the box; the outline reaches its top and bottom.
        for (int y = 0; y < s.h + 4; ++y)
            for (int x = 0; x < s.w + 4; ++x) {
                if (x < 2 || y < 2 || x >= 2 + s.w || y >= 2 + s.h) {
                    ASSERT_EQ(dc.at(x, y), kWhite);
                }
            }
        EXPECT_EQ(dc.at(2 + s.w / 2, 2), 0x000000FFu);
        // The box ends before row 2 + h, so its last row is 1 + h. The right column below follows
        // the same rule.
        EXPECT_EQ(dc.at(2 + s.w / 2, 1 + s.h), 0x000000FFu);
        // The side check is kept to ellipses at most twice as wide as high; 16 by 9 qualifies
        // because 16 <= 18. It looks for the outline in the first and last column at half height.
        if (s.w <= 2 * s.h) {
            EXPECT_EQ(dc.at(2, 2 + s.h / 2), 0x000000FFu);
            EXPECT_EQ(dc.at(1 + s.w, 2 + s.h / 2), 0x000000FFu);
        }
        win::SelectObject(dc.dc, win::GetStockObject(win::BLACK_PEN));
        win::SelectObject(dc.dc, win::GetStockObject(win::WHITE_BRUSH));
        win::DeleteObject(pen);
        win::DeleteObject(brush);
    }
}

TEST_P(ShapeSymmetry, RoundRectOutlineAndFill) {
    SizeRow s = GetParam();
    // The corner size is passed as both the width and the height of the corner ellipse. 40 is
    // larger than most of the boxes, so it also covers corners that do not fit.
    for (int corner : {2, 5, 8, 40}) {
        MemDC dc(s.w + 4, s.h + 4, 32);
        dc.fill(kWhite);
        win::HBRUSH brush = win::CreateSolidBrush(0x0000FF00);
        win::SelectObject(dc.dc, brush);
        win::RoundRect(dc.dc, 2, 2, 2 + s.w, 2 + s.h, corner, corner);
        ExpectSymmetric(dc, s.w + 4, s.h + 4, 0, 0);
        // The straight parts of the edges lie on the box.
        if (s.w > corner) {
            // A straight stretch remains only when the box is wider than the two half corners
            // together. For width 10 and corner 8 the corners take 4 columns at each end, which
            // leaves columns 6 and 7, and the pixel checked is column 7.
            EXPECT_EQ(dc.at(2 + s.w / 2, 2), kBlack);
        }
        if (s.h > corner) {
            EXPECT_EQ(dc.at(2, 2 + s.h / 2), kBlack);
        }
        win::SelectObject(dc.dc, win::GetStockObject(win::WHITE_BRUSH));
        win::DeleteObject(brush);
    }
}

// Includes a single pixel, sizes too small for an interior, a tall narrow box and a large square.
INSTANTIATE_TEST_SUITE_P(Sizes, ShapeSymmetry,
                         ::testing::Values(SizeRow{1, 1}, SizeRow{2, 2}, SizeRow{3, 5}, SizeRow{6, 6}, SizeRow{7, 7},
                                           SizeRow{10, 7}, SizeRow{16, 9}, SizeRow{33, 20}, SizeRow{64, 64},
                                           SizeRow{5, 40}));

TEST(Ellipses, OutlineAndFillDoNotOverlapUnderXor) {
    // With R2_XORPEN every pixel of outline and fill is touched exactly once.
    MemDC dc(40, 30, 32);
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, kWhite);
    win::HBRUSH brush = win::CreateSolidBrush(kWhite);
    win::SelectObject(dc.dc, pen);
    win::SelectObject(dc.dc, brush);
    // XOR over the zeroed bitmap turns a pixel white at the first touch and back to 0 at the
    // second. Pen and brush have the same colour, so an overlap between outline and fill also
    // cancels out and lowers the count.
    win::SetROP2(dc.dc, win::R2_XORPEN);
    win::Ellipse(dc.dc, 3, 2, 37, 27);
    int once = gfxtest::CountValue(dc.surface(), kWhite);
    win::SetROP2(dc.dc, win::R2_COPYPEN);
    // The copy pass needs the same empty start. It counts the pixels covered no matter how often
    // they were touched, so equal counts mean no pixel was painted an even number of times.
    dc.fill(0);
    win::Ellipse(dc.dc, 3, 2, 37, 27);
    EXPECT_EQ(gfxtest::CountValue(dc.surface(), kWhite), once);
    win::SelectObject(dc.dc, win::GetStockObject(win::BLACK_PEN));
    win::SelectObject(dc.dc, win::GetStockObject(win::WHITE_BRUSH));
    win::DeleteObject(pen);
    win::DeleteObject(brush);
}

// The same star is drawn under both fill modes and only the centre may differ.
TEST(Polygons, FillModeDecidesTheOverlap) {
    // A five-pointed star: the centre is crossed twice.
    win::POINT star[5] = {{20, 2}, {32, 38}, {2, 15}, {38, 15}, {8, 38}};
    for (int mode : {win::ALTERNATE, win::WINDING}) {
        MemDC dc(40, 40, 32);
        dc.fill(kWhite);
        win::SelectObject(dc.dc, win::GetStockObject(win::NULL_PEN));
        win::SelectObject(dc.dc, win::GetStockObject(win::BLACK_BRUSH));
        win::SetPolyFillMode(dc.dc, mode);
        ASSERT_TRUE(win::Polygon(dc.dc, star, 5));
        // The outline goes round the centre twice. An even number counts as outside for ALTERNATE,
        // while WINDING fills wherever the number is not zero. The tip checked next is enclosed
        // once, so it is filled in both modes.
        EXPECT_EQ(dc.at(20, 22), mode == win::WINDING ? kBlack : kWhite) << mode;
        EXPECT_EQ(dc.at(20, 6), kBlack);   // a point of the star
        EXPECT_EQ(dc.at(2, 2), kWhite);
    }
}

// A pixel belongs to the polygon when its centre lies inside: column 8 has its centre at 8.5 and
// is filled, column 9 at 9.5 is not. The result is 7 by 5 pixels, with no row or column lost as
// `Rectangle` loses one under a null pen.
TEST(Polygons, RectangleUsesPixelCentres) {
    MemDC dc(12, 12, 32);
    dc.fill(kWhite);
    win::SelectObject(dc.dc, win::GetStockObject(win::NULL_PEN));
    win::SelectObject(dc.dc, win::GetStockObject(win::BLACK_BRUSH));
    win::POINT pts[4] = {{2, 3}, {9, 3}, {9, 8}, {2, 8}};
    win::Polygon(dc.dc, pts, 4);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(dc.at(x, y), (x >= 2 && x < 9 && y >= 3 && y < 8) ? kBlack : kWhite) << x << "," << y;
}

// The points do not repeat the first one, so column 1 can be inked down to row 10 only if the edge
// from (1, 10) back to (1, 1) is added.
TEST(Polygons, OutlineClosesThePolygon) {
    MemDC dc(12, 12, 1);
    dc.fill(1);
    win::SelectObject(dc.dc, win::GetStockObject(win::NULL_BRUSH));
    win::POINT pts[3] = {{1, 1}, {10, 1}, {1, 10}};
    win::Polygon(dc.dc, pts, 3);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(dc.at(i, 1), 0u) << i;
        EXPECT_EQ(dc.at(1, i), 0u) << i;
    }
}

struct LineRow {
    int x0, y0, x1, y1;
};

class Lines : public ::testing::TestWithParam<LineRow> {};

// Draws one line on a bitmap of its own with the default pen and returns the inked pixels. Being a
// set, the result does not depend on the order of drawing, so the two directions can be compared
// directly.
std::set<std::pair<int, int>> LinePixels(const LineRow& l, bool reverse) {
    MemDC dc(40, 40, 1);
    dc.fill(1);
    if (reverse) {
        win::MoveToEx(dc.dc, l.x1, l.y1, nullptr);
        win::LineTo(dc.dc, l.x0, l.y0);
    } else {
        win::MoveToEx(dc.dc, l.x0, l.y0, nullptr);
        win::LineTo(dc.dc, l.x1, l.y1);
    }
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (dc.at(x, y) == 0) out.insert({x, y});
    return out;
}

TEST_P(Lines, EndPointLeftOutAndSamePixelsBothWays) {
    LineRow l = GetParam();
    auto forward = LinePixels(l, false), backward = LinePixels(l, true);
    // A line advances one pixel per step along its longer axis. From (2, 5) to (37, 12) that is
    // max(35, 7) = 35 pixels, with the start included and the end left out.
    int steps = std::max(std::abs(l.x1 - l.x0), std::abs(l.y1 - l.y0));
    EXPECT_EQ(int(forward.size()), steps);
    EXPECT_TRUE(forward.count({l.x0, l.y0}));
    EXPECT_FALSE(forward.count({l.x1, l.y1}));
    // Each direction leaves out its own end point, so the two sets differ by exactly those pixels.
    // Adding both makes them comparable, and any other difference means that rounding depends on
    // the direction.
    forward.insert({l.x1, l.y1});
    backward.insert({l.x0, l.y0});
    EXPECT_EQ(forward, backward);
}

// Covers horizontal, vertical, diagonal, flat and steep lines. The line from (1, 1) to (5, 3)
// passes exactly halfway between two rows at x = 2 and x = 4, which is where a direction-dependent
// choice would show.
INSTANTIATE_TEST_SUITE_P(Table, Lines,
                         ::testing::Values(LineRow{10, 10, 20, 10}, LineRow{5, 30, 5, 2}, LineRow{3, 3, 30, 30},
                                           LineRow{30, 4, 4, 30}, LineRow{2, 5, 37, 12}, LineRow{20, 1, 24, 38},
                                           LineRow{1, 1, 5, 3}, LineRow{38, 20, 1, 21}));

// A wide line covers an area, and overlapping pieces of it would cancel under XOR. As in the
// ellipse test, the XOR count is compared with that of a plain copy.
TEST(Lines, WideXorLineTogglesEachPixelOnce) {
    MemDC dc(40, 40, 32);
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 5, kWhite);
    win::SelectObject(dc.dc, pen);
    win::SetROP2(dc.dc, win::R2_XORPEN);
    win::MoveToEx(dc.dc, 5, 6, nullptr);
    win::LineTo(dc.dc, 33, 21);
    int xorCount = gfxtest::CountValue(dc.surface(), kWhite);
    dc.fill(0);
    win::SetROP2(dc.dc, win::R2_COPYPEN);
    // `LineTo` moved the current position to the end, so the start has to be set again for the
    // second pass.
    win::MoveToEx(dc.dc, 5, 6, nullptr);
    win::LineTo(dc.dc, 33, 21);
    EXPECT_EQ(gfxtest::CountValue(dc.surface(), kWhite), xorCount);
    // Guards against two equal but far too small counts. The line spans 28 columns, and a slanted
    // stroke 5 pixels thick covers more than 5 pixels in each, so the total must exceed 140.
    EXPECT_GT(xorCount, 28 * 5);
    win::SelectObject(dc.dc, win::GetStockObject(win::BLACK_PEN));
    win::DeleteObject(pen);
}

TEST(Lines, DottedPenGapsTakeTheBackgroundWhenOpaque) {
    for (int mode : {win::OPAQUE, win::TRANSPARENT}) {
        MemDC dc(20, 1, 32);
        // Differs from both the pen and the background colour, so a gap left alone can be told
        // from a painted one.
        dc.fill(0x00123456);
        win::HPEN pen = win::CreatePen(win::PS_DOT, 1, 0x000000FF);
        win::SelectObject(dc.dc, pen);
        win::SetBkMode(dc.dc, mode);
        win::SetBkColor(dc.dc, 0x0000FF00);
        win::MoveToEx(dc.dc, 0, 0, nullptr);
        win::LineTo(dc.dc, 12, 0);
        for (int x = 0; x < 20; ++x) {
            uint32_t want = 0x00123456;
            // The dots repeat every 6 pixels, 3 of ink and 3 of gap, counted from the start of the
            // line. Pixel 12 would begin a new dot, but it is the end point and is left out.
            if (x < 12) want = (x % 6) < 3 ? 0x000000FFu : (mode == win::OPAQUE ? 0x0000FF00u : 0x00123456u);
            ASSERT_EQ(dc.at(x, 0), want) << mode << " " << x;
        }
        win::SelectObject(dc.dc, win::GetStockObject(win::BLACK_PEN));
        win::DeleteObject(pen);
    }
}

TEST(Arcs, QuarterArcStaysInItsQuadrant) {
    MemDC dc(30, 30, 1);
    dc.fill(1);
    // From 3 o'clock counter-clockwise to 12 o'clock: the upper right quarter.
    win::Arc(dc.dc, 5, 5, 25, 25, 30, 15, 15, 0);
    int ink = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if (dc.at(x, y) == 0) {
                ++ink;
                EXPECT_GE(x, 15) << x << "," << y;
                EXPECT_LT(y, 15) << x << "," << y;
            }
    // Without a minimum, an arc that drew nothing would pass the quadrant checks. The two pixels
    // below pin the ends of the arc, at column 24 because column 25 is outside the box.
    EXPECT_GT(ink, 10);
    EXPECT_EQ(dc.at(15, 5), 0u);
    EXPECT_EQ(dc.at(24, 14), 0u);
}

TEST(Arcs, PieFillsTheWedgeOnly) {
    MemDC dc(30, 30, 32);
    dc.fill(kWhite);
    win::HBRUSH brush = win::CreateSolidBrush(0x0000FF00);
    win::SelectObject(dc.dc, brush);
    // The upper right quarter of a circle centred on (15, 15).
    ASSERT_TRUE(win::Pie(dc.dc, 5, 5, 25, 25, 30, 15, 15, 0));
    EXPECT_EQ(dc.at(19, 10), 0x0000FF00u);   // inside the wedge
    EXPECT_EQ(dc.at(10, 10), kWhite);        // the other quarters stay
    EXPECT_EQ(dc.at(10, 20), kWhite);
    EXPECT_EQ(dc.at(20, 20), kWhite);
    EXPECT_EQ(dc.at(15, 15), kBlack);        // the rays meet at the centre
    EXPECT_EQ(dc.at(15, 8), kBlack);         // the vertical ray
    EXPECT_EQ(dc.at(21, 15), kBlack);        // the horizontal ray
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if (dc.at(x, y) != kWhite) {
                // Row 15 and column 15 are allowed here, unlike row 15 in the arc test, because
                // the two rays run along them.
                ASSERT_GE(x, 15) << x << "," << y;
                ASSERT_LE(y, 15) << x << "," << y;
            }
    win::SelectObject(dc.dc, win::GetStockObject(win::WHITE_BRUSH));
    win::DeleteObject(brush);
}

TEST(Arcs, ChordKeepsTheArcSideOfTheLine) {
    MemDC dc(30, 30, 32);
    dc.fill(kWhite);
    win::HBRUSH brush = win::CreateSolidBrush(0x0000FF00);
    win::SelectObject(dc.dc, brush);
    // From 3 o'clock counter-clockwise to 9 o'clock: the upper half.
    ASSERT_TRUE(win::Chord(dc.dc, 5, 5, 25, 25, 30, 15, 0, 15));
    EXPECT_EQ(dc.at(15, 10), 0x0000FF00u);
    EXPECT_EQ(dc.at(15, 20), kWhite);
    EXPECT_EQ(dc.at(15, 5), kBlack);    // the arc
    EXPECT_EQ(dc.at(15, 15), kBlack);   // the chord along the middle
    for (int y = 16; y < 30; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(dc.at(x, y), kWhite) << x << "," << y;
    win::SelectObject(dc.dc, win::GetStockObject(win::WHITE_BRUSH));
    win::DeleteObject(brush);
}

TEST(Mapping, AnisotropicScalesShapes) {
    MemDC dc(40, 40, 32);
    dc.fill(kWhite);
    // The mode is set before the extents, since GDI ignores extents in the fixed mapping modes.
    win::SetMapMode(dc.dc, win::MM_ANISOTROPIC);
    win::SetWindowExtEx(dc.dc, 100, 100, nullptr);
    win::SetViewportExtEx(dc.dc, 20, 40, nullptr);
    win::SetWindowOrgEx(dc.dc, 50, 0, nullptr);
    // Together the calls map x to (x - 50) * 20 / 100 + 5 and y to y * 40 / 100 + 2, so the axes
    // have different scales.
    win::SetViewportOrgEx(dc.dc, 5, 2, nullptr);
    win::SelectObject(dc.dc, win::GetStockObject(win::NULL_PEN));
    win::SelectObject(dc.dc, win::GetStockObject(win::BLACK_BRUSH));
    win::RECT r{50, 0, 150, 50};   // device (5, 2) to (25, 22)
    win::FillRect(dc.dc, &r, static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH)));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(dc.at(x, y), (x >= 5 && x < 25 && y >= 2 && y < 22) ? kBlack : kWhite) << x << "," << y;
    // x: 25 * 0.2 + 5 = 10, and y: 25 * 0.4 + 2 = 12. Both come out whole, so the way back returns
    // the same point without rounding loss.
    win::POINT p{75, 25};
    win::LPtoDP(dc.dc, &p, 1);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 12);
    win::DPtoLP(dc.dc, &p, 1);
    EXPECT_EQ(p.x, 75);
    EXPECT_EQ(p.y, 25);
}

TEST(Pixels, SetAndGetPixel) {
    MemDC colour(4, 4, 32), mono(4, 4, 1);
    EXPECT_EQ(win::SetPixel(colour.dc, 1, 2, 0x00345678), 0x00345678u);
    EXPECT_EQ(win::GetPixel(colour.dc, 1, 2), 0x00345678u);
    // `SetPixel` returns the colour actually stored. A mono surface holds just black and white, so
    // light grey comes back as white.
    EXPECT_EQ(win::SetPixel(mono.dc, 3, 3, win::RGB(200, 200, 200)), win::RGB(255, 255, 255));
    EXPECT_EQ(win::GetPixel(mono.dc, 3, 3), win::RGB(255, 255, 255));
    EXPECT_EQ(win::GetPixel(mono.dc, 2, 3), win::RGB(0, 0, 0));
    // Valid columns are 0 to 3. Reading or writing outside them reports CLR_INVALID.
    EXPECT_EQ(win::GetPixel(colour.dc, 4, 0), win::CLR_INVALID);
    EXPECT_EQ(win::SetPixel(colour.dc, -1, 0, 0), win::CLR_INVALID);
}

TEST(Rectangles, FrameAndInvert) {
    MemDC dc(10, 10, 1);
    dc.fill(1);
    win::RECT r{1, 1, 8, 7};
    win::FrameRect(dc.dc, &r, static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH)));
    win::RECT inv{0, 0, 3, 3};
    // Inverts the top left 3 by 3 pixels across the corner of the frame: white becomes ink and the
    // frame pixels inside the square turn white, hence the gap in the second picture row.
    win::InvertRect(dc.dc, &inv);
    std::vector<std::string> want = {"###.......", "#..#####..", "#.#....#..", ".#.....#..", ".#.....#..",
                                     ".#.....#..", ".#######..", "..........", "..........", ".........."};
    EXPECT_EQ(dc.picture(0), want);
}

}  // namespace
