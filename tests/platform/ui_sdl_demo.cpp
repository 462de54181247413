// A dialog on the SDL backend for the Xvfb test: prints where its caption
// and OK button lie on the layer's screen, waits for a real click and prints
// the answer. Ends by itself after 20 seconds without one.
#include <cstdio>
#include "platform/ui/ui.h"
#include "platform/win/headless.h"
#include "support/sdl_dialog_report.h"

using namespace win;

namespace {

const char* const kTemplate =
    "DIALOG 0 0 160 60 \"Click OK\" WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER\n"
    "CONTROL \"STATIC\" \"Press the button.\" 10 8 8 140 10 SS_LEFT\n"
    "CONTROL \"BUTTON\" \"OK\" 1 60 36 40 14 BS_DEFPUSHBUTTON | WS_TABSTOP\n";

LRESULT Proc(HWND dlg, UINT m, WPARAM w, LPARAM) {
    if (m == WM_INITDIALOG) {
        SetTimer(dlg, 1, 20000, nullptr);
        return TRUE;
    }
    if (m == WM_TIMER) {
        EndDialog(dlg, -2);
        return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(DWORD(w)) == IDOK) {
        EndDialog(dlg, IDOK);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int main() {
    if (!InitWindowSystemWith("sdl", 640, 480)) {
        std::printf("no sdl\n");
        return 2;
    }
    DialogTemplate t;
    std::string error;
    if (!ParseDialogTemplate(kTemplate, &t, &error)) {
        std::printf("bad template: %s\n", error.c_str());
        return 3;
    }
    t.name = "ClickOk";
    SetDialogTestHook([](HWND dlg, const std::string&) {
        sdl_demo::ReportDialogReady(dlg, IDOK);
    });
    LRESULT r = DialogBoxIndirectParam(t, nullptr, Proc, 0);
    std::printf("answer %ld\n", long(r));
    std::fflush(stdout);
    ShutdownWindowSystem();
    return 0;
}
