// TWND: the floating palettes' base class and their shared message handling.
#include "shell/tool_window.h"

#include <cstring>

#include "graphics/safe_gdi.h"
#include "objects/class_registration.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "objects/property_errors.h"
#include "platform/ui/ui.h"
#include "platform/util/resources.h"
#include "shell/app_globals.h"
#include "shell/keyboard_input.h"
#include "shell/views.h"
#include "stackdb/contracts/info_record.h"
#include "stackdb/object_store.h"

// The registration below carries the address of this pointer. The calls to the superclass name
// this class, not the object's own, so that a derived palette continues the search from the right
// level.
ClassRecord* ToolWindowClass = nullptr;

namespace {

inline constexpr uint16_t kHideString = 28;
inline constexpr uint16_t kMoveString = 29;

// One font shared by the palettes, made on first request and deleted when the class exits.
win::HFONT g_paletteFont = nullptr;
PaletteDefaultProc g_defaultProc = nullptr;
int g_captionHeight = -1;

// The class passed in must be the tool window class or one derived from it, since the class
// variables are read with this layout.
ToolWindowClassData* ClassDataOf(ClassRecord* cls) { return static_cast<ToolWindowClassData*>(ClassVariables(cls)); }

bool DialogWindowActive() {
    // The null test matters: with no dialog and no active window both sides would be null and
    // compare equal.
    return AppGlobals.activeDialogWindow != nullptr && win::GetActiveWindow() == AppGlobals.activeDialogWindow;
}

// While a dialog-type window is active the palettes keep the program active.
void KeepActiveForDialog() {
    if (!DialogWindowActive()) return;
    AppGlobals.applicationActive = 1;
    SetRestoreFocusPending(1);
}

void ShowAsWanted(ToolWindow* self) {
    if (self->window == nullptr) return;
    // Both flags must be on for the window to show. It is shown without being activated, so the
    // keyboard focus stays where it was, and it is raised only while no modal dialog is open.
    if (self->visible && self->enabled) {
        if (AppGlobals.modalCount == 0) win::BringWindowToTop(self->window);
        win::ShowWindow(self->window, win::SW_SHOWNA);
    } else {
        win::ShowWindow(self->window, win::SW_HIDE);
    }
    KeepActiveForDialog();
}

// The low 32 bits of the window handle, and therefore 0 while there is no window.
intptr_t TWND_GetID(ToolWindow* self) { return intptr_t(uintptr_t(self->window) & 0xFFFFFFFF); }

// The location is the centre, vertical value first: top 10, left 20, bottom 50, right 100 give 30,
// 60.
intptr_t TWND_GetLocation(ToolWindow* self, PortPoint* out) {
    *out = PortPoint{int16_t(int16_t(self->rect.top + self->rect.bottom) >> 1),
                     int16_t(int16_t(self->rect.left + self->rect.right) >> 1)};
    return 0;
}

// The copy includes the length byte, so the buffer must hold up to 256 bytes. A palette without a
// name gives an empty counted string.
intptr_t TWND_GetName(ToolWindow* self, unsigned char* out) {
    if (out == nullptr) return 0;
    if (self->name == nullptr)
        out[0] = 0;
    else
        std::memcpy(out, self->name, size_t(self->name[0]) + 1);
    return 0;
}

intptr_t TWND_GetPropertyById(ToolWindow* self, int32_t request, ChunkList* chunk) {
    return GetCommonProperty(self, request, chunk) ? 0 : kErrUnknownProperty;
}
intptr_t TWND_SetPropertyById(ToolWindow* self, int32_t request, ChunkList* chunk) {
    return SetCommonProperty(self, request, chunk) ? 0 : kErrUnknownProperty;
}

intptr_t TWND_GetRectangle(ToolWindow* self, PortRect* out) {
    *out = self->rect;
    return 0;
}

intptr_t TWND_SetRectangle(ToolWindow* self, const PortRect* rect) {
    if (rect == nullptr) return 0;
    // Stored even without a window. With one, the move sends WM_MOVE or WM_SIZE, which
    // PaletteWindowMessage turns into a RectChanged message, so the rectangle ends up as the
    // window's real outline.
    self->rect = *rect;
    if (self->window != nullptr)
        win::MoveWindow(self->window, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, win::TRUE);
    return 0;
}

// The window reports its own moves and sizes: stored only.
intptr_t TWND_RectChanged(ToolWindow* self, const PortRect* rect) {
    // Moving the window from here would set off another report; storing the rectangle breaks that
    // circle.
    if (rect != nullptr) self->rect = *rect;
    return 0;
}

// This is the wish, not what is on the screen: a palette that is visible but not enabled still
// answers 1 while its window is hidden.
intptr_t TWND_GetVisible(ToolWindow* self) { return self->visible; }
intptr_t TWND_GetVisibleEnabled(ToolWindow* self) { return self->enabled; }

intptr_t TWND_SetLocation(ToolWindow* self, const PortPoint* point) {
    if (point == nullptr) return 0;
    PortRect r{};
    // Reading and writing the rectangle go through messages, so a derived class that overrides
    // either one takes part in the move. The answer is 1 when a new rectangle was sent and 0
    // otherwise.
    Send<InfoGetRectMethod>(self, kSelGetRectangle, &r);
    if (!MoveRectTo(&r, *point)) return 0;
    Send<InfoSetRectMethod>(self, kSelSetRectangle, &r);
    return 1;
}

intptr_t TWND_ResetLocation(ToolWindow* self) {
    // Taken from the object's own class, which lets a derived palette class have its own default
    // place.
    const PortPoint location = ClassDataOf(ClassOf(self))->defaultLocation;
    return Send<intptr_t(const PortPoint*)>(self, kSelSetLocation, &location);
}

intptr_t TWND_ReducePaletteSystemMenu(ToolWindow* self) {
    // With FALSE the system hands out this window's own copy of the menu, so the changes do not
    // reach other windows.
    win::HMENU menu = self->window != nullptr ? win::GetSystemMenu(self->window, win::FALSE) : nullptr;
    if (menu == nullptr) return 0;
    while (win::GetMenuItemCount(menu) > 0) win::DeleteMenu(menu, 0, win::MF_BYPOSITION);
    unsigned char text[256] = {0};
    // An item whose text cannot be loaded is left out.
    const auto add = [&](uint16_t id, win::UINT command) {
        if (!LoadStringResource(text, nullptr, id)) return;
        const std::string item(reinterpret_cast<const char*>(text + 1), text[0]);
        win::AppendMenu(menu, win::MF_STRING, command, item.c_str());
    };
    // The hide item sends the close command, which PaletteWindowMessage answers by hiding the
    // palette.
    add(kHideString, win::SC_CLOSE);
    add(kMoveString, win::SC_MOVE);
    return 0;
}

intptr_t TWND_SetVisible(ToolWindow* self, uint8_t flag) {
    const uint8_t wanted = flag != 0 ? 1 : 0;
    // An unchanged state answers 0 and leaves the window alone; a change answers 1. The flag is
    // made 0 or 1 first, so that 2 and 1 compare as equal.
    if (wanted == self->visible) return 0;
    self->visible = wanted;
    ShowAsWanted(self);
    return 1;
}

intptr_t TWND_SetVisibleEnabled(ToolWindow* self, uint8_t flag) {
    const uint8_t wanted = flag != 0 ? 1 : 0;
    if (wanted == self->enabled) return 0;
    self->enabled = wanted;
    // Disabling hides the window but keeps the visible wish, so enabling it again brings back a
    // palette that was showing. One that was hidden needs no call.
    if (self->visible) ShowAsWanted(self);
    return 0;
}

intptr_t TWND_Nothing(ToolWindow*) { return 0; }
intptr_t TWND_NothingFlag(ToolWindow*, uint8_t) { return 0; }

// The font belongs to the class and is shared, so callers must not delete it.
intptr_t TWND_GetPaletteFont(ToolWindow*) {
    if (g_paletteFont == nullptr)
        g_paletteFont = win::CreateFont(13, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 32, "MS Sans Serif");
    return reinterpret_cast<intptr_t>(g_paletteFont);
}

intptr_t TWND_Init(ToolWindow* self) {
    // The superclass goes first so that it cannot overwrite the values set below. A new palette is
    // enabled but hidden, and its window is attached later.
    SendSuper<OperationMethod>(ToolWindowClass, self, kSelInit);
    self->handler.slot = kPaletteSlot;
    self->visible = 0;
    self->enabled = 1;
    self->window = nullptr;
    self->rect = PortRect{0, 0, 0, 0};
    self->name = nullptr;
    return 0;
}

intptr_t TWND_Free(ToolWindow* self) {
    // The handle is checked because the window may already be gone, for instance together with its
    // parent.
    if (self->window != nullptr && AppGlobals.frame != nullptr && win::IsWindow(self->window)) {
        // The link to the object is cut before the window is destroyed, so messages sent during
        // destruction find null in PaletteWindowMessage and do not reach an object that is being
        // freed.
        win::SetWindowLongPtr(self->window, 0, 0);
        win::DestroyWindow(self->window);
    }
    self->window = nullptr;
    delete[] self->name;
    self->name = nullptr;
    // The superclass comes last, since the fields used above may not outlive it.
    return SendSuper<OperationMethod>(ToolWindowClass, self, kSelFree);
}

intptr_t TWND_MarkReferences(ToolWindow* self) {
    return SendSuper<OperationMethod>(ToolWindowClass, self, kSelMarkReferences);
}

intptr_t TWND_InitClass(ClassRecord* cls) {
    ClassDataOf(cls)->defaultLocation = PortPoint{0, 0};
    return 0;
}

intptr_t TWND_ExitClass(ClassRecord*) {
    if (g_paletteFont != nullptr) win::DeleteObject(g_paletteFont);
    // Set back to null so that a later request makes a new font instead of returning the deleted
    // one.
    g_paletteFont = nullptr;
    return 0;
}

const MethodBinding kNewOperations[] = {
    Bind<&TWND_GetID>(kSelGetID),
    Bind<&TWND_GetLocation>(kSelGetLocation),
    Bind<&TWND_GetName>(kSelGetName),
    Bind<&TWND_GetPropertyById>(kSelGetPropertyById),
    Bind<&TWND_GetRectangle>(kSelGetRectangle),
    Bind<&TWND_GetVisible>(kSelGetVisible),
    Bind<&TWND_GetVisibleEnabled>(kSelGetVisibleEnabled),
    Bind<&TWND_RectChanged>(kSelRectChanged),
    Bind<&TWND_ResetLocation>(kSelResetLocation),
    Bind<&TWND_SetLocation>(kSelSetLocation),
    Bind<&TWND_SetPropertyById>(kSelSetPropertyById),
    Bind<&TWND_SetRectangle>(kSelSetRectangle),
    Bind<&TWND_ReducePaletteSystemMenu>(kSelReducePaletteSystemMenu),
    Bind<&TWND_SetVisible>(kSelSetVisible),
    Bind<&TWND_SetVisibleEnabled>(kSelSetVisibleEnabled),
    Bind<&TWND_Nothing>(kSelNoOperation),
    Bind<&TWND_GetPaletteFont>(kSelGetPaletteFont),
};

// Restoring the focus and setting the active state are bound to empty methods, so those messages
// have no effect on a palette.
const MethodBinding kOverrides[] = {
    Bind<&TWND_Free>(kSelFree),
    Bind<&TWND_Init>(kSelInit),
    Bind<&TWND_MarkReferences>(kSelMarkReferences),
    Bind<&TWND_Nothing>(kSelRestoreFocus),
    Bind<&TWND_NothingFlag>(kSelSetActive),
    Bind<&TWND_InitClass>(kSelInitClass),
    Bind<&TWND_ExitClass>(kSelExitClass),
};

}  // namespace

