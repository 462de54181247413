// Painting and non-client areas: update regions, paint order, clipping to
// the visible area, the frame look, hit tests, scroll bars, moving and
// sizing by the mouse, cursors and the caret.
#include "support/temp_folder.h"
#include "win_test_support.h"

namespace wintest {
namespace {

constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(192, 192, 192);

// Paints its client area in the colour kept in window long 0.
LRESULT SolidProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Logged before it is handled, so tests can count and order WM_PAINT even though it never
    // reaches DefWindowProc here.
    Log().push_back({h, m, w, l});
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        // Read afresh at each paint, so storing another colour and invalidating is enough to
        // recolour the window.
        HBRUSH b = CreateSolidBrush(COLORREF(GetWindowLong(h, 0)));
        RECT r;
        GetClientRect(h, &r);
        FillRect(dc, &r, b);
        // The brush belongs to this paint alone; without the delete each WM_PAINT would leave one
        // GDI object behind.
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

// Gives the tests two window classes: Solid fills its client area with a colour of its own, and
// Rec uses RecordingProc for tests that look at messages, update regions or the class background.
class WinPaintTest : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        RegisterSimple("Solid", SolidProc, 0, 8);
        RegisterSimple("Rec", RecordingProc);
    }
    // The colour can only be stored once the window exists, and until then window long 0 reads as
    // zero, which is black. Invalidating the whole client area makes the next paint use the real
    // colour, so callers pump messages before reading pixels.
    HWND Solid(DWORD style, int x, int y, int w, int h, COLORREF color, HWND parent = nullptr) {
        HWND hw = CreateWindow("Solid", "Solid", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
        SetWindowLong(hw, 0, LONG(color));
        InvalidateRect(hw, nullptr, TRUE);
        return hw;
    }
};

TEST_F(WinPaintTest, TheDesktopAndAWindowPaintThemselves) {
    PumpMessages();
    EXPECT_EQ(ScreenPixel(5, 5), GetSysColor(COLOR_BACKGROUND));
    HWND w = Solid(WS_POPUP | WS_VISIBLE, 100, 100, 50, 40, RGB(255, 0, 0));
    PumpMessages();
    EXPECT_EQ(ScreenPixel(100, 100), RGB(255, 0, 0));
    // The last pixel inside: 50 by 40 from (100, 100) covers x 100 to 149 and y 100 to 139, so x
    // 150 below is desktop again.
    EXPECT_EQ(ScreenPixel(149, 139), RGB(255, 0, 0));
    EXPECT_EQ(ScreenPixel(150, 139), GetSysColor(COLOR_BACKGROUND));
    // Moving uncovers the desktop, which repaints what it gets back.
    MoveWindow(w, 300, 100, 50, 40, TRUE);
    PumpMessages();
    EXPECT_EQ(ScreenPixel(100, 100), GetSysColor(COLOR_BACKGROUND));
    EXPECT_EQ(ScreenPixel(300, 100), RGB(255, 0, 0));
    // The captured picture has the window's own origin, so its pixel (0, 0) is screen point (300,
    // 100).
    auto shot = CaptureWindow(w);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width(), 50);
    EXPECT_EQ(shot->pixel(0, 0), RGB(255, 0, 0));
}

