// Starting and ending the window system: the backend, the screen, the
// desktop window and the system classes.
#include <cstdlib>
#include "platform/util/ticks.h"
#include "platform/win/window_internal.h"

namespace win {
namespace {

// Null while the window system is stopped. It is set only once a backend has started and cleared
// as the last step of the shutdown. State() dereferences it unchecked, so its callers must know
// that the system is up.
WinState* g_state = nullptr;

// Answering WM_NCCALCSIZE with 0 leaves the rectangle as it came, so the desktop has no frame and
// its client area is the whole window. HTNOWHERE makes bare desktop count as no target for the
// mouse.
LRESULT DesktopProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND) {
        DrawDesktop(reinterpret_cast<HDC>(wParam));
        return 1;
    }
    if (msg == WM_NCPAINT || msg == WM_NCCALCSIZE) return 0;
    if (msg == WM_NCHITTEST) return HTNOWHERE;
    return DefWindowProc(w, msg, wParam, lParam);
}

// Turns the backend's milliseconds into sixtieths of a second, rounding down: 16 ms give 0, 17 ms
// give 1, 1000 ms give 60. The product is formed in 64 bits so that it cannot wrap before the
// division.
uint32_t BackendTicks() {
    if (!g_state || !g_state->backend) return 0;
    return uint32_t(uint64_t(g_state->backend->now()) * 60 / 1000);
}

void DestroyAll() {
    WinState& s = *g_state;
    if (!s.desktop) return;
    // Walks a copy of the child list, since destroying windows may change the original during the
    // loop.
    for (HWND t : std::vector<HWND>(s.desktop->children)) DestroyWindow(t);
    FreeDeadWindows();
}

}  // namespace

WinState& State() { return *g_state; }
// Stricter than a test of g_state: it is also false early in a start and late in a shutdown, when
// the state exists but the desktop does not.
bool Running() { return g_state != nullptr && g_state->desktop != nullptr; }

std::string BackendName() { return Running() && g_state->backend ? g_state->backend->name() : std::string(); }
bool WindowSystemRunning() { return Running(); }
// The state keeps ownership; the pointer is good only until ShutdownWindowSystem deletes the
// state.
Backend* ActiveBackend() { return g_state ? g_state->backend.get() : nullptr; }

// Why the last start failed, kept for the caller's message.
namespace {
// Kept outside WinState because a failed start leaves no state object to ask.
std::string g_startError;
}  // namespace

std::string WindowSystemStartError() { return g_startError; }

bool InitWindowSystem(int width, int height) {
    const char* env = std::getenv("LUMBRA_BACKEND");
    // A variable that is set but empty counts as not set, here and for the two display variables
    // below.
    std::string name = env && *env ? env : "";
    if (name.empty()) {
        const char* d = std::getenv("DISPLAY");
        const char* wd = std::getenv("WAYLAND_DISPLAY");
        name = (d && *d) || (wd && *wd) ? "sdl" : "headless";
    }
    return InitWindowSystemWith(name, width, height);
}

