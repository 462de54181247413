// The paint shape tools on a canvas, pixel for pixel: the snaps, lines,
// rectangles, rounded rectangles and ovals (filled, framed, centred, with
// the stack pattern, with a gradient), curves and their path limit,
// regular polygons and their sides, the polygon tool's vertex collection
// (closing, double click, Esc, the break keys), and undo and redo.
#include "parts/paint_shapes.h"

#include <cstdlib>
#include <vector>

#include "graphics/cursors.h"
#include "graphics/gradients.h"
#include "graphics/pixel_classes.h"
#include "paint_fixture.h"
#include "script/user_break.h"
#include "shell/command_handler.h"

namespace {

using paint_test::Pixels;

class PaintShapesTest : public paint_test::PaintFixture {
protected:
    void TearDown() override {
        // The gradient test selects gradient 1; going back to 0 here, before the fixture is taken
        // down, keeps later filled shapes from being painted with a gradient instead of the
        // pattern.
        SelectGradientFill(0);
        paint_test::PaintFixture::TearDown();
    }
    // The press carries kPaintButton on top of the caller's modifiers and the release carries the
    // caller's alone. The polygon tool tells a press from a held button by that change, so the two
    // must stay different.
    void Click(int h, int v, uint16_t modifiers = 0, int16_t clicks = 1) {
        Down(h, v, uint16_t(modifiers | kPaintButton), clicks);
        Up(h, v, modifiers);
    }
    // The one number goes out both as the character and as the last argument. The tests here send
    // 27, Esc.
    void Key(uint8_t character) { Send<KeyMethod>(view_of_, kSelSpecialKey, character, uint16_t(0), character); }
    // The pixels of a frame of a rectangle one pixel wide.
    static Pixels Frame(PortRect r) {
        // PortRect is top, left, bottom, right, with bottom and right exclusive: {10, 10, 20, 30}
        // gives columns 10 to 29 and rows 10 to 19. The rectangle must not be empty, since the
        // second loop would still insert column right - 1 when left equals right.
        Pixels out;
        for (int h = r.left; h < r.right; ++h) {
            out.insert({h, r.top});
            out.insert({h, r.bottom - 1});
        }
        for (int v = r.top; v < r.bottom; ++v) {
            out.insert({r.left, v});
            out.insert({r.right - 1, v});
        }
        return out;
    }
    static Pixels Rect(PortRect r) {
        // Same exclusive edges as in Frame. It is what the mask of a filled rectangle must equal,
        // whatever the pattern did to the picture.
        Pixels out;
        for (int v = r.top; v < r.bottom; ++v)
            for (int h = r.left; h < r.right; ++h) out.insert({h, v});
        return out;
    }
    // Pattern bit of the pixel, the pattern aligned on multiples of 8.
    static bool PatternBit(const Pattern& pattern, int h, int v) {
        // Reads the pattern as one byte a row, the leftmost pixel in the highest bit. For h = 10,
        // v = 12 that is row 12 & 7 = 4 and bit 7 - 2 = 5. The alignment is to the canvas, not to
        // the shape, so moving a shape does not shift its pattern.
        const auto* rows = reinterpret_cast<const uint8_t*>(&pattern);
        return ((rows[v & 7] >> (7 - (h & 7))) & 1) != 0;
    }
    // The black pixels of the line through the points, as the port draws it
    // into an image of the part's size.
    Pixels LinePixels(const std::vector<std::pair<int, int>>& points) {
        // The expected pixels come from the port's own line drawing and not from a formula, so the
        // test does not depend on how slopes are rounded. On failure the set is empty, which the
        // caller has to rule out before comparing. The list needs at least one point.
        PixelBufferObject* image = NewPixelImage();
        EXPECT_NE(image, nullptr);
        if (image == nullptr) return {};
        SetRectangle(&image->buffer, &Picture()->buffer.rect, 0);
        EXPECT_TRUE(SetPort(&image->buffer));
        SetPortNormalColors();
        // Erased first, so that BlackIn below finds the lines and nothing the new image held
        // before.
        DrawRectErase(kArea);
        MovePenTo(int16_t(points[0].first), int16_t(points[0].second));
        // The first point repeats the pen position, so the path begins with a line of no length
        // and then runs on from point to point without lifting the pen.
        for (const auto& p : points) DrawLineTo(int16_t(p.first), int16_t(p.second));
        // The port is let go before the image is read and released; otherwise it would still point
        // at a buffer that is gone.
        ResetPort();
        const Pixels out = BlackIn(image, kArea);
        Release(image);
        return out;
    }
    static constexpr int16_t kGrayPatternNumber = 2;
};

// ---- Snaps -----------------------------------------------------------------------------

TEST_F(PaintShapesTest, TheEightDirectionSnapFollowsItsThresholds) {
    struct Case {
        int dh, dv, h, v;
    };
    // Each row is a mouse delta and the delta expected after the snap. The point is projected onto
    // the chosen direction: for 1:4 the dot product dv + 4 * dh is divided by 4 * 4 + 1 = 17, for
    // 1:2 dv + 2 * dh by 5. The quotient t is truncated and multiplied back, so {100, 13} gives t
    // = 24 and the point (96, 24), exactly on the slope.
    const Case cases[] = {
        {100, 12, 100, 0},    // 12 %: along the axis
        {100, 13, 96, 24},    // above 12 %: slope 1:4, t = (13 + 400) / 17 = 24
        {100, 18, 96, 24},    // 10 degrees (17.6 %) snaps onto 1:4, not horizontal
        {100, 37, 100, 25},   // 37 %: still 1:4, t = 437 / 17 = 25
        {100, 38, 94, 47},    // slope 1:2, t = (38 + 200) / 5 = 47
        {100, 58, 102, 51},   // 30 degrees onto 1:2
        {100, 72, 108, 54},   // 72 %: still 1:2
        {100, 73, 86, 86},    // 45 degrees: (100 + 73) / 2
        {-100, 18, -96, 24},  // signs are kept
        {100, -58, 102, -51},
        {18, -100, 24, -96},  // the vertical the larger
        {0, -40, 0, -40},
        {0, 0, 0, 0},
    };
    // PortPoint takes v before h, so the start is at h = 60, v = 50. Unequal coordinates away from
    // the origin show up a swapped axis or a snap that forgets to add the start.
    const PortPoint start{50, 60};
    for (const Case& c : cases) {
        const PortPoint p = EightDirectionSnap(start, PortPoint{int16_t(50 + c.dv), int16_t(60 + c.dh)});
        EXPECT_EQ(p.h - 60, c.h) << c.dh << "," << c.dv;
        EXPECT_EQ(p.v - 50, c.v) << c.dh << "," << c.dv;
    }
}

TEST_F(PaintShapesTest, TheSquareSnapGrowsTheSmallerDelta) {
    struct Case {
        int dh, dv, h, v;
    };
    // The larger magnitude wins and each delta keeps its own sign: {5, -20} becomes {20, -20}. A
    // delta of zero has no sign to grow along and stays zero, so {20, 0} is left flat and does not
    // become a square.
    const Case cases[] = {{20, 5, 20, 20}, {-20, 5, -20, 20}, {5, -20, 20, -20}, {7, 7, 7, 7}, {20, 0, 20, 0}, {0, -9, 0, -9}};
    for (const Case& c : cases) {
        const PortPoint p = SquareSnap(PortPoint{10, 10}, PortPoint{int16_t(10 + c.dv), int16_t(10 + c.dh)});
        EXPECT_EQ(p.h - 10, c.h) << c.dh << "," << c.dv;
        EXPECT_EQ(p.v - 10, c.v) << c.dh << "," << c.dv;
    }
}

TEST_F(PaintShapesTest, AShapeRectangleIsSpannedOrCentred) {
    // The point lies above the start, so the corners have to be sorted: rows 20 and 10 become top
    // 10 and bottom 20.
    const PortRect spanned = ShapeRect(PortPoint{20, 30}, PortPoint{10, 40}, false);
    EXPECT_TRUE(EqualPortRects(spanned, PortRect{10, 30, 20, 40}));
    // Centred, the start is the middle and the drag is half the size: 5 down and 10 across give 20
    // - 5 to 20 + 5 and 30 - 10 to 30 + 10.
    const PortRect centred = ShapeRect(PortPoint{20, 30}, PortPoint{25, 40}, true);
    EXPECT_TRUE(EqualPortRects(centred, PortRect{15, 20, 25, 40}));
}

// ---- Line ---------------------------------------------------------------------------------

TEST_F(PaintShapesTest, ALineClickWithoutADragDrawsNothing) {
    // Press and release at the same point. The mask is checked too, because a stray dot there
    // would make a canvas pixel opaque even with a white picture.
    Tool(kToolLine);
    Down(10, 10);
    Up(10, 10);
    EXPECT_TRUE(BlackIn(Picture(), kArea).empty());
    EXPECT_TRUE(BlackIn(Mask(), kArea).empty());
}

TEST_F(PaintShapesTest, ALineFollowsTheMouseAndStaysAtTheRelease) {
    Tool(kToolLine);
    Down(5, 5);
    Drag(20, 30);   // drawn, then taken back by the next step
    Drag(25, 5);
    Up(25, 5);
    Pixels row;
    // Both ends belong to a level line: columns 5 to 25 are 21 pixels. Comparing whole sets also
    // proves that nothing of the slanted line to (20, 30) was left behind.
    for (int h = 5; h <= 25; ++h) row.insert({h, 5});
    EXPECT_EQ(BlackIn(Picture(), kArea), row);
    EXPECT_EQ(BlackIn(Mask(), kArea), row);
}

TEST_F(PaintShapesTest, AShiftDragAtTenDegreesSnapsToTheOneInFourSlope) {
    Tool(kToolLine);
    Down(5, 5, kPaintShift);
    Drag(55, 14, kPaintShift);   // 50 across, 9 down: 18 %
    Up(55, 14, kPaintShift);
    // t = (9 + 200) / 17 = 12: the line runs 48 across and 12 down, four
    // pixels a row (the port's lines leave out the end pixel of such a slope).
    const Pixels black = BlackIn(Picture(), kArea);
    EXPECT_TRUE(black.count({5, 5}));
    // 36 across and 9 down from the press, which is exactly 4 to 1.
    EXPECT_TRUE(black.count({41, 14}));
    EXPECT_TRUE(black.count({52, 17}));
    // The unsnapped mouse position. The line must end near (53, 17), that is 5 + 48 and 5 + 12,
    // and the loop below holds every pixel to those bounds.
    EXPECT_FALSE(black.count({55, 14}));
    for (const auto& p : black) {
        EXPECT_LE(p.first, 53);
        EXPECT_LE(p.second, 17);
    }
    EXPECT_FALSE(black.count({20, 5})) << "not horizontal";
}

TEST_F(PaintShapesTest, ALineTakesTheLineSize) {
    SetPaintValue("SetLineSize", 3);
    Tool(kToolLine);
    Stroke({{5, 5}, {15, 5}});
    // The expected area is the union of the pen's square at each of the 11 positions from 5 to 15,
    // so the line becomes thicker and also reaches past its end points.
    Pixels expected;
    for (int h = 5; h <= 15; ++h)
        for (const auto& p : Square(h, 5, 3)) expected.insert(p);
    EXPECT_EQ(BlackIn(Picture(), kArea), expected);
    EXPECT_EQ(BlackIn(Mask(), kArea), expected);
}

TEST_F(PaintShapesTest, AltAtThePressDrawsTheLineInTheStackPattern) {
    SetPaintValue("SetPattern", kGrayPatternNumber);
    const Pattern gray = StackPattern(nullptr, kGrayPatternNumber);
    SetPaintValue("SetLineSize", 2);
    Tool(kToolLine);
    Stroke({{4, 8}, {30, 8}}, kPaintAlt);
    // The counters make sure the pattern has both black and white pixels in the tested area. With
    // a solid pattern the comparison in the loop would not tell pattern from plain drawing.
    int set = 0, clear = 0;
    // A pen of 2 at h = 30 covers columns 30 and 31, and at v = 8 rows 8 and 9, which sets the
    // limits of both loops.
    for (int h = 4; h <= 31; ++h)
        for (int v = 8; v <= 9; ++v) {
            EXPECT_EQ(IsBlack(Picture(), h, v), PatternBit(gray, h, v)) << h << "," << v;
            EXPECT_TRUE(IsBlack(Mask(), h, v)) << h << "," << v;   // the mask is opaque where drawn
            (PatternBit(gray, h, v) ? set : clear)++;
        }
    EXPECT_GT(set, 0);
    EXPECT_GT(clear, 0);
}

// ---- Rectangles, rounded rectangles, ovals ------------------------------------------------------

TEST_F(PaintShapesTest, ARectangleIsFramedWhereTheMouseIsReleased) {
    Tool(kToolRectangle);
    Down(10, 10);
    // The first step is larger than the final rectangle, so any of its pixels that were not taken
    // back would fall outside the expected frame. The release point (30, 20) is itself outside:
    // the frame ends at column 29 and row 19.
    Drag(50, 35);
    Drag(30, 20);
    Up(30, 20);
    EXPECT_EQ(BlackIn(Picture(), kArea), Frame(PortRect{10, 10, 20, 30}));
    EXPECT_EQ(BlackIn(Mask(), kArea), Frame(PortRect{10, 10, 20, 30}));
}

TEST_F(PaintShapesTest, ShiftMakesTheRectangleASquareAndCentredDrawsAroundThePress) {
    Tool(kToolRectangle);
    // 20 across and 5 down: Shift grows the smaller delta to 20, which gives a square from 10 to
    // 30 on both axes.
    Stroke({{10, 10}, {30, 15}}, kPaintShift);
    EXPECT_EQ(BlackIn(Picture(), kArea), Frame(PortRect{10, 10, 30, 30}));
    // Only the picture is cleared. The mask still holds the first frame, so the centred case
    // compares the picture alone.
    Fill(Picture(), kArea, false);
    SetPaintFlag("SetCentered", true);
    Stroke({{30, 20}, {40, 25}});
    EXPECT_EQ(BlackIn(Picture(), kArea), Frame(PortRect{15, 20, 25, 40}));
}

TEST_F(PaintShapesTest, AFilledRectangleIsFilledWithTheStackPatternAndMadeOpaque) {
    SetPaintFlag("SetFilled", true);
    SetPaintValue("SetPattern", kGrayPatternNumber);
    const Pattern gray = StackPattern(nullptr, kGrayPatternNumber);
    Tool(kToolRectangle);
    Stroke({{10, 10}, {30, 20}});
    const PortRect r{10, 10, 20, 30};
    const Pixels frame = Frame(r);
    for (int v = 10; v < 20; ++v)
        for (int h = 10; h < 30; ++h) {
            // The frame goes over the fill: its pixels are black even where the pattern is white,
            // and inside the pattern bit decides.
            const bool expected = frame.count({h, v}) != 0 || PatternBit(gray, h, v);
            EXPECT_EQ(IsBlack(Picture(), h, v), expected) << h << "," << v;
        }
    // The whole rectangle is opaque, the white pattern pixels included, so that they cover what
    // lies below the canvas.
    EXPECT_EQ(BlackIn(Mask(), kArea), Rect(r));
}

TEST_F(PaintShapesTest, AltLeavesAFilledShapeWithoutAFrameAndFramesAnUnfilledOneInThePattern) {
    SetPaintValue("SetPattern", kGrayPatternNumber);
    const Pattern gray = StackPattern(nullptr, kGrayPatternNumber);
    Tool(kToolRectangle);
    SetPaintFlag("SetFilled", true);
    Stroke({{10, 10}, {30, 20}}, kPaintAlt);
    // With Alt the outermost rows and columns follow the pattern as well, which is how a missing
    // frame shows.
    for (int v = 10; v < 20; ++v)
        for (int h = 10; h < 30; ++h) EXPECT_EQ(IsBlack(Picture(), h, v), PatternBit(gray, h, v)) << h << "," << v;
    EXPECT_EQ(BlackIn(Mask(), kArea), Rect(PortRect{10, 10, 20, 30}));
    Fill(Picture(), kArea, false);
    Fill(Mask(), kArea, false);
    SetPaintFlag("SetFilled", false);
    Stroke({{10, 10}, {30, 20}}, kPaintAlt);
    const Pixels frame = Frame(PortRect{10, 10, 20, 30});
    Pixels expected;
    for (const auto& p : frame)
        if (PatternBit(gray, p.first, p.second)) expected.insert(p);
    // Here the picture holds just the frame pixels whose pattern bit is set while the mask holds
    // the full frame: the white pixels of the frame are painted, not skipped.
    EXPECT_EQ(BlackIn(Picture(), kArea), expected);
    EXPECT_EQ(BlackIn(Mask(), kArea), frame);
}

TEST_F(PaintShapesTest, AGradientRectangleShowsSolidWhileDraggedAndTheGradientAtTheRelease) {
    SelectGradientFill(1);   // top to bottom
    if (!IsGradientFillSet()) GTEST_SKIP() << "the drawing mode has no colours for a gradient";
    SetPaintFlag("SetFilled", true);
    Tool(kToolRectangle);
    Down(10, 5);
    Drag(40, 35);
    // During the drag the inside is one flat colour. The samples run from row 6 to 31 in steps of
    // 5, inside the frame rows 5 and 34.
    for (int v = 6; v < 34; v += 5) EXPECT_EQ(At(Picture(), 20, v), PaintForeColor()) << v;
    Up(40, 35);
    EXPECT_EQ(At(Picture(), 20, 5), PaintForeColor());   // the frame
    std::vector<ColorValue> rows;
    // Rows 6 to 33 are the inside without the frame. One column is enough for the steps between
    // colours; the second column, 25, then proves that the bands lie level.
    for (int v = 6; v < 34; ++v) rows.push_back(At(Picture(), 20, v));
    EXPECT_NE(rows.front(), rows.back());
    int changes = 0;
    for (size_t i = 1; i < rows.size(); ++i) changes += rows[i] != rows[i - 1] ? 1 : 0;
    EXPECT_GE(changes, 3) << "bands from one colour to the other";
    for (int v = 6; v < 34; ++v) EXPECT_EQ(At(Picture(), 25, v), rows[size_t(v - 6)]) << "a row is one colour";
    EXPECT_EQ(BlackIn(Mask(), kArea), Rect(PortRect{5, 10, 35, 40}));
}

TEST_F(PaintShapesTest, RoundedRectanglesAndOvalsLeaveTheirCorners) {
    struct Case {
        int16_t tool;
        std::pair<int, int> edge, corner;
    };
    // The rectangle is the control case: its corner (2, 2) must be black where that of the rounded
    // rectangle is white. For the oval a point further in is taken: with centre (30, 20) and radii
    // 28 and 18, (6, 4) gives 0.73 + 0.79, more than 1, and so lies outside.
    const Case cases[] = {{kToolRoundRect, {30, 2}, {2, 2}}, {kToolOval, {30, 2}, {6, 4}}, {kToolRectangle, {30, 2}, {2, 2}}};
    for (const Case& c : cases) {
        Fill(Picture(), kArea, false);
        Fill(Mask(), kArea, false);
        Tool(c.tool);
        Stroke({{2, 2}, {58, 38}});
        EXPECT_TRUE(IsBlack(Picture(), c.edge.first, c.edge.second)) << c.tool;
        EXPECT_TRUE(IsBlack(Mask(), c.edge.first, c.edge.second)) << c.tool;
        EXPECT_EQ(IsBlack(Picture(), c.corner.first, c.corner.second), c.tool == kToolRectangle) << c.tool;
        EXPECT_TRUE(IsBlack(Picture(), 2, 20)) << c.tool;                // the left edge's middle
        EXPECT_FALSE(IsBlack(Picture(), 30, 20)) << c.tool;              // unfilled inside
    }
    SetPaintFlag("SetFilled", true);
    // The mask is not cleared and still has the rectangle's frame from the last pass. The points
    // tested below, (30, 20) and (3, 3), are not on that frame, so they show the oval alone.
    Fill(Picture(), kArea, false);
    Tool(kToolOval);
    Stroke({{2, 2}, {58, 38}});
    EXPECT_TRUE(IsBlack(Picture(), 30, 20));
    EXPECT_TRUE(IsBlack(Mask(), 30, 20));
    EXPECT_FALSE(IsBlack(Mask(), 3, 3));
}

// ---- Curve -------------------------------------------------------------------------------------

TEST_F(PaintShapesTest, AnUnfilledCurveIsTheDraggedLine) {
    const std::vector<std::pair<int, int>> path{{5, 5}, {12, 9}, {20, 20}, {30, 22}, {40, 10}, {44, 4}};
    const Pixels line = LinePixels(path);
    // Two empty sets would compare equal, so a failed reference image has to stop the test here.
    ASSERT_FALSE(line.empty());
    Tool(kToolCurve);
    Stroke(path);
    EXPECT_EQ(BlackIn(Picture(), kArea), line);
    EXPECT_EQ(BlackIn(Mask(), kArea), line);
    EXPECT_EQ(PaintState().openPath, nullptr);
}

TEST_F(PaintShapesTest, AFilledCurveIsClosedBackToTheStartAndFilled) {
    SetPaintFlag("SetFilled", true);
    Tool(kToolCurve);
    // Two dragged sides of a triangle; the third is added at the release. That edge has slope 30 /
    // 40, so it passes row 5 + 15 = 20 at column 30 and row 27.5 at column 40, which puts (40, 15)
    // inside and (15, 30) outside.
    Stroke({{10, 5}, {50, 5}, {50, 35}});
    EXPECT_TRUE(IsBlack(Picture(), 40, 15));   // inside the triangle
    EXPECT_TRUE(IsBlack(Mask(), 40, 15));
    EXPECT_TRUE(IsBlack(Picture(), 30, 20));   // on the closing edge from (50, 35) to (10, 5)
    EXPECT_FALSE(IsBlack(Picture(), 15, 30));  // outside it
    EXPECT_FALSE(IsBlack(Mask(), 15, 30));
}

TEST_F(PaintShapesTest, ACurveRecordsItsPathUpToTheLimit) {
    Tool(kToolCurve);
    Down(10, 10);
    ASSERT_NE(PaintState().openPath, nullptr);
    EXPECT_EQ(GetHandleSize(PaintState().openPath), kEmptyPolygonSize);
    // The mouse alternates between columns 11 and 10, so each step is a real move and adds a
    // segment. The last, even step ends at column 10.
    for (int i = 1; i <= 9000; ++i) Drag(10 + (i & 1), 10);
    // 4 bytes a segment while fewer than 32,701 bytes are held.
    EXPECT_EQ(GetHandleSize(PaintState().openPath), 32702u);
    Drag(30, 30);   // still drawn
    EXPECT_EQ(GetHandleSize(PaintState().openPath), 32702u);
    // (20, 20) lies on the segment from (10, 10) to (30, 30): the limit stops the recording, not
    // the drawing on the screen.
    EXPECT_TRUE(IsBlack(Picture(), 20, 20));
    Up(30, 30);
    EXPECT_EQ(PaintState().openPath, nullptr);
}

TEST_F(PaintShapesTest, AFinalSegmentIsRecordedBeyondTheLimit) {
    SetPaintFlag("SetFilled", true);
    Tool(kToolCurve);
    Down(10, 10);
    for (int i = 1; i <= 8200; ++i) Drag(10 + (i & 1), 10);
    // 8,200 steps must have filled the path, or the next call would prove nothing about the limit.
    ASSERT_EQ(GetHandleSize(PaintState().openPath), 32702u);
    BitmapObjectView* view = view_of_;
    // The last argument marks the segment as final, and such a segment is appended regardless of
    // the limit: 32,702 + 4 = 32,706 bytes.
    PaintPathSegment(view, PortPoint{10, 11}, PortPoint{10, 10}, true);
    EXPECT_EQ(GetHandleSize(PaintState().openPath), 32706u);
    Up(10, 10);
}

// ---- Regular polygon -------------------------------------------------------------------------------

TEST_F(PaintShapesTest, ATrianglesFirstVertexIsThePointAndTheOthersATurnApart) {
    const std::vector<PortPoint> v = RegularPolygonVertices(PortPoint{30, 30}, PortPoint{30, 50}, 3);
    // Three sides give four vertices, the last one repeating the first so that drawing from vertex
    // to vertex closes the outline.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].h, 50);
    EXPECT_EQ(v[0].v, 30);
    // 120 and 240 degrees of a radius of 20: the angles in 16.16 fall just
    // short of a third and two thirds of a turn, so cos is a hair above -0.5
    // and -9.99... truncates to -9; sin +-0.866 gives +-17.
    EXPECT_EQ(v[1].h, 21);
    // The turn goes upwards on the screen: the second vertex is at 30 - 17 = 13, above the centre,
    // and the third is below it at 30 + 17 = 47.
    EXPECT_EQ(v[1].v, 13);
    EXPECT_EQ(v[2].h, 21);
    EXPECT_EQ(v[2].v, 47);
    EXPECT_LE(std::abs(v[3].h - 50), 1);   // back at the first, up to rounding
    EXPECT_LE(std::abs(v[3].v - 30), 1);
}

TEST_F(PaintShapesTest, TheSidesAreKeptBetweenThreeAndAHundred) {
    struct Case {
        int16_t sides;
        size_t vertices;
    };
    // The number of vertices is the clamped number of sides plus the closing one: 2, 0 and -5
    // become 3 and give 4, and 150 becomes 100 and gives 101.
    for (const Case& c : {Case{2, 4}, Case{3, 4}, Case{0, 4}, Case{-5, 4}, Case{6, 7}, Case{100, 101}, Case{150, 101}})
        EXPECT_EQ(RegularPolygonVertices(PortPoint{20, 20}, PortPoint{20, 40}, c.sides).size(), c.vertices) << c.sides;
}

TEST_F(PaintShapesTest, ARegularPolygonIsDrawnAroundThePressWithItsVertexAtTheRelease) {
    SetPaintValue("SetPolySides", 3);
    Tool(kToolRegularPolygon);
    Down(30, 20);        // the centre
    Drag(10, 30);        // a first drawing, taken back
    Drag(48, 20);
    Up(48, 20);
    EXPECT_TRUE(IsBlack(Picture(), 48, 20));   // vertex 0 at the point
    EXPECT_TRUE(IsBlack(Mask(), 48, 20));
    const std::vector<PortPoint> v = RegularPolygonVertices(PortPoint{20, 30}, PortPoint{20, 48}, 3);
    // The closing vertex v[3] is left out, since rounding may put it a pixel away from the first.
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(IsBlack(Picture(), v[i].h, v[i].v)) << v[i].h << "," << v[i].v;
    // This point is about 22 pixels from the centre. The final triangle has a radius of 18 and
    // cannot reach it, so black here could only come from the first drawing.
    EXPECT_FALSE(IsBlack(Picture(), 10, 30));  // the first drawing is gone
    EXPECT_FALSE(IsBlack(Picture(), 30, 20));  // unfilled: the centre stays white
}

TEST_F(PaintShapesTest, TwoSidesDrawATriangleAndAHundredAndFiftyAHundredGon) {
    struct Case {
        int16_t asked, drawn;
    };
    for (const Case& c : {Case{2, 3}, Case{150, 100}}) {
        Tool(kToolRegularPolygon);
        // The allowed number is drawn first and serves as the reference. The number out of range
        // then has to give the same pixels from the same press, release and blank canvas.
        SetPaintValue("SetPolySides", c.drawn);
        Stroke({{30, 20}, {48, 20}});
        const std::vector<ColorValue> expected = Snapshot();
        Fill(Picture(), kArea, false);
        Fill(Mask(), kArea, false);
        SetPaintValue("SetPolySides", c.asked);
        Stroke({{30, 20}, {48, 20}});
        EXPECT_EQ(Snapshot(), expected) << c.asked;
        Fill(Picture(), kArea, false);
        Fill(Mask(), kArea, false);
    }
}

TEST_F(PaintShapesTest, AFilledRegularPolygonIsFilled) {
    SetPaintFlag("SetFilled", true);
    SetPaintValue("SetPolySides", 6);
    Tool(kToolRegularPolygon);
    Stroke({{30, 20}, {45, 20}});
    EXPECT_TRUE(IsBlack(Picture(), 30, 20));
    EXPECT_TRUE(IsBlack(Mask(), 30, 20));
    // Row 2 is 18 above the centre and the radius is 15, so the fill has to stop before it.
    EXPECT_FALSE(IsBlack(Mask(), 30, 2));
}

// ---- Polygon ----------------------------------------------------------------------------------------

TEST_F(PaintShapesTest, APolygonCollectsVerticesAndClosesNearItsFirst) {
    Tool(kToolPolygon);
    Click(10, 10);
    EXPECT_TRUE(PaintState().tracking);
    EXPECT_FALSE(PaintState().noPolygonOpen);
    Click(40, 10);
    Drag(40, 30);   // the rubber band follows the mouse
    // The band runs from the last vertex (40, 10) to the mouse, and (40, 20) is on it. The next
    // move swings it to (20, 30), which must give this pixel back.
    EXPECT_TRUE(IsBlack(Picture(), 40, 20));
    Drag(20, 30);
    EXPECT_FALSE(IsBlack(Picture(), 40, 20));
    Click(40, 30);
    ASSERT_EQ(PolygonVertices().size(), 3u);
    // The click is 2 pixels off in each direction. The closing edge still goes to (10, 10) itself
    // and not to the click, which the pixels of row 10 and (25, 20) below confirm.
    Click(12, 8);   // within 3 pixels of the first vertex: closed
    EXPECT_FALSE(PaintState().tracking);
    EXPECT_TRUE(PaintState().noPolygonOpen);
    EXPECT_EQ(PaintState().vertexList, nullptr);
    for (int h = 10; h <= 40; ++h) EXPECT_TRUE(IsBlack(Picture(), h, 10)) << h;
    for (int v = 10; v <= 30; ++v) EXPECT_TRUE(IsBlack(Picture(), 40, v)) << v;
    EXPECT_TRUE(IsBlack(Picture(), 25, 20));    // the closing edge from (40, 30) to (10, 10)
    EXPECT_TRUE(IsBlack(Mask(), 25, 20));
    EXPECT_FALSE(IsBlack(Picture(), 20, 30));   // where the rubber band went
    EXPECT_FALSE(IsBlack(Picture(), 35, 15));   // unfilled
}

TEST_F(PaintShapesTest, APressIsANewVertexWithOrWithoutTheButtonInItsModifiers) {
    Tool(kToolPolygon);
    Down(10, 10);
    Up(10, 10);
    Down(40, 10);
    Drag(40, 12);   // held: the rubber band, no vertex
    Up(40, 12);
    ASSERT_EQ(PolygonVertices().size(), 2u);
    Drag(40, 30);                  // the mouse moves on
    // No separate press message is sent here. The tool has to notice that the button was up in the
    // last move and is down in this one; the move after it, with the button still down, adds no
    // vertex.
    Drag(40, 30, kPaintButton);    // and the button goes down: a press too
    ASSERT_EQ(PolygonVertices().size(), 3u);
    Drag(40, 31, kPaintButton);    // still held
    EXPECT_EQ(PolygonVertices().size(), 3u);
    // Esc closes the collection, so that the test does not end with an open polygon.
    Key(27);
}

TEST_F(PaintShapesTest, ADoubleClickFinishesThePolygonBackToItsFirstVertex) {
    Tool(kToolPolygon);
    Click(10, 10);
    Click(50, 10);
    Click(50, 30);
    // The second press falls on the last vertex, far from the first, so it is the click count of 2
    // that ends the polygon and not the distance.
    Down(50, 30, kPaintButton, 2);
    Up(50, 30);
    EXPECT_FALSE(PaintState().tracking);
    EXPECT_TRUE(PaintState().noPolygonOpen);
    EXPECT_TRUE(IsBlack(Picture(), 30, 20));    // the closing segment
}

TEST_F(PaintShapesTest, AFilledPolygonIsFilledWhenClosed) {
    SetPaintFlag("SetFilled", true);
    Tool(kToolPolygon);
    Click(10, 5);
    Click(50, 5);
    Click(50, 35);
    // While vertices are collected only the outline is drawn. The inside can be filled once the
    // last edge is known.
    EXPECT_FALSE(IsBlack(Picture(), 40, 12));   // not yet
    Click(10, 5);
    EXPECT_TRUE(IsBlack(Picture(), 40, 12));
    EXPECT_TRUE(IsBlack(Mask(), 40, 12));
    EXPECT_FALSE(IsBlack(Mask(), 15, 30));
}

TEST_F(PaintShapesTest, EscapeCancelsThePolygonAndRestoresThePicture) {
    // A black patch on the canvas shows that Esc brings back the earlier pixels and does not just
    // erase. Filling is on, so a cancel that closed and filled the polygon would be caught as
    // well.
    Fill(Picture(), PortRect{0, 0, 3, 3}, true);
    const std::vector<ColorValue> before = Snapshot();
    SetPaintFlag("SetFilled", true);
    Tool(kToolPolygon);
    Click(10, 10);
    Click(40, 10);
    Click(40, 30);
    ASSERT_NE(Snapshot(), before);
    Key(27);
    EXPECT_FALSE(PaintState().tracking);
    EXPECT_TRUE(PaintState().noPolygonOpen);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(PaintShapesTest, TheBreakKeysFinishThePolygon) {
    Tool(kToolPolygon);
    Click(10, 10);
    Click(40, 10);
    Click(40, 30);
    SetUserBreak();
    // The break is noticed at the next mouse message. The polygon closes from its last vertex (40,
    // 30), and the mouse position (20, 30) does not become a vertex.
    Drag(20, 30);
    EXPECT_FALSE(PaintState().tracking);
    EXPECT_TRUE(PaintState().noPolygonOpen);
    EXPECT_TRUE(IsBlack(Picture(), 25, 20));   // closed back to the first vertex
    EXPECT_FALSE(CheckUserBreak()) << "the break is forgotten when no script runs";
}

TEST_F(PaintShapesTest, ShiftSnapsAPolygonEdgeAgainstTheLastVertex) {
    Tool(kToolPolygon);
    Click(10, 10);
    // 4 of 40 is 10 %, below the 12 % threshold, so the vertical part is dropped and the vertex
    // lands on row 10.
    Click(50, 14, kPaintShift);   // 40 across, 4 down: along the row
    const std::vector<PortPoint> v = PolygonVertices();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].h, 50);
    EXPECT_EQ(v[1].v, 10);
    Key(27);
}

