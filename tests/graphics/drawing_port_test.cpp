// Drawing ports: their kinds and lifecycle, realisation by change masks,
// pen modes, pattern alignment and the origin, on 1- and 32-bit ports.
#include <gtest/gtest.h>

#include "graphics/drawing_port.h"
#include "graphics/handle_slots.h"
#include "graphics/shapes.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "port_test_support.h"

namespace {

using porttest::GraphicsTest;
using porttest::PortDepthTest;
using porttest::TestPort;

// Rows alternate between two bytes, starting with the even one at row 0. Gray sets four pixels in
// each row and light gray two, while dark gray is the complement of light gray: 0x88 against 0x77,
// and 0x22 against 0xDD.
TEST_F(GraphicsTest, StandardPatternsAreFilledAtStartUp) {
    const struct {
        const uint8_t* rows;
        uint8_t even, odd;
    } patterns[] = {{WhitePattern, 0x00, 0x00}, {BlackPattern, 0xFF, 0xFF}, {GrayPattern, 0xAA, 0x55},
                    {LightGrayPattern, 0x88, 0x22}, {DarkGrayPattern, 0x77, 0xDD}};
    for (const auto& p : patterns)
        for (int row = 0; row < 8; ++row) EXPECT_EQ(p.rows[row], row % 2 ? p.odd : p.even);
}

// A fresh port has every change bit set, because nothing of its state has reached the DC yet. The
// DC is kept twice, in the port's own field and as a slot in its bits, and both must name the same
// one.
TEST_F(GraphicsTest, ANewPortHasTheDocumentedState) {
    TestPort t(8, 8, 32);
    GraphicsPort* p = t.port;
    EXPECT_EQ(p->kind, kPaintPort);
    EXPECT_EQ(p->changes, kChangeAll);
    EXPECT_EQ(p->penSize.h, 1);
    EXPECT_EQ(p->penSize.v, 1);
    EXPECT_EQ(p->penMode, kModePatCopy);
    EXPECT_EQ(p->textMode, kModeOr);
    EXPECT_EQ(p->textSize, 15);
    EXPECT_EQ(p->foreColor, kRgbBlack);
    EXPECT_EQ(p->backColor, kRgbWhite);
    EXPECT_TRUE(EqualPatterns(p->penPattern, StandardPattern(BlackPattern)));
    EXPECT_TRUE(EqualPatterns(p->backPattern, StandardPattern(WhitePattern)));
    EXPECT_EQ(GetPortDC(nullptr), t.dc);
    EXPECT_EQ(SlotAs<win::HDC>(GetPortBits()->dc), t.dc);
    EXPECT_EQ(CurrentPort(), p);
    GraphicsPort* out = nullptr;
    CurrentPort(&out);
    EXPECT_EQ(out, p);
}

TEST_F(GraphicsTest, PrinterPortsStartWithTextSize12AndTheirRectangle) {
    win::HDC dc = gfx::CreatePrinterPageDC(100, 100, 300, 300);
    // PortRect lists top, left, bottom, right, so this one is 50 wide and 100 high. The clip
    // region starts as the same rectangle.
    GraphicsPort* port = NewPrinterPort(dc, PortRect{0, 0, 100, 50});
    EXPECT_EQ(port->kind, kPrinterPort);
    EXPECT_EQ(port->textSize, 12);
    EXPECT_EQ(port->portRect.right, 50);
    win::RECT box;
    win::GetRgnBox(port->clipRegion, &box);
    EXPECT_EQ(box.right, 50);
    EXPECT_EQ(box.bottom, 100);
    DisposePort(port);   // deletes its DC
    EXPECT_EQ(gfx::LiveDC(dc), nullptr);
}

// Only the call that makes the port selects it. Later calls return the same pointer and leave the
// current port alone, so code that wants to draw there must select it itself.
TEST_F(GraphicsTest, TheSharedMemoryPortIsMadeOnceAndCurrentThen) {
    SelectPort(nullptr);
    GraphicsPort* shared = GetSharedMemoryPort();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->kind, kMemoryPort);
    EXPECT_NE(shared->dc, nullptr);
    EXPECT_EQ(CurrentPort(), shared);
    SelectPort(nullptr);
    EXPECT_EQ(GetSharedMemoryPort(), shared);
    EXPECT_EQ(CurrentPort(), nullptr);
}

// The window system has to be up before a window can be made. TearDown goes the other way: the
// graphics state ends first, then the window goes, then the window system.
class WindowPortTest : public GraphicsTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(win::InitWindowSystem(200, 150));
        GraphicsTest::SetUp();
        window = porttest::NewTestWindow("PortTestWindow");
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        GraphicsTerm();
        win::DestroyWindow(window);
        win::ShutdownWindowSystem();
    }
    win::HWND window = nullptr;
};

