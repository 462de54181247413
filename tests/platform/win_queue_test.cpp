// The message queue: priorities, filters, timers, modal loops, keys and mice.
#include "platform/util/ticks.h"
#include "win_test_support.h"

namespace wintest {
namespace {

// Feeds posted messages, injected keys and clicks, paints and timers into the message queue and
// checks what comes out, in what order and with which values. A test usually makes a window,
// queues its events, then pulls them with PeekMessage or GetMessage and compares them, or lets
// PumpMessages deliver them and reads what the window procedures left in Log(). That log is
// shared, so it is cleared once set-up traffic has been pumped. Timer tests step the clock with
// AdvanceClock or let a waiting GetMessage move it. Counters and traces outside the fixture are
// reset by the tests that read them.
class WinQueueTest : public WinTest {
protected:
    // Pumps and clears the log before returning, so messages from creation and first paint do not
    // mix with what a test queues next. The popup has no border and sits at (10, 10), so screen
    // point (20, 30) is client point (10, 20); the mouse tests rely on this.
    HWND MakeWindow(const char* cls = "Rec", WNDPROC proc = RecordingProc, UINT classStyle = 0) {
        RegisterSimple(cls, proc, classStyle);
        HWND w = CreateWindow(cls, "", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr, nullptr, nullptr);
        PumpMessages();
        Log().clear();
        return w;
    }
};

// A window that never validates: it would be painted forever.
LRESULT NeverValidates(HWND h, UINT m, WPARAM w, LPARAM l) {
    Log().push_back({h, m, w, l});
    // Returning without BeginPaint or ValidateRect leaves the update region in place, so the queue
    // produces WM_PAINT again on the next request.
    if (m == WM_PAINT) return 0;
    return DefWindowProc(h, m, w, l);
}

TEST_F(WinQueueTest, PaintNeverStarvesInputOrPostedMessages) {
    HWND w = MakeWindow("Lazy", NeverValidates);
    InvalidateRect(w, nullptr, TRUE);
    PostMessage(w, WM_USER, 1, 0);
    InjectKey('A');
    SetFocus(w);
    MSG m;
    std::vector<UINT> got;
    // The bound of 6 is what ends this loop, because the unvalidated window supplies paints
    // without end. TranslateMessage is left out on purpose of the count: with it, a WM_CHAR would
    // come between the key down and the key up.
    for (int i = 0; i < 6 && GetMessage(&m, nullptr, 0, 0) > 0; ++i) {
        got.push_back(m.message);
        DispatchMessage(&m);
    }
    // Stops the test here if too few messages came, since the lines below index up to got[3].
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[0], WM_USER);
    EXPECT_EQ(got[1], WM_KEYDOWN);
    EXPECT_EQ(got[2], WM_KEYUP);
    EXPECT_EQ(got[3], WM_PAINT);
    // New input still overtakes the paint that never goes away.
    InjectKey('B');
    ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.wParam, WPARAM('B'));
}

TEST_F(WinQueueTest, TimersComeLastAndFireOnTheVirtualClock) {
    HWND w = MakeWindow();
    SetTimer(w, 5, 100, nullptr);
    PostMessage(w, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));   // not due yet
    DWORD before = GetTickCount();
    ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 1);              // the wait jumps the clock
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 5u);
    // The wait moves the clock exactly to the due time, with no overshoot. Both readings are
    // unsigned, so the difference would hold even if the tick count wrapped between them.
    EXPECT_EQ(GetTickCount() - before, 100u);
    // Ticks run at 60 a second and the division rounds down: 100 ms gives 6000 / 1000 = 6, and 116
    // ms gives 6960 / 1000, still 6.
    EXPECT_EQ(GetTicks(), uint32_t(GetTickCount() * 60 / 1000));
    // 250 ms spans two whole periods of the 100 ms timer, yet one WM_TIMER is expected from them.
    AdvanceClock(250);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));   // missed ticks do not pile up
}

int g_timerCalls = 0;
// The first KillTimer must find the timer still registered while its own callback runs; the second
// must fail because the first has already removed it.
void KillInOwnHandler(HWND h, UINT, UINT_PTR id, DWORD) {
    ++g_timerCalls;
    EXPECT_TRUE(KillTimer(h, id));
    EXPECT_FALSE(KillTimer(h, id));
}