TEST_F(WinPaintTest, UpdateRegionsInvalidateValidateAndErase) {
    HWND w = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // Lets the first paint empty the update region; otherwise the whole client area would hide the
    // effect of the small rectangles below.
    PumpMessages();
    RECT r;
    EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));
    RECT a{10, 10, 20, 20}, b{50, 60, 70, 80};
    InvalidateRect(w, &a, TRUE);
    InvalidateRect(w, &b, FALSE);
    EXPECT_TRUE(GetUpdateRect(w, &r, FALSE));
    // GetUpdateRect answers with the box around both rectangles, from (10, 10) to (70, 80).
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 80);
    ValidateRect(w, &a);
    GetUpdateRect(w, &r, FALSE);
    // With the first rectangle validated only the second is left, so the left edge moves from 10
    // to 50.
    EXPECT_EQ(r.left, 50);
    RECT outside{200, 200, 300, 300};
    InvalidateRect(w, &outside, TRUE);   // clipped to the client area
    GetUpdateRect(w, &r, FALSE);
    EXPECT_EQ(r.right, 70);
    Log().clear();
    // UpdateWindow sends WM_PAINT straight to the window procedure, so no pumping is needed before
    // the counts.
    UpdateWindow(w);
    EXPECT_EQ(CountOf(w, WM_PAINT), 1);
    EXPECT_EQ(CountOf(w, WM_ERASEBKGND), 1);   // one erase asked for, the other not: erase wins
    EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));
    // White background from the class brush, over the desktop grey.
    EXPECT_EQ(ScreenPixel(55, 65), kWhite);
    MSG m;
    // WM_PAINT is made up from the update region when a queue is read, not stored in it, so an
    // empty region means there is none to find.
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(WinPaintTest, ParentsPaintBeforeTheirChildren) {
    HWND parent = Solid(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, RGB(0, 255, 0));
    HWND child = Solid(WS_CHILD | WS_VISIBLE, 20, 20, 50, 50, RGB(0, 0, 255), parent);
    PumpMessages();
    // These take the log index of each window's first WM_PAINT; -1 means it has not been seen.
    int pp = -1, cp = -1;
    for (size_t i = 0; i < Log().size(); ++i) {
        if (Log()[i].msg != WM_PAINT) continue;
        if (Log()[i].hwnd == parent && pp < 0) pp = int(i);
        if (Log()[i].hwnd == child && cp < 0) cp = int(i);
    }
    ASSERT_GE(pp, 0);
    ASSERT_GE(cp, 0);
    EXPECT_LT(pp, cp);
    EXPECT_EQ(ScreenPixel(30, 30), RGB(0, 0, 255));
    EXPECT_EQ(ScreenPixel(10, 10), RGB(0, 255, 0));
    // A parent without WS_CLIPCHILDREN invalidates its children as well.
    Log().clear();
    InvalidateRect(parent, nullptr, TRUE);
    PumpMessages();
    EXPECT_EQ(CountOf(child, WM_PAINT), 1);
    EXPECT_EQ(ScreenPixel(30, 30), RGB(0, 0, 255));
}

TEST_F(WinPaintTest, DrawingStaysInsideTheVisiblePart) {
    HWND under = Solid(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, RGB(0, 255, 0));
    HWND over = Solid(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, RGB(255, 0, 0));
    PumpMessages();
    // The newer window lies on top, and the two overlap from 100 to 199 in both directions.
    EXPECT_EQ(GetTopWindow(nullptr), over);
    HDC dc = GetDC(under);
    RECT all{0, 0, 200, 200};
    // Asks for the whole client area, but the DC is clipped to what shows: (50, 50) turns black
    // while (150, 150) keeps the upper window's red.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(under, dc);
    EXPECT_EQ(ScreenPixel(50, 50), kBlack);
    EXPECT_EQ(ScreenPixel(150, 150), RGB(255, 0, 0));
    // Bringing the lower window up repaints what was hidden.
    BringWindowToTop(under);
    PumpMessages();
    EXPECT_EQ(ScreenPixel(150, 150), RGB(0, 255, 0));
    // The other window still reaches past 200, where the raised one ends.
    EXPECT_EQ(ScreenPixel(250, 250), RGB(255, 0, 0));
}