const ClassRegistration kToolWindowRegistration = {
    &ToolWindowClass, kToolWindowClassDataSize, sizeof(ToolWindow), kNewOperations, kOverrides, &TWND_InitClass,
    nullptr,
};

// This changes where TWND_ResetLocation will put palettes of the class; it does not move one that
// already exists.
void SetToolWindowDefaultLocation(ClassRecord* toolClass, PortPoint location) {
    if (toolClass != nullptr) ClassDataOf(toolClass)->defaultLocation = location;
}

void SetToolWindowName(ObjectHandle toolWindow, const unsigned char* name) {
    ToolWindow* self = AsToolWindow(toolWindow);
    delete[] self->name;
    self->name = nullptr;
    if (name == nullptr) return;
    // The palette owns its copy, length byte included, so a name of 5 characters takes 6 bytes.
    // TWND_Free deletes it; a null name removes it.
    self->name = new unsigned char[size_t(name[0]) + 1];
    std::memcpy(self->name, name, size_t(name[0]) + 1);
}

void SetPaletteDefaultProc(PaletteDefaultProc proc) { g_defaultProc = proc; }
void SetPaletteCaptionHeight(int height) { g_captionHeight = height; }
int PaletteCaptionHeight() { return g_captionHeight; }

win::LRESULT PaletteWindowMessage(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // The object is kept in the window's first extra slot and can be null while the window is
    // being created or after TWND_Free has cleared it. Cases that break go on to default handling;
    // those that return have consumed the message.
    ObjectHandle object = reinterpret_cast<ObjectHandle>(win::GetWindowLongPtr(window, 0));
    switch (message) {
    case win::WM_CREATE:
        KeepActiveForDialog();
        break;
    case win::WM_MOVE:
    case win::WM_SIZE:
        if (object != nullptr) {
            win::RECT outer{};
            win::GetWindowRect(window, &outer);
            // The outer rectangle is used for moves and sizes alike, title and border included, to
            // match what TWND_SetRectangle passes to MoveWindow.
            const PortRect r{int16_t(outer.top), int16_t(outer.left), int16_t(outer.bottom), int16_t(outer.right)};
            Send<intptr_t(const PortRect*)>(object, kSelRectChanged, &r);
        }
        break;
    case win::WM_ACTIVATE:
        // The low word holds the activation state; the high word tells whether the window is
        // minimized and must not disturb the comparison.
        if ((wParam & 0xFFFF) != win::WA_INACTIVE) win::BringWindowToTop(window);
        break;
    case win::WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked off before
        // comparing. Other system commands get their default handling.
        if ((wParam & 0xFFF0) != win::SC_CLOSE) break;
        [[fallthrough]];
    case win::WM_CLOSE:
        // Closing only hides: the palette keeps its place for next time.
        if (object != nullptr) Send<intptr_t(uint8_t)>(object, kSelSetVisible, uint8_t(0));
        return 0;
    case win::WM_ACTIVATEAPP:
        // The state is stored before the message is sent, because the WM_NCACTIVATE case reads it.
        // When the program loses activation it is 0 by then, and the title is allowed to turn
        // inactive.
        AppGlobals.applicationActive = wParam != 0 ? 1 : 0;
        win::SendMessage(window, win::WM_NCACTIVATE, wParam, 0);
        break;
    case win::WM_MOUSEACTIVATE:
        if (AppGlobals.modalCount != 0) {
            win::MessageBeep(0);
            // The click is discarded and the palette stays inactive while a modal dialog is open.
            return win::MA_NOACTIVATEANDEAT;
        }
        break;
    case win::WM_NCACTIVATE:
        // Returning without the default handling leaves the title drawn as active while another
        // window of the active program takes the focus.
        if (wParam == 0 && AppGlobals.applicationActive) return 1;
        break;
    case win::WM_KEYDOWN:
    case win::WM_SYSKEYDOWN:
        // The modifier keys on their own go to the default handling. Other keys are offered to the
        // program first and consumed if it takes them.
        if (wParam != win::VK_SHIFT && wParam != win::VK_CONTROL && wParam != win::VK_MENU &&
            DispatchKeyEvent(message, wParam, lParam))
            return 0;
        break;
    case win::WM_CHAR:
        if (DispatchKeyEvent(message, wParam, lParam)) return 0;
        break;
    case win::WM_SYSCHAR:
        if (AppGlobals.frame != nullptr) {
            // A character typed with Alt is passed to the frame as a menu shortcut. The frame gets
            // the focus first, so its menu works with the keyboard.
            win::SetFocus(AppGlobals.frame);
            win::SendMessage(AppGlobals.frame, win::WM_SYSCOMMAND, win::SC_KEYMENU, win::LPARAM(wParam));
        }
        break;
    case kCompatibleDcMessage:
        if (wParam == 0) return 0;
        // The device context to match comes in wParam and the new one is the answer; a null
        // context is answered with 0.
        return reinterpret_cast<win::LRESULT>(SafeCreateCompatibleDC(reinterpret_cast<win::HDC>(wParam)));
    default: break;
    }
    if (g_defaultProc != nullptr) return g_defaultProc(window, message, wParam, lParam);
    return win::DefWindowProc(window, message, wParam, lParam);
}
