// MDI: a frame with its document area and children, and a palette with its
// own small caption, driven by injected mouse and keys.
#include <cstring>
#include "support/temp_folder.h"
#include "win_test_support.h"

namespace wintest {
namespace {

constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(192, 192, 192);
constexpr COLORREF kPaletteCaption = RGB(128, 128, 128);
constexpr int kSmallCaption = 10;

HWND g_client = nullptr;

LRESULT FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Log().push_back({h, m, w, l});
    switch (m) {
    case WM_CREATE: {
        CLIENTCREATESTRUCT ccs{nullptr, 3100};
        g_client = CreateWindow("MDICLIENT", nullptr,
                                WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL, 0,
                                0, 0, 0, h, reinterpret_cast<HMENU>(3244), nullptr, &ccs);
        return g_client ? 0 : -1;
    }
    case WM_NCACTIVATE:
        // The frame's caption stays active while one of the program's own
        // palettes has the activation.
        if (!w && IsApplicationActive()) return 1;
        break;
    default: break;
    }
    return DefFrameProc(h, g_client, m, w, l);
}

LRESULT ChildProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Log().push_back({h, m, w, l});
    if (m == WM_PAINT && !IsIconic(h)) {   // icons are left to the default
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        EndPaint(h, &ps);
        return 0;
    }
    return DefMDIChildProc(h, m, w, l);
}

// A tool window: a one-pixel black border and a small grey caption of its own.
LRESULT PaletteProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Log().push_back({h, m, w, l});
    switch (m) {
    case WM_NCCALCSIZE: {
        RECT* r = w ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(l)->rgrc[0] : reinterpret_cast<RECT*>(l);
        r->left += 1;
        r->right -= 1;
        r->top += 1 + kSmallCaption;
        r->bottom -= 1;
        return 0;
    }
    case WM_NCHITTEST: {
        RECT wr;
        GetWindowRect(h, &wr);
        POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        if (p.x < wr.left || p.x >= wr.right || p.y < wr.top || p.y >= wr.bottom) return HTNOWHERE;
        return p.y < wr.top + 1 + kSmallCaption ? HTCAPTION : HTCLIENT;
    }
    case WM_NCPAINT: {
        HDC dc = GetWindowDC(h);
        RECT wr;
        GetWindowRect(h, &wr);
        RECT all{0, 0, wr.right - wr.left, wr.bottom - wr.top};
        FrameRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        RECT cap{1, 1, all.right - 1, 1 + kSmallCaption};
        FillRect(dc, &cap, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        ReleaseDC(h, dc);
        return 0;
    }
    default: return DefWindowProc(h, m, w, l);
    }
}

class WinMdiTest : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        RegisterSimple("TN_MainWindow", FrameProc, CS_DBLCLKS, 0, nullptr);
        RegisterSimple("ChildClass_1", ChildProc, CS_DBLCLKS, 8);
        RegisterSimple("TN_Palette", PaletteProc, CS_DBLCLKS, 8);
        frame = CreateWindow("TN_MainWindow", "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 640,
                             480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(g_client, nullptr);
        PumpMessages();
    }
    void TearDown() override {
        g_client = nullptr;
        WinTest::TearDown();
    }
    HWND Child(const char* title, int x, int y, int w, int h) {
        return CreateMDIWindow("ChildClass_1", title, 0, x, y, w, h, g_client, nullptr, 0);
    }
    // Screen point of a client point of the document area.
    POINT InClient(int x, int y) {
        POINT p{x, y};
        ClientToScreen(g_client, &p);
        return p;
    }
    std::string Title(HWND h) {
        char buf[128];
        GetWindowText(h, buf, sizeof buf);
        return buf;
    }
    // The WM_MDIACTIVATE notifications in order: (receiver, losing, gaining).
    std::vector<std::tuple<HWND, HWND, HWND>> MdiActivations() {
        std::vector<std::tuple<HWND, HWND, HWND>> out;
        for (const Received& r : Log())
            if (r.msg == WM_MDIACTIVATE && r.hwnd != g_client)
                out.emplace_back(r.hwnd, reinterpret_cast<HWND>(r.wParam), reinterpret_cast<HWND>(r.lParam));
        return out;
    }
    HWND frame = nullptr;
};

