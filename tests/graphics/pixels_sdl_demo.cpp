// The pixel scene in a window on the SDL backend, for the Xvfb test; prints
// "ready sdl" once it is on the screen and ends by itself after 20 seconds.
#include <cstdio>

#include "graphics/cursors.h"
#include "graphics/pixels_scene.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "resources/graphics_images.h"

using namespace win;

namespace {

GraphicsPort* g_port = nullptr;

LRESULT SceneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        SelectPort(g_port);
        pixels_scene::Draw();
        SelectPort(nullptr);
        return 0;
    }
    case WM_TIMER: PostQuitMessage(0); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

int main() {
    RegisterGraphicsResources();
    if (!InitWindowSystemWith("sdl", pixels_scene::kWidth + 40, pixels_scene::kHeight + 40)) {
        std::printf("no sdl\n");
        return 2;
    }
    StartCursorService();
    GraphicsInit();
    WNDCLASS wc{};
    wc.lpfnWndProc = SceneProc;
    wc.lpszClassName = "PixelSceneWindow";
    RegisterClass(&wc);
    HWND window = CreateWindow("PixelSceneWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, pixels_scene::kWidth,
                               pixels_scene::kHeight, nullptr, nullptr, nullptr, nullptr);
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
