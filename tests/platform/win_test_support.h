// Shared helpers of the window-system tests: a headless fixture and a
// recorder of the messages windows receive.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/gfx/gdi_objects.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"

namespace wintest {

using namespace win;

// RecordingProc appends each message it is given to one shared list, reached through Log, and then
// hands it to DefWindowProc, so a recorded window still behaves in the default way. MessagesOf and
// CountOf read the list back for one window. WinTest starts the headless window system before a
// test and shuts it down after it, clearing the list both times.
struct Received {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message reaching RecordingProc, in order.
inline std::vector<Received>& Log() {
    static std::vector<Received> log;
    return log;
}

inline LRESULT RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Recorded before the default handling, so messages that DefWindowProc sends in turn come
    // after their cause.
    Log().push_back({h, m, w, l});
    return DefWindowProc(h, m, w, l);
}

// The messages of one window within a range, in order.
inline std::vector<UINT> MessagesOf(HWND h, const std::vector<UINT>& interesting) {
    std::vector<UINT> out;
    for (const Received& r : Log()) {
        if (r.hwnd != h) continue;
        // The order is that of the log, not of the list asked for.
        for (UINT i : interesting)
            if (r.msg == i) out.push_back(r.msg);
    }
    return out;
}

inline int CountOf(HWND h, UINT msg) {
    int n = 0;
    for (const Received& r : Log())
        if (r.hwnd == h && r.msg == msg) ++n;
    return n;
}

// The default background is a system colour index plus one, which keeps index 0 apart from a null
// brush.
inline ATOM RegisterSimple(const char* name, WNDPROC proc, UINT style = 0, int extra = 0,
                           HBRUSH background = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1))) {
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extra;
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return RegisterClass(&wc);
}

class WinTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitWindowSystemWith("headless", 640, 480));
        Log().clear();
        SetIdleHook(nullptr);
    }
    void TearDown() override {
        // Shutdown goes first, so the clear also drops whatever it records.
        ShutdownWindowSystem();
        Log().clear();
    }
    static COLORREF ScreenPixel(int x, int y) {
        HDC dc = GetDC(nullptr);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(nullptr, dc);
        return c;
    }
};

}  // namespace wintest
