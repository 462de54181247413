// Tool windows (TWND): the base of the floating palettes (the message box,
// the colour and pattern palette, the tool bars). A command handler of the
// palette slot that owns one popup window, keeps its rectangle, whether it
// is meant to be shown (Visible) and whether it may be (Enabled), and its
// name; the palettes' window procedures hand every message they do not
// consume to PaletteWindowMessage.
#pragma once
#include <cstdint>

#include "platform/util/rect.h"
#include "platform/win/win.h"
#include "shell/command_handler.h"

struct ClassRegistration;

extern ClassRecord* ToolWindowClass;
extern const ClassRegistration kToolWindowRegistration;

struct ToolWindow {
    CommandHandler handler;
    PortRect rect;          // screen coordinates, top, left, bottom, right
    uint8_t visible;        // meant to be shown
    uint8_t enabled;        // may be shown
    win::HWND window;       // the popup window, or null
    unsigned char* name;    // counted, owned; null for none
};

// Class variables after CommandHandler's: where palettes of the class go first.
struct ToolWindowClassData {
    CommandHandlerClassData base;
    PortPoint defaultLocation;
};
inline constexpr uint16_t kToolWindowClassDataSize =
    uint16_t(kClassVariablesOffset + sizeof(ToolWindowClassData));

inline ToolWindow* AsToolWindow(ObjectHandle object) { return static_cast<ToolWindow*>(object); }

// New operations of TWND, in method-table order (GetID, GetLocation,
// GetName, the property, rectangle and visibility selectors come from the
// object model's headers).
inline constexpr Selector kSelGetVisibleEnabled = SelectorOf("GetVisibleEnabled");
inline constexpr Selector kSelResetLocation = SelectorOf("ResetLocation");
inline constexpr Selector kSelReducePaletteSystemMenu = SelectorOf("ReducePaletteSystemMenu");
inline constexpr Selector kSelSetVisibleEnabled = SelectorOf("SetVisibleEnabled");
inline constexpr Selector kSelNoOperation = SelectorOf("NoOperation");
inline constexpr Selector kSelGetPaletteFont = SelectorOf("GetPaletteFont");
// kSelRectChanged: shell/views.h.

// Sets the class's default location (a subclass's InitClass).
void SetToolWindowDefaultLocation(ClassRecord* toolClass, PortPoint location);
// Gives the palette its name (counted; null clears it).
void SetToolWindowName(ObjectHandle toolWindow, const unsigned char* name);

// The message handling palettes share; the object is the window's long 0.
win::LRESULT PaletteWindowMessage(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// What PaletteWindowMessage passes on what it does not answer itself: the
// palettes' small-caption frame handling once the palettes install it (the
// window system's default before).
using PaletteDefaultProc = win::LRESULT (*)(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
void SetPaletteDefaultProc(PaletteDefaultProc proc);
// The palettes' caption height (the settings' ToolBar CaptionHeight; -1,
// the default, keeps the window's own caption size + 1).
void SetPaletteCaptionHeight(int height);
int PaletteCaptionHeight();
// The private message that asks for a compatible DC of the DC in wParam.
inline constexpr win::UINT kCompatibleDcMessage = 0x601;
