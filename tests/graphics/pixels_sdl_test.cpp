// The pixel scene (system icons plotted, a pixel buffer copied) through the
// real display path: the SDL backend under a virtual X server, read back
// with xwd and compared with the same scene drawn here into a memory port.
// Skips when Xvfb or xwd is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "graphics/cursors.h"
#include "graphics/pixels_scene.h"
#include "graphics/port_test_support.h"
#include "platform/win/win.h"
#include "platform/xvfb_fixture.h"
#include "resources/graphics_images.h"

namespace {

using namespace xvfb_test;

class PixelsSdlTest : public XvfbFixture {
protected:
    PixelsSdlTest() : XvfbFixture("pixels_sdl") {}
};

TEST_F(PixelsSdlTest, IconsAndBuffersReachTheScreenPixelForPixel) {
    // The scene as this process draws it.
    RegisterGraphicsResources();
    ASSERT_TRUE(win::InitWindowSystem(320, 200));
    StartCursorService();
    ASSERT_EQ(GraphicsInit(), 0);
    std::vector<uint32_t> expected;
    {
        porttest::TestPort port(pixels_scene::kWidth, pixels_scene::kHeight, 32);
        pixels_scene::Draw();
        for (int y = 0; y < pixels_scene::kHeight; ++y)
            for (int x = 0; x < pixels_scene::kWidth; ++x) expected.push_back(port.at(x, y) & 0xFFFFFF);
    }
    GraphicsTerm();
    win::ShutdownWindowSystem();

    const fs::path out = dir_ / "demo.txt";
    const std::string cmd = "DISPLAY=" + Display() + " LUMBRA_BACKEND=sdl SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
                            LUMBRA_PIXELS_DEMO + " >" + out.string() + " 2>&1 & echo $! >" + (dir_ / "demo.pid").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(WaitForText(out, "ready sdl")) << ReadFile(out);
    Xwd xwd;
    int left = -1, top = -1;
    for (int attempt = 0; attempt < 40 && left < 0; ++attempt) {
        const fs::path shot = dir_ / "screen.xwd";
        ASSERT_EQ(std::system(("xwd -root -silent -display " + Display() + " -out " + shot.string()).c_str()), 0);
        ASSERT_TRUE(xwd.load(shot));
        for (int y = 0; y < xwd.height && left < 0; ++y)
            for (int x = 0; x + pixels_scene::kWidth <= xwd.width; ++x)
                if (xwd.at(x, y) == 0x00FF00 && xwd.at(x + pixels_scene::kWidth - 1, y) == 0x00FF00) {
                    left = x;
                    top = y;
                    break;
                }
        if (left < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_GE(left, 0) << "the scene is not on the screen";
    ASSERT_LE(top + pixels_scene::kHeight, xwd.height);
    int differing = 0;
    for (int y = 0; y < pixels_scene::kHeight; ++y)
        for (int x = 0; x < pixels_scene::kWidth; ++x)
            differing += uint32_t(xwd.at(left + x, top + y)) != expected[size_t(y) * pixels_scene::kWidth + x];
    EXPECT_EQ(differing, 0);
}

}  // namespace
