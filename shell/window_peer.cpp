// WindowPeer (OWHD): the system window of a window handler, its placing,
// scale and scroll mapping, scroll bars, and the paint path.
#include "shell/window_peer.h"

#include <algorithm>
#include <cstring>

#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/icon_classes.h"
#include "graphics/pixel_buffers.h"
#include "graphics/pixel_classes.h"
#include "graphics/visual_effects.h"
#include "graphics/safe_gdi.h"
#include "graphics/shapes.h"
#include "objects/class_registration.h"
#include "platform/gfx/gdi.h"
#include "platform/gfx/surface.h"
#include "platform/win/win.h"
#include "runtime/retained.h"
#include "services/char_translation.h"
#include "shell/app_globals.h"
#include "shell/card_view.h"
#include "shell/window_procedures.h"

// Ties one system window to its handler in both directions. The window's extra bytes hold the
// peer, so the window procedure can turn messages into calls on the peer and the handler. In
// return, the handler's title, place, scale and redraw requests become system calls here. Changes
// of size, scale or view end in UpdateScrollBars, which clamps the scroll origin. Drawing goes
// from PeerUpdateArea to PaintPeer, which paints the view and then the ground beside it. The
// raised layoutDepth keeps the peer's own moves from being reported back as the user's, and one
// shared large view can stand in for a document's window.
ClassRecord* WindowPeerClass = nullptr;

const uint8_t kOutsideViewPattern[8] = {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00};

