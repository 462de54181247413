// Window classes, message hooks and their refusal, exit procedures, the
// frame's quitting, the geometry helpers and the router's mouse tracking.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/main_loop.h"
#include "shell/views.h"
#include "shell/window_handler.h"
#include "shell_test_support.h"
#include "ui/print_outs.h"

namespace {

// One entry per hook call, in the order asked. "a1:262" is HookA with context 1 and message 262.
std::vector<std::string> g_calls;

// Answers false, so it never takes a message and the hooks after it still get their turn.
bool HookA(uint32_t context, const HookedMessage* message) {
    g_calls.push_back("a" + std::to_string(context) + ":" + std::to_string(message->message));
    return false;
}
// Takes the message only under context 9. As the context is given at registration, one function
// can serve as a passive hook and as a taking one.
bool HookB(uint32_t context, const HookedMessage*) {
    g_calls.push_back("b" + std::to_string(context));
    return context == 9;
}

class WindowProceduresTest : public ShellWindowTest {
protected:
    void SetUp() override {
        ShellWindowTest::SetUp();
        g_calls.clear();
    }
};

// Index 4 is one past the last class and yields an empty string, not a null pointer, which the
// string comparison would reject.
TEST_F(WindowProceduresTest, TheClassTableNamesTheFourClasses) {
    EXPECT_STREQ(WindowClassName(kCardWindowClassIndex), "ChildClass_1");
    EXPECT_STREQ(WindowClassName(kPaletteClassIndex), "TN_Palette");
    EXPECT_STREQ(WindowClassName(kLargeViewClassIndex), "LargeClass_1");
    EXPECT_STREQ(WindowClassName(kDialogClassIndex), "TN_Dialog");
    EXPECT_STREQ(WindowClassName(4), "");
    EXPECT_NE(AppGlobals.documentArea, nullptr);
    EXPECT_EQ(win::GetParent(AppGlobals.documentArea), frame_);
    EXPECT_EQ(win::GetDlgCtrlID(AppGlobals.documentArea), kDocumentAreaId);
    // The frame's creation asked the script engine and let the loop run.
    EXPECT_EQ(AppGlobals.running, 1);
}

TEST_F(WindowProceduresTest, HooksAreRefusedOnExclusiveOverlapAndAskedInOrder) {
    EXPECT_FALSE(RegisterMessageHook(&HookA, 10, 5, 0, false, kHookFrame));   // empty range
    EXPECT_FALSE(RegisterMessageHook(&HookA, 1, 5, 0, false, 0));             // no kinds
    // This range and the next share 0x105 to 0x108 for the frame. They may coexist because neither
    // is exclusive.
    ASSERT_TRUE(RegisterMessageHook(&HookA, 0x100, 0x108, 1, false, kHookFrame | kHookCardWindows));
    ASSERT_TRUE(RegisterMessageHook(&HookB, 0x105, 0x200, 2, false, kHookFrame));
    // Either exclusive with an overlap: refused.
    EXPECT_FALSE(RegisterMessageHook(&HookB, 0x100, 0x100, 3, true, kHookFrame));
    // No overlap in kinds: accepted even exclusive.
    EXPECT_TRUE(RegisterMessageHook(&HookB, 0x100, 0x100, 9, true, kHookPalettes));
    // 0x106 is 262 and lies in both ranges. HookA was registered first and is asked first; both
    // answer false, so the message counts as not taken.
    EXPECT_FALSE(RunMessageHooks(frame_, 0x106, 0, 0, kHookFrame));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a1:262", "b2"}));
    g_calls.clear();
    // HookA covers 0x100 too, but not for palettes, so only the hook with context 9 is asked, and
    // it takes the message.
    EXPECT_TRUE(RunMessageHooks(frame_, 0x100, 0, 0, kHookPalettes));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b9"}));
    g_calls.clear();
    // Outside every range nothing is asked.
    EXPECT_FALSE(RunMessageHooks(frame_, 0x300, 0, 0, kHookFrame));
    EXPECT_TRUE(g_calls.empty());
    // Hooks are removed by their function. The second attempt finds none left and says so.
    EXPECT_TRUE(RemoveMessageHook(&HookA));
    EXPECT_FALSE(RemoveMessageHook(&HookA));
    RunExitProcs();   // frees the list
}

TEST_F(WindowProceduresTest, AHookThatTakesAMessageKeepsItFromTheFrame) {
    // Both ends of a range are included, so equal ends select a single message. Context 9 makes
    // HookB take it.
    ASSERT_TRUE(RegisterMessageHook(&HookB, win::WM_CLOSE, win::WM_CLOSE, 9, true, kHookFrame));
    // SendMessage returns after the message is handled, so the result can be checked at once.
    // Without the hook this message destroys the frame, as a later test shows.
    win::SendMessage(frame_, win::WM_CLOSE, 0, 0);
    EXPECT_TRUE(win::IsWindow(frame_));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b9"}));
    // Frees the hook list, so the hook does not reach into the following tests.
    RunExitProcs();
}

std::vector<int> g_exitOrder;
// The argument given at registration tells the three entries apart, since they share this one
// function.
void ExitProc(uintptr_t argument) { g_exitOrder.push_back(int(argument)); }

TEST_F(WindowProceduresTest, ExitProceduresRunNewestFirst) {
    g_exitOrder.clear();
    AddExitProc(&ExitProc, 1);
    AddExitProc(&ExitProc, 2);
    AddExitProc(&ExitProc, 3);
    RunExitProcs();
    EXPECT_EQ(g_exitOrder, (std::vector<int>{3, 2, 1}));
    RunExitProcs();   // the list is gone: nothing more
    EXPECT_EQ(g_exitOrder.size(), 3u);
}

TEST_F(WindowProceduresTest, TheFramesCloseQuitsAndPostsTheQuitMessage) {
    win::SendMessage(frame_, win::WM_CLOSE, 0, 0);
    // The frame is gone by the time SendMessage returns, and the globals no longer refer to it.
    EXPECT_FALSE(win::IsWindow(frame_));
    EXPECT_EQ(AppGlobals.frame, nullptr);
    EXPECT_EQ(AppGlobals.running, 0);
    win::MSG message;
    bool quit = false;
    // Other messages may lie ahead of the quit message, so they are taken out until it turns up.
    // PeekMessage does not wait: if no quit was posted the loop ends on an empty queue and the
    // check fails instead of hanging.
    while (!quit && win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE))
        if (message.message == win::WM_QUIT) quit = true;
    EXPECT_TRUE(quit);
}

