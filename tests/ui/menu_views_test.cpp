// The system menu bar and popup views: where a popup opens for its default
// item, redraws held while deferred, a disabled menu greyed on the bar, the
// positions after a maximised document window's system menu, announcements
// that are not the view's to act on, and the system menu as the last place
// doMenu looks.
#include <gtest/gtest.h>

#include "menu_test_support.h"
#include "ui/menu_names.h"

namespace {

class MenuViewsTest : public MenuWorldTest {
protected:
    void Install() {
        ASSERT_EQ(InstallStartupMenubar(0), 0);
        Send<intptr_t(uint8_t)>(Bar(), kSelBarSetVisible, uint8_t(1));
    }
    SystemMenuBarObject* Sys() { return static_cast<SystemMenuBarObject*>(Bar()); }
};

TEST_F(MenuViewsTest, APopupOpensWithItsDefaultItemUnderThePoint) {
    ObjectHandle menu = TempMenu("Pop", "First,-,Third,Fourth");
    ObjectHandle view = Hold(NewPopupMenuView(menu, nullptr));
    const PortPoint point{200, 100};
    const int h = win::GetSystemMetrics(win::SM_CYMENU);
    struct Case {
        int16_t defaultItem;
        int expectedTop;
    };
    const Case cases[] = {
        {0, 199},                      // the point less one pixel
        {2, 199 - h - (2 * h) / 5},    // the third item, a separator above it
        {3, 199 - 2 * h - (2 * h) / 5},
        {9, 199 - 2 * h - (2 * h) / 5},   // at most the last item
    };
    for (const Case& c : cases) {
        Send<intptr_t(int16_t)>(menu, kSelSetDefaultItemNumber, c.defaultItem);
        const win::POINT at = PopupMenuOrigin(view, &point);
        EXPECT_EQ(at.y, c.expectedTop) << c.defaultItem;
        EXPECT_EQ(at.x, 99) << c.defaultItem;
    }
    // Shown without input, nothing is chosen.
    EXPECT_EQ(PopupMenuViewPopUp(view, &point, true, nullptr), -1);
}

// The button presses and releases a window under a dismissed popup receives.
struct Presses {
    int downs = 0, ups = 0;
    win::POINT at{-1, -1};
};
Presses g_presses;
win::LRESULT RecordPresses(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_LBUTTONDOWN) ++g_presses.downs;
    if (message == win::WM_LBUTTONUP) {
        ++g_presses.ups;
        g_presses.at = win::POINT{int16_t(win::LOWORD(win::DWORD(lParam))), int16_t(win::HIWORD(win::DWORD(lParam)))};
    }
    return win::DefWindowProc(window, message, wParam, lParam);
}

