// Tool windows: Visible and Enabled together decide whether the palette
// shows, closing only hides, and the location is the rectangle's centre.
#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "shell/tool_window.h"
#include "shell/views.h"
#include "shell_test_support.h"
#include "stackdb/contracts/info_record.h"

namespace {

// Drives a palette from both sides: as an object, through selectors sent with Send, and as a
// window, through messages that this procedure hands on to PaletteWindowMessage. SetUp ties the
// two together, with palette_->window naming the window and the window's extra bytes holding
// palette_. The tests change one side and check that the other follows: visibility, rectangle and
// location.
win::LRESULT TestPaletteProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return PaletteWindowMessage(window, message, wParam, lParam);
}

class ToolWindowTest : public ShellWindowTest {
protected:
    void SetUp() override {
        ShellWindowTest::SetUp();
        ASSERT_NE(ToolWindowClass, nullptr);
        win::WNDCLASS wc{};
        wc.lpfnWndProc = &TestPaletteProc;
        // Room for one pointer in each window, which SetWindowLongPtr fills below at offset 0.
        wc.cbWndExtra = int(sizeof(void*));
        wc.lpszClassName = "TestPalette";
        win::RegisterClass(&wc);
        palette_ = NewObject<ToolWindow>(ToolWindowClass);
        ASSERT_NE(palette_, nullptr);
        EXPECT_EQ(palette_->handler.slot, kPaletteSlot);
        // A new palette is enabled but hidden, so a test that only sets Visible will see it
        // appear.
        EXPECT_EQ(palette_->enabled, 1);
        EXPECT_EQ(palette_->visible, 0);
        palette_->window = win::CreateWindow("TestPalette", "Tools", win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU,
                                             100, 100, 120, 80, frame_, nullptr, nullptr, nullptr);
        ASSERT_NE(palette_->window, nullptr);
        win::SetWindowLongPtr(palette_->window, 0, reinterpret_cast<win::LONG_PTR>(palette_));
        // The order is top, left, bottom, right. That is 80 high and 120 wide at 100, 100, the
        // same place the window was created in, so object and window agree from the start.
        const PortRect place{100, 100, 180, 220};
        Send<InfoSetRectMethod>(palette_, kSelSetRectangle, &place);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: first the object, then the window class, and last what the base
        // fixture provides.
        Release(palette_);
        win::UnregisterClass("TestPalette", nullptr);
        ShellWindowTest::TearDown();
    }
    ToolWindow* palette_ = nullptr;
};

TEST_F(ToolWindowTest, ShowingNeedsBothVisibleAndEnabled) {
    // With Enabled off, setting Visible is stored and answered 1 for a change, yet nothing shows.
    // Turning Enabled on then shows the window without a second SetVisible.
    Send<intptr_t(uint8_t)>(palette_, kSelSetVisibleEnabled, uint8_t(0));
    EXPECT_EQ(Send<intptr_t(uint8_t)>(palette_, kSelSetVisible, uint8_t(1)), 1);
    EXPECT_FALSE(win::IsWindowVisible(palette_->window));
    Send<intptr_t(uint8_t)>(palette_, kSelSetVisibleEnabled, uint8_t(1));
    EXPECT_TRUE(win::IsWindowVisible(palette_->window));
    // Unchanged: nothing, answered false.
    EXPECT_EQ(Send<intptr_t(uint8_t)>(palette_, kSelSetVisible, uint8_t(1)), 0);
    EXPECT_EQ(Send<intptr_t()>(palette_, kSelGetVisible), 1);
    EXPECT_EQ(Send<intptr_t()>(palette_, kSelGetVisibleEnabled), 1);
}

TEST_F(ToolWindowTest, ClosingHidesAndShowingAgainKeepsThePlace) {
    Send<intptr_t(uint8_t)>(palette_, kSelSetVisible, uint8_t(1));
    ASSERT_TRUE(win::IsWindowVisible(palette_->window));
    win::SendMessage(palette_->window, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    EXPECT_TRUE(win::IsWindow(palette_->window));
    EXPECT_FALSE(win::IsWindowVisible(palette_->window));
    // The field must follow the closing. If it stayed 1, the next SetVisible(1) would count as
    // unchanged and the palette would remain hidden.
    EXPECT_EQ(palette_->visible, 0);
    Send<intptr_t(uint8_t)>(palette_, kSelSetVisible, uint8_t(1));
    // The second way to close: WM_CLOSE sent directly, where the first came as a system command.
    // It too must leave the window in existence, or it could not be shown again.
    win::SendMessage(palette_->window, win::WM_CLOSE, 0, 0);
    EXPECT_FALSE(win::IsWindowVisible(palette_->window));
    Send<intptr_t(uint8_t)>(palette_, kSelSetVisible, uint8_t(1));
    win::RECT r{};
    win::GetWindowRect(palette_->window, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
}

TEST_F(ToolWindowTest, TheLocationIsTheCentreBothWays) {
    PortPoint location{};
    Send<InfoGetPointMethod>(palette_, kSelGetLocation, &location);
    // (100 + 180) / 2 is 140 down, and (100 + 220) / 2 is 160 across.
    EXPECT_EQ(location.v, 140);
    EXPECT_EQ(location.h, 160);
    // Setting the centre it already has is no change and answers 0; the new place below answers 1.
    EXPECT_EQ(Send<intptr_t(const PortPoint*)>(palette_, kSelSetLocation, &location), 0);
    const PortPoint elsewhere{300, 400};
    EXPECT_EQ(Send<intptr_t(const PortPoint*)>(palette_, kSelSetLocation, &elsewhere), 1);
    Send<InfoGetPointMethod>(palette_, kSelGetLocation, &location);
    EXPECT_EQ(location.v, 300);
    EXPECT_EQ(location.h, 400);
    // A move the window reports is stored without moving it again.
    win::MoveWindow(palette_->window, 10, 20, 120, 80, win::TRUE);
    EXPECT_EQ(palette_->rect.left, 10);
    EXPECT_EQ(palette_->rect.top, 20);
    // The default belongs to the class and is also a centre, as the location read after the reset
    // shows. It is set to 0, 0 at the end so that this test's value does not stay behind.
    SetToolWindowDefaultLocation(ToolWindowClass, PortPoint{60, 70});
    Send<intptr_t()>(palette_, kSelResetLocation);
    Send<InfoGetPointMethod>(palette_, kSelGetLocation, &location);
    EXPECT_EQ(location.v, 60);
    EXPECT_EQ(location.h, 70);
    SetToolWindowDefaultLocation(ToolWindowClass, PortPoint{0, 0});
}

TEST_F(ToolWindowTest, AClickOnAPaletteWhileADialogRunsIsRefused) {
    // No dialog is opened; the count alone makes the palette believe one is running. It is global,
    // so it goes back to 0 before the test ends.
    AppGlobals.modalCount = 1;
    const int beeps = win::BeepCount();
    // The click must neither activate the palette nor reach it as a mouse message. The single beep
    // is measured against the earlier count, since BeepCount is a running total.
    EXPECT_EQ(win::SendMessage(palette_->window, win::WM_MOUSEACTIVATE, 0, 0), win::MA_NOACTIVATEANDEAT);
    EXPECT_EQ(win::BeepCount(), beeps + 1);
    AppGlobals.modalCount = 0;
}

}  // namespace