TEST_F(WinQueueTest, ATimerKilledInItsOwnHandler) {
    g_timerCalls = 0;
    // With no window the requested id of 0 is not used: SetTimer picks a nonzero id and returns
    // it, and the callback needs that id to kill the timer.
    UINT_PTR id = SetTimer(nullptr, 0, 50, KillInOwnHandler);
    ASSERT_NE(id, 0u);
    HWND w = MakeWindow();
    UINT_PTR other = SetTimer(w, 9, 50, nullptr);
    EXPECT_EQ(other, 9u);
    // 60 ms passes both 50 ms periods once, so two WM_TIMER messages come out. Just one of them
    // has a callback, which is why g_timerCalls ends at 1.
    AdvanceClock(60);
    MSG m;
    int timers = 0;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_TIMER) ++timers;
        DispatchMessage(&m);
    }
    EXPECT_EQ(timers, 2);
    EXPECT_EQ(g_timerCalls, 1);
    // The window's timer comes due again here, but it has no callback and leaves the counter
    // alone. A second call could come only from the killed timer.
    AdvanceClock(60);
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    EXPECT_EQ(g_timerCalls, 1);   // gone for good
    // A timer message taken before its timer was killed is not dispatched.
    SetTimer(w, 3, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++g_timerCalls; });
    AdvanceClock(10);
    // Timer 9 on the same window has just fired and is not due again within these 10 ms, so the
    // message taken is the one from timer 3.
    ASSERT_TRUE(PeekMessage(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE));
    KillTimer(w, 3);
    // The message still names the callback, so dispatch has to check that the timer exists;
    // calling it regardless would raise the counter to 2.
    DispatchMessage(&m);
    EXPECT_EQ(g_timerCalls, 1);
}

TEST_F(WinQueueTest, DestroyingAWindowDropsItsMessagesAndTimers) {
    HWND w = MakeWindow();
    PostMessage(w, WM_USER, 0, 0);
    SetTimer(w, 1, 10, nullptr);
    DestroyWindow(w);
    AdvanceClock(20);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_TIMER, PM_REMOVE));
    // Only the paint of what the window uncovered remains.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    // Posted messages are handed out ahead of paints, so a paint from an unfiltered peek also
    // shows that the WM_USER went with its window.
    EXPECT_EQ(m.message, WM_PAINT);
    EXPECT_EQ(m.hwnd, GetDesktopWindow());
}

LRESULT DestroyOnUser(HWND h, UINT m, WPARAM w, LPARAM l) {
    Log().push_back({h, m, w, l});
    if (m == WM_USER) {
        DestroyWindow(h);
        PostMessage(h, WM_USER + 1, 0, 0);   // refused: the window is gone
        // The value must still reach the caller of DispatchMessage although the window no longer
        // exists when the procedure returns.
        return 7;
    }
    return DefWindowProc(h, m, w, l);
}

TEST_F(WinQueueTest, AWindowDestroyedInsideItsOwnDispatchedMessage) {
    HWND w = MakeWindow("Destroyer", DestroyOnUser);
    PostMessage(w, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessage(&m), 7);
    EXPECT_FALSE(IsWindow(w));
    // WM_DESTROY and WM_NCDESTROY arrive nested inside the WM_USER call. The procedure logs on
    // entry, so WM_USER still stands first.
    std::vector<UINT> seq = MessagesOf(w, {WM_USER, WM_DESTROY, WM_NCDESTROY});
    EXPECT_EQ(seq, (std::vector<UINT>{WM_USER, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_USER + 1, PM_REMOVE));
}

// Modal loops: WM_USER starts a loop that runs until WM_USER + 1 arrives; a
// second WM_USER inside it starts a nested loop.
std::vector<int> g_loopTrace;
int g_depth = 0;
// Trace values: a positive depth marks entering a loop, the same depth negated marks leaving it,
// and 100 plus the depth marks a WM_USER + 2 handled at that depth. The local depth keeps the
// number of this call while nested calls change g_depth.
LRESULT ModalProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) {
        int depth = ++g_depth;
        g_loopTrace.push_back(depth);
        MSG msg;
        // Ends on WM_QUIT, where GetMessage returns 0, and also on -1, so a loop that never gets
        // its end message still returns.
        while (GetMessage(&msg, nullptr, 0, 0) > 0) {
            // The end message is consumed here without being dispatched. The innermost loop is the
            // one reading the queue, so one WM_USER + 1 closes one level.
            if (msg.message == WM_USER + 1 && msg.hwnd == h) break;
            DispatchMessage(&msg);
        }
        g_loopTrace.push_back(-depth);
        --g_depth;
        return 0;
    }
    if (m == WM_USER + 2) g_loopTrace.push_back(100 + g_depth);
    return DefWindowProc(h, m, w, l);
}

