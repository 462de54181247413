// Windows and their tree: classes, creation and destruction, relations,
// geometry, longs, properties, activation, focus and capture.
#include <cstring>
#include "platform/win/backend.h"
#include "win_test_support.h"

namespace wintest {
namespace {

// The tests create windows on the headless 640 by 480 screen and compare what the window calls
// return, the state they leave behind and, in several tests, the messages that arrived.
// RecordingProc serves most classes; small procedures of their own cover refused creation,
// subclassing and a window that destroys itself. State shared between steps is the message log and
// two subclassing globals, so a test that looks only at later messages clears the log after its
// setup.
class WinWindowsTest : public WinTest {};

TEST_F(WinWindowsTest, ClassNamesAreUniqueWithoutRegardToCase) {
    EXPECT_NE(RegisterSimple("TN_Palette", RecordingProc), 0);
    EXPECT_EQ(RegisterSimple("tn_palette", RecordingProc), 0);
    WNDCLASS wc{};
    // A third spelling finds the class, and the procedure read back shows it is the first
    // registration that survived.
    EXPECT_TRUE(GetClassInfo(nullptr, "TN_PALETTE", &wc));
    EXPECT_EQ(wc.lpfnWndProc, RecordingProc);
    // Everything but the name is zero, so the missing window procedure is what gets this class
    // refused.
    WNDCLASS bad{};
    bad.lpszClassName = "NoProc";
    EXPECT_EQ(RegisterClass(&bad), 0);
    EXPECT_EQ(RegisterClass(nullptr), 0);
    EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WinWindowsTest, CreationSendsItsMessagesInOrder) {
    RegisterSimple("Rec", RecordingProc);
    HWND w = CreateWindow("Rec", "Title", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 200, 150, nullptr, nullptr,
                          nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // Only the listed messages are compared: others may come in between without failing the test,
    // but these eight must each arrive once and in this order.
    std::vector<UINT> seq = MessagesOf(w, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                                           WM_ACTIVATE, WM_SETFOCUS});
    std::vector<UINT> want{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE,
                           WM_SETFOCUS};
    EXPECT_EQ(seq, want);
    char text[32];
    // The returned length leaves out the terminating zero, so "Title" gives 5.
    EXPECT_EQ(GetWindowText(w, text, sizeof text), 5);
    EXPECT_STREQ(text, "Title");
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocus(), w);
}

LRESULT RefuseCreate(HWND h, UINT m, WPARAM w, LPARAM l) {
    // A result of -1 from WM_CREATE makes CreateWindow give up and return null. WM_NCCREATE, which
    // comes earlier, still takes the default path and succeeds.
    if (m == WM_CREATE) return -1;
    return DefWindowProc(h, m, w, l);
}

TEST_F(WinWindowsTest, RefusedCreationLeavesNoWindow) {
    RegisterSimple("Refuse", RefuseCreate);
    EXPECT_EQ(CreateWindow("Refuse", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    // The null result alone would not show that the half-made window also left the list of
    // top-level windows.
    EXPECT_EQ(GetTopWindow(nullptr), nullptr);
}

TEST_F(WinWindowsTest, FrameAndClientRectanglesFollowTheStyle) {
    RegisterSimple("Rec", RecordingProc);
    struct Row {
        DWORD style;
        DWORD ex;
        int left, top, right, bottom;   // client inset from the window rectangle
    };
    // The insets add up from a few widths: 1 for a thin border, 4 for a sizing frame, 5 for a
    // dialog frame, 19 for a caption and 17 for a scroll bar. The caption adds to the top only,
    // and the scroll bars take from the right and bottom only.
    const Row rows[] = {
        {WS_POPUP, 0, 0, 0, 0, 0},
        {WS_POPUP | WS_BORDER, 0, 1, 1, 1, 1},
        {WS_OVERLAPPEDWINDOW, 0, 4, 4 + 19, 4, 4},
        {WS_POPUP | WS_CAPTION, 0, 1, 1 + 19, 1, 1},
        {WS_POPUP | WS_DLGFRAME, 0, 5, 5, 5, 5},
        {WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME, 5, 5 + 19, 5, 5},
        {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 17, 17},
    };
    for (const Row& r : rows) {
        HWND w = CreateWindowEx(r.ex, "Rec", "", r.style, 30, 40, 200, 150, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        RECT wr, cr;
        GetWindowRect(w, &wr);
        GetClientRect(w, &cr);
        // The client rectangle starts at (0, 0), so its origin has to be mapped to the screen
        // before it can be compared with the window rectangle. For WS_OVERLAPPEDWINDOW at (30, 40)
        // the origin is (34, 63) and the client 192 by 123, which leaves 230 - (34 + 192) = 4 on
        // the right and 190 - (63 + 123) = 4 at the bottom.
        POINT o{0, 0};
        ClientToScreen(w, &o);
        EXPECT_EQ(wr.left, 30);
        EXPECT_EQ(o.x - wr.left, r.left) << std::hex << r.style;
        EXPECT_EQ(o.y - wr.top, r.top) << std::hex << r.style;
        EXPECT_EQ(wr.right - (o.x + cr.right), r.right) << std::hex << r.style;
        EXPECT_EQ(wr.bottom - (o.y + cr.bottom), r.bottom) << std::hex << r.style;
        // The way back: growing the client size by the same style must give the window size again,
        // for example 192 + 4 + 4 = 200 and 123 + 23 + 4 = 150.
        RECT adj = {0, 0, cr.right, cr.bottom};
        AdjustWindowRectEx(&adj, r.style, FALSE, r.ex);
        EXPECT_EQ(adj.right - adj.left, 200);
        EXPECT_EQ(adj.bottom - adj.top, 150);
        DestroyWindow(w);
    }
}

TEST_F(WinWindowsTest, ChildrenMoveWithTheirParentAndMapPoints) {
    RegisterSimple("Rec", RecordingProc);
    HWND top = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu argument carries the control identifier, here 7, which
    // GetDlgCtrlID and GetDlgItem use below.
    HWND child = CreateWindow("Rec", "", WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, top, reinterpret_cast<HMENU>(7),
                              nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_TRUE(IsChild(top, child));
    EXPECT_FALSE(IsChild(child, top));
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    EXPECT_EQ(GetDlgItem(top, 7), child);
    RECT r;
    GetWindowRect(child, &r);
    // The parent has no border, so its client origin is its corner and the child lies at 100 + 10
    // and 100 + 20.
    EXPECT_EQ(r.left, 110);
    EXPECT_EQ(r.top, 120);
    // Only the parent is moved; the child keeps its place in it, so its screen position drops by
    // 100 both ways.
    MoveWindow(top, 0, 0, 300, 200, TRUE);
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    POINT p{5, 5};
    MapWindowPoints(child, top, &p, 1);
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 25);
    // p is now in the parent's client coordinates. They equal screen coordinates because the
    // parent sits at (0, 0), so 15 - 10 gives 5 again.
    ScreenToClient(child, &p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(WindowFromPoint({15, 25}), child);
    EXPECT_EQ(WindowFromPoint({200, 150}), top);
    EXPECT_EQ(WindowFromPoint({500, 400}), nullptr);
    // These points are relative to the parent's client area. A point inside it but on no child
    // gives the parent itself, and x = 400 is outside its width of 300 and gives null.
    EXPECT_EQ(ChildWindowFromPoint(top, {15, 25}), child);
    EXPECT_EQ(ChildWindowFromPoint(top, {200, 150}), top);
    EXPECT_EQ(ChildWindowFromPoint(top, {400, 150}), nullptr);
    // A disabled window is passed over by WindowFromPoint, while ChildWindowFromPointEx skips it
    // because CWP_SKIPDISABLED asks for that.
    EnableWindow(child, FALSE);
    EXPECT_EQ(WindowFromPoint({15, 25}), top);
    EXPECT_EQ(ChildWindowFromPointEx(top, {15, 25}, CWP_SKIPDISABLED), top);
}

BOOL CollectProc(HWND h, LPARAM l) {
    // The LPARAM holds the address of the caller's vector, which must outlive the enumeration.
    // Returning TRUE keeps the enumeration going.
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
}

TEST_F(WinWindowsTest, ZOrderEnumerationAndOwnedWindowsAbove) {
    RegisterSimple("Rec", RecordingProc);
    HWND a = CreateWindow("Rec", "a", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindow("Rec", "b", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    // Without WS_CHILD the parent argument names an owner: the window stays top-level but is tied
    // to a.
    HWND owned = CreateWindow("Rec", "o", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, a, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), a);
    // Raising a above b must not put it over the window it owns, so the order becomes owned, a, b.
    BringWindowToTop(a);
    std::vector<HWND> order;
    EnumWindows(CollectProc, reinterpret_cast<LPARAM>(&order));
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], owned);
    EXPECT_EQ(order[1], a);
    EXPECT_EQ(order[2], b);
    HWND c1 = CreateWindow("Rec", "", WS_CHILD, 0, 0, 5, 5, a, nullptr, nullptr, nullptr);
    HWND c2 = CreateWindow("Rec", "", WS_CHILD, 0, 0, 5, 5, a, nullptr, nullptr, nullptr);
    HWND g = CreateWindow("Rec", "", WS_CHILD, 0, 0, 5, 5, c1, nullptr, nullptr, nullptr);
    std::vector<HWND> kids;
    EnumChildWindows(a, CollectProc, reinterpret_cast<LPARAM>(&kids));
    // The walk goes depth first: the grandchild g follows its parent c1 and comes before c1's
    // sibling c2.
    EXPECT_EQ(kids, (std::vector<HWND>{c1, g, c2}));
    EXPECT_EQ(GetWindow(a, GW_CHILD), c1);
    EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
    // Destroying a takes its descendants and the window it owns along, and the activation passes
    // to b, the one left.
    DestroyWindow(a);
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_FALSE(IsWindow(g));
    EXPECT_TRUE(IsWindow(b));
    EXPECT_EQ(GetActiveWindow(), b);
}

TEST_F(WinWindowsTest, WindowLongsExtraBytesAndProperties) {
    // Twelve extra bytes give offsets 0 to 11: the pointer below fills 0 to 7 and the long 8 to
    // 11.
    RegisterSimple("Extra", RecordingProc, 0, 12);
    HWND w = CreateWindow("Extra", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    int marker = 0;
    // The setters return the previous value, and the 0 here shows that extra bytes start out
    // cleared.
    EXPECT_EQ(SetWindowLongPtr(w, 0, reinterpret_cast<LONG_PTR>(&marker)), 0);
    EXPECT_EQ(GetWindowLongPtr(w, 0), reinterpret_cast<LONG_PTR>(&marker));
    EXPECT_EQ(SetWindowLong(w, 8, 0x12345678), 0);
    EXPECT_EQ(GetWindowLong(w, 8), 0x12345678);
    // The word at offset 8 is the low half of the long stored there.
    EXPECT_EQ(GetWindowWord(w, 8), 0x5678);
    // Four bytes from offset 9 would end at 13, past the 12 the class asked for.
    EXPECT_EQ(GetWindowLong(w, 9), 0);              // would read past the end
    EXPECT_EQ(SetWindowLongPtr(w, 8, 1), 0);        // eight bytes do not fit at 8
    EXPECT_EQ(GetWindowLong(w, GWL_STYLE) & LONG(WS_POPUP), LONG(WS_POPUP));
    EXPECT_TRUE(SetProp(w, "Peer", &marker));
    // Property names are matched without regard to case, for reading and for removal.
    EXPECT_EQ(GetProp(w, "PEER"), &marker);
    EXPECT_EQ(RemoveProp(w, "peer"), &marker);
    EXPECT_EQ(GetProp(w, "Peer"), nullptr);
}

// The procedure SubclassProc replaced; it must be set before a message reaches SubclassProc, which
// passes everything on to it.
WNDPROC g_previous = nullptr;
int g_subclassed = 0;
LRESULT SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER + 1) ++g_subclassed;
    return CallWindowProc(g_previous, h, m, w, l);
}

TEST_F(WinWindowsTest, SubclassingThroughTheWindowProcedureLong) {
    RegisterSimple("Rec", RecordingProc);
    HWND w = CreateWindow("Rec", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Setting the long returns the old procedure, which the subclass needs to continue the chain.
    g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
    EXPECT_EQ(g_previous, RecordingProc);
    g_subclassed = 0;
    // Creation has already filled the log. From here a count of one in both places shows that the
    // message passed through the subclass and then the original procedure, once each.
    Log().clear();
    SendMessage(w, WM_USER + 1, 0, 0);
    EXPECT_EQ(g_subclassed, 1);
    EXPECT_EQ(CountOf(w, WM_USER + 1), 1);
}

LRESULT SelfDestroying(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) {
        // The messages of the destruction arrive in this same procedure, nested inside the WM_USER
        // call, and go on to RecordingProc.
        DestroyWindow(h);
        // The window is gone but its memory lives until this message returns.
        return IsWindow(h) ? 1 : 2;
    }
    return RecordingProc(h, m, w, l);
}

TEST_F(WinWindowsTest, AWindowDestroyedInsideItsOwnMessage) {
    RegisterSimple("Self", SelfDestroying);
    HWND w = CreateWindow("Self", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The procedure returns 2 only if IsWindow already denied the handle inside the handler, so
    // this also shows that the result of a destroyed window's message still reaches the sender.
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 2);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);   // a stale handle is refused
    EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
    // The visible popup had been active, and with no other window left the activation and focus
    // become null.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WinWindowsTest, ActivationAndFocusMessages) {
    RegisterSimple("Rec", RecordingProc);
    HWND a = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindow("Rec", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, nullptr, nullptr, nullptr);
    HWND b = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 60, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetActiveWindow(), b);
    Log().clear();
    // Focusing a child first activates its top-level window. So b loses the activation and the
    // focus, and a takes the focus as part of being activated, then gives it up to the child; that
    // is why a sees both WM_SETFOCUS and WM_KILLFOCUS.
    SetFocus(child);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), child);
    std::vector<UINT> seqB = MessagesOf(b, {WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS});
    EXPECT_EQ(seqB, (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS}));
    std::vector<UINT> seqA = MessagesOf(a, {WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS});
    EXPECT_EQ(seqA, (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS}));
    EXPECT_EQ(CountOf(child, WM_SETFOCUS), 1);
    // Activation also raised a above b, which was created later.
    EXPECT_EQ(GetTopWindow(nullptr), a);
    EXPECT_EQ(SetCapture(child), nullptr);
    EXPECT_EQ(GetCapture(), child);
    // Destroying the window that holds the capture and the focus releases both; the focus does not
    // fall back to the parent.
    DestroyWindow(child);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WinWindowsTest, HidingTheActiveWindowActivatesAnother) {
    RegisterSimple("Rec", RecordingProc);
    HWND a = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    // ShowWindow returns whether the window was visible before the call: true here, false for the
    // SW_SHOWNA below, which shows b without taking the activation from a.
    EXPECT_TRUE(ShowWindow(b, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(b));
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_FALSE(ShowWindow(b, SW_SHOWNA));
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_TRUE(IsWindowVisible(b));
}

TEST_F(WinWindowsTest, MinimiseMaximiseAndRestore) {
    RegisterSimple("Rec", RecordingProc);
    HWND w = CreateWindow("Rec", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 200, 100, nullptr, nullptr, nullptr,
                          nullptr);
    Log().clear();
    ShowWindow(w, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(w));
    RECT c;
    GetClientRect(w, &c);
    // The maximised client spans the full 640 pixels and loses only the caption in height, 480 -
    // 19 = 461; the sizing frame takes nothing from it.
    EXPECT_EQ(c.right, 640);
    EXPECT_EQ(c.bottom, 480 - 19);
    bool sawMax = false;
    for (const Received& r : Log())
        if (r.hwnd == w && r.msg == WM_SIZE && r.wParam == SIZE_MAXIMIZED) sawMax = true;
    EXPECT_TRUE(sawMax);
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 32);
    // Minimising remembers the maximised state, so it takes two restores to reach the original
    // place, where the right edge is 50 + 200 = 250.
    ShowWindow(w, SW_RESTORE);   // back to maximised, as it was before
    EXPECT_TRUE(IsZoomed(w));
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(w));
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right, 250);
}