TEST_F(WinMdiTest, TheDocumentAreaFillsTheFrame) {
    RECT fc, cc;
    GetClientRect(frame, &fc);
    GetClientRect(g_client, &cc);
    EXPECT_EQ(cc.right, fc.right);
    EXPECT_EQ(cc.bottom, fc.bottom);
    EXPECT_EQ(GetDlgCtrlID(g_client), 3244);
    EXPECT_EQ(ScreenPixel(300, 300), kWhite);   // the application workspace
    MoveWindow(frame, 0, 0, 500, 400, TRUE);
    GetClientRect(frame, &fc);
    GetClientRect(g_client, &cc);
    EXPECT_EQ(cc.right, fc.right);
}

TEST_F(WinMdiTest, FrameChildrenAndAPaletteByMouse) {
    HWND a = Child("A", 0, 0, 300, 200);
    HWND b = Child("B", 150, 100, 300, 200);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetDlgCtrlID(a), 3100);
    EXPECT_EQ(GetDlgCtrlID(b), 3101);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)), b);
    SendMessage(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)), a);
    EXPECT_EQ(GetFocus(), a);
    HWND palette = CreateWindowEx(WS_EX_TOOLWINDOW, "TN_Palette", "Tools", WS_POPUP | WS_VISIBLE, 500, 300, 100, 80,
                                  frame, nullptr, nullptr, nullptr);
    ASSERT_NE(palette, nullptr);
    SetActiveWindow(frame);
    PumpMessages();
    Log().clear();

    // A click on B's caption where A does not cover it activates B.
    POINT capB = InClient(400, 108);
    ASSERT_EQ(WindowFromPoint(capB), b);
    InjectClick(capB.x, capB.y);
    PumpMessages();
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)), b);
    EXPECT_EQ(GetFocus(), b);
    auto acts = MdiActivations();
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0], std::make_tuple(a, a, b));   // A hears it is losing to B
    EXPECT_EQ(acts[1], std::make_tuple(b, a, b));   // then B that it gains
    EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), b);      // and comes to the top

    // Maximising merges B's title into the frame's and fills the document area.
    SendMessage(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
    EXPECT_TRUE(IsZoomed(b));
    EXPECT_EQ(Title(frame), "Frame - [B]");
    RECT bc, cc;
    GetClientRect(b, &bc);
    GetClientRect(g_client, &cc);
    EXPECT_EQ(bc.right, cc.right);
    EXPECT_EQ(bc.bottom, cc.bottom);
    BOOL maximized = FALSE;
    SendMessage(g_client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized));
    EXPECT_TRUE(maximized);
    PumpMessages();
    POINT inside = InClient(5, 5);
    EXPECT_EQ(ScreenPixel(inside.x, inside.y), kGrey);   // B's client, not its caption
    // Activating A while B is maximised passes the maximised state on.
    SendMessage(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_TRUE(IsZoomed(a));
    EXPECT_FALSE(IsZoomed(b));
    EXPECT_EQ(Title(frame), "Frame - [A]");
    SendMessage(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(b), 0);
    SendMessage(g_client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(b), 0);
    EXPECT_FALSE(IsZoomed(b));
    EXPECT_FALSE(IsZoomed(a));
    EXPECT_EQ(Title(frame), "Frame");
    RECT br;
    GetWindowRect(b, &br);
    POINT bo = InClient(150, 100);
    EXPECT_EQ(br.left, bo.x);
    EXPECT_EQ(br.top, bo.y);
    EXPECT_EQ(br.right - br.left, 300);

    // The palette moves by its own small caption.
    PumpMessages();
    EXPECT_EQ(ScreenPixel(550, 305), kPaletteCaption);
    InjectDrag(550, 305, 450, 205);
    PumpMessages();
    RECT pr;
    GetWindowRect(palette, &pr);
    EXPECT_EQ(pr.left, 400);
    EXPECT_EQ(pr.top, 200);
    EXPECT_EQ(GetActiveWindow(), palette);
    PumpMessages();

    // Key pixels of the whole screen.
    // A folder of this run's own, so that checkouts testing at once never share the file.
    const TempFolder folder;
    EXPECT_TRUE(SaveScreenPng(folder.path() + "/win_mdi.png"));
    auto shot = CaptureScreen();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(COLORREF(shot->pixel(320, 10)), kNavy);                // frame caption, kept active
    EXPECT_EQ(COLORREF(shot->pixel(pr.left + 50, pr.top + 5)), kPaletteCaption);
    EXPECT_EQ(COLORREF(shot->pixel(pr.left, pr.top + 40)), kBlack);  // palette border
    EXPECT_EQ(COLORREF(shot->pixel(pr.left + 50, pr.top + 40)), kWhite);   // palette client (default brush)
    POINT capA = InClient(100, 8);
    EXPECT_EQ(COLORREF(shot->pixel(capA.x, capA.y)), kWhite);        // inactive child caption
    POINT capB2 = InClient(380, 108);
    EXPECT_EQ(COLORREF(shot->pixel(capB2.x, capB2.y)), kNavy);       // active child caption
    POINT under = InClient(600, 420);
    EXPECT_EQ(COLORREF(shot->pixel(under.x, under.y)), kWhite);      // document area where the palette was
}

