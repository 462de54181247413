// WindowPeer (OWHD): the owner of one window handler's system window while
// it is open. The handler keeps the state scripts see; the peer turns each
// change into window-system calls (create, move, restyle, show, scroll,
// paint) and turns what the window system reports into calls on the
// handler. Window long 0 of each peer window holds the peer. The peer
// draws the handler's view through a drawing port: straight into the window,
// or through an offscreen image when drawing is buffered or scaled.
#pragma once
#include <cstdint>
#include <memory>

#include "graphics/drawing_port.h"
#include "graphics/pixel_classes.h"
#include "platform/gfx/surface.h"
#include "platform/win/win_types.h"
#include "shell/window_handler.h"

extern ClassRecord* WindowPeerClass;
extern const ClassRegistration kWindowPeerRegistration;

struct WindowPeer {
    ObjectHeader header;
    ObjectHandle handler;       // not retained; the handler holds the peer
    GraphicsPort* port;
    ObjectHandle icon;          // retained, or null
    win::HWND window;
    win::HWND shownWindow;
    uint16_t type;              // WindowTypeCode it was made with; 0xFFFF none
    int16_t scale;
    int16_t layoutDepth;
    int16_t vPos, vMin, vMax;   // last values given to the scroll bars
    int16_t hPos, hMin, hMax;
    win::HWND previousOwner;
    uint8_t ownerWasDisabled;
    uint8_t frameWasDisabled;
    uint8_t effectWindow;
};

inline WindowPeer* AsPeer(ObjectHandle object) { return static_cast<WindowPeer*>(object); }
inline constexpr uint16_t kNoPeerType = 0xFFFF;

// The window classes peers make windows of.
inline constexpr const char* kCardChildClass = "ChildClass_1";
inline constexpr const char* kPaletteClass = "TN_Palette";
inline constexpr const char* kDialogClass = "TN_Dialog";
inline constexpr const char* kLargeViewClass = "LargeClass_1";
inline constexpr int kLargeViewId = 500;

// The frame window and its document area (MDI client) that document windows
// are children of; the start-up sets them. Without a document area,
// document windows are made as top-level windows.
void SetPeerFrame(win::HWND frame, win::HWND documentArea);
win::HWND PeerFrameWindow();
win::HWND PeerDocumentArea();
// The program's modal-dialog-window value, kept by the dialog layer above
// the peers: -1 while a dialog window is being made, then that dialog's
// window (0 when none). The start-up installs both; without them the
// peers keep the value themselves.
struct PeerDialogMarker {
    intptr_t (*get)();
    void (*set)(intptr_t value);
};
void SetPeerDialogMarker(const PeerDialogMarker* marker);
intptr_t ModalDialogWindowValue();
// The standard palette realised in the window's DC (as a background
// palette when asked); with update, a window whose colours changed is
// drawn again. Nothing (false) while realisation is held or without a
// standard palette.
bool RealizeWindowPalette(win::HWND window, bool background, bool update);
// Holds palette realisation (or lets it go), answering whether it was
// held; letting go realises the palette on the frame in the foreground.
bool SetPaletteRealizeLock(bool hold);
bool PaletteRealizeHeld();
// The standard palette on the frame window, colours updated.
bool RealizeFramePalette(bool background);
// Registers the peer window classes the program has not registered itself,
// with a window procedure that hands paints, moves, sizes, activation,
// scrolling, closing and the mouse to the peer, its handler and its view.
void EnsurePeerWindowClasses();

// ---- The large view: one document window's card over the whole frame,
// which covers the screen meanwhile.

// What the large view asks of the application: to hide its menu bar (0),
// tool window (1) and colour and pattern box (2), answering whether each
// was shown, and to show them again; where the full-screen card goes
// ((-1, -1): centred). Null entries: nothing to hide, the centre.
struct LargeViewHost {
    bool (*hideTool)(int tool);
    void (*showTool)(int tool);
    PortPoint (*fullScreenPosition)();
};
void SetLargeViewHost(const LargeViewHost* host);
// On: with keepTools the tools are hidden and their states kept; the frame
// covers the screen and the large-view window its client area, the
// handler's peer drawing there instead of in its own window. Off: all
// undone, and the tools that were shown shown again.
void ToggleLargeView(WindowHandler* handler, bool on, bool keepTools);
// The large-view window, null while the large view is off; the peer shown there.
win::HWND LargeViewWindow();
WindowPeer* LargeViewPeer();
// A document window's peer draws into the large view (on) or its own window.
void ShowInLargeView(WindowPeer* self, bool on);
// The peer stops drawing in the large view when it does.
void ReleaseLargeView(WindowPeer* self);
// When the handler is shown in the large view: the large-view window at
// the card's size, centred or at the application's position; or over the
// frame's whole client area again.
void MoveToFullScreen(WindowHandler* handler);
void RestoreFromFullScreen(WindowHandler* handler);
// The large-view window covers the frame's client area (the frame was sized).
void FitLargeView();
// Shutdown: the large view goes without showing anything again.
void DestroyLargeView();

// ---- Class operations

