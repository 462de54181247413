// The headless window system with a frame and its MDI client (the document
// area), the drawing layer and the card windows' peers started on them: the
// world in which tests open real card windows. A fixture calls Open before
// the stack fixture's set-up and Close after its tear-down.
#pragma once
#include <gtest/gtest.h>

#include "graphics/drawing_port.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "shell/window_peer.h"

namespace card_window_world {

inline win::HWND g_client = nullptr;

inline win::LRESULT FrameProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_CREATE) {
        win::CLIENTCREATESTRUCT client{nullptr, 100};
        g_client = win::CreateWindow("MDICLIENT", nullptr, win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPCHILDREN, 0,
                                     0, 0, 0, window, nullptr, nullptr, &client);
        return 0;
    }
    return win::DefFrameProc(window, g_client, message, wParam, lParam);
}

// The frame (800 by 600, filling the screen), or null after a failed assertion.
inline win::HWND Open() {
    EXPECT_TRUE(win::InitWindowSystemWith("headless", 800, 600));
    win::WNDCLASS frameClass{};
    frameClass.lpfnWndProc = FrameProc;
    frameClass.lpszClassName = "TestFrame";
    win::RegisterClass(&frameClass);
    win::HWND frame = win::CreateWindow("TestFrame", "Frame", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 0, 0, 800,
                                        600, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(frame, nullptr);
    GraphicsInit(frame, g_client);
    SetPeerFrame(frame, g_client);
    return frame;
}

inline void Close() {
    GraphicsTerm();
    SetPeerFrame(nullptr, nullptr);
    win::ShutdownWindowSystem();
    g_client = nullptr;
}

}  // namespace card_window_world
