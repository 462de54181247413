// A frame with two MDI children on whatever backend the environment picks
// (LUMBRA_BACKEND). Prints "ready <backend>" once the first frame has been
// shown, "click <title> <x> <y>" for each left click in a child's client area
// (client coordinates) and "char <title> <c>" for each character a child
// receives; quits on the character q, on close, or after the number of
// seconds given as its argument (default 10).
#include <cstdio>
#include <cstdlib>
#include "platform/win/win.h"

using namespace win;

namespace {

HWND g_client = nullptr;

LRESULT FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_CREATE: {
        CLIENTCREATESTRUCT ccs{nullptr, 100};
        g_client = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, h, nullptr,
                                nullptr, &ccs);
        return g_client ? 0 : -1;
    }
    case WM_TIMER:
        if (w == 1) {
            KillTimer(h, 1);
            std::printf("ready %s\n", BackendName().c_str());
            std::fflush(stdout);
        } else {
            PostQuitMessage(2);
        }
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefFrameProc(h, g_client, m, w, l);
    }
}

LRESULT ChildProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_LBUTTONDOWN) {
        char title[64];
        GetWindowText(h, title, sizeof title);
        std::printf("click %s %d %d\n", title, GET_X_LPARAM(l), GET_Y_LPARAM(l));
        std::fflush(stdout);
        return 0;
    }
    if (m == WM_CHAR) {
        char title[64];
        GetWindowText(h, title, sizeof title);
        std::printf("char %s %c\n", title, int(w));
        std::fflush(stdout);
        if (w == 'q') PostQuitMessage(1);
        return 0;
    }
    return DefMDIChildProc(h, m, w, l);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (!InitWindowSystem(640, 480)) {
        std::fprintf(stderr, "win_demo: the display backend did not start\n");
        return 3;
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "DemoFrame";
    RegisterClass(&wc);
    wc.lpfnWndProc = ChildProc;
    wc.lpszClassName = "DemoChild";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1));
    wc.hCursor = LoadCursor(nullptr, IDC_CROSS);
    RegisterClass(&wc);
    HWND frame = CreateWindow("DemoFrame", "Lumbra", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 640,
                              480, nullptr, nullptr, nullptr, nullptr);
    if (!frame) return 3;
    CreateMDIWindow("DemoChild", "First", 0, 10, 10, 300, 200, g_client, nullptr, 0);
    CreateMDIWindow("DemoChild", "Second", 0, 320, 200, 300, 200, g_client, nullptr, 0);
    SetTimer(frame, 1, 300, nullptr);
    SetTimer(frame, 2, UINT(seconds > 0 ? seconds : 10) * 1000, nullptr);
    MSG m;
    int code = 0;
    while (GetMessage(&m, nullptr, 0, 0) > 0) {
        if (TranslateMDISysAccel(g_client, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    if (m.message == WM_QUIT) code = int(m.wParam);
    ShutdownWindowSystem();
    return code;
}
