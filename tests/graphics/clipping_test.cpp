// The clip stack and the port's own clip.
#include <gtest/gtest.h>

#include "graphics/clipping.h"
#include "graphics/shapes.h"
#include "port_test_support.h"

namespace {

using porttest::PortDepthTest;
using porttest::TestPort;

// Returns the device clip by value. PortRect fields run top, left, bottom, right, so a port 40
// wide and 30 high has {0, 0, 30, 40} as its whole clip.
PortRect ClipNow() {
    PortRect r;
    GetDeviceClipRect(&r);
    return r;
}

bool Same(const PortRect& a, const PortRect& b) { return EqualPortRects(a, b); }

TEST_P(PortDepthTest, PushingIntersectsAndPoppingRestores) {
    TestPort t(40, 30, GetParam());
    const PortRect whole = ClipNow();
    EXPECT_TRUE(Same(whole, PortRect{0, 0, 30, 40}));
    PushClipRect(PortRect{5, 5, 25, 35});
    EXPECT_TRUE(Same(ClipNow(), PortRect{5, 5, 25, 35}));
    // The overlap takes the larger top and left and the smaller bottom and right: top max(5, 0),
    // left max(5, 10), bottom min(25, 10), right min(35, 50), which is {5, 10, 10, 35}.
    PushClipRect(PortRect{0, 10, 10, 50});
    EXPECT_TRUE(Same(ClipNow(), PortRect{5, 10, 10, 35}));
    DrawRectPaint(PortRect{0, 0, 30, 40});
    EXPECT_EQ(t.blackCount(), 5 * 25);
    PopClip();
    EXPECT_TRUE(Same(ClipNow(), PortRect{5, 5, 25, 35}));
    PopClip();
    EXPECT_TRUE(Same(ClipNow(), whole));
    EXPECT_EQ(ClipStackDepth(), 0);
    PopClip();   // an empty stack: nothing
    EXPECT_EQ(ClipStackDepth(), 0);
}

// A push that cannot shrink the clip still adds an entry, so that pushes and pops stay paired. The
// entry is marked kClipNothingSaved, and its pop leaves the clip as it finds it.
TEST_P(PortDepthTest, APushThatContainsTheClipSavesNothing) {
    TestPort t(40, 30, GetParam());
    PushClipRect(PortRect{5, 5, 25, 35});
    PushClipRect(PortRect{0, 0, 30, 40});
    ASSERT_EQ(ClipStackDepth(), 2);
    EXPECT_EQ(ClipStackTop()->kind, kClipNothingSaved);
    EXPECT_TRUE(Same(ClipNow(), PortRect{5, 5, 25, 35}));
    // Meanwhile the clip is replaced outright; the kind-0 pop must not bring
    // back anything, so the replacement stays.
    SetDeviceClipRect(PortRect{1, 1, 2, 2});
    PopClip();
    EXPECT_TRUE(Same(ClipNow(), PortRect{1, 1, 2, 2}));
    PopClip();   // the first push saved the whole target
    EXPECT_TRUE(Same(ClipNow(), PortRect{0, 0, 30, 40}));
}

TEST_P(PortDepthTest, ARegionClipIsReducedToItsBoundingBox) {
    TestPort t(40, 30, GetParam());
    win::HRGN l = win::CreateRectRgn(2, 2, 6, 20);
    win::HRGN r = win::CreateRectRgn(2, 2, 20, 6);
    win::CombineRgn(l, l, r, win::RGN_OR);   // an L shape
    PushClipRegion(l);
    EXPECT_TRUE(Same(ClipNow(), PortRect{2, 2, 20, 20}));
    DrawRectPaint(PortRect{0, 0, 30, 40});
    // The L covers only 4 * 18 + 18 * 4 - 4 * 4 = 128 pixels, so a count of 324 can only come from
    // the box.
    EXPECT_EQ(t.blackCount(), 18 * 18);   // the corner the L lacks is drawn too
    PopClip();
    SetDeviceClipRegion(l);
    EXPECT_TRUE(Same(ClipNow(), PortRect{2, 2, 20, 20}));
    win::HRGN out = win::CreateRectRgn(0, 0, 0, 0);
    GetDeviceClipRegion(out);
    win::RECT box;
    EXPECT_EQ(win::GetRgnBox(out, &box), win::SIMPLEREGION);
    EXPECT_EQ(box.right, 20);
    for (win::HRGN g : {l, r, out}) win::DeleteObject(g);
}

TEST_P(PortDepthTest, PushAndSetReplacesTheClip) {
    TestPort t(40, 30, GetParam());
    PushClipRect(PortRect{5, 5, 10, 10});
    // This rectangle does not meet the one pushed before, so an intersection would be empty.
    // Getting it back whole shows that the clip was replaced, while the pop still restores the
    // earlier one.
    PushAndSetClipRect(PortRect{20, 20, 30, 40});
    EXPECT_TRUE(Same(ClipNow(), PortRect{20, 20, 30, 40}));
    PopClip();
    EXPECT_TRUE(Same(ClipNow(), PortRect{5, 5, 10, 10}));
    PopClip();
}

TEST_P(PortDepthTest, ClipsFollowTheOrigin) {
    TestPort t(40, 30, GetParam());
    SetPortOrigin(100, 200);
    PushClipRect(PortRect{205, 110, 210, 120});
    DrawRectPaint(PortRect{200, 100, 230, 140});
    // The origin puts x = 100, y = 200 at the surface's corner. The clip is 5 rows by 10 columns,
    // and its first pixel (110, 205) lands on surface pixel (10, 5).
    EXPECT_EQ(t.blackCount(), 50);
    EXPECT_TRUE(t.black(10, 5));
    PopClip();
    PushClipShapeRect(PortRect{200, 100, 201, 101}, CornerSize(4, 4));
    EXPECT_TRUE(Same(ClipNow(), PortRect{200, 100, 201, 101}));
    PopClip();
}

TEST_P(PortDepthTest, ThePortsOwnClipIsApartFromTheDCs) {
    TestPort t(40, 30, GetParam());
    SetPortClipRect(PortRect{1, 2, 3, 4});
    win::HRGN out = win::CreateRectRgn(0, 0, 0, 0);
    GetPortClip(out);
    win::RECT box;
    win::GetRgnBox(out, &box);
    // Left is the second PortRect field and bottom the third, hence 2 and 3 from {1, 2, 3, 4}.
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.bottom, 3);
    EXPECT_TRUE(Same(ClipNow(), PortRect{0, 0, 30, 40}));
    win::DeleteObject(out);
}

TEST_P(PortDepthTest, TheStackGrowsAsDeepAsItIsPushed) {
    TestPort t(40, 30, GetParam());
    // The top edge reaches 9 at i = 9. From i = 10 on the rectangles cover the clip and change
    // nothing, yet each still counts towards the depth.
    for (int i = 0; i < 50; ++i) PushClipRect(PortRect{int16_t(i % 10), 0, 30, 40});
    EXPECT_EQ(ClipStackDepth(), 50);
    for (int i = 0; i < 50; ++i) PopClip();
    EXPECT_TRUE(Same(ClipNow(), PortRect{0, 0, 30, 40}));
}

INSTANTIATE_TEST_SUITE_P(Depths, PortDepthTest, ::testing::Values(1, 32));

}  // namespace
