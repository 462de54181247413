// The fields' scroll bar: its geometry for a table of sizes and values, the
// parts it hits, values from thumb positions, the clamping of values it is
// given, the press repeat on a virtual clock, the thumb drag and its
// sideways cancel, and its pixels on an offscreen port.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/port_test_support.h"
#include "parts/field_scroll_bar.h"
#include "platform/util/ticks.h"
#include "resources/graphics_images.h"
#include "script/registries.h"
#include "shell/class_table.h"

namespace {

// Drives a real scroll bar through messages, with a recording box set as both its parent and its
// dependent. Each test places the bar with a rectangle and values, presses, holds or releases at
// chosen points, then reads what the box recorded: scroll requests and invalidated rectangles. The
// box only writes requests down and applies none, so the tests see what the bar asks for and not a
// scrolled result. Time comes from a counter the tests set by hand, and the drawing tests add an
// offscreen port whose pixels they read.
struct Request {
    uint8_t kind;
    int16_t type;
    int16_t amount;
};
std::vector<Request> g_requests;
std::vector<PortRect> g_invalidated;
// Shared by all tests and not reset between them, so a test that depends on time sets it before
// its press.
uint32_t g_now = 1000;
uint32_t Now() { return g_now; }

// The bar's parent and dependent: records invalidations and requests.
intptr_t Box_Invalidate(ViewContainer*, const PortRect* rect, ObjectHandle) {
    // The rectangle is copied because the pointer belongs to the caller. It is dereferenced
    // unchecked, so the bar has to pass a real one.
    g_invalidated.push_back(*rect);
    return 0;
}
intptr_t Box_Update(ViewContainer*, ObjectHandle sender, Selector selector, intptr_t value) {
    if (selector == kSelScroll) {
        // The message value carries only the kind; the type and amount are read from the bar's
        // fields at once, since a later request can overwrite them.
        const ScrollBarView* bar = AsScrollBarView(sender);
        g_requests.push_back({uint8_t(value), bar->requestType, bar->requestAmount});
    }
    return 0;
}

class ScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Class records are global to the process, so leftovers of an earlier test go first and
        // the built-in ones are registered afresh.
        FreeAllClasses();
        ForgetBuiltinClasses();
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        ASSERT_NE(ScrollBarViewClass, nullptr);
        MethodBinding overrides[] = {Bind<&Box_Invalidate>(kSelInvalidateViewRect), Bind<&Box_Update>(kSelUpdate)};
        boxClass = _GTN_NEWCLASS2(ClassIdOf("tSBx"), ViewContainerClass, kCommandHandlerClassDataSize, 0, 2,
                                  sizeof(ViewContainer), 0, nullptr, overrides);
        ASSERT_NE(boxClass, nullptr);
        box = NewObject<ViewContainer>(boxClass);
        bar = AsScrollBarView(NewObject<ScrollBarView>(ScrollBarViewClass));
        // The bar needs both links: invalidations reach the box as its parent view, requests reach
        // it as a dependent.
        Send<SetParentViewMethod>(bar, kSelSetParentView, static_cast<ObjectHandle>(box));
        Send<DependentMethod>(bar, kSelAddDependent, static_cast<ObjectHandle>(box));
        // The old tick source is kept so that TearDown can put it back; otherwise later tests in
        // the process would run on the frozen clock.
        previousTicks = SetTickSource(&Now);
        g_requests.clear();
        g_invalidated.clear();
    }
    void TearDown() override {
        SetTickSource(previousTicks);
        // The bar goes before the box it is linked to, and both go before the classes they were
        // made from.
        Release(bar);
        Release(box);
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
    }
    // Puts the bar in a known state. The rectangle is written straight into the view, and the
    // values go through the bar's own setter, which may clamp, invalidate or announce. Both logs
    // are therefore emptied last, so that a test counts only what it causes itself.
    void Place(PortRect rect, int16_t minimum, int16_t maximum, int16_t value) {
        bar->view.rectangle = rect;
        ScrollValues values{minimum, maximum, value};
        Send<SetScrollValuesMethod>(bar, kSelSetScrollValues, &values);
        g_requests.clear();
        g_invalidated.clear();
    }
    // Points are given vertical first, the order of PortPoint. The pixel checks further down take
    // x first.
    intptr_t Down(int16_t v, int16_t h) { return Send<BarMouseMethod>(bar, kSelMouseDown, PortPoint{v, h}, 0u); }
    void Still(int16_t v, int16_t h) { Send<BarMouseMethod>(bar, kSelMouseStillDown, PortPoint{v, h}, 0u); }
    intptr_t Up(int16_t v, int16_t h) { return Send<BarMouseMethod>(bar, kSelMouseUp, PortPoint{v, h}, 0u); }

    ClassRecord* boxClass = nullptr;
    ViewContainer* box = nullptr;
    ScrollBarView* bar = nullptr;
    TickSource previousTicks = nullptr;
};