TEST_F(WinPaintTest, TheFrameLookOfAnActiveAndAnInactiveWindow) {
    HWND w = Solid(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200, kWhite);
    PumpMessages();
    ASSERT_EQ(GetActiveWindow(), w);
    // Frame: black outer line, grey border, black inner line; then the caption.
    EXPECT_EQ(ScreenPixel(50, 120), kBlack);
    // The frame is 4 pixels wide: x 50 is the outer line, x 53 the inner one, and the client
    // starts at x 54.
    EXPECT_EQ(ScreenPixel(51, 120), kGrey);
    EXPECT_EQ(ScreenPixel(53, 120), kBlack);
    EXPECT_EQ(ScreenPixel(54, 120), kWhite);
    EXPECT_EQ(ScreenPixel(200, 56), kNavy);      // caption band
    // The caption band takes 18 rows from y 54 to 71, its line is y 72, and the client begins at y
    // 73.
    EXPECT_EQ(ScreenPixel(200, 54 + 18), kBlack);   // the line below it
    EXPECT_EQ(ScreenPixel(200, 54 + 19), kWhite);   // client
    EXPECT_EQ(ScreenPixel(56, 56), kGrey);       // system-menu box
    EXPECT_EQ(ScreenPixel(54 + 18, 60), kBlack); // its separator
    // The window ends at x 350. Less 4 for the frame, the 18-pixel maximise box covers 328 to 345,
    // which leaves x 327 for the line beside it.
    EXPECT_EQ(ScreenPixel(331, 57), kGrey);       // maximise box face
    EXPECT_EQ(ScreenPixel(327, 57), kBlack);      // the line between the boxes
    // Searches the band between the boxes for one white pixel, because where the letters fall
    // depends on the font.
    bool text = false;
    for (int x = 80; x < 320 && !text; ++x)
        for (int y = 55; y < 71; ++y)
            if (ScreenPixel(x, y) == kWhite) text = true;
    EXPECT_TRUE(text) << "caption text is drawn in the caption text colour";
    // A new visible popup takes the activation, which turns the first window's caption inactive
    // without a click.
    HWND other = Solid(WS_POPUP | WS_VISIBLE, 400, 400, 20, 20, kBlack);
    PumpMessages();
    ASSERT_EQ(GetActiveWindow(), other);
    EXPECT_EQ(ScreenPixel(200, 56), kWhite);   // inactive caption
    // A folder of this run's own, so that checkouts testing at once never share the file.
    const TempFolder folder;
    EXPECT_TRUE(SaveScreenPng(folder.path() + "/win_frame.png"));
}

TEST_F(WinPaintTest, HitTestsOfTheNonClientParts) {
    HWND w = CreateWindow("Rec", "", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 100, 100, 300, 200,
                          nullptr, nullptr, nullptr, nullptr);
    struct Row {
        int x, y;
        LRESULT hit;
    };
    // The window covers x 100 to 399 and y 100 to 299, and the points are screen coordinates, as
    // WM_NCHITTEST expects. Where two sides meet the corner code wins, so (101, 101) is HTTOPLEFT
    // while (101, 200) is HTLEFT. The last row lies where the two scroll bars meet.
    const Row rows[] = {
        {50, 50, HTNOWHERE},     {101, 200, HTLEFT},       {398, 200, HTRIGHT},      {250, 101, HTTOP},
        {250, 298, HTBOTTOM},    {101, 101, HTTOPLEFT},    {398, 298, HTBOTTOMRIGHT}, {398, 101, HTTOPRIGHT},
        {101, 298, HTBOTTOMLEFT}, {110, 110, HTSYSMENU},   {250, 110, HTCAPTION},    {390, 110, HTMAXBUTTON},
        {370, 110, HTMINBUTTON}, {200, 200, HTCLIENT},     {385, 200, HTVSCROLL},    {200, 285, HTHSCROLL},
        {385, 285, HTSIZE},
    };
    for (const Row& r : rows)
        EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(r.x, r.y)), r.hit) << r.x << "," << r.y;
}

TEST_F(WinPaintTest, DraggingTheCaptionMovesAndTheFrameSizes) {
    HWND w = Solid(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150, kWhite);
    PumpMessages();
    // Grabs the caption and moves by (60, 40), which takes the corner from (100, 100) to (160,
    // 140) and leaves the size alone.
    InjectDrag(200, 110, 260, 150);
    PumpMessages();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 160);
    EXPECT_EQ(r.top, 140);
    EXPECT_EQ(r.right - r.left, 200);
    // One enter and one exit message bracket the whole drag, however many mouse moves it holds,
    // and the capture must be released at the end.
    EXPECT_EQ(CountOf(w, WM_ENTERSIZEMOVE), 1);
    EXPECT_EQ(CountOf(w, WM_EXITSIZEMOVE), 1);
    EXPECT_EQ(GetCapture(), nullptr);
    // The bottom-right corner sizes, not below the minimum tracking size.
    InjectDrag(r.right - 1, r.bottom - 1, r.right + 40, r.bottom + 10);
    PumpMessages();
    GetWindowRect(w, &r);
    // The drag runs from right - 1 to right + 40, which is 41 pixels, so 200 grows to 241;
    // downwards it is 11, so 150 grows to 161.
    EXPECT_EQ(r.right - r.left, 241);
    EXPECT_EQ(r.bottom - r.top, 161);
    // Pulling the corner onto the opposite one asks for almost no size, so both sides stop at the
    // minimum tracking size.
    InjectDrag(r.right - 1, r.bottom - 1, r.left, r.top);
    PumpMessages();
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMINTRACK));
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMINTRACK));
    // Escape puts the window back where the drag began.
    RECT before = r;
    InjectMouseDown(r.left + 50, r.top + 8);
    InjectMouseMove(r.left + 150, r.top + 108);
    // Escape has to come while the button is still down, as it cancels a drag in progress; the
    // release after it must not move the window again.
    InjectKey(VK_ESCAPE);
    InjectMouseUp(r.left + 150, r.top + 108);
    PumpMessages();
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, before.left);
    EXPECT_EQ(r.top, before.top);
    EXPECT_EQ(ScreenPixel(r.left + 50, r.top + 8), kNavy);
}

