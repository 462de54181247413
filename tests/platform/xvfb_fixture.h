// A virtual X server for the SDL backend tests: starts Xvfb on a free display
// of its own choosing, reads the X server's own screenshots (xwd) back, and cleans up.
#pragma once
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace xvfb_test {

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

// The top-left corner of a width x height black outline on the screen, such
// as a push button's (its corners may be cut, so they are not looked at).
bool FindOutline(const Xwd& xwd, int width, int height, int* fx, int* fy) {
    for (int y = 1; y + height <= xwd.height; ++y) {
        for (int x = 1; x + width <= xwd.width; ++x) {
            if (xwd.at(x + 3, y) != 0 || xwd.at(x + 3, y - 1) == 0 || xwd.at(x, y + 3) != 0 ||
                xwd.at(x - 1, y + 3) == 0)
                continue;
            bool frame = true;
            for (int i = 3; i < width - 3 && frame; i += 7)
                frame = xwd.at(x + i, y) == 0 && xwd.at(x + i, y + height - 1) == 0;
            for (int j = 3; j < height - 3 && frame; j += 7)
                frame = xwd.at(x, y + j) == 0 && xwd.at(x + width - 1, y + j) == 0;
            if (frame && xwd.at(x + width / 2, y + height / 2) != 0) {
                *fx = x;
                *fy = y;
                return true;
            }
        }
    }
    return false;
}

// The top-left corner of a width x height black frame with square corners
// round a white middle, such as a plain part's or a rectangle field's, for
// which `also` holds.
template <class Also>
bool FindFrame(const Xwd& xwd, int width, int height, int* fx, int* fy, Also also) {
    for (int y = 0; y + height <= xwd.height; ++y)
        for (int x = 0; x + width <= xwd.width; ++x) {
            if (xwd.at(x, y) != 0 || (x > 0 && xwd.at(x - 1, y) == 0)) continue;
            bool frame = true;
            for (int i = 0; i < width && frame; i += 7) frame = xwd.at(x + i, y) == 0 && xwd.at(x + i, y + height - 1) == 0;
            for (int j = 0; j < height && frame; j += 7) frame = xwd.at(x, y + j) == 0 && xwd.at(x + width - 1, y + j) == 0;
            if (frame && xwd.at(x + width / 2, y + height / 2) == 0xffffff && also(x, y)) {
                *fx = x;
                *fy = y;
                return true;
            }
        }
    return false;
}
inline bool FindFrame(const Xwd& xwd, int width, int height, int* fx, int* fy) {
    return FindFrame(xwd, width, height, fx, fy, [](int, int) { return true; });
}

// Starts Xvfb in SetUp and stops it and the program under test (whose pid
// the test writes to dir_/demo.pid) in TearDown; skips when the tools are missing.
class XvfbFixture : public ::testing::Test {
protected:
    explicit XvfbFixture(const char* name) : name_(name) {}

    void SetUp() override {
        if (!HasTool("Xvfb")) GTEST_SKIP() << "Xvfb is not installed; the SDL backend test needs it";
        if (!HasTool("xwd")) GTEST_SKIP() << "xwd (x11-apps) is not installed";
        // A folder of its own: tests of one file started in the same
        // millisecond once shared a folder, and the first to finish removed it
        // and stopped the other's X server.
        std::string pattern = (fs::temp_directory_path() / ("lumbra_" + name_ + "_XXXXXX")).string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary folder for " << name_;
        dir_ = pattern;
        // Xvfb picks a free display itself and writes its number once it
        // accepts connections, so tests running at the same time never share
        // one. Without -noreset it starts itself over whenever its last client
        // goes (every probe and shot here), and a busy machine can catch the
        // program connecting in between.
        const fs::path numberFile = dir_ / "display";
        std::string cmd = "Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp -noreset >" + numberFile.string() + " 2>" +
                          (dir_ / "xvfb.log").string() + " & echo $! >" + (dir_ / "xvfb.pid").string();
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        started_ = true;
        bool up = false;
        for (int i = 0; i < 400 && !up; ++i) {
            std::string number = ReadFile(numberFile);
            if (!number.empty() && number.back() == '\n') {
                display_ = std::atoi(number.c_str());
                up = std::system(("xwd -root -silent -display :" + std::to_string(display_) +
                                  " -out /dev/null 2>/dev/null").c_str()) == 0;
            }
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

    // The whole X screen, shot by the X server and read back.
    bool Shot(Xwd* xwd) {
        const fs::path shot = dir_ / "screen.xwd";
        if (std::system(("xwd -root -silent -display " + Display() + " -out " + shot.string()).c_str()) != 0)
            return false;
        return xwd->load(shot);
    }
    // Shoots every 200 ms until `found` holds for a shot, at most `tries` times.
    template <class Found>
    bool ShotUntil(Xwd* xwd, Found found, int tries = 100) {
        for (int i = 0; i < tries; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (RestartedWithoutADisplay()) i = 0;
            if (Shot(xwd) && found(*xwd)) return true;
        }
        return false;
    }
    // Starts `program` on the SDL backend in the test's folder with its
    // arguments, its output in the folder's `out`; TearDown stops it.
    void StartProgram(const char* program, const std::string& arguments, const char* out = "out.txt") {
        started_program_ = program;
        arguments_ = arguments;
        out_ = out;
        restarted_ = false;
        Launch();
    }
    // True while the program StartProgram started runs.
    bool Running() {
        return std::system(("kill -0 $(cat " + (dir_ / "demo.pid").string() + ") 2>/dev/null").c_str()) == 0;
    }
    // xdotool on the test's display (pointer moves, clicks, keys).
    bool Tool(const std::string& arguments) {
        return std::system(("DISPLAY=" + Display() + " xdotool " + arguments).c_str()) == 0;
    }

    // Starts the demo program on the SDL backend with its output in `out`,
    // waits for its "ready" line (sdl_demo::ReportDialogReady), finds its
    // caption on the X server's screenshot and clicks the reported button
    // there (XTest through xdotool).
    void ClickReportedButton(const char* program, const fs::path& out) {
        std::string cmd = "DISPLAY=" + Display() +
                          " LUMBRA_BACKEND=sdl SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " + program + " >" +
                          out.string() + " 2>&1 & echo $! >" + (dir_ / "demo.pid").string();
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ASSERT_TRUE(WaitForText(out, "ready ")) << ReadFile(out);
        // Give the backend a moment to show the frame it drew.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        unsigned caption = 0;
        int cx = 0, cy = 0, bx = 0, by = 0;
        std::string text = ReadFile(out);
        ASSERT_EQ(std::sscanf(text.c_str() + text.find("ready "), "ready %u %d %d %d %d", &caption, &cx, &cy, &bx, &by), 5)
            << text;
        ASSERT_GE(cx, 0) << "the demo found no caption on its own screen";
        Xwd xwd;
        ASSERT_TRUE(Shot(&xwd));
        int sx = -1, sy = -1;
        for (int y = 0; y < xwd.height && sy < 0; ++y)
            for (int x = 0; x < xwd.width; ++x)
                if (xwd.at(x, y) == caption) {
                    sx = x;
                    sy = y;
                    break;
                }
        ASSERT_GE(sx, 0) << "the dialog's caption is not on the X screen";
        ASSERT_TRUE(Tool("mousemove " + std::to_string(bx + (sx - cx)) + " " + std::to_string(by + (sy - cy)) +
                         " sleep 0.2 click 1"));
    }

    fs::path dir_;
    int display_ = 0;
    bool started_ = false;

private:
    void Launch() {
        const std::string run = "cd " + dir_.string() + " && DISPLAY=" + Display() +
                                " LUMBRA_BACKEND=sdl SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
                                started_program_ + " " + arguments_ + " >" + (dir_ / out_).string() +
                                " 2>&1 & echo $! >" + (dir_ / "demo.pid").string();
        ASSERT_EQ(std::system(run.c_str()), 0);
    }
    // A program whose display did not open says so and runs without a
    // window. The X server can refuse a connection while the machine is very
    // busy, so the program is started once more (it still fails the test if
    // it cannot open a display that works); true when it was.
    bool RestartedWithoutADisplay() {
        if (started_program_.empty() || restarted_) return false;
        const std::string said = ReadFile(dir_ / out_);
        if (said.find("lumbra: the display did not open") == std::string::npos) return false;
        restarted_ = true;
        std::fprintf(stderr, "the program ran without its display (%s); starting it again\n", said.c_str());
        std::system(("kill $(cat " + (dir_ / "demo.pid").string() + ") 2>/dev/null").c_str());
        // It lets the stack go before the next start opens it.
        for (int i = 0; i < 200 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Launch();
        return true;
    }

    std::string name_;
    std::string started_program_, arguments_, out_;
    bool restarted_ = false;
};

}  // namespace xvfb_test