TEST_F(WinWindowsTest, StaleAndNullHandlesAreRefused) {
    RECT r{};
    EXPECT_FALSE(GetWindowRect(nullptr, &r));
    EXPECT_EQ(SendMessage(nullptr, WM_USER, 0, 0), 0);
    EXPECT_FALSE(SetWindowText(nullptr, "x"));
    EXPECT_EQ(GetWindowLong(nullptr, GWL_STYLE), 0);
    EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));
    // A non-null address that was never a window, so a check for null alone would not refuse it.
    HWND bogus = reinterpret_cast<HWND>(&r);
    EXPECT_FALSE(IsWindow(bogus));
    EXPECT_FALSE(ShowWindow(bogus, SW_SHOW));
    EXPECT_EQ(SetFocus(bogus), nullptr);
}

TEST_F(WinWindowsTest, TheApplicationLosesAndRegainsTheActivation) {
    RegisterSimple("Rec", RecordingProc);
    HWND a = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 60, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    // b was created last and is active, so a is chosen here to tell a remembered active window
    // from the newest one.
    SetActiveWindow(a);
    PumpMessages();
    EXPECT_TRUE(IsApplicationActive());
    Log().clear();
    // The change is only queued; it takes effect when the messages are pumped.
    QueueApplicationActive(false);
    PumpMessages();
    EXPECT_FALSE(IsApplicationActive());
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(MessagesOf(a, {WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}),
              (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}));
    // WM_ACTIVATEAPP reaches b too, although b was not the active window.
    EXPECT_EQ(CountOf(b, WM_ACTIVATEAPP), 1);
    Log().clear();
    QueueApplicationActive(true);
    PumpMessages();
    EXPECT_TRUE(IsApplicationActive());
    // The activation and the focus return to a, which held them before the loss.
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(CountOf(b, WM_ACTIVATEAPP), 1);
    for (const Received& r : Log()) {
        if (r.msg == WM_ACTIVATEAPP) {
            EXPECT_EQ(r.wParam, WPARAM(TRUE));
        }
    }
}

