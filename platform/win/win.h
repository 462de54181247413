// The in-process window system: classes, windows, the message queue, timers,
// painting, non-client areas, MDI, focus, capture, keyboard and mouse state,
// cursors and the caret, with the old call names in namespace win.
//
// Conventions:
// - One program thread. SendMessage calls the window procedure at once and
//   may nest; PostMessage queues. GetMessage and PeekMessage take, in this
//   order: posted messages, input (mouse and keys, from the backend), paint
//   (only when nothing else waits), timers.
// - Coordinates are pixels of the one screen surface of the drawing layer;
//   window rectangles are screen coordinates, child positions given to
//   CreateWindow, MoveWindow and SetWindowPos are in the parent's client
//   coordinates.
// - A handle is checked before use: calls given a destroyed or foreign window
//   do nothing and answer 0 (FALSE, null). A window destroyed while one of
//   its messages is being handled is freed only after that message returns.
// - Time is milliseconds (GetTickCount) from the backend's clock; the
//   headless backend's clock is virtual and moves only when told (or when
//   WaitMessage jumps it to the next timer).
// - The non-client look is fixed: the flat 3.1 style, drawn by DefWindowProc
//   with the metrics of GetSystemMetrics and the colours of GetSysColor
//   (see nonclient.cpp for the table and its layout).
#pragma once
#include <string>
#include <vector>
#include "platform/gfx/gdi.h"
#include "platform/win/win_constants.h"
#include "platform/win/win_types.h"

namespace win {

// ---- Start and end --------------------------------------------------------------------
// Starts the window system on the backend chosen by LUMBRA_BACKEND
// (headless or sdl; default sdl when DISPLAY or WAYLAND_DISPLAY is set, else
// headless) with a screen of the given size. False when the backend cannot
// start (the headless backend always can). Starting twice ends the first.
bool InitWindowSystem(int screenWidth = 800, int screenHeight = 600);
// Same, naming the backend ("headless" or "sdl").
bool InitWindowSystemWith(const std::string& backend, int screenWidth, int screenHeight);
// Why the last start failed, as the backend gave it (empty when it gave none).
std::string WindowSystemStartError();
// Destroys every window, timer, cursor and class and stops the backend.
void ShutdownWindowSystem();
bool WindowSystemRunning();
// The name of the running backend ("headless", "sdl"), empty when stopped.
std::string BackendName();
// Whether the backend shows the program in a window of the host's desktop
// (SDL), rather than on a fixed screen of its own (headless).
bool HostWindowMode();
// Makes a top-level window the content of the host window: it stays at
// 0, 0 with the screen's size, the host window carries its title, moving
// or sizing it moves or sizes the host window (and the screen with it), and
// the host's close button is its system Close. Null ends that.
void SetHostWindow(HWND hwnd);
HWND GetHostWindow();
// Places the host window on the desktop (nothing without a host window).
void SetHostWindowPosition(int x, int y);

// ---- Classes --------------------------------------------------------------------------
// Answers a nonzero atom, 0 when the name is taken or the record is bad.
// Names compare without regard to ASCII case.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* out);
int GetClassName(HWND hwnd, char* buffer, int size);
LONG GetClassLong(HWND hwnd, int index);
LONG SetClassLong(HWND hwnd, int index, LONG value);
LONG_PTR GetClassLongPtr(HWND hwnd, int index);
LONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value);
WORD GetClassWord(HWND hwnd, int index);
WORD SetClassWord(HWND hwnd, int index, WORD value);

// ---- Creation and destruction -----------------------------------------------------------
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menuOrId, HINSTANCE instance, void* param);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// Hooks called at the start of every DestroyWindow, before WM_DESTROY (the
// clipboard uses it to hear of its owner's end).
void AddDestroyHook(void (*hook)(HWND));
void RemoveDestroyHook(void (*hook)(HWND));

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- Relations -------------------------------------------------------------------------
HWND GetDesktopWindow();
HWND GetParent(HWND hwnd);      // the parent of a child, the owner of a popup
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetTopWindow(HWND hwnd);   // the topmost child (of the desktop for null)
HWND GetNextWindow(HWND hwnd, UINT relation);
BOOL IsChild(HWND parent, HWND hwnd);
// Calls fn for each top-level window, top first, until it answers FALSE.
BOOL EnumWindows(WNDENUMPROC fn, LPARAM lParam);
// Every descendant, depth first, each window before its children.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lParam);
HWND FindWindow(LPCSTR className, LPCSTR title);
// The deepest visible, enabled-or-not window under the screen point whose
// hit test does not answer HTTRANSPARENT; null outside every window.
HWND WindowFromPoint(POINT screenPoint);
// The child of parent (one level) containing the client point, the parent
// itself when the point is in it but in no child, null when outside.
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);
HWND ChildWindowFromPointEx(HWND parent, POINT clientPoint, UINT flags);

