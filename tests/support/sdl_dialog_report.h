// For the Xvfb dialog demos: once a dialog is up on the SDL backend, prints
// "ready <caption colour> <caption x> <caption y> <button x> <button y>": the
// first caption-coloured pixel of the layer's screen and the centre of the
// button to click, which the test finds again on the X server's screenshot.
#pragma once

#include <cstdio>

#include "platform/ui/ui.h"
#include "platform/win/headless.h"

namespace sdl_demo {

inline void ReportDialogReady(win::HWND dialog, int buttonId) {
    win::ShowWindow(dialog, win::SW_SHOW);
    win::UpdateWindow(dialog);
    win::PumpMessages();
    const win::COLORREF caption = win::GetSysColor(win::COLOR_ACTIVECAPTION);
    auto shot = win::CaptureScreen();
    int cx = -1, cy = -1;
    for (int y = 0; shot && y < shot->height() && cy < 0; ++y)
        for (int x = 0; x < shot->width(); ++x)
            if (shot->pixel(x, y) == caption) {
                cx = x;
                cy = y;
                break;
            }
    win::RECT button;
    win::GetWindowRect(win::GetDlgItem(dialog, buttonId), &button);
    std::printf("ready %u %d %d %d %d\n", unsigned(caption), cx, cy, int(button.left + button.right) / 2,
                int(button.top + button.bottom) / 2);
    std::fflush(stdout);
}

}  // namespace sdl_demo
