// The headless backend: the screen stays in memory, input is injected,
// time is a virtual clock that moves only when told to, or when a wait jumps
// it to the next timer.
#include <algorithm>
#include "platform/win/headless.h"
#include "platform/win/window_internal.h"

namespace win {
namespace {

class HeadlessBackend;
// The backend started last, through which the free clock functions below reach the virtual clock;
// null when it has stopped.
HeadlessBackend* g_headless = nullptr;
bool (*g_idleHook)() = nullptr;

class HeadlessBackend : public Backend {
public:
    const char* name() const override { return "headless"; }
    bool start(int, int) override {
        g_headless = this;
        clock_ = 0;
        return true;
    }
    void stop() override {
        // Only the registered backend clears the pointer, so stopping an earlier one does not cut
        // off a later one.
        if (g_headless == this) g_headless = nullptr;
    }
    void poll() override {}
    // Nothing really waits here. With a deadline the clock jumps straight to it; without one the
    // idle hook gets its chance, and its answer tells the caller whether waiting on makes sense.
    bool wait(bool hasDeadline, DWORD deadline) override {
        if (hasDeadline) {
            // The signed difference keeps the order right when the clock wraps: from 0xFFFFFFF0 to
            // 0x10 is 32 ms ahead. A deadline already past must not turn the clock back.
            if (int32_t(deadline - clock_) > 0) clock_ = deadline;
            return true;
        }
        if (g_idleHook && g_idleHook()) return true;
        return false;
    }
    DWORD now() override { return clock_; }
    void present() override {}
    void setCursor(HCURSOR cursor, bool visible) override {
        cursor_ = cursor;
        visible_ = visible;
    }
    void warpCursor(POINT) override {}
    bool getClipboardText(std::string* text) override {
        *text = clipboard_;
        return true;
    }
    bool setClipboardText(const std::string& text) override {
        clipboard_ = text;
        return true;
    }
    void beep() override {}

    void advance(DWORD ms) { clock_ += ms; }
    HCURSOR cursor() const { return cursor_; }
    bool visible() const { return visible_; }

private:
    DWORD clock_ = 0;
    HCURSOR cursor_ = nullptr;
    bool visible_ = true;
    std::string clipboard_;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

void InjectMouseMove(int x, int y) { QueueMouseMove({x, y}); }
// The move goes first, so the press follows a pointer that is already at the point.
void InjectMouseDown(int x, int y, int button) {
    QueueMouseMove({x, y});
    QueueMouseButton(button, true, {x, y});
}
void InjectMouseUp(int x, int y, int button) {
    QueueMouseMove({x, y});
    QueueMouseButton(button, false, {x, y});
}
void InjectClick(int x, int y, int button) {
    InjectMouseDown(x, y, button);
    InjectMouseUp(x, y, button);
}

void InjectDrag(int x0, int y0, int x1, int y1, int steps, int button) {
    if (steps < 1) steps = 1;
    InjectMouseDown(x0, y0, button);
    for (int i = 1; i <= steps; ++i) {
        // Each point is computed from the start, so rounding does not add up and the last step
        // lands exactly on the end: 0 to 10 in 4 steps gives 2, 5, 7, 10.
        int x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
        // Moves waiting in a row merge into the last, as the old queue did.
        QueueMouseMove({x, y});
    }
    InjectMouseUp(x1, y1, button);
}

void InjectKeyDown(int vk) { QueueKey(vk, true, false); }
void InjectKeyUp(int vk) { QueueKey(vk, false, false); }
void InjectKey(int vk) {
    QueueKey(vk, true, false);
    QueueKey(vk, false, false);
}
void InjectText(const std::string& chars) { QueueText(chars); }
void InjectDropFiles(const std::vector<std::string>& paths, int x, int y) { QueueDropFiles(paths, {x, y}); }

DWORD VirtualClock() { return g_headless ? g_headless->now() : 0; }
void AdvanceClock(DWORD ms) {
    if (g_headless) g_headless->advance(ms);
}
// The hook is asked only when a wait has no deadline; null removes it.
void SetIdleHook(bool (*hook)()) { g_idleHook = hook; }

// Dispatches what is waiting and answers how many messages that was. A window gets at most one
// WM_PAINT per call, and a second one ends the pumping with that message still pending.
int PumpMessages() {
    if (!Running()) return 0;
    int n = 0;
    MSG m;
    std::vector<HWND> painted;
    // The message is looked at before it is removed, so a WM_QUIT or a repeated paint stays for
    // whoever reads the queue next.
    while (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        if (m.message == WM_QUIT) break;
        // A window that does not validate would be painted for ever.
        if (m.message == WM_PAINT && std::find(painted.begin(), painted.end(), m.hwnd) != painted.end()) break;
        if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) break;
        if (m.message == WM_PAINT) painted.push_back(m.hwnd);
        TranslateMessage(&m);
        DispatchMessage(&m);
        ++n;
    }
    return n;
}

HCURSOR DisplayedCursor() {
    if (!Running()) return nullptr;
    // Follows the Windows display counter: the cursor shows while the count is 0 or more.
    return State().cursorCount >= 0 ? State().cursor : nullptr;
}

bool CursorVisible() { return Running() && State().cursorCount >= 0; }

std::unique_ptr<gfx::Surface> CaptureScreen() {
    if (!Running()) return nullptr;
    return gfx::Screen().clone();
}

// Copies the window's rectangle out of the screen, so whatever covers the window there is in the
// picture as well. The surface belongs to the caller; null when the window has no rectangle or the
// surface cannot be made.
std::unique_ptr<gfx::Surface> CaptureWindow(HWND hwnd) {
    RECT r;
    if (!GetWindowRect(hwnd, &r)) return nullptr;
    gfx::Surface& screen = gfx::Screen();
    int w = r.right - r.left, h = r.bottom - r.top;
    auto out = gfx::Surface::Create(w, h, 32);
    if (!out) return nullptr;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out->setPixel(x, y, screen.pixel(r.left + x, r.top + y));
    return out;
}

bool SaveScreenPng(const std::string& path) {
    auto s = CaptureScreen();
    // Without a captured surface nothing is written and the answer is false.
    return s && gfx::WritePng(*s, path);
}

bool SaveWindowPng(HWND hwnd, const std::string& path) {
    auto s = CaptureWindow(hwnd);
    return s && gfx::WritePng(*s, path);
}

}  // namespace win
