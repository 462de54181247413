// Menu commands from the frame's messages: File ▸ Quit, the system menu's
// Close and the accelerator all send "domenu" with the Quit item and the
// File menu, then run Quit through the command handlers; submenu items name
// their submenu; popups ask the handlers which commands are available.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "shell/main_loop.h"
#include "shell_test_support.h"

namespace {

// Stands in for the script side of a menu command. Record is installed as the "domenu" sender: it
// keeps the text it is given and answers with g_handled, where false lets the built-in command run
// and true stops it there.
std::vector<std::string> g_sent;
bool g_handled = false;
bool Record(const std::string& text) {
    g_sent.push_back(text);
    return g_handled;
}

class MenuRoutingTest : public ShellWindowTest {
protected:
    void SetUp() override {
        ShellWindowTest::SetUp();
        g_sent.clear();
        g_handled = false;
        // The sender is replaced before a test can issue a command, and the two globals are reset
        // because they keep their values between tests.
        SetDoMenuSender(&Record);
        ASSERT_EQ(InstallStartupMenubar(frame_, 0), 0);
    }
};

TEST_F(MenuRoutingTest, TheBarHoldsTheBuiltInMenus) {
    win::HMENU bar = win::GetMenu(frame_);
    ASSERT_EQ(bar, StartupMenubar());
    ASSERT_EQ(win::GetMenuItemCount(bar), 8);
    char text[64] = {0};
    win::GetMenuString(bar, 0, text, sizeof text, win::MF_BYPOSITION);
    EXPECT_STREQ(text, "&File");
    win::GetMenuString(bar, 7, text, sizeof text, win::MF_BYPOSITION);
    EXPECT_STREQ(text, "&Help");
    win::HMENU file = win::GetSubMenu(bar, 0);
    win::GetMenuString(file, kQuitItemId, text, sizeof text, win::MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Quit\tCtrl+Q");
}

TEST_F(MenuRoutingTest, FileQuitSendsDoMenuThenQuits) {
    // SendMessage returns after the command has been carried out, so the results can be checked
    // without pumping. The handle may still be passed to IsWindow after the frame is destroyed.
    win::SendMessage(frame_, win::WM_COMMAND, kQuitItemId, 0);
    EXPECT_EQ(g_sent, (std::vector<std::string>{"domenu \"Quit\",\"File\""}));
    EXPECT_FALSE(win::IsWindow(frame_));
    EXPECT_EQ(ActiveMenuView(), nullptr);
}

TEST_F(MenuRoutingTest, TheSystemCloseIsFileQuit) {
    win::SendMessage(frame_, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    EXPECT_EQ(g_sent, (std::vector<std::string>{"domenu \"Quit\",\"File\""}));
    EXPECT_FALSE(win::IsWindow(frame_));
}

TEST_F(MenuRoutingTest, AScriptThatHandlesDoMenuKeepsTheProgramRunning) {
    // Same message as the system close above, but the script claims the command: it is still sent
    // once, and Quit does not follow.
    g_handled = true;
    win::SendMessage(frame_, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    EXPECT_EQ(g_sent.size(), 1u);
    EXPECT_TRUE(win::IsWindow(frame_));
}

TEST_F(MenuRoutingTest, CtrlQIsTheQuitItemToo) {
    win::InjectKeyDown(win::VK_CONTROL);
    win::InjectKey('Q');
    win::InjectKeyUp(win::VK_CONTROL);
    win::MSG message;
    // The messages go through DispatchAppMessage, as the accelerator has to be recognised before
    // ordinary dispatch. The frame is tested first, so the loop takes no further message once Quit
    // has destroyed it.
    while (win::IsWindow(frame_) && win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE)) {
        if (message.message == win::WM_QUIT) break;
        DispatchAppMessage(&message);
    }
    EXPECT_EQ(g_sent, (std::vector<std::string>{"domenu \"Quit\",\"File\""}));
    EXPECT_FALSE(win::IsWindow(frame_));
}

TEST_F(MenuRoutingTest, ParametersNameTheSubmenusAndTheTopMenu) {
    EXPECT_EQ(BuildDoMenuParams(1411), "\"New Card\",\"Object\"\r");
    // For an item in a submenu the submenu's name is put before the item's with a space,
    // "Justification" and "Right Justified", while the second parameter stays the top menu. An
    // item directly in a top menu has just its own name.
    EXPECT_EQ(BuildDoMenuParams(1521), "\"Justification Right Justified\",\"Text\"\r");
    EXPECT_EQ(BuildDoMenuParams(1002), "\"Open...\",\"File\"\r");
    EXPECT_EQ(BuildDoMenuParams(4242), "");
    // A number no item has sends nothing.
    EXPECT_FALSE(DoMenuCommand(frame_, 4242));
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(MenuRoutingTest, APopupShowsOnlyWhatTheHandlersCanDo) {
    win::HMENU file = win::GetSubMenu(StartupMenubar(), 0);
    PreparePopupMenu(file, 0);
    EXPECT_EQ(ActiveMenuView(), file);
    // The state holds several flags, so the greyed bit is masked out: clear for Quit, which a
    // handler can carry out, and set for item 1002, Open.
    EXPECT_EQ(win::GetMenuState(file, kQuitItemId, win::MF_BYCOMMAND) & win::MF_GRAYED, 0u);
    EXPECT_NE(win::GetMenuState(file, 1002, win::MF_BYCOMMAND) & win::MF_GRAYED, 0u);
}

TEST_F(MenuRoutingTest, AMissingMenubarIdFallsBackToTheBuiltInBar) {
    // The bar from SetUp is removed first; otherwise the count of 8 could come from it and not
    // from the fallback. An id without a menu bar still returns 0, as a successful install does.
    DetachMenubarFromFrame();
    EXPECT_EQ(win::GetMenu(frame_), nullptr);
    EXPECT_EQ(InstallStartupMenubar(frame_, 4321), 0);
    EXPECT_EQ(win::GetMenuItemCount(win::GetMenu(frame_)), 8);
}

TEST_F(MenuRoutingTest, AnAcceleratorDoesNothingWhileTheMouseIsCaptured) {
    win::SetCapture(frame_);
    win::InjectKeyDown(win::VK_CONTROL);
    win::InjectKey('Q');
    win::InjectKeyUp(win::VK_CONTROL);
    win::MSG message;
    while (win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE)) DispatchAppMessage(&message);
    // Capture is released before the checks so that it does not outlast the test, whatever they
    // find.
    win::ReleaseCapture();
    EXPECT_TRUE(g_sent.empty());
    EXPECT_TRUE(win::IsWindow(frame_));
}

}  // namespace