TEST_F(WinMdiTest, KeyboardAcceleratorsCloseAndCycle) {
    HWND a = Child("A", 0, 0, 200, 150);
    HWND b = Child("B", 30, 30, 200, 150);
    HWND c = Child("C", 60, 60, 200, 150);
    PumpMessages();
    ASSERT_EQ(GetFocus(), c);
    auto runKeys = [&]() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (TranslateMDISysAccel(g_client, &m)) continue;
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    };
    InjectKeyDown(VK_CONTROL);
    InjectKey(VK_F6);
    InjectKeyUp(VK_CONTROL);
    runKeys();
    HWND now = reinterpret_cast<HWND>(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0));
    EXPECT_EQ(now, b);
    EXPECT_EQ(GetWindow(c, GW_HWNDLAST), c);   // the old one went to the bottom
    InjectKeyDown(VK_CONTROL);
    InjectKey(VK_F4);
    InjectKeyUp(VK_CONTROL);
    runKeys();
    EXPECT_FALSE(IsWindow(b));
    now = reinterpret_cast<HWND>(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0));
    EXPECT_TRUE(now == a || now == c);
    EXPECT_EQ(GetFocus(), now);
    // Without Ctrl the keys are the window's own.
    InjectKey(VK_F4);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_FALSE(TranslateMDISysAccel(g_client, &m));
}

TEST_F(WinMdiTest, CascadeTileMinimiseAndArrangeIcons) {
    HWND a = Child("A", 0, 0, 100, 100);
    HWND b = Child("B", 10, 10, 100, 100);
    HWND c = Child("C", 20, 20, 100, 100);
    RECT cc;
    GetClientRect(g_client, &cc);
    SendMessage(g_client, WM_MDITILE, MDITILE_VERTICAL, 0);
    RECT ra, rb, rc;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    GetWindowRect(c, &rc);
    // One column of three: each a third of the height, the full width.
    EXPECT_EQ(rc.right - rc.left, cc.right);
    EXPECT_EQ(rc.bottom - rc.top, cc.bottom / 3);
    EXPECT_EQ(rb.top, rc.bottom);
    EXPECT_EQ(ra.top, rb.bottom);
    SendMessage(g_client, WM_MDICASCADE, 0, 0);
    GetWindowRect(a, &ra);
    GetWindowRect(c, &rc);
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) - 1;
    EXPECT_EQ(ra.left + 2 * step, rc.left);   // the top window sits furthest in
    EXPECT_EQ(GetWindow(c, GW_HWNDFIRST), c);
    SendMessage(a, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    SendMessage(b, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(a));
    SendMessage(g_client, WM_MDIICONARRANGE, 0, 0);
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    POINT bottomLeft = InClient(0, cc.bottom);
    EXPECT_EQ(ra.bottom - ra.top, 32);
    EXPECT_LT(ra.top, bottomLeft.y);
    EXPECT_GT(ra.top, bottomLeft.y - 64);
    EXPECT_EQ(std::abs(ra.left - rb.left), 64);
    PumpMessages();
    // A minimised child draws the default icon: black frame, white inside.
    EXPECT_EQ(ScreenPixel(ra.left + 2, ra.top + 15), kBlack);
    EXPECT_EQ(ScreenPixel(ra.left + 10, ra.top + 15), kWhite);
    // Restoring brings the old rectangle back.
    SendMessage(a, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(a));
    GetWindowRect(a, &ra);
    EXPECT_EQ(ra.right - ra.left, std::max(GetSystemMetrics(SM_CXMINTRACK), int(cc.right) - 2 * step));
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)), a);
}