TEST_F(WindowProceduresTest, FrameMetricsByStyle) {
    // The expected sizes are asked from the system and not written as numbers, so the test holds
    // under any display setting. The caption is counted without its border line.
    const int caption = win::GetSystemMetrics(win::SM_CYCAPTION) - win::GetSystemMetrics(win::SM_CYBORDER);
    const FrameMetrics sizing = GetWindowFrameMetrics(0x1004);
    EXPECT_EQ(sizing.caption, caption);
    EXPECT_EQ(sizing.frameWidth, win::GetSystemMetrics(win::SM_CXFRAME));
    EXPECT_EQ(sizing.frameHeight, win::GetSystemMetrics(win::SM_CYFRAME));
    EXPECT_EQ(GetWindowFrameMetrics(1).caption, 0);
    // Style 1 has no caption, and its frame is one pixel wider than the system's dialog frame.
    EXPECT_EQ(GetWindowFrameMetrics(1).frameWidth, win::GetSystemMetrics(win::SM_CXDLGFRAME) + 1);
    EXPECT_EQ(GetWindowFrameMetrics(3).frameWidth, win::GetSystemMetrics(win::SM_CXBORDER));
    EXPECT_EQ(GetWindowFrameMetrics(7).caption, caption);
    EXPECT_EQ(GetWindowFrameMetrics(-1).frameWidth, win::GetSystemMetrics(win::SM_CXFRAME));
}