// A running system is ended before the new name is even looked at, so a failed restart leaves
// nothing running. The new state is published only after the backend has started; on an earlier
// return the unique_ptr frees the backend and g_state stays null.
bool InitWindowSystemWith(const std::string& backendName, int width, int height) {
    if (g_state) ShutdownWindowSystem();
    g_startError.clear();
    std::unique_ptr<Backend> backend;
    if (backendName == "headless") backend = MakeHeadlessBackend();
    else if (backendName == "sdl") backend = MakeSdlBackend();
    if (!backend) {
        g_startError = "no display backend named \"" + backendName + "\"";
        return false;
    }
    if (!gfx::SetScreenSize(width, height)) {
        g_startError = "no screen of " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    gfx::Screen().fill(0);
    if (!backend->start(width, height)) {
        g_startError = backend->error();
        return false;
    }

    g_state = new WinState;
    WinState& s = *g_state;
    s.backend = std::move(backend);
    // Must follow the move of the backend into the state, because BackendTicks reads it from there
    // and answers 0 without it.
    if (s.backend->name() == std::string("headless")) SetTickSource(BackendTicks);
    InitSystemColors();

    // The desktop exists first so that the system classes can be registered.
    auto* d = new WindowObject;
    d->style = WS_VISIBLE | WS_CLIPCHILDREN;
    d->rect = {0, 0, width, height};
    d->client = d->rect;
    d->created = true;
    s.desktop = d;
    s.live.insert(d);

    WNDCLASS dc{};
    dc.lpfnWndProc = DesktopProc;
    dc.lpszClassName = "#32769";
    // A class background may be a colour index plus one in place of a brush; the one added keeps
    // index 0 apart from a null brush. COLOR_BACKGROUND is 1, so 2 is stored.
    dc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BACKGROUND + 1));
    RegisterClass(&dc);
    RegisterMdiClientClass();
    for (auto& c : s.classes) c->system = true;
    // Relies on the desktop's class being first in the list, so it has to be registered before the
    // MDI client's class.
    d->cls = s.classes.front().get();
    d->proc = DesktopProc;
    // The desktop is built by hand and not through CreateWindow, so its class, procedure and
    // window count are filled in here.
    d->cls->windows++;
    InitCursors();
    s.cursorPos = {width / 2, height / 2};
    InvalidateScreen(gfx::Region(d->rect));
    return true;
}

bool HostWindowMode() { return Running() && g_state->backend && g_state->backend->hostsWindow(); }

void SetHostWindow(HWND hwnd) {
    if (!Running() || !HostWindowMode()) return;
    WinState& s = *g_state;
    // Only a live window directly under the desktop is accepted; null or anything else clears the
    // host.
    s.host = hwnd && Live(hwnd) && hwnd->parent == s.desktop ? hwnd : nullptr;
    if (!s.host) return;
    s.backend->setHostTitle(hwnd->text);
    const int w = gfx::Screen().width(), h = gfx::Screen().height();
    // Raised just around SetWindowPos, so that code running inside the call can tell a change that
    // follows the screen's size from one the program asked for.
    s.resizingScreen = true;
    SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    s.resizingScreen = false;
}

HWND GetHostWindow() { return Running() && Live(g_state->host) ? g_state->host : nullptr; }

void SetHostWindowPosition(int x, int y) {
    if (GetHostWindow()) g_state->backend->setHostPosition(x, y);
}

// Needs a running system, as the state and the desktop are used unchecked. An unchanged size
// returns early, and a surface that cannot be resized leaves the window rectangles as they were.
void ResizeScreenTo(int width, int height) {
    WinState& s = *g_state;
    if (width < 1 || height < 1) return;
    if (width == gfx::Screen().width() && height == gfx::Screen().height()) return;
    if (!gfx::ResizeScreen(width, height)) return;
    s.desktop->rect = {0, 0, width, height};
    s.desktop->client = s.desktop->rect;
    RefreshDCs();
    if (HWND host = GetHostWindow()) {
        s.resizingScreen = true;
        SetWindowPos(host, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        s.resizingScreen = false;
    }
    // The first refresh follows the new surface and desktop rectangle; this one follows the host
    // window's new rectangle.
    RefreshDCs();
    InvalidateScreen(gfx::Region(s.desktop->rect));
}

// The order matters: windows are destroyed while the desktop and backend still exist, then DCs,
// cursors and brushes go, then the desktop, then the backend. g_state is cleared last because the
// earlier steps still use it.
void ShutdownWindowSystem() {
    if (!g_state) return;
    WinState& s = *g_state;
    DestroyAll();
    for (auto& dc : s.dcs) DeleteDC(dc.dc);
    s.dcs.clear();
    FreeCursors();
    FreeSystemBrushes();
    if (s.desktop) {
        s.live.erase(s.desktop);
        delete s.desktop;
        s.desktop = nullptr;
    }
    if (s.backend) {
        if (s.backend->name() == std::string("headless")) SetTickSource(nullptr);
        s.backend->stop();
    }
    FreeDeadWindows();
    delete g_state;
    g_state = nullptr;
}

}  // namespace win