// ---- State ---------------------------------------------------------------------------
BOOL ShowWindow(HWND hwnd, int command);   // answers whether it was visible
BOOL IsWindowVisible(HWND hwnd);           // it and all its ancestors have WS_VISIBLE
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);   // answers whether it was disabled
BOOL IsWindowEnabled(HWND hwnd);
BOOL OpenIcon(HWND hwnd);
BOOL CloseWindow(HWND hwnd);   // minimises

// ---- Text ---------------------------------------------------------------------------
BOOL SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, char* buffer, int size);
int GetWindowTextLength(HWND hwnd);

// ---- Geometry ---------------------------------------------------------------------------
BOOL GetWindowRect(HWND hwnd, RECT* rect);   // screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* rect);   // (0, 0, width, height)
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL BringWindowToTop(HWND hwnd);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// Answers the offset added, x in the low word and y in the high word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);

// ---- Window longs and properties ----------------------------------------------------------
// The 32-bit forms read 4 extra bytes at an index >= 0 and the style, extended
// style, id and user data at the negative indices; pointer-valued indices
// (GWL_WNDPROC, GWL_HINSTANCE, GWL_HWNDPARENT) need the pointer forms, which
// read 8 bytes at an index >= 0. An index out of range answers 0.
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);
int GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND parent, int id);
// Names compare without regard to ASCII case.
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetProp(HWND hwnd, LPCSTR name);
HANDLE RemoveProp(HWND hwnd, LPCSTR name);

// ---- Activation, focus, capture ----------------------------------------------------------------
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
HWND SetFocus(HWND hwnd);   // null takes the focus away; answers the previous focus
HWND GetFocus();
HWND SetCapture(HWND hwnd);
HWND GetCapture();
BOOL ReleaseCapture();
// Whether the application (every window of the layer) is active: the host
// window has the input focus. The headless backend is always active.
BOOL IsApplicationActive();

// ---- Messages --------------------------------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// hwnd null posts a message without a window (dispatched to nobody).
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Answers 0 for WM_QUIT, -1 when nothing can ever arrive (the headless
// backend with no input, no timer and no idle hook), else 1. hwnd filters to
// the window and its descendants; first/last filter the message number
// (both 0: any).
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL WaitMessage();
// Waits at most the milliseconds (the headless clock moves on by them, or
// to an earlier timer); FALSE when nothing can ever arrive but the time-out
// itself (headless: no timer, no input, and the idle hook gave nothing).
BOOL WaitMessageTimeout(DWORD ms);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
BOOL InSendMessage();
DWORD GetMessageTime();
DWORD GetMessagePos();   // x low word, y high word (screen)
// Answers a bit set of QS_* for what waits in the queue.
DWORD GetQueueStatus(UINT flags);
constexpr UINT QS_KEY = 0x0001;
constexpr UINT QS_MOUSEMOVE = 0x0002;
constexpr UINT QS_MOUSEBUTTON = 0x0004;
constexpr UINT QS_POSTMESSAGE = 0x0008;
constexpr UINT QS_TIMER = 0x0010;
constexpr UINT QS_PAINT = 0x0020;
constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY;
constexpr UINT QS_ALLINPUT = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT;

// ---- Timers and time ------------------------------------------------------------------------
// With a window: the id is the caller's, a second SetTimer with the same
// window and id resets it. Without: a new id is answered. Elapse in
// milliseconds (at least one tick of the clock). Answers 0 on failure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
DWORD GetTickCount();
DWORD GetCurrentTime();

// ---- Painting -------------------------------------------------------------------------------------
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);   // rect null: the client area
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL ValidateRgn(HWND hwnd, HRGN region);
BOOL UpdateWindow(HWND hwnd);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);         // client area; null: the whole screen
HDC GetWindowDC(HWND hwnd);   // the whole window, origin at its top-left corner
int ReleaseDC(HWND hwnd, HDC dc);
// Scrolls the client pixels and invalidates what was uncovered.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                   UINT flags);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
BOOL LockWindowUpdate(HWND hwnd);
// What has been drawn so far reaches the display now, even while a DC is
// held and messages wait (an animation's frames between two paints).
BOOL GdiFlush();
void DrawFocusRect(HDC dc, const RECT* rect);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// ---- Non-client areas, metrics and colours ------------------------------------------------------
int GetSystemMetrics(int index);
COLORREF GetSysColor(int index);
void SetSysColors(int count, const int* indices, const COLORREF* colors);
HBRUSH GetSysColorBrush(int index);
// Scroll bars of a window (SB_HORZ, SB_VERT). A range with min == max hides
// the bar (the window's WS_HSCROLL/WS_VSCROLL bit goes and the frame is
// recalculated); a wider range shows it. SB_CTL keeps the values of a
// scroll-bar control, which draws itself from them: a redraw invalidates it.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL FlashWindow(HWND hwnd, BOOL invert);
// The menu bar belongs to the menu unit; it tells the window system how tall
// a window's bar is and draws it. Without a provider windows have no bar.
// Any member may be null.
struct MenuBarProvider {
    int (*height)(HWND hwnd, HMENU menu, int width);
    void (*paint)(HWND hwnd, HMENU menu, HDC windowDC, const RECT& bar);   // window coordinates
    void (*click)(HWND hwnd, HMENU menu, POINT screenPoint);              // a press in the bar
    // The default handling of SC_KEYMENU (Alt alone released: character 0;
    // Alt with a character: that character) and of SC_MOUSEMENU (a press on
    // the system-menu box), for the top-level window or MDI child.
    void (*keyMenu)(HWND hwnd, int character);
    void (*systemMenu)(HWND hwnd, POINT screenPoint);
};
void SetMenuBarProvider(const MenuBarProvider* provider);
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);   // recalculates the frame
BOOL DrawMenuBar(HWND hwnd);