namespace {

// Both are lent by SetPeerFrame. With no document area, document windows are created like
// palettes, with the frame as parent, and the steps that go through MDI messages are skipped.
win::HWND g_frame = nullptr;
win::HWND g_documentArea = nullptr;
// An outside holder for the modal dialog value. Its get and set are tested apart, so a marker that
// gives one must give the other, or values would be written in one place and read from another.
// Without a marker the value lives in g_ownMarker.
const PeerDialogMarker* g_marker = nullptr;
intptr_t g_ownMarker = 0;

// The value is 0 for no modal dialog, -1 while a dialog's window is being created, and otherwise
// that dialog's window handle. ModalDialogWindowOpen counts -1 as open too, so code that runs
// during the creation already sees a dialog.
void SetModalDialogWindowValue(intptr_t value) {
    if (g_marker != nullptr && g_marker->set != nullptr)
        g_marker->set(value);
    else
        g_ownMarker = value;
}
bool ModalDialogWindowOpen() { return ModalDialogWindowValue() != 0; }
bool g_paletteHeld = false;

// The large view.
const LargeViewHost* g_largeHost = nullptr;
// While this is not null, g_largePeer is the document shown in it, or null between two documents.
// That peer's shownWindow is this window, while its window field still names its own hidden one.
win::HWND g_largeView = nullptr;
WindowPeer* g_largePeer = nullptr;   // not retained; it leaves before it goes
// Valid only while g_frameMoved is set. RestoreFrameWindow clears the flag, so a second restore
// does not move the frame back to an old place.
win::RECT g_frameBefore{0, 0, 0, 0};
bool g_frameMoved = false;
// What hideTool answered for each tool on the way in. Tools that answered false are not shown
// again on the way out.
bool g_toolShown[3] = {false, false, false};
bool g_keptTools = false;

bool InLargeView(const WindowPeer* self) { return g_largeView != nullptr && self->shownWindow == g_largeView; }

// The tool window's height below which new document windows start.
constexpr int kToolWindowHeight = 0;
// Scroll bars need this much room.
constexpr int kBarMinimumThin = 16;
constexpr int kBarMinimumLong = 48;
// A scroll moves pixels only when the area is this much larger than the amount.
constexpr int kScrollSlack = 32;
constexpr win::COLORREF kGridColor = 0x00808080;

WindowHandler* HandlerOf(const WindowPeer* self) { return AsWindowHandler(self->handler); }
// Reads the handler's scale and not the peer's own copy, so the handler must hold a new scale
// before the peer is told of it. A positive scale enlarges (4 makes one unit four pixels), a
// negative one reduces (-4 makes four units one pixel). Zero is read as 1, so no conversion
// divides by zero.
int16_t ScaleOf(const WindowPeer* self) {
    const int16_t s = HandlerOf(self)->scale;
    return s == 0 ? int16_t(1) : s;
}
PortPoint OriginOf(const WindowPeer* self) { return HandlerOf(self)->origin; }

// Plain division rounds toward zero, which would fold the pixels on both sides of the origin into
// one unit. For -5 and 4 the quotient is -1 with a remainder of unlike sign, so the result becomes
// -2; for 5 and 4 it stays 1. The divisor must not be zero.
int FloorDiv(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
// Rounds up by flooring the negated value: for 5 and 4, FloorDiv(-5, 4) is -2, so the result is 2.
// Far edges use it so that a partly covered pixel or unit still counts.
int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

win::RECT ToRECT(const PortRect& r) { return win::RECT{r.left, r.top, r.right, r.bottom}; }
// The order of the fields changes as well: top, left, bottom, right here against left, top, right,
// bottom in a RECT. Each value is cut to 16 bits.
PortRect FromRECT(const win::RECT& r) {
    return PortRect{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

int Width(const PortRect& r) { return r.right - r.left; }
int Height(const PortRect& r) { return r.bottom - r.top; }

bool IsDocument(uint16_t type) { return (type & kWindowKindMask) == kDocumentKind; }

// Measures shownWindow, so for a peer in the large view this is the large view's area. With no
// window the result is empty.
PortRect ClientRect(const WindowPeer* self) {
    win::RECT client{0, 0, 0, 0};
    if (self->shownWindow != nullptr) win::GetClientRect(self->shownWindow, &client);
    return FromRECT(client);
}

// ---- Window procedure for the classes the program has not registered

void ToWindowsText(const unsigned char* counted, char* out) {
    // The length byte allows 255 characters, so out must hold 256 bytes with the closing zero;
    // callers pass 257.
    const uint32_t n = counted[0];
    TextToWindows(counted + 1, reinterpret_cast<uint8_t*>(out), n);
    out[n] = 0;
}

// Takes the peer from the window's extra bytes. OpenPeerWindow stores it there after the window
// exists, and DestroyPeerWindow clears it before the window goes, so messages sent during creation
// and that destruction get default handling. Cases that end in break still reach the default
// procedure, and cases that return do not.
win::LRESULT PeerWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    auto* peer = reinterpret_cast<WindowPeer*>(win::GetWindowLongPtr(window, 0));
    // A child of the document area must fall back to DefMDIChildProc. DefWindowProc would leave
    // out the MDI part of activating, sizing and maximizing.
    const bool mdi = win::GetParent(window) != nullptr && win::GetParent(window) == g_documentArea;
    auto fallback = [&] {
        return mdi ? win::DefMDIChildProc(window, message, wParam, lParam)
                   : win::DefWindowProc(window, message, wParam, lParam);
    };
    if (peer == nullptr || peer->handler == nullptr) return fallback();
    WindowHandler* handler = HandlerOf(peer);
    switch (message) {
    // Nothing is drawn here. BeginPaint and EndPaint mark the area valid, without which the system
    // would keep sending this message, and the area goes to the handler as an invalidation. The
    // drawing comes back through PeerUpdateArea once the handler lets it.
    case win::WM_PAINT: {
        win::PAINTSTRUCT ps{};
        win::BeginPaint(window, &ps);
        const PortRect area = FromRECT(ps.rcPaint);
        win::EndPaint(window, &ps);
        if (!EmptyPortRect(area))
            Send<InvalidateRectMethod>(handler, kSelInvalidateViewRect, &area, static_cast<ObjectHandle>(nullptr));
        return 0;
    }
    // Answers that the background is done. PaintPeer covers both the view and the ground outside
    // it, so an erase by the system would only flicker.
    case win::WM_ERASEBKGND: return 1;
    case win::WM_MOVE:
    case win::WM_SIZE: {
        // The rectangle of a minimized window is not kept, since it would replace the place the
        // window returns to. The handler is told of the state instead.
        if (message == win::WM_SIZE && wParam == win::SIZE_MINIMIZED) {
            Send<WindowFlagMethod>(handler, kSelIconified, uint8_t(1));
            break;
        }
        win::RECT outer{};
        win::GetWindowRect(window, &outer);
        win::HWND parent = win::GetParent(window);
        // GetWindowRect gives screen coordinates, but a document's rectangle is kept in those of
        // the document area. With the area's corner at 100, 120 on the screen, a child at 110, 150
        // is stored at 10, 30.
        if (mdi && parent != nullptr) {
            win::POINT corners[2] = {{outer.left, outer.top}, {outer.right, outer.bottom}};
            win::MapWindowPoints(nullptr, parent, corners, 2);
            outer = win::RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        }
        PeerStoreFrameRect(peer, FromRECT(outer));
        break;
    }
    // Both the window losing and the window gaining activation get this message, with the gaining
    // one in lParam. Comparing it with this window gives the right flag in both cases.
    case win::WM_MDIACTIVATE:
        PeerSetActive(peer, reinterpret_cast<win::HWND>(lParam) == window);
        break;
    // The low word is 0 when the window turns inactive. Children of the document area are left out
    // because WM_MDIACTIVATE reports them.
    case win::WM_ACTIVATE:
        if (!mdi) PeerSetActive(peer, (wParam & 0xFFFF) != 0);
        break;
    // Returning here keeps the default procedure from destroying the window. Whether it goes is up
    // to the handler's Close, which gets 1 for its ask argument.
    case win::WM_CLOSE:
        Send<WindowCloseMethod>(handler, kSelClose, uint8_t(1));
        return 0;
    case win::WM_VSCROLL:
    case win::WM_HSCROLL: {
        const bool vertical = message == win::WM_VSCROLL;
        const int code = int(wParam & 0xFFFF);
        // The high word is read as signed because a range begins at the view's top or left, which
        // may be negative.
        const int position = int(int16_t((wParam >> 16) & 0xFFFF));
        int kind = 0;
        int32_t amount = 1;
        // The kinds are those of PeerScroll: 1 and 2 a line back and forward, 3 and 4 a page, 5 an
        // absolute position. Other codes, such as the end of a scroll, leave kind at 0 and do
        // nothing.
        switch (code) {
        case win::SB_LINEUP: kind = 1; break;
        case win::SB_LINEDOWN: kind = 2; break;
        case win::SB_PAGEUP: kind = 3; break;
        case win::SB_PAGEDOWN: kind = 4; break;
        case win::SB_THUMBPOSITION:
        case win::SB_THUMBTRACK: kind = 5; amount = position; break;
        default: break;
        }
        if (kind != 0) PeerScroll(peer, vertical, kind, amount);
        return 0;
    }
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
    case win::WM_LBUTTONUP:
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONUP: {
        ObjectHandle view = handler->view;
        if (view == nullptr) break;
        if (message == win::WM_LBUTTONDOWN || message == win::WM_RBUTTONDOWN) win::SetFocus(window);
        // The low word is the horizontal and the high word the vertical position, while a
        // PortPoint starts with the vertical. Both are signed: with the mouse captured, the
        // pointer may be left of or above the window.
        const PortPoint at{int16_t(int16_t((lParam >> 16) & 0xFFFF)), int16_t(int16_t(lParam & 0xFFFF))};
        const PortPoint point = PeerWindowToView(peer, at);
        // The click count travels in the high word: 2 for a left double click, 1 for the other
        // button messages, releases included.
        const uint32_t press = message == win::WM_LBUTTONDBLCLK ? (2u << 16) : (1u << 16);
        // Held across the send, since what the view runs for the click may take the view out of
        // this window and drop the handler's reference.
        Retain(view);
        Selector event = kSelMouseDown;
        if (message == win::WM_LBUTTONUP) event = kSelMouseUp;
        if (message == win::WM_RBUTTONDOWN) event = kSelRMouseDown;
        if (message == win::WM_RBUTTONUP) event = kSelRMouseUp;
        // A left double click also arrives here as a mouse down and captures too. The capture
        // brings the release to this window even when the pointer has left it. The right button
        // takes no capture.
        if (event == kSelMouseDown) win::SetCapture(window);
        if (event == kSelMouseUp) win::ReleaseCapture();
        Send<MouseMethod>(view, event, point, press);
        Release(view);
        return 0;
    }
    default: break;
    }
    return fallback();
}

// A class that already exists under this name is kept with its own window procedure. For the
// others, the extra bytes make room for the peer pointer at index 0, and CS_DBLCLKS is what makes
// the system send double clicks at all.
void RegisterIfMissing(const char* name) {
    win::WNDCLASS existing{};
    if (win::GetClassInfo(nullptr, name, &existing)) return;
    win::WNDCLASS wc{};
    wc.style = win::CS_DBLCLKS;
    wc.lpfnWndProc = PeerWindowProc;
    wc.cbWndExtra = sizeof(void*);
    wc.lpszClassName = name;
    win::RegisterClass(&wc);
}

// ---- Frames

uint32_t ExtendedStyleForType(uint16_t type) {
    // Used both when creating a window and when computing its borders. If the two differed,
    // content rectangles would shift by the difference in border width.
    return (type & kWindowStyleMask) == kStyleCaptionDialog ? win::WS_EX_DLGMODALFRAME : 0;
}

// The owner of a new dialog: the last dialog still open, else the frame.
win::HWND OwnerOfDialogs() {
    // The stored owner may have been destroyed since, so it is checked before a new dialog is
    // attached to it.
    win::HWND owner = OwnerWindow();
    return owner != nullptr && win::IsWindow(owner) ? owner : g_frame;
}

// A new dialog window takes the owner's place: the owner's caption turns
// inactive, the owner and the frame are disabled (what each was before is
// kept for the close), and later dialogs and message boxes belong to it.
void TakeDialogOwnership(WindowPeer* self, win::HWND dialog, win::HWND owner) {
    // The enabled states are read before anything is disabled; read later, both would come out as
    // disabled and nothing would be enabled again. With dialog B opened over dialog A, B finds the
    // frame already disabled by A and records that, so closing B enables A but leaves the frame
    // disabled until A closes.
    self->previousOwner = owner;
    self->ownerWasDisabled = owner != nullptr && !win::IsWindowEnabled(owner) ? 1 : 0;
    self->frameWasDisabled = g_frame != nullptr && !win::IsWindowEnabled(g_frame) ? 1 : 0;
    if (owner != nullptr) {
        win::SendMessage(owner, win::WM_NCACTIVATE, 0, 0);
        win::EnableWindow(owner, win::FALSE);
    }
    if (g_frame != nullptr) win::EnableWindow(g_frame, win::FALSE);
    SetOwnerWindow(dialog);
    SetModalDialogWindowValue(reinterpret_cast<intptr_t>(dialog));
}

// The closing dialog gives ownership back to the window it took it from,
// enabling that window and the frame unless they were disabled before it.
void GiveBackDialogOwnership(WindowPeer* self, win::HWND dialog) {
    // Runs before the dialog's window is destroyed. If the windows behind were still disabled at
    // that moment, the system could give activation to another program.
    win::HWND previous = self->previousOwner;
    if (previous != nullptr && !win::IsWindow(previous)) previous = nullptr;
    // Skipped when a later dialog has become the owner window, so dialogs closed out of order
    // don't take ownership away from the one still in front.
    if (OwnerWindow() == dialog) {
        SetOwnerWindow(previous != nullptr ? previous : g_frame);
        if (previous != nullptr) win::SendMessage(previous, win::WM_NCACTIVATE, 1, 0);
    }
    // The dialog it took the place of is the modal dialog window again.
    if (ModalDialogWindowValue() == reinterpret_cast<intptr_t>(dialog) || ModalDialogWindowValue() == -1)
        SetModalDialogWindowValue(previous != nullptr && previous != g_frame ? reinterpret_cast<intptr_t>(previous) : 0);
    // The frame is left to the next line, which goes by its own recorded state.
    if (previous != nullptr && previous != g_frame && self->ownerWasDisabled == 0) win::EnableWindow(previous, win::TRUE);
    if (g_frame != nullptr && self->frameWasDisabled == 0) win::EnableWindow(g_frame, win::TRUE);
    self->previousOwner = nullptr;
}

// Opens a window of the given type, or keeps the present one when the type is unchanged. A new
// type means a new window, because kind and style are fixed at creation here. The handler must be
// set already: title, rectangle and visibility come from it.
void OpenPeerWindow(WindowPeer* self, uint16_t type) {
    if (self->window != nullptr && self->type != type) {
        // A restyled dialog gives its place back before its new window takes it again.
        if ((self->type & kWindowKindMask) == kDialogKind) GiveBackDialogOwnership(self, self->window);
        win::DestroyWindow(self->window);
        self->window = self->shownWindow = nullptr;
    }
    self->type = type;
    if (self->window == nullptr) {
        EnsurePeerWindowClasses();
        WindowHandler* handler = HandlerOf(self);
        unsigned char title[256];
        WindowTitle(handler, title);
        char caption[257];
        ToWindowsText(title, caption);
        const uint32_t style = WindowStyleForType(type);
        PortRect frame;
        // Creation takes the outer size, so the handler's content rectangle is widened by the
        // borders first.
        ContentToFrameRect(handler->rectangle, &frame, type);
        const uint16_t kind = type & kWindowKindMask;
        win::HWND window = nullptr;
        if (kind == kDocumentKind && g_documentArea != nullptr) {
            // Created tiny and outside the area, then hidden at once, since an MDI child may show
            // itself on creation. It gets its real place below, after the peer is attached and the
            // scroll ranges are empty, so it isn't seen jumping.
            window = win::CreateMDIWindow(kCardChildClass, caption, style & ~win::WS_VISIBLE, -256, -256, 1, 1,
                                          g_documentArea, nullptr, 0);
            if (window != nullptr) {
                win::SetWindowLongPtr(window, 0, reinterpret_cast<win::LONG_PTR>(self));
                win::ShowWindow(window, win::SW_HIDE);
            }
        } else if (kind <= kDialogKind) {
            // Also reached by documents when there is no document area. A kind above the dialog
            // kind creates nothing and ends in the failure branch below.
            const char* cls = kind == kDialogKind ? kDialogClass : kind == kPaletteKind ? kPaletteClass : kCardChildClass;
            const win::HWND owner = kind == kDialogKind ? OwnerOfDialogs() : g_frame;
            // The old value is kept so that a failed creation can put it back. On success
            // TakeDialogOwnership replaces the -1 with the new handle.
            const intptr_t markerBefore = ModalDialogWindowValue();
            if (kind == kDialogKind) SetModalDialogWindowValue(-1);
            window = win::CreateWindowEx(ExtendedStyleForType(type), cls, caption, style & ~win::WS_VISIBLE, frame.left,
                                         frame.top, Width(frame), Height(frame), owner, nullptr, nullptr, nullptr);
            if (window != nullptr) win::SetWindowLongPtr(window, 0, reinterpret_cast<win::LONG_PTR>(self));
            if (window != nullptr && kind == kDialogKind) TakeDialogOwnership(self, window, owner);
            if (window == nullptr && kind == kDialogKind) SetModalDialogWindowValue(markerBefore);
        }
        self->window = self->shownWindow = window;
        // A peer without a window stays usable: its type says none, and the operations that need
        // the window return early.
        if (window == nullptr) {
            self->type = kNoPeerType;
            return;
        }
        // An empty range hides a standard scroll bar. UpdateScrollBars brings the bars back where
        // they are needed.
        win::SetScrollRange(window, win::SB_VERT, 0, 0, win::FALSE);
        win::SetScrollRange(window, win::SB_HORZ, 0, 0, win::FALSE);
        if (kind == kDocumentKind && g_documentArea != nullptr) {
            win::MoveWindow(window, frame.left, frame.top, Width(frame), Height(frame), win::FALSE);
            // Behind a modal dialog window the frame stays disabled.
            if (ModalDialogWindowOpen() && g_frame != nullptr) win::EnableWindow(g_frame, win::FALSE);
        }
    }
    // Also runs for a window that was kept. WS_VISIBLE was removed at creation, so the handler's
    // flag alone decides whether the window shows.
    if ((HandlerOf(self)->flags & kWinVisible) != 0) win::ShowWindow(self->window, win::SW_SHOW);
}

// The order matters. The large view is left while the window still exists, because that step lays
// out the scroll bars again. The fields are then cleared before the system call, so code reached
// during the destruction finds no window and a second call returns at once.
void DestroyPeerWindow(WindowPeer* self) {
    if (self->window == nullptr) return;
    ReleaseLargeView(self);
    win::HWND window = self->window;
    self->window = self->shownWindow = nullptr;
    self->type = kNoPeerType;
    // The frame's destruction may have taken the window already.
    if (!win::IsWindow(window)) return;
    // With the pointer gone, the messages of the destruction no longer reach the handler.
    win::SetWindowLongPtr(window, 0, 0);
    // The kind is read from the handler because the peer's own type was reset just above.
    if ((HandlerOf(self)->type & kWindowKindMask) == kDialogKind) GiveBackDialogOwnership(self, window);
    // An MDI child must be removed through its document area, which keeps its own record of the
    // children and of the active one.
    if (win::GetParent(window) == g_documentArea && g_documentArea != nullptr)
        win::SendMessage(g_documentArea, win::WM_MDIDESTROY, reinterpret_cast<win::WPARAM>(window), 0);
    else
        win::DestroyWindow(window);
}

// ---- Painting

void PaintOutsideView(WindowPeer* self, win::HDC dc, const PortRect& client, const PortRect& viewInWindow) {
    // Fills two bands that don't overlap: right of the view over the full height, and below the
    // view up to its right edge. With a client of 300 by 200 and a view ending at 220, 150, these
    // are 220 to 300 across the full height, and 0 to 220 from 150 to 200. An empty view rectangle
    // makes the first band the whole client and leaves the second empty.
    win::HBRUSH brush = nullptr;
    win::HBITMAP pattern = nullptr;
    if (GetDrawingColorMode() != 0) {
        brush = win::CreateSolidBrush(ColorToRgb(ColorValue(0x01000000u | kOutsideViewColorEntry)));
    } else {
        uint16_t rows[8];
        // In a monochrome pattern brush the zero bits take the text colour, so the rows are
        // inverted to draw the table's set bits in black. Each row fills a 16-bit word because
        // CreateBitmap expects word-aligned rows.
        for (int i = 0; i < 8; ++i) rows[i] = uint16_t(uint8_t(~kOutsideViewPattern[i]));
        pattern = win::CreateBitmap(8, 8, 1, 1, rows);
        brush = win::CreatePatternBrush(pattern);
    }
    // A pattern brush takes its two colours from the device context, so they are set before
    // filling and put back afterwards.
    const win::COLORREF oldText = win::SetTextColor(dc, 0x00000000);
    const win::COLORREF oldBack = win::SetBkColor(dc, 0x00ffffff);
    if (viewInWindow.right < client.right) {
        win::RECT r{std::max<int>(viewInWindow.right, client.left), client.top, client.right, client.bottom};
        win::FillRect(dc, &r, brush);
    }
    if (viewInWindow.bottom < client.bottom) {
        win::RECT r{client.left, std::max<int>(viewInWindow.bottom, client.top),
                    std::min<int>(viewInWindow.right, client.right), client.bottom};
        if (r.right > r.left) win::FillRect(dc, &r, brush);
    }
    win::SetTextColor(dc, oldText);
    win::SetBkColor(dc, oldBack);
    win::DeleteObject(brush);
    if (pattern != nullptr) win::DeleteObject(pattern);
    (void)self;
}

// Draws one-pixel lines at distances of scale from the origin, which must be a unit's corner: with
// scale 8 and origin 16 they fall on 16, 24, 32. The second remainder keeps the result from being
// negative left of the origin, as -3 becomes 5. The scale must be positive.
void DrawScaleGrid(win::HDC dc, const PortRect& area, int16_t scale, PortPoint originInWindow) {
    win::HBRUSH brush = win::CreateSolidBrush(kGridColor);
    for (int x = area.left; x < area.right; ++x) {
        if (((x - originInWindow.h) % scale + scale) % scale != 0) continue;
        win::RECT r{x, area.top, x + 1, area.bottom};
        win::FillRect(dc, &r, brush);
    }
    for (int y = area.top; y < area.bottom; ++y) {
        if (((y - originInWindow.v) % scale + scale) % scale != 0) continue;
        win::RECT r{area.left, y, area.right, y + 1};
        win::FillRect(dc, &r, brush);
    }
    win::DeleteObject(brush);
}

// The caller selects the port and sets its origin so that view coordinates are valid. The clip
// keeps the view from drawing outside the area that will be shown.
void DrawView(ObjectHandle view, const PortRect& viewArea) {
    PushClipRect(viewArea);
    Send<CardViewDrawMethod>(view, kSelDraw, &viewArea);
    PopClip();
}

// A pending visual effect plays from a picture of the view's area into the
// window: what the window shows now gives way to the picture step by step.
// False when no picture could be made (the area is then drawn plainly).
bool PlayPendingEffect(WindowPeer* self, ObjectHandle view, const PortRect& viewArea) {
    // The view is drawn into the picture, and that port is left again before the effect plays,
    // since PlayEffectsInWindow selects a port of its own. On false, PaintPeer goes on to its
    // ordinary drawing of the same area.
    Retained<PixelBufferObject> picture(NewPixelImage());
    if (!picture) return false;
    SetRectangle(&picture.get()->buffer, &viewArea, -1);
    SetForScreen(&picture.get()->buffer, true);
    if (!SetPort(&picture.get()->buffer)) return false;
    DrawView(view, viewArea);
    ResetPort();
    return PlayEffectsInWindow(self, picture.get(), viewArea);
}

// ---- Class operations

intptr_t OWHD_Init(WindowPeer* self) {
    SendSuper<OperationMethod>(WindowPeerClass, self, kSelInit);
    self->handler = nullptr;
    self->port = nullptr;
    self->icon = nullptr;
    self->window = self->shownWindow = nullptr;
    self->type = kNoPeerType;
    self->scale = 1;
    self->layoutDepth = 0;
    self->vPos = self->vMin = self->vMax = self->hPos = self->hMin = self->hMax = 0;
    self->previousOwner = nullptr;
    self->ownerWasDisabled = self->frameWasDisabled = self->effectWindow = 0;
    return 0;
}

intptr_t OWHD_Free(WindowPeer* self) {
    // The window goes first, as it still refers to this object and its messages would otherwise
    // reach freed memory. The superclass runs last.
    DestroyPeerWindow(self);
    Release(self->icon);
    self->icon = nullptr;
    return SendSuper<OperationMethod>(WindowPeerClass, self, kSelFree);
}

// The peer's operations through the runtime, for extension code and the
// window procedures; the program's own code calls the functions above.
intptr_t OWHD_Nothing(WindowPeer*) { return 0; }
intptr_t OWHD_IsLayoutBusy(WindowPeer* self) { return self->layoutDepth > 0 ? 1 : 0; }
intptr_t OWHD_ContentToFrameRect(ClassRecord*, const PortRect* content, PortRect* frame, uint16_t type) {
    if (content != nullptr && frame != nullptr) ContentToFrameRect(*content, frame, type);
    return 0;
}
intptr_t OWHD_FrameToContentRect(ClassRecord*, const PortRect* frame, PortRect* content, uint16_t type) {
    if (content != nullptr && frame != nullptr) FrameToContentRect(*frame, content, type);
    return 0;
}
intptr_t OWHD_Close(WindowPeer* self) {
    PeerClose(self);
    return 0;
}
intptr_t OWHD_StoreFrameRect(WindowPeer* self, const PortRect* frame) {
    if (frame != nullptr) PeerStoreFrameRect(self, *frame);
    return 0;
}
intptr_t OWHD_Enable(WindowPeer* self, uint8_t flag) {
    PeerEnable(self, flag != 0);
    return 0;
}
intptr_t OWHD_HasMinimizeState(WindowPeer* self) {
    return self->window != nullptr && win::IsIconic(self->window) ? 1 : 0;
}
intptr_t OWHD_GetScrollInfo(WindowPeer* self, uint8_t vertical, int32_t* minimum, int32_t* maximum, int32_t* position) {
    // The values are fetched into locals, so a caller may pass null for those it doesn't want.
    int32_t a = 0, b = 0, c = 0;
    PeerGetScrollInfo(self, vertical != 0, &a, &b, &c);
    if (minimum != nullptr) *minimum = a;
    if (maximum != nullptr) *maximum = b;
    if (position != nullptr) *position = c;
    return 0;
}
intptr_t OWHD_GetDisplayedTitle(WindowPeer* self, unsigned char* out) {
    if (out != nullptr) PeerGetDisplayedTitle(self, out);
    return 0;
}
intptr_t OWHD_GetHandler(WindowPeer* self) {
    // The reference returned is the caller's to release.
    Retain(self->handler);
    return reinterpret_cast<intptr_t>(self->handler);
}
intptr_t OWHD_MakeRectVisible(WindowPeer* self, const PortRect* rect, uint8_t inset) {
    return rect != nullptr && PeerMakeRectVisible(self, *rect, inset != 0) ? 1 : 0;
}
intptr_t OWHD_GetScrollBarsShown(WindowPeer* self) { return PeerScrollBarsShown(self); }
intptr_t OWHD_GetMouseLoc(WindowPeer* self, PortPoint* point) { return PeerGetMouseLoc(self, point); }
intptr_t OWHD_GetClientViewRect(WindowPeer* self, PortRect* out) {
    if (out != nullptr) *out = PeerClientViewRect(self);
    return 0;
}
intptr_t OWHD_RestoreFocus(WindowPeer* self) {
    if (self->shownWindow != nullptr) win::SetFocus(self->shownWindow);
    SetRestoreFocusPending(0);
    return 0;
}
intptr_t OWHD_Scroll(WindowPeer* self, uint8_t vertical, int32_t kind, int32_t amount) {
    PeerScroll(self, vertical != 0, kind, amount);
    return 0;
}
intptr_t OWHD_SetActive(WindowPeer* self, uint8_t flag) {
    PeerSetActive(self, flag != 0);
    return 0;
}
intptr_t OWHD_SetFocus(WindowPeer* self, uint8_t flag) { return PeerSetFocus(self, flag != 0) ? 1 : 0; }
intptr_t OWHD_SetEffectWindow(WindowPeer* self, uint8_t flag) {
    self->effectWindow = flag != 0 ? 1 : 0;
    return 0;
}
// Shared by the three point conversions below. The caller's point is replaced by the result, and
// null is ignored.
intptr_t OWHD_Point(WindowPeer* self, PortPoint* point, PortPoint (*convert)(const WindowPeer*, PortPoint)) {
    if (point != nullptr) *point = convert(self, *point);
    return 0;
}
intptr_t OWHD_ViewToScreen(WindowPeer* self, PortPoint* p) { return OWHD_Point(self, p, &PeerViewToScreen); }
intptr_t OWHD_ViewToWindow(WindowPeer* self, PortPoint* p) { return OWHD_Point(self, p, &PeerViewToWindow); }
intptr_t OWHD_WindowToView(WindowPeer* self, PortPoint* p) { return OWHD_Point(self, p, &PeerWindowToView); }
intptr_t OWHD_ViewToWindowRect(WindowPeer* self, PortRect* r) {
    if (r != nullptr) *r = PeerViewToWindowRect(self, *r);
    return 0;
}
intptr_t OWHD_WindowToViewRect(WindowPeer* self, PortRect* r) {
    if (r != nullptr) *r = PeerWindowToViewRect(self, *r);
    return 0;
}
intptr_t OWHD_SetWindowAttribute(WindowPeer* self, int16_t attribute, uint8_t flag) {
    PeerSetWindowAttribute(self, attribute, flag != 0);
    return 0;
}
intptr_t OWHD_CaptureMouse(WindowPeer* self, uint8_t flag) {
    PeerCaptureMouse(self, flag != 0);
    return 0;
}
intptr_t OWHD_UpdateArea(WindowPeer* self, const PortRect* area, const PortRect* scroll) {
    if (area == nullptr) return 0;
    // The extra parameter of PeerUpdateArea is not part of this operation, so whether a scroll is
    // pending is read from the handler.
    const bool pending = AsWindowHandler(self->handler)->scrollPending != 0;
    PeerUpdateArea(self, *area, scroll != nullptr ? *scroll : PortRect{0, 0, 0, 0}, pending);
    return 0;
}
intptr_t OWHD_MoveToFrameRect(WindowPeer* self, const PortRect* r) {
    if (r != nullptr) PeerMoveToFrameRect(self, *r);
    return 0;
}
intptr_t OWHD_MoveToContentRect(WindowPeer* self, const PortRect* r) {
    if (r != nullptr) PeerMoveToContentRect(self, *r);
    return 0;
}
// The icon shown for the window: its icon object's, else the program's.
win::HICON PeerIconHandle(const WindowPeer* self) {
    // An icon object may have no handle, so the application icon also covers the case where the
    // object exists but gives null.
    win::HICON handle = self->icon != nullptr ? IconHandleOf(static_cast<const IconObject*>(self->icon)) : nullptr;
    return handle != nullptr ? handle : win::LoadIcon(nullptr, win::IDI_APPLICATION);
}
intptr_t OWHD_GetIconHandle(WindowPeer* self) { return reinterpret_cast<intptr_t>(PeerIconHandle(self)); }
// An iconic window: the workspace colour with the icon at its corner.
intptr_t OWHD_PaintIcon(WindowPeer* self, win::HDC dc, const PortRect* area) {
    if (dc == nullptr) return 0;
    win::RECT r{0, 0, 0, 0};
    if (area != nullptr) r = win::RECT{area->left, area->top, area->right, area->bottom};
    else if (self->window != nullptr) win::GetClientRect(self->window, &r);
    win::FillRect(dc, &r, win::GetSysColorBrush(win::COLOR_APPWORKSPACE));
    // The icon object draws itself, whatever kind of icon it holds (a
    // stack's icon is data, with no icon handle of its own).
    if (self->icon != nullptr && _GTN_UNDERSTANDS(self->icon, kSelIconDraw)) {
        // The icon draws through the current port, so that port is pointed at this device context
        // for the call and given back its earlier one afterwards.
        const win::HDC before = SetCurrentPortDC(dc);
        SetPortOrigin(0, 0);
        const PortPoint corner{0, 0};
        Send<IconDrawMethod>(self->icon, kSelIconDraw, &corner, uint8_t(0));
        SetCurrentPortDC(before);
        return 0;
    }
    if (win::HICON handle = PeerIconHandle(self)) win::DrawIcon(dc, 0, 0, handle);
    return 0;
}
intptr_t OWHD_SetIconObject(WindowPeer* self, ObjectHandle icon, uint8_t repaint) {
    // The new icon is retained before the old one is released. In the other order, setting the
    // same icon again could free it in between.
    Retain(icon);
    Release(self->icon);
    self->icon = icon;
    if (repaint != 0 && self->window != nullptr) win::InvalidateRect(self->window, nullptr, win::TRUE);
    return 0;
}
intptr_t OWHD_MinimizePeer(WindowPeer* self, uint8_t flag) {
    PeerMinimize(self, flag != 0);
    return 0;
}
intptr_t OWHD_MaximizePeer(WindowPeer* self, uint8_t flag) {
    PeerMaximize(self, flag != 0);
    return 0;
}
intptr_t OWHD_ScrollContent(WindowPeer* self, const PortPoint* origin, const PortPoint* delta) {
    if (origin != nullptr && delta != nullptr) PeerScrollContent(self, *origin, *delta);
    return 0;
}
intptr_t OWHD_SetZOrder(WindowPeer* self, int16_t placement, ObjectHandle other) {
    PeerSetZOrder(self, placement, AsWindowHandler(other));
    return 0;
}
intptr_t OWHD_SetPeerScale(WindowPeer* self, int16_t scale) {
    PeerSetScale(self, scale);
    return 0;
}
intptr_t OWHD_SetPeerScrollFlags(WindowPeer* self) {
    UpdateScrollBars(self, true);
    return 0;
}
intptr_t OWHD_ChangeScrollInfo(WindowPeer* self) {
    UpdateScrollBars(self, false);
    return 0;
}
intptr_t OWHD_SetPeerStyle(WindowPeer* self, uint16_t style) {
    PeerSetStyle(self, style);
    return 0;
}
intptr_t OWHD_SetTitle(WindowPeer* self, const unsigned char* text) {
    PeerSetTitle(self, text);
    return 0;
}
intptr_t OWHD_ShowPeer(WindowPeer* self, uint8_t flag) { return PeerShow(self, flag != 0) ? 1 : 0; }
intptr_t OWHD_ViewLeaving(WindowPeer* self) {
    Send<ChangedMethod>(self, kSelChanged, SelectorOf("ViewLeaving"), intptr_t(0));
    return 0;
}
intptr_t OWHD_ClassNothing(ClassRecord*) { return 0; }
intptr_t OWHD_ReleaseLargeView(WindowPeer* self) {
    ReleaseLargeView(self);
    return 0;
}
intptr_t OWHD_FitLargeView(ClassRecord*) {
    FitLargeView();
    return 0;
}
intptr_t OWHD_ToggleLargeView(ClassRecord*, ObjectHandle handler, uint8_t on, uint8_t keepTools) {
    ToggleLargeView(AsWindowHandler(handler), on != 0, keepTools != 0);
    return 0;
}
intptr_t OWHD_MoveToFullScreen(ClassRecord*, ObjectHandle handler) {
    MoveToFullScreen(AsWindowHandler(handler));
    return 0;
}
intptr_t OWHD_RestoreFromFullScreen(ClassRecord*, ObjectHandle handler) {
    RestoreFromFullScreen(AsWindowHandler(handler));
    return 0;
}
intptr_t OWHD_SetColorPalette(WindowPeer*, uint8_t background) { return RealizeFramePalette(background != 0) ? 1 : 0; }
intptr_t OWHD_RealizeFramePalette(ClassRecord*, uint8_t background) {
    return RealizeFramePalette(background != 0) ? 1 : 0;
}
intptr_t OWHD_MDI(win::UINT message) {
    if (g_documentArea != nullptr) win::SendMessage(g_documentArea, message, 0, 0);
    return 0;
}
intptr_t OWHD_MDICascade(ClassRecord*) { return OWHD_MDI(win::WM_MDICASCADE); }
intptr_t OWHD_MDITile(ClassRecord*) { return OWHD_MDI(win::WM_MDITILE); }
intptr_t OWHD_MDIIconArrange(ClassRecord*) { return OWHD_MDI(win::WM_MDIICONARRANGE); }
intptr_t OWHD_CloseAllWindows(ClassRecord*) {
    CloseWindows(kScopeDialogsDocuments);
    return 1;
}
intptr_t OWHD_GetActiveMDIHandler(ClassRecord*) {
    if (g_documentArea == nullptr) return 0;
    // The peer is read from the extra bytes of the active child; a child with no peer attached
    // gives 0. The handler returned is retained for the caller.
    auto active = reinterpret_cast<win::HWND>(win::SendMessage(g_documentArea, win::WM_MDIGETACTIVE, 0, 0));
    auto* peer = active != nullptr ? reinterpret_cast<WindowPeer*>(win::GetWindowLongPtr(active, 0)) : nullptr;
    if (peer == nullptr || peer->handler == nullptr) return 0;
    Retain(peer->handler);
    return reinterpret_cast<intptr_t>(peer->handler);
}
intptr_t OWHD_PlaceContentRect(ClassRecord*, const PortRect* content, PortRect* out, uint16_t type) {
    if (content != nullptr && out != nullptr) ComputeCreateRect(*content, nullptr, out, type);
    return 0;
}
intptr_t OWHD_ComputeCreateRect(ClassRecord*, const PortRect* content, ObjectHandle relative, PortRect* out,
                                uint16_t type) {
    if (content != nullptr && out != nullptr) ComputeCreateRect(*content, AsWindowHandler(relative), out, type);
    return 0;
}
intptr_t OWHD_CreatePeer(ClassRecord*, ObjectHandle handler, uint16_t type) {
    return reinterpret_cast<intptr_t>(CreatePeer(AsWindowHandler(handler), type));
}
intptr_t OWHD_Validate(WindowPeer*) { return 0; }
intptr_t OWHD_New(ClassRecord* cls) { return SendSuper<ClassOperationMethod>(WindowPeerClass, cls, kSelNew); }

// The selectors the runtime can send to a peer. Those bound to OWHD_Nothing are accepted without
// any effect, so senders need not test for them, and PeerRectChanged shares the scroll bar update
// with ChangeScrollInfo.
const MethodBinding kNewOperations[] = {
    Bind<&OWHD_ReleaseLargeView>(SelectorOf("ReleaseLargeView")),
    Bind<&OWHD_IsLayoutBusy>(SelectorOf("IsLayoutBusy")),
    Bind<&OWHD_ContentToFrameRect>(SelectorOf("ContentToFrameRect")),
    Bind<&OWHD_Close>(kSelClose),
    Bind<&OWHD_StoreFrameRect>(kSelStoreFrameRect),
    Bind<&OWHD_PaintIcon>(SelectorOf("PaintIcon")),
    Bind<&OWHD_Enable>(SelectorOf("Enable")),
    Bind<&OWHD_HasMinimizeState>(SelectorOf("HasMinimizeState")),
    Bind<&OWHD_FrameToContentRect>(SelectorOf("FrameToContentRect")),
    Bind<&OWHD_GetIconHandle>(SelectorOf("GetIconHandle")),
    Bind<&OWHD_GetScrollInfo>(kSelGetScrollInfo),
    Bind<&OWHD_GetDisplayedTitle>(SelectorOf("GetDisplayedTitle")),
    Bind<&OWHD_GetHandler>(SelectorOf("GetHandler")),
    Bind<&OWHD_MakeRectVisible>(kSelMakeRectVisible),
    Bind<&OWHD_GetScrollBarsShown>(SelectorOf("GetScrollBarsShown")),
    Bind<&OWHD_GetMouseLoc>(kSelGetMouseLoc),
    Bind<&OWHD_GetClientViewRect>(SelectorOf("GetClientViewRect")),
    Bind<&OWHD_RestoreFocus>(kSelRestoreFocus),
    Bind<&OWHD_Scroll>(kSelScroll),
    Bind<&OWHD_SetActive>(kSelSetActive),
    Bind<&OWHD_SetFocus>(SelectorOf("SetFocus")),
    Bind<&OWHD_SetEffectWindow>(SelectorOf("SetEffectWindow")),
    Bind<&OWHD_SetColorPalette>(SelectorOf("SetColorPalette")),
    Bind<&OWHD_ViewToScreen>(SelectorOf("ViewToScreen")),
    Bind<&OWHD_ViewToWindow>(SelectorOf("ViewToWindow")),
    Bind<&OWHD_ViewToWindowRect>(SelectorOf("ViewToWindowRect")),
    Bind<&OWHD_WindowToView>(SelectorOf("WindowToView")),
    Bind<&OWHD_WindowToViewRect>(SelectorOf("WindowToViewRect")),
    Bind<&OWHD_Nothing>(SelectorOf("PeerCreated")),
    Bind<&OWHD_SetWindowAttribute>(SelectorOf("SetWindowAttribute")),
    Bind<&OWHD_CaptureMouse>(SelectorOf("CaptureMouse")),
    Bind<&OWHD_UpdateArea>(SelectorOf("UpdateArea")),
    Bind<&OWHD_Nothing>(SelectorOf("SetLeftFooterText")),
    Bind<&OWHD_Nothing>(SelectorOf("SetRightFooterText")),
    Bind<&OWHD_MoveToFrameRect>(SelectorOf("MoveToFrameRect")),
    Bind<&OWHD_SetIconObject>(SelectorOf("SetIconObject")),
    Bind<&OWHD_MinimizePeer>(SelectorOf("MinimizePeer")),
    Bind<&OWHD_Nothing>(SelectorOf("SetPeerLayer")),
    Bind<&OWHD_Nothing>(SelectorOf("PeerNoOperation")),
    Bind<&OWHD_ScrollContent>(SelectorOf("ScrollContent")),
    Bind<&OWHD_SetZOrder>(SelectorOf("SetZOrder")),
    Bind<&OWHD_MoveToContentRect>(SelectorOf("MoveToContentRect")),
    Bind<&OWHD_SetPeerScale>(SelectorOf("SetPeerScale")),
    Bind<&OWHD_SetPeerScrollFlags>(SelectorOf("SetPeerScrollFlags")),
    Bind<&OWHD_ChangeScrollInfo>(SelectorOf("ChangeScrollInfo")),
    Bind<&OWHD_SetPeerStyle>(SelectorOf("SetPeerStyle")),
    Bind<&OWHD_SetTitle>(SelectorOf("SetTitle")),
    Bind<&OWHD_ChangeScrollInfo>(SelectorOf("PeerRectChanged")),
    Bind<&OWHD_ShowPeer>(SelectorOf("ShowPeer")),
    Bind<&OWHD_MaximizePeer>(SelectorOf("MaximizePeer")),
    Bind<&OWHD_ViewLeaving>(SelectorOf("ViewLeaving")),
    Bind<&OWHD_MDICascade>(SelectorOf("MDICascade")),
    Bind<&OWHD_FitLargeView>(SelectorOf("FitLargeView")),
    Bind<&OWHD_CloseAllWindows>(SelectorOf("CloseAllWindows")),
    Bind<&OWHD_GetActiveMDIHandler>(SelectorOf("GetActiveMDIHandler")),
    Bind<&OWHD_PlaceContentRect>(SelectorOf("PlaceContentRect")),
    Bind<&OWHD_ComputeCreateRect>(SelectorOf("ComputeCreateRect")),
    Bind<&OWHD_MDIIconArrange>(SelectorOf("MDIIconArrange")),
    Bind<&OWHD_CreatePeer>(SelectorOf("CreatePeer")),
    Bind<&OWHD_ToggleLargeView>(SelectorOf("ToggleLargeView")),
    Bind<&OWHD_RealizeFramePalette>(SelectorOf("RealizeFramePalette")),
    Bind<&OWHD_MDITile>(SelectorOf("MDITile")),
    Bind<&OWHD_MoveToFullScreen>(SelectorOf("MoveToFullScreen")),
    Bind<&OWHD_RestoreFromFullScreen>(SelectorOf("RestoreFromFullScreen")),
};

const MethodBinding kOverrides[] = {
    Bind<&OWHD_Free>(kSelFree),
    Bind<&OWHD_Init>(kSelInit),
    Bind<&OWHD_Validate>(kSelValidate),
    Bind<&OWHD_ClassNothing>(kSelInitClass),
    Bind<&OWHD_ClassNothing>(kSelExitClass),
    Bind<&OWHD_New>(kSelNew),
};

}  // namespace

void SetPeerDialogMarker(const PeerDialogMarker* marker) { g_marker = marker; }

// ---- The large view

namespace {

win::RECT FrameClient() {
    win::RECT client{0, 0, 0, 0};
    if (g_frame != nullptr) win::GetClientRect(g_frame, &client);
    return client;
}

// The frame moves so that its client area covers the screen.
void FrameToFullScreen() {
    // A frame that is the host window already covers its screen.
    if (g_frame == nullptr || win::HostWindowMode()) return;
    // Measures the border on each side as the gap between the outer and client rectangles, then
    // moves the borders off the screen. With an outer size of 800 by 600, a client of 792 by 554
    // and its corner 4 right and 42 below, the sides are 4, 42, 4 and 4. For a 1024 by 768 screen
    // the frame goes to -4, -42 at 1032 by 814, which leaves a client of exactly 1024 by 768.
    win::RECT outer{}, client{};
    win::GetWindowRect(g_frame, &outer);
    win::GetClientRect(g_frame, &client);
    win::POINT corner{0, 0};
    win::ClientToScreen(g_frame, &corner);
    g_frameBefore = outer;
    g_frameMoved = true;
    const int left = corner.x - outer.left, top = corner.y - outer.top;
    const int right = (outer.right - outer.left) - client.right - left;
    const int bottom = (outer.bottom - outer.top) - client.bottom - top;
    const int sw = win::GetSystemMetrics(win::SM_CXSCREEN), sh = win::GetSystemMetrics(win::SM_CYSCREEN);
    win::MoveWindow(g_frame, -left, -top, sw + left + right, sh + top + bottom, win::TRUE);
}

void RestoreFrameWindow() {
    if (g_frame == nullptr || !g_frameMoved) return;
    g_frameMoved = false;
    const win::RECT r = g_frameBefore;
    win::MoveWindow(g_frame, r.left, r.top, r.right - r.left, r.bottom - r.top, win::TRUE);
}

void MoveLargeView(int x, int y, int width, int height) {
    if (g_largeView == nullptr) return;
    win::MoveWindow(g_largeView, x, y, width, height, win::TRUE);
    win::InvalidateRect(g_largeView, nullptr, win::TRUE);
}

}  // namespace

void SetLargeViewHost(const LargeViewHost* host) { g_largeHost = host; }
win::HWND LargeViewWindow() { return g_largeView; }
WindowPeer* LargeViewPeer() { return g_largeView != nullptr ? g_largePeer : nullptr; }

// Moves one document in or out of the shared window by switching shownWindow and the peer stored
// in that window. Its own window is hidden on the way in but not shown on the way out: when
// another document takes over it stays hidden, and ToggleLargeView shows the last one when the
// view closes.
void ShowInLargeView(WindowPeer* self, bool on) {
    if (g_largeView == nullptr || self == nullptr || !IsDocument(self->type)) return;
    if (on) {
        if (g_largePeer == self && self->shownWindow == g_largeView) return;
        // The present document leaves first. Otherwise its shownWindow would still name the large
        // view, and two peers would paint into one window.
        if (g_largePeer != nullptr && g_largePeer != self) ShowInLargeView(g_largePeer, false);
        g_largePeer = self;
        win::SetWindowLongPtr(g_largeView, 0, reinterpret_cast<win::LONG_PTR>(self));
        self->shownWindow = g_largeView;
        if (self->window != nullptr) win::ShowWindow(self->window, win::SW_HIDE);
    } else {
        if (g_largePeer != self) return;
        g_largePeer = nullptr;
        win::SetWindowLongPtr(g_largeView, 0, 0);
        self->shownWindow = self->window;
    }
    // Inside the large view this sets the origin to the view's corner; on leaving, it works out
    // bars and origin again for the document's own window.
    UpdateScrollBars(self, true);
    win::InvalidateRect(g_largeView, nullptr, win::TRUE);
}

void ReleaseLargeView(WindowPeer* self) {
    if (g_largeView != nullptr && self != nullptr && g_largePeer == self) ShowInLargeView(self, false);
}

void ToggleLargeView(WindowHandler* handler, bool on, bool keepTools) {
    WindowPeer* peer = handler != nullptr ? AsPeer(handler->peer) : nullptr;
    if (on) {
        // Already on: this just changes the document shown. The tools' states and the frame's
        // earlier place are not recorded again, so the ones from the first switch survive.
        if (g_largeView != nullptr) {
            ShowInLargeView(peer, true);
            return;
        }
        g_keptTools = keepTools;
        for (int i = 0; i < 3; ++i)
            g_toolShown[i] = keepTools && g_largeHost != nullptr && g_largeHost->hideTool != nullptr &&
                             g_largeHost->hideTool(i);
        SetLargeViewFlag(true);
        // The frame moves before its client area is measured, so the large view is created at the
        // full size.
        FrameToFullScreen();
        EnsurePeerWindowClasses();
        const win::RECT client = FrameClient();
        g_largeView = win::CreateWindowEx(0, kLargeViewClass, "LargeView",
                                          win::WS_CHILD | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN, 0, 0,
                                          client.right, client.bottom, g_frame,
                                          reinterpret_cast<win::HMENU>(intptr_t(kLargeViewId)), nullptr, nullptr);
        // On failure the flag and the frame's place are put back, and the document keeps its own
        // window.
        if (g_largeView == nullptr) {
            SetLargeViewFlag(false);
            RestoreFrameWindow();
            return;
        }
        win::SetWindowPos(g_largeView, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
        // The document is attached before the window is shown, so the first paint message already
        // finds a peer.
        ShowInLargeView(peer, true);
        win::ShowWindow(g_largeView, win::SW_SHOW);
        win::SetFocus(g_largeView);
        return;
    }
    if (g_largeView == nullptr) return;
    // Kept in a local because leaving the view clears g_largePeer, and this peer is still needed
    // below to show its own window again.
    WindowPeer* shown = g_largePeer;
    if (shown != nullptr) ShowInLargeView(shown, false);
    win::HWND large = g_largeView;
    // Cleared before the destruction, so code reached from it sees no large view and the peer's
    // conversions measure the document's own window.
    g_largeView = nullptr;
    g_largePeer = nullptr;
    win::SetWindowLongPtr(large, 0, 0);
    win::DestroyWindow(large);
    SetLargeViewFlag(false);
    RestoreFrameWindow();
    if (shown != nullptr && shown->window != nullptr) {
        if ((HandlerOf(shown)->flags & kWinVisible) != 0) win::ShowWindow(shown->window, win::SW_SHOW);
        UpdateScrollBars(shown, true);
        win::InvalidateRect(shown->window, nullptr, win::TRUE);
    }
    if (g_keptTools && g_largeHost != nullptr && g_largeHost->showTool != nullptr)
        for (int i = 0; i < 3; ++i)
            if (g_toolShown[i]) g_largeHost->showTool(i);
    g_keptTools = false;
}

// Shrinks the large view to the card's size and places it within the frame. The host may give the
// corner; -1, -1 means centred. A 512 by 342 card in a 1024 by 768 client goes to 256, 213. A
// larger card gets a negative corner and is cut evenly on both sides. RestoreFromFullScreen
// stretches the view over the whole client again.
void MoveToFullScreen(WindowHandler* handler) {
    WindowPeer* peer = handler != nullptr ? AsPeer(handler->peer) : nullptr;
    if (peer == nullptr || !InLargeView(peer) || handler->view == nullptr) return;
    const PortRect card = ViewRectangle(handler->view);
    const win::RECT client = FrameClient();
    PortPoint at{-1, -1};
    if (g_largeHost != nullptr && g_largeHost->fullScreenPosition != nullptr) at = g_largeHost->fullScreenPosition();
    int x = at.h, y = at.v;
    if (at.h == -1 && at.v == -1) {
        x = (client.right - Width(card)) / 2;
        y = (client.bottom - Height(card)) / 2;
    }
    MoveLargeView(x, y, Width(card), Height(card));
}

void RestoreFromFullScreen(WindowHandler* handler) {
    WindowPeer* peer = handler != nullptr ? AsPeer(handler->peer) : nullptr;
    if (peer == nullptr || !InLargeView(peer)) return;
    FitLargeView();
}

void FitLargeView() {
    if (g_largeView == nullptr) return;
    const win::RECT client = FrameClient();
    MoveLargeView(0, 0, client.right, client.bottom);
}

void DestroyLargeView() {
    // Cleared first, so that closing the view this way does not bring the tools back.
    g_keptTools = false;
    ToggleLargeView(nullptr, false, false);
}

// Selects the standard palette into the window, realizes it and puts the old one back. The count
// tells how many entries were mapped anew; with update set, a count above zero repaints the window
// in the new colours. True means the palette was realized, even if nothing changed.
bool RealizeWindowPalette(win::HWND window, bool background, bool update) {
    if (g_paletteHeld || window == nullptr || !win::IsWindow(window)) return false;
    win::HPALETTE palette = GetStandardPalette();
    if (palette == nullptr) return false;
    win::HDC dc = win::GetDC(window);
    if (dc == nullptr) return false;
    win::HPALETTE old = win::SelectPalette(dc, palette, background ? win::TRUE : win::FALSE);
    const win::UINT changed = win::RealizePalette(dc);
    win::SelectPalette(dc, old, win::TRUE);
    win::ReleaseDC(window, dc);
    if (update && changed > 0) win::InvalidateRect(window, nullptr, win::TRUE);
    return true;
}

// While held, calls to realize a palette return false. Releasing the hold realizes it once for the
// frame, to make up for the calls that were passed over. The earlier state is returned so that
// nested holders can restore it.
bool SetPaletteRealizeLock(bool hold) {
    const bool before = g_paletteHeld;
    g_paletteHeld = hold;
    if (before && !hold) RealizeWindowPalette(g_frame, false, true);
    return before;
}
bool PaletteRealizeHeld() { return g_paletteHeld; }

bool RealizeFramePalette(bool background) { return RealizeWindowPalette(g_frame, background, true); }
intptr_t ModalDialogWindowValue() {
    return g_marker != nullptr && g_marker->get != nullptr ? g_marker->get() : g_ownMarker;
}

void SetPeerFrame(win::HWND frame, win::HWND documentArea) {
    g_frame = frame;
    g_documentArea = documentArea;
}
win::HWND PeerFrameWindow() { return g_frame; }
win::HWND PeerDocumentArea() { return g_documentArea; }

// Called before each creation of a window here. Classes that exist already are passed over, so
// repeating it costs little.
void EnsurePeerWindowClasses() {
    RegisterIfMissing(kCardChildClass);
    RegisterIfMissing(kPaletteClass);
    RegisterIfMissing(kDialogClass);
    RegisterIfMissing(kLargeViewClass);
}

// Serves window creation and both border computations, so a change here also changes where content
// lands inside its frame. Styles 4 and 5 share the default bits, and a style above 7, such as
// kApplicationStyle, gets none of them: it must be turned into a real style before it comes here.
uint32_t WindowStyleForType(uint16_t type) {
    uint16_t style = type & kWindowStyleMask;
    const uint16_t kind = type & kWindowKindMask;
    if (kind == kDocumentKind && style == kStyleCaptionDialog) style = kStyleNoSizeZoom;
    uint32_t bits = 0;
    switch (style) {
    case kStyleStandard: bits = 0x00CC0000; break;
    case kStyleDialog: bits = 0x00400000; break;
    case kStyleCaptionDialog: bits = 0x00C80000; break;
    case kStylePlain: bits = 0x00800000; break;
    case kStyleNoSize: bits = 0x00CB0000; break;
    case kStyleNoSizeZoom: bits = 0x00C80000; break;
    default: bits = style <= 7 ? 0x00CF0000 : 0; break;
    }
    return bits | (kind == kDocumentKind ? 0x56000000u : 0x82000000u);
}

void ContentToFrameRect(const PortRect& content, PortRect* frame, uint16_t type) {
    // The system's computation leaves scroll bars out, so a window with bars shows less content
    // than the rectangle says. UpdateScrollBars takes the bars into account itself.
    win::RECT r = ToRECT(content);
    win::AdjustWindowRectEx(&r, WindowStyleForType(type), win::FALSE, ExtendedStyleForType(type));
    *frame = FromRECT(r);
}

void FrameToContentRect(const PortRect& frame, PortRect* content, uint16_t type) {
    // Adjusting an empty rectangle yields the borders alone, with left and top negative. If it
    // becomes -4, -23, 4, 4, a frame whose corner is at 10, 10 has its content at 14, 33.
    // Subtracting on all sides is the exact reverse of ContentToFrameRect.
    win::RECT zero{0, 0, 0, 0};
    win::AdjustWindowRectEx(&zero, WindowStyleForType(type), win::FALSE, ExtendedStyleForType(type));
    *content = PortRect{int16_t(frame.top - zero.top), int16_t(frame.left - zero.left),
                        int16_t(frame.bottom - zero.bottom), int16_t(frame.right - zero.right)};
}

// Finds where the content of a new window goes: beside a given window, at its own corner, or at a
// default place, then fitted into the area. The result is again a content rectangle, but the tests
// are made with the borders added, so that the whole frame stays inside.
void ComputeCreateRect(const PortRect& content, WindowHandler* relative, PortRect* out, uint16_t type) {
    PortRect placed = content;
    win::RECT zero{0, 0, 0, 0};
    win::AdjustWindowRectEx(&zero, WindowStyleForType(type), win::FALSE, ExtendedStyleForType(type));
    // The left border's width also stands for the right and bottom ones in the fitting below; the
    // top is separate because it includes the caption.
    const int frameLeft = -zero.left, frameTop = -zero.top;
    const uint16_t kind = type & kWindowKindMask;
    // A document's rectangle counts from the document area and the others from the screen, so a
    // palette or dialog is not placed by a document. Where the window is used, the two frames
    // share their corner: with the other frame at 40, 40 and borders of 4 and 23, the content
    // starts at 44, 63.
    if (relative != nullptr && (kind == kDocumentKind || WindowKind(relative) != kDocumentKind)) {
        PortRect relFrame;
        ContentToFrameRect(relative->rectangle, &relFrame, relative->type);
        OffsetPortRect(&placed, int16_t(relFrame.left + frameLeft - placed.left),
                       int16_t(relFrame.top + frameTop - placed.top));
    } else if (placed.top != 0 || placed.left != 0) {
        // Keeps its corner (the frame inside the area).
    } else if (kind == kDialogKind) {
        // A corner of 0, 0 counts as not placed, and a dialog is then centred on the screen by its
        // content size.
        const int sw = win::GetSystemMetrics(win::SM_CXSCREEN), sh = win::GetSystemMetrics(win::SM_CYSCREEN);
        OffsetPortRect(&placed, int16_t((sw - Width(placed)) / 2), int16_t((sh - Height(placed)) / 2));
    } else {
        OffsetPortRect(&placed, int16_t(4 + frameLeft), int16_t(kToolWindowHeight + 1 + frameTop));
    }
    // Fit into the document area (or the screen) keeping the content's size
    // where it fits.
    win::RECT area{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
    if (kind == kDocumentKind && g_documentArea != nullptr) win::GetClientRect(g_documentArea, &area);
    const int areaW = area.right - area.left, areaH = area.bottom - area.top;
    // An area without size, as under a minimized frame, gives nothing to fit into, so the place is
    // left as it is.
    if (areaW > 0 && areaH > 0) {
        const int maxW = areaW - 2 * frameLeft, maxH = areaH - frameTop - frameLeft;
        // Content wider than the area is cut to it, and content that merely sticks out is moved
        // back without losing size. With an area of 640 and a border of 4, the most is 632: a
        // width of 700 becomes 4 to 636, while content from 500 to 700 moves to 436 to 636.
        if (Width(placed) > maxW && maxW > 0) {
            placed.left = int16_t(frameLeft);
            placed.right = int16_t(placed.left + maxW);
        } else if (placed.right + frameLeft > areaW) {
            OffsetPortRect(&placed, int16_t(areaW - frameLeft - placed.right), 0);
        }
        if (Height(placed) > maxH && maxH > 0) {
            placed.top = int16_t(frameTop);
            placed.bottom = int16_t(placed.top + maxH);
        } else if (placed.bottom + frameLeft > areaH) {
            OffsetPortRect(&placed, 0, int16_t(areaH - frameLeft - placed.bottom));
        }
        // Comes last, so the left and top edges win when both sides cannot be satisfied and the
        // caption stays within reach.
        if (placed.left < frameLeft) OffsetPortRect(&placed, int16_t(frameLeft - placed.left), 0);
        if (placed.top < frameTop) OffsetPortRect(&placed, 0, int16_t(frameTop - placed.top));
    }
    *out = placed;
}

WindowPeer* CreatePeer(WindowHandler* handler, uint16_t type) {
    if (WindowPeerClass == nullptr) return nullptr;
    auto* peer = reinterpret_cast<WindowPeer*>(SendClass<ClassOperationMethod>(WindowPeerClass, kSelNew));
    if (peer == nullptr) return nullptr;
    // Set before the window opens, since OpenPeerWindow reads the title, rectangle and flags
    // through it. An earlier peer is released, and the reference from New passes to the handler. A
    // failed window still leaves a peer, with a null window.
    peer->handler = handler;
    peer->scale = handler->scale;
    if (handler->peer != nullptr) Release(handler->peer);
    handler->peer = peer;
    OpenPeerWindow(peer, type);
    // The peer takes the handler's icon object (retained, or none).
    peer->icon = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(handler, SelectorOf("GetIcon")));
    return peer;
}

void PeerClose(WindowPeer* self) {
    // The message below is sent after the window is gone, so those who receive it find the peer
    // already closed.
    DestroyPeerWindow(self);
    Send<ChangedMethod>(self, kSelChanged, kSelClose, intptr_t(0));
}

void PeerSetTitle(WindowPeer* self, const unsigned char* counted) {
    if (self->window == nullptr || counted == nullptr) return;
    char caption[257];
    ToWindowsText(counted, caption);
    win::SetWindowText(self->window, caption);
}

void PeerGetDisplayedTitle(WindowPeer* self, unsigned char* counted) {
    counted[0] = 0;
    if (self->window == nullptr) return;
    char caption[256] = {0};
    // At most 255 characters come back beside the closing zero, which is just what the length byte
    // can hold.
    const int n = win::GetWindowText(self->window, caption, 256);
    if (n <= 0) return;
    TextFromWindows(reinterpret_cast<const uint8_t*>(caption), counted + 1, uint32_t(n));
    counted[0] = uint8_t(n);
}

bool PeerShow(WindowPeer* self, bool show) {
    if (self->window == nullptr) return true;
    if (show) {
        win::ShowWindow(self->window, win::SW_SHOW);
        // A window shown behind a modal dialog window gives the focus back later.
        if (ModalDialogWindowOpen()) SetRestoreFocusPending(1);
    } else if (win::IsWindowVisible(self->window)) {
        win::ShowWindow(self->window, win::SW_HIDE);
    }
    return true;
}

void PeerMinimize(WindowPeer* self, bool minimize) {
    if (self->window != nullptr) win::ShowWindow(self->window, minimize ? win::SW_MINIMIZE : win::SW_RESTORE);
}
void PeerMaximize(WindowPeer* self, bool maximize) {
    if (self->window == nullptr) return;
    // Palettes and dialogs are not maximized. A document goes through its document area, which
    // manages the maximized state of its children.
    if (!IsDocument(self->type)) return;
    if (maximize && g_documentArea != nullptr)
        win::SendMessage(g_documentArea, win::WM_MDIMAXIMIZE, reinterpret_cast<win::WPARAM>(self->window), 0);
    else
        win::ShowWindow(self->window, maximize ? win::SW_MAXIMIZE : win::SW_RESTORE);
}
void PeerEnable(WindowPeer* self, bool enable) {
    if (self->window != nullptr) win::EnableWindow(self->window, enable ? win::TRUE : win::FALSE);
}

void PeerSetWindowAttribute(WindowPeer* self, int attribute, bool flag) {
    if (self->window == nullptr) return;
    uint32_t bit = 0;
    switch (attribute) {
    case 1: bit = win::WS_SYSMENU; break;
    case 2: bit = win::WS_MAXIMIZEBOX; break;
    case 3: bit = win::WS_THICKFRAME; break;
    case 4: bit = win::WS_MINIMIZEBOX; break;
    case 8: bit = win::WS_CAPTION; break;
    default: return;
    }
    const uint32_t style = uint32_t(win::GetWindowLong(self->window, win::GWL_STYLE));
    // Nothing is done when the window already has the wanted state. Since the size box and the
    // caption affect the borders, those two also send the window through its layout again.
    if (((style & bit) != 0) == flag) return;
    win::SetWindowLong(self->window, win::GWL_STYLE, win::LONG(flag ? style | bit : style & ~bit));
    if (attribute == 3 || attribute == 8) PeerMoveToContentRect(self, HandlerOf(self)->rectangle);
}

void PeerSetZOrder(WindowPeer* self, int placement, WindowHandler* other) {
    if (self->window == nullptr) return;
    win::HWND after = nullptr;
    switch (placement) {
    case 0: after = win::HWND_TOP; break;
    case 1: after = win::HWND_BOTTOM; break;
    case 2: after = win::HWND_TOPMOST; break;
    // Puts this window directly below the other handler's window. Without an open peer on that
    // side there is nothing to follow, and the order stays as it is.
    case 3:
        if (other == nullptr || other->peer == nullptr) return;
        after = AsPeer(other->peer)->window;
        break;
    default: return;
    }
    win::SetWindowPos(self->window, after, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
}

void PeerCaptureMouse(WindowPeer* self, bool capture) {
    if (self->window == nullptr) return;
    if (capture)
        win::SetCapture(self->window);
    else if (win::GetCapture() == self->window)
        win::ReleaseCapture();
}

// Palettes and dialogs are activated whatever the flag says. For a document in its area, the
// system's WM_MDIACTIVATE comes back to the window procedure and reaches PeerSetActive from there.
// The last branch gets no such message, so it calls PeerSetActive itself; with flag false it moves
// the keyboard focus alone.
bool PeerSetFocus(WindowPeer* self, bool flag) {
    if (self->window == nullptr) return false;
    if (!IsDocument(self->type)) {
        win::SetActiveWindow(self->window);
    } else if (flag && g_documentArea != nullptr && win::GetParent(self->window) == g_documentArea) {
        win::SendMessage(g_documentArea, win::WM_MDIACTIVATE, reinterpret_cast<win::WPARAM>(self->window), 0);
    } else {
        win::SetFocus(self->shownWindow);
        if (flag) PeerSetActive(self, true);
    }
    return true;
}

void PeerMoveToFrameRect(WindowPeer* self, const PortRect& frame) {
    if (self->window == nullptr) return;
    // MoveWindow sends WM_MOVE and WM_SIZE before it returns. The raised depth makes
    // PeerStoreFrameRect ignore them, so this move is not reported to the handler as a new
    // rectangle. It must be lowered before UpdateScrollBars, which does nothing while it is
    // raised.
    ++self->layoutDepth;
    win::MoveWindow(self->window, frame.left, frame.top, Width(frame), Height(frame), win::TRUE);
    --self->layoutDepth;
    UpdateScrollBars(self, false);
}

void PeerMoveToContentRect(WindowPeer* self, const PortRect& content) {
    if (self->window == nullptr) return;
    PortRect frame;
    ContentToFrameRect(content, &frame, self->type);
    ++self->layoutDepth;
    win::MoveWindow(self->window, frame.left, frame.top, Width(frame), Height(frame), win::TRUE);
    --self->layoutDepth;
    UpdateScrollBars(self, true);
}

void PeerSetStyle(WindowPeer* self, uint16_t style) {
    WindowHandler* handler = HandlerOf(self);
    // The kind stays the handler's and only the style bits are taken from the argument. If the
    // type differs the window is made anew; the move after it then sizes either window for the
    // borders of that type.
    OpenPeerWindow(self, uint16_t((handler->type & kWindowKindMask) | (style & kWindowStyleMask)));
    PeerMoveToContentRect(self, handler->rectangle);
}

void PeerSetScale(WindowPeer* self, int16_t scale) {
    self->scale = scale;
    WindowHandler* handler = HandlerOf(self);
    // The invalidation and any change of origin by the scroll bars are gathered until the deferral
    // ends, so the window is redrawn once at the new scale and not in between. Each raise must be
    // matched by the lowering call.
    Send<DeferRedrawMethod>(handler, kSelDeferRedraw, uint8_t(1));
    const PortRect client = ClientRect(self);
    Send<InvalidateRectMethod>(handler, kSelInvalidateViewRect, &client, static_cast<ObjectHandle>(nullptr));
    UpdateScrollBars(self, false);
    Send<DeferRedrawMethod>(handler, kSelDeferRedraw, uint8_t(0));
}

void PeerScrollFlagsChanged(WindowPeer* self, bool fit) { UpdateScrollBars(self, fit); }

void PeerScrollContent(WindowPeer* self, PortPoint, PortPoint delta) {
    WindowHandler* handler = HandlerOf(self);
    Send<DeferRedrawMethod>(handler, kSelDeferRedraw, uint8_t(1));
    // The amount arrives in view units and the scroll is asked for in pixels: 3 units are 12
    // pixels at scale 4, and 6 units are 3 pixels at -2. The bars follow before the deferral ends,
    // so moved pixels and thumb positions appear together.
    const PortRect client = ClientRect(self);
    const int16_t s = ScaleOf(self);
    // The delta in content units becomes window pixels at the scale.
    const PortPoint pixels = s > 0 ? PortPoint{int16_t(delta.v * s), int16_t(delta.h * s)}
                                   : PortPoint{int16_t(delta.v / -s), int16_t(delta.h / -s)};
    Send<ScrollRectMethod>(handler, kSelScrollViewRect, &client, &pixels, static_cast<ObjectHandle>(nullptr));
    UpdateScrollBars(self, false);
    Send<DeferRedrawMethod>(handler, kSelDeferRedraw, uint8_t(0));
    Send<ChangedMethod>(self, kSelChanged, kSelSetOrigin, intptr_t(0));
}

void PeerGetFrameRect(WindowPeer* self, PortRect* out) { ContentToFrameRect(HandlerOf(self)->rectangle, out, self->type); }

void PeerStoreFrameRect(WindowPeer* self, const PortRect& frame) {
    // Ignores sizes that are not the user's: those made during the peer's own layout, and those
    // that arrive while the large view stands in for the window. In the second case the document's
    // kept rectangle must survive until it returns.
    if (self->shownWindow != self->window || self->layoutDepth > 0) return;
    PortRect content;
    FrameToContentRect(frame, &content, self->type);
    Send<WindowRectMethod>(self->handler, kSelStoreFrameRect, &content);
    UpdateScrollBars(self, true);
}

void PeerSetActive(WindowPeer* self, bool active) {
    // While the large view is on, a document that becomes active moves into it, before the handler
    // hears of the activation. ShowInLargeView itself turns palettes and dialogs away.
    if (active && g_largeView != nullptr && self->window != nullptr) ShowInLargeView(self, true);
    Send<HandlerFlagMethod>(self->handler, kSelSetActive, uint8_t(active ? 1 : 0));
}

// With origin 10 and scale 4, view position 13 lies at pixel 12. With scale -2 it lies at pixel 1,
// as does 12. Rounding down keeps this even left of the origin, where 9 gives -1 and not 0.
PortPoint PeerViewToWindow(const WindowPeer* self, PortPoint p) {
    const int16_t s = ScaleOf(self);
    const PortPoint o = OriginOf(self);
    if (s > 0) return PortPoint{int16_t((p.v - o.v) * s), int16_t((p.h - o.h) * s)};
    return PortPoint{int16_t(FloorDiv(p.v - o.v, -s)), int16_t(FloorDiv(p.h - o.h, -s))};
}

// The reverse of PeerViewToWindow for the unit under a pixel. With origin 10 and scale 4, pixels
// 12 to 15 all give 13. When reduced, a pixel stands for several units and the first one is
// returned: at -2, pixel 1 gives 12.
PortPoint PeerWindowToView(const WindowPeer* self, PortPoint p) {
    const int16_t s = ScaleOf(self);
    const PortPoint o = OriginOf(self);
    if (s > 0) return PortPoint{int16_t(o.v + FloorDiv(p.v, s)), int16_t(o.h + FloorDiv(p.h, s))};
    return PortPoint{int16_t(o.v + p.v * -s), int16_t(o.h + p.h * -s)};
}

// Rounds outward when reducing, so every pixel touched is included. At -4 with origin 0, units 5
// to 9 become pixels 1 to 3. Rounding both edges alike would lose the last partly covered pixel
// when an area is repainted.
PortRect PeerViewToWindowRect(const WindowPeer* self, const PortRect& r) {
    const int16_t s = ScaleOf(self);
    const PortPoint o = OriginOf(self);
    if (s > 0)
        return PortRect{int16_t((r.top - o.v) * s), int16_t((r.left - o.h) * s), int16_t((r.bottom - o.v) * s),
                        int16_t((r.right - o.h) * s)};
    const int k = -s;
    return PortRect{int16_t(FloorDiv(r.top - o.v, k)), int16_t(FloorDiv(r.left - o.h, k)),
                    int16_t(CeilDiv(r.bottom - o.v, k)), int16_t(CeilDiv(r.right - o.h, k))};
}

// Rounds outward when enlarging: at scale 4 with origin 0, pixels 5 to 9 become units 1 to 3,
// which cover pixels 4 to 12. A rectangle converted to the view and back may therefore grow to
// whole units, but it doesn't shrink.
PortRect PeerWindowToViewRect(const WindowPeer* self, const PortRect& r) {
    const int16_t s = ScaleOf(self);
    const PortPoint o = OriginOf(self);
    if (s > 0)
        return PortRect{int16_t(o.v + FloorDiv(r.top, s)), int16_t(o.h + FloorDiv(r.left, s)),
                        int16_t(o.v + CeilDiv(r.bottom, s)), int16_t(o.h + CeilDiv(r.right, s))};
    const int k = -s;
    return PortRect{int16_t(o.v + r.top * k), int16_t(o.h + r.left * k), int16_t(o.v + r.bottom * k),
                    int16_t(o.h + r.right * k)};
}

PortPoint PeerViewToScreen(const WindowPeer* self, PortPoint p) {
    const PortPoint w = PeerViewToWindow(self, p);
    win::POINT pt{w.h, w.v};
    if (self->shownWindow != nullptr) win::ClientToScreen(self->shownWindow, &pt);
    return PortPoint{int16_t(pt.y), int16_t(pt.x)};
}

PortRect PeerClientViewRect(const WindowPeer* self) { return PeerWindowToViewRect(self, ClientRect(self)); }

// Gives -1 without a window, 1 inside the client area and 0 outside it. The position is stored in
// both of the latter cases, so it may lie beyond the view.
int PeerGetMouseLoc(const WindowPeer* self, PortPoint* point) {
    if (self->shownWindow == nullptr) return -1;
    win::POINT pt{0, 0};
    win::GetCursorPos(&pt);
    win::ScreenToClient(self->shownWindow, &pt);
    const PortPoint at{int16_t(pt.y), int16_t(pt.x)};
    if (point != nullptr) *point = PeerWindowToView(self, at);
    return PointInRect(at, ClientRect(self)) ? 1 : 0;
}

// Steps in view units. At scale 4 with 400 pixels visible, a line is 4 units and a page is 100
// less that line, 96, so a line of the old page stays in sight. Both are held to at least 1,
// because at scale 32 the line would come out as 0 and the arrows would do nothing.
void ScrollSteps(int16_t scale, int32_t extent, int32_t* line, int32_t* page) {
    int32_t l = 0, p = 0;
    if (scale < 0) {
        l = -16 / scale;
        p = l - scale * extent;
    } else {
        const int32_t s = scale == 0 ? 1 : scale;
        l = 16 / s;
        p = extent / s - 16 / s;
    }
    if (l < 1) l = 1;
    if (p < 1) p = 1;
    *line = l;
    *page = p;
}

void PeerGetScrollInfo(const WindowPeer* self, bool vertical, int32_t* minimum, int32_t* maximum, int32_t* position) {
    WindowHandler* handler = HandlerOf(self);
    // A view that scrolls itself is asked directly, since the peer's stored range describes the
    // whole view rectangle and not the view's own scrolling.
    if ((handler->scrollFlags & kScrollByView) != 0 && handler->view != nullptr) {
        Send<ScrollInfoMethod>(handler->view, kSelGetScrollInfo, uint8_t(vertical ? 1 : 0), minimum, maximum, position);
        return;
    }
    *minimum = vertical ? self->vMin : self->hMin;
    *maximum = vertical ? self->vMax : self->hMax;
    *position = vertical ? self->vPos : self->hPos;
}

int PeerScrollBarsShown(const WindowPeer* self) {
    // Bit 1 stands for the vertical and bit 2 for the horizontal bar, so 3 means both. It goes by
    // the ranges: a bar that is shown but has nothing to scroll is not counted.
    return (self->hMax > self->hMin ? 2 : 0) | (self->vMax > self->vMin ? 1 : 0);
}

void PeerScroll(WindowPeer* self, bool vertical, int kind, int32_t amount) {
    WindowHandler* handler = HandlerOf(self);
    if ((handler->scrollFlags & kScrollByView) != 0 && handler->view != nullptr) {
        // Kind and amount share one value, the kind in the low 8 bits: kind 5 with amount 100 is
        // sent as 25605.
        Send<ScrollMethod>(handler->view, kSelScroll, uint8_t(vertical ? 1 : 0), int32_t(kind | (amount << 8)));
        return;
    }
    const PortRect client = ClientRect(self);
    int32_t line = 1, page = 1;
    ScrollSteps(ScaleOf(self), vertical ? Height(client) : Width(client), &line, &page);
    // A count below 1 still moves one step. Kind 5 uses the amount itself, as a position may well
    // be zero or negative.
    const int32_t count = amount < 1 ? 1 : amount;
    PortPoint origin = handler->origin;
    int32_t at = vertical ? origin.v : origin.h;
    const int32_t minimum = vertical ? self->vMin : self->hMin;
    const int32_t maximum = vertical ? self->vMax : self->hMax;
    switch (kind) {
    case 1: at -= line * count; break;
    case 2: at += line * count; break;
    case 3: at -= page * count; break;
    case 4: at += page * count; break;
    case 5: at = amount; break;
    default: return;
    }
    // Keeps the origin within the stored range; a direction without a bar has an empty range, so
    // it goes to the view's edge. The inner max is there because clamp needs its limits in order.
    at = std::clamp(at, minimum, std::max(minimum, maximum));
    if (vertical)
        origin.v = int16_t(at);
    else
        origin.h = int16_t(at);
    // The peer neither stores the origin nor scrolls here. The handler owns it, and the change
    // takes its way through the handler's SetOrigin.
    Send<WindowPointMethod>(handler, kSelSetOrigin, &origin);
}

// Counts the scroll in lines of 16 pixels: a rectangle ending 40 pixels below the client asks for
// 40 / 16 + 1, or 3 lines. If it sticks out on both sides, the top and left come first. True means
// that a scroll was asked for; the range may still have stopped it short.
bool PeerMakeRectVisible(WindowPeer* self, const PortRect& rect, bool inset) {
    PortRect client = ClientRect(self);
    if (inset) InsetPortRect(&client, 3, 3);
    const PortRect r = PeerViewToWindowRect(self, rect);
    bool scrolled = false;
    if (r.top < client.top) {
        PeerScroll(self, true, 1, (client.top - r.top) / 16 + 1);
        scrolled = true;
    } else if (r.bottom > client.bottom) {
        PeerScroll(self, true, 2, (r.bottom - client.bottom) / 16 + 1);
        scrolled = true;
    }
    if (r.left < client.left) {
        PeerScroll(self, false, 1, (client.left - r.left) / 16 + 1);
        scrolled = true;
    } else if (r.right > client.right) {
        PeerScroll(self, false, 2, (r.right - client.right) / 16 + 1);
        scrolled = true;
    }
    return scrolled;
}

// Decides which bars the window needs, sets their ranges and brings the origin into them. Safe
// order depends on layoutDepth: changing a bar resizes the client area and sends WM_SIZE, and a
// new origin can lead back here through PeerScrollContent. Both are turned away while the depth is
// raised.
void UpdateScrollBars(WindowPeer* self, bool fit) {
    WindowHandler* handler = HandlerOf(self);
    if (self->window == nullptr || self->layoutDepth > 0) return;
    // The large view has no bars: the card shows from its corner.
    if (InLargeView(self)) {
        const PortPoint corner = handler->view != nullptr ? PortPoint{ViewRectangle(handler->view).top,
                                                                       ViewRectangle(handler->view).left}
                                                          : PortPoint{0, 0};
        Send<WindowPointMethod>(handler, kSelSetOrigin, &corner);
        return;
    }
    ++self->layoutDepth;
    Send<DeferRedrawMethod>(handler, kSelDeferRedraw, uint8_t(1));
    (void)fit;
    PortRect content = handler->view != nullptr ? ViewRectangle(handler->view) : PortRect{0, 0, 0, 0};
    const int16_t s = ScaleOf(self);
    // The content's size in pixels, rounded up when reduced so that a last partial pixel still
    // counts as content to reach.
    auto scaled = [&](int v) { return s > 0 ? v * s : CeilDiv(v, -s); };
    const int contentW = scaled(Width(content)), contentH = scaled(Height(content));
    win::RECT outer{0, 0, 0, 0};
    win::GetClientRect(self->window, &outer);
    // The client area as it would be without bars.
    const uint32_t style = uint32_t(win::GetWindowLong(self->window, win::GWL_STYLE));
    const int barW = win::GetSystemMetrics(win::SM_CXVSCROLL), barH = win::GetSystemMetrics(win::SM_CYHSCROLL);
    // GetClientRect leaves out bars that are showing. Adding them back makes the decision start
    // from the same size each time, so a present bar doesn't argue for or against itself.
    int fullW = outer.right + ((style & win::WS_VSCROLL) != 0 ? barW : 0);
    int fullH = outer.bottom + ((style & win::WS_HSCROLL) != 0 ? barH : 0);
    const uint16_t flags = handler->scrollFlags;
    bool vertical = false, horizontal = false;
    // One bar takes room from the other direction, so the test runs twice. With 200 by 200 pixels,
    // bars of 16 and content 210 wide and 190 high, the first pass finds a horizontal bar only;
    // the second has 184 pixels of height left and adds the vertical one. A bar also needs 16
    // pixels across and 48 along, even when its flag says always.
    for (int pass = 0; pass < 2; ++pass) {
        const int w = fullW - (vertical ? barW : 0), h = fullH - (horizontal ? barH : 0);
        vertical = ((flags & kScrollVerticalAlways) != 0 ||
                    ((flags & kScrollVerticalWhenNeeded) != 0 && contentH > h)) &&
                   w >= kBarMinimumThin && h >= kBarMinimumLong;
        const int w2 = fullW - (vertical ? barW : 0);
        horizontal = ((flags & kScrollHorizontalAlways) != 0 ||
                      ((flags & kScrollHorizontalWhenNeeded) != 0 && contentW > w2)) &&
                     h >= kBarMinimumThin && w2 >= kBarMinimumLong;
    }
    const int visibleW = fullW - (vertical ? barW : 0), visibleH = fullH - (horizontal ? barH : 0);
    auto unscaled = [&](int v) { return s > 0 ? v / s : v * -s; };
    const int vMin = content.top, hMin = content.left;
    // The last origin at which the content still fills the window: content from 0 to 342 with 200
    // units visible gives 142. Content smaller than the window would give a value before its
    // start, so the minimum is used and the view stays at its corner.
    const int vMax = std::max(vMin, content.bottom - unscaled(visibleH));
    const int hMax = std::max(hMin, content.right - unscaled(visibleW));
    PortPoint origin = handler->origin;
    origin.v = int16_t(std::clamp<int>(origin.v, vMin, vMax));
    origin.h = int16_t(std::clamp<int>(origin.h, hMin, hMax));
    // Calls the system for a range or position only when it differs from what was last stored,
    // which spares needless redrawing of the bars. A hidden bar gets an empty range at zero.
    auto give = [&](int bar, bool shown, int minimum, int maximum, int position, int16_t* m, int16_t* x, int16_t* p) {
        if (!shown) minimum = maximum = position = 0;
        if (*m != minimum || *x != maximum) {
            win::SetScrollRange(self->window, bar, minimum, maximum, win::TRUE);
            *m = int16_t(minimum);
            *x = int16_t(maximum);
        }
        if (*p != position) {
            win::SetScrollPos(self->window, bar, position, win::TRUE);
            *p = int16_t(position);
        }
        win::ShowScrollBar(self->window, bar, shown ? win::TRUE : win::FALSE);
    };
    give(win::SB_VERT, vertical, vMin, vMax, origin.v, &self->vMin, &self->vMax, &self->vPos);
    give(win::SB_HORZ, horizontal, hMin, hMax, origin.h, &self->hMin, &self->hMax, &self->hPos);
    // Replaces the zeros stored for a hidden bar with the view's own edge. A scroll in that
    // direction then clamps to the edge and not to 0, which may lie outside a view that starts
    // elsewhere.
    if (!vertical) self->vMin = self->vMax = int16_t(vMin);
    if (!horizontal) self->hMin = self->hMax = int16_t(hMin);
    if (vertical) self->vMin = int16_t(vMin), self->vMax = int16_t(vMax);
    if (horizontal) self->hMin = int16_t(hMin), self->hMax = int16_t(hMax);
    // Sent with the depth still raised, so a scroll that the new origin causes does not start a
    // second layout. The deferral ends after it, and the origin and the bars are drawn together.
    Send<WindowPointMethod>(handler, kSelSetOrigin, &origin);
    Send<DeferRedrawMethod>(handler, kSelDeferRedraw, uint8_t(0));
    --self->layoutDepth;
}

void PeerUpdateArea(WindowPeer* self, const PortRect& areaIn, const PortRect& scroll, bool scrollPending) {
    if (self->shownWindow == nullptr) return;
    const WindowApplication& app = WindowApp();
    // With a fatal message waiting nothing is painted, so no view code runs in that state.
    if (app.fatalMessagePending != nullptr && app.fatalMessagePending()) return;
    PortRect area = areaIn;
    if (scrollPending) {
        const int dv = scroll.top, dh = scroll.left;
        // Moving pixels pays only when enough of them stay in the area: a scroll of 20 needs an
        // area at least 52 high. Otherwise the whole area is painted anew.
        if (Height(area) >= std::abs(dv) + kScrollSlack && Width(area) >= std::abs(dh) + kScrollSlack) {
            const win::RECT r = ToRECT(area);
            // The rectangle serves as both the part to move and the clip, so nothing outside the
            // area changes. With no flags given the system doesn't invalidate the uncovered part,
            // hence the painting below.
            win::ScrollWindowEx(self->shownWindow, dh, dv, &r, &r, nullptr, nullptr, 0);
            // The strip the move uncovered.
            PortRect strip = area;
            // A positive amount moves the picture down and uncovers the top. With an area from 0
            // to 200, an amount of 20 paints 0 to 20 and -20 paints 180 to 200. On a diagonal
            // scroll the two strips share a corner, which is painted twice.
            if (dv > 0) strip.bottom = int16_t(area.top + dv);
            else if (dv < 0) strip.top = int16_t(area.bottom + dv);
            if (dv != 0) PaintPeer(self, strip);
            strip = area;
            if (dh > 0) strip.right = int16_t(area.left + dh);
            else if (dh < 0) strip.left = int16_t(area.right + dh);
            if (dh != 0) PaintPeer(self, strip);
            win::ValidateRect(self->shownWindow, &r);
            return;
        }
    }
    PaintPeer(self, area);
}

// Paints at once into the shown window, without waiting for a paint message. The request is cut to
// the client and to the view, and the view draws by one of three ways: a pending effect, an
// offscreen image, or straight into the window. The ground outside the view is then filled, and
// with no view that is the whole client.
void PaintPeer(WindowPeer* self, const PortRect& areaIn) {
    WindowHandler* handler = HandlerOf(self);
    if (self->shownWindow == nullptr) return;
    const PortRect client = ClientRect(self);
    ObjectHandle view = handler->view;
    win::HDC dc = win::GetDC(self->shownWindow);
    if (dc == nullptr) return;
    PortRect viewInWindow{0, 0, 0, 0};
    if (view != nullptr) viewInWindow = PeerViewToWindowRect(self, ViewRectangle(view));
    PortRect area{0, 0, 0, 0};
    PortRect clipped{0, 0, 0, 0};
    if (view != nullptr && SectPortRect(areaIn, client, &clipped) && SectPortRect(clipped, viewInWindow, &area)) {
        // Drawing runs the view's own code, so the view is kept alive until it is done even if the
        // handler lets go of it meanwhile.
        Retain(view);
        const int16_t s = ScaleOf(self);
        // The test plays the effect itself as its last condition; when that returns false the next
        // branches draw the area as usual. Effects run only at scale 1, where picture and window
        // have the same size.
        if (s == 1 && self->effectWindow != 0 && HasVisualEffects() &&
            PlayPendingEffect(self, view, PeerWindowToViewRect(self, area))) {
            // The effect ended with the view's picture in the window.
        } else if (handler->bufferedDraw != 0 || s != 1) {
            // Offscreen: the view draws its area into an image at its own
            // size, copied to the window at the scale.
            const PortRect viewArea = PeerWindowToViewRect(self, area);
            // Starts at the converted area and not at the requested one, because the view draws
            // whole units. At scale 4, pixels 5 to 9 become units 1 to 3, and the image must start
            // at pixel 4; starting at 5 would shift it by one.
            const PortRect target = PeerViewToWindowRect(self, viewArea);
            DrawViewScaled(view, viewArea, s, dc, target.left, target.top);
        } else {
            const win::HDC before = SetCurrentPortDC(dc);
            const PortPoint o = handler->origin;
            // At scale 1 moving the port's origin to the scroll origin is the whole conversion, so
            // the view can draw in its own coordinates straight into the window.
            SetPortOrigin(o.h, o.v);
            const PortRect viewArea = PeerWindowToViewRect(self, area);
            EraseViewRect(viewArea);
            DrawView(view, viewArea);
            SetCurrentPortDC(before);
        }
        Release(view);
    }
    PaintOutsideView(self, dc, client, viewInWindow);
    win::ReleaseDC(self->shownWindow, dc);
    const win::RECT painted = ToRECT(clipped);
    win::ValidateRect(self->shownWindow, &painted);
}

// The view draws one pixel per unit into an image of its own size, so it needs no knowledge of the
// scale, and the copy does the stretching. An area of 100 by 50 fills 400 by 200 pixels at scale
// 4, and 25 by 13 at -4, rounded up. Empty areas are treated as 1 by 1 so that a bitmap can be
// made.
void DrawViewScaled(ObjectHandle view, const PortRect& viewArea, int16_t scale, win::HDC dc, int x, int y) {
    if (scale == 0) scale = 1;
    const int w = std::max(1, Width(viewArea)), h = std::max(1, Height(viewArea));
    const int tw = scale > 0 ? w * scale : CeilDiv(w, -scale), th = scale > 0 ? h * scale : CeilDiv(h, -scale);
    win::HDC memory = win::CreateCompatibleDC(dc);
    win::HBITMAP bitmap = win::CreateBitmap(w, h, 1, 32, nullptr);
    win::HGDIOBJ old = win::SelectObject(memory, bitmap);
    // The drawing port works on the memory context just for the view's drawing. The earlier
    // context is back before the copy, and the image's origin is the corner of the area.
    const win::HDC before = SetCurrentPortDC(memory);
    SetPortOrigin(viewArea.left, viewArea.top);
    EraseViewRect(viewArea);
    DrawView(view, viewArea);
    SetCurrentPortDC(before);
    win::StretchBlt(dc, x, y, tw, th, memory, 0, 0, w, h, win::SRCCOPY);
    // Laid over the enlarged picture from scale kGridScale on. The target's corner is a unit's
    // corner, so the lines fall on the first pixel row and column of each unit.
    if (scale >= kGridScale) DrawScaleGrid(dc, PortRect{int16_t(y), int16_t(x), int16_t(y + th), int16_t(x + tw)}, scale,
                                           PortPoint{int16_t(y), int16_t(x)});
    // A bitmap still selected in a context can't be deleted, so the old one goes back first.
    win::SelectObject(memory, old);
    win::DeleteObject(bitmap);
    win::DeleteDC(memory);
}

// Plays in a port of its own on the window, with the origin set so that the same rectangle is
// valid in the picture and in the window. Once the port exists the result is true, which tells
// PaintPeer not to draw the view again.
bool PlayEffectsInWindow(WindowPeer* self, PixelBufferObject* picture, const PortRect& r) {
    if (self->shownWindow == nullptr || picture == nullptr) return false;
    GraphicsPort* port = NewWindowPort(self->shownWindow);
    if (port == nullptr) return false;
    GraphicsPort* before = ExchangePort(port);
    // The port's local coordinates are the view's.
    const PortPoint origin = PeerWindowToView(self, PortPoint{0, 0});
    SetPortOrigin(origin.h, origin.v);
    PushClipRect(r);
    // When RunVisualEffects returns true, the whole picture is copied over the area, so the window
    // ends with the finished view.
    if (RunVisualEffects(picture, r)) Copy(&picture->buffer, r, r, kModeCopy);
    PopClip();
    // Another port must be current before this one is disposed of. Where none was current before,
    // the shared memory port takes that place.
    SelectPort(before != nullptr ? before : GetSharedMemoryPort());
    DisposePort(port);
    return true;
}

// Makes a picture of the entire view, scrolled out parts included, and needs no window. The bitmap
// has the scaled size: a view of 100 by 50 at scale -4 gives 25 by 13. A null view gives null.
std::unique_ptr<gfx::Surface> RenderViewImage(ObjectHandle view, int16_t scale) {
    if (view == nullptr) return nullptr;
    const PortRect rect = ViewRectangle(view);
    if (scale == 0) scale = 1;
    const int w = std::max(1, Width(rect)), h = std::max(1, Height(rect));
    const int tw = scale > 0 ? w * scale : CeilDiv(w, -scale), th = scale > 0 ? h * scale : CeilDiv(h, -scale);
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    win::HBITMAP bitmap = win::CreateBitmap(tw, th, 1, 32, nullptr);
    win::HGDIOBJ old = win::SelectObject(dc, bitmap);
    DrawViewScaled(view, rect, scale, dc, 0, 0);
    // Cloned while the bitmap is still selected, as the context's surface doesn't outlast the
    // deletions below. The clone belongs to the caller.
    std::unique_ptr<gfx::Surface> image = gfx::DCSurface(dc)->clone();
    win::SelectObject(dc, old);
    win::DeleteObject(bitmap);
    win::DeleteDC(dc);
    return image;
}

const ClassRegistration kWindowPeerRegistration = {
    &WindowPeerClass, kObjectClassDataSize, sizeof(WindowPeer), kNewOperations, kOverrides, nullptr, nullptr,
};
