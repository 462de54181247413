// Under Xvfb with the SDL backend, the program as a person starts it: the
// host window is the frame (no second caption, the menu bar at its top), the
// splash shows the program's logo until its timer closes it, the frame's
// Rect and Title settings size and name the host window, resizing the host
// window resizes the frame, and closing it ends the program normally.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/xvfb_fixture.h"
#include "resources/shell_images.h"

// Last: Xlib's macros would clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using xvfb_test::Xwd;

// The menu bar: its items' text and the line under it.
constexpr int kMenuLineY = 18;

// Where the logo's top-left corner is on the screen, or false: the centres
// of the logo's cells show the cells' colours (all but a few, where the
// version lines are written over the strip at the bottom).
bool FindLogo(const Xwd& xwd, int* lx, int* ly) {
    const LogoPicture& logo = kProgramLogo;
    const int columns = int(std::strlen(logo.rows[0]));
    const int rows = int(logo.rowCount), cell = logo.cellSize;
    const int width = columns * cell, height = rows * cell;
    auto colorOf = [&](char letter) {
        for (size_t c = 0; c < logo.colorCount; ++c)
            if (logo.colors[c].letter == letter) return logo.colors[c].color;
        return 0xFFFFFFFFu;
    };
    const uint32_t corner = colorOf(logo.rows[0][0]);
    const int allowed = columns * rows / 20;
    for (int y = 0; y + height <= xwd.height; ++y)
        for (int x = 0; x + width <= xwd.width; ++x) {
            if (xwd.at(x, y) != corner || (x > 0 && xwd.at(x - 1, y) == corner) || (y > 0 && xwd.at(x, y - 1) == corner))
                continue;
            int wrong = 0;
            for (int r = 0; r < rows && wrong <= allowed; ++r)
                for (int c = 0; c < columns && wrong <= allowed; ++c)
                    if (xwd.at(x + c * cell + cell / 2, y + r * cell + cell / 2) != colorOf(logo.rows[r][c])) ++wrong;
            if (wrong <= allowed) {
                *lx = x;
                *ly = y;
                return true;
            }
        }
    return false;
}

// The menu bar across the host window's top: the line under it runs from
// the left edge to the right one, "File" is drawn in black above it, and
// nothing but the menu bar lies above (no caption of the frame's own).
bool MenuBarAcross(const Xwd& xwd, int left, int top, int width) {
    for (int x = left; x < left + width; ++x)
        if (xwd.at(x, top + kMenuLineY) != 0) return false;
    int ink = 0;
    for (int y = top + 2; y < top + kMenuLineY - 2; ++y)
        for (int x = left + 4; x < left + 34; ++x) ink += xwd.at(x, y) == 0 ? 1 : 0;
    if (ink < 20) return false;
    for (int x = left; x < left + width; ++x)
        if (xwd.at(x, top) != 0xFFFFFF) return false;
    return true;
}

// The X side: the program's one top-level window, its name and size, and
// the window manager's close request.
// A window that went away between two requests is no reason to end the test.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

class XClient {
public:
    explicit XClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        XSetErrorHandler(&IgnoreXErrors);
    }
    ~XClient() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    bool ok() const { return display_ != nullptr; }

    // The first viewable child of the root with a name; 0 when none yet.
    Window ProgramWindow() {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) return 0;
        for (unsigned i = 0; i < count && found == 0; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            if (!Name(children[i]).empty()) found = children[i];
        }
        if (children != nullptr) XFree(children);
        return found;
    }
    std::string Name(Window window) {
        char* name = nullptr;
        std::string text;
        if (XFetchName(display_, window, &name) != 0 && name != nullptr) text = name;
        if (name != nullptr) XFree(name);
        return text;
    }
    bool Geometry(Window window, int* x, int* y, int* width, int* height) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window, &attributes) == 0) return false;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, x, y, &child);
        *width = attributes.width;
        *height = attributes.height;
        return true;
    }
    void Resize(Window window, int width, int height) {
        XResizeWindow(display_, window, unsigned(width), unsigned(height));
        XSync(display_, False);
    }
    // What a window manager sends when the person clicks the close box.
    void RequestClose(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XSync(display_, False);
    }

private:
    Display* display_;
};

class FrameWindowSdlTest : public xvfb_test::XvfbFixture {
protected:
    FrameWindowSdlTest() : XvfbFixture("frame_window_sdl") {}

    void TearDown() override {
        x_.reset();   // before the X server goes
        if (child_ > 0) {
            kill(child_, SIGTERM);
            waitpid(child_, nullptr, 0);
        }
        XvfbFixture::TearDown();
    }