TEST_F(ScrollBarTest, NewBarsAreSixteenByFortyEightOfKindOneAndVisible) {
    EXPECT_TRUE(EqualPortRects(bar->view.rectangle, PortRect{0, 0, 16, 48}));
    EXPECT_EQ(bar->kind, 1);
    EXPECT_EQ(bar->visible, 1);
    EXPECT_EQ(bar->firstDelay, 7u);
}

// Rectangles read top, left, bottom, right. The expected thumb start is in the same coordinates as
// the rectangle, so it includes the bar's own offset: 15 for a bar at the top of the port becomes
// 35 for one that begins at 20.
struct GeometryCase {
    PortRect rect;
    int16_t minimum, maximum, value;
    bool vertical;
    int16_t arrow, track;
    int16_t thumbStart;   // along the bar
};

// The thumb is as long as an arrow and overlaps the neighbouring arrow by one pixel at either end.
// With length 100 and arrows of 16 that leaves 100 - 3 × 16 + 2 = 54 pixels of travel, starting at
// 15. Value 5 of 0 to 10 gives 15 + 27 = 42. For a length of 40 the same sum is -6, and the track
// is held at 0, so the thumb stays at 15 even at the maximum.
TEST_F(ScrollBarTest, GeometryFollowsTheRectangleAndTheValues) {
    const GeometryCase cases[] = {
        // A field's bar: 16 wide, 100 long; the thumb between the arrows.
        {{0, 0, 100, 16}, 0, 10, 0, true, 16, 54, 15},
        {{0, 0, 100, 16}, 0, 10, 10, true, 16, 54, 69},
        {{0, 0, 100, 16}, 0, 10, 5, true, 16, 54, 42},
        {{0, 0, 100, 16}, 0, 3, 1, true, 16, 54, 33},   // 54 / 3 = 18, rounded
        {{20, 30, 120, 46}, 0, 10, 0, true, 16, 54, 35},
        // Short bars: arrows take at most half the length, and at least 5.
        {{0, 0, 8, 6}, 0, 10, 0, true, 5, 0, 4},
        {{0, 0, 6, 8}, 0, 10, 0, false, 5, 0, 4},
        {{0, 0, 20, 16}, 0, 10, 0, true, 10, 0, 9},
        {{0, 0, 40, 16}, 0, 10, 10, true, 16, 0, 15},
        // Horizontal when wider than tall.
        {{0, 0, 16, 100}, 0, 10, 10, false, 16, 54, 69},
        // A range of 0 puts the thumb first.
        {{0, 0, 100, 16}, 5, 5, 5, true, 16, 54, 15},
    };
    for (const GeometryCase& c : cases) {
        Place(c.rect, c.minimum, c.maximum, c.value);
        const ScrollBarGeometry g = ComputeScrollBarGeometry(bar);
        SCOPED_TRACE(testing::Message() << c.rect.bottom << "x" << c.rect.right << " value " << c.value);
        EXPECT_EQ(g.vertical, c.vertical);
        EXPECT_EQ(g.arrow, c.arrow);
        EXPECT_EQ(g.track, c.track);
        // Only the axis the bar runs along is compared.
        EXPECT_EQ(g.vertical ? g.thumb.top : g.thumb.left, c.thumbStart);
        EXPECT_EQ(g.vertical ? g.thumb.bottom - g.thumb.top : g.thumb.right - g.thumb.left, c.arrow);
    }
}