TEST_F(WindowProceduresTest, ContentRectangleRoundTripsAndAnEqualOneDoesNotMove) {
    win::HWND palette = win::CreateWindow(WindowClassName(kPaletteClassIndex), "p",
                                          win::WS_POPUP | win::WS_CAPTION | win::WS_THICKFRAME | win::WS_VISIBLE, 50,
                                          60, 200, 150, frame_, nullptr, nullptr, nullptr);
    ASSERT_NE(palette, nullptr);
    // Read in the same form in which SetWindowContentRect takes it, so handing it straight back
    // must change nothing.
    const PortRect content = GetWindowContentRect(palette, true);
    win::RECT before{};
    win::GetWindowRect(palette, &before);
    int moves = 0;
    SetWindowContentRect(palette, content, 0x1000);
    win::RECT after{};
    win::GetWindowRect(palette, &after);
    // Compares the whole outer rectangle. A caption or frame size added twice or left out would
    // show up as a shift here.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << moves;
    // The order is top, left, bottom, right, so this asks for content 200 wide and 100 high. The
    // outer window is larger by its caption and frame, which the function has to add.
    PortRect wanted{100, 120, 200, 320};
    SetWindowContentRect(palette, wanted, 0x1000);
    const PortRect now = GetWindowContentRect(palette, true);
    EXPECT_EQ(now.top, 100);
    EXPECT_EQ(now.left, 120);
    EXPECT_EQ(now.bottom, 200);
    EXPECT_EQ(now.right, 320);
    // The system's order is left, top, right, bottom, so each pair is swapped: {1, 2, 3, 4}
    // becomes left 2, top 1, and converting back gives right 4 again.
    const win::RECT r = RectToWinRect(PortRect{1, 2, 3, 4});
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(WinRectToRect(r).right, 4);
    win::DestroyWindow(palette);
}

// ---- The router: a peer whose handler's view records the mouse.

struct RecordingView {
    // Needs no fields of its own: the view's methods write into the global log.
    ObjectHeader header;
};
std::vector<std::string> g_mouse;
// The getters below answer with these two objects. The test that creates them owns their
// references and sets both back to null at its end.
ObjectHandle g_view = nullptr;
ObjectHandle g_handler = nullptr;

// The caller receives a reference of its own. Without the retain, its release would use up the one
// the test holds.
intptr_t Peer_GetHandler(ObjectHeader*) {
    Retain(g_handler);
    return reinterpret_cast<intptr_t>(g_handler);
}
intptr_t Handler_GetView(ObjectHeader*) {
    Retain(g_view);
    return reinterpret_cast<intptr_t>(g_view);
}
// Writes h before v, so a press at h 10, v 20 reads "down 10,20".
intptr_t View_Record(const char* what, PortPoint point) {
    g_mouse.push_back(std::string(what) + " " + std::to_string(point.h) + "," + std::to_string(point.v));
    return 0;
}
intptr_t View_MouseDown(RecordingView*, PortPoint p, uint32_t) { return View_Record("down", p); }
intptr_t View_MouseUp(RecordingView*, PortPoint p, uint32_t) { return View_Record("up", p); }
intptr_t View_RMouseDown(RecordingView*, PortPoint p, uint32_t) { return View_Record("rdown", p); }
intptr_t View_RMouseUp(RecordingView*, PortPoint p, uint32_t) { return View_Record("rup", p); }
intptr_t View_StillDown(RecordingView*, PortPoint p, uint32_t) { return View_Record("still", p); }
intptr_t View_RStillDown(RecordingView*, PortPoint p, uint32_t) { return View_Record("rstill", p); }

