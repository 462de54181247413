// The window system's records and shared state, for its own units only.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>
#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/region.h"
#include "platform/win/backend.h"
#include "platform/win/win.h"

namespace win {

struct ClassRecord {
    std::string name;
    WNDCLASS wc{};
    std::vector<uint8_t> extra;
    ATOM atom = 0;
    bool system = false;   // registered by the window system itself
    int windows = 0;       // live windows of the class
};

struct ScrollBarState {
    int pos = 0;
    int min = 0;
    int max = 100;
};

struct MdiClientData;

// Cursors and icons: masks in rows of rowBytes (a multiple of 2), or for a
// colour icon a 32-bit image in place of the XOR mask.
struct CursorObject {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    int rowBytes = 0;
    std::vector<uint8_t> andMask;
    std::vector<uint8_t> xorMask;
    std::vector<uint32_t> color;   // colour icons: width * height pixels, 0x00bbggrr
    bool standard = false;
    int id = 0;   // standard shapes: the IDC_ number
};

struct WindowObject {
    ClassRecord* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    WindowObject* parent = nullptr;   // the desktop for top-level windows
    WindowObject* owner = nullptr;
    std::vector<WindowObject*> children;   // z-order, topmost first
    RECT rect{};     // window rectangle, screen coordinates
    RECT client{};   // client rectangle, screen coordinates
    std::string text;
    std::vector<uint8_t> extra;
    HMENU menu = nullptr;   // top-level windows: the menu bar
    LONG_PTR id = 0;        // child windows: the control id
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    std::vector<std::pair<std::string, HANDLE>> props;
    ScrollBarState hscroll, vscroll;
    ScrollBarState control;   // SB_CTL of a scroll-bar control

    // Painting: the update region in client coordinates, whether the
    // background still needs erasing and whether the frame must be redrawn.
    gfx::Region update;
    bool erase = false;
    bool ncPending = false;
    bool internalPaint = false;
    bool ncActive = false;   // caption drawn active

    // Minimise and maximise: the rectangle to restore to (parent client
    // coordinates) and whether a minimised window was maximised before.
    RECT restoreRect{};
    bool hasRestoreRect = false;
    bool restoreToMaximized = false;

    bool created = false;     // WM_CREATE answered
    bool destroying = false;  // DestroyWindow has begun
    bool dead = false;        // unlinked; freed when no message of it runs
    int inProc = 0;           // messages of this window being handled

    std::unique_ptr<MdiClientData> mdi;   // MDICLIENT windows
};

struct MdiClientData {
    HWND frame = nullptr;
    HWND active = nullptr;
    bool maximized = false;   // the active child is maximised
    HMENU windowMenu = nullptr;
    UINT idFirstChild = 0;
    std::string frameTitle;   // the frame's own title, before merging
    bool merging = false;
    // Scroll bars asked for at creation; they show only while children
    // reach past the area. The range always puts the view at position 0.
    bool wantH = false, wantV = false;
    bool recalculating = false;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    DWORD elapse;
    DWORD due;
    TIMERPROC proc;
};

struct InputEvent {
    enum Kind { MouseMove, MouseButton, Key, Char, Drop, AppActive, Close, Resize } kind = MouseMove;
    POINT pt{};          // screen
    int button = 0;      // mouse: 0 left, 1 right, 2 middle
    bool down = false;
    int vk = 0;
    bool textSeparate = false;
    bool alt = false, ctrl = false, shift = false;   // modifiers when queued
    bool wasDown = false;                            // keys: previous state
    unsigned char ch = 0;
    DWORD time = 0;
    std::vector<std::string> paths;
};

struct WindowDC {
    HDC dc;
    HWND hwnd;
    bool whole;   // GetWindowDC
    bool paint;   // BeginPaint: drawing stays inside limit
    gfx::Region limit;   // screen coordinates
};

struct WinState {
    std::unique_ptr<Backend> backend;
    std::vector<std::unique_ptr<ClassRecord>> classes;
    ATOM nextAtom = 0xC000;
    WindowObject* desktop = nullptr;
    std::unordered_set<const WindowObject*> live;
    std::vector<void (*)(HWND)> destroyHooks;

    std::deque<MSG> posted;
    bool quitPending = false;
    int quitCode = 0;
    std::deque<InputEvent> input;
    std::vector<Timer> timers;
    UINT_PTR nextTimerId = 1;

    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    bool appActive = false;

    BYTE syncKeys[256]{};
    BYTE asyncKeys[256]{};
    bool asyncPressed[256]{};
    POINT cursorPos{0, 0};
    MSG current{};   // last message taken from the queue
    bool swapButtons = false;
    UINT doubleClickMs = 500;
    // The last button press, for double clicks.
    struct {
        HWND hwnd = nullptr;
        UINT message = 0;
        DWORD time = 0;
        POINT pt{};
        bool valid = false;
    } lastClick;

