// FrameWindowPeer: the frame window's properties read from and written to
// the window itself.
#include "shell/frame_window.h"

#include <cstring>

#include "objects/class_registration.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "objects/property_errors.h"
#include "platform/util/counted_text.h"
#include "platform/util/rect.h"
#include "script/script_value.h"
#include "services/char_translation.h"
#include "shell/app_globals.h"
#include "shell/menu_routing.h"
#include "shell/window_handler.h"
#include "shell/window_procedures.h"
#include "stackdb/contracts/info_record.h"
#include "stackdb/object_store.h"

// Lets scripts read and change the program's frame window through one shared object. A property
// asked for by word is compared with ids interned when the class is initialised, then passed to
// the same setters and getters that the method table offers directly; other words go to the common
// property handling. Two rectangles are kept apart: the frame rectangle is the whole window, while
// the plain rectangle is its client area in screen coordinates, and the location is derived from
// that one. The class has to be registered before the object can be made.
ClassRecord* FrameWindowPeerClass = nullptr;

namespace {

enum FrameWord { kWordFrameRect, kWordIconified, kWordZoomed, kWordMaximized, kWordMinimized, kFrameWordCount };
// The order must follow FrameWord, because the id of entry i is stored in g_words[i] and looked up
// there by the enum value.
const unsigned char* const kFrameWords[kFrameWordCount] = {
    "framerect"_counted, "iconified"_counted, "zoomed"_counted, "maximized"_counted, "minimized"_counted,
};
// All zero until OFWH_InitClass interns the words; property requests can be matched only after
// that.
uint16_t g_words[kFrameWordCount] = {};

// Holds a reference of its own, apart from those FrameWindowObject gives to callers.
ObjectHandle g_instance = nullptr;

win::HWND Frame() { return AppGlobals.frame; }

// The cast keeps ids with the top bit set comparable: 0x8001 arrives as -32767 but is stored as
// 32769, and without it the two would never be equal.
bool Is(int16_t id, FrameWord word) { return uint16_t(id) == g_words[word]; }

PortRect ScreenRect(const win::RECT& r) { return WinRectToRect(r); }

intptr_t OFWH_SetFrameRect(ObjectHeader*, const PortRect* rect) {
    if (Frame() != nullptr && rect != nullptr) MoveWindowToRect(Frame(), *rect);
    return 0;
}

// Measures the whole window with its title bar and borders, unlike OFWH_GetRectangle.
intptr_t OFWH_GetFrameRect(ObjectHeader*, PortRect* out) {
    win::RECT r{};
    win::GetWindowRect(Frame(), &r);
    *out = ScreenRect(r);
    return 0;
}

// The rectangle given is the wanted client area. AdjustWindowRect grows it by the borders, title
// and, if shown, the menu bar, so that OFWH_GetRectangle reads back the area that was asked for.
intptr_t OFWH_SetRectangle(ObjectHeader*, const PortRect* rect) {
    if (Frame() == nullptr || rect == nullptr) return 0;
    win::RECT r = RectToWinRect(*rect);
    win::AdjustWindowRect(&r, win::DWORD(win::GetWindowLong(Frame(), win::GWL_STYLE)), MenubarVisible() ? win::TRUE : win::FALSE);
    win::MoveWindow(Frame(), r.left, r.top, r.right - r.left, r.bottom - r.top, win::TRUE);
    return 0;
}

intptr_t OFWH_GetRectangle(ObjectHeader*, PortRect* out) {
    win::RECT client{};
    win::GetClientRect(Frame(), &client);
    // Client coordinates start at 0,0, so both corners are mapped to the screen; the PortRect
    // below takes them in the order top, left, bottom, right.
    win::POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
    win::MapWindowPoints(Frame(), nullptr, corners, 2);
    *out = PortRect{int16_t(corners[0].y), int16_t(corners[0].x), int16_t(corners[1].y), int16_t(corners[1].x)};
    return 0;
}

// The location is the middle of the client area: top 100 and bottom 500 give a vertical position
// of 300.
intptr_t OFWH_GetLocation(ObjectHeader* self, PortPoint* out) {
    PortRect r{};
    OFWH_GetRectangle(self, &r);
    *out = PortPoint{int16_t(int16_t(r.top + r.bottom) >> 1), int16_t(int16_t(r.left + r.right) >> 1)};
    return 0;
}

// Starts from the client rectangle, the one the location is read from, and touches the window only
// if MoveRectTo answers true.
intptr_t OFWH_SetLocation(ObjectHeader* self, const PortPoint* point) {
    PortRect r{};
    OFWH_GetRectangle(self, &r);
    if (point != nullptr && MoveRectTo(&r, *point)) OFWH_SetRectangle(self, &r);
    return 0;
}

intptr_t OFWH_SetName(ObjectHeader*, const unsigned char* name) {
    char text[256] = {0};
    if (name != nullptr) {
        TextToWindows(name + 1, text, name[0]);
        // A counted name has at most 255 characters, so the terminator still fits at index 255.
        text[name[0]] = 0;
    }
    win::SetWindowText(Frame(), text);
    return 0;
}

intptr_t OFWH_GetName(ObjectHeader*, unsigned char* out) {
    char text[256] = {0};
    // At most 255 characters are copied besides the terminator, so the length fits the count byte.
    const int n = win::GetWindowText(Frame(), text, sizeof text);
    out[0] = uint8_t(n);
    TextFromWindows(text, out + 1, uint32_t(n));
    return 0;
}

intptr_t OFWH_SetVisible(ObjectHeader*, uint8_t flag) {
    win::ShowWindow(Frame(), flag != 0 ? win::SW_SHOW : win::SW_HIDE);
    return 0;
}

intptr_t OFWH_GetVisible(ObjectHeader*) { return win::IsWindowVisible(Frame()) ? 1 : 0; }

// The number only chooses between front and not front: 0 activates the frame when the application
// is inactive, and a positive number hands activation to another window when it is active. Other
// combinations change nothing, and 2 acts the same as 5.
intptr_t OFWH_SetNumber(ObjectHeader*, int32_t number, uint8_t) {
    if (Frame() == nullptr) return 0;
    const bool active = win::IsApplicationActive() != 0;
    if (number == 0 && !active) {
        win::SetActiveWindow(Frame());
    } else if (number > 0 && active) {
        // Walks the top-level windows from the front and stops at the first visible one that is
        // not the frame.
        for (win::HWND w = win::GetTopWindow(nullptr); w != nullptr; w = win::GetWindow(w, win::GW_HWNDNEXT))
            if (w != Frame() && win::IsWindowVisible(w)) {
                win::SetActiveWindow(w);
                break;
            }
    }
    return 0;
}

// Counts the top-level windows in front of the frame, hidden ones included; 0 means that the frame
// is frontmost.
intptr_t OFWH_GetNumber(ObjectHeader*, uint8_t) {
    intptr_t above = 0;
    for (win::HWND w = win::GetTopWindow(nullptr); w != nullptr && w != Frame(); w = win::GetWindow(w, win::GW_HWNDNEXT))
        ++above;
    return above;
}

// The id is the low 32 bits of the window handle, so it holds only as long as this window exists.
intptr_t OFWH_GetID(ObjectHeader*) { return intptr_t(uintptr_t(Frame()) & 0xFFFFFFFF); }

intptr_t OFWH_SetIconic(ObjectHeader*, uint8_t flag) {
    // SW_RESTORE undoes maximizing as well as minimizing, so a false value also acts on a
    // maximized window.
    win::ShowWindow(Frame(), flag != 0 ? win::SW_MINIMIZE : win::SW_RESTORE);
    return 0;
}
intptr_t OFWH_GetIconic(ObjectHeader*) { return win::IsIconic(Frame()) ? 1 : 0; }
intptr_t OFWH_SetZoomed(ObjectHeader*, uint8_t flag) {
    win::ShowWindow(Frame(), flag != 0 ? win::SW_MAXIMIZE : win::SW_RESTORE);
    return 0;
}
intptr_t OFWH_GetZoomed(ObjectHeader*) { return win::IsZoomed(Frame()) ? 1 : 0; }

// The value is evaluated from the script here, after the word has been recognised. "iconified" and
// "minimized" are synonyms, as are "zoomed" and "maximized".
intptr_t OFWH_SetPropertyById(ObjectHeader* self, int32_t request, ChunkList* chunk) {
    const int16_t id = PropertyIdOf(request);
    if (Is(id, kWordFrameRect)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        const PortRect r = EvaluateRect();
        OFWH_SetFrameRect(self, &r);
        return 0;
    }
    if (Is(id, kWordIconified) || Is(id, kWordMinimized)) {
        OFWH_SetIconic(self, uint8_t(EvaluateBoolean()));
        return 0;
    }
    if (Is(id, kWordZoomed) || Is(id, kWordMaximized)) {
        OFWH_SetZoomed(self, uint8_t(EvaluateBoolean()));
        return 0;
    }
    // Words not handled above fall through to the common properties; the error is answered only if
    // those do not know the word either.
    return SetCommonProperty(self, request, chunk) ? 0 : kErrUnknownProperty;
}

// Answers go into ResultRegister, the rectangle as text and the states as booleans; the return
// value carries only success or the error.
intptr_t OFWH_GetPropertyById(ObjectHeader* self, int32_t request, ChunkList* chunk) {
    const int16_t id = PropertyIdOf(request);
    if (Is(id, kWordFrameRect)) {
        RejectModifierAndChunk(ModifierIdOf(request), chunk);
        PortRect r{};
        OFWH_GetFrameRect(self, &r);
        unsigned char text[256] = {0};
        RectToText(text, r);
        SetValueText(&ResultRegister, text, true);
        return 0;
    }
    if (Is(id, kWordIconified) || Is(id, kWordMinimized)) {
        SetValueBoolean(&ResultRegister, OFWH_GetIconic(self) != 0, true);
        return 0;
    }
    if (Is(id, kWordZoomed) || Is(id, kWordMaximized)) {
        SetValueBoolean(&ResultRegister, OFWH_GetZoomed(self) != 0, true);
        return 0;
    }
    return GetCommonProperty(self, request, chunk) ? 0 : kErrUnknownProperty;
}

intptr_t OFWH_InitClass(ClassRecord*) {
    InternPropertyNames(kFrameWords, g_words, kFrameWordCount, kObjectPropertyKind);
    return 0;
}

// Name and label share one pair of methods, so both are the window's title.
const MethodBinding kNewOperations[] = {
    Bind<&OFWH_SetPropertyById>(kSelSetPropertyById),
    Bind<&OFWH_GetPropertyById>(kSelGetPropertyById),
    Bind<&OFWH_SetFrameRect>(kSelSetFrameRect),
    Bind<&OFWH_GetFrameRect>(kSelGetFrameRect),
    Bind<&OFWH_SetRectangle>(kSelSetRectangle),
    Bind<&OFWH_GetRectangle>(kSelGetRectangle),
    Bind<&OFWH_SetLocation>(kSelSetLocation),
    Bind<&OFWH_GetLocation>(kSelGetLocation),
    Bind<&OFWH_SetName>(kSelSetName),
    Bind<&OFWH_GetName>(kSelGetName),
    Bind<&OFWH_SetName>(kSelSetLabel),
    Bind<&OFWH_GetName>(kSelGetLabel),
    Bind<&OFWH_SetVisible>(kSelSetVisible),
    Bind<&OFWH_GetVisible>(kSelGetVisible),
    Bind<&OFWH_SetNumber>(kSelSetNumber),
    Bind<&OFWH_GetNumber>(kSelGetNumber),
    Bind<&OFWH_GetID>(kSelGetID),
    Bind<&OFWH_SetIconic>(kSelSetIconic),
    Bind<&OFWH_GetIconic>(kSelGetIconic),
    Bind<&OFWH_SetZoomed>(kSelSetZoomed),
    Bind<&OFWH_GetZoomed>(kSelGetZoomed),
};

const MethodBinding kOverrides[] = {
    Bind<&OFWH_InitClass>(kSelInitClass),
};

}  // namespace

const ClassRegistration kFrameWindowPeerRegistration = {
    &FrameWindowPeerClass, kObjectClassDataSize, sizeof(ObjectHeader), kNewOperations, kOverrides, &OFWH_InitClass,
    nullptr,
};

// Each call adds a reference that the caller has to release. While the class is not registered
// nothing is created, and a later call tries again.
ObjectHandle FrameWindowObject() {
    if (g_instance == nullptr && FrameWindowPeerClass != nullptr) g_instance = NewObject(FrameWindowPeerClass);
    Retain(g_instance);
    return g_instance;
}

void ReleaseFrameWindowObject() {
    ObjectHandle instance = g_instance;
    // Cleared before the release, so that code running during it cannot pick up the object that is
    // going away.
    g_instance = nullptr;
    Release(instance);
}