TEST_F(ScrollBarTest, HitTestingFindsArrowsPagesAndTheThumb) {
    Place({0, 0, 100, 16}, 0, 10, 5);   // thumb at 42..58
    struct Hit {
        int16_t v, h;
        uint16_t part;
    };
    // Both sides of each border are probed. Ends are exclusive: the thumb at 42..58 owns 57 but
    // not 58, and a bar 100 long and 16 wide owns neither v = 100 nor h = 16.
    const Hit hits[] = {
        {0, 8, kBarFirstArrow},  {15, 8, kBarFirstArrow}, {16, 8, kBarPageBefore}, {41, 8, kBarPageBefore},
        {42, 8, kBarThumb},      {57, 8, kBarThumb},      {58, 8, kBarPageAfter},  {83, 8, kBarPageAfter},
        {84, 8, kBarSecondArrow}, {99, 8, kBarSecondArrow}, {100, 8, kBarNoPart}, {50, 16, kBarNoPart},
    };
    for (const Hit& hit : hits)
        EXPECT_EQ(ScrollBarHitTest(bar, PortPoint{hit.v, hit.h}, false), hit.part) << hit.v << "," << hit.h;
    // With the last argument true the thumb is not reported, while an arrow still is.
    EXPECT_EQ(ScrollBarHitTest(bar, PortPoint{50, 8}, true), kBarNoPart);
    EXPECT_EQ(ScrollBarHitTest(bar, PortPoint{5, 8}, true), kBarFirstArrow);
    // The two inactive states differ: one is returned as the part itself, the other makes the same
    // point hit nothing.
    bar->hilite = kBarInactive;
    EXPECT_EQ(ScrollBarHitTest(bar, PortPoint{5, 8}, false), kBarInactive);
    bar->hilite = kBarInactiveAll;
    EXPECT_EQ(ScrollBarHitTest(bar, PortPoint{5, 8}, false), kBarNoPart);
}

TEST_F(ScrollBarTest, ABarWithoutRangeHitsNothingAndAPressRequestsNothing) {
    Place({0, 0, 100, 16}, 3, 3, 3);
    EXPECT_EQ(ScrollBarHitTest(bar, PortPoint{5, 8}, false), kBarNoPart);
    // The press answers with the inactive code although the hit test finds no part. The hold and
    // release that follow must stay silent as well.
    EXPECT_EQ(Down(5, 8), kBarInactive);
    Still(5, 8);
    Up(5, 8);
    EXPECT_TRUE(g_requests.empty());
}

// The inverse of the geometry: distance from the lowest thumb start, times the range, plus half
// the track, divided by the track. Two pixels give (20 + 27) / 54 = 0 and three give 57 / 54 = 1.
// Positions outside 15..69 give the nearest end value.
TEST_F(ScrollBarTest, ThumbPositionsGiveValuesRoundedAndClamped) {
    Place({0, 0, 100, 16}, 0, 10, 0);   // lowest thumb start 15, track 54
    EXPECT_EQ(ScrollBarValueAt(bar, 15), 0);
    EXPECT_EQ(ScrollBarValueAt(bar, 0), 0);
    EXPECT_EQ(ScrollBarValueAt(bar, 15 + 54), 10);
    EXPECT_EQ(ScrollBarValueAt(bar, 200), 10);
    EXPECT_EQ(ScrollBarValueAt(bar, 15 + 27), 5);
    EXPECT_EQ(ScrollBarValueAt(bar, 15 + 3), 1);   // (3 × 10 + 27) / 54 = 1
    EXPECT_EQ(ScrollBarValueAt(bar, 15 + 2), 0);
}

