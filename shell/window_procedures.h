// The program's window classes and their procedures: the frame, card
// windows (MDI children of the frame's document area), the large view,
// palettes and dialog-type windows. The frame handles program-wide messages
// itself; the other four hand nearly everything to ObjectWindowRouter, which
// turns a message into an operation on the window's peer (window long 0),
// the peer's window handler or the handler's view. Also here: the message
// hooks extension code registers, the exit procedures run at quit time, the
// modal loop and the geometry helpers between stored rectangles (top, left,
// bottom, right) and window rectangles.
#pragma once
#include <cstdint>

#include "platform/util/rect.h"
#include "platform/win/win.h"
#include "runtime/call.h"

// ---- Classes ------------------------------------------------------------------------------

inline constexpr char kFrameClassName[] = "TN_MainWindow";
inline constexpr int kWindowClassCount = 4;
inline constexpr int kCardWindowClassIndex = 0;
inline constexpr int kPaletteClassIndex = 1;
inline constexpr int kLargeViewClassIndex = 2;
inline constexpr int kDialogClassIndex = 3;

// One entry of the window-class table the peers take their class names from.
struct WindowClassEntry {
    uint16_t inUse;
    char className[32];
    win::WNDPROC procedure;
};
// The table (kept in AppGlobals.classTable), null before registration.
const WindowClassEntry* WindowClassTable();
// The class name of a table entry; empty when the table is not there.
const char* WindowClassName(int index);

// Registers TN_MainWindow and the four table classes; false when one fails.
// With a previous instance nothing is registered (true).
bool RegisterWindowClasses(bool previousInstance = false);
// Frees the table and unregisters the classes (shutdown).
void FreeWindowClasses();

// The document area inside the frame.
inline constexpr int kDocumentAreaId = 3244;
inline constexpr unsigned kFirstCardWindowId = 3100;
win::HWND CreateMDIClient(win::HWND frame);

win::LRESULT FrameWindowProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
win::LRESULT MdiChildWindowProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
win::LRESULT LargeWindowProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
win::LRESULT PaletteWindowProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
win::LRESULT DialogWindowProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);

// ---- The router --------------------------------------------------------------------------

// Router kinds and hook kind bits of the windows.
inline constexpr int kRouteCardWindow = 0;
inline constexpr int kRouteLargeView = 1;
inline constexpr int kRoutePalette = 2;
inline constexpr int kRouteDialog = 3;
inline constexpr uint16_t kHookFrame = 1;
inline constexpr uint16_t kHookCardWindows = 2;
inline constexpr uint16_t kHookPalettes = 4;
inline constexpr uint16_t kHookDialogs = 16;

// The message still-down ticks travel as while a button is held.
inline constexpr win::UINT kStillDownMessage = 0x465;

// A negative answer: not handled, the default procedure runs.
int32_t ObjectWindowRouter(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam, int kind);

// What the router asks of the window's peer, handler and view. The peer is
// the object in window long 0 (shell/window_peer.h); its handler
// (shell/window_handler.h: GetView, Iconified, Zoomed, CloseRequest, Close,
// StoreFrameRect) and the view (shell/views.h: the mouse). Every object
// answered is retained by the callee.
inline constexpr Selector kSelGetHandler = SelectorOf("GetHandler");              // peer -> handler
inline constexpr Selector kSelPaintIcon = SelectorOf("PaintIcon");                // peer (dc, rect)
inline constexpr Selector kSelWindowToView = SelectorOf("WindowToView");          // peer (point in/out)
inline constexpr Selector kSelGetIconHandle = SelectorOf("GetIconHandle");        // peer
inline constexpr Selector kSelGetZoomed = SelectorOf("GetZoomed");                // handler
inline constexpr Selector kSelGetActiveInDialog = SelectorOf("GetActiveInDialog");
inline constexpr Selector kSelDeferAutoSave = SelectorOf("DeferAutoSave");        // application (ticks)
// The handler whose view saw the last press (it gets the release); not
// retained, null when none.
ObjectHandle MouseDownHandler();