TEST_F(WinPaintTest, TheCaptionBoxesMaximiseAndRestore) {
    HWND w = Solid(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150, kWhite);
    PumpMessages();
    // Aims at the middle of the box: 4 pixels of frame and half of its 18 pixels in from the right
    // edge.
    InjectClick(100 + 200 - 4 - 9, 100 + 4 + 9);   // maximise box
    PumpMessages();
    EXPECT_TRUE(IsZoomed(w));
    RECT r;
    GetWindowRect(w, &r);
    // The rectangle is read again because maximising moved the box along with the window's edge.
    InjectClick(r.right - 4 - 9, r.top + 4 + 9);    // now the restore box
    PumpMessages();
    EXPECT_FALSE(IsZoomed(w));
    // Going left from the edge: 4 for the frame, 18 for the maximise box, 1 for the line between,
    // and 9 to the middle of the minimise box.
    InjectClick(100 + 200 - 4 - 18 - 1 - 9, 100 + 4 + 9);   // minimise box
    PumpMessages();
    EXPECT_TRUE(IsIconic(w));
    // A double click on the caption of a restored window maximises it.
    ShowWindow(w, SW_RESTORE);
    PumpMessages();
    // The clock is not advanced between the clicks, so they count as a double click. Double clicks
    // on the caption do not need CS_DBLCLKS in the class.
    InjectClick(200, 110);
    InjectClick(200, 110);
    PumpMessages();
    EXPECT_TRUE(IsZoomed(w));
}

