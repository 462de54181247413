// Region arithmetic and queries.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/region.h"
#include "tests/platform/gfx_test_support.h"

namespace {

bool SameRect(const win::RECT& a, const win::RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Pixel membership of a region over a small grid, for comparing with sets.
std::vector<bool> Grid(win::HRGN r) {
    std::vector<bool> g;
    // The grid is stored row by row, so element i is the point (i % 12, i / 12). Twelve each way
    // leaves a margin around the rectangles used in Combine.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) g.push_back(win::PtInRegion(r, x, y) != 0);
    return g;
}

struct CombineRow {
    int mode;
    int kind;
    // The rule for a single pixel: whether the result holds it, given whether a and b do. A plain
    // function pointer is enough because the lambdas capture nothing.
    bool (*in)(bool a, bool b);
};

class Combine : public ::testing::TestWithParam<CombineRow> {};

TEST_P(Combine, MatchesThePixelSets) {
    const CombineRow& row = GetParam();
    // a holds columns 1 to 6 and rows 1 to 5, b columns 4 to 9 and rows 3 to 8. They overlap
    // without either containing the other, so and and copy give one rectangle while the other
    // modes need several.
    win::HRGN a = win::CreateRectRgn(1, 1, 7, 6);
    win::HRGN b = win::CreateRectRgn(4, 3, 10, 9);
    // CombineRgn replaces the contents of an existing region, so an empty one is made to receive
    // the result.
    win::HRGN out = win::CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(win::CombineRgn(out, a, b, row.mode), row.kind);
    std::vector<bool> ga = Grid(a), gb = Grid(b), go = Grid(out);
    for (size_t i = 0; i < go.size(); ++i) ASSERT_EQ(go[i], row.in(ga[i], gb[i])) << i;
    win::DeleteObject(a);
    win::DeleteObject(b);
    win::DeleteObject(out);
}

INSTANTIATE_TEST_SUITE_P(Modes, Combine,
                         ::testing::Values(CombineRow{win::RGN_AND, win::SIMPLEREGION, [](bool a, bool b) { return a && b; }},
                                           CombineRow{win::RGN_OR, win::COMPLEXREGION, [](bool a, bool b) { return a || b; }},
                                           CombineRow{win::RGN_XOR, win::COMPLEXREGION, [](bool a, bool b) { return a != b; }},
                                           CombineRow{win::RGN_DIFF, win::COMPLEXREGION, [](bool a, bool b) { return a && !b; }},
                                           CombineRow{win::RGN_COPY, win::SIMPLEREGION, [](bool a, bool) { return a; }}));

TEST(Regions, DestinationMayBeASource) {
    win::HRGN a = win::CreateRectRgn(0, 0, 4, 4);
    win::HRGN b = win::CreateRectRgn(2, 2, 6, 6);
    // The destination is also an operand, so the result must not overwrite a before both operands
    // have been read.
    EXPECT_EQ(win::CombineRgn(a, a, b, win::RGN_AND), win::SIMPLEREGION);
    win::RECT box;
    EXPECT_EQ(win::GetRgnBox(a, &box), win::SIMPLEREGION);
    EXPECT_TRUE(SameRect(box, {2, 2, 4, 4}));
    // A region minus itself is empty but keeps a valid handle, and its box is all zeros.
    EXPECT_EQ(win::CombineRgn(a, a, a, win::RGN_DIFF), win::NULLREGION);
    EXPECT_EQ(win::GetRgnBox(a, &box), win::NULLREGION);
    EXPECT_TRUE(SameRect(box, {0, 0, 0, 0}));
    win::DeleteObject(a);
    win::DeleteObject(b);
}

TEST(Regions, OffsetEqualAndRectQueries) {
    win::HRGN a = win::CreateRectRgn(5, 5, 1, 2);   // reversed corners are put in order
    win::RECT box;
    win::GetRgnBox(a, &box);
    EXPECT_TRUE(SameRect(box, {1, 2, 5, 5}));
    // Moving {1, 2, 5, 5} by (10, -2) gives {11, 0, 15, 3}, the rectangle b is built from.
    EXPECT_EQ(win::OffsetRgn(a, 10, -2), win::SIMPLEREGION);
    win::HRGN b = win::CreateRectRgn(11, 0, 15, 3);
    EXPECT_TRUE(win::EqualRgn(a, b));
    // Right and bottom edges are exclusive: the last column of a is 14, so a rectangle that starts
    // at 15 only touches it, while one that starts at 14 shares a column.
    win::RECT touching{15, 0, 20, 3}, meeting{14, 2, 20, 3};
    EXPECT_FALSE(win::RectInRegion(a, &touching));
    EXPECT_TRUE(win::RectInRegion(a, &meeting));
    EXPECT_TRUE(win::PtInRegion(a, 11, 0));
    EXPECT_FALSE(win::PtInRegion(a, 15, 0));
    EXPECT_FALSE(win::PtInRegion(a, 11, 3));
    // The same handle takes on a new shape, with no need to delete it first.
    win::SetRectRgn(a, 0, 0, 2, 2);
    EXPECT_FALSE(win::EqualRgn(a, b));
    win::DeleteObject(a);
    win::DeleteObject(b);
}

TEST(Regions, BandedRectanglesComeOutSorted) {
    gfx::Region r(win::RECT{0, 0, 10, 10});
    r = r.subtracted(gfx::Region(win::RECT{3, 3, 6, 6}));
    // The hole cuts the square into a full-width band for rows 0 to 2, a left and a right piece
    // for rows 3 to 5, and a full-width band for rows 6 to 9.
    ASSERT_EQ(r.rects().size(), 4u);
    for (size_t i = 1; i < r.rects().size(); ++i) {
        const win::RECT &p = r.rects()[i - 1], &q = r.rects()[i];
        // Pieces are ordered by top, and within one band from left to right without overlapping.
        EXPECT_TRUE(p.top < q.top || (p.top == q.top && p.right <= q.left));
    }
    EXPECT_EQ(r.kind(), win::COMPLEXREGION);
}

TEST(Regions, FillAndInvertARegion) {
    gfxtest::MemDC dc(8, 8, 1);
    dc.fill(1);
    win::HRGN a = win::CreateRectRgn(0, 0, 3, 3);
    win::HRGN b = win::CreateRectRgn(5, 5, 8, 8);
    win::CombineRgn(a, a, b, win::RGN_OR);
    EXPECT_TRUE(win::FillRgn(dc.dc, a, static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH))));
    // The region is two separate 3 x 3 squares, 9 + 9 pixels. The gap between them must stay
    // white, so filling the bounding box would fail here.
    EXPECT_EQ(gfxtest::CountValue(dc.surface(), 0), 18);
    // Inverting the same region turns exactly the black pixels white again, so no zero is left.
    EXPECT_TRUE(win::InvertRgn(dc.dc, a));
    EXPECT_EQ(gfxtest::CountValue(dc.surface(), 0), 0);
    win::DeleteObject(a);
    win::DeleteObject(b);
}

}  // namespace