TEST_F(MenuViewsTest, APopupDismissedOverTheClickedObjectSendsItTheRelease) {
    win::WNDCLASS wc{};
    wc.lpfnWndProc = RecordPresses;
    wc.lpszClassName = "PressRecorder";
    win::RegisterClass(&wc);
    win::HWND pressed = win::CreateWindow("PressRecorder", "", win::WS_POPUP | win::WS_VISIBLE, 50, 40, 300, 200,
                                          nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(pressed, nullptr);
    AppGlobals.mouseDownWindow = pressed;
    ObjectHandle menu = TempMenu("Pop", "First,Second");
    ObjectHandle view = Hold(NewPopupMenuView(menu, nullptr));
    const PortPoint point{100, 120};
    // The clicked object's rectangle (no card window: screen coordinates).
    const PortRect object{90, 110, 130, 200};
    struct Case {
        const char* what;
        int x, y;
        int ups;
    };
    const Case cases[] = {
        {"inside", 150, 100, 1},
        {"outside", 300, 180, 0},
        {"on the right edge", 200, 100, 0},
    };
    for (const Case& c : cases) {
        g_presses = Presses{};
        win::PumpMessages();
        g_presses = Presses{};
        win::SetCursorPos(c.x, c.y);
        // A press still waiting is taken away when the release is sent.
        win::PostMessage(pressed, win::WM_LBUTTONDOWN, 0, 0);
        EXPECT_EQ(PopupMenuViewPopUp(view, &point, true, &object), -1) << c.what;
        win::PumpMessages();
        EXPECT_EQ(g_presses.ups, c.ups) << c.what;
        if (c.ups == 1) {
            EXPECT_EQ(g_presses.downs, 0) << c.what;
            EXPECT_EQ(g_presses.at.x, c.x - 50) << c.what;   // the window's client point
            EXPECT_EQ(g_presses.at.y, c.y - 40) << c.what;
        }
    }
    // Without a rectangle nothing is sent.
    g_presses = Presses{};
    win::SetCursorPos(150, 100);
    EXPECT_EQ(PopupMenuViewPopUp(view, &point, true, nullptr), -1);
    win::PumpMessages();
    EXPECT_EQ(g_presses.ups, 0);
    AppGlobals.mouseDownWindow = nullptr;
    win::DestroyWindow(pressed);
}

TEST_F(MenuViewsTest, DrawsWhileDeferredHappenOnceWhenTheLastDeferralEnds) {
    Install();
    SystemMenuBarObject* bar = Sys();
    // The application holds the bar's drawing until it runs.
    while (bar->deferCount > 0) Send<DeferRedrawMethod>(bar, kSelDeferRedraw, uint8_t(0));
    Send<DeferRedrawMethod>(bar, kSelDeferRedraw, uint8_t(1));
    Send<DeferRedrawMethod>(bar, kSelDeferRedraw, uint8_t(1));
    Send<OperationMethod>(bar, kSelDraw);
    Send<OperationMethod>(bar, kSelDraw);
    EXPECT_EQ(bar->redrawPending, 1);
    Send<DeferRedrawMethod>(bar, kSelDeferRedraw, uint8_t(0));
    EXPECT_EQ(bar->redrawPending, 1);
    Send<DeferRedrawMethod>(bar, kSelDeferRedraw, uint8_t(0));
    EXPECT_EQ(bar->redrawPending, 0);
    EXPECT_EQ(bar->deferCount, 0);
}

TEST_F(MenuViewsTest, ADisabledMenuIsGreyOnTheBarAndWhenItsPartShowsAgain) {
    Install();
    ObjectHandle edit = MenuRootMenuByOSID(SystemMenuRoot(), 1100);
    ASSERT_NE(edit, nullptr);
    win::HMENU own = win::GetMenu(frame_);
    ASSERT_EQ(own, Sys()->bar.base.menu);
    MenuSetEnabled(edit, false);
    EXPECT_NE(win::GetMenuState(own, 1, win::MF_BYPOSITION) & win::MF_GRAYED, 0u);
    EXPECT_EQ(win::GetMenuState(own, 0, win::MF_BYPOSITION) & win::MF_GRAYED, 0u);
    // Hidden and shown again, the part's disabled menu comes back grey.
    Send<intptr_t(uint8_t)>(Global(), kSelBarSetVisible, uint8_t(0));
    EXPECT_EQ(win::GetMenuItemCount(own), 0);
    Send<intptr_t(uint8_t)>(Global(), kSelBarSetVisible, uint8_t(1));
    ASSERT_EQ(win::GetMenuItemCount(own), 8);
    EXPECT_NE(win::GetMenuState(own, 1, win::MF_BYPOSITION) & win::MF_GRAYED, 0u);
    MenuSetEnabled(edit, true);
    EXPECT_EQ(win::GetMenuState(own, 1, win::MF_BYPOSITION) & win::MF_GRAYED, 0u);
    Release(edit);
}

TEST_F(MenuViewsTest, HidingTheBarShowsAnEmptyMenuAndShowingRestoresIt) {
    Install();
    win::HMENU own = Sys()->bar.base.menu;
    Send<intptr_t(uint8_t)>(Bar(), kSelBarSetVisible, uint8_t(0));
    EXPECT_NE(win::GetMenu(frame_), own);
    EXPECT_EQ(win::GetMenuItemCount(win::GetMenu(frame_)), 0);
    Send<intptr_t(uint8_t)>(Bar(), kSelBarSetVisible, uint8_t(1));
    EXPECT_EQ(win::GetMenu(frame_), own);
}

TEST_F(MenuViewsTest, ALocalPartStandsBehindTheGlobalOne) {
    Install();
    ObjectHandle local = Hold(NewObject(MenuBarViewClass));
    ObjectHandle menu = TempMenu("Stack Menu", "One,Two");
    Send<intptr_t(ObjectHandle)>(Bar(), kSelBarSetLocalMenubar, local);
    Send<intptr_t(ObjectHandle, int16_t, ObjectHandle)>(local, kSelBarInsert, menu, int16_t(0),
                                                         static_cast<ObjectHandle>(nullptr));
    win::HMENU own = win::GetMenu(frame_);
    ASSERT_EQ(win::GetMenuItemCount(own), 9);
    char text[64] = {};
    win::GetMenuString(own, 8, text, sizeof text, win::MF_BYPOSITION);
    EXPECT_STREQ(text, "Stack Menu");
    // An insert before a menu that only the local part holds goes there.
    ObjectHandle second = TempMenu("Before", "x");
    EXPECT_EQ((Send<intptr_t(ObjectHandle, int16_t, ObjectHandle)>(Bar(), kSelBarInsert, second, int16_t(0), menu)),
              0);
    win::GetMenuString(own, 8, text, sizeof text, win::MF_BYPOSITION);
    EXPECT_STREQ(text, "Before");
    // An unknown reference menu changes nothing.
    ObjectHandle stray = TempMenu("Stray", "y");
    ObjectHandle third = TempMenu("Third", "z");
    EXPECT_EQ((Send<intptr_t(ObjectHandle, int16_t, ObjectHandle)>(Bar(), kSelBarInsert, third, int16_t(1), stray)),
              -1);
    EXPECT_EQ(win::GetMenuItemCount(own), 10);
    Send<intptr_t(ObjectHandle)>(Bar(), kSelBarSetLocalMenubar, static_cast<ObjectHandle>(nullptr));
    EXPECT_EQ(win::GetMenuItemCount(own), 8);
}

TEST_F(MenuViewsTest, AMaximisedDocumentWindowsSystemMenuMovesThePartsOnePlace) {
    Install();
    win::CLIENTCREATESTRUCT ccs{nullptr, 1};
    win::HWND client = win::CreateWindow("MDICLIENT", "", win::WS_CHILD | win::WS_VISIBLE, 0, 0, 600, 400, frame_,
                                         nullptr, nullptr, &ccs);
    ASSERT_NE(client, nullptr);
    AppGlobals.documentArea = client;
    ObjectHandle local = Hold(NewObject(MenuBarViewClass));
    Send<intptr_t(ObjectHandle)>(Bar(), kSelBarSetLocalMenubar, local);
    int32_t position = 0;
    win::HMENU handle = nullptr;
    ASSERT_NE((Send<intptr_t(ObjectHandle, int32_t*, win::HMENU*)>(Bar(), kSelFindMenuPosition, Global(), &position,
                                                                   &handle)),
              0);
    EXPECT_EQ(position, 0);
    win::MDICREATESTRUCT mcs{};
    mcs.szClass = "MDICLIENT_TEST_CHILD";
    win::WNDCLASS wc{};
    wc.lpfnWndProc = win::DefMDIChildProc;
    wc.lpszClassName = "MDICLIENT_TEST_CHILD";
    win::RegisterClass(&wc);
    mcs.szTitle = "doc";
    mcs.cx = mcs.cy = 100;
    auto child = reinterpret_cast<win::HWND>(
        win::SendMessage(client, win::WM_MDICREATE, 0, reinterpret_cast<win::LPARAM>(&mcs)));
    ASSERT_NE(child, nullptr);
    win::SendMessage(client, win::WM_MDIMAXIMIZE, reinterpret_cast<win::WPARAM>(child), 0);
    // As the window system puts it: the document window's system menu first.
    win::InsertMenu(handle, 0, win::MF_BYPOSITION | win::MF_POPUP,
                    reinterpret_cast<win::UINT_PTR>(win::GetSystemMenu(child, win::FALSE)), "");
    position = 0;
    Send<intptr_t(ObjectHandle, int32_t*, win::HMENU*)>(Bar(), kSelFindMenuPosition, Global(), &position, &handle);
    EXPECT_EQ(position, 1);
    position = 0;
    Send<intptr_t(ObjectHandle, int32_t*, win::HMENU*)>(Bar(), kSelFindMenuPosition, local, &position, &handle);
    EXPECT_EQ(position, 9);
    // Menu number 1 of the bar counts Windows positions: the File menu.
    ObjectHandle first = reinterpret_cast<ObjectHandle>(
        Send<SubObjectByNumberMethod>(Bar(), kSelGetSubObjectByNumber, MenuViewClass, intptr_t(0), 1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ObjectName(AsView(first)->model), "File");
    Release(first);
    win::RemoveMenu(handle, 0, win::MF_BYPOSITION);
    Send<intptr_t(ObjectHandle)>(Bar(), kSelBarSetLocalMenubar, static_cast<ObjectHandle>(nullptr));
    AppGlobals.documentArea = nullptr;
}

TEST_F(MenuViewsTest, ADeleteAnnouncementIsNeverTakenAsAPointer) {
    ObjectHandle menu = TempMenu("Menu", "A,B,C");
    ObjectHandle view = Hold(NewPopupMenuView(menu, nullptr));
    // From the view's own menu, any value but -1 is nothing to act on.
    Send<ChangedMethod>(menu, kSelChanged, kSelDelete, intptr_t(0x12345678));
    EXPECT_EQ(MenuViewEntries(view).size(), 3u);
    // From an item, the item's own entry goes, whatever the value.
    ObjectHandle b = Hold(MenuItemAt(menu, 1));
    Send<ChangedMethod>(b, kSelChanged, kSelDelete, intptr_t(0x7777));
    ASSERT_EQ(MenuViewEntries(view).size(), 2u);
    EXPECT_EQ(ObjectName(MenuViewEntries(view)[1].model), "C");
    EXPECT_EQ(win::GetMenuItemCount(AsMenuView(view)->menu), 2);
}

TEST_F(MenuViewsTest, TheFramesSystemMenuIsTheLastPlaceDoMenuLooks) {
    Install();
    EXPECT_EQ(DoMenuByName("Minimize"), 1);
    EXPECT_TRUE(win::IsIconic(frame_));
    EXPECT_FALSE(DoSystemMenuItem("Zork"));
}

}  // namespace
