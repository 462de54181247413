// The program's window classes, their procedures and the router into the
// window objects, message hooks, exit procedures, the modal loop and the
// window geometry helpers.
#include "shell/window_procedures.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/bit_copies.h"
#include "graphics/cursors.h"
#include "objects/card_object.h"   // kSelClose
#include "platform/sys/drop_files.h"
#include "platform/sys/window_services.h"
#include "platform/ui/ui.h"
#include "platform/util/errors.h"
#include "platform/util/memory_release.h"
#include "platform/util/scope_exit.h"
#include "platform/util/startup.h"
#include "runtime/retained.h"
#include "script/exported_hooks.h"
#include "script/script_constants.h"
#include "script/script_runtime.h"
#include "services/intl_settings.h"
#include "shell/app_globals.h"
#include "shell/card_navigation.h"
#include "shell/command_handler.h"
#include "shell/keyboard_input.h"
#include "shell/main_loop.h"
#include "shell/menu_routing.h"
#include "shell/views.h"
#include "shell/window_handler.h"
#include "shell/window_peer.h"
#include "stackdb/contracts/class_ids.h"

// Windows hands each message for the frame, card, large-view, palette and dialog windows to a
// procedure here, which offers it to the registered hooks first and then handles it or passes it
// to ObjectWindowRouter. The router reads the peer from window long 0, asks it for the handler and
// the handler for its view, and turns the message into calls on them. The procedures share
// activation, modal and mouse-press state, so a message to one window changes how another answers.
// The classes must be registered before windows are made, and the frame's WM_CREATE must make the
// document area before card windows can live in it.
uint8_t SuppressWindowPainting = 0;

