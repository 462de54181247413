// Shared pieces of the control, dialog and menu tests: a headless fixture
// with the layer's classes and a parent window that records notifications.
#pragma once
#include "platform/ui/rect_calls.h"
#include "platform/ui/ui.h"
#include "win_test_support.h"

namespace uitest {

using namespace win;
using wintest::Log;
using wintest::Received;

// One WM_COMMAND taken apart. For a message from a control, lParam holds its window handle; a menu
// command carries none, so control is then null.
struct Command {
    int id;
    int code;
    HWND control;
};

// The static inside an inline function gives the window procedure and the tests one shared list.
inline std::vector<Command>& Commands() {
    static std::vector<Command> c;
    return c;
}

// Records WM_COMMAND (and every message through the shared log).
inline LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Log().push_back({h, m, w, l});
    // The control id travels in the low word of wParam and the notification code in the high word:
    // 0x00010005 gives id 5, code 1.
    if (m == WM_COMMAND) Commands().push_back({LOWORD(DWORD(w)), HIWORD(DWORD(w)), reinterpret_cast<HWND>(l)});
    return DefWindowProc(h, m, w, l);
}

class UiTest : public wintest::WinTest {
protected:
    void SetUp() override {
        // The base fixture must be ready before classes are registered and windows made.
        wintest::WinTest::SetUp();
        RegisterControlClasses();
        Commands().clear();
        wintest::RegisterSimple("UiParent", ParentProc);
        parent = CreateWindow("UiParent", "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 500, 400, nullptr, nullptr,
                              nullptr, nullptr);
        PumpMessages();
    }
    void TearDown() override {
        // The hook and the prepared answers outlive a single test, so they are reset here to keep
        // them from reaching the next one.
        SetDialogTestHook(nullptr);
        SetDialogAnswers({});
        Commands().clear();
        wintest::WinTest::TearDown();
    }
    HWND Child(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
        // A child window has no menu, so that argument carries the control id, which comes back in
        // WM_COMMAND.
        return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                            reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
    }
    // The centre of a window in screen coordinates.
    static POINT Centre(HWND h) {
        RECT r;
        GetWindowRect(h, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static void Click(HWND h) {
        POINT p = Centre(h);
        InjectClick(p.x, p.y);
        PumpMessages();
    }
    static std::string Text(HWND h) {
        char buf[512];
        // The buffer holds 511 characters and the terminator; longer text arrives cut.
        GetWindowText(h, buf, sizeof buf);
        return buf;
    }
    int CountCommands(int id, int code) const {
        int n = 0;
        for (const Command& c : Commands())
            if (c.id == id && c.code == code) ++n;
        return n;
    }
    HWND parent = nullptr;
};

}  // namespace uitest