using PaintIconMethod = intptr_t(win::HDC dc, const PortRect* rect);
using StoreFrameRectMethod = intptr_t(const PortRect* rect);
using WindowToViewMethod = intptr_t(PortPoint* point);
using HandlerFlagSetMethod = intptr_t(uint8_t flag);
using PeerScrollMethod = intptr_t(uint8_t vertical, int16_t kind, int32_t amount);
using PeerScrollInfoMethod = intptr_t(uint8_t vertical, int32_t* first, int32_t* second, int32_t* third);
using DeferAutoSaveMethod = intptr_t(int16_t ticks);

// Stores the peer of a window of one of the table classes (window long 0).
void SetWindowPeer(win::HWND window, ObjectHandle peer);
ObjectHandle GetWindowPeer(win::HWND window);

// ---- Message hooks ----------------------------------------------------------------------------

struct HookedMessage {
    win::HWND window;
    win::UINT message;
    win::WPARAM wParam;
    win::LPARAM lParam;
};
using MessageHookHandler = bool (*)(uint32_t context, const HookedMessage* message);
// Refused (false) for an empty range, no kinds, or an overlap in kinds and
// range with a hook when either is exclusive.
bool RegisterMessageHook(MessageHookHandler handler, win::UINT first, win::UINT last, uint32_t context,
                         bool exclusive, uint16_t kinds);
bool RemoveMessageHook(MessageHookHandler handler);
// Asks the hooks in registration order; true when one took the message.
bool RunMessageHooks(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam, uint16_t kind);

// ---- Exit procedures -------------------------------------------------------------------------

using ExitProcedure = void (*)(uintptr_t argument);
void AddExitProc(ExitProcedure procedure, uintptr_t argument);
// QuitApplication, then every exit procedure, newest first; the list is freed.
void RunExitProcs();

// ---- Quitting, the modal loop, the frame's services ---------------------------------------

// The error a failed step left pending in the utility library, in a
// message box; then cleared. Nothing when none is pending.
void ShowPendingUtilityError();
// Sends (send true) or posts the frame's close message; nothing without a frame.
void CloseMainWindow(bool send);
// Runs the handler's window modally until it closes or the program stops.
void RunModalLoop(ObjectHandle windowHandler);

// What the frame calls in the layers above: the shutdown sequence (the
// frame's destruction runs it at once while a fatal message is pending) and
// fitting the large view to the frame. Installed by start-up; either may be null.
struct FrameServices {
    void (*exitInstance)();
    void (*fitLargeView)();
};
void SetFrameServices(const FrameServices* services);

// ---- Geometry ------------------------------------------------------------------------------

struct FrameMetrics {
    int16_t caption;
    int16_t frameWidth;
    int16_t frameHeight;
};
// By style value: 1 and 2 a dialog frame (2 with a caption), 3 a border, 6
// and 7 a border with a caption, anything else a caption and sizing frame.
FrameMetrics GetWindowFrameMetrics(int32_t styleValue);
// The client area as top, left, bottom, right in the document area's
// coordinates (screen coordinates when asked), widened by each scroll bar shown.
PortRect GetWindowContentRect(win::HWND window, bool screen);
void SetWindowContentRect(win::HWND window, const PortRect& rect, uint16_t typeCode);
PortRect GetWindowOuterRect(win::HWND window, bool screen);
void MoveWindowToRect(win::HWND window, const PortRect& rect);
win::RECT RectToWinRect(const PortRect& rect);
PortRect WinRectToRect(const win::RECT& rect);
PortRect GetFrameClientRect();
void CascadeDocumentWindows();

// ---- Flags ------------------------------------------------------------------------------------

extern uint8_t SuppressWindowPainting;
void SetLargeViewFlag(bool flag);
bool LargeViewActive();
bool PaletteActiveInModal();
// Shows or hides the mouse cursor, only when the state changes.
void SetCursorHidden(bool hide);
bool CursorHidden();
void SetPaintPumpWindow(win::HWND window);
// Dispatches the queued paint messages of the paint-pump window, else of the
// last activated card window.
void PumpWindowPaintMessages();
