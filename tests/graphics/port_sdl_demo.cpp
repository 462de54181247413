// The test card in a window on the SDL backend, for the Xvfb test: the
// window's paint draws it through a window port; prints "ready sdl" once it
// is on the screen and ends by itself after 20 seconds.
#include <cstdio>

#include "graphics/drawing_port.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "support/test_card.h"

using namespace win;

namespace {

GraphicsPort* g_port = nullptr;

LRESULT CardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        SelectPort(g_port);
        test_card::DrawTestCard();
        SelectPort(nullptr);
        return 0;
    }
    case WM_TIMER: PostQuitMessage(0); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

int main() {
    if (!InitWindowSystemWith("sdl", test_card::kWidth, test_card::kHeight)) {
        std::printf("no sdl\n");
        return 2;
    }
    GraphicsInit();
    WNDCLASS wc{};
    wc.lpfnWndProc = CardProc;
    wc.lpszClassName = "TestCardWindow";
    RegisterClass(&wc);
    HWND window = CreateWindow("TestCardWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, test_card::kWidth,
                               test_card::kHeight, nullptr, nullptr, nullptr, nullptr);
    g_port = NewWindowPort(window);
    UpdateWindow(window);
    PumpMessages();
    std::printf("ready sdl\n");
    std::fflush(stdout);
    SetTimer(window, 1, 20000, nullptr);
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0) > 0) DispatchMessage(&message);
    DisposePort(g_port);
    GraphicsTerm();
    DestroyWindow(window);
    ShutdownWindowSystem();
    return 0;
}