// The DC is borrowed: SelectPort fetches it and deselecting gives it back. The port's field and
// the slot in its bits are filled and cleared together, so a DC remembered from an earlier
// selection must not be used later.
TEST_F(WindowPortTest, AWindowPortHoldsItsDCOnlyWhileCurrent) {
    GraphicsPort* port = NewWindowPort(window);
    EXPECT_EQ(port->dc, nullptr);
    SelectPort(port);
    win::HDC dc = port->dc;
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(SlotAs<win::HDC>(port->bits.dc), dc);
    // Selecting the current port again fetches and releases nothing.
    port->changes = 0;
    // With the marks cleared by hand, a real switch would show, since it sets kChangeAll again.
    SelectPort(port);
    EXPECT_EQ(port->dc, dc);
    EXPECT_EQ(port->changes, 0);
    EXPECT_NE(gfx::LiveDC(dc), nullptr);
    SelectPort(nullptr);
    EXPECT_EQ(port->dc, nullptr);
    EXPECT_EQ(port->bits.dc, 0);
    DisposePort(port);
}

TEST_P(PortDepthTest, PenModesMapToTheirRasterOperations) {
    TestPort t(8, 8, GetParam());
    // Indexed by pen mode. Modes 8 to 15 repeat 0 to 7 except that mode 11 gives 12 where mode 3
    // gives 9, and mode 16 gives 13 like mode 0.
    const int expected[17] = {13, 15, 10, 9, 4, 12, 7, 8, 13, 15, 10, 12, 4, 12, 7, 8, 13};
    for (int mode = 0; mode <= 16; ++mode) {
        SetPortPenMode(int16_t(mode));
        RealizePortState(kRealizeLine);
        EXPECT_EQ(win::GetROP2(t.dc), expected[mode]) << mode;
    }
    for (int16_t mode : {int16_t(17), int16_t(99), int16_t(-1)}) {
        // Realising kModeOr first makes each out-of-range mode a change that has to reach the DC,
        // so the result does not rest on what the round before left there.
        SetPortPenMode(kModeOr);
        RealizePortState(kRealizeLine);
        SetPortPenMode(mode);
        RealizePortState(kRealizeLine);
        EXPECT_EQ(win::GetROP2(t.dc), win::R2_COPYPEN) << mode;
    }
}

TEST_P(PortDepthTest, PenMode99PaintsAsMode0) {
    TestPort a(16, 16, GetParam());
    SetPortPenMode(99);
    DrawRectPaint(PortRect{2, 2, 10, 10});
    const auto withMode99 = a.picture();
    a.clear();
    SetPortPenMode(0);
    DrawRectPaint(PortRect{2, 2, 10, 10});
    EXPECT_EQ(a.picture(), withMode99);
    // Both rectangles span 2 to 10 each way, with the far edge left out: 8 x 8 = 64 pixels.
    EXPECT_EQ(a.blackCount(), 64);
}

TEST_P(PortDepthTest, ColoursAreRealisedWhateverTheMask) {
    TestPort t(8, 8, 32);
    RealizePortState(0);
    SetPortForeColor(0x000000FF);
    SetPortBackColor(0x00FF0000);
    RealizePortState(kRealizeText);
    EXPECT_EQ(win::GetTextColor(t.dc), 0x000000FFu);
    EXPECT_EQ(win::GetBkColor(t.dc), 0x00FF0000u);
    EXPECT_EQ(t.port->changes & (kChangeForeColor | kChangeBackColor), 0);
    // Bits outside the mask stay marked.
    SetPortPenMode(kModeXor);
    RealizePortState(kRealizeText);
    // kRealizeText does not cover the pen mode, so the DC keeps its old one until a call whose
    // mask does, such as kRealizeLine.
    EXPECT_NE(t.port->changes & kChangePenMode, 0);
}

// Setting a value the port already holds must leave the marks alone. The pen's visibility is a
// counter, and only a step between 0 and -1 marks it: hiding twice and showing twice goes -1
// (marked), -2, -1, 0 (marked).
TEST_P(PortDepthTest, SettersMarkOnlyChanges) {
    TestPort t(8, 8, GetParam());
    RealizePortState(kChangeAll);
    EXPECT_EQ(t.port->changes, 0);
    SetPortPenSize(1, 1);
    SetPortPenMode(kModePatCopy);
    SetPortPenPattern(StandardPattern(BlackPattern));
    EXPECT_EQ(t.port->changes, 0);
    HidePortPen();
    EXPECT_EQ(t.port->changes, kChangePenVisibility);
    RealizePortState(kChangeAll);
    HidePortPen();   // -1 to -2: no passage between shown and hidden
    EXPECT_EQ(t.port->changes, 0);
    ShowPortPen();
    EXPECT_EQ(t.port->changes, 0);
    ShowPortPen();
    EXPECT_EQ(t.port->changes, kChangePenVisibility);
    MovePenTo(3, 3);
    // The visibility mark from the last ShowPortPen is still pending, so this tests one bit and
    // not the whole mask.
    EXPECT_NE(t.port->changes & kChangePenLocation, 0);
}