namespace {

// Indexed in the order of kEntries in RegisterWindowClasses. Windows gets its class names from
// these entries, and other code reaches them through AppGlobals.classTable.
WindowClassEntry g_classTable[kWindowClassCount] = {};
// Stays false when RegisterWindowClasses returns early for a previous instance, so that
// FreeWindowClasses then unregisters nothing.
bool g_classesRegistered = false;

bool g_largeViewActive = false;
// True when the activation a dialog loses goes to a palette allowed beside it. DialogWindowProc
// then keeps the application marked active and its own caption drawn as active.
bool g_paletteActiveInModal = false;
bool g_cursorHidden = false;
// When null, PumpWindowPaintMessages falls back to the last activated card window.
win::HWND g_paintPumpWindow = nullptr;
// Guards WM_QUERYNEWPALETTE against re-entry, because setting palettes can itself cause further
// palette messages.
bool g_realisingPalettes = false;
// Kept from WM_CREATE to WM_DESTROY, so that MainWindowDestroyedHook runs only if
// MainWindowCreatedHook answered nonzero.
int16_t g_createdHookAnswer = 0;
FrameServices g_frameServices = {};

// A hook sees messages from first to last, both ends included, in windows whose kind bit is set in
// kinds. An exclusive hook shares no message of a common kind with another hook.
struct MessageHookRecord {
    MessageHookHandler handler;
    win::UINT first;
    win::UINT last;
    uint32_t context;
    uint16_t kinds;
    bool exclusive;
};
std::vector<MessageHookRecord>* g_hooks = nullptr;
// Together with g_hookHigh this is the span of all hooked message numbers, a cheap test before the
// list is copied and walked. The starting values are reversed, so that no message fits until a
// hook is registered.
win::UINT g_hookLow = 0xFFFFFFFF;
win::UINT g_hookHigh = 0;

struct ExitProcRecord {
    ExitProcedure procedure;
    uintptr_t argument;
};
std::vector<ExitProcRecord>* g_exitProcs = nullptr;

// Kept at the frame's creation.
struct KeptMetrics {
    int16_t sizingX, sizingY, borderX, borderY, dialogX, dialogY, caption, menu, vScroll, hScroll;
} g_metrics = {};

// borderY has to be read before caption, which subtracts it: with a system caption of 19 and a
// border of 1, caption becomes 18. The frame's WM_MOVE and WM_SIZE use the menu and border values,
// so this runs during WM_CREATE, before Windows sends those messages.
void KeepSystemMetrics() {
    g_metrics.sizingX = int16_t(win::GetSystemMetrics(win::SM_CXFRAME));
    g_metrics.sizingY = int16_t(win::GetSystemMetrics(win::SM_CYFRAME));
    g_metrics.borderX = int16_t(win::GetSystemMetrics(win::SM_CXBORDER));
    g_metrics.borderY = int16_t(win::GetSystemMetrics(win::SM_CYBORDER));
    g_metrics.dialogX = int16_t(win::GetSystemMetrics(win::SM_CXDLGFRAME) + 1);
    g_metrics.dialogY = int16_t(win::GetSystemMetrics(win::SM_CYDLGFRAME) + 1);
    g_metrics.caption = int16_t(win::GetSystemMetrics(win::SM_CYCAPTION) - g_metrics.borderY);
    g_metrics.menu = int16_t(win::GetSystemMetrics(win::SM_CYMENU));
    g_metrics.vScroll = int16_t(win::GetSystemMetrics(win::SM_CXVSCROLL));
    g_metrics.hScroll = int16_t(win::GetSystemMetrics(win::SM_CYHSCROLL));
}

// While this holds, paint messages are answered without drawing. WM_PAINT must still validate the
// window then, or Windows would keep sending it.
bool PaintingStopped() { return SuppressWindowPainting != 0 || FatalMessagePending(); }

// The request is just a flag. The router's WM_KEYDOWN case acts on it later, before the next key
// is dispatched.
void RequestFocusRestore() {
    if (!FatalMessagePending()) SetRestoreFocusPending(1);
}

// The common beginning of every procedure: the hooks, and the cursor shown
// again for anything but hit tests and keys.
bool Prologue(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam, uint16_t kind) {
    // A true answer means that a hook took the message, and the calling procedure returns 0
    // without handling it or running the default procedure.
    if (g_hooks != nullptr && RunMessageHooks(window, message, wParam, lParam, kind)) return true;
    // Hit tests and keys leave the cursor hidden, so typing does not bring it back; other
    // messages, mouse moves among them, do.
    if (g_cursorHidden && message != win::WM_NCHITTEST && !(message >= win::WM_KEYFIRST && message <= win::WM_KEYLAST))
        SetCursorHidden(false);
    return false;
}

// DefFrameProc needs the MDI client's handle to size it with the frame, pass focus on and handle
// the commands of its child windows. DefWindowProc in its place would leave the document area at
// its initial size of zero.
win::LRESULT FrameDefault(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return win::DefFrameProc(window, AppGlobals.documentArea, message, wParam, lParam);
}

// These keys send a WM_KEYDOWN of their own. The callers give it to the default procedure, so that
// holding Shift for a capital does not count as a key event by itself.
bool IsModifierKey(win::WPARAM vk) {
    return vk == win::VK_SHIFT || vk == win::VK_CONTROL || vk == win::VK_MENU;
}

// Opens the dropped files one after another and reports each failure before going on, so that one
// bad file does not stop the rest. A null handle is ignored.
void DropFiles(win::WPARAM dropParam) {
    win::HDROP drop = win::FromDropParam(dropParam);
    if (drop == nullptr) return;
    // The index 0xFFFFFFFF asks DragQueryFile for the number of files instead of a name.
    const win::UINT count = win::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (win::UINT i = 0; i < count; ++i) {
        char name[256] = {0};
        win::DragQueryFile(drop, i, name, sizeof name);
        // Set again for each file, since opening the one before or showing its error box may have
        // changed the cursor.
        SetCursorByNumber(kWaitCursorNumber);
        unsigned char counted[256] = {0};
        const size_t n = std::strlen(name);
        // The buffer limits a name to 255 characters plus the terminator, so the length fits in
        // the one count byte. For "A.B" the count is 3 and the characters start at index 1.
        counted[0] = uint8_t(n);
        std::memcpy(counted + 1, name, n);
        // In a new window, not read-only.
        if (!OpenStackFile(counted, 1, 0)) ShowPendingUtilityError();
    }
    // Frees the memory Windows allocated for the drop, so the handle must not be used after this.
    win::DragFinish(drop);
}

// The peer's handler and the handler's view, each retained (or null).
ObjectHandle PeerHandler(ObjectHandle peer) {
    // Asks first whether the object understands the selector, so a null or different kind of peer
    // gives null instead of a failing call. A non-null answer must be passed to Release on every
    // path out of the caller.
    return peer != nullptr && _GTN_UNDERSTANDS(peer, kSelGetHandler)
               ? reinterpret_cast<ObjectHandle>(Send<intptr_t()>(peer, kSelGetHandler))
               : nullptr;
}
ObjectHandle HandlerView(ObjectHandle handler) {
    return handler != nullptr && _GTN_UNDERSTANDS(handler, kSelGetView)
               ? reinterpret_cast<ObjectHandle>(Send<intptr_t()>(handler, kSelGetView))
               : nullptr;
}

// PortPoint takes the vertical value first, while lParam has y in its high word and x in the low
// one. The casts to signed 16 bits keep positions left of or above the client area negative:
// 0xFFFB000A gives y = -5 and x = 10.
PortPoint PointOf(win::LPARAM lParam) {
    return PortPoint{int16_t(win::HIWORD(win::DWORD(lParam))), int16_t(win::LOWORD(win::DWORD(lParam)))};
}

// Converts in place. With no peer, or one without the method, the point stays in client
// coordinates.
void ToView(ObjectHandle peer, PortPoint* point) {
    if (peer != nullptr && _GTN_UNDERSTANDS(peer, kSelWindowToView)) Send<WindowToViewMethod>(peer, kSelWindowToView, point);
}

// The handler's mouse-down flag: the one handler whose view saw the press.
ObjectHandle g_mouseDownHandler = nullptr;
// A null handler never counts as pressed, even though g_mouseDownHandler is null between presses.
uint8_t HandlerMouseDown(ObjectHandle handler) { return handler != nullptr && handler == g_mouseDownHandler; }
// Clearing takes effect only for the handler that holds the flag, so a release over some other
// window's handler cannot end a press it did not start. The pointer is stored without taking a
// reference.
void SetHandlerMouseDown(ObjectHandle handler, uint8_t flag) {
    if (flag != 0)
        g_mouseDownHandler = handler;
    else if (handler == g_mouseDownHandler)
        g_mouseDownHandler = nullptr;
}

// The peer converts the window's outer rectangle (document-area coordinates
// for card windows, screen coordinates for palettes and dialogs) into its
// content rectangle.
void StoreFrameRect(ObjectHandle peer, win::HWND window, int kind) {
    // Must agree with the peer about coordinates: the outer rectangle is left in screen
    // coordinates for palettes and dialogs and mapped to the document area for the other kinds.
    if (peer == nullptr || !_GTN_UNDERSTANDS(peer, kSelStoreFrameRect)) return;
    const PortRect rect = GetWindowOuterRect(window, kind == kRoutePalette || kind == kRouteDialog);
    Send<StoreFrameRectMethod>(peer, kSelStoreFrameRect, &rect);
}

// Takes focus, activates the handler in the palette or document slot, records the press and then
// sends the view its mouse-down. It answers -1 even when the view got the click, so the default
// procedure sees the message too.
int32_t RouteButtonDown(win::HWND window, win::UINT message, win::LPARAM lParam, int kind, ObjectHandle peer) {
    ObjectHandle handler = PeerHandler(peer);
    if (handler == nullptr) return -1;
    win::SetFocus(window);
    // Message boxes are owned by this window. A dialog, or a palette used beside one, leaves the
    // owner alone, so that a box raised during the dialog is not given the frame as owner.
    if (kind != kRouteDialog && !(kind == kRoutePalette && g_paletteActiveInModal)) SetOwnerWindow(AppGlobals.frame);
    PortPoint point = PointOf(lParam);
    ObjectHandle view = HandlerView(handler);
    // Done before ActivateHandler, which may scroll or change what the window shows; the point
    // stands for what was under the cursor when the button went down.
    ToView(peer, &point);
    if (kind != kRouteDialog) {
        ObjectHandle slot = SlotHandler(kind == kRoutePalette ? kPaletteSlot : kDocumentSlot);
        ActivateHandler(slot);
        Release(slot);
    }
    const bool left = message == win::WM_LBUTTONDOWN || message == win::WM_LBUTTONDBLCLK;
    // Recorded before the view is called. RouteButtonUp uses it to bring a release that arrives in
    // another window back to the one that was pressed.
    AppGlobals.mouseDownWindow = window;
    AppGlobals.stillDownState = left ? kStillDownPrimary : kStillDownSecondary;
    if (view != nullptr) {
        // Set before the call, so a still-down or release message handled while the view is still
        // inside its mouse-down method finds the flag.
        SetHandlerMouseDown(handler, 1);
        const bool dbl = message == win::WM_LBUTTONDBLCLK || message == win::WM_RBUTTONDBLCLK;
        // The click count goes in the upper 16 bits over the modifier state: a single click adds
        // 0x10000 and a double click 0x20000.
        const uint32_t press = uint32_t(GetModifierState()) | (uint32_t(dbl ? 2 : 1) << 16);
        Send<MouseMethod>(view, left ? kSelMouseDown : kSelRMouseDown, point, press);
    }
    Release(view);
    Release(handler);
    return -1;
}

// Ends the press that RouteButtonDown began. The view gets a mouse-up only if its handler holds
// the mouse-down flag, so a release whose press went elsewhere, for instance to a menu or another
// program, is not reported to it.
int32_t RouteButtonUp(win::HWND window, win::UINT message, win::LPARAM lParam, ObjectHandle peer) {
    win::HWND target = window;
    win::POINT p{int16_t(win::LOWORD(win::DWORD(lParam))), int16_t(win::HIWORD(win::DWORD(lParam)))};
    // The state test comes first because mouseDownWindow keeps its old value after a press has
    // ended. IsWindow covers a window that was closed while the button was down.
    if (AppGlobals.stillDownState != kStillDownNone && AppGlobals.mouseDownWindow != nullptr &&
        win::IsWindow(AppGlobals.mouseDownWindow) && AppGlobals.mouseDownWindow != window) {
        // The point is relative to the window that received the release. If that window's origin
        // lies 50 pixels right of the pressed one, x = 10 becomes 60. The peer is then fetched
        // again, so that point, peer and handler belong together.
        win::MapWindowPoints(window, AppGlobals.mouseDownWindow, &p, 1);
        target = AppGlobals.mouseDownWindow;
        peer = GetWindowPeer(target);
    }
    // Cleared before the view is called, so code that runs inside its mouse-up method already
    // finds the button up.
    AppGlobals.stillDownState = kStillDownNone;
    ObjectHandle handler = PeerHandler(peer);
    ObjectHandle view = HandlerView(handler);
    if (handler != nullptr && view != nullptr && HandlerMouseDown(handler)) {
        PortPoint point{int16_t(p.y), int16_t(p.x)};
        ToView(peer, &point);
        const uint32_t press = uint32_t(GetModifierState()) | (1u << 16);
        Send<MouseMethod>(view, message == win::WM_LBUTTONUP ? kSelMouseUp : kSelRMouseUp, point, press);
    }
    // Runs even when no mouse-up was sent, for example when the handler has lost its view, so the
    // flag does not outlive the press.
    SetHandlerMouseDown(handler, 0);
    Release(view);
    Release(handler);
    if (TheApplication != nullptr && _GTN_UNDERSTANDS(TheApplication, kSelDeferAutoSave))
        Send<DeferAutoSaveMethod>(TheApplication, kSelDeferAutoSave, int16_t(20));
    return -1;
}

// Sent repeatedly while a button is held. It reads the cursor's present position, not one from the
// message, so the point is current even if the message waited in the queue, and it may lie outside
// the window. wParam 1 stands for the primary button.
int32_t RouteStillDown(win::HWND window, win::WPARAM wParam, ObjectHandle peer) {
    ObjectHandle handler = PeerHandler(peer);
    ObjectHandle view = HandlerView(handler);
    if (handler != nullptr && view != nullptr && HandlerMouseDown(handler)) {
        win::POINT p{};
        win::GetCursorPos(&p);
        win::ScreenToClient(window, &p);
        PortPoint point{int16_t(p.y), int16_t(p.x)};
        ToView(peer, &point);
        // The upper 16 bits, which carry the click count in the other mouse calls, are not set
        // here.
        Send<MouseMethod>(view, wParam == 1 ? kSelMouseStillDown : kSelRMouseStillDown, point,
                          uint32_t(GetModifierState()));
    }
    Release(view);
    Release(handler);
    return -1;
}

// Translates scroll bar codes into the peer's kinds: 1 and 2 for a line, 3 and 4 for a page, 5 for
// a position. For kinds 1 to 4 the amount stays 0. Codes not listed, such as the one that ends a
// scroll, reach the default procedure.
int32_t RouteScroll(win::HWND window, win::UINT message, win::WPARAM wParam, ObjectHandle peer) {
    if (peer == nullptr) return -1;
    const bool vertical = message == win::WM_VSCROLL;
    const int code = win::LOWORD(win::DWORD(wParam));
    int16_t kind = 0;
    int32_t amount = 0;
    switch (code) {
    case win::SB_LINEUP: kind = 1; break;
    case win::SB_LINEDOWN: kind = 2; break;
    case win::SB_PAGEUP: kind = 3; break;
    case win::SB_PAGEDOWN: kind = 4; break;
    case win::SB_THUMBPOSITION:
    case win::SB_THUMBTRACK:
        kind = 5;
        // The position arrives in 16 bits and is read as signed, so a range that starts below zero
        // works: 0xFFF6 is -10.
        amount = int16_t(win::HIWORD(win::DWORD(wParam)));
        break;
    case win::SB_TOP:
    case win::SB_BOTTOM: {
        int32_t first = 0, second = 0, third = 0;
        // Fills in minimum, maximum and current position. Top and bottom become a jump to the
        // minimum or maximum; a peer without this method gets position 0 for both.
        if (_GTN_UNDERSTANDS(peer, kSelGetScrollInfo))
            Send<PeerScrollInfoMethod>(peer, kSelGetScrollInfo, uint8_t(vertical), &first, &second, &third);
        kind = 5;
        amount = code == win::SB_TOP ? first : second;
        break;
    }
    default: return -1;
    }
    if (_GTN_UNDERSTANDS(peer, kSelScroll)) Send<PeerScrollMethod>(peer, kSelScroll, uint8_t(vertical), kind, amount);
    // Paints at once, so the content follows the thumb. WM_PAINT has low priority and would
    // otherwise wait until the drag pauses.
    if (code == win::SB_THUMBTRACK) win::UpdateWindow(window);
    return -1;
}

// Applies the frame size of the large view to the tracking limits.
void WidenForLargeView(win::LPARAM lParam) {
    // Windows normally limits a window to about the size of the screen. In the large view the
    // frame must grow beyond that, so that its borders and caption fall outside the screen.
    if (!g_largeViewActive || lParam == 0) return;
    auto* info = reinterpret_cast<win::MINMAXINFO*>(lParam);
    info->ptMaxSize = {8000, 8000};
    info->ptMaxTrackSize = {8000, 8000};
}

}  // namespace

