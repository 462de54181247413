// The program's dialogs on the headless window system: the string table and
// the dialog templates registered, a frame window that owns the dialogs and
// records the activation messages it and its document area receive, and the
// layer installed. Dialogs are answered through the platform's test hooks
// (SetDialogTestHook, SetDialogAnswers).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/win/headless.h"
#include "resources/program_strings.h"
#include "ui/dialog_layer.h"
#include "ui/dialog_settings.h"

namespace dialog_test {

struct Activation {
    win::HWND window;
    win::WPARAM active;
};
inline std::vector<Activation>& Activations() {
    static std::vector<Activation> log;
    return log;
}

inline win::LRESULT RecordActivation(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_NCACTIVATE) Activations().push_back({window, wParam});
    return win::DefWindowProc(window, message, wParam, lParam);
}

// A parent window that notes the WM_COMMAND notifications of its controls:
// the control id, and the low and high words of lParam.
struct Notice {
    int id, item, code;
};
inline std::vector<Notice>& Notices() {
    static std::vector<Notice> notices;
    return notices;
}
inline win::LRESULT NoticeParentProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_COMMAND)
        Notices().push_back({int(wParam), int(win::LOWORD(win::DWORD(lParam))), int(win::HIWORD(win::DWORD(lParam)))});
    return win::DefWindowProc(window, message, wParam, lParam);
}
inline win::HWND MakeNoticeParent() {
    Notices().clear();
    win::WNDCLASS wc{};
    wc.lpfnWndProc = NoticeParentProc;
    wc.lpszClassName = "NoticeParent";
    win::RegisterClass(&wc);
    return win::CreateWindow("NoticeParent", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
}

// The text of a dialog's control.
inline std::string ItemText(win::HWND dialog, int id) { return win::GetDlgItemString(dialog, id); }

// A control's rectangle in the dialog's client coordinates.
inline win::RECT ItemRect(win::HWND dialog, int id) {
    win::RECT r;
    win::GetWindowRect(win::GetDlgItem(dialog, id), &r);
    win::POINT a{r.left, r.top}, b{r.right, r.bottom};
    win::ScreenToClient(dialog, &a);
    win::ScreenToClient(dialog, &b);
    return win::RECT{a.x, a.y, b.x, b.y};
}

// Presses a button of an open dialog (posted, as a click would).
inline void Press(win::HWND dialog, int id) {
    win::PostMessage(dialog, win::WM_COMMAND, win::WPARAM(id), win::LPARAM(win::GetDlgItem(dialog, id)));
}

// The world itself, for fixtures that have a base of their own.
struct DialogEnvironment {
    void Start() {
        ASSERT_TRUE(win::InitWindowSystemWith("headless", 640, 480));
        RegisterProgramStrings();
        Activations().clear();
        win::WNDCLASS wc{};
        wc.lpfnWndProc = RecordActivation;
        wc.lpszClassName = "DialogWorldWindow";
        win::RegisterClass(&wc);
        frame = win::CreateWindow("DialogWorldWindow", "Frame", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 20, 10,
                                  600, 440, nullptr, nullptr, nullptr, nullptr);
        documentArea = win::CreateWindow("DialogWorldWindow", "", win::WS_CHILD | win::WS_VISIBLE, 0, 0, 580, 380,
                                         frame, nullptr, nullptr, nullptr);
        SetDialogLayerWindows(frame, documentArea);
        InstallDialogLayer();
        win::PumpMessages();
        Activations().clear();
    }
    void Stop() {
        win::SetDialogTestHook(nullptr);
        win::SetDialogAnswers({});
        SetDefaultDialogTitlebar(true);
        SetDefaultHCCompatibility(0);
        SetDialogLayerWindows(nullptr, nullptr);
        win::ShutdownWindowSystem();
        Activations().clear();
    }
    win::HWND frame = nullptr;
    win::HWND documentArea = nullptr;
};

class DialogWorld : public ::testing::Test {
protected:
    void SetUp() override {
        environment_.Start();
        frame = environment_.frame;
        documentArea = environment_.documentArea;
    }
    void TearDown() override { environment_.Stop(); }
    win::HWND frame = nullptr;
    win::HWND documentArea = nullptr;

private:
    DialogEnvironment environment_;
};

}  // namespace dialog_test
