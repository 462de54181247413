// Helpers of the drawing-port tests: the graphics subsystem started for the
// test, and paint ports over new 1- or 32-bit memory bitmaps, made current.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "platform/gfx/gdi.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/win/win.h"

namespace porttest {

inline constexpr uint32_t kWhite32 = 0x00FFFFFF;
inline constexpr uint32_t kBlack32 = 0x00000000;

// A memory DC over a new bitmap with a paint port on it, current while it
// lives; the surface starts white.
class TestPort {
public:
    TestPort(int width, int height, int bitsPerPixel) {
        dc = win::CreateCompatibleDC(nullptr);
        bitmap = win::CreateBitmap(width, height, 1, win::UINT(bitsPerPixel), nullptr);
        old = win::SelectObject(dc, bitmap);
        surface().fill(bitsPerPixel == 1 ? 1 : kWhite32);
        port = NewPaintPort(nullptr, dc);
        previous = ExchangePort(port);
    }
    ~TestPort() {
        SelectPort(previous == port ? nullptr : previous);
        DisposePort(port);
        win::SelectObject(dc, old);
        win::DeleteDC(dc);
        win::DeleteObject(bitmap);
    }
    TestPort(const TestPort&) = delete;
    TestPort& operator=(const TestPort&) = delete;

    gfx::Surface& surface() const { return *gfx::DCSurface(dc); }
    bool mono() const { return surface().isMono(); }
    // Whether the device pixel is black (mono: 0; colour: RGB 0).
    bool black(int x, int y) const { return surface().pixel(x, y) == (mono() ? 0u : kBlack32); }
    bool white(int x, int y) const { return surface().pixel(x, y) == (mono() ? 1u : kWhite32); }
    uint32_t at(int x, int y) const { return surface().pixel(x, y); }
    void clear() const { surface().fill(mono() ? 1 : kWhite32); }
    // Rows of '#' (black) and '.' (anything else).
    std::vector<std::string> picture() const {
        std::vector<std::string> rows;
        for (int y = 0; y < surface().height(); ++y) {
            std::string r;
            for (int x = 0; x < surface().width(); ++x) r += black(x, y) ? '#' : '.';
            rows.push_back(r);
        }
        return rows;
    }
    int blackCount() const {
        int n = 0;
        for (int y = 0; y < surface().height(); ++y)
            for (int x = 0; x < surface().width(); ++x) n += black(x, y);
        return n;
    }

    win::HDC dc = nullptr;
    win::HBITMAP bitmap = nullptr;
    win::HGDIOBJ old = nullptr;
    GraphicsPort* port = nullptr;
    GraphicsPort* previous = nullptr;
};

// The graphics subsystem started for each test and stopped after it.
class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(GraphicsInit(), 0); }
    void TearDown() override { GraphicsTerm(); }
};

// A visible 100 × 80 popup window of a plain class, in the window system
// the caller started; null when it cannot be made.
inline win::HWND NewTestWindow(const char* className) {
    win::WNDCLASS wc{};
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = className;
    win::RegisterClass(&wc);
    return win::CreateWindow(className, "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr,
                             nullptr, nullptr);
}

// Both depths a port draws on.
class PortDepthTest : public GraphicsTest, public ::testing::WithParamInterface<int> {};

}  // namespace porttest