void ShowPendingUtilityError() {
    unsigned char text[256] = {0};
    // Returns silently when no error is set. When an error is set but has no text, it stays set
    // and no box appears.
    if (GetUtilityError() == 0 || !GetUtilityErrorText(text)) return;
    // The text begins with its length, so it is copied by count instead of being read up to a zero
    // byte.
    const std::string message(reinterpret_cast<const char*>(text + 1), text[0]);
    win::MessageBox(OwnerWindow(), message.c_str(), "Lumbra", win::MB_OK | win::MB_ICONSTOP);
    // Cleared after the box closes, so the same error is not shown again by the next call.
    SetUtilityError(0, nullptr);
}

// The answer is not retained, so the caller must not release it. It is null when no press is in
// progress.
ObjectHandle MouseDownHandler() { return g_mouseDownHandler; }

// ---- Classes -------------------------------------------------------------------------------------

const WindowClassEntry* WindowClassTable() { return static_cast<const WindowClassEntry*>(AppGlobals.classTable); }

const char* WindowClassName(int index) {
    const WindowClassEntry* table = WindowClassTable();
    // An index out of range, or a call before registration, gives an empty string instead of null,
    // so callers may use the result as text without a test.
    if (table == nullptr || index < 0 || index >= kWindowClassCount) return "";
    return table[index].className;
}

// Registers the frame class first and then the four object window classes. With a previous
// instance it returns true at once, leaving the class table unset and WindowClassName answering
// empty strings.
bool RegisterWindowClasses(bool previousInstance) {
    if (previousInstance) return true;
    win::WNDCLASS frame{};
    frame.style = win::CS_DBLCLKS;
    frame.cbClsExtra = 32;
    frame.cbWndExtra = 32;
    frame.lpfnWndProc = FrameWindowProc;
    frame.hIcon = win::LoadIcon(nullptr, win::IDI_APPLICATION);
    frame.lpszClassName = kFrameClassName;
    if (win::RegisterClass(&frame) == 0) return false;
    // The order fixes the index that WindowClassName takes. The names must stay equal to the class
    // constants in window_peer.h, because peers make their windows by those names.
    const struct {
        const char* name;
        win::WNDPROC procedure;
    } kEntries[kWindowClassCount] = {
        {"ChildClass_1", MdiChildWindowProc},
        {"TN_Palette", PaletteWindowProc},
        {"LargeClass_1", LargeWindowProc},
        {"TN_Dialog", DialogWindowProc},
    };
    for (int i = 0; i < kWindowClassCount; ++i) {
        g_classTable[i] = {};
        g_classTable[i].inUse = 1;
        // The entry was zeroed just before and the last byte is not written, so the name ends with
        // a zero even if it had to be cut.
        std::strncpy(g_classTable[i].className, kEntries[i].name, sizeof g_classTable[i].className - 1);
        g_classTable[i].procedure = kEntries[i].procedure;
    }
    // Published before the classes are registered and taken back if one fails, so a failed start
    // leaves no pointer to a half-registered table.
    AppGlobals.classTable = g_classTable;
    for (int i = 0; i < kWindowClassCount; ++i) {
        win::WNDCLASS wc{};
        wc.style = win::CS_DBLCLKS;
        // Room for one pointer, the peer that SetWindowPeer stores at offset 0. Without it
        // SetWindowLongPtr would fail and no message would find its object.
        wc.cbWndExtra = int(sizeof(void*));
        wc.lpfnWndProc = g_classTable[i].procedure;
        wc.lpszClassName = g_classTable[i].className;
        if (win::RegisterClass(&wc) == 0) {
            // Unregisters the object window classes that came before the failing one; if index 2
            // fails, these are 0 and 1.
            for (int j = 0; j < i; ++j) win::UnregisterClass(g_classTable[j].className, nullptr);
            AppGlobals.classTable = nullptr;
            return false;
        }
    }
    g_classesRegistered = true;
    return true;
}

// The windows of these classes must be gone by now, since Windows refuses to unregister a class
// that is still in use. A second call does nothing.
void FreeWindowClasses() {
    if (!g_classesRegistered) return;
    for (const WindowClassEntry& entry : g_classTable) win::UnregisterClass(entry.className, nullptr);
    win::UnregisterClass(kFrameClassName, nullptr);
    AppGlobals.classTable = nullptr;
    g_classesRegistered = false;
}