TEST_F(WinWindowsTest, SetParentMovesAWindowToAnotherParent) {
    RegisterSimple("Rec", RecordingProc);
    HWND p1 = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND p2 = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 200, 200, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND c = CreateWindow("Rec", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, p1, nullptr, nullptr, nullptr);
    // The return value is the former parent.
    EXPECT_EQ(SetParent(c, p2), p1);
    EXPECT_TRUE(IsChild(p2, c));
    EXPECT_FALSE(IsChild(p1, c));
    RECT r;
    GetWindowRect(c, &r);
    EXPECT_EQ(r.left, 210);   // the same place in the new parent
    EXPECT_EQ(SetParent(p2, c), nullptr);   // a window cannot go below its own child
}

TEST_F(WinWindowsTest, ClassExtraBytesAndClassLongs) {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecordingProc;
    // Sixteen class bytes give offsets 0 to 15: the long at 4 takes 4 to 7, and the word at 14
    // takes the last two. A long at 13 would end at 17 and reads as 0.
    wc.cbClsExtra = 16;
    wc.lpszClassName = "WithClassBytes";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND a = CreateWindow("WithClassBytes", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindow("WithClassBytes", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(SetClassLong(a, 4, 77), 0);
    EXPECT_EQ(GetClassLong(b, 4), 77);   // shared by every window of the class
    EXPECT_EQ(SetClassWord(a, 14, 0xBEEF), 0);
    EXPECT_EQ(GetClassWord(b, 14), 0xBEEF);
    EXPECT_EQ(GetClassLong(a, 13), 0);   // past the end
    EXPECT_EQ(GetClassLong(a, GCL_STYLE), LONG(CS_DBLCLKS));
    HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
    // Set through one window and read through the other, as the cursor belongs to the class.
    SetClassLongPtr(a, GCL_HCURSOR, reinterpret_cast<LONG_PTR>(cross));
    EXPECT_EQ(GetClassLongPtr(b, GCL_HCURSOR), reinterpret_cast<LONG_PTR>(cross));
    char name[32];
    EXPECT_EQ(GetClassName(a, name, sizeof name), 14);
    EXPECT_STREQ(name, "WithClassBytes");
    EXPECT_FALSE(UnregisterClass("WithClassBytes", nullptr));   // windows of it still live
    // Both windows have to go before the class can be unregistered.
    DestroyWindow(a);
    DestroyWindow(b);
    EXPECT_TRUE(UnregisterClass("WithClassBytes", nullptr));
    EXPECT_FALSE(UnregisterClass("MDICLIENT", nullptr));        // the system's own stay
    WNDCLASS huge{};
    huge.lpfnWndProc = RecordingProc;
    // A request for 1,048,576 extra bytes per window is refused at registration, before a window
    // could ask for the memory.
    huge.cbWndExtra = 1 << 20;
    huge.lpszClassName = "Huge";
    EXPECT_EQ(RegisterClass(&huge), 0);
}

}  // namespace
}  // namespace wintest