// A new peer for the handler, stored as its peer, with its window opened.
WindowPeer* CreatePeer(WindowHandler* handler, uint16_t type);
// Where a new window of the type goes: its content rectangle.
void ComputeCreateRect(const PortRect& content, WindowHandler* relative, PortRect* out, uint16_t type);
// The outer rectangle for a content rectangle of the type and back.
void ContentToFrameRect(const PortRect& content, PortRect* frame, uint16_t type);
void FrameToContentRect(const PortRect& frame, PortRect* content, uint16_t type);
// The window style of a type code.
uint32_t WindowStyleForType(uint16_t type);

// ---- Instance operations

void PeerClose(WindowPeer* self);
void PeerSetTitle(WindowPeer* self, const unsigned char* counted);
void PeerGetDisplayedTitle(WindowPeer* self, unsigned char* counted);
bool PeerShow(WindowPeer* self, bool show);
void PeerMinimize(WindowPeer* self, bool minimize);
void PeerMaximize(WindowPeer* self, bool maximize);
void PeerEnable(WindowPeer* self, bool enable);
void PeerSetWindowAttribute(WindowPeer* self, int attribute, bool flag);
void PeerSetZOrder(WindowPeer* self, int placement, WindowHandler* other);
void PeerCaptureMouse(WindowPeer* self, bool capture);
bool PeerSetFocus(WindowPeer* self, bool flag);
void PeerMoveToFrameRect(WindowPeer* self, const PortRect& frame);
void PeerMoveToContentRect(WindowPeer* self, const PortRect& content);
void PeerSetStyle(WindowPeer* self, uint16_t style);
void PeerSetScale(WindowPeer* self, int16_t scale);
void PeerScrollFlagsChanged(WindowPeer* self, bool fit);
// Scrolls the content to the new origin by delta (old minus new).
void PeerScrollContent(WindowPeer* self, PortPoint newOrigin, PortPoint delta);
// The frame rectangle of the window's content rectangle now.
void PeerGetFrameRect(WindowPeer* self, PortRect* out);
// Reported by the window system: the window moved or was sized (outer
// rectangle in the document area's coordinates).
void PeerStoreFrameRect(WindowPeer* self, const PortRect& frame);
void PeerSetActive(WindowPeer* self, bool active);

// Coordinates: view points and rectangles to the window's client area and
// back, at the handler's scale and origin.
PortPoint PeerViewToWindow(const WindowPeer* self, PortPoint point);
PortPoint PeerWindowToView(const WindowPeer* self, PortPoint point);
PortRect PeerViewToWindowRect(const WindowPeer* self, const PortRect& rect);
PortRect PeerWindowToViewRect(const WindowPeer* self, const PortRect& rect);
PortPoint PeerViewToScreen(const WindowPeer* self, PortPoint point);
// The client area in view coordinates.
PortRect PeerClientViewRect(const WindowPeer* self);
// The cursor in view coordinates; -1 without a window, 1 over the window, else 0.
int PeerGetMouseLoc(const WindowPeer* self, PortPoint* point);

// Scrolling: kinds 1 line back, 2 line forward, 3 page back, 4 page forward,
// 5 to the position; count multiplies lines and pages.
void PeerScroll(WindowPeer* self, bool vertical, int kind, int32_t amount);
// The line and page steps of a direction for a client extent at a scale.
void ScrollSteps(int16_t scale, int32_t extent, int32_t* line, int32_t* page);
// Scrolls so that the rectangle (view coordinates) shows; whether it scrolled.
bool PeerMakeRectVisible(WindowPeer* self, const PortRect& rect, bool inset);
void PeerGetScrollInfo(const WindowPeer* self, bool vertical, int32_t* minimum, int32_t* maximum,
                       int32_t* position);
// 1 a horizontal bar, 2 a vertical bar shown (bits).
int PeerScrollBarsShown(const WindowPeer* self);
// Lays out the scroll bars and gives the origin back to the handler.
void UpdateScrollBars(WindowPeer* self, bool fit);

// The pending area (window coordinates) to the screen; with a scroll
// pending the area's pixels move when it is at least 32 pixels larger than
// the amount each way.
void PeerUpdateArea(WindowPeer* self, const PortRect& area, const PortRect& scroll, bool scrollPending);
// Paints the area (window coordinates) of the view; the rest of the client
// area right of and below the view gets the document-area pattern.
void PaintPeer(WindowPeer* self, const PortRect& area);
// Draws the view's area (view coordinates) into the DC with its top-left
// corner at (x, y): the view draws into an image at its own size, which is
// copied at the scale, with the grid from scale 4 up.
void DrawViewScaled(ObjectHandle view, const PortRect& viewArea, int16_t scale, win::HDC dc, int x, int y);
// Runs the queued visual effects from the picture (view coordinates r) into
// the window over what it shows; false when the window has no port.
bool PlayEffectsInWindow(WindowPeer* self, PixelBufferObject* picture, const PortRect& r);
// The whole view as an image at the scale (the card_render tool's picture).
std::unique_ptr<gfx::Surface> RenderViewImage(ObjectHandle view, int16_t scale);
// The document-area pattern rows (black and white).
extern const uint8_t kOutsideViewPattern[8];
// The standard palette entry the outside area takes in colour.
inline constexpr uint8_t kOutsideViewColorEntry = 0xF7;
// Pixels of the scale grid drawn over magnified copies from this scale up.
inline constexpr int16_t kGridScale = 4;