// Follows a mouse event from the window to its peer, from there to the handler and the view, whose
// methods log it. The right button has its own set of messages, so a mixed-up button shows in the
// log.
TEST_F(WindowProceduresTest, ARightDragEndsWithItsOwnReleaseAtTheWindowThatSawThePress) {
    MethodBinding peerOps[] = {Bind<&Peer_GetHandler>(kSelGetHandler)};
    MethodBinding handlerOps[] = {Bind<&Handler_GetView>(kSelGetView)};
    MethodBinding viewOps[] = {
        Bind<&View_MouseDown>(kSelMouseDown),   Bind<&View_MouseUp>(kSelMouseUp),
        Bind<&View_RMouseDown>(kSelRMouseDown), Bind<&View_RMouseUp>(kSelRMouseUp),
        Bind<&View_StillDown>(kSelMouseStillDown), Bind<&View_RStillDown>(kSelRMouseStillDown),
    };
    ClassRecord* peerClass = _GTN_NEWCLASS2(ClassIdOf("tPer"), _CTN_OBJECT, kObjectClassDataSize, 1, 0,
                                            sizeof(ObjectHeader), 0, peerOps, nullptr);
    ClassRecord* handlerClass = _GTN_NEWCLASS2(ClassIdOf("tHnd"), CommandHandlerClass, kCommandHandlerClassDataSize,
                                               1, 0, sizeof(CommandHandler), 0, handlerOps, nullptr);
    ClassRecord* viewClass = _GTN_NEWCLASS2(ClassIdOf("tVie"), _CTN_OBJECT, kObjectClassDataSize, 6, 0,
                                            sizeof(RecordingView), 0, viewOps, nullptr);
    ASSERT_NE(peerClass, nullptr);
    ObjectHandle peer = NewObject(peerClass);
    g_handler = NewObject(handlerClass);
    g_view = NewObject(viewClass);
    g_mouse.clear();
    // The peer travels as the creation parameter, and the window hands it back below. A popup
    // without caption or border has its client area start at the window's corner, (100, 100), so
    // screen point (110, 120) becomes (10, 20) in the log.
    win::HWND window = win::CreateWindow(WindowClassName(kDialogClassIndex), "d", win::WS_POPUP | win::WS_VISIBLE,
                                         100, 100, 200, 200, frame_, nullptr, nullptr, peer);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetWindowPeer(window), peer);
    // The injected press only waits in the queue; pumping delivers it and makes the router
    // remember the button and the window.
    win::InjectMouseDown(110, 120, 1);
    win::PumpMessages();
    EXPECT_EQ(AppGlobals.stillDownState, kStillDownSecondary);
    EXPECT_EQ(AppGlobals.mouseDownWindow, window);
    // Held: the idle pass sends still-down ticks.
    IdleStep(false);
    // Released outside every window of the program: the idle pass delivers it.
    win::InjectMouseUp(700, 500, 1);
    win::PumpMessages();
    IdleStep(false);
    EXPECT_EQ(AppGlobals.stillDownState, kStillDownNone);
    // More still-down ticks may come between press and release, so only the first two entries and
    // the last are checked. The release is compared by name alone, without its point.
    ASSERT_GE(g_mouse.size(), 3u);
    EXPECT_EQ(g_mouse.front(), "rdown 10,20");
    EXPECT_EQ(g_mouse[1], "rstill 10,20");
    EXPECT_EQ(g_mouse.back().substr(0, 3), "rup");
    // Once the drag is over, no handler is remembered for it.
    EXPECT_EQ(MouseDownHandler(), nullptr);
    // The window goes before the objects it reaches through its peer are released.
    win::DestroyWindow(window);
    Release(g_view);
    Release(g_handler);
    Release(peer);
    g_view = g_handler = nullptr;
}

int g_adjusts = 0;
// Counts how often the view was asked for the cursor; the 1 reports that it has set it.
intptr_t View_MouseAdjust(RecordingView*, PortPoint, uint32_t) {
    ++g_adjusts;
    return 1;
}

