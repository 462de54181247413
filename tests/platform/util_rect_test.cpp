/*
 * Checks the integer rectangle helpers against worked coordinates. PortRect is written top, left,
 * bottom, right and PortPoint v, h, while the text forms and the offset and inset arguments put
 * the horizontal value first. The right and bottom edges lie outside the rectangle, which decides
 * what counts as inside, overlapping or empty.
 */
#include <gtest/gtest.h>

#include "platform/util/rect.h"
#include "util_test_support.h"

namespace {

bool Same(const PortRect& a, const PortRect& b) { return EqualPortRects(a, b); }

TEST(Rect, CenterInBounds) {
    struct Case {
        PortRect rect;
        PortRect bounds;
        PortRect expected;
    };
    // The room left over is halved: (100 - 10) / 2 = 45 down and (200 - 20) / 2 = 90 across. With
    // 5 to spare, 2 go before and 3 after; a rectangle larger than its bounds sticks out equally
    // on both sides.
    const Case cases[] = {
        {{0, 0, 10, 20}, {0, 0, 100, 200}, {45, 90, 55, 110}},
        {{5, 5, 6, 6}, {10, 10, 13, 13}, {11, 11, 12, 12}},
        {{0, 0, 10, 10}, {0, 0, 15, 15}, {2, 2, 12, 12}},        // odd room: more on the far side
        {{0, 0, 20, 20}, {0, 0, 10, 10}, {-5, -5, 15, 15}},      // larger than bounds
        {{-40, -40, -30, -30}, {-10, -10, 10, 10}, {-5, -5, 5, 5}},
    };
    for (const auto& c : cases) {
        PortRect r = c.rect;
        CenterRectIn(&r, c.bounds);
        EXPECT_TRUE(Same(r, c.expected)) << r.top << "," << r.left << "," << r.bottom << "," << r.right;
    }
}

TEST(Rect, MoveToPutsTheCentreOnThePoint) {
    struct Case {
        PortRect rect;
        PortPoint point;
        PortRect expected;
        bool moved;
    };
    // The centre is rounded down, so a 3 by 3 rectangle at the origin is already on 1,1 and does
    // not move. Centred on 32767, a size of 100 would end at 32817, so the whole rectangle slides
    // back and keeps its size.
    const Case cases[] = {
        {{0, 0, 10, 20}, {50, 100}, {45, 90, 55, 110}, true},
        {{45, 90, 55, 110}, {50, 100}, {45, 90, 55, 110}, false},
        {{0, 0, 3, 3}, {1, 1}, {0, 0, 3, 3}, false},
        {{0, 0, 0, 0}, {7, 8}, {7, 8, 7, 8}, true},
        {{0, 0, 100, 100}, {32767, 32767}, {32667, 32667, 32767, 32767}, true},   // kept in range
        {{0, 0, 100, 100}, {-32768, -32768}, {-32768, -32768, -32668, -32668}, true},
    };
    for (const auto& c : cases) {
        PortRect r = c.rect;
        EXPECT_EQ(MoveRectTo(&r, c.point), c.moved);
        EXPECT_TRUE(Same(r, c.expected)) << r.top << "," << r.left << "," << r.bottom << "," << r.right;
        EXPECT_EQ(RectWidth(r), RectWidth(c.rect));
        EXPECT_EQ(RectHeight(r), RectHeight(c.rect));
    }
}

TEST(Rect, TextFormsAreLeftTopRightBottom) {
    unsigned char out[256];
    RectToText(out, PortRect{1, 2, 3, 4});
    EXPECT_EQ(TextOf(out), "2,1,4,3");
    RectToText(out, PortRect{-32768, -1, 32767, 0});
    EXPECT_EQ(TextOf(out), "-1,-32768,0,32767");
    PointToText(out, PortPoint{10, 20});
    EXPECT_EQ(TextOf(out), "20,10");
}

TEST(Rect, PointInRectExcludesRightAndBottom) {
    const PortRect r{10, 20, 30, 40};
    struct Case {
        PortPoint p;
        bool inside;
    };
    const Case cases[] = {{{10, 20}, true}, {{29, 39}, true}, {{30, 25}, false},
                          {{15, 40}, false}, {{9, 25}, false}, {{15, 19}, false}};
    for (const auto& c : cases) EXPECT_EQ(PointInRect(c.p, r), c.inside) << c.p.v << "," << c.p.h;
}

TEST(Rect, SectAndUnion) {
    PortRect out;
    EXPECT_TRUE(SectPortRect({0, 0, 10, 10}, {5, 5, 20, 20}, &out));
    EXPECT_TRUE(Same(out, {5, 5, 10, 10}));
    // These share only the line at 10, so they do not overlap, and the output is zeroed.
    EXPECT_FALSE(SectPortRect({0, 0, 10, 10}, {10, 0, 20, 10}, &out));
    EXPECT_TRUE(Same(out, {0, 0, 0, 0}));
    UnionPortRect({0, 0, 10, 10}, {5, 5, 20, 20}, &out);
    EXPECT_TRUE(Same(out, {0, 0, 20, 20}));
    // An empty rectangle adds nothing; counting its corner would have given 0,0,20,20.
    UnionPortRect({0, 0, 0, 0}, {5, 5, 20, 20}, &out);
    EXPECT_TRUE(Same(out, {5, 5, 20, 20}));
    PortRect r{0, 0, 10, 10};
    OffsetPortRect(&r, 3, 4);
    EXPECT_TRUE(Same(r, {4, 3, 14, 13}));
    // Across by 1 and down by 2: top 4 + 2 = 6, left 3 + 1 = 4, bottom 14 - 2 = 12, right 13 - 1 =
    // 12.
    InsetPortRect(&r, 1, 2);
    EXPECT_TRUE(Same(r, {6, 4, 12, 12}));
    // It is 4 wide but has no height, which is enough to be empty.
    EXPECT_TRUE(EmptyPortRect({5, 5, 5, 9}));
}

}  // namespace