TEST_F(WinQueueTest, AModalLoopInsideAModalLoop) {
    HWND w = MakeWindow("Modal", ModalProc);
    g_loopTrace.clear();
    g_depth = 0;
    PostMessage(w, WM_USER, 0, 0);       // outer loop
    PostMessage(w, WM_USER + 2, 0, 0);   // seen at depth 1
    PostMessage(w, WM_USER, 0, 0);       // inner loop
    PostMessage(w, WM_USER + 2, 0, 0);   // seen at depth 2
    PostMessage(w, WM_USER + 1, 0, 0);   // ends the inner loop
    PostMessage(w, WM_USER + 2, 0, 0);   // seen at depth 1 again
    PostMessage(w, WM_USER + 1, 0, 0);   // ends the outer loop
    // Quit is reported once the posted messages are used up, so asking for it before the loop
    // starts does not cut the sequence short.
    PostQuitMessage(3);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(g_loopTrace, (std::vector<int>{1, 101, 2, 102, -2, 101, -1}));
}

TEST_F(WinQueueTest, QuitEndsANestedLoopAndIsSeenOnce) {
    HWND w = MakeWindow("Modal", ModalProc);
    g_loopTrace.clear();
    g_depth = 0;
    PostMessage(w, WM_USER, 0, 0);
    PostQuitMessage(0);
    MSG m;
    // The WM_USER comes out first although quit is already pending.
    ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
    DispatchMessage(&m);   // the loop inside meets the quit and returns
    EXPECT_EQ(g_loopTrace, (std::vector<int>{1, -1}));
    // The inner loop used up the quit. With no message, timer or input left to wait for,
    // GetMessage gives -1 instead of blocking.
    EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), -1);   // nothing can come any more
}