// Holds the scroll code and the position of each WM_VSCROLL, taken from the low and high word of
// wParam.
std::vector<std::pair<WORD, WORD>> g_scrolls;
// Plays a program that moves its own scroll position, as the bar only reports what the user did.
// Page requests are recorded but not obeyed, so the position stays at 3 after the page click, and
// the thumb arithmetic in the test counts on that.
LRESULT ScrollProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_VSCROLL) {
        g_scrolls.push_back({LOWORD(DWORD(w)), HIWORD(DWORD(w))});
        if (LOWORD(DWORD(w)) == SB_LINEDOWN) SetScrollPos(h, SB_VERT, GetScrollPos(h, SB_VERT) + 1, TRUE);
        if (LOWORD(DWORD(w)) == SB_THUMBPOSITION) SetScrollPos(h, SB_VERT, HIWORD(DWORD(w)), TRUE);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

TEST_F(WinPaintTest, WindowScrollBarsSendScrollMessages) {
    RegisterSimple("Scroll", ScrollProc);
    HWND w = CreateWindow("Scroll", "", WS_POPUP | WS_VSCROLL | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr,
                          nullptr, nullptr);
    SetScrollRange(w, SB_VERT, 0, 10, TRUE);
    PumpMessages();
    g_scrolls.clear();
    // Down arrow: one step at once, more while held past the first delay.
    // The tracking loop waits for input; the idle hook plays the user.
    static int step;
    // The hook lambda captures nothing, so its counter has to be static, and a static must be
    // reset by hand before each use.
    step = 0;
    // The steps are 400 ms to pass the first repeat delay, 50 ms for one more repeat, then the
    // release that ends the tracking. With the step made on the press this gives three SB_LINEDOWN
    // and one SB_ENDSCROLL, which are the four entries and the position 3 checked below.
    SetIdleHook([]() {
        switch (step++) {
        case 0: AdvanceClock(400); return true;
        case 1: AdvanceClock(50); return true;
        case 2: InjectMouseUp(290, 290); return true;
        default: return false;
        }
    });
    // The bar is 17 pixels wide along the right edge, x 283 to 299, and this point falls in its
    // bottom arrow.
    InjectMouseDown(290, 290);
    PumpMessages();
    // The hook is global, so it goes before the next clicks are injected.
    SetIdleHook(nullptr);
    ASSERT_EQ(g_scrolls.size(), 4u);
    EXPECT_EQ(g_scrolls[0].first, SB_LINEDOWN);
    EXPECT_EQ(g_scrolls[2].first, SB_LINEDOWN);
    EXPECT_EQ(g_scrolls[3].first, SB_ENDSCROLL);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 3);
    // Below the thumb: a page.
    g_scrolls.clear();
    InjectClick(290, 250);
    PumpMessages();
    ASSERT_GE(g_scrolls.size(), 2u);
    EXPECT_EQ(g_scrolls[0].first, SB_PAGEDOWN);
    // Dragging the thumb to the bottom of the track gives the maximum.
    g_scrolls.clear();
    // With a 200-pixel window the track is 168 and the room for the thumb 151. Position 3 of 10
    // puts the thumb's top at 16 + 453 / 10 = 61.
    int track = 200 - 2 * 17 + 2, room = track - 17;
    int thumbTop = 16 + 3 * room / 10;
    // Starts 5 pixels inside the thumb at y 166 and ends at y 400, below the window, so the
    // position is held to the maximum of 10.
    InjectDrag(290, 100 + thumbTop + 5, 290, 100 + 300);
    PumpMessages();
    ASSERT_GE(g_scrolls.size(), 3u);
    // Looks one entry before the last, since tracking closes with SB_ENDSCROLL, as the arrow press
    // showed.
    EXPECT_EQ(g_scrolls[g_scrolls.size() - 2].first, SB_THUMBPOSITION);
    EXPECT_EQ(g_scrolls[g_scrolls.size() - 2].second, 10);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 10);
    // An empty range hides the bar and widens the client area.
    RECT c;
    GetClientRect(w, &c);
    EXPECT_EQ(c.right, 200 - 17);
    SetScrollRange(w, SB_VERT, 0, 0, TRUE);
    GetClientRect(w, &c);
    EXPECT_EQ(c.right, 200);
    EXPECT_EQ(GetWindowLong(w, GWL_STYLE) & LONG(WS_VSCROLL), 0);
    // A minimum above the maximum is refused.
    EXPECT_FALSE(SetScrollRange(w, SB_VERT, 5, 1, TRUE));
}

TEST_F(WinPaintTest, ScrollWindowMovesPixelsAndInvalidatesTheRest) {
    HWND w = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    PumpMessages();
    // The band is drawn outside WM_PAINT, and no repaint would bring it back, so black found at
    // its new place must have been moved there.
    HDC dc = GetDC(w);
    RECT band{0, 50, 100, 60};
    FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(w, dc);
    RECT upd;
    // Moving up by 20 takes the band from rows 50-59 to 30-39. The bottom rows 80 to 99 have
    // nothing to move in, so they become the update rectangle.
    EXPECT_EQ(ScrollWindowEx(w, 0, -20, nullptr, nullptr, nullptr, &upd, SW_INVALIDATE), SIMPLEREGION);
    EXPECT_EQ(upd.top, 80);
    EXPECT_EQ(upd.bottom, 100);
    EXPECT_EQ(ScreenPixel(10, 35), kBlack);
    // This row now shows what stood at y 75, which was white.
    EXPECT_EQ(ScreenPixel(10, 55), kWhite);
    RECT r;
    ASSERT_TRUE(GetUpdateRect(w, &r, FALSE));
    EXPECT_EQ(r.top, 80);
}

