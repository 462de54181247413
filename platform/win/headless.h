// Driving the window system without a display: input injection, the
// virtual clock, pumping and screenshots. Injection works on every backend;
// the clock calls only move the headless backend's virtual clock.
#pragma once
#include <memory>
#include <string>
#include "platform/gfx/surface.h"
#include "platform/win/win.h"

namespace win {

// Screen coordinates; button 0 left, 1 right, 2 middle.
void InjectMouseMove(int x, int y);
void InjectMouseDown(int x, int y, int button = 0);
void InjectMouseUp(int x, int y, int button = 0);
// Down and up at the point.
void InjectClick(int x, int y, int button = 0);
// A press from (x0, y0), moves in `steps` equal steps, and the release at (x1, y1).
void InjectDrag(int x0, int y0, int x1, int y1, int steps = 4, int button = 0);
void InjectKeyDown(int vk);
void InjectKeyUp(int vk);
void InjectKey(int vk);   // down and up
// Characters in the Windows character set, each a WM_CHAR for the focus.
void InjectText(const std::string& chars);
void InjectDropFiles(const std::vector<std::string>& utf8Paths, int x, int y);

// The virtual clock in milliseconds (0 at start).
DWORD VirtualClock();
void AdvanceClock(DWORD ms);
// Called when a wait finds nothing to wait for; it may inject input and
// answers whether it did. Null removes it.
void SetIdleHook(bool (*hook)());

// Takes and dispatches (after TranslateMessage) every message that is ready
// now, paint included, without waiting; answers how many. Stops early at
// WM_QUIT, which stays posted, and at a second paint of one window (a window
// that does not validate would be painted for ever).
int PumpMessages();

// The cursor shown now (null: none) and whether it is visible.
HCURSOR DisplayedCursor();
bool CursorVisible();

// The screen or one window's rectangle of it.
std::unique_ptr<gfx::Surface> CaptureScreen();
std::unique_ptr<gfx::Surface> CaptureWindow(HWND hwnd);
bool SaveScreenPng(const std::string& path);
bool SaveWindowPng(HWND hwnd, const std::string& path);

}  // namespace win