TEST_F(ScrollBarTest, SettingValuesClampsAndAValueBeyondTheMaximumIsAnnounced) {
    Place({0, 0, 100, 16}, 0, 10, 0);
    ScrollValues same{0, 10, 0};
    EXPECT_EQ(Send<SetScrollValuesMethod>(bar, kSelSetScrollValues, &same), 0);
    ScrollValues beyond{0, 10, 25};
    // The result is 1 when the value given had to be cut to the maximum. The dependent is then
    // told the value actually kept, 10 and not 25.
    EXPECT_EQ(Send<SetScrollValuesMethod>(bar, kSelSetScrollValues, &beyond), 1);
    EXPECT_EQ(bar->value, 10);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].type, kBarToValue);
    EXPECT_EQ(g_requests[0].amount, 10);
    EXPECT_EQ(g_requests[0].kind, 1);
    // A maximum below the minimum is raised to it, which leaves an empty range at 4 and forces the
    // value there too.
    ScrollValues inverted{4, 2, 3};
    Send<SetScrollValuesMethod>(bar, kSelSetScrollValues, &inverted);
    EXPECT_EQ(bar->minimum, 4);
    EXPECT_EQ(bar->maximum, 4);
    EXPECT_EQ(bar->value, 4);
}

TEST_F(ScrollBarTest, RedrawIsSkippedWhileTheThumbStaysAtAnEnd) {
    Place({0, 0, 100, 16}, 0, 10, 0);
    // Doubling the range at value 0 leaves the thumb at 15, so nothing on the screen changes.
    // Value 4 of 20 then moves it by about 11 pixels, which does need a redraw.
    ScrollValues longer{0, 20, 0};
    Send<SetScrollValuesMethod>(bar, kSelSetScrollValues, &longer);
    EXPECT_TRUE(g_invalidated.empty());
    ScrollValues moved{0, 20, 4};
    Send<SetScrollValuesMethod>(bar, kSelSetScrollValues, &moved);
    EXPECT_FALSE(g_invalidated.empty());
    g_invalidated.clear();
    ScrollValues none{0, 0, 0};
    Send<SetScrollValuesMethod>(bar, kSelSetScrollValues, &none);
    EXPECT_FALSE(g_invalidated.empty()) << "the bar stopped being scrollable";
}

// The first wait is twice the bar's delay of 7. After that the delay itself is used and halved
// each time in whole numbers: 7, 3, 1, 0. At 0 a request comes with every hold message on a new
// tick.
TEST_F(ScrollBarTest, HoldingAnArrowRepeatsAfterFourteenThenSevenThreeOneAndZeroTicks) {
    Place({0, 0, 100, 16}, 0, 10, 5);
    g_now = 1000;
    EXPECT_EQ(Down(90, 8), kBarSecondArrow);
    EXPECT_EQ(bar->hilite, kBarSecondArrow);
    std::vector<uint32_t> at;
    for (const Request& r : g_requests) {
        EXPECT_EQ(r.type, kBarLineForward);
        EXPECT_EQ(r.amount, 1);
    }
    // Requests made by the press are entered as time 0. Finding 1014 in the second place therefore
    // also proves that the press made exactly one.
    at.assign(g_requests.size(), 0);
    // One hold message per tick, as the bar repeats only when it is called; a skipped tick would
    // shift the times noted.
    for (g_now = 1001; g_now <= 1030; ++g_now) {
        const size_t before = g_requests.size();
        Still(90, 8);
        if (g_requests.size() != before) at.push_back(g_now);
    }
    // The press itself, then 1014, 1021, 1024, 1025 and every tick after.
    ASSERT_GE(at.size(), 7u);
    EXPECT_EQ(at[0], 0u);
    EXPECT_EQ(at[1], 1014u);
    EXPECT_EQ(at[2], 1021u);
    EXPECT_EQ(at[3], 1024u);
    EXPECT_EQ(at[4], 1025u);
    EXPECT_EQ(at[5], 1026u);
    EXPECT_EQ(Up(90, 8), kBarSecondArrow);
    EXPECT_EQ(bar->hilite, kBarNoPart);
    EXPECT_EQ(bar->trackedPart, kBarNoPart);
}

