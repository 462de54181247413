// The shape verbs, lines, pen state and polygons, pixel by pixel on 1- and
// 32-bit ports.
#include <gtest/gtest.h>

#include <functional>

#include "graphics/drawing_port.h"
#include "graphics/shapes.h"
#include "port_test_support.h"

namespace {

using porttest::PortDepthTest;
using porttest::TestPort;

// The order is top, left, bottom, right, with the last two exclusive: rows 2 to 11 and columns 3
// to 14, so 12 wide and 10 high. The pixel counts below rest on these numbers.
const PortRect kBox{2, 3, 12, 15};

// Every verb, with a name for the failure message.
const std::vector<std::pair<const char*, std::function<void()>>>& AllVerbs() {
    // The entries capture nothing and draw on whatever port is current when they are called, so
    // one table serves both depths.
    static const std::vector<std::pair<const char*, std::function<void()>>> verbs = {
        {"frame", [] { DrawRectFrame(kBox); }},
        {"brush frame", [] { DrawRectBrushFrame(kBox); }},
        {"paint", [] { DrawRectPaint(kBox); }},
        {"erase", [] { DrawRectErase(kBox); }},
        {"fill", [] { DrawRectFill(kBox, StandardPattern(GrayPattern)); }},
        {"invert", [] { DrawRectInvert(kBox); }},
        {"hilite", [] { DrawRectHilite(kBox); }},
        {"dim", [] { DrawRectDim(kBox); }},
        {"round frame", [] { DrawRoundRectFrame(kBox, CornerSize(4, 4)); }},
        {"round paint", [] { DrawRoundRectPaint(kBox, CornerSize(4, 4)); }},
        {"round erase", [] { DrawRoundRectErase(kBox, CornerSize(4, 4)); }},
        {"round fill", [] { DrawRoundRectFill(kBox, CornerSize(4, 4), StandardPattern(BlackPattern)); }},
        {"round invert", [] { DrawRoundRectInvert(kBox, CornerSize(4, 4)); }},
        {"oval frame", [] { DrawOvalFrame(kBox); }},
        {"oval paint", [] { DrawOvalPaint(kBox); }},
        {"oval erase", [] { DrawOvalErase(kBox); }},
        {"oval fill", [] { DrawOvalFill(kBox, StandardPattern(BlackPattern)); }},
        {"oval invert", [] { DrawOvalInvert(kBox); }},
        {"arc frame", [] { DrawArcFrame(kBox, 0, 180); }},
        {"oval arc frame", [] { DrawOvalArcFrame(kBox, 0, 180); }},
    };
    return verbs;
}

// Each verb runs twice from the same starting picture. The run with a pen of 1 proves that the
// verb would show at all; without it, the unchanged picture after a pen of 0 would prove nothing.
TEST_P(PortDepthTest, APenWidthOf0SuppressesEveryShapeVerb) {
    TestPort t(20, 16, GetParam());
    for (const auto& [name, draw] : AllVerbs()) {
        // Half the target black, so that erase and invert would show.
        t.clear();
        // Columns 0 to 9 are black, so the box, which spans columns 3 to 14, covers both colours.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 10; ++x) t.surface().setPixel(x, y, t.mono() ? 0 : 0);
        const auto before = t.picture();
        SetPortPenSize(1, 1);
        draw();
        EXPECT_NE(t.picture(), before) << name << " draws with a pen of 1";
        t.clear();
        // Builds the same picture again, which keeps the copy taken before the first run valid for
        // the second comparison.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 10; ++x) t.surface().setPixel(x, y, 0);
        SetPortPenSize(0, 0);
        draw();
        EXPECT_EQ(t.picture(), before) << name << " drew with a pen of 0";
    }
}

TEST_P(PortDepthTest, TheRectangleVerbsCoverTheirPixels) {
    TestPort t(20, 16, GetParam());
    DrawRectPaint(kBox);
    EXPECT_EQ(t.blackCount(), 10 * 12);
    EXPECT_TRUE(t.black(3, 2));
    EXPECT_TRUE(t.black(14, 11));
    EXPECT_FALSE(t.black(15, 11));
    DrawRectErase(PortRect{4, 5, 6, 7});
    // Rows 4 and 5 by columns 5 and 6: four pixels are erased, and they are the only black ones
    // after the inversion.
    EXPECT_EQ(t.blackCount(), 10 * 12 - 4);
    DrawRectInvert(kBox);
    EXPECT_EQ(t.blackCount(), 4);
    t.clear();
    DrawRectFrame(kBox);
    // Two full rows of 12 and two columns of the 8 rows between them: 40, with no corner counted
    // twice.
    EXPECT_EQ(t.blackCount(), 2 * 12 + 2 * 8);
    t.clear();
    SetPortPenSize(3, 3);
    DrawRectFrame(kBox);   // the pen stays inside the rectangle
    // A band 3 wide on each side leaves a hole of 10 - 6 by 12 - 6, so 120 - 24 = 96 pixels.
    EXPECT_EQ(t.blackCount(), 10 * 12 - 4 * 6);
    EXPECT_FALSE(t.black(15, 2));
    t.clear();
    DrawRectFill(kBox, StandardPattern(GrayPattern));
    // Gray sets every other pixel, half of the 120.
    EXPECT_EQ(t.blackCount(), 60);
    // The fill verb draws with the pattern it is given, but the port's own pen pattern must be
    // unchanged afterwards.
    EXPECT_TRUE(EqualPatterns(t.port->penPattern, StandardPattern(BlackPattern)));   // put back
}

TEST_P(PortDepthTest, HiliteAndDimCombineWithTheTarget) {
    TestPort t(8, 1, GetParam());
    for (int x = 0; x < 4; ++x) t.surface().setPixel(x, 0, 0);
    // Highlight: brush OR NOT destination; with the black pen pattern the
    // target is inverted.
    DrawRectHilite(PortRect{0, 0, 1, 8});
    EXPECT_EQ(t.picture()[0], "....####");
    t.clear();
    for (int x = 0; x < 4; ++x) t.surface().setPixel(x, 0, 0);
    // Dim: destination OR NOT gray: where the gray pattern is set the
    // target turns white, elsewhere it stays.
    DrawRectDim(PortRect{0, 0, 1, 8});
    // In row 0 the gray pattern is set in the even columns, so black survives only in columns 1
    // and 3; the white half stays white.
    EXPECT_EQ(t.picture()[0], ".#.#....");
}

TEST_P(PortDepthTest, SmallPaintedOvalsAreDrawnWithThePenToo) {
    TestPort t(16, 16, GetParam());
    // 6 × 6 and less: pen and brush. A 6 × 6 oval painted without the pen
    // would lose its right column and bottom row.
    DrawOvalPaint(PortRect{0, 0, 6, 6});
    const int tiny = t.blackCount();
    t.clear();
    // With the pen hidden only the brush paints, which gives the smaller oval to compare with.
    HidePortPen();
    DrawOvalPaint(PortRect{0, 0, 6, 6});
    const int withoutPen = t.blackCount();
    ShowPortPen();
    EXPECT_GT(tiny, withoutPen);
    bool right = false;
    for (int y = 0; y < 6; ++y) right |= t.black(5, y);
    // Column 5 is the last one inside the 6 × 6 box; the brush alone leaves it empty, and the pen
    // fills it.
    EXPECT_FALSE(right);
    t.clear();
    DrawOvalPaint(PortRect{0, 0, 6, 6});
    right = false;
    for (int y = 0; y < 6; ++y) right |= t.black(5, y);
    EXPECT_TRUE(right);
    // Larger: the brush alone, one pixel smaller at right and bottom.
    t.clear();
    // One pixel over the limit in each direction: row 6 and column 6 lie inside the box but must
    // stay white.
    DrawOvalPaint(PortRect{0, 0, 7, 7});
    for (int y = 0; y < 16; ++y) EXPECT_FALSE(t.black(6, y));
    for (int x = 0; x < 16; ++x) EXPECT_FALSE(t.black(x, 6));
}

TEST_P(PortDepthTest, AHiddenPenDrawsNoFramesOrLines) {
    TestPort t(16, 16, GetParam());
    HidePortPen();
    // Visibility is a counter that hiding lowers, here from 0 to -1, so a hide needs a matching
    // show.
    EXPECT_EQ(t.port->penVisibility, -1);
    DrawRectFrame(PortRect{1, 1, 10, 10});
    DrawOvalFrame(PortRect{1, 1, 10, 10});
    MovePenTo(0, 12);
    DrawLineTo(15, 12);
    // Changing the size while hidden must not bring back a visible pen, so a line is drawn after
    // it.
    SetPortPenSize(3, 3);
    DrawLineTo(0, 12);
    EXPECT_EQ(t.blackCount(), 0);
    // The first show brings the real pen back.
    ShowPortPen();
    // The size set while hidden is still 3, so it goes back to 1 first; a 9 × 9 frame then has 4 ×
    // 8 = 32 pixels.
    SetPortPenSize(1, 1);
    DrawRectFrame(PortRect{1, 1, 10, 10});
    EXPECT_EQ(t.blackCount(), 4 * 8);
}

// Coordinates are given horizontal first here, unlike PortPoint, which starts with the vertical
// one.
struct LineCase {
    int16_t h0, v0, h1, v1;
    bool endDrawn;
};

TEST_P(PortDepthTest, ThinLinesDrawTheirEndPointWhereTheyKeepTheirCourse) {
    // Horizontal, vertical and exact 45-degree lines include their end point; the last two cases,
    // 10 by 5 and 2 by 9, stop one pixel short.
    const LineCase cases[] = {
        {10, 10, 20, 10, true}, {20, 10, 10, 10, true},  {10, 3, 10, 20, true}, {10, 20, 10, 3, true},
        {2, 2, 12, 12, true},   {12, 2, 2, 12, true},    {12, 12, 2, 2, true},  {2, 2, 12, 7, false},
        {3, 3, 5, 12, false},
    };
    for (const LineCase& c : cases) {
        // A new port for each case gives a white surface and a fresh pen, and restores the earlier
        // port when the case ends.
        TestPort t(24, 24, GetParam());
        MovePenTo(c.h0, c.v0);
        DrawLineTo(c.h1, c.v1);
        EXPECT_TRUE(t.black(c.h0, c.v0)) << c.h0 << "," << c.v0;
        EXPECT_EQ(t.black(c.h1, c.v1), c.endDrawn) << c.h1 << "," << c.v1;
        const int length = std::max(std::abs(c.h1 - c.h0), std::abs(c.v1 - c.v0));
        // A thin line has one pixel for each step of its longer direction: (2, 2) to (12, 7) gives
        // 10, while (10, 10) to (20, 10) gives 11 with its end.
        EXPECT_EQ(t.blackCount(), length + (c.endDrawn ? 1 : 0));
        PortPoint at;
        GetPortPenLocation(&at);
        // The pen arrives at the end point even when that pixel was not drawn, so chained lines
        // still join.
        EXPECT_EQ(at.h, c.h1);
        EXPECT_EQ(at.v, c.v1);
    }
    TestPort t(8, 8, GetParam());
    MovePenTo(3, 3);
    DrawLineTo(3, 3);   // zero length: one pixel
    EXPECT_EQ(t.blackCount(), 1);
    EXPECT_TRUE(t.black(3, 3));
}

TEST_P(PortDepthTest, ThickAndPatternedLinesStampThePen) {
    TestPort t(24, 24, GetParam());
    SetPortPenSize(3, 3);
    MovePenTo(2, 2);
    DrawLineTo(10, 2);
    // The 3 × 3 pen hangs right and down from its position, so it covers columns 2 to 12 in rows 2
    // to 4.
    EXPECT_EQ(t.blackCount(), 11 * 3);   // 8 + 3 wide, 3 high
    t.clear();
    SetPortPenSize(1, 1);
    SetPortPenPattern(StandardPattern(GrayPattern));
    MovePenTo(0, 5);
    DrawLineByH(7);
    EXPECT_EQ(t.picture()[5].substr(0, 8), ".#.#.#.#");   // the gray pattern's odd row, not a solid line
    t.clear();
    SetPortPenSize(0, 0);
    MovePenTo(0, 0);
    DrawLineTo(10, 10);
    EXPECT_EQ(t.blackCount(), 0);
    PortPoint at;
    GetPortPenLocation(&at);
    // A pen of 0 draws nothing but still moves.
    EXPECT_EQ(at.h, 10);
}

TEST_P(PortDepthTest, PenStateRoundTrips) {
    TestPort t(8, 8, GetParam());
    // Points are written vertical first: location v 3, h 4 and size v 2, h 5. The unequal values
    // would expose swapped fields.
    const PenState state{{3, 4}, {2, 5}, kModeXor, {{1, 2, 3, 4, 5, 6, 7, 8}}};
    SetPortPenState(state);
    PenState back{};
    GetPortPenState(&back);
    EXPECT_EQ(back.location.h, 4);
    EXPECT_EQ(back.location.v, 3);
    EXPECT_EQ(back.size.h, 5);
    EXPECT_EQ(back.size.v, 2);
    EXPECT_EQ(back.mode, kModeXor);
    EXPECT_TRUE(EqualPatterns(back.pattern, state.pattern));
    // Resets size, mode and pattern but leaves the location, on which the moves below build: h is
    // 4 + 2 + 1 = 7 and v is 3 + 1 + 1 = 5.
    ResetPortPen();
    GetPortPenState(&back);
    EXPECT_EQ(back.size.h, 1);
    EXPECT_EQ(back.mode, kModePatCopy);
    EXPECT_TRUE(EqualPatterns(back.pattern, StandardPattern(BlackPattern)));
    MovePenBy(2, 1);
    MovePenByH(1);
    MovePenByV(1);
    GetPortPenLocation(&back.location);
    EXPECT_EQ(back.location.h, 7);
    EXPECT_EQ(back.location.v, 5);
    MovePenToH(1);
    MovePenToV(2);
    GetPortPenLocation(&back.location);
    EXPECT_EQ(back.location.h, 1);
    EXPECT_EQ(back.location.v, 2);
}

TEST_P(PortDepthTest, APolygonOfLinesStaysClosed) {
    TestPort t(24, 24, GetParam());
    // Lines drawn between Begin and End go into the polygon instead of onto the port; the caller
    // owns the handle and disposes of it.
    Handle polygon = BeginPolygon();
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(PolygonPointCount(polygon), 1);   // one empty slot
    MovePenTo(2, 2);
    DrawLineTo(20, 2);
    DrawLineTo(11, 20);
    DrawLineTo(2, 2);
    EndPolygon();
    EXPECT_EQ(t.blackCount(), 0);   // recorded with the pen hidden
    EXPECT_EQ(GetPortPolygon(t.port), nullptr);
    // The move and the three lines give four points: the start takes the empty slot and each line
    // adds its end. The last point repeats the first, which closes the figure.
    ASSERT_EQ(PolygonPointCount(polygon), 4);
    const PortPoint expected[4] = {{2, 2}, {2, 20}, {20, 11}, {2, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(PolygonPoint(polygon, i).h, expected[i].h) << i;
        EXPECT_EQ(PolygonPoint(polygon, i).v, expected[i].v) << i;
    }
    const auto* head = static_cast<const PolygonHeader*>(HandleData(polygon));
    // A 10-byte head and 4 bytes for each point: 26 bytes.
    EXPECT_EQ(head->size, 10 + 4 * 4);
    EXPECT_EQ(head->box.left, 2);
    // The box holds the largest coordinates themselves, not one past them as the bottom and right
    // of a drawn rectangle are.
    EXPECT_EQ(head->box.right, 20);
    EXPECT_EQ(head->box.bottom, 20);
    DrawPolygonFrame(polygon);
    EXPECT_TRUE(t.black(2, 2));
    EXPECT_TRUE(t.black(20, 2));
    EXPECT_TRUE(t.black(11, 20));
    const int outline = t.blackCount();
    t.clear();
    DrawPolygonFill(polygon, StandardPattern(BlackPattern));
    // The fill must cover the inside as well, which the check at (11, 8) confirms.
    EXPECT_GT(t.blackCount(), outline);
    EXPECT_TRUE(t.black(11, 8));
    DisposePolygon(polygon);
    // Disposing of null is accepted.
    DisposePolygon(nullptr);
}

TEST_P(PortDepthTest, APolygonOfOnePointDrawsNothing) {
    TestPort t(8, 8, GetParam());
    Handle polygon = BeginPolygon();
    // A move alone gives the polygon its start but no edge, so neither the frame nor the fill has
    // anything to draw.
    MovePenTo(2, 2);
    EndPolygon();
    DrawPolygonFrame(polygon);
    DrawPolygonFill(polygon, StandardPattern(BlackPattern));
    EXPECT_EQ(t.blackCount(), 0);
    DisposePolygon(polygon);
}

TEST_P(PortDepthTest, ASuspendedPolygonRecordsNothing) {
    TestPort t(8, 8, GetParam());
    Handle polygon = BeginPolygon();
    MovePenTo(1, 1);
    DrawLineTo(5, 1);
    SuspendPolygon(t.port);
    // The pen still moves to (5, 5) while the line goes unrecorded.
    DrawLineTo(5, 5);
    ResumePolygon(t.port);
    // This line starts at (5, 5), and that start takes the place of the last recorded point (5,
    // 1), so the count ends at 3 rather than 4.
    DrawLineTo(1, 1);
    EndPolygon();
    // (1, 1), then (5, 5) where recording went on, and the closing (1, 1).
    EXPECT_EQ(PolygonPointCount(polygon), 3);
    EXPECT_EQ(PolygonPoint(polygon, 1).v, 5);
    DisposePolygon(polygon);
}

TEST_P(PortDepthTest, ArcsRunClockwiseFromTwelveOClock) {
    TestPort t(24, 24, GetParam());
    // From 0 to 90 degrees: the upper right quarter only.
    DrawOvalArcFrame(PortRect{0, 0, 21, 21}, 0, 90);
    int left = 0, right = 0, bottom = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            if (!t.black(x, y)) continue;
            // The centre is at 10; the limits 9 and 11 leave a small margin for pixels on the axes
            // themselves.
            left += x < 9;
            right += x > 11;
            bottom += y > 11;
        }
    EXPECT_GT(right, 0);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(bottom, 0);
    // The fill verbs leave the target alone.
    t.clear();
    DrawArcPaint(PortRect{0, 0, 21, 21}, 0, 270);
    DrawArcFill(PortRect{0, 0, 21, 21}, 0, 270, StandardPattern(BlackPattern));
    DrawArcErase(PortRect{0, 0, 21, 21}, 0, 270);
    DrawArcInvert(PortRect{0, 0, 21, 21}, 0, 270);
    EXPECT_EQ(t.blackCount(), 0);
}

TEST_P(PortDepthTest, RegionVerbsUseTheBoundingBox) {
    TestPort t(16, 16, GetParam());
    win::HRGN a = win::CreateRectRgn(1, 1, 4, 4);
    win::HRGN b = win::CreateRectRgn(8, 8, 12, 12);
    // The union replaces region a; b stays a separate object and is deleted on its own.
    win::CombineRgn(a, a, b, win::RGN_OR);
    DrawRegionFill(a, StandardPattern(BlackPattern));
    // The box around both squares runs from 1 to 12, so 121 pixels are filled, although the region
    // itself covers only 9 + 16 = 25.
    EXPECT_EQ(t.blackCount(), 11 * 11);
    DrawRegionErase(a);
    EXPECT_EQ(t.blackCount(), 0);
    DrawRegionInvert(a);
    EXPECT_EQ(t.blackCount(), 121);
    t.clear();
    DrawRegionFrame(a);
    // The outline of the 11 × 11 box is 4 × 10 pixels.
    EXPECT_EQ(t.blackCount(), 40);
    win::DeleteObject(a);
    win::DeleteObject(b);
}

TEST_P(PortDepthTest, ColoursOfTheVerbs) {
    // Uses 32 bits whatever the parameter says, since the checks compare full colour values.
    TestPort t(8, 8, 32);
    SetPortForeColor(PaletteColor(35));   // red
    DrawRectPaint(PortRect{0, 0, 2, 2});
    // Red is in the lowest byte and blue in the third, the COLORREF order.
    EXPECT_EQ(t.at(0, 0), 0x000000FFu);
    SetPortBackColor(PaletteColor(210));   // blue
    DrawRectErase(PortRect{0, 0, 2, 2});
    EXPECT_EQ(t.at(1, 1), 0x00FF0000u);
    SetPortForeColor(PaletteColor(185));   // green: a solid pen-pattern brush follows its colour
    DrawRectFill(PortRect{4, 4, 6, 6}, StandardPattern(BlackPattern));
    EXPECT_EQ(t.at(4, 4), 0x0000FF00u);
}

// Runs each test above once per depth; the value becomes the bits per pixel of the port.
INSTANTIATE_TEST_SUITE_P(Depths, PortDepthTest, ::testing::Values(1, 32));

}  // namespace