// The cursor over a window's client area is the view's to set, except while
// a card image prints: then the window leaves it alone.
TEST_F(WindowProceduresTest, TheViewSetsTheCursorExceptWhilePrinting) {
    MethodBinding peerOps[] = {Bind<&Peer_GetHandler>(kSelGetHandler)};
    MethodBinding handlerOps[] = {Bind<&Handler_GetView>(kSelGetView)};
    MethodBinding viewOps[] = {Bind<&View_MouseAdjust>(kSelMouseAdjust)};
    ClassRecord* peerClass = _GTN_NEWCLASS2(ClassIdOf("tPeC"), _CTN_OBJECT, kObjectClassDataSize, 1, 0,
                                            sizeof(ObjectHeader), 0, peerOps, nullptr);
    ClassRecord* handlerClass = _GTN_NEWCLASS2(ClassIdOf("tHnC"), CommandHandlerClass, kCommandHandlerClassDataSize,
                                               1, 0, sizeof(CommandHandler), 0, handlerOps, nullptr);
    ClassRecord* viewClass = _GTN_NEWCLASS2(ClassIdOf("tViC"), _CTN_OBJECT, kObjectClassDataSize, 1, 0,
                                            sizeof(RecordingView), 0, viewOps, nullptr);
    ASSERT_NE(viewClass, nullptr);
    ObjectHandle peer = NewObject(peerClass);
    g_handler = NewObject(handlerClass);
    g_view = NewObject(viewClass);
    win::HWND window = win::CreateWindow(WindowClassName(kDialogClassIndex), "d", win::WS_POPUP | win::WS_VISIBLE,
                                         100, 100, 200, 200, frame_, nullptr, nullptr, peer);
    ASSERT_NE(window, nullptr);
    // In WM_SETCURSOR the low word is the hit-test code and the high word the mouse message, so
    // this stands for a plain move over the client area.
    const win::LPARAM overClient = win::MAKELPARAM(win::HTCLIENT, win::WM_MOUSEMOVE);
    g_adjusts = 0;
    win::SendMessage(window, win::WM_SETCURSOR, reinterpret_cast<win::WPARAM>(window), overClient);
    EXPECT_EQ(g_adjusts, 1);
    // The flag is global, so it is cleared straight after the one message it is meant for, ahead
    // of the check. The count stays at 1.
    SetPrintingFlag(true);
    win::SendMessage(window, win::WM_SETCURSOR, reinterpret_cast<win::WPARAM>(window), overClient);
    SetPrintingFlag(false);
    EXPECT_EQ(g_adjusts, 1);
    // Once printing is over the view is asked again, so the flag suspends the request and leaves
    // nothing switched off.
    win::SendMessage(window, win::WM_SETCURSOR, reinterpret_cast<win::WPARAM>(window), overClient);
    EXPECT_EQ(g_adjusts, 2);
    win::DestroyWindow(window);
    Release(g_view);
    Release(g_handler);
    Release(peer);
    g_view = g_handler = nullptr;
}

}  // namespace

namespace {

// Lives outside the test so that the poll function, which captures nothing, can reach it.
int g_looks = 0;

TEST_F(WindowProceduresTest, TheMainLoopLooksBetweenMessages) {
    g_looks = 0;
    SetMainLoopPoll([] {
        ++g_looks;
        return false;
    });
    win::PostMessage(frame_, win::WM_USER + 1, 0, 0);
    win::PostMessage(frame_, win::WM_USER + 2, 0, 0);
    // The quit message is delivered after the two posted messages, so the loop handles both, then
    // ends and returns this code, 7.
    win::PostQuitMessage(7);
    EXPECT_EQ(RunMainLoop(), 7);
    // One look for each of the two ordinary messages and none for the quit message.
    EXPECT_EQ(g_looks, 2);
    // The poll and the running flag are program state that outlives this test. The poll is taken
    // out, and the flag gets back the value it has after the frame's creation.
    SetMainLoopPoll(nullptr);
    AppGlobals.running = 1;
}

}  // namespace
