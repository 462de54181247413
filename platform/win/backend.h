// The display backends behind the window system: where the screen surface is
// shown, where input comes from, and the clock.
//
// The window system draws into the drawing layer's one screen surface
// (gfx::Screen()); a backend shows it (or keeps it in memory) and turns host
// input into the Queue* calls below. Only backend_sdl.cpp knows SDL.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/win/win_types.h"

namespace win {

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    // Opens the display for a screen of the size (the screen surface is
    // already sized); false when it cannot, with the reason in error().
    virtual bool start(int width, int height) = 0;
    virtual std::string error() const { return std::string(); }
    virtual void stop() = 0;
    // Moves waiting host events into the input queue, without blocking.
    virtual void poll() = 0;
    // Blocks until input arrives or the clock reaches the deadline (when
    // hasDeadline). False when nothing can ever arrive (no deadline and no
    // source of input).
    virtual bool wait(bool hasDeadline, DWORD deadline) = 0;
    // Milliseconds of the backend's clock.
    virtual DWORD now() = 0;
    // The screen surface changed; show it.
    virtual void present() = 0;
    // The cursor to show (null: none) and whether it is shown.
    virtual void setCursor(HCURSOR cursor, bool visible) = 0;
    virtual void warpCursor(POINT screenPoint) = 0;
    virtual bool getClipboardText(std::string* utf8) = 0;
    virtual bool setClipboardText(const std::string& utf8) = 0;
    virtual void beep() = 0;
    // Backends that show the program in one host window of the desktop:
    // its title (Windows character set), and its place and size as the
    // program asks for them. The others ignore these.
    virtual bool hostsWindow() const { return false; }
    virtual void setHostTitle(const std::string&) {}
    virtual void setHostPosition(int, int) {}
    virtual void setHostSize(int, int) {}
};

std::unique_ptr<Backend> MakeHeadlessBackend();
// Null when the program was built without SDL.
std::unique_ptr<Backend> MakeSdlBackend();
// The running backend, null when the window system is stopped.
Backend* ActiveBackend();

// ---- Input from backends (screen coordinates) ------------------------------------------------
void QueueMouseMove(POINT screenPoint);
// button 0 left, 1 right, 2 middle.
void QueueMouseButton(int button, bool down, POINT screenPoint);
// textSeparate: the key's character arrives separately through QueueText.
void QueueKey(int vk, bool down, bool textSeparate = false);
// Characters in the Windows character set, one WM_CHAR each to the focus.
void QueueText(const std::string& windowsChars);
void QueueDropFiles(const std::vector<std::string>& utf8Paths, POINT screenPoint);
// The host window gained or lost the input focus.
void QueueApplicationActive(bool active);
// The host asked to close the program's window: the system Close
// (WM_SYSCOMMAND SC_CLOSE) to the host window, else to the first visible
// top-level window without an owner.
void QueueCloseRequest();
// The person resized the host window: the screen takes the new size.
void QueueScreenResize(int width, int height);
// Whether input waits that the queue has not taken yet.
bool InputPending();

// Host clipboard text through the running backend (headless: in memory).
bool HostClipboardGetText(std::string* utf8);
bool HostClipboardSetText(const std::string& utf8);

}  // namespace win