TEST_P(PortDepthTest, TheOriginMovesTheTargetsTopLeftToTheLocalPoint) {
    TestPort t(16, 16, GetParam());
    SetPortOrigin(100, -50);
    PortPoint origin;
    GetPortOrigin(&origin);
    EXPECT_EQ(origin.h, 100);
    EXPECT_EQ(origin.v, -50);
    // Device position is local position minus origin: left 100 - 100 = 0 and top -50 + 50 = 0, so
    // this single local pixel lands in the target's corner.
    DrawRectPaint(PortRect{-50, 100, -49, 101});
    EXPECT_TRUE(t.black(0, 0));
    EXPECT_EQ(t.blackCount(), 1);
    win::RECT device;
    PortRectToDeviceRect(PortRect{-50, 100, -40, 110}, &device);
    EXPECT_EQ(device.left, 0);
    EXPECT_EQ(device.top, 0);
    EXPECT_EQ(device.right, 10);
    PortRect back;
    DeviceRectToPortRect(device, &back);
    EXPECT_EQ(back.left, 100);
    EXPECT_EQ(back.top, -50);
}

// Pattern (0, 0) lands on local multiples of 8, whatever the origin.
TEST_P(PortDepthTest, PatternsKeepTheirAlignmentToLocalMultiplesOf8) {
    const Pattern corner{{0x80, 0, 0, 0, 0, 0, 0, 0}};   // one pixel per 8 × 8 cell
    for (int16_t o : {int16_t(0), int16_t(3), int16_t(-3), int16_t(-8), int16_t(13), int16_t(-13)}) {
        TestPort t(24, 24, GetParam());
        SetPortOrigin(o, int16_t(-o));
        // The rectangle starts at the origin and is 24 each way, so it covers the whole target.
        // With origin 13 the set columns are x = 3, 11 and 19, where x + 13 is a multiple of 8.
        DrawRectFill(PortRect{int16_t(-o), o, int16_t(-o + 24), int16_t(o + 24)}, corner);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const int h = x + o, v = y - o;
                // In C++ a remainder takes the sign of the dividend, so -13 % 8 is -5. Adding 8
                // and reducing again brings it to 3, inside 0 to 7.
                const bool set = ((h % 8) + 8) % 8 == 0 && ((v % 8) + 8) % 8 == 0;
                EXPECT_EQ(t.black(x, y), set) << "origin " << o << " at " << x << "," << y;
            }
    }
}

TEST_P(PortDepthTest, ObjectsAreMadeAgainAfterAnotherPortWasCurrent) {
    TestPort a(16, 16, GetParam());
    const Pattern stripes{{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}};
    SetPortPenPattern(stripes);
    SetPortPenSize(2, 2);
    DrawRectPaint(PortRect{0, 0, 8, 8});
    EXPECT_NE(a.port->penPatternBrush, nullptr);
    {
        TestPort b(8, 8, 32);
        // Making b current took a's brush and pen away. The pattern and pen size remain in a's
        // fields, and selecting a again marks everything so that the next drawing builds the
        // objects from them.
        EXPECT_EQ(a.port->penPatternBrush, nullptr);
        EXPECT_EQ(a.port->pen, nullptr);
        SelectPort(a.port);
        EXPECT_EQ(a.port->changes, kChangeAll);
        a.clear();
        DrawRectPaint(PortRect{0, 0, 8, 8});
        EXPECT_TRUE(a.black(0, 0));
        EXPECT_FALSE(a.black(4, 0));
        SetPortPenPattern(StandardPattern(BlackPattern));
        MovePenTo(0, 12);
        DrawLineTo(7, 12);
        EXPECT_TRUE(a.black(4, 12));   // the 2-pixel pen from the stored state
        EXPECT_TRUE(a.black(4, 13));
        // b becomes current again before it goes out of scope, as its construction left it.
        SelectPort(b.port);
    }
}

TEST_P(PortDepthTest, ExchangeAndDispose) {
    TestPort a(8, 8, GetParam());
    GraphicsPort* other = NewPaintPort(nullptr, a.dc);
    EXPECT_EQ(ExchangePort(other), a.port);
    EXPECT_EQ(CurrentPort(), other);
    EXPECT_EQ(ExchangePort(nullptr), other);   // null leaves the current port
    EXPECT_EQ(CurrentPort(), other);
    // a is selected first so that the port being disposed of is not the current one.
    SelectPort(a.port);
    DisposePort(other);
    EXPECT_EQ(CurrentPort(), a.port);
}

TEST_P(PortDepthTest, LocalAndGlobalPointsUseTheBitsBounds) {
    TestPort t(8, 8, GetParam());
    // Bounds have top 5 and left 10. Going to global subtracts them, so v is 20 - 5 = 15 and h is
    // 30 - 10 = 20; going back adds them again.
    t.port->bits.bounds = PortRect{5, 10, 50, 100};
    PortPoint p{20, 30};
    LocalToGlobalPoint(&p);
    EXPECT_EQ(p.v, 15);
    EXPECT_EQ(p.h, 20);
    GlobalToLocalPoint(&p);
    EXPECT_EQ(p.v, 20);
    EXPECT_EQ(p.h, 30);
    BitmapDescriptor copy{};
    EXPECT_EQ(CopyBitmapDescriptor(&t.port->bits, &copy), 1);
    EXPECT_EQ(copy.bounds.right, 100);
}

INSTANTIATE_TEST_SUITE_P(Depths, PortDepthTest, ::testing::Values(1, 32));

}  // namespace
