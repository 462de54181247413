// A dialog on the SDL backend under a virtual X server answers a real
// click on its OK button (XTest through xdotool). The X server's screenshot
// (xwd) finds where the layer's screen lies on the X screen. Skips when
// Xvfb, xwd or xdotool is missing.
#include <gtest/gtest.h>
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

namespace fs = std::filesystem;

bool HasTool(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Polls until the file holds the text or about five seconds pass.
bool WaitForText(const fs::path& p, const std::string& text) {
    for (int i = 0; i < 100; ++i) {
        if (ReadFile(p).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// An XWD dump: a header of big-endian 32-bit fields, a colour table, rows.
struct Xwd {
    int width = 0, height = 0, bpp = 0, bytesPerLine = 0;
    bool msbFirst = false;
    uint32_t masks[3]{};
    std::string data;
    size_t pixels = 0;

    static uint32_t Be(const std::string& s, size_t at) {
        return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
               (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
    }
    bool load(const fs::path& p) {
        data = ReadFile(p);
        if (data.size() < 100) return false;
        uint32_t headerSize = Be(data, 0);
        width = int(Be(data, 16));
        height = int(Be(data, 20));
        msbFirst = Be(data, 28) == 1;
        bpp = int(Be(data, 44));
        bytesPerLine = int(Be(data, 48));
        masks[0] = Be(data, 56);
        masks[1] = Be(data, 60);
        masks[2] = Be(data, 64);
        uint32_t colors = Be(data, 76);
        pixels = headerSize + size_t(colors) * 12;
        return (bpp == 24 || bpp == 32) && bytesPerLine >= width * bpp / 8 &&
               data.size() >= pixels + size_t(bytesPerLine) * size_t(height);
    }
    static int Channel(uint32_t v, uint32_t mask) {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        return int((v & mask) >> shift);
    }
    // 0x00bbggrr like the drawing layer's colours.
    uint32_t at(int x, int y) const {
        int n = bpp / 8;   // 24-bit pixels are packed in three bytes
        size_t o = pixels + size_t(y) * size_t(bytesPerLine) + size_t(x) * size_t(n);
        const auto* b = reinterpret_cast<const uint8_t*>(data.data() + o);
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint32_t(b[msbFirst ? i : n - 1 - i]) << (8 * (n - 1 - i));
        int r = Channel(v, masks[0]), g = Channel(v, masks[1]), bl = Channel(v, masks[2]);
        return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(bl) << 16);
    }
};


class UiSdlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasTool("Xvfb")) GTEST_SKIP() << "Xvfb is not installed; the SDL backend test needs it";
        if (!HasTool("xwd")) GTEST_SKIP() << "xwd (x11-apps) is not installed";
        dir_ = fs::temp_directory_path() / ("lumbra_ui_sdl_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "_" + std::to_string(std::rand()));
        fs::create_directories(dir_);
        // A display number nobody uses, in a range of its own so that the window
    // system's Xvfb test, which may run at the same time, never picks it.
        for (display_ = 150; display_ < 200; ++display_)
            if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(display_)) &&
                !fs::exists("/tmp/.X" + std::to_string(display_) + "-lock"))
                break;
        std::string cmd = "Xvfb :" + std::to_string(display_) + " -screen 0 800x600x24 -nolisten tcp >" +
                          (dir_ / "xvfb.log").string() + " 2>&1 & echo $! >" + (dir_ / "xvfb.pid").string();
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        started_ = true;
        bool up = false;
        for (int i = 0; i < 100 && !up; ++i) {
            up = std::system(("xwd -root -silent -display :" + std::to_string(display_) + " -out /dev/null 2>/dev/null")
                                 .c_str()) == 0;
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(up) << "Xvfb did not come up: " << ReadFile(dir_ / "xvfb.log");
    }
    void TearDown() override {
        if (fs::exists(dir_ / "demo.pid")) std::system(("kill $(cat " + (dir_ / "demo.pid").string() + ") 2>/dev/null").c_str());
        if (started_) std::system(("kill $(cat " + (dir_ / "xvfb.pid").string() + ") 2>/dev/null").c_str());
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Display() const { return std::string(":").append(std::to_string(display_)); }

    fs::path dir_;
    int display_ = 0;
    bool started_ = false;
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
