// WindowHandler (WNHD): the program-side object of one top-level window of
// the document area. It keeps what scripts and the program ask of a window
// (kind and style, title, rectangles, flags, scale, scrolling, icon, order)
// whether or not the system window exists; the system window belongs to its
// peer (shell/window_peer.h), made in Create and released in Close; its
// content is one view, the first link of its command-handler chain.
//
// Views reach the screen only through here: invalidations and scrolls are
// collected as the pending area and handed to the peer when no redraw is
// deferred, the window is visible and the screen is not locked.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/util/handles.h"
#include "shell/views.h"

extern ClassRecord* WindowHandlerClass;
extern const ClassRegistration kWindowHandlerRegistration;

// WindowTypeCode: the kind in the high 4 bits, the style in the low 12.
inline constexpr uint16_t kWindowKindMask = 0xF000;
inline constexpr uint16_t kWindowStyleMask = 0x0FFF;
inline constexpr uint16_t kDocumentKind = 0x0000;
inline constexpr uint16_t kPaletteKind = 0x1000;
inline constexpr uint16_t kDialogKind = 0x2000;
// The style the application chooses for new windows of the kind.
inline constexpr uint16_t kApplicationStyle = 0x0FFF;
// Styles.
enum WindowStyle : uint16_t {
    kStyleStandard = 0, kStyleDialog = 1, kStyleCaptionDialog = 2, kStylePlain = 3, kStyleZoom = 4,
    kStyleRounded = 5, kStyleNoSize = 6, kStyleNoSizeZoom = 7,
};
inline constexpr uint16_t kNewWindowType = kDocumentKind | kStyleZoom;

// WindowFlags.
inline constexpr uint16_t kWinVisible = 0x0001;
inline constexpr uint16_t kWinActive = 0x0002;
inline constexpr uint16_t kWinCanBeActive = 0x0004;
inline constexpr uint16_t kWinActiveWhenIcon = 0x0008;
inline constexpr uint16_t kWinIconic = 0x0010;
inline constexpr uint16_t kWinZoomed = 0x0020;
inline constexpr uint16_t kWinExtraOption = 0x0100;
inline constexpr uint16_t kWinTitlebar = 0x0200;
inline constexpr uint16_t kWinAllowClose = 0x1000;
inline constexpr uint16_t kWinAllowZoom = 0x2000;
inline constexpr uint16_t kWinSizeBox = 0x4000;
inline constexpr uint16_t kWinAllowIconify = 0x8000;
inline constexpr uint16_t kInitialWindowFlags = 0xF304;
// ScrollFlags.
inline constexpr uint16_t kScrollVerticalAlways = 0x01;
inline constexpr uint16_t kScrollHorizontalAlways = 0x02;
inline constexpr uint16_t kScrollVerticalWhenNeeded = 0x04;
inline constexpr uint16_t kScrollHorizontalWhenNeeded = 0x08;
inline constexpr uint16_t kScrollByView = 0x10;
inline constexpr uint16_t kInitialScrollFlags = 0x000C;

// Search scopes of FindWindow and its relatives.
enum WindowScope : int16_t {
    kScopeAll = 0,           // dialogs, palettes, documents
    kScopeDocuments = 1,
    kScopePalettes = 2,
    kScopeDialogs = 3,
    kScopeDialogsDocuments = 4,
};

struct WindowHandler {
    CommandHandler handler;
    ObjectHandle peer;            // the WindowPeer, or null while not open
    ObjectHandle view;            // retained, or null
    uint32_t id;
    PortRect rectangle;           // content rectangle in the document area (or screen)
    uint16_t type;                // WindowTypeCode
    PortPoint origin;             // scroll origin of the content
    uint32_t iconId;
    Handle name;                  // counted strings (length byte first), or null
    Handle leftFooter;
    Handle rightFooter;
    Handle label;
    uint16_t flags;
    uint16_t scrollFlags;
    int16_t layer;
    int16_t redrawDeferral;
    PortRect pendingRect;         // window coordinates
    PortRect pendingScroll;       // top, left: the vertical and horizontal amounts
    uint8_t scrollPending;
    uint8_t bufferedDraw;
    uint8_t disposeOnClose;
    uint8_t spare;
    int16_t scale;
    int16_t word;
    ObjectHandle menuBar;         // the window's own menu bar view, or null
    uint8_t closing;              // a Close is under way
};

inline WindowHandler* AsWindowHandler(ObjectHandle object) { return static_cast<WindowHandler*>(object); }

// ---- Operations (selectors used through the runtime by subclasses and peers)