TEST_F(ScrollBarTest, LeavingTheArrowDropsItsHiliteAndStopsTheRepeat) {
    Place({0, 0, 100, 16}, 0, 10, 5);
    g_now = 0;
    Down(5, 8);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].type, kBarLineBack);
    // Far beyond the first wait of 14 ticks, so a repeat is due. Off the arrow it is withheld, and
    // it comes as soon as the mouse is back, without the clock moving.
    g_now = 40;
    Still(50, 8);
    EXPECT_EQ(bar->hilite, kBarNoPart);
    EXPECT_EQ(g_requests.size(), 1u);
    Still(5, 8);
    EXPECT_EQ(bar->hilite, kBarFirstArrow);
    EXPECT_EQ(g_requests.size(), 2u);
    Up(5, 8);
}

// With the thumb at 42..58, 20 lies in the area before it and 70 in the area after it. The first
// request moves nothing, so the second press meets the same layout.
TEST_F(ScrollBarTest, PageAreasRequestPagesWithoutHilite) {
    Place({0, 0, 100, 16}, 0, 10, 5);
    Down(20, 8);
    Up(20, 8);
    Down(70, 8);
    Up(70, 8);
    ASSERT_EQ(g_requests.size(), 2u);
    EXPECT_EQ(g_requests[0].type, kBarPageBack);
    EXPECT_EQ(g_requests[1].type, kBarPageForward);
    EXPECT_EQ(bar->hilite, kBarNoPart);
}

// The thumb keeps its distance from the mouse: pressed at 20 and moved to 47, it goes from 15 to
// 42, which is value 5. The single request shows that nothing is sent while dragging.
TEST_F(ScrollBarTest, DraggingTheThumbRequestsTheValueWhereItIsDropped) {
    Place({0, 0, 100, 16}, 0, 10, 0);   // thumb 15..31
    EXPECT_EQ(Down(20, 8), kBarThumb);
    Still(47, 9);                    // 27 pixels down; across is held
    Still(47, 12);
    EXPECT_EQ(Up(47, 12), kBarThumb);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].type, kBarToValue);
    EXPECT_EQ(g_requests[0].amount, 5);
}

TEST_F(ScrollBarTest, DraggingPastTheEndsPinsTheThumbBetweenTheArrows) {
    Place({0, 0, 100, 16}, 0, 10, 5);
    Down(50, 8);
    // Following the mouse freely would put the thumb at 192; it stops at 69, the last start, which
    // is value 10.
    Still(200, 8);
    Up(200, 8);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].amount, 10);
}

TEST_F(ScrollBarTest, AThirtyPixelSidewaysDragCancels) {
    Place({0, 0, 100, 16}, 0, 10, 0);
    Down(20, 8);
    Still(60, 8);
    // 30 pixels past the bar's right edge at 16. Without the cancel, the 40 pixels moved down
    // would have asked for (400 + 27) / 54 = 7.
    Still(60, 16 + 30);
    Up(60, 16 + 30);
    EXPECT_TRUE(g_requests.empty()) << "released beside the bar, the value stays";
    EXPECT_EQ(bar->value, 0);
}

TEST_F(ScrollBarTest, AnInvisibleBarTakesNoPress) {
    Place({0, 0, 100, 16}, 0, 10, 0);
    Send<BarVisibleMethod>(bar, kSelSetVisible, uint8_t(0));
    // An invisible bar answers 0, unlike the rangeless bar, which answers with the inactive code.
    EXPECT_EQ(Down(5, 8), 0);
    EXPECT_TRUE(g_requests.empty());
}

