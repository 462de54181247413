// The icon list on the SDL backend for the Xvfb test: a captioned window
// holding a TN_ICON control filled with the icon library's icons; prints
// where its caption and the control's centre lie, waits for a real click and
// prints the notification and the chosen icon. Ends by itself after 20
// seconds without one.
#include <cstdio>
#include <cstring>

#include "icons/icon_library.h"
#include "platform/util/handles.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "resources/program_strings.h"
#include "support/sdl_dialog_report.h"
#include "ui/icon_list.h"

using namespace win;

namespace {

constexpr int kListId = 9;

LRESULT HolderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (int(wParam) == kListId) {
            IconListChoice choice{};
            SendMessage(GetDlgItem(window, kListId), kIconListGetSelection, 0, reinterpret_cast<LPARAM>(&choice));
            std::printf("clicked %d code %d icon %u \"%s\"\n", int(lParam & 0xFFFFFF), int(lParam >> 24), choice.number,
                        choice.name);
            std::fflush(stdout);
            PostQuitMessage(0);
        }
        return 0;
    case WM_TIMER:
        std::printf("timed out\n");
        std::fflush(stdout);
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

int main() {
    if (!InitWindowSystemWith("sdl", 640, 480)) {
        std::printf("no sdl\n");
        return 2;
    }
    RegisterProgramStrings();
    ModuleHandle library = RegisterIconLibrary();
    RegisterIconListClass();
    WNDCLASS wc{};
    wc.lpfnWndProc = HolderProc;
    wc.lpszClassName = "IconListHolder";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1));
    RegisterClass(&wc);
    HWND holder = CreateWindow("IconListHolder", "Icons", WS_POPUP | WS_CAPTION | WS_VISIBLE, 120, 100, 240, 180, nullptr,
                               nullptr, nullptr, nullptr);
    HWND list = CreateWindow(kIconListClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 70, holder,
                             reinterpret_cast<HMENU>(uintptr_t(kListId)), nullptr, nullptr);
    Handle modules = AllocHandle(sizeof(IconListModule));
    const IconListModule module{0, library};
    std::memcpy(HandleData(modules), &module, sizeof module);
    IconListSource source{nullptr, 0, modules, 1};
    SendMessage(list, kIconListFill, 0, reinterpret_cast<LPARAM>(&source));
    FreeHandle(modules);
    SetTimer(holder, 1, 20000, nullptr);
    sdl_demo::ReportDialogReady(holder, kListId);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
    DestroyWindow(holder);
    ShutdownWindowSystem();
    return 0;
}