TEST_F(WinMdiTest, DestroyingTheActiveChildActivatesAnotherAndKeepsItMaximised) {
    HWND a = Child("A", 0, 0, 100, 100);
    HWND b = Child("B", 10, 10, 100, 100);
    SendMessage(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
    ASSERT_EQ(Title(frame), "Frame - [B]");
    SendMessage(g_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(b), 0);
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)), a);
    EXPECT_TRUE(IsZoomed(a));
    EXPECT_EQ(Title(frame), "Frame - [A]");
    SetWindowText(a, "A2");
    EXPECT_EQ(Title(frame), "Frame - [A2]");
    SetWindowText(frame, "App");
    EXPECT_EQ(Title(frame), "App - [A2]");
    SendMessage(a, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0), 0);
    EXPECT_EQ(Title(frame), "App");
    // A bad child handle is ignored.
    SendMessage(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(frame), 0);
    EXPECT_FALSE(IsZoomed(frame));
}

TEST_F(WinMdiTest, TheDocumentAreaScrollsToChildrenPastItsEdges) {
    LONG style = GetWindowLong(g_client, GWL_STYLE);
    EXPECT_EQ(style & LONG(WS_VSCROLL | WS_HSCROLL), 0);   // nothing to scroll to yet
    RECT cc;
    GetClientRect(g_client, &cc);
    ASSERT_EQ(cc.right, 632);
    ASSERT_EQ(cc.bottom, 453);
    HWND a = Child("A", 400, 300, 300, 200);
    style = GetWindowLong(g_client, GWL_STYLE);
    EXPECT_EQ(style & LONG(WS_VSCROLL | WS_HSCROLL), LONG(WS_VSCROLL | WS_HSCROLL));
    GetClientRect(g_client, &cc);
    EXPECT_EQ(cc.right, 632 - 17);
    int lo, hi;
    GetScrollRange(g_client, SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 500 - (453 - 17));
    GetScrollRange(g_client, SB_HORZ, &lo, &hi);
    EXPECT_EQ(hi, 700 - (632 - 17));
    SendMessage(g_client, WM_VSCROLL, SB_LINEDOWN, 0);
    RECT r;
    GetWindowRect(a, &r);
    POINT o = InClient(400, 300 - 16);
    EXPECT_EQ(r.top, o.y);
    GetScrollRange(g_client, SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 64 - 16);
    // To the bottom: the child's lower edge meets the area's, no vertical bar is needed.
    SendMessage(g_client, WM_VSCROLL, SB_BOTTOM, 0);
    style = GetWindowLong(g_client, GWL_STYLE);
    EXPECT_EQ(style & LONG(WS_VSCROLL), 0);
    GetWindowRect(a, &r);
    GetClientRect(g_client, &cc);
    EXPECT_EQ(r.bottom, InClient(0, cc.bottom).y);
    SendMessage(g_client, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 20), 0);
    GetWindowRect(a, &r);
    EXPECT_EQ(r.left, InClient(400 - 20, 0).x);
    MoveWindow(a, 10, 10, 100, 100, TRUE);
    style = GetWindowLong(g_client, GWL_STYLE);
    EXPECT_EQ(style & LONG(WS_VSCROLL | WS_HSCROLL), 0);
    GetClientRect(g_client, &cc);
    EXPECT_EQ(cc.right, 632);
}

}  // namespace
}  // namespace wintest
