// Small-caption windows: the caption's size property, the client area, the
// hit-test map of the band and its boxes, the frame rectangle and the band's
// pixels.
#include "support/dialog_world.h"

#include "ui/small_caption.h"

using namespace dialog_test;

namespace {

// Exercises small-caption windows from outside, through window messages, styles and screen pixels.
// PaletteProc hands everything to SmallCaptionFrameProc, so the registered class behaves just as
// that procedure does. Make() creates a visible popup, 160 by 100 unless told otherwise, and the
// tests compare its hit codes, layout and colours with positions worked out from the border width
// and the caption size. A caption size of n gives a band of n - 1 pixels, which is why 20 turns up
// as 19 and 16 as 15 in the expected values.
win::LRESULT PaletteProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return SmallCaptionFrameProc(window, message, wParam, lParam);
}

class SmallCaptionTest : public DialogWorld {
protected:
    void SetUp() override {
        DialogWorld::SetUp();
        win::WNDCLASS wc{};
        wc.lpfnWndProc = PaletteProc;
        wc.lpszClassName = "SmallCaptionPalette";
        wc.hbrBackground = reinterpret_cast<win::HBRUSH>(uintptr_t(win::COLOR_WINDOW + 1));
        win::RegisterClass(&wc);
    }
    // The queue is pumped before returning, so pending paint messages are handled before a test
    // looks at the window.
    win::HWND Make(win::DWORD style, int width = 160, int height = 100) {
        win::HWND w = win::CreateWindow("SmallCaptionPalette", "Tools", win::WS_POPUP | win::WS_VISIBLE | style, 100, 80,
                                        width, height, nullptr, nullptr, nullptr, nullptr);
        win::PumpMessages();
        return w;
    }
    // WM_NCHITTEST carries screen coordinates, so the window's corner is added to a point given
    // relative to the window.
    static win::LRESULT HitAt(win::HWND w, int x, int y) {
        win::RECT frame;
        win::GetWindowRect(w, &frame);
        return win::SendMessage(w, win::WM_NCHITTEST, 0, win::MAKELPARAM(frame.left + x, frame.top + y));
    }
};

TEST_F(SmallCaptionTest, TheCaptionSizeIsAPropertyOfEachWindow) {
    win::HWND w = Make(kSmallCaptionTop | win::WS_BORDER);
    // The default comes from the normal caption height: a metric of 18 would give 10 here and a
    // reported size of 11.
    const int start = win::GetSystemMetrics(win::SM_CYCAPTION) / 2 + 1;
    EXPECT_EQ(GetCaptionSize(w), start + 1);
    SetCaptionSize(w, 20);
    // The property holds one less than the size that was set, and the getter adds it back.
    EXPECT_EQ(int(reinterpret_cast<intptr_t>(win::GetProp(w, kCaptionSizeProperty))), 19);
    EXPECT_EQ(GetCaptionSize(w), 20);
    // A size of zero is ignored and the earlier one stays.
    SetCaptionSize(w, 0);
    EXPECT_EQ(GetCaptionSize(w), 20);
    // The client area starts below the 19-pixel band and the border.
    win::RECT client;
    win::GetClientRect(w, &client);
    win::POINT origin{0, 0};
    win::ClientToScreen(w, &origin);
    win::RECT frame;
    win::GetWindowRect(w, &frame);
    EXPECT_EQ(origin.y - frame.top, 19 + win::GetSystemMetrics(win::SM_CYBORDER));
    EXPECT_EQ(origin.x - frame.left, win::GetSystemMetrics(win::SM_CXBORDER));
}

TEST_F(SmallCaptionTest, TheDialogFrameBitIsDroppedSoOnlyTheSmallCaptionShows) {
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together. The second window has the same class but
    // no small-caption style, and it keeps the bit.
    win::HWND w = Make(kSmallCaptionTop | win::WS_CAPTION);
    EXPECT_EQ(win::GetWindowLong(w, win::GWL_STYLE) & win::WS_DLGFRAME, 0);
    win::HWND plain = Make(win::WS_CAPTION);
    EXPECT_NE(win::GetWindowLong(plain, win::GWL_STYLE) & win::WS_DLGFRAME, 0);
}

