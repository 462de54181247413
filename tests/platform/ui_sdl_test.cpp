// A dialog on the SDL backend under a virtual X server answers a real
// click on its OK button (XTest through xdotool). The X server's screenshot
// (xwd) finds where the layer's screen lies on the X screen. Skips when
// Xvfb, xwd or xdotool is missing.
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

class UiSdlTest : public XvfbFixture {
protected:
    UiSdlTest() : XvfbFixture("ui_sdl") {}
};

TEST_F(UiSdlTest, ADialogAnswersAClickOnItsOkButton) {
    if (!HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed; the click cannot be made";
    fs::path out = dir_ / "demo.txt";
    std::string cmd = "DISPLAY=" + Display() + " LUMBRA_BACKEND=sdl SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
                      LUMBRA_UI_DEMO + " >" + out.string() + " 2>&1 & echo $! >" + (dir_ / "demo.pid").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(WaitForText(out, "ready ")) << ReadFile(out);
    // Give the backend a moment to show the frame it drew.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    unsigned caption = 0;
    int cx = 0, cy = 0, okx = 0, oky = 0;
    std::string text = ReadFile(out);
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("ready "), "ready %u %d %d %d %d", &caption, &cx, &cy, &okx, &oky), 5) << text;
    ASSERT_GE(cx, 0) << "the demo found no caption on its own screen";

    fs::path shot = dir_ / "screen.xwd";
    ASSERT_EQ(std::system(("xwd -root -silent -display " + Display() + " -out " + shot.string()).c_str()), 0);
    Xwd xwd;
    ASSERT_TRUE(xwd.load(shot));
    int sx = -1, sy = -1;
    for (int y = 0; y < xwd.height && sy < 0; ++y)
        for (int x = 0; x < xwd.width; ++x)
            if (xwd.at(x, y) == caption) {
                sx = x;
                sy = y;
                break;
            }
    ASSERT_GE(sx, 0) << "the dialog's caption is not on the X screen";
    int x = okx + (sx - cx), y = oky + (sy - cy);
    std::string click = "DISPLAY=" + Display() + " xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                        " sleep 0.2 click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    ASSERT_TRUE(WaitForText(out, "answer 1")) << ReadFile(out);
}

}  // namespace