class ScrollBarDrawTest : public ScrollBarTest {
protected:
    void SetUp() override {
        ScrollBarTest::SetUp();
        ASSERT_EQ(GraphicsInit(), 0);
        RegisterGraphicsResources();
        // Larger than the 16 by 100 bar, so that a pixel beside it can be checked too.
        port = std::make_unique<porttest::TestPort>(40, 120, 32);
    }
    void TearDown() override {
        // The port is destroyed while the graphics layer it was made on is still up.
        port.reset();
        GraphicsTerm();
        ScrollBarTest::TearDown();
    }
    void Draw() {
        // Cleared each time, so no pixel of an earlier drawing can satisfy a check.
        port->clear();
        Send<intptr_t(const PortRect*)>(bar, kSelDraw, static_cast<const PortRect*>(nullptr));
    }
    std::unique_ptr<porttest::TestPort> port;
};

TEST_F(ScrollBarDrawTest, TheBarIsFramedWithArrowsATrackAndTheThumb) {
    Place({0, 0, 100, 16}, 0, 10, 5);
    bar->view.active = 1;
    Draw();
    // The frame all round.
    for (int y = 0; y < 100; ++y) {
        EXPECT_TRUE(port->black(0, y)) << y;
        EXPECT_TRUE(port->black(15, y)) << y;
    }
    for (int x = 0; x < 16; ++x) {
        EXPECT_TRUE(port->black(x, 0));
        EXPECT_TRUE(port->black(x, 99));
    }
    // The up arrow's tip, and the down arrow's upside down.
    EXPECT_TRUE(port->black(7, 2));
    EXPECT_TRUE(port->black(8, 2));
    EXPECT_TRUE(port->white(7, 1));
    EXPECT_TRUE(port->black(7, 97));
    EXPECT_TRUE(port->black(7, 15)) << "the arrow box closes towards the track";
    // The thumb at 42..58: white inside, framed.
    EXPECT_TRUE(port->white(8, 50));
    EXPECT_TRUE(port->black(8, 42));
    // The last row of the thumb, as 58 is its exclusive end.
    EXPECT_TRUE(port->black(8, 57));
    // The track: a gray pattern in colour 247, not white and not black.
    const uint32_t a = port->at(5, 25), b = port->at(6, 25);
    EXPECT_NE(a, b) << "the track alternates";
    EXPECT_TRUE((a != porttest::kWhite32) || (b != porttest::kWhite32));
    EXPECT_FALSE(port->black(5, 25) && port->black(6, 25));
    // Nothing outside the bar.
    EXPECT_TRUE(port->white(20, 50));
}

TEST_F(ScrollBarDrawTest, AnInactiveBarShowsDottedArrowsAndNoThumb) {
    // An empty range alone makes the bar inactive here, as its view is marked active on the next
    // line.
    Place({0, 0, 100, 16}, 0, 0, 0);
    bar->view.active = 1;
    Draw();
    EXPECT_TRUE(port->black(0, 50));
    // The tip's pair: one dot kept, one dropped.
    EXPECT_NE(port->black(7, 2), port->black(8, 2));
    // No thumb anywhere in the track: its top line would be a black row.
    for (int y = 16; y < 84; ++y) EXPECT_FALSE(port->black(5, y) && port->black(6, y) && port->black(7, y)) << y;
}

TEST_F(ScrollBarDrawTest, APressedArrowIsDrawnFilled) {
    Place({0, 0, 100, 16}, 0, 10, 5);
    bar->view.active = 1;
    // The press leaves the arrow hilited until the release, and each drawing shows the state at
    // that moment: the pixel inside the arrow is black before Up and white after it.
    Down(5, 8);
    Draw();
    EXPECT_TRUE(port->black(7, 5)) << "the arrow's inside";
    Up(5, 8);
    Draw();
    EXPECT_TRUE(port->white(7, 5));
}

}  // namespace
