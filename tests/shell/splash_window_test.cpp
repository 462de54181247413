// The splash window and the About box on the headless window system: the
// logo drawn from its text picture, the splash closed by the clock or by a
// key or click once armed (never before), NoLogo, and the About box's title.
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/config_folder.h"
#include "platform/ui/ui.h"
#include "resources/shell_images.h"
#include "shell/splash_window.h"
#include "shell/startup_settings.h"
#include "shell_test_support.h"
#include "support/temp_folder.h"

namespace {

// Shows the splash window and the About box on top of the shell fixture and checks their pixels,
// their closing and their texts. The splash goes through ShowSplashWindow in steps: shown, then
// armed, then closed by a key, a click or the virtual clock. Settings come from a LUMBRA.INI in a
// temporary folder, which UseSettings writes and reads in again. Messages have to be pumped after
// each injected input or clock step before the result can be checked.
class SplashWindowTest : public ShellWindowTest {
protected:
    void SetUp() override {
        ShellWindowTest::SetUp();
        win::SetConfigurationFolder(folder_.path());
        UseSettings("");
    }
    // The dialog hook holds references to locals of the finished test, so it must go before
    // anything else can open a dialog. The settings are emptied while the folder is still set,
    // which keeps NoLogo from reaching the next test.
    void TearDown() override {
        ShowSplashWindow(kSplashClose);
        win::SetDialogTestHook(nullptr);
        UseSettings("");
        win::SetConfigurationFolder("");
        ShellWindowTest::TearDown();
    }
    void UseSettings(const std::string& ini) {
        folder_.Make("LUMBRA.INI", ini);
        // Writing the file changes nothing by itself; the settings in memory follow only when it
        // is read again.
        ReadStartupSettings();
    }
    TempFolder folder_;
};

TEST_F(SplashWindowTest, TheSplashShowsTheLogoWithItsVersionStrip) {
    ShowSplashWindow(kSplashShow);
    win::HWND splash = SplashWindow();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(OwnerWindow(), splash);
    win::PumpMessages();
    win::RECT client{};
    win::GetClientRect(splash, &client);
    EXPECT_EQ(client.right, 432);
    EXPECT_EQ(client.bottom, 336);
    auto shot = win::CaptureWindow(splash);
    ASSERT_NE(shot, nullptr);
    win::RECT outer{};
    win::GetWindowRect(splash, &outer);
    win::POINT origin{0, 0};
    win::ClientToScreen(splash, &origin);
    // The captured picture covers the whole window with its border, while the logo positions count
    // from the client area; dx and dy are the distance between the two corners.
    const int dx = origin.x - outer.left, dy = origin.y - outer.top;
    // The navy corner, a card's black border, the light strip at the bottom.
    EXPECT_EQ(shot->pixel(dx + 4, dy + 4), 0x00800000u);
    // The logo is laid out in cells of 8 pixels, so this point is 2 pixels into column 5, row 6.
    // Colours are stored as blue, green, red from the high byte down, which makes 0x00800000 above
    // a dark blue.
    EXPECT_EQ(shot->pixel(dx + 5 * 8 + 2, dy + 6 * 8 + 2), 0x00000000u);
    EXPECT_EQ(shot->pixel(dx + 430, dy + 40 * 8 + 7), 0x00C0C0C0u);
    // The splash is centred on the screen.
    EXPECT_NEAR((outer.left + outer.right) / 2, 400, 1);
}

TEST_F(SplashWindowTest, AKeyBeforeArmingLeavesItAndTheClockClosesItOnceArmed) {
    ShowSplashWindow(kSplashShow);
    win::HWND splash = SplashWindow();
    ASSERT_NE(splash, nullptr);
    win::SetFocus(splash);
    win::InjectKey('A');
    win::PumpMessages();
    EXPECT_EQ(SplashWindow(), splash);
    ShowSplashWindow(kSplashArm);
    EXPECT_TRUE(SplashArmed());
    EXPECT_EQ(win::GetCapture(), splash);
    // Stops 10 ms short of the timeout, where the splash must still be there; the next 20 ms pass
    // it by 10.
    win::AdvanceClock(kSplashTimeoutMs - 10);
    win::PumpMessages();
    EXPECT_EQ(SplashWindow(), splash);
    win::AdvanceClock(20);
    win::PumpMessages();
    EXPECT_EQ(SplashWindow(), nullptr);
    EXPECT_FALSE(win::IsWindow(splash));
    // Closing also gives the ownership of dialogs back to the frame and releases the mouse capture
    // taken when arming.
    EXPECT_EQ(OwnerWindow(), frame_);
    EXPECT_EQ(win::GetCapture(), nullptr);
}

TEST_F(SplashWindowTest, OnceArmedTheFirstKeyOrClickClosesIt) {
    // Round 0 sends a key and round 1 a click; the second round also shows that the splash can be
    // shown again after it was closed.
    for (int kind = 0; kind < 2; ++kind) {
        ShowSplashWindow(kSplashShow);
        ShowSplashWindow(kSplashArm);
        ASSERT_NE(SplashWindow(), nullptr);
        if (kind == 0)
            win::InjectKey('A');
        else
            win::InjectClick(10, 10);
        win::PumpMessages();
        EXPECT_EQ(SplashWindow(), nullptr) << kind;
    }
}

// Without a splash window the arm and close steps must still be harmless, since start-up sends
// them whatever the setting is.
TEST_F(SplashWindowTest, NoLogoShowsNothingAndArmOnlySetsTheArrow) {
    UseSettings("[Init]\nNoLogo=1\n");
    ShowSplashWindow(kSplashShow);
    EXPECT_EQ(SplashWindow(), nullptr);
    ShowSplashWindow(kSplashArm);
    EXPECT_FALSE(SplashArmed());
    ShowSplashWindow(kSplashClose);
    EXPECT_EQ(SplashWindow(), nullptr);
}

TEST_F(SplashWindowTest, TheAboutBoxClosesTheSplashAndNamesTheProduct) {
    ShowSplashWindow(kSplashShow);
    ASSERT_NE(SplashWindow(), nullptr);
    std::string title;
    bool splashGone = false;
    int okLeft = -1;
    // ShowAboutBox returns only when the dialog ends, so the checks have to run inside the hook
    // while it is open. Posting IDOK then closes the dialog; without it the call would not come
    // back.
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        char text[64] = {0};
        win::GetWindowText(dialog, text, sizeof text);
        title = text;
        splashGone = SplashWindow() == nullptr;
        win::RECT ok{};
        win::GetWindowRect(win::GetDlgItem(dialog, win::IDOK), &ok);
        win::POINT p{ok.left, ok.top};
        win::ScreenToClient(dialog, &p);
        // The middle of the OK button in the dialog's own coordinates: its left edge plus half its
        // width, to be compared with 216, half of the 432-pixel logo.
        okLeft = p.x + (ok.right - ok.left) / 2;
        win::PostMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
    });
    ShowAboutBox();
    EXPECT_EQ(title, "About Lumbra");
    EXPECT_TRUE(splashGone);
    EXPECT_NEAR(okLeft, 432 / 2, 1);   // centred under the logo
    EXPECT_EQ(AboutBoxWindow(), nullptr);
    // Each modal window counts itself in and out, so the count is back at 0.
    EXPECT_EQ(AppGlobals.modalCount, 0);
}

TEST_F(SplashWindowTest, WithoutTheResourceLibraryTheProgramsOwnTextsServe) {
    unsigned char version[256] = {0};
    EXPECT_FALSE(LoadResourceLibraryVersion(version));
    EXPECT_FALSE(LoadResourceLibrary());
    // The built-in logo's rows times its cell size give the same 336 pixels that the splash's
    // client area has.
    EXPECT_EQ(kProgramLogo.rowCount * size_t(kProgramLogo.cellSize), 336u);
}

}  // namespace