TEST_F(WinPaintTest, CursorsFollowTheHitTestAndTheClass) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
    wc.lpszClassName = "Beam";
    RegisterClass(&wc);
    HWND w = CreateWindow("Beam", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr,
                          nullptr, nullptr);
    PumpMessages();
    InjectMouseMove(200, 200);
    PumpMessages();
    // Handles can be compared directly because LoadCursor gives the same shared handle for a
    // system shape each time.
    EXPECT_EQ(DisplayedCursor(), LoadCursor(nullptr, IDC_IBEAM));
    // On the left frame the hit test picks the shape, not the class, whose I-beam is for the
    // client area only.
    InjectMouseMove(101, 200);
    PumpMessages();
    EXPECT_EQ(DisplayedCursor(), LoadCursor(nullptr, IDC_SIZEWE));
    InjectMouseMove(200, 110);
    PumpMessages();
    EXPECT_EQ(DisplayedCursor(), LoadCursor(nullptr, IDC_ARROW));
    // ShowCursor returns a running count, and the cursor shows while it is 0 or more: hiding takes
    // it from 0 to -1, showing brings it back to 0.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(DisplayedCursor(), nullptr);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    // One bit per pixel: 16 pixels take 2 bytes a row, for 16 rows. A 0 in the AND mask with a 1
    // in the XOR mask draws white.
    uint8_t andMask[2 * 16], xorMask[2 * 16];
    std::fill(std::begin(andMask), std::end(andMask), 0);
    std::fill(std::begin(xorMask), std::end(xorMask), 0xFF);
    HCURSOR own = CreateCursor(nullptr, 3, 4, 16, 16, andMask, xorMask);
    ASSERT_NE(own, nullptr);
    SetCursor(own);
    EXPECT_EQ(GetCursor(), own);
    EXPECT_TRUE(DestroyCursor(own));
    // Destroying the cursor in use leaves no current cursor, not a dangling handle.
    EXPECT_EQ(GetCursor(), nullptr);
    EXPECT_FALSE(DestroyCursor(LoadCursor(nullptr, IDC_ARROW)));   // shared shapes stay
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
    (void)w;
}

TEST_F(WinPaintTest, TheCaretBlinksOnTheVirtualClock) {
    HWND w = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    PumpMessages();
    ASSERT_EQ(ScreenPixel(10, 10), kWhite);
    CreateCaret(w, nullptr, 2, 12);
    SetCaretPos(10, 10);
    EXPECT_EQ(ScreenPixel(10, 10), kWhite);   // hidden until shown
    ShowCaret(w);
    EXPECT_EQ(ScreenPixel(10, 10), kBlack);
    // The last pixel of the caret: 2 by 12 from (10, 10) covers x 10 to 11 and y 10 to 21, so x 12
    // stays white.
    EXPECT_EQ(ScreenPixel(11, 21), kBlack);
    EXPECT_EQ(ScreenPixel(12, 10), kWhite);
    // One blink time on the virtual clock flips the caret once the messages are pumped, so two of
    // them bring it back to black.
    AdvanceClock(GetCaretBlinkTime());
    PumpMessages();
    EXPECT_EQ(ScreenPixel(10, 10), kWhite);
    AdvanceClock(GetCaretBlinkTime());
    PumpMessages();
    EXPECT_EQ(ScreenPixel(10, 10), kBlack);
    // Painting takes the caret off and puts it back.
    InvalidateRect(w, nullptr, TRUE);
    PumpMessages();
    EXPECT_EQ(ScreenPixel(10, 10), kBlack);
    HideCaret(w);
    EXPECT_EQ(ScreenPixel(10, 10), kWhite);
    ShowCaret(w);
    // Moving a shown caret erases it at the old place and draws it at the new one at once, with no
    // pumping in between.
    SetCaretPos(50, 50);
    EXPECT_EQ(ScreenPixel(10, 10), kWhite);
    EXPECT_EQ(ScreenPixel(50, 50), kBlack);
    POINT p;
    GetCaretPos(&p);
    EXPECT_EQ(p.x, 50);
    DestroyCaret();
    EXPECT_EQ(ScreenPixel(50, 50), kWhite);
}

// Collects the characters that reach the provider's keyboard callback, in order.
std::vector<int> g_keyMenus;
int g_barHeight = 0;
// A table of callbacks for the menu bar: the first gives its height, the second paints it solid
// black so that a pixel test can find it, and the fourth records keyboard characters. The slots
// left null are not provided.
const MenuBarProvider kMenuBar{
    [](HWND, HMENU, int) { return g_barHeight; },
    [](HWND, HMENU, HDC dc, const RECT& bar) {
        RECT r = bar;
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    },
    nullptr,
    [](HWND, int ch) { g_keyMenus.push_back(ch); },
    nullptr,
};

