// Frames, push buttons, check boxes, selection handles, the line stamper
// and the origin shift.
#include <gtest/gtest.h>

#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/cursors.h"
#include "graphics/drawing_helpers.h"
#include "graphics/shapes.h"
#include "platform/util/resources.h"
#include "platform/win/win.h"
#include "port_test_support.h"
#include "resources/graphics_images.h"

namespace {

using porttest::GraphicsTest;
using porttest::PortDepthTest;
using porttest::TestPort;

// Black pixels that are the top-left corners of a framed 6 × 6 handle.
int Handles(const TestPort& t) {
    int n = 0;
    const int w = t.surface().width(), h = t.surface().height();
    for (int y = 0; y + 6 <= h; ++y)
        for (int x = 0; x + 6 <= w; ++x) {
            bool frame = true;
            for (int i = 0; i < 6 && frame; ++i)
                frame = t.black(x + i, y) && t.black(x + i, y + 5) && t.black(x, y + i) && t.black(x + 5, y + i);
            n += frame && !t.black(x + 2, y + 2);
        }
    return n;
}

struct HandleCase {
    int16_t width, height;
    int handles;
};

TEST_P(PortDepthTest, SelectionHandlesByTheRectanglesSize) {
    const HandleCase cases[] = {{10, 10, 1}, {12, 10, 2}, {10, 12, 2}, {12, 12, 4},
                                {30, 12, 6}, {30, 11, 3}, {12, 25, 6}, {30, 30, 8}};
    for (const HandleCase& c : cases) {
        TestPort t(40, 40, GetParam());
        DrawSelectionHandles(PortRect{2, 2, int16_t(2 + c.height), int16_t(2 + c.width)});
        EXPECT_EQ(Handles(t), c.handles) << c.width << "x" << c.height;
        EXPECT_TRUE(t.black(2, 2));
    }
    TestPort t(40, 40, GetParam());
    DrawSelectionHandles(PortRect{0, 0, 30, 31});
    // Middle handles are centred: the top one's far edge lies at the centre + 3.
    EXPECT_TRUE(t.black(15 + 3 - 1, 0));
    EXPECT_FALSE(t.black(15 + 3, 2));
    EXPECT_TRUE(t.black(15 - 3, 0));
}

TEST_P(PortDepthTest, HandlesEraseWhatIsUnderThem) {
    TestPort t(20, 20, GetParam());
    DrawRectPaint(PortRect{0, 0, 20, 20});
    DrawSelectionHandles(PortRect{0, 0, 10, 10});
    EXPECT_FALSE(t.black(2, 2));
    EXPECT_TRUE(t.black(0, 0));
    EXPECT_TRUE(t.black(8, 8));
}

TEST_P(PortDepthTest, StampLineSquaresAndStraightRuns) {
    TestPort t(30, 30, GetParam());
    StampLine(PortPoint{5, 2}, PortPoint{5, 20}, kStampPenPattern, 0);
    EXPECT_EQ(t.blackCount(), 0);   // size 0 on a horizontal line: nothing
    StampLine(PortPoint{5, 20}, PortPoint{5, 2}, kStampPenPattern, 2);
    EXPECT_EQ(t.blackCount(), 20 * 2);
    t.clear();
    StampLine(PortPoint{2, 2}, PortPoint{8, 5}, kStampPenPattern, 1);   // Bresenham: max(3, 6) + 1 stamps
    EXPECT_EQ(t.blackCount(), 7);
    EXPECT_TRUE(t.black(2, 2));
    EXPECT_TRUE(t.black(5, 8));
    t.clear();
    StampLine(PortPoint{20, 20}, PortPoint{2, 4}, kStampPenPattern, 1);   // from the end with the smaller v
    EXPECT_EQ(t.blackCount(), 19);
    t.clear();
}

TEST_F(GraphicsTest, StampKindsSetTheirColours) {
    TestPort t(20, 4, 32);
    SetPortForeColor(PaletteColor(35));
    SetPortBackColor(PaletteColor(210));
    StampLine(PortPoint{0, 0}, PortPoint{0, 3}, kStampInBackColor, 1);
    EXPECT_EQ(t.at(0, 0), 0x00FF0000u);   // blue
    EXPECT_EQ(GetPortForeColor(), PaletteColor(210));   // not put back
    StampLine(PortPoint{0, 5}, PortPoint{0, 8}, kStampInNormalColors, 1);
    EXPECT_EQ(t.at(6, 0), 0u);
    EXPECT_EQ(GetPortForeColor(), kRgbBlack);
}

// Brush images come from the program's resources.
class BrushStampTest : public GraphicsTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(win::InitWindowSystem(320, 240));
        RegisterGraphicsResources();
        GraphicsTest::SetUp();
    }
    void TearDown() override {
        GraphicsTest::TearDown();
        win::ShutdownWindowSystem();
        FreeResourceModules();
    }
};