win::HWND CreateMDIClient(win::HWND frame) {
    // The null menu means that Windows keeps no list of open card windows in a menu. Card windows
    // are numbered upward from the given first id.
    win::CLIENTCREATESTRUCT client{nullptr, kFirstCardWindowId};
    // Made with no size, because DefFrameProc fits it to the frame on the first WM_SIZE.
    // MDIS_ALLCHILDSTYLES lets card windows have style combinations that an MDI client would
    // otherwise override.
    win::HWND area = win::CreateWindow(
        "MDICLIENT", nullptr,
        win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN | win::WS_VSCROLL |
            win::WS_HSCROLL | win::MDIS_ALLCHILDSTYLES,
        0, 0, 0, 0, frame, reinterpret_cast<win::HMENU>(uintptr_t(kDocumentAreaId)), nullptr, &client);
    // Stored even when creation failed and the handle is null; the frame's WM_CREATE tests the
    // returned value and gives up.
    AppGlobals.documentArea = area;
    return area;
}

// Takes no reference, so the peer must outlive the window or be removed from it first. This works
// only for window classes registered with extra window bytes.
void SetWindowPeer(win::HWND window, ObjectHandle peer) {
    win::SetWindowLongPtr(window, 0, reinterpret_cast<win::LONG_PTR>(peer));
}

// Null until WM_CREATE has stored the peer. Windows sends several messages before that one,
// WM_GETMINMAXINFO among them, so the router has to cope with a null peer.
ObjectHandle GetWindowPeer(win::HWND window) {
    return reinterpret_cast<ObjectHandle>(win::GetWindowLongPtr(window, 0));
}

// ---- The frame --------------------------------------------------------------------------------

win::LRESULT FrameWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // A message taken by a hook ends here with 0, before any of the state below changes.
    if (Prologue(window, message, wParam, lParam, kHookFrame)) return 0;
    switch (message) {
    case win::WM_CREATE:
        win::DragAcceptFiles(window, win::TRUE);
        AppGlobals.frameMenu = win::GetMenu(window);
        // Comes before the calls that use the document area. Answering -1 to WM_CREATE makes
        // Windows destroy the frame, and its creation returns null.
        if (CreateMDIClient(window) == nullptr) return -1;
        // Card windows are children of the document area.
        SetPeerFrame(window, AppGlobals.documentArea);
        KeepSystemMetrics();
        g_createdHookAnswer = MainWindowCreatedHook(1);
        // When the hook answers 0, the frame still exists but the program counts as not running,
        // so a modal loop would close its dialog at once.
        AppGlobals.running = g_createdHookAnswer != 0 ? 1 : 0;
        return 0;
    case win::WM_DESTROY:
        win::DragAcceptFiles(window, win::FALSE);
        // The frame is going away, so it is removed as owner and as parent of new windows before
        // the remaining shutdown code runs.
        SetOwnerWindow(nullptr);
        SetPeerFrame(nullptr, nullptr);
        AppGlobals.frame = nullptr;
        if (FatalMessagePending() && g_frameServices.exitInstance != nullptr) g_frameServices.exitInstance();
        if (g_createdHookAnswer != 0) MainWindowDestroyedHook();
        // Puts WM_QUIT in the queue, which ends the message loop. DestroyWindow does not do this
        // by itself.
        win::PostQuitMessage(0);
        return 0;
    case win::WM_MOVE:
        // A minimised frame reports where its icon is, which would overwrite the position kept for
        // the open window.
        if (!win::IsIconic(window)) {
            AppGlobals.frameClientX = int16_t(win::LOWORD(win::DWORD(lParam)));
            AppGlobals.frameClientY = int16_t(win::HIWORD(win::DWORD(lParam)));
            // The values are kept as if the menu bar were showing. With a menu height of 19 and a
            // border of 1, a client top of 40 is stored as 60, and WM_SIZE likewise stores a
            // height of 500 as 480, so hiding the menu does not change the reported area.
            if (win::GetMenu(window) == nullptr)
                AppGlobals.frameClientY = int16_t(AppGlobals.frameClientY + g_metrics.menu + g_metrics.borderY);
        }
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_SIZE:
        // Comes first and for any kind of sizing, because the large-view window has to cover the
        // new client area. The callback is null until SetFrameServices installs one.
        if (g_frameServices.fitLargeView != nullptr) g_frameServices.fitLargeView();
        if (wParam == win::SIZE_RESTORED || wParam == win::SIZE_MAXIMIZED) {
            AppGlobals.frameClientWidth = int16_t(win::LOWORD(win::DWORD(lParam)));
            AppGlobals.frameClientHeight = int16_t(win::HIWORD(win::DWORD(lParam)));
            if (win::GetMenu(window) == nullptr)
                AppGlobals.frameClientHeight =
                    int16_t(AppGlobals.frameClientHeight - g_metrics.menu - g_metrics.borderY);
        }
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_SETFOCUS:
        RequestFocusRestore();
        // DefFrameProc passes the focus on to the active card window. With no card window active
        // there is none to pass it to, and the frame keeps the focus to receive keys itself.
        if (AppGlobals.documentArea != nullptr &&
            win::SendMessage(AppGlobals.documentArea, win::WM_MDIGETACTIVE, 0, 0) != 0)
            return FrameDefault(window, message, wParam, lParam);
        return 0;
    case win::WM_PAINT:
    case win::WM_NCPAINT:
        if (PaintingStopped()) {
            // Marks the window as painted, or Windows would send WM_PAINT without end while
            // painting is stopped. WM_NCPAINT has no such update region to clear.
            if (message == win::WM_PAINT) win::ValidateRect(window, nullptr);
            return 0;
        }
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_CLOSE:
        if (QueryQuit(FatalMessagePending())) {
            // The exit procedures run while the frame and its child windows still exist, so they
            // may still use them. If the user declines to quit, neither step happens.
            RunExitProcs();
            win::DestroyWindow(window);
        }
        return 0;
    case win::WM_QUERYENDSESSION: return QueryQuit(!FatalMessagePending()) ? 1 : 0;
    case win::WM_WININICHANGE:
        // Dates and times follow WIN.INI's [intl] again from the next use.
        InvalidateIntlSettings();
        // Swapped mouse buttons are a system setting too, so the button keys are set again along
        // with the date and time formats.
        SetButtonKeys();
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_ACTIVATEAPP:
        // Must be set before the WM_NCACTIVATE sent on the next line, since that case reads it to
        // decide whether the caption may change.
        AppGlobals.applicationActive = wParam != 0 ? 1 : 0;
        win::SendMessage(window, win::WM_NCACTIVATE, wParam, 0);
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_NCACTIVATE:
        // Answers without redrawing the caption in two cases: the frame loses activation to one of
        // the program's own windows and should go on looking active, or it would be drawn active
        // while a dialog is the active window. The 1 tells Windows to go on with the change.
        if (AppGlobals.applicationActive &&
            (wParam == 0 || (AppGlobals.activeDialogWindow != nullptr &&
                             win::GetActiveWindow() == AppGlobals.activeDialogWindow)))
            return 1;
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_GETMINMAXINFO:
        WidenForLargeView(lParam);
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_COMPACTING:
        // Windows sends this message when memory is short. The work is left out while the frame is
        // the active window, so the user is not held up.
        if (win::GetActiveWindow() != window) CompactMemory(0x7FFF);
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_KEYDOWN:
        if (IsModifierKey(wParam)) return FrameDefault(window, message, wParam, lParam);
        if (DispatchKeyEvent(message, wParam, lParam)) return 0;
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_CHAR:
        if (DispatchKeyEvent(message, wParam, lParam)) {
            // A handled character puts off the automatic save, as the release of a mouse button
            // does, so that saving does not interrupt someone at work.
            if (TheApplication != nullptr && _GTN_UNDERSTANDS(TheApplication, kSelDeferAutoSave))
                Send<DeferAutoSaveMethod>(TheApplication, kSelDeferAutoSave, int16_t(20));
            return 0;
        }
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_SYSKEYDOWN:
        // Set while a system key is down. The router does not restore the focus meanwhile, which
        // would break off a menu being worked by keyboard.
        AppGlobals.systemKey = 1;
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_SYSKEYUP:
        AppGlobals.systemKey = 0;
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_COMMAND:
        // A zero lParam means a menu item or an accelerator, not a control. Commands not taken
        // here must reach DefFrameProc, which handles the ids of the MDI child windows.
        if (lParam == 0 && DoMenuCommand(window, unsigned(win::LOWORD(win::DWORD(wParam))))) return 0;
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_SYSCOMMAND:
        if (QuitCommand(window, wParam)) return 0;
        AppGlobals.systemKey = 0;
        RequestFocusRestore();
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_INITMENU:
        PrepareMenubar(reinterpret_cast<win::HMENU>(wParam));
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_INITMENUPOPUP:
        // The high word is nonzero for a window's system menu, which Windows fills in itself. The
        // low word is the position of the popup in its parent menu.
        if (win::HIWORD(win::DWORD(lParam)) == 0) {
            PreparePopupMenu(reinterpret_cast<win::HMENU>(wParam), int(win::LOWORD(win::DWORD(lParam))));
            return 0;
        }
        AppGlobals.systemKey = 0;
        RequestFocusRestore();
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_MENUSELECT:
    case win::WM_MENUCHAR:
        AppGlobals.systemKey = 0;
        RequestFocusRestore();
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_DROPFILES:
        DropFiles(wParam);
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_QUERYNEWPALETTE:
        if (!g_realisingPalettes) {
            g_realisingPalettes = true;
            // Goes to the window handler class, not to one window, because the palette concerns
            // the whole program. If the class is not found or lacks the method, nothing is sent.
            if (ClassRecord* handlers = _GTN_GETCLASSPTR(kClassIdWindowHandler))
                if (_GTN_CLASSUNDERSTANDS(handlers, SelectorOf("SetColorPalettes")))
                    SendClass<intptr_t()>(handlers, SelectorOf("SetColorPalettes"));
            g_realisingPalettes = false;
        }
        return FrameDefault(window, message, wParam, lParam);
    case win::WM_PALETTECHANGED:
        // The frame caused this change by realising its own palette. Reacting to it could realise
        // the palette again and start an endless exchange of messages.
        if (reinterpret_cast<win::HWND>(wParam) == window) return 0;
        return FrameDefault(window, message, wParam, lParam);
    default: return FrameDefault(window, message, wParam, lParam);
    }
}