    std::vector<WindowDC> dcs;
    COLORREF sysColors[COLOR_COUNT]{};
    HBRUSH sysBrushes[COLOR_COUNT]{};
    const MenuBarProvider* menuBar = nullptr;
    DropMaker dropMaker = nullptr;
    CursorLoader cursorLoader = nullptr;
    CursorLoader systemIconLoader = nullptr;
    int beeps = 0;
    UINT lastBeep = 0;   // the type of the last beep
    bool screenDirty = true;
    HWND locked = nullptr;   // LockWindowUpdate
    HWND activeBeforeLeaving = nullptr;   // restored when the application comes back
    int cascade = 0;         // the next default place of an overlapped window
    bool altAlone = false;   // Alt went down and nothing else since
    HCURSOR cursor = nullptr;
    int cursorCount = 0;     // ShowCursor: shown while >= 0
    bool cursorClipped = false;
    RECT cursorClip{};
    HWND host = nullptr;          // SetHostWindow: the window the host window shows
    bool resizingScreen = false;  // ResizeScreenTo is moving the host window
};

WinState& State();
bool Running();

// ---- windows.cpp ----
bool Live(HWND hwnd);
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
HWND TopLevelOf(HWND hwnd);   // the ancestor that is a child of the desktop
bool IsDescendant(HWND ancestor, HWND hwnd);   // hwnd is ancestor or below it
void ActivateWindow(HWND hwnd, WORD how);
void ActivateNextTopLevel(HWND leaving);
void MinimizeWindow(HWND hwnd);
void MaximizeWindow(HWND hwnd);
void RestoreWindow(HWND hwnd);
// Client rectangle of a window rectangle by WM_NCCALCSIZE (screen coordinates).
void RecalcClient(HWND hwnd);
bool IsMdiClient(HWND hwnd);
bool IsMdiChild(HWND hwnd);
// Sets the stored window text without messages.
void StoreText(HWND hwnd, const std::string& text);
void FreeDeadWindows();

// ---- paint.cpp ----
// Screen region of the window that can be seen: clientOnly takes the client
// area; clipChildren leaves out visible children.
gfx::Region VisibleRegion(HWND hwnd, bool clientOnly, bool clipChildren);
// Everything under the screen region needs repainting (frames and clients).
void InvalidateScreen(const gfx::Region& region);
// The DCs handed out get their visible areas again.
void RefreshDCs();
void ReleaseWindowDCs(HWND hwnd);
// Finds a window needing a paint (pre-order, parents first) under the filter.
HWND FindPaintWindow(HWND filter, bool sendNcPaint);
bool AnyPaintPending();
void DrawDesktop(HDC dc);

// ---- nonclient.cpp ----
void InitSystemColors();
void FreeSystemBrushes();
// Frame thickness of a style: x and y.
void FrameSize(DWORD style, DWORD exStyle, int* fx, int* fy);
bool HasCaption(DWORD style);
int MenuBarHeight(HWND hwnd, int width);
void CalcClientRect(HWND hwnd, RECT* windowToClient);   // in place, screen coordinates
LRESULT NcHitTest(HWND hwnd, POINT screen);
void NcPaint(HWND hwnd);
LRESULT NcMouseDown(HWND hwnd, WPARAM hit, POINT screen, bool doubleClick);
LRESULT SysCommand(HWND hwnd, WPARAM command, LPARAM lParam);
void DrawIconicWindow(HWND hwnd, HDC dc);
LRESULT DefSetCursor(HWND hwnd, WPARAM wParam, LPARAM lParam);

// ---- mdi.cpp ----
void RegisterMdiClientClass();
void MdiChildShownOrHidden(HWND child, bool shown);
void MdiChildDestroyed(HWND child);
void MdiMaximize(HWND client, HWND child);
void MdiRestore(HWND client, HWND child);
void MdiRecalcScroll(HWND client);

// ---- system.cpp ----
// The screen takes the size (the host window was resized): the desktop, the
// host window and the DCs follow, and everything repaints.
void ResizeScreenTo(int width, int height);

// ---- queue.cpp ----
void ResetQueue();
void RemoveWindowTimers(HWND hwnd);
void RemoveWindowMessages(HWND hwnd);
DWORD Now();
// Runs posted and paint messages of a modal tracking loop until fn (given
// each mouse or key message, and the window's own timer messages) answers
// false; false when nothing more can come (headless: the queue ran dry and
// the idle hook gave nothing; the loop then ends where the mouse is).
bool TrackLoop(HWND hwnd, bool (*fn)(void* ctx, const MSG& msg), void* ctx);
void CheckCaretBlink();

// ---- cursor.cpp ----
void InitCursors();
void FreeCursors();
void CaretWindowGone(HWND hwnd);
// The caret is taken off the screen while its window paints and put back.
void CaretHideForPaint(HWND hwnd);
void CaretShowAfterPaint(HWND hwnd);
bool CaretBlinkDue(DWORD now, DWORD* next);
void CaretBlink();
HICON DefaultIcon();

}  // namespace win