    // Starts the program in the test's folder on the X server.
    void Start(const std::string& program) {
        std::vector<std::string> settings = {"DISPLAY=" + Display(), "LUMBRA_BACKEND=sdl", "SDL_AUDIODRIVER=dummy",
                                             "ASAN_OPTIONS=detect_leaks=0"};
        std::vector<char*> env;
        for (std::string& s : settings) env.push_back(s.data());
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "LUMBRA_BACKEND=", 15) != 0 &&
                std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
                env.push_back(*e);
        env.push_back(nullptr);
        std::string path = program;
        char* argv[] = {path.data(), nullptr};
        const std::string folder = dir_.string(), out = (dir_ / "out.txt").string();
        child_ = fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            if (chdir(folder.c_str()) != 0) _exit(126);
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            execve(argv[0], argv, env.data());
            _exit(127);
        }
    }
    // The program's exit status once it ended (polling up to twenty seconds), else -1.
    int WaitForExit() {
        for (int i = 0; i < 400; ++i) {
            int status = 0;
            if (waitpid(child_, &status, WNOHANG) == child_) {
                child_ = 0;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    // The program's host window, once it is on the screen.
    Window WaitForWindow(XClient& x) {
        for (int i = 0; i < 100; ++i) {
            if (Window w = x.ProgramWindow()) return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return 0;
    }
    // The program under a name of its own in the test's folder, so that the
    // folder is its settings folder.
    std::string ProgramWithSettings(const std::string& settings) {
        const fs::path copy = dir_ / "lumbra";
        std::error_code error;
        fs::create_hard_link(LUMBRA_PROGRAM, copy, error);
        if (error) fs::copy_file(LUMBRA_PROGRAM, copy, error);
        std::ofstream(dir_ / "LUMBRA.INI") << settings;
        return error ? std::string() : copy.string();
    }
    std::string Output() { return xvfb_test::ReadFile(dir_ / "out.txt"); }

    // Starts the program and waits for its host window.
    void Launch(const std::string& program) {
        Start(program);
        x_ = std::make_unique<XClient>(Display());
        ASSERT_TRUE(x_->ok());
        window_ = WaitForWindow(*x_);
        ASSERT_NE(window_, 0u) << Output();
    }
    // The menu bar across the host window where it is now.
    bool MenuBarShown(const Xwd& shot) {
        int left = 0, top = 0, width = 0, height = 0;
        return Geometry(&left, &top, &width, &height) && MenuBarAcross(shot, left, top, width);
    }
    // The host window's place and size; the window is looked up again when
    // the one found first is gone (the backend may replace it while starting).
    bool Geometry(int* left, int* top, int* width, int* height) {
        if (x_->Geometry(window_, left, top, width, height)) return true;
        if (Window again = x_->ProgramWindow()) window_ = again;
        return x_->Geometry(window_, left, top, width, height);
    }

    pid_t child_ = 0;
    std::unique_ptr<XClient> x_;
    Window window_ = 0;
};

TEST_F(FrameWindowSdlTest, TheFrameFillsTheHostWindowWithItsMenuBarAndTheSplashUntilItsTimer) {
    ASSERT_NO_FATAL_FAILURE(Launch(LUMBRA_PROGRAM));
    Xwd xwd;
    int lx = -1, ly = -1;
    ASSERT_TRUE(ShotUntil(&xwd, [&](const Xwd& s) { return MenuBarShown(s) && FindLogo(s, &lx, &ly); }))
        << "no menu bar with the splash over it: " << Output();
    // The splash is centred over the frame, below the menu bar.
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(Geometry(&left, &top, &width, &height));
    const int logoWidth = int(std::strlen(kProgramLogo.rows[0])) * kProgramLogo.cellSize;
    EXPECT_NEAR(lx + logoWidth / 2, left + width / 2, 4);
    EXPECT_GT(ly, top + kMenuLineY);
    // Its timer closes it; the frame with its menu bar stays.
    EXPECT_TRUE(ShotUntil(&xwd, [&](const Xwd& s) {
        int ax = 0, ay = 0;
        return !FindLogo(s, &ax, &ay) && MenuBarShown(s) && s.at(left + width / 2, top + height / 2) == 0xFFFFFF;
    })) << "the splash stayed: " << Output();
    EXPECT_EQ(x_->Name(window_), "Lumbra");
}

TEST_F(FrameWindowSdlTest, TheFrameSettingsSizeAndNameTheHostWindowWhichResizesTheFrame) {
    const std::string program = ProgramWithSettings("[FrameWindow]\nRect=10,20,610,420\nTitle=Card Desk\n[Init]\nNoLogo=1\n");
    ASSERT_FALSE(program.empty());
    ASSERT_NO_FATAL_FAILURE(Launch(program));
    // The host window takes the frame's place, size and title as the program sets them up.
    int left = 0, top = 0, width = 0, height = 0;
    bool placed = false;
    for (int i = 0; i < 100 && !placed; ++i) {
        placed = Geometry(&left, &top, &width, &height) && left == 10 && top == 20 && width == 600 &&
                 height == 400 && x_->Name(window_) == "Card Desk";
        if (!placed) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(placed) << left << ", " << top << ", " << width << " x " << height << " \"" << x_->Name(window_) << "\"";
    Xwd xwd;
    EXPECT_TRUE(ShotUntil(&xwd, [&](const Xwd& s) { return MenuBarShown(s); })) << Output();

    // A smaller host window: the frame takes its size rather than being
    // squeezed into it (the menu line stays where it was, ending at the new edge).
    x_->Resize(window_, 500, 300);
    EXPECT_TRUE(ShotUntil(&xwd, [&](const Xwd& s) {
        int l = 0, t = 0, w = 0, h = 0;
        return Geometry(&l, &t, &w, &h) && w == 500 && h == 300 && MenuBarShown(s) &&
               s.at(l + w - 1, t + h - 1) == 0xFFFFFF;
    })) << Output();
}

TEST_F(FrameWindowSdlTest, ClosingTheHostWindowEndsTheProgramNormally) {
    ASSERT_NO_FATAL_FAILURE(Launch(LUMBRA_PROGRAM));
    Xwd xwd;
    ASSERT_TRUE(ShotUntil(&xwd, [&](const Xwd& s) { return MenuBarShown(s); })) << Output();
    x_->RequestClose(window_);
    const int status = WaitForExit();
    ASSERT_NE(status, -1) << "the program did not end: " << Output();
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << Output();
}

}  // namespace