// The structure is copied, so the caller need not keep it. Null empties the entries, and the frame
// then skips the calls it would have made through them.
void SetFrameServices(const FrameServices* services) { g_frameServices = services != nullptr ? *services : FrameServices{}; }

// ---- The object windows ---------------------------------------------------------------------------

win::LRESULT MdiChildWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (Prologue(window, message, wParam, lParam, kHookCardWindows)) return 0;
    if (message == win::WM_CREATE) {
        const auto* create = reinterpret_cast<const win::CREATESTRUCT*>(lParam);
        // For an MDI child, lpCreateParams points to the MDICREATESTRUCT and the peer is in its
        // lParam. The other window classes get the peer directly in lpCreateParams.
        const auto* mdi = create != nullptr ? static_cast<const win::MDICREATESTRUCT*>(create->lpCreateParams) : nullptr;
        if (mdi != nullptr) SetWindowPeer(window, reinterpret_cast<ObjectHandle>(mdi->lParam));
        return win::DefMDIChildProc(window, message, wParam, lParam);
    }
    if (message == win::WM_MDIACTIVATE) {
        // Windows sends this message to the window losing activation as well as to the one gaining
        // it; lParam names the latter in both cases.
        const bool activating = reinterpret_cast<win::HWND>(lParam) == window;
        if (activating) {
            AppGlobals.applicationActive = 1;
            // While a dialog is the active window, a card window can become the active MDI child
            // behind it, and its peer is not told, so the dialog stays the active one for the
            // handlers.
            if (AppGlobals.activeDialogWindow != nullptr && win::GetActiveWindow() == AppGlobals.activeDialogWindow)
                return win::DefMDIChildProc(window, message, wParam, lParam);
        }
        ObjectHandle peer = GetWindowPeer(window);
        if (peer != nullptr && AppGlobals.applicationActive) {
            // Left out while the application is inactive, so switching to another program does not
            // make the card windows' handlers exchange activation.
            Send<HandlerFlagMethod>(peer, kSelSetActive, uint8_t(activating ? 1 : 0));
            AppGlobals.lastActivatedCardWindow = window;
        }
        return win::DefMDIChildProc(window, message, wParam, lParam);
    }
    const int32_t result = ObjectWindowRouter(window, message, wParam, lParam, kRouteCardWindow);
    // 0 and above is the final answer to Windows; a negative result asks for the default handling.
    // MDI children need DefMDIChildProc, since DefWindowProc would not keep the MDI client
    // informed of moves, sizes and activation.
    return result >= 0 ? result : win::DefMDIChildProc(window, message, wParam, lParam);
}

win::LRESULT LargeWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // Uses the card windows' hook kind, so a hook on card windows also sees what arrives while a
    // card is shown in the large view.
    if (Prologue(window, message, wParam, lParam, kHookCardWindows)) return 0;
    if (message == win::WM_CREATE) {
        const auto* create = reinterpret_cast<const win::CREATESTRUCT*>(lParam);
        if (create != nullptr) SetWindowPeer(window, static_cast<ObjectHandle>(create->lpCreateParams));
    }
    const int32_t result = ObjectWindowRouter(window, message, wParam, lParam, kRouteLargeView);
    return result >= 0 ? result : win::DefWindowProc(window, message, wParam, lParam);
}

win::LRESULT PaletteWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (Prologue(window, message, wParam, lParam, kHookPalettes)) return 0;
    switch (message) {
    case win::WM_CREATE: {
        const auto* create = reinterpret_cast<const win::CREATESTRUCT*>(lParam);
        if (create != nullptr) SetWindowPeer(window, static_cast<ObjectHandle>(create->lpCreateParams));
        return win::DefWindowProc(window, message, wParam, lParam);
    }
    case win::WM_ACTIVATE:
        if (win::LOWORD(win::DWORD(wParam)) != win::WA_INACTIVE) win::BringWindowToTop(window);
        // Tracks the palette's activation only while a dialog is up; outside one the flag keeps
        // its value, since a palette then hands activation back like any other window.
        if (AppGlobals.modalCount != 0) g_paletteActiveInModal = win::LOWORD(win::DWORD(wParam)) != win::WA_INACTIVE;
        return win::DefWindowProc(window, message, wParam, lParam);
    case win::WM_KILLFOCUS:
        SetRestoreFocusPending(1);
        return win::DefWindowProc(window, message, wParam, lParam);
    case win::WM_ACTIVATEAPP:
        AppGlobals.applicationActive = wParam != 0 ? 1 : 0;
        win::SendMessage(window, win::WM_NCACTIVATE, wParam, 0);
        return win::DefWindowProc(window, message, wParam, lParam);
    case win::WM_MOUSEACTIVATE:
        if (AppGlobals.applicationActive && AppGlobals.modalCount != 0) {
            ObjectHandle handler = PeerHandler(GetWindowPeer(window));
            // A palette may be used beside a dialog only if its handler says so. One without the
            // method counts as not allowed.
            const bool inDialog = handler != nullptr && _GTN_UNDERSTANDS(handler, kSelGetActiveInDialog) &&
                                  Send<intptr_t()>(handler, kSelGetActiveInDialog) != 0;
            Release(handler);
            if (inDialog) {
                // Set already here, before activation moves, because the dialog receives its
                // WM_ACTIVATE for the loss before this palette receives its own. Without it the
                // dialog would mark the whole application inactive.
                g_paletteActiveInModal = true;
                return win::DefWindowProc(window, message, wParam, lParam);
            }
            win::MessageBeep(0);
            // Refuses activation and also discards the click, so nothing in the palette reacts
            // behind the dialog.
            return win::MA_NOACTIVATEANDEAT;
        }
        return win::DefWindowProc(window, message, wParam, lParam);
    case win::WM_NCACTIVATE:
        // Another window of the same program took over, so the palette keeps its active caption;
        // the 1 lets the change go ahead.
        if (wParam == 0 && AppGlobals.applicationActive) return 1;
        return win::DefWindowProc(window, message, wParam, lParam);
    case win::WM_SYSCOMMAND:
        // Stops moving, sizing and closing through the system menu or caption while a dialog is
        // up, unless the palette is one allowed beside it.
        if (AppGlobals.modalCount != 0 && !g_paletteActiveInModal) return 1;
        return win::DefWindowProc(window, message, wParam, lParam);
    default: {
        const int32_t result = ObjectWindowRouter(window, message, wParam, lParam, kRoutePalette);
        return result >= 0 ? result : win::DefWindowProc(window, message, wParam, lParam);
    }
    }
}