TEST_F(WinQueueTest, PeekFiltersByRangeWindowAndRemoval) {
    HWND a = MakeWindow("A");
    RegisterSimple("B", RecordingProc);
    // Created without WS_VISIBLE, so neither this window nor its child adds paints to the posted
    // messages being filtered.
    HWND b = CreateWindow("B", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    HWND bChild = CreateWindow("B", "", WS_CHILD, 0, 0, 5, 5, b, nullptr, nullptr, nullptr);
    PumpMessages();
    PostMessage(a, WM_USER + 1, 0, 0);
    PostMessage(b, WM_USER + 2, 0, 0);
    PostMessage(bChild, WM_USER + 3, 0, 0);
    PostMessage(nullptr, WM_USER + 4, 0, 0);
    MSG m;
    // PM_NOREMOVE leaves the message queued; the later peek for b finds it again, after others
    // behind it were taken.
    ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    // A window filter also covers the window's children: asking for b returns the message posted
    // to bChild.
    ASSERT_TRUE(PeekMessage(&m, b, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(m.hwnd, bChild);
    // A null window filter also reaches messages that were posted to no window.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 4, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 4);
    EXPECT_EQ(m.hwnd, nullptr);
    ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    EXPECT_FALSE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_USER + 100, PM_REMOVE));
    // Input filtered by range: the key waits while a mouse range is asked for.
    SetFocus(a);
    InjectKeyDown('K');
    // The refused peek must not discard the key, which the next two peeks still find.
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(GetQueueStatus(QS_KEY), 0u);
}

TEST_F(WinQueueTest, TranslateMessageMakesCharactersAndKeyStateFollowsTheQueue) {
    HWND w = MakeWindow();
    SetFocus(w);
    InjectKeyDown(VK_SHIFT);
    InjectKey('Q');
    InjectKeyUp(VK_SHIFT);
    InjectKey('Q');
    InjectKey(VK_RETURN);
    // Asynchronous state is already past everything queued.
    EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
    // The low bit is cleared by reading it, so the identical call on the next line gives 0.
    EXPECT_EQ(GetAsyncKeyState('Q') & 1, 1);   // pressed since the last call
    EXPECT_EQ(GetAsyncKeyState('Q') & 1, 0);
    std::string chars;
    std::vector<bool> shiftAtKey;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        // GetKeyState reflects the messages retrieved so far, so it has to be read here, as each
        // key comes out: Shift is down for the first Q and up for the second.
        if (m.message == WM_KEYDOWN && m.wParam == 'Q') shiftAtKey.push_back(GetKeyState(VK_SHIFT) < 0);
        // Queues the WM_CHAR that a later turn of this same loop collects. It uses the same key
        // state, which gives 'Q', then 'q', then a carriage return for Enter.
        TranslateMessage(&m);
        if (m.message == WM_CHAR) chars.push_back(char(m.wParam));
        DispatchMessage(&m);
    }
    EXPECT_EQ(chars, "Qq\r");
    EXPECT_EQ(shiftAtKey, (std::vector<bool>{true, false}));
    // Ctrl with a letter gives a control character; Alt a system key.
    InjectKeyDown(VK_CONTROL);
    InjectKey('C');
    InjectKeyUp(VK_CONTROL);
    InjectKeyDown(VK_MENU);
    InjectKey('F');
    InjectKeyUp(VK_MENU);
    std::vector<UINT> kinds;
    std::vector<WPARAM> values;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        if (m.message == WM_CHAR || m.message == WM_SYSCHAR || m.message == WM_SYSKEYDOWN) {
            kinds.push_back(m.message);
            values.push_back(m.wParam);
        }
        DispatchMessage(&m);
    }
    EXPECT_EQ(kinds, (std::vector<UINT>{WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR}));
    // Ctrl+C yields 3, the letter's place in the alphabet. The Alt press is itself a
    // WM_SYSKEYDOWN; F then brings its key code 'F' and, as Shift is up, the character 'f'.
    EXPECT_EQ(values, (std::vector<WPARAM>{3, VK_MENU, 'F', 'f'}));
    // Text arrives as characters for the focus.
    InjectText("ab");
    chars.clear();
    // There is no TranslateMessage in this loop, so the characters come from InjectText itself and
    // not from key messages.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message == WM_CHAR) chars.push_back(char(m.wParam));
    EXPECT_EQ(chars, "ab");
}

