// The SDL backend under a virtual X server: the demo program shows a frame
// with two MDI children, the X server's own screenshot tool (xwd) reads the
// screen back, and a synthetic click and typing (XTest through xdotool) reach
// the child under the mouse. Skips when Xvfb, xwd or xdotool is missing.
#include <gtest/gtest.h>
#include "platform/xvfb_fixture.h"
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace xvfb_test;

constexpr uint32_t kNavy = 0x800000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

class WinSdlTest : public XvfbFixture {
protected:
    WinSdlTest() : XvfbFixture("win_sdl") {}
};

TEST_F(WinSdlTest, ShowsTheScreenAndAnswersAClick) {
    fs::path out = dir_ / "demo.txt";
    std::string cmd = "DISPLAY=" + Display() + " LUMBRA_BACKEND=sdl SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " + LUMBRA_WIN_DEMO +
                      " 30 >" + out.string() + " 2>&1 & echo $! >" + (dir_ / "demo.pid").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(WaitForText(out, "ready sdl")) << ReadFile(out);

    fs::path shot = dir_ / "screen.xwd";
    ASSERT_EQ(std::system(("xwd -root -silent -display " + Display() + " -out " + shot.string()).c_str()), 0);
    Xwd xwd;
    ASSERT_TRUE(xwd.load(shot));
    ASSERT_EQ(xwd.width, 800);
    // The frame's caption is the first navy row; it starts past the frame
    // (4), the system-menu box (18) and its line (1).
    int top = -1, left = -1;
    for (int y = 0; y < xwd.height && top < 0; ++y)
        for (int x = 0; x < xwd.width; ++x)
            if (xwd.at(x, y) == kNavy) {
                top = y;
                left = x;
                break;
            }
    ASSERT_GE(top, 0) << "no caption on the screen";
    int ox = left - 23, oy = top - 4;
    EXPECT_EQ(xwd.at(ox, oy + 100), kBlack);            // the frame's outer line
    EXPECT_EQ(xwd.at(ox + 300, oy + 10), kNavy);        // frame caption (active)
    EXPECT_EQ(xwd.at(ox + 4 + 10 + 150, oy + 23 + 10 + 10), kWhite);   // "First": inactive caption
    EXPECT_EQ(xwd.at(ox + 4 + 320 + 150, oy + 23 + 200 + 10), kNavy);  // "Second": active caption

    if (!HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed; the click part is left out";
    // Client point (50, 40) of "First", the inactive child: document area
    // at (4, 23) of the frame, the child at (10, 10) in it, its client 4 and
    // 4 + 19 in.
    int cx = ox + 4 + 10 + 4 + 50, cy = oy + 23 + 10 + 23 + 40;
    std::string click = "DISPLAY=" + Display() + " xdotool mousemove " + std::to_string(cx) + " " + std::to_string(cy) +
                        " sleep 0.2 click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    ASSERT_TRUE(WaitForText(out, "click First 50 40")) << ReadFile(out);
    // The click made "First" the active child with the focus: typed text reaches it.
    ASSERT_EQ(std::system(("DISPLAY=" + Display() + " xdotool type --delay 50 aq").c_str()), 0);
    ASSERT_TRUE(WaitForText(out, "char First a\nchar First q")) << ReadFile(out);
}

}  // namespace