win::LRESULT DialogWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (Prologue(window, message, wParam, lParam, kHookDialogs)) return 0;
    switch (message) {
    case win::WM_CREATE: {
        const auto* create = reinterpret_cast<const win::CREATESTRUCT*>(lParam);
        if (create != nullptr) SetWindowPeer(window, static_cast<ObjectHandle>(create->lpCreateParams));
        return win::DefWindowProc(window, message, wParam, lParam);
    }
    case win::WM_ACTIVATE: {
        ObjectHandle peer = GetWindowPeer(window);
        if (win::LOWORD(win::DWORD(wParam)) != win::WA_INACTIVE) {
            // Recorded before the peer is told, because the frame and card procedures compare the
            // active window with this value to hold back their own activation.
            AppGlobals.activeDialogWindow = window;
            if (peer != nullptr && AppGlobals.applicationActive)
                Send<HandlerFlagMethod>(peer, kSelSetActive, uint8_t(1));
        } else if (AppGlobals.activeDialogWindow == window) {
            // The dialog is still the recorded one, so activation left the program or went to a
            // palette. The palette flag tells the two apart, and the peer is not told in either
            // case.
            if (!g_paletteActiveInModal) AppGlobals.applicationActive = 0;
        } else if (peer != nullptr && AppGlobals.applicationActive) {
            // Another dialog has become the recorded one, so this dialog's handler really stops
            // being active.
            Send<HandlerFlagMethod>(peer, kSelSetActive, uint8_t(0));
        }
        return win::DefWindowProc(window, message, wParam, lParam);
    }
    case win::WM_NCACTIVATE:
        if (wParam == 0 && AppGlobals.applicationActive && g_paletteActiveInModal) return 1;
        return win::DefWindowProc(window, message, wParam, lParam);
    default: {
        const int32_t result = ObjectWindowRouter(window, message, wParam, lParam, kRouteDialog);
        return result >= 0 ? result : win::DefWindowProc(window, message, wParam, lParam);
    }
    }
}

