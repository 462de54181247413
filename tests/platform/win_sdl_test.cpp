// The SDL backend under a virtual X server: the demo program shows a frame
// with two MDI children, the X server's own screenshot tool (xwd) reads the
// screen back, and a synthetic click and typing (XTest through xdotool) reach
// the child under the mouse. Skips when Xvfb, xwd or xdotool is missing.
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

// Polls until the file holds the text or about twenty seconds pass (a
// loaded machine can take seconds to start the X server and the program).
bool WaitForText(const fs::path& p, const std::string& text) {
    for (int i = 0; i < 400; ++i) {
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

constexpr uint32_t kNavy = 0x800000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

class WinSdlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasTool("Xvfb")) GTEST_SKIP() << "Xvfb is not installed; the SDL backend test needs it";
        if (!HasTool("xwd")) GTEST_SKIP() << "xwd (x11-apps) is not installed";
        dir_ = fs::temp_directory_path() / ("lumbra_win_sdl_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "_" + std::to_string(std::rand()));
        fs::create_directories(dir_);
        // A display number nobody uses.
        for (display_ = 90; display_ < 140; ++display_)
            if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(display_)) &&
                !fs::exists("/tmp/.X" + std::to_string(display_) + "-lock"))
                break;
        std::string cmd = "Xvfb :" + std::to_string(display_) + " -screen 0 800x600x24 -nolisten tcp >" +
                          (dir_ / "xvfb.log").string() + " 2>&1 & echo $! >" + (dir_ / "xvfb.pid").string();
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        started_ = true;
        bool up = false;
        for (int i = 0; i < 400 && !up; ++i) {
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
    std::string Display() const { return ":" + std::to_string(display_); }

    fs::path dir_;
    int display_ = 0;
    bool started_ = false;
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
