// A popup window on the SDL backend whose paint draws through a window port,
// for the Xvfb display tests: prints "ready sdl" once the window is on the
// screen and ends by itself after 20 seconds.
#pragma once

#include <cstdio>

#include "graphics/drawing_port.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"

namespace sdl_demo {

using namespace win;

inline GraphicsPort*& Port() {
    static GraphicsPort* port = nullptr;
    return port;
}

inline void (*&DrawScene())() {
    static void (*draw)() = nullptr;
    return draw;
}

inline LRESULT DemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        win::PAINTSTRUCT paint;
        win::BeginPaint(window, &paint);
        win::EndPaint(window, &paint);
        SelectPort(Port());
        DrawScene()();
        SelectPort(nullptr);
        return 0;
    }
    case WM_TIMER: win::PostQuitMessage(0); return 0;
    default: return win::DefWindowProc(window, message, wParam, lParam);
    }
}

// Runs the window of the given size at the screen's top left; `screenWidth`
// and `screenHeight` size the host screen. `startServices` runs between the
// window system and the graphics start-up. Answers the program's exit code.
inline int RunDemoWindow(int screenWidth, int screenHeight, int width, int height, void (*draw)(),
                         void (*startServices)() = nullptr) {
    if (!win::InitWindowSystemWith("sdl", screenWidth, screenHeight)) {
        std::printf("no sdl\n");
        return 2;
    }
    if (startServices) startServices();
    GraphicsInit();
    DrawScene() = draw;
    win::WNDCLASS wc{};
    wc.lpfnWndProc = DemoProc;
    wc.lpszClassName = "SdlDemoWindow";
    win::RegisterClass(&wc);
    HWND window = win::CreateWindow("SdlDemoWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                    nullptr, nullptr, nullptr);
    Port() = NewWindowPort(window);
    win::UpdateWindow(window);
    win::PumpMessages();
    std::printf("ready sdl\n");
    std::fflush(stdout);
    win::SetTimer(window, 1, 20000, nullptr);
    win::MSG message;
    while (win::GetMessage(&message, nullptr, 0, 0) > 0) win::DispatchMessage(&message);
    DisposePort(Port());
    GraphicsTerm();
    win::DestroyWindow(window);
    win::ShutdownWindowSystem();
    return 0;
}

}  // namespace sdl_demo