// Answers -1 when the default procedure should still run, and a value from 0 up as the final
// result. Many cases do their work and still answer -1, because Windows needs its own part done,
// as for moves, sizes and mouse buttons. The peer is borrowed; handlers and views obtained from it
// are released before returning.
int32_t ObjectWindowRouter(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam, int kind) {
    ObjectHandle peer = GetWindowPeer(window);
    switch (message) {
    case win::WM_NCPAINT: return PaintingStopped() ? 0 : -1;
    case win::WM_PAINT: {
        if (PaintingStopped()) {
            win::ValidateRect(window, nullptr);
            return 0;
        }
        win::PAINTSTRUCT paint;
        // BeginPaint clears the update region, so Windows stops asking for this paint even if no
        // object draws anything. EndPaint must follow on the same path.
        win::HDC dc = win::BeginPaint(window, &paint);
        const PortRect rect = WinRectToRect(paint.rcPaint);
        ObjectHandle handler = PeerHandler(peer);
        if (win::IsIconic(window) && peer != nullptr && _GTN_UNDERSTANDS(peer, kSelPaintIcon)) {
            Send<PaintIconMethod>(peer, kSelPaintIcon, dc, &rect);
        } else if (peer == nullptr) {
            // A window without a peer has nothing to draw its content, so it is filled with white
            // instead of showing what lay there before.
            win::FillRect(dc, &paint.rcPaint, reinterpret_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
        } else if (handler != nullptr) {
            // The handler passes the rectangle on for drawing, which happens before EndPaint. The
            // rectangle is in the window's client coordinates.
            Send<InvalidateRectMethod>(handler, kSelInvalidateViewRect, &rect, static_cast<ObjectHandle>(nullptr));
        }
        Release(handler);
        win::EndPaint(window, &paint);
        return 0;
    }
    case win::WM_MOVE: StoreFrameRect(peer, window, kind); return -1;
    case win::WM_SIZE: {
        ObjectHandle handler = PeerHandler(peer);
        if (handler != nullptr) {
            const bool can = _GTN_UNDERSTANDS(handler, kSelIconified);
            if (wParam == win::SIZE_MINIMIZED) {
                if (can) Send<HandlerFlagSetMethod>(handler, kSelIconified, uint8_t(1));
                Release(handler);
                // Leaves before StoreFrameRect, since the rectangle of a minimised window is that
                // of its icon and would replace the real one.
                return -1;
            }
            if (wParam == win::SIZE_MAXIMIZED) {
                if (can) Send<HandlerFlagSetMethod>(handler, kSelIconified, uint8_t(0));
                if (_GTN_UNDERSTANDS(handler, kSelZoomed)) Send<HandlerFlagSetMethod>(handler, kSelZoomed, uint8_t(1));
            } else if (_GTN_UNDERSTANDS(handler, kSelGetZoomed) && Send<intptr_t()>(handler, kSelGetZoomed) != 0) {
                Send<HandlerFlagSetMethod>(handler, kSelZoomed, uint8_t(0));
            } else if (can) {
                Send<HandlerFlagSetMethod>(handler, kSelIconified, uint8_t(0));
            }
            Release(handler);
        }
        // Runs after the flags are up to date, so the peer works on the rectangle with the handler
        // already knowing whether it is zoomed. It also runs when there is no handler.
        StoreFrameRect(peer, window, kind);
        return -1;
    }
    case win::WM_DESTROY: SetRestoreFocusPending(1); return -1;
    case win::WM_CLOSE: {
        ObjectHandle handler = PeerHandler(peer);
        if (handler == nullptr) return -1;
        // The handler decides whether to close. The flag is 1 for an ordinary close and 0 when a
        // fatal message is pending, the same 0 RunModalLoop sends when it must end.
        Send<HandlerFlagSetMethod>(handler, kSelClose, uint8_t(FatalMessagePending() ? 0 : 1));
        Release(handler);
        // Answering 0 keeps the default procedure from destroying the window behind the handler's
        // back.
        return 0;
    }
    case win::WM_QUERYENDSESSION: {
        ObjectHandle handler = PeerHandler(peer);
        if (handler == nullptr) return -1;
        const bool refuses = _GTN_UNDERSTANDS(handler, kSelCloseRequest) &&
                             Send<HandlerFlagSetMethod>(handler, kSelCloseRequest, uint8_t(FatalMessagePending())) != 0;
        Release(handler);
        // 0 tells Windows that the session must not end; otherwise the default procedure gives its
        // consent.
        return refuses ? 0 : -1;
    }
    case win::WM_SETCURSOR: {
        // While a card image prints, the wait cursor stays.
        if (IsPrintingImage() || win::LOWORD(win::DWORD(lParam)) != win::HTCLIENT || win::IsIconic(window))
            return -1;
        win::POINT p{};
        win::GetCursorPos(&p);
        win::ScreenToClient(window, &p);
        PortPoint point{int16_t(p.y), int16_t(p.x)};
        ToView(peer, &point);
        ObjectHandle handler = PeerHandler(peer);
        ObjectHandle view = HandlerView(handler);
        // The view chooses the cursor for the point. When it answers nonzero, the default
        // procedure is skipped, since it would put the class cursor back.
        const bool set = view != nullptr && Send<MouseMethod>(view, kSelMouseAdjust, point, uint32_t(0)) != 0;
        Release(view);
        Release(handler);
        return set ? 0 : -1;
    }
    case win::WM_GETMINMAXINFO: WidenForLargeView(lParam); return -1;
    case win::WM_QUERYDRAGICON:
        return peer != nullptr && _GTN_UNDERSTANDS(peer, kSelGetIconHandle)
                   ? int32_t(Send<intptr_t()>(peer, kSelGetIconHandle))
                   : -1;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONDBLCLK: return RouteButtonDown(window, message, lParam, kind, peer);
    case win::WM_LBUTTONUP:
    case win::WM_RBUTTONUP: return RouteButtonUp(window, message, lParam, peer);
    case kStillDownMessage: return RouteStillDown(window, wParam, peer);
    case win::WM_KEYDOWN:
        // Done before the key is dispatched, so it goes to the restored target. Nothing happens
        // while a system key is down.
        if (RestoreFocusPending() != 0 && AppGlobals.systemKey == 0 && CommandHandlerClass != nullptr)
            SendClass<intptr_t()>(CommandHandlerClass, kSelDoRestoreFocus);
        if (IsModifierKey(wParam)) return -1;
        return DispatchKeyEvent(message, wParam, lParam) ? 0 : -1;
    case win::WM_CHAR:
        if (!DispatchKeyEvent(message, wParam, lParam)) return -1;
        if (TheApplication != nullptr && _GTN_UNDERSTANDS(TheApplication, kSelDeferAutoSave))
            Send<DeferAutoSaveMethod>(TheApplication, kSelDeferAutoSave, int16_t(20));
        return 0;
    case win::WM_SYSCHAR:
        // Alt and the minus key open a card window's system menu. A window without one swallows
        // the key, so the default procedure does not look for the menu.
        if (wParam == '-' && (win::GetWindowLong(window, win::GWL_STYLE) & win::WS_SYSMENU) == 0) return 0;
        return -1;
    case win::WM_HSCROLL:
    case win::WM_VSCROLL: return RouteScroll(window, message, wParam, peer);
    default: return -1;
    }
}

// ---- Hooks ------------------------------------------------------------------------------------------

namespace {
// Runs as an exit procedure. It resets the range along with the list, so a later registration
// starts afresh and adds this procedure again.
void FreeMessageHooks(uintptr_t) {
    delete g_hooks;
    g_hooks = nullptr;
    g_hookLow = 0xFFFFFFFF;
    g_hookHigh = 0;
}
}  // namespace

// Refuses a null handler, a reversed range, an empty kind mask and any overlap in which either
// hook is exclusive. Hooks that are not exclusive may overlap and run in the order they were
// registered.
bool RegisterMessageHook(MessageHookHandler handler, win::UINT first, win::UINT last, uint32_t context,
                         bool exclusive, uint16_t kinds) {
    if (handler == nullptr || last < first || kinds == 0) return false;
    if (g_hooks != nullptr)
        for (const MessageHookRecord& hook : *g_hooks) {
            // Both ranges include their ends. An exclusive hook on 0x100 to 0x108 blocks a new one
            // on 0x108 to 0x109 of the same kind, since both contain 0x108, but not one on 0x109
            // alone.
            const bool overlap = (hook.kinds & kinds) != 0 && hook.first <= last && first <= hook.last;
            if (overlap && (hook.exclusive || exclusive)) return false;
        }
    if (g_hooks == nullptr) {
        g_hooks = new std::vector<MessageHookRecord>;
        // Added once for each new list, so the list is freed in RunExitProcs before the procedures
        // that were added earlier run.
        AddExitProc(&FreeMessageHooks, 0);
    }
    g_hooks->push_back({handler, first, last, context, kinds, exclusive});
    g_hookLow = std::min(g_hookLow, first);
    g_hookHigh = std::max(g_hookHigh, last);
    return true;
}

// Removes the first record with this handler, so one registered twice needs two calls. The message
// range is not narrowed, which costs some needless walks but loses no message.
bool RemoveMessageHook(MessageHookHandler handler) {
    if (g_hooks == nullptr) return false;
    for (auto it = g_hooks->begin(); it != g_hooks->end(); ++it)
        if (it->handler == handler) {
            g_hooks->erase(it);
            return true;
        }
    return false;
}

bool RunMessageHooks(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam, uint16_t kind) {
    if (g_hooks == nullptr || message < g_hookLow || message > g_hookHigh) return false;
    const HookedMessage record{window, message, wParam, lParam};
    // A handler may register or remove hooks: the walk goes over a copy.
    const std::vector<MessageHookRecord> hooks = *g_hooks;
    // Because of the copy, a hook removed during this walk may still be called for the present
    // message, and one added during it waits for the next.
    for (const MessageHookRecord& hook : hooks) {
        if ((hook.kinds & kind) == 0 || message < hook.first || message > hook.last) continue;
        if (hook.handler(hook.context, &record)) return true;
        // No other hook of this kind can match the message, because registration refuses overlaps
        // with an exclusive one, so the walk may stop.
        if (hook.exclusive) return false;
    }
    return false;
}

// ---- Exit procedures --------------------------------------------------------------------------------

void AddExitProc(ExitProcedure procedure, uintptr_t argument) {
    if (procedure == nullptr) return;
    if (g_exitProcs == nullptr) g_exitProcs = new std::vector<ExitProcRecord>;
    g_exitProcs->push_back({procedure, argument});
}

void RunExitProcs() {
    // The application ends first, while whatever the exit procedures release is still there.
    QuitApplication();
    while (g_exitProcs != nullptr && !g_exitProcs->empty()) {
        // Copied and removed before the call, because the procedure may add another one and so
        // move the list's storage. The new one then runs next. With A, B and C added in that
        // order, C runs first and A last.
        const ExitProcRecord last = g_exitProcs->back();
        g_exitProcs->pop_back();
        last.procedure(last.argument);
    }
    delete g_exitProcs;
    g_exitProcs = nullptr;
}

// ---- Quitting and the modal loop ---------------------------------------------------------------------

void CloseMainWindow(bool send) {
    if (AppGlobals.frame == nullptr || !win::IsWindow(AppGlobals.frame)) return;
    if (send)
        win::SendMessage(AppGlobals.frame, win::WM_CLOSE, 0, 0);
    else
        win::PostMessage(AppGlobals.frame, win::WM_CLOSE, 0, 0);
}

namespace {
inline constexpr Selector kSelGetPeer = SelectorOf("GetPeer");
inline constexpr Selector kSelGetWindow = SelectorOf("GetWindow");

// The handler must not be null. Callers release the peer they get, as with PeerHandler.
ObjectHandle HandlerPeer(ObjectHandle handler) {
    return _GTN_UNDERSTANDS(handler, kSelGetPeer) ? reinterpret_cast<ObjectHandle>(Send<intptr_t()>(handler, kSelGetPeer))
                                                 : nullptr;
}
}  // namespace

// Runs messages and idle work until the handler no longer has a peer, which is how a closed dialog
// window shows. It returns at once if there is no handler or its window is not open.
void RunModalLoop(ObjectHandle handler) {
    ObjectHandle peer = handler != nullptr ? HandlerPeer(handler) : nullptr;
    if (peer == nullptr) return;
    // Closing the window may drop the last other reference to the handler, which the loop still
    // asks for its peer afterwards.
    const Retained<> held = Retained<>::Share(handler);
    if (_GTN_UNDERSTANDS(peer, kSelGetWindow))
        win::BringWindowToTop(reinterpret_cast<win::HWND>(Send<intptr_t()>(peer, kSelGetWindow)));
    Release(peer);
    {
        // An error leaving the loop closes the window before the reference goes.
        ScopeExit closeOnError([&] { Send<HandlerFlagSetMethod>(handler, kSelClose, uint8_t(0)); });
        for (;;) {
            // Fetched anew in each round, because the message just dispatched may have closed the
            // window.
            peer = HandlerPeer(handler);
            if (peer == nullptr) break;
            const int32_t pending = HasPendingError() ? GetPendingErrorId() : 0;
            // A stopped program or a real script error ends the dialog. The silent error merely
            // ends the script that raised it: it is cleared below and the dialog stays open.
            if (!AppGlobals.running || (pending != 0 && pending != kErrSilentEndToIdle)) {
                Send<HandlerFlagMethod>(peer, kSelSetActive, uint8_t(0));
                // Released before the handler closes, so this loop does not keep the peer alive
                // past its window.
                Release(peer);
                Send<HandlerFlagSetMethod>(handler, kSelClose, uint8_t(0));
                break;
            }
            Release(peer);
            if (pending == kErrSilentEndToIdle) ClearPendingError();
            win::MSG message;
            if (win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE)) {
                if (message.message == win::WM_QUIT) {
                    // PeekMessage has removed WM_QUIT, so it is posted again for the loop outside
                    // this one. The next round then finds the program stopped and closes the
                    // dialog.
                    win::PostQuitMessage(int(message.wParam));
                    AppGlobals.running = 0;
                    continue;
                }
                if (!TranslateProgramAccelerator(message.hwnd, &message)) {
                    win::TranslateMessage(&message);
                    win::DispatchMessage(&message);
                }
                continue;
            }
            // Reached only with an empty queue, so idle work does not hold up input.
            if (!IdleStep(true)) AppGlobals.running = 0;
        }
        // On a normal exit the window is closed already, and the handler must not be told to close
        // a second time.
        closeOnError.Dismiss();
    }
}