// ---- MDI -----------------------------------------------------------------------------------------
LRESULT DefFrameProc(HWND frame, HWND client, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Ctrl+F4 closes, Ctrl+F6 and Ctrl+Tab go to the next child (with Shift the
// previous one); answers TRUE when it took the key message.
BOOL TranslateMDISysAccel(HWND client, const MSG* msg);
HWND CreateMDIWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                     HWND client, HINSTANCE instance, LPARAM lParam);

// ---- Keyboard and mouse state ---------------------------------------------------------------------
// High bit (the answer is negative) while down, low bit toggled, as of the
// input message last taken from the queue.
SHORT GetKeyState(int vk);
// As of now; the low bit says the key was pressed since the previous call.
SHORT GetAsyncKeyState(int vk);
BOOL GetKeyboardState(BYTE* state256);
BOOL SetKeyboardState(const BYTE* state256);
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT ms);
BOOL SwapMouseButton(BOOL swap);
void MessageBeep(UINT type);
// Number of beeps given since the start (tests).
int BeepCount();
// The type the last beep was given (tests).
UINT LastBeepType();

// ---- Cursors and icons ------------------------------------------------------------------------------
// Standard shapes with no instance; a named cursor of an instance is looked
// up through the cursor loader (the resource registry installs it).
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
// What a loader answers is kept, once per instance and name, until the
// window system stops: loaded cursors and icons are shared and are not
// destroyed by their users.
using CursorLoader = HCURSOR (*)(HINSTANCE instance, LPCSTR name);
void SetCursorLoader(CursorLoader loader);
// The icons of the system (LoadIcon with no instance) by number; without a
// loader, or for a number it has nothing for, every number gives the
// default icon.
void SetSystemIconLoader(CursorLoader loader);
// Masks: rows of ((width + 15) / 16) * 2 bytes, most significant bit
// leftmost; AND 1 XOR 0 transparent, 0 0 black, 0 1 white, 1 1 inverted.
HCURSOR CreateCursor(HINSTANCE instance, int hotX, int hotY, int width, int height, const void* andMask,
                     const void* xorMask);
BOOL DestroyCursor(HCURSOR cursor);
HCURSOR SetCursor(HCURSOR cursor);   // answers the previous cursor
HCURSOR GetCursor();
int ShowCursor(BOOL show);           // answers the new display count (shown while >= 0)
BOOL ClipCursor(const RECT* rect);
// Icons: the same record; a colour icon gives XOR a 32-bit image
// (0x00bbggrr per pixel) instead of a mask.
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
HICON CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPixel, const void* andMask,
                 const void* xorBits);
BOOL DestroyIcon(HICON icon);

// ---- Caret ----------------------------------------------------------------------------------------
// bitmap null: a solid caret, (HBITMAP)1: a grey one; the caret inverts what
// lies under it and blinks every GetCaretBlinkTime milliseconds.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* point);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT ms);

// ---- Dropped files ----------------------------------------------------------------------------------
// The dropped-file unit makes the drop handle that WM_DROPFILES carries.
using DropMaker = WPARAM (*)(const std::vector<std::string>& utf8Paths, POINT clientPoint, HWND target);
void SetDropMaker(DropMaker maker);

}  // namespace win