TEST_F(BrushStampTest, Kind0StampsTheBrushImageAtEveryPoint) {
    TestPort t(40, 40, 1);
    // The square brush of side 1: one pixel per step.
    StampLine(PortPoint{2, 2}, PortPoint{2, 11}, kStampBrushImage, kFirstBrushCursor + 8);
    EXPECT_EQ(t.blackCount(), 10);
    t.clear();
    // The square of side 16, along a diagonal: the union of the squares.
    StampLine(PortPoint{0, 0}, PortPoint{3, 3}, kStampBrushImage, kFirstBrushCursor + 15);
    EXPECT_EQ(t.blackCount(), 349);   // 16 x 16 at (0, 0) to (3, 3)
    t.clear();
    // A number with no brush image draws nothing.
    StampLine(PortPoint{2, 2}, PortPoint{2, 11}, kStampBrushImage, 3);
    EXPECT_EQ(t.blackCount(), 0);
}

TEST_P(PortDepthTest, ShiftingTheOriginMovesTheRectangles) {
    TestPort t(8, 8, GetParam());
    PortRect a{0, 0, 10, 10}, b{5, 5, 6, 6};
    ShiftPortOrigin(PortPoint{3, 3}, PortPoint{3, 3}, &a, &b);
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(b.top, 5);
    ShiftPortOrigin(PortPoint{0, 0}, PortPoint{2, 5}, &a, nullptr);
    EXPECT_EQ(a.left, 5);
    EXPECT_EQ(a.top, 2);
    PortPoint origin;
    GetPortOrigin(&origin);
    EXPECT_EQ(origin.h, 5);
    EXPECT_EQ(origin.v, 2);
}

TEST_F(GraphicsTest, BevelAndSunkenFramesInTheirColours) {
    TestPort t(20, 20, 32);
    SetPortForeColor(PaletteColor(35));
    SetPortBackColor(PaletteColor(210));
    DrawBevelFrame(PortRect{0, 0, 10, 10}, false);
    EXPECT_EQ(t.at(5, 0), 0x000000FFu);   // top in the fore colour
    EXPECT_EQ(t.at(0, 5), 0x000000FFu);
    EXPECT_EQ(t.at(5, 9), 0x00FF0000u);   // bottom in the back colour
    EXPECT_EQ(t.at(9, 5), 0x00FF0000u);
    DrawBevelFrame(PortRect{0, 0, 10, 10}, true);
    EXPECT_EQ(t.at(5, 0), 0x00FF0000u);
    EXPECT_EQ(t.at(5, 9), 0x000000FFu);
    EXPECT_EQ(GetPortForeColor(), PaletteColor(35));   // put back
    t.clear();
    DrawSunkenFrame(PortRect{0, 0, 10, 10});
    EXPECT_EQ(t.at(5, 0), 0u);             // outer top: black
    EXPECT_EQ(t.at(5, 9), 0x00FFFFFFu);    // outer bottom: white
    EXPECT_EQ(t.at(5, 1), 0x00808080u);    // inner top: 249
    EXPECT_EQ(t.at(5, 8), 0x00C0C0C0u);    // inner bottom: 247
    EXPECT_EQ(t.at(5, 5), 0x00FFFFFFu);
}