TEST_F(PaintShapesTest, ChoosingAnotherToolFinishesAnOpenPolygon) {
    Tool(kToolPolygon);
    Click(10, 10);
    Click(50, 10);
    Click(50, 30);
    // The part hears of a new tool through this update message. The open polygon must be finished
    // by the tool that began it, before the line tool takes over.
    Send<UpdateMethod>(view_of_, kSelUpdate, static_cast<ObjectHandle>(nullptr), kSelSetPaintTool, intptr_t(kToolLine));
    EXPECT_TRUE(PaintState().noPolygonOpen);
    EXPECT_FALSE(PaintState().tracking);
    EXPECT_TRUE(IsBlack(Picture(), 30, 20));
}

TEST_F(PaintShapesTest, DeselectingThePartFinishesAnOpenPolygon) {
    Tool(kToolPolygon);
    Click(10, 10);
    Click(50, 10);
    Click(50, 30);
    Send<ChangedSelectedMethod>(view_of_, kSelChangedSelected, uint8_t(0));
    EXPECT_TRUE(PaintState().noPolygonOpen);
    EXPECT_FALSE(PaintState().tracking);
    EXPECT_TRUE(IsBlack(Picture(), 30, 20));   // closed back to the first vertex
}

TEST_F(PaintShapesTest, TheCardViewHoldsTheMouseOnlyWhileVerticesAreCollected) {
    Tool(kToolPolygon);
    Click(10, 10);
    // The button is already up here. The capture has to outlast the click, because the rubber band
    // follows moves between the presses.
    EXPECT_NE(view_->capture, 0);
    Click(50, 10);
    Click(10, 10);
    EXPECT_EQ(view_->capture, 0);
}