// ---- Geometry ---------------------------------------------------------------------------------------

FrameMetrics GetWindowFrameMetrics(int32_t style) {
    const int16_t caption = int16_t(win::GetSystemMetrics(win::SM_CYCAPTION) - win::GetSystemMetrics(win::SM_CYBORDER));
    const int16_t dialogX = int16_t(win::GetSystemMetrics(win::SM_CXDLGFRAME) + 1);
    const int16_t dialogY = int16_t(win::GetSystemMetrics(win::SM_CYDLGFRAME) + 1);
    const int16_t borderX = int16_t(win::GetSystemMetrics(win::SM_CXBORDER));
    const int16_t borderY = int16_t(win::GetSystemMetrics(win::SM_CYBORDER));
    const int16_t sizingX = int16_t(win::GetSystemMetrics(win::SM_CXFRAME));
    const int16_t sizingY = int16_t(win::GetSystemMetrics(win::SM_CYFRAME));
    switch (style) {
    case 1: return {0, dialogX, dialogY};
    case 2: return {caption, dialogX, dialogY};
    case 3: return {0, borderX, borderY};
    case 6:
    case 7: return {caption, borderX, borderY};
    default: return {caption, sizingX, sizingY};
    }
}

win::RECT RectToWinRect(const PortRect& r) { return win::RECT{r.left, r.top, r.right, r.bottom}; }

// PortRect has the order top, left, bottom, right and 16-bit values, so coordinates must lie
// between -32768 and 32767.
PortRect WinRectToRect(const win::RECT& r) {
    return PortRect{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

PortRect GetWindowContentRect(win::HWND window, bool screen) {
    win::RECT client{};
    win::GetClientRect(window, &client);
    const win::LONG style = win::GetWindowLong(window, win::GWL_STYLE);
    // Windows leaves scroll bars out of the client area, but here they count as content. One pixel
    // is taken off because the bar overlaps the window's border: a client width of 400 and a bar
    // of 17 give 416.
    if (style & win::WS_VSCROLL) client.right += win::GetSystemMetrics(win::SM_CXVSCROLL) - 1;
    if (style & win::WS_HSCROLL) client.bottom += win::GetSystemMetrics(win::SM_CYHSCROLL) - 1;
    win::POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
    // The result is relative to the screen, the parent window or, for a window without a parent,
    // the frame. A null target means the screen to MapWindowPoints.
    win::HWND to = screen ? nullptr : (win::GetParent(window) != nullptr ? win::GetParent(window) : AppGlobals.frame);
    win::MapWindowPoints(window, to, corners, 2);
    return PortRect{int16_t(corners[0].y), int16_t(corners[0].x), int16_t(corners[1].y), int16_t(corners[1].x)};
}

void SetWindowContentRect(win::HWND window, const PortRect& rect, uint16_t typeCode) {
    const PortRect now = GetWindowContentRect(window, typeCode > 0x0FFF);
    // Avoids a move to the same place, which would repaint the window for nothing.
    if (std::memcmp(&now, &rect, sizeof rect) == 0) return;
    const FrameMetrics m = GetWindowFrameMetrics(typeCode);
    const int left = rect.left - m.frameWidth;
    // The outer top lies above the content by the caption and one frame height. With content from
    // 80 to 380, a caption of 18 and a frame of 4, the top is 58 and the height 384 - 58 = 326.
    const int top = rect.top - m.caption - m.frameHeight;
    const int width = rect.right + m.frameWidth - left;
    const int height = rect.bottom + m.frameHeight - top;
    win::MoveWindow(window, left, top, width, height, win::TRUE);
}

PortRect GetWindowOuterRect(win::HWND window, bool screen) {
    win::RECT r{};
    win::GetWindowRect(window, &r);
    // Windows reports the outer rectangle in screen coordinates. MoveWindow takes a child's
    // position relative to its parent, so for card windows it is mapped to the document area.
    if (!screen && AppGlobals.documentArea != nullptr) {
        win::POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        win::MapWindowPoints(nullptr, AppGlobals.documentArea, corners, 2);
        r = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
    return WinRectToRect(r);
}

// The rectangle is the outer one, borders and caption included; SetWindowContentRect is the
// counterpart for content.
void MoveWindowToRect(win::HWND window, const PortRect& rect) {
    win::MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, win::TRUE);
}

PortRect GetFrameClientRect() {
    win::RECT r{};
    win::GetClientRect(AppGlobals.frame, &r);
    return WinRectToRect(r);
}

void CascadeDocumentWindows() {
    if (AppGlobals.documentArea != nullptr) win::SendMessage(AppGlobals.documentArea, win::WM_MDICASCADE, 0, 0);
}

// ---- Flags ---------------------------------------------------------------------------------------

void SetLargeViewFlag(bool flag) { g_largeViewActive = flag; }
bool LargeViewActive() { return g_largeViewActive; }
bool PaletteActiveInModal() { return g_paletteActiveInModal; }

void SetCursorHidden(bool hide) {
    // ShowCursor counts its calls instead of setting a state: two hides would need two shows.
    // Acting only on a change keeps the count balanced.
    if (hide == g_cursorHidden) return;
    g_cursorHidden = hide;
    win::ShowCursor(hide ? win::FALSE : win::TRUE);
}
bool CursorHidden() { return g_cursorHidden; }

void SetPaintPumpWindow(win::HWND window) { g_paintPumpWindow = window; }

// Paints one window without handling other input, for use while the program is busy.
void PumpWindowPaintMessages() {
    win::HWND window = g_paintPumpWindow != nullptr ? g_paintPumpWindow : AppGlobals.lastActivatedCardWindow;
    if (window == nullptr || !win::IsWindow(window)) return;
    win::MSG message;
    // PM_REMOVE does not take WM_PAINT out of the queue; the message comes back until the window
    // is validated. The loop therefore ends only because the procedures validate the window in
    // their WM_PAINT case, even when painting is stopped.
    while (win::PeekMessage(&message, window, win::WM_PAINT, win::WM_PAINT, win::PM_REMOVE))
        win::DispatchMessage(&message);
}