TEST_P(PortDepthTest, ShadowAndGrayFrames) {
    TestPort t(20, 20, GetParam());
    DrawShadowFrame(PortRect{0, 0, 10, 10});
    EXPECT_TRUE(t.black(0, 0));
    EXPECT_TRUE(t.black(8, 8));
    EXPECT_TRUE(t.black(9, 2));   // the shadow down the right from 2 below the top
    EXPECT_FALSE(t.black(9, 1));
    EXPECT_TRUE(t.black(2, 9));
    EXPECT_FALSE(t.black(1, 9));
    t.clear();
    // A clip wholly inside the frame: nothing.
    PushAndSetClipRect(PortRect{3, 3, 6, 6});
    DrawShadowFrame(PortRect{0, 0, 10, 10});
    PopClip();
    EXPECT_EQ(t.blackCount(), 0);
    SetPortPenPattern(Pattern{{1, 2, 3, 4, 5, 6, 7, 8}});
    DrawGrayFrame(PortRect{0, 0, 8, 8});
    EXPECT_TRUE(t.black(0, 0));
    EXPECT_FALSE(t.black(1, 0));
    Pattern after;
    GetPortPenPattern(&after);
    EXPECT_TRUE(EqualPatterns(after, StandardPattern(BlackPattern)));
}

TEST_F(GraphicsTest, PushButtonFaces) {
    TestPort t(30, 20, 32);
    const ColorValue face = PaletteColor(247), shade = PaletteColor(249);
    DrawPushButtonFrame(PortRect{0, 0, 20, 30}, true, face, shade);
    EXPECT_EQ(t.at(0, 0), 0x00FFFFFFu);   // corners left out
    EXPECT_EQ(t.at(29, 19), 0x00FFFFFFu);
    EXPECT_EQ(t.at(1, 0), 0u);            // the outline in the fore colour
    EXPECT_EQ(t.at(0, 1), 0u);
    EXPECT_EQ(t.at(28, 18), 0x00808080u);   // the shade along the inner bottom and right
    EXPECT_EQ(t.at(27, 17), 0x00808080u);
    EXPECT_EQ(t.at(1, 1), 0x00FFFFFFu);     // the highlight erased along the inner top and left
    EXPECT_EQ(t.at(2, 2), 0x00FFFFFFu);
    EXPECT_EQ(t.at(10, 10), 0x00C0C0C0u);   // the face
    EXPECT_EQ(GetPortBackColor(), face);
    EXPECT_EQ(GetPortForeColor(), kRgbBlack);
    t.clear();
    SetPortBackColor(kRgbWhite);
    DrawPushButtonFrame(PortRect{0, 0, 20, 30}, false, face, shade);
    EXPECT_EQ(t.at(1, 1), 0x00808080u);
    EXPECT_EQ(t.at(10, 1), 0x00808080u);
    EXPECT_EQ(t.at(2, 2), 0x00C0C0C0u);
    EXPECT_EQ(t.at(28, 18), 0x00C0C0C0u);
}

TEST_F(GraphicsTest, CheckBoxes) {
    TestPort t(20, 20, 32);
    DrawCheckBox(PortPoint{0, 0}, false, 13);
    EXPECT_EQ(t.at(6, 0), 0u);
    EXPECT_EQ(t.at(6, 6), 0x00FFFFFFu);
    DrawCheckBox(PortPoint{0, 0}, true, 13);
    EXPECT_EQ(t.at(3, 3), 0u);   // the cross from 3 inside the top-left
    EXPECT_EQ(t.at(6, 6), 0u);
    EXPECT_EQ(t.at(9, 3), 0u);   // and between the other corners
    EXPECT_EQ(t.at(1, 1), 0x00808080u);
}

TEST_F(GraphicsTest, TheSunkenCircleLeavesTheColoursAsTheyWere) {
    TestPort t(30, 30, 32);
    SetPortForeColor(PaletteColor(35));
    SetPortBackColor(PaletteColor(185));
    DrawSunkenCircle(PortRect{5, 5, 25, 25});
    EXPECT_EQ(GetPortForeColor(), PaletteColor(35));
    EXPECT_EQ(GetPortBackColor(), PaletteColor(185));
    // Black on the upper left of the inner ring, 247 on its lower right.
    EXPECT_EQ(t.at(15, 5), 0u);
    EXPECT_EQ(t.at(15, 24), 0x00C0C0C0u);
    EXPECT_EQ(t.at(15, 4), 0x00808080u);
}

INSTANTIATE_TEST_SUITE_P(Depths, PortDepthTest, ::testing::Values(1, 32));

}  // namespace