TEST_F(WinPaintTest, TheMenuUnitGetsItsBarAndTheKeyboardMenu) {
    g_keyMenus.clear();
    g_barHeight = 18;
    // Set before the window is created, so that its first layout can already ask for the bar's
    // height.
    SetMenuBarProvider(&kMenuBar);
    // Only the address is used, as a non-null menu handle; the callbacks above ignore the handle,
    // so no real menu is needed.
    int menuToken = 0;
    HWND w = CreateWindow("Rec", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                          reinterpret_cast<HMENU>(&menuToken), nullptr, nullptr);
    PumpMessages();
    POINT o{0, 0};
    ClientToScreen(w, &o);
    // The client starts below 4 rows of frame, 19 of caption with its line, and 18 of menu bar, at
    // y 41.
    EXPECT_EQ(o.y, 4 + 19 + 18);
    EXPECT_EQ(ScreenPixel(100, 4 + 19 + 5), kBlack);   // the bar the menu unit drew
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(100, 4 + 19 + 5)), HTMENU);
    SetFocus(w);
    // Alt pressed and released alone reports 0, while Alt with E reports the letter in lower case.
    InjectKeyDown(VK_MENU);
    InjectKeyUp(VK_MENU);
    InjectKeyDown(VK_MENU);
    InjectKey('E');
    InjectKeyUp(VK_MENU);
    PumpMessages();
    EXPECT_EQ(g_keyMenus, (std::vector<int>{0, 'e'}));
    // Without a menu the 18 rows go back to the client area, which then starts at y 23.
    SetMenu(w, nullptr);
    o = {0, 0};
    ClientToScreen(w, &o);
    EXPECT_EQ(o.y, 4 + 19);
    // The provider is global and would otherwise give menu bars to windows of later tests.
    SetMenuBarProvider(nullptr);
}

TEST_F(WinPaintTest, ScrollBarControlsKeepTheirValues) {
    HWND ctl = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 17, nullptr, nullptr, nullptr, nullptr);
    PumpMessages();
    EXPECT_TRUE(SetScrollRange(ctl, SB_CTL, 0, 50, TRUE));
    // Returns the earlier position, 0, and holds the new one to the range, so 70 is kept as 50.
    EXPECT_EQ(SetScrollPos(ctl, SB_CTL, 70, TRUE), 0);
    EXPECT_EQ(GetScrollPos(ctl, SB_CTL), 50);
    RECT r;
    EXPECT_TRUE(GetUpdateRect(ctl, &r, FALSE));   // the control redraws itself
    // SB_CTL values belong to the control itself, so setting them must not give the window scroll
    // bars of its own.
    EXPECT_EQ(GetWindowLong(ctl, GWL_STYLE) & LONG(WS_VSCROLL | WS_HSCROLL), 0);
}

TEST_F(WinPaintTest, RegionsAndLockedWindows) {
    HWND w = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    PumpMessages();
    HRGN rgn = CreateRectRgn(10, 10, 30, 30);
    InvalidateRgn(w, rgn, FALSE);
    // GetUpdateRgn fills a region that already exists, so an empty one is made to receive the
    // answer.
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(w, got, FALSE), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(got, rgn));
    HRGN part = CreateRectRgn(10, 10, 20, 30);
    ValidateRgn(w, part);
    RECT r;
    GetUpdateRect(w, &r, FALSE);
    // Validating x 10 to 20 cuts the left half off the square, so what is left starts at 20.
    EXPECT_EQ(r.left, 20);
    // A null region validates the whole client area.
    ValidateRgn(w, nullptr);
    EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));
    DeleteObject(rgn);
    DeleteObject(got);
    DeleteObject(part);
    // While locked, a window's DCs draw nothing; unlocking repaints it.
    EXPECT_TRUE(LockWindowUpdate(w));
    // Only one window can be locked at a time, so a second lock fails even for the same window.
    EXPECT_FALSE(LockWindowUpdate(w));
    HDC dc = GetDC(w);
    RECT all{0, 0, 100, 100};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(w, dc);
    EXPECT_EQ(ScreenPixel(50, 50), kWhite);
    Log().clear();
    // Null releases the lock; the log was cleared just before, so the paint counted below comes
    // from the unlocking.
    EXPECT_TRUE(LockWindowUpdate(nullptr));
    PumpMessages();
    EXPECT_EQ(CountOf(w, WM_PAINT), 1);
}

}  // namespace
}  // namespace wintest