// ---- Undo ----------------------------------------------------------------------------------------

TEST_F(PaintShapesTest, UndoAndRedoOfEveryShapeToolAreBitIdentical) {
    struct Case {
        int16_t tool;
        bool filled;
    };
    const Case cases[] = {{kToolLine, false},  {kToolRectangle, true}, {kToolRoundRect, false}, {kToolOval, true},
                          {kToolCurve, true},  {kToolCurve, false},    {kToolRegularPolygon, true}};
    for (const Case& c : cases) {
        // Without this the undo of the previous pass could satisfy the IsUndoTarget check below
        // even if the current tool had saved nothing.
        DiscardCurrentUndo();
        Fill(Picture(), kArea, false);
        Fill(Mask(), kArea, false);
        Fill(Picture(), PortRect{0, 0, 5, 5}, true);
        SetPaintFlag("SetFilled", c.filled);
        const std::vector<ColorValue> before = Snapshot();
        Tool(c.tool);
        // The two points in between make the tool draw and take back intermediate shapes, so undo
        // has to return to the picture before the press and not to one of those.
        Stroke({{20, 12}, {35, 20}, {45, 30}, {12, 32}});
        const std::vector<ColorValue> after = Snapshot();
        ASSERT_NE(after, before) << c.tool;
        ASSERT_TRUE(IsUndoTarget(view_of_)) << c.tool;
        UndoRedo();
        EXPECT_EQ(Snapshot(), before) << c.tool;
        UndoRedo();
        EXPECT_EQ(Snapshot(), after) << c.tool;
    }
}