inline constexpr Selector kSelActivate = SelectorOf("Activate");
// kSelUpdateWindowTitle: shell/card_view.h
inline constexpr Selector kSelCloseRequest = SelectorOf("CloseRequest");
inline constexpr Selector kSelStoreFrameRect = SelectorOf("StoreFrameRect");
inline constexpr Selector kSelCreate = SelectorOf("Create");
inline constexpr Selector kSelFrameRectChanged = SelectorOf("FrameRectChanged");
inline constexpr Selector kSelGetStack = SelectorOf("GetStack");
inline constexpr Selector kSelGetType = SelectorOf("GetType");
inline constexpr Selector kSelGetView = SelectorOf("GetView");
inline constexpr Selector kSelIconified = SelectorOf("Iconified");
inline constexpr Selector kSelOpened = SelectorOf("Opened");
inline constexpr Selector kSelRedraw = SelectorOf("Redraw");
inline constexpr Selector kSelSetView = SelectorOf("SetView");
inline constexpr Selector kSelSetType = SelectorOf("SetType");
inline constexpr Selector kSelSetScale = SelectorOf("SetScale");
inline constexpr Selector kSelSetOrigin = SelectorOf("SetOrigin");
inline constexpr Selector kSelZoomed = SelectorOf("Zoomed");
// kSelClose (objects/card_object.h), kSelGetName, kSelSetName, kSelSetLabel,
// kSelGetRectangle, kSelSetRectangle, kSelSetStyle (objects), kSelSetVisible,
// kSelGetVisible, kSelSetActive, kSelGetLongName, kSelGetNumber,
// kSelSetNumber, kSelGetID, kSelGetPropertyById, kSelSetPropertyById come
// from the object model's headers.

using WindowCloseMethod = intptr_t(uint8_t ask);
using CloseRequestMethod = intptr_t(uint8_t forced);
using WindowCreateMethod = intptr_t(const PortRect* content, uint8_t relative);
using WindowRectMethod = intptr_t(const PortRect* rectangle);
using WindowFlagMethod = intptr_t(uint8_t flag);
using WindowWordMethod = intptr_t(int16_t value);
using WindowTypeMethod = intptr_t(uint16_t value);
using WindowViewMethod = intptr_t(ObjectHandle view);
using WindowPointMethod = intptr_t(const PortPoint* point);

// ---- What the window code asks of the application (null entries: the
// defaults named)

struct WindowApplication {
    // The style of new windows of the kind (0x0000, 0x1000, 0x2000): zoom.
    uint16_t (*newWindowStyle)(uint16_t kind);
    bool (*lockScreen)();           // false
    bool (*lockMessages)();         // false
    bool (*bufferedDraw)();         // false: the BufferedDraw setting
    bool (*autoAdjustWindowSize)(); // true
    bool (*longWindowTitles)();     // false
    ObjectHandle (*application)();  // the next command handler of documents (not retained), null
    ObjectHandle (*messageWindow)();// the next command handler of palettes (not retained), null
    void (*setLocalMenubar)(ObjectHandle menuBar);
    // Message 160's dialog after a failed save: 0 continue without saving, 1 cancel.
    int (*saveFailedDialog)();      // 1 (cancel)
    void (*addRecentFile)(ObjectHandle stack);
    void (*globalStackChanged)();
    void (*cardWindowActivated)();
    void (*clearDialogResult)();
    bool (*fatalMessagePending)();  // false
    void (*discardWindowUndo)(ObjectHandle window);
    // The home stack's first card for the "view" property's word "home", retained.
    ObjectHandle (*homeCard)();
    // The stack's password dialog and errors go through the stack database.
};
void SetWindowApplication(const WindowApplication* application);
const WindowApplication& WindowApp();

// ---- Class-level operations

// Handlers of the class (or a subclass) in the scope's search order,
// front-most first within each list.
std::vector<ObjectHandle> WindowsInScope(ClassRecord* cls, int16_t scope);
// Each retained, or null.
ObjectHandle FindWindowById(ClassRecord* cls, uint32_t id, int16_t scope);
ObjectHandle FindWindowByName(ClassRecord* cls, const unsigned char* name, int16_t scope);
ObjectHandle FindWindowByNumber(ClassRecord* cls, int32_t n, int16_t scope);
int32_t CountWindows(ClassRecord* cls, int16_t scope);
ObjectHandle GetActiveWindowHandler();
// Close (false) on every window of the scope (its own scopes: 0 dialogs,
// palettes, documents; 1 documents; 2 palettes, documents; 3 and 4
// dialogs, documents).
void CloseWindows(int16_t scope);
// Whether any dialog window is open.
bool DialogWindowExists();
// The large view of the active window (a dialog's: the front document
// window) on or off, keeping the tools' states when asked; while it is on,
// the card moves to the full-screen place and back to the whole view.
void SetWindowsLargeView(bool on, bool saveTools);
bool WindowsInLargeView();
void WindowsMoveToFullScreen();
void WindowsRestoreFromFullScreen();

// ---- Instance helpers the peer and the subclasses use

uint16_t WindowKind(const WindowHandler* self);
// The title shown: the label when not empty, else the name (counted).
void WindowTitle(const WindowHandler* self, unsigned char* counted);
// Counted string fields.
void GetCountedField(Handle field, unsigned char* counted);
void SetCountedField(Handle* field, const unsigned char* counted);
// Takes the pending area to the peer when nothing holds it back.
void FlushPendingArea(WindowHandler* self);

// Script property words of windows, interned at class start.
int16_t WindowPropertyId(const char* word);

// Scale words: a script's scale n (0 to 4: 1, 2, 4, 8, 16; others 32;
// negative: reductions) and back.
int16_t ScaleFromScriptNumber(int32_t n);
int32_t ScriptNumberFromScale(int16_t scale);
