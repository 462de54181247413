// The test card through the real display path: a window port on the SDL
// backend under a virtual X server, read back with the X server's own
// screenshot tool and compared with the golden image. Skips when Xvfb or xwd
// is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gfx/surface.h"
#include "platform/xvfb_fixture.h"

namespace {

using namespace xvfb_test;

class PortSdlTest : public XvfbFixture {
protected:
    PortSdlTest() : XvfbFixture("port_sdl") {}
};

TEST_F(PortSdlTest, TheTestCardReachesTheScreenPixelForPixel) {
    const fs::path out = dir_ / "demo.txt";
    const std::string cmd = "DISPLAY=" + Display() + " LUMBRA_BACKEND=sdl SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
                            LUMBRA_PORT_DEMO + " >" + out.string() + " 2>&1 & echo $! >" + (dir_ / "demo.pid").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(WaitForText(out, "ready sdl")) << ReadFile(out);
    auto golden = gfx::ReadPng(std::string(LUMBRA_SOURCE_DIR) + "/tests/data/graphics/test_card.png");
    ASSERT_NE(golden, nullptr);
    // The card's frame is its only pure green: its top-left corner places it.
    Xwd xwd;
    int left = -1, top = -1;
    for (int attempt = 0; attempt < 40 && left < 0; ++attempt) {
        const fs::path shot = dir_ / "screen.xwd";
        ASSERT_EQ(std::system(("xwd -root -silent -display " + Display() + " -out " + shot.string()).c_str()), 0);
        ASSERT_TRUE(xwd.load(shot));
        for (int y = 0; y < xwd.height && left < 0; ++y)
            for (int x = 0; x < xwd.width; ++x)
                if (xwd.at(x, y) == 0x00FF00 && x + 639 < xwd.width && xwd.at(x + 639, y) == 0x00FF00) {
                    left = x;
                    top = y;
                    break;
                }
        if (left < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_GE(left, 0) << "the card is not on the screen";
    ASSERT_LE(top + golden->height(), xwd.height);
    int differing = 0;
    for (int y = 0; y < golden->height(); ++y)
        for (int x = 0; x < golden->width(); ++x) differing += xwd.at(left + x, top + y) != golden->pixel(x, y);
    EXPECT_EQ(differing, 0);
}

}  // namespace