TEST_F(PaintShapesTest, UndoAndRedoOfAPolygonAreBitIdentical) {
    Fill(Picture(), PortRect{0, 0, 5, 5}, true);
    const std::vector<ColorValue> before = Snapshot();
    Tool(kToolPolygon);
    Click(10, 10);
    Click(50, 10);
    Click(50, 30);
    // Four clicks, but one undo step: a single UndoRedo has to remove all edges at once.
    Click(10, 10);
    const std::vector<ColorValue> after = Snapshot();
    ASSERT_NE(after, before);
    UndoRedo();
    EXPECT_EQ(Snapshot(), before);
    UndoRedo();
    EXPECT_EQ(Snapshot(), after);
}

TEST_F(PaintShapesTest, UndoWhileAPolygonIsOpenFinishesItFirst) {
    const std::vector<ColorValue> before = Snapshot();
    Tool(kToolPolygon);
    Click(10, 10);
    Click(50, 10);
    // The open polygon is closed first and so becomes an undoable step, which the same call then
    // takes back. The canvas is as before and no collection is left running.
    UndoRedo();
    EXPECT_TRUE(PaintState().noPolygonOpen);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(PaintShapesTest, TheShapeToolsCursorFollowsTheLineSize) {
    for (int16_t tool : {kToolLine, kToolRectangle, kToolRoundRect, kToolOval, kToolCurve, kToolRegularPolygon, kToolPolygon}) {
        // Size 4 gives cursor 14 for all seven shape tools, including both polygon tools.
        SetPaintValue("SetLineSize", 4);
        EXPECT_EQ(PaintToolCursor(tool, false), 14) << tool;
    }
}

}  // namespace