TEST_F(WinQueueTest, MouseMessagesFlagsAndDoubleClicks) {
    HWND plain = MakeWindow("Plain");
    RegisterSimple("Dbl", RecordingProc, CS_DBLCLKS);
    HWND dbl = CreateWindow("Dbl", "", WS_POPUP | WS_VISIBLE, 200, 10, 100, 100, nullptr, nullptr, nullptr, nullptr);
    PumpMessages();
    Log().clear();
    InjectClick(20, 30);
    InjectClick(20, 30);
    InjectClick(220, 30);
    // One pixel away from the click before it, which is still close enough to count as a double
    // click.
    InjectClick(221, 31);
    AdvanceClock(1000);
    InjectClick(221, 31);
    PumpMessages();
    std::vector<UINT> p = MessagesOf(plain, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    // The class lacks CS_DBLCLKS, so two quick clicks on the same spot stay two plain button
    // downs.
    EXPECT_EQ(p, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
    std::vector<UINT> d = MessagesOf(dbl, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    EXPECT_EQ(d, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
    for (const Received& r : Log()) {
        if (r.hwnd == plain && r.msg == WM_LBUTTONDOWN) {
            EXPECT_EQ(r.wParam, MK_LBUTTON);
            EXPECT_EQ(GET_X_LPARAM(r.lParam), 10);   // client coordinates
            EXPECT_EQ(GET_Y_LPARAM(r.lParam), 20);
        }
        if (r.hwnd == plain && r.msg == WM_LBUTTONUP) {
            // The flags describe the buttons after the event, so the released button is no longer
            // among them.
            EXPECT_EQ(r.wParam, 0u);
        }
    }
    EXPECT_GE(CountOf(plain, WM_SETCURSOR), 2);
    EXPECT_GE(CountOf(plain, WM_MOUSEMOVE), 1);
    EXPECT_EQ(GetActiveWindow(), dbl);   // clicks activate
}

TEST_F(WinQueueTest, CaptureSendsMouseMessagesToTheCapturingWindow) {
    HWND a = MakeWindow();
    SetCapture(a);
    // The point lies far outside the window, which covers 10 to 110 both ways. Capture still
    // delivers the move, in client coordinates: 400 - 10 = 390 and 300 - 10 = 290.
    InjectMouseMove(400, 300);
    PumpMessages();
    bool seen = false;
    for (const Received& r : Log())
        if (r.hwnd == a && r.msg == WM_MOUSEMOVE) {
            seen = true;
            EXPECT_EQ(GET_X_LPARAM(r.lParam), 390);
            EXPECT_EQ(GET_Y_LPARAM(r.lParam), 290);
        }
    // Without this flag the test would pass even if no move arrived, as the checks sit inside the
    // loop.
    EXPECT_TRUE(seen);
    ReleaseCapture();
}

LRESULT EatClicks(HWND h, UINT m, WPARAM w, LPARAM l) {
    Log().push_back({h, m, w, l});
    // Refuses activation and also swallows the button down. The button up is still delivered, as
    // the counts in the test below show.
    if (m == WM_MOUSEACTIVATE) return MA_NOACTIVATEANDEAT;
    return DefWindowProc(h, m, w, l);
}

TEST_F(WinQueueTest, MouseActivationCanBeRefusedAndDisabledWindowsBeep) {
    HWND front = MakeWindow("Front");
    RegisterSimple("Eater", EatClicks);
    HWND eater = CreateWindow("Eater", "", WS_POPUP | WS_VISIBLE, 300, 300, 50, 50, nullptr, nullptr, nullptr, nullptr);
    // Showing the second popup can take activation, so it is given back to front before the click
    // that must not move it.
    SetActiveWindow(front);
    PumpMessages();
    Log().clear();
    InjectClick(310, 310);
    PumpMessages();
    EXPECT_EQ(GetActiveWindow(), front);
    EXPECT_EQ(CountOf(eater, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(CountOf(eater, WM_LBUTTONUP), 1);
    EnableWindow(front, FALSE);
    // Compared as a difference, so earlier beeps do not matter; the whole click, down and up, must
    // add exactly one.
    int beeps = BeepCount();
    InjectClick(20, 20);
    PumpMessages();
    EXPECT_EQ(CountOf(front, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(BeepCount(), beeps + 1);
}

TEST_F(WinQueueTest, WaitMessageUsesTheIdleHookWhenNothingIsDue) {
    HWND w = MakeWindow();
    SetFocus(w);
    static int calls;
    calls = 0;
    // The hook's result tells the wait whether to look again: true after it has queued something,
    // false to give up. The first call queues both a key down and a key up, so the second
    // GetMessage needs no hook call; the third makes call 2 and gets -1.
    SetIdleHook([]() {
        if (++calls > 1) return false;
        InjectKey('Z');
        return true;
    });
    MSG m;
    ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.message, WM_KEYDOWN);
    ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.message, WM_KEYUP);
    EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), -1);
    EXPECT_EQ(calls, 2);
}

TEST_F(WinQueueTest, SendMessageIsSynchronousAndReentrant) {
    static int depth, maxDepth;
    depth = maxDepth = 0;
    RegisterSimple("Re", [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER) {
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            // Each level adds 1 to the result of the nested send, so 5 returns 5 after visiting 5,
            // 4, 3, 2, 1 and 0, six levels deep. The test for w > 0 also keeps the unsigned w - 1
            // from wrapping.
            LRESULT r = w > 0 ? SendMessage(h, WM_USER, w - 1, l) + 1 : 0;
            --depth;
            return r;
        }
        return DefWindowProc(h, m, w, l);
    });
    HWND w = CreateWindow("Re", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(SendMessage(w, WM_USER, 5, 0), 5);
    EXPECT_EQ(maxDepth, 6);
}

}  // namespace
}  // namespace wintest