TEST_F(SmallCaptionTest, TheHitTestMapOfATopCaption) {
    win::HWND w = Make(kSmallCaptionTop | win::WS_BORDER | win::WS_SYSMENU | win::WS_MINIMIZEBOX | win::WS_MAXIMIZEBOX);
    SetCaptionSize(w, 20);
    const int b = win::GetSystemMetrics(win::SM_CXBORDER);
    struct Case {
        int x, y;
        win::LRESULT hit;
    };
    // Boxes are 19 pixels apart from the right edge. With a border of 1 the points are x = 154 for
    // maximize, 135 for minimize and 116 for the bare caption beyond them.
    const Case cases[] = {
        {b + 5, b + 5, win::HTSYSMENU},          {b + 25, b + 5, win::HTCAPTION},
        {160 - b - 5, b + 5, win::HTMAXBUTTON},  {160 - b - 19 - 5, b + 5, win::HTMINBUTTON},
        {160 - b - 38 - 5, b + 5, win::HTCAPTION}, {80, b + 19 + 5, win::HTCLIENT},
    };
    for (const Case& c : cases) EXPECT_EQ(HitAt(w, c.x, c.y), c.hit) << c.x << "," << c.y;
    SmallCaptionLayout layout;
    ASSERT_TRUE(GetSmallCaptionLayout(w, &layout));
    EXPECT_EQ(layout.systemBox.right - layout.systemBox.left, 18);   // one pixel shorter
    EXPECT_EQ(layout.maximizeBox.right - layout.maximizeBox.left, 19);
}

TEST_F(SmallCaptionTest, ALeftCaptionRunsDownTheSide) {
    // With both the left and the top style given, the band is expected on the left.
    win::HWND w = Make(kSmallCaptionLeft | kSmallCaptionTop | win::WS_BORDER | win::WS_SYSMENU | win::WS_MAXIMIZEBOX);
    SetCaptionSize(w, 16);
    const int b = win::GetSystemMetrics(win::SM_CXBORDER);
    EXPECT_EQ(HitAt(w, b + 5, b + 5), win::HTSYSMENU);
    EXPECT_EQ(HitAt(w, b + 5, 50), win::HTCAPTION);
    EXPECT_EQ(HitAt(w, b + 5, 100 - b - 5), win::HTMAXBUTTON);
    EXPECT_EQ(HitAt(w, b + 15 + 5, 50), win::HTCLIENT);
    win::RECT wanted{10, 10, 110, 60};
    // Grows a client rectangle to the frame around it: with a border of 1, left goes from 10 to
    // -6, top to 9 and right to 111.
    AdjustSmallCaptionRect(w, &wanted);
    EXPECT_EQ(wanted.left, 10 - b - 15);
    EXPECT_EQ(wanted.top, 10 - b);
    EXPECT_EQ(wanted.right, 110 + b);
}

TEST_F(SmallCaptionTest, TheBandIsPaintedInTheCaptionColours) {
    win::HWND w = Make(kSmallCaptionTop | win::WS_BORDER | win::WS_SYSMENU);
    SetCaptionSize(w, 20);
    // The message sets the caption's look directly, so the test does not depend on which window is
    // really active.
    win::SendMessage(w, win::WM_NCACTIVATE, 1, 0);
    win::RECT frame;
    win::GetWindowRect(w, &frame);
    win::HDC screen = win::GetDC(nullptr);
    const int b = win::GetSystemMetrics(win::SM_CXBORDER);
    EXPECT_EQ(win::GetPixel(screen, frame.left + 40, frame.top + b + 2), win::GetSysColor(win::COLOR_ACTIVECAPTION));
    // The line along the band's inner edge and the grey system-menu box.
    EXPECT_EQ(win::GetPixel(screen, frame.left + 40, frame.top + b + 18), win::GetSysColor(win::COLOR_WINDOWFRAME));
    EXPECT_EQ(win::GetPixel(screen, frame.left + b + 1, frame.top + b + 16), win::RGB(192, 192, 192));
    win::SendMessage(w, win::WM_NCACTIVATE, 0, 0);
    EXPECT_EQ(win::GetPixel(screen, frame.left + 40, frame.top + b + 2), win::GetSysColor(win::COLOR_INACTIVECAPTION));
    win::ReleaseDC(nullptr, screen);
}

TEST_F(SmallCaptionTest, ADoubleClickOnTheSystemBoxClosesTheWindow) {
    win::HWND w = Make(kSmallCaptionTop | win::WS_BORDER | win::WS_SYSMENU);
    // The hit code travels in wParam, so no mouse position is needed.
    win::SendMessage(w, win::WM_NCLBUTTONDBLCLK, win::HTSYSMENU, 0);
    win::PumpMessages();
    EXPECT_FALSE(win::IsWindow(w));
}

}  // namespace
