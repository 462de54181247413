// WindowHandler (WNHD): window state, the three window lists, the pending
// redraw area and the window property words.
#include "shell/window_handler.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "graphics/icon_classes.h"
#include "objects/class_registration.h"
#include "objects/component_info.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "objects/property_errors.h"
#include "objects/stack_resources.h"
#include "platform/util/pstring.h"
#include "script/script_constants.h"
#include "shell/card_view.h"
#include "shell/shell_errors.h"
#include "platform/win/win.h"
#include "shell/window_peer.h"
#include "stackdb/contracts/class_ids.h"

// Keeps the state of a window object and turns messages sent to it into calls on its peer, the
// platform side of the window. Setters compare, store the new value in the WindowHandler and then
// tell the peer if there is one, so a handler also works before Create and after Close. Redraw
// requests from the views gather in one pending area, which FlushPendingArea hands to the peer
// once the deferral count is zero. Three front-to-back lists, one for each kind, own a reference
// to their windows, while g_active is a bare pointer beside them. Script properties come in by
// interned ids, so InitClass has to run before they can be matched.
ClassRecord* WindowHandlerClass = nullptr;

namespace {

// Hooks supplied by the application. A hook may be null, and the code here tests it before
// calling, so windows work with none of them installed.
WindowApplication g_app{};

// Front-most first.
std::vector<ObjectHandle> g_documents;
std::vector<ObjectHandle> g_palettes;
std::vector<ObjectHandle> g_dialogs;
ObjectHandle g_active = nullptr;   // not retained; a closing window clears it
// The last id given out. Init increments it before use, so the first window gets 1.
uint32_t g_nextId = 0;

// A script word and the value it stands for. LookupWord searches such a table from word to value
// and WordOf from value to word, so both directions share one list.
struct WordValue {
    const char* word;
    uint16_t value;
};
// The words must be in lower case, because CountedIs lowers the script's text but not the table's.
const WordValue kStyleWords[] = {
    {"standard", kStyleStandard}, {"dialog", kStyleDialog}, {"captiondialog", kStyleCaptionDialog},
    {"plain", kStylePlain},       {"zoom", kStyleZoom},     {"rounded", kStyleRounded},
    {"nosize", kStyleNoSize},     {"nosizezoom", kStyleNoSizeZoom},
};
const WordValue kKindWords[] = {{"standard", kDocumentKind}, {"palette", kPaletteKind}, {"dialog", kDialogKind}};

// Indexes both kWindowWordNames and g_wordIds. A new word has to take the same position here and
// in the name table, otherwise a script word would reach another word's code.
enum WindowWord : int {
    kWActive, kWActiveWhenIcon, kWBufferedDraw, kWCanBeActive, kWSizeBox, kWTitlebar, kWIconified,
    kWMinimized, kWZoomed, kWMaximized, kWType, kWStyle, kWWindowTitle, kWWindowType, kWDisplayedTitle,
    kWLabel, kWFrameRect, kWIcon, kWScroll, kWScrollbar, kWScrollbars, kWScrollFrame, kWScale, kWView,
    kWindowWordCount
};
const char* const kWindowWordNames[kWindowWordCount] = {
    "active", "activewhenicon", "buffereddraw", "canbeactive", "sizebox", "titlebar", "iconified",
    "minimized", "zoomed", "maximized", "type", "style", "windowtitle", "windowtype", "displayedtitle",
    "label", "framerect", "icon", "scroll", "scrollbar", "scrollbars", "scrollframe", "scale", "view",
};
// Filled by InitClass with the ids that interning gives the words. They are run-time values, which
// is why the property methods compare them one after another instead of using a switch.
uint16_t g_wordIds[kWindowWordCount] = {};
uint16_t g_horizontalId = 0;
uint16_t g_verticalId = 0;

// Maps a kind to its list. A kind that is neither palette nor dialog lands in the document list.
std::vector<ObjectHandle>& ListOfKind(uint16_t kind) {
    return kind == kPaletteKind ? g_palettes : kind == kDialogKind ? g_dialogs : g_documents;
}

bool InList(const std::vector<ObjectHandle>& list, ObjectHandle h) {
    return std::find(list.begin(), list.end(), h) != list.end();
}

// Finds the list by searching for the handle and not by the window's kind, so the answer holds
// even for a window that was not put in a list. Null means it is in none of them.
std::vector<ObjectHandle>* ListHolding(ObjectHandle h) {
    for (auto* list : {&g_documents, &g_palettes, &g_dialogs})
        if (InList(*list, h)) return list;
    return nullptr;
}

// Takes the handle out without releasing it. The caller decides what happens to the list's
// reference: Close releases it, while PutInFront, SetNumber and SetType carry it over to the new
// position.
void RemoveFrom(std::vector<ObjectHandle>& list, ObjectHandle h) {
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

WindowPeer* PeerOf(WindowHandler* self) { return static_cast<WindowPeer*>(self->peer); }

bool Flag(const WindowHandler* self, uint16_t bit) { return (self->flags & bit) != 0; }

// Changes the bit in the handler alone. Use SetWindowFlag where the peer has to hear of it.
void SetFlagBit(WindowHandler* self, uint16_t bit, bool on) {
    self->flags = on ? uint16_t(self->flags | bit) : uint16_t(self->flags & ~bit);
}

// The attribute numbers the peer understands for the flag setters.
int AttributeOf(uint16_t bit) {
    // A bit without an attribute number gives -1, which SetWindowFlag takes as a sign to leave the
    // peer alone.
    switch (bit) {
    case kWinCanBeActive: return 0;
    case kWinAllowClose: return 1;
    case kWinAllowZoom: return 2;
    case kWinSizeBox: return 3;
    case kWinAllowIconify: return 4;
    case kWinExtraOption: return 6;
    case kWinActiveWhenIcon: return 7;
    case kWinTitlebar: return 8;
    default: return -1;
    }
}

// Writes a length byte followed by the text, without a closing zero. Text beyond 255 bytes is cut,
// because the length has to fit in one byte. The buffer needs room for the text plus one; its size
// is not checked here.
void Counted(const std::string& text, unsigned char* counted) {
    const size_t n = std::min<size_t>(text.size(), 255);
    counted[0] = uint8_t(n);
    std::memcpy(counted + 1, text.data(), n);
}

// Compares without regard to case, provided the table word is in lower case. The lengths are
// compared first, so "zoom" does not match a text of "zoomed".
bool CountedIs(const unsigned char* counted, const char* word) {
    const size_t n = std::strlen(word);
    if (counted[0] != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(counted[i + 1]) != word[i]) return false;
    return true;
}

void SetResultText(const std::string& text) {
    unsigned char counted[256];
    Counted(text, counted);
    SetValueText(&ResultRegister, counted, true);
}

// ---- Lists and search

void PutInFront(WindowHandler* self) {
    // The list owns one reference to the window. A window that is already listed is moved and
    // keeps that reference; a newcomer is retained. Retaining on each move would leave references
    // that the single Release in Close could not balance.
    auto& list = ListOfKind(WindowKind(self));
    if (!list.empty() && list.front() == self) return;
    const bool held = InList(list, self);
    RemoveFrom(list, self);
    list.insert(list.begin(), self);
    if (!held) Retain(self);
}

ObjectHandle NextWindowToActivate(WindowHandler* self) {
    // Looks for another window to take over, going round the list from the place after this one.
    // With the list A, B, C and B giving up, start is 2, so C is tried first, then A, and B itself
    // is skipped. A candidate must be of the same class and allowed to be active. Dialogs search
    // the document list; a window that is not in the list starts the search at the front.
    auto& list = WindowKind(self) == kPaletteKind ? g_palettes : g_documents;
    auto at = std::find(list.begin(), list.end(), static_cast<ObjectHandle>(self));
    const size_t start = at == list.end() ? 0 : size_t(at - list.begin()) + 1;
    for (size_t k = 0; k < list.size(); ++k) {
        ObjectHandle candidate = list[(start + k) % list.size()];
        if (candidate == self || ClassOf(candidate) != ClassOf(self)) continue;
        if (Flag(AsWindowHandler(candidate), kWinCanBeActive)) return candidate;
    }
    // A palette without a suitable fellow palette gives way to the front document. The answer is a
    // borrowed handle, not retained for the caller.
    if (WindowKind(self) == kPaletteKind && !g_documents.empty()) return g_documents.front();
    return nullptr;
}

// ---- New operations

intptr_t WNHD_Activate(WindowHandler* self, uint8_t on) {
    // Turning on asks the peer for the focus and leaves the active flag alone; that flag is
    // SetActive's business. The answer is 1 when the peer took the focus. A window that is already
    // active, may not be active or has no peer answers 0 at once.
    if (on != 0) {
        if (Flag(self, kWinActive) || !Flag(self, kWinCanBeActive) || self->peer == nullptr) return 0;
        return PeerSetFocus(PeerOf(self), true) ? 1 : 0;
    }
    if (!Flag(self, kWinActive)) return 0;
    // Turning off means giving the focus to another window. When there is no successor, or it has
    // no peer to take the focus, the window is told directly that it is inactive.
    ObjectHandle next = NextWindowToActivate(self);
    if (next != nullptr && AsWindowHandler(next)->peer != nullptr)
        PeerSetFocus(PeerOf(AsWindowHandler(next)), true);
    else
        Send<HandlerFlagMethod>(self, kSelSetActive, uint8_t(0));
    return 0;
}

// An empty hook in this class.
intptr_t WNHD_UpdateWindowTitle(WindowHandler*) { return 0; }

intptr_t WNHD_Close(WindowHandler* self, uint8_t ask) {
    // With ask nonzero, CloseRequest can stop the close by answering nonzero. The result is 0
    // whether or not the window closed, so a caller that needs to know has to look elsewhere, as
    // CloseWindows does by checking the list.
    if (ask != 0 && Send<CloseRequestMethod>(self, kSelCloseRequest, uint8_t(0)) != 0) return 0;
    // Holds the window for the length of the method. Further down the list gives up its reference,
    // which may be the last one, and the fields are still used before the matching Release at the
    // end.
    Retain(self);
    DeferRedrawMethod* unused = nullptr;
    (void)unused;
    // Stops painting while the parts are being taken away. The disposing branch resets the count
    // itself; the hiding branch pairs this with a DeferRedraw of 0.
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(1));
    if (g_app.setLocalMenubar != nullptr) g_app.setLocalMenubar(nullptr);
    if (self->disposeOnClose != 0) {
        // Sent while the peer still exists, so an override can still use it.
        Send<WindowFlagMethod>(self, kSelOpened, uint8_t(0));
        if (self->peer != nullptr) {
            // The peer is kept in a local so that the field can be cleared before the reference
            // goes. From here on the setters see a null peer and change just the handler.
            ObjectHandle peer = self->peer;
            PeerClose(PeerOf(self));
            self->peer = nullptr;
            Release(peer);
        }
        if (Flag(self, kWinActive)) Send<HandlerFlagMethod>(self, kSelSetActive, uint8_t(0));
        // SetActive leaves g_active as it is when a dialog blocks a document or when the window
        // may not be active. As the pointer is not retained, it must be cleared here as well, or
        // it would outlive the window.
        if (g_active == self) g_active = nullptr;
        Send<WindowViewMethod>(self, kSelSetView, static_cast<ObjectHandle>(nullptr));
        // SetView resets the count too, but returns early when there was no view to remove.
        // Setting it here covers that case.
        self->redrawDeferral = 0;
        if (auto* list = ListHolding(self)) {
            RemoveFrom(*list, self);
            Release(self);
        }
    } else {
        // A window that is not disposed is just hidden. It keeps its peer, its view and its place
        // in the list and can be shown again with SetVisible.
        Send<WindowFlagMethod>(self, kSelSetVisible, uint8_t(0));
        Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(0));
    }
    Release(self);
    return 0;
}

// Answers 0, meaning that the close may go on. An override answers nonzero to keep the window
// open.
intptr_t WNHD_CloseRequest(WindowHandler*, uint8_t) { return 0; }

// Stores the rectangle without moving the peer, in contrast to SetRectangle. Despite the name,
// FrameRectChanged passes it the content rectangle, already converted from the frame.
intptr_t WNHD_StoreFrameRect(WindowHandler* self, const PortRect* rect) {
    if (rect != nullptr) self->rectangle = *rect;
    return 0;
}

intptr_t WNHD_Create(WindowHandler* self, const PortRect* content, uint8_t relative) {
    // Without a rectangle from the caller, the one already stored is the starting point.
    // ComputeCreateRect then writes the final position into the handler, which may differ from the
    // one asked for.
    PortRect placed = content != nullptr ? *content : self->rectangle;
    // GetActiveWindowHandler answers a retained handle, hence the Release after the rectangle has
    // been worked out.
    ObjectHandle relativeTo = relative != 0 ? GetActiveWindowHandler() : nullptr;
    ComputeCreateRect(placed, AsWindowHandler(relativeTo), &self->rectangle, self->type);
    Release(relativeTo);
    // Holds back painting until the window is listed and its peer is set up. The matching call
    // below flushes what has gathered in the meantime.
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(1));
    // A window that outlives its closing is not listed here; it enters its list when SetActive
    // puts it in front.
    if (self->disposeOnClose != 0) PutInFront(self);
    WindowPeer* peer = CreatePeer(self, self->type);
    // When the placed rectangle differs from the requested one, the scroll bars are worked out
    // again for the size the window really has.
    if (peer != nullptr && !EqualPortRects(placed, self->rectangle)) UpdateScrollBars(peer, false);
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(0));
    return peer != nullptr ? 1 : 0;
}

intptr_t WNHD_FrameRectChanged(WindowHandler* self, const PortRect* frame) {
    if (frame == nullptr) return 0;
    // The peer reports its outer frame, but the handler stores the content area, so the frame is
    // converted first. An unchanged content rectangle sends nothing, which ends the exchange when
    // the move was started by SetFrameRect or SetRectangle.
    PortRect content;
    FrameToContentRect(*frame, &content, self->type);
    if (!EqualPortRects(content, self->rectangle)) Send<WindowRectMethod>(self, kSelStoreFrameRect, &content);
    return 0;
}

// One body for the plain flag getters. The method table makes one instance for each bit it binds.
template <uint16_t Bit>
intptr_t WNHD_GetFlagOf(WindowHandler* self) {
    return Flag(self, Bit) ? 1 : 0;
}
intptr_t WNHD_GetBufferedDraw(WindowHandler* self) { return self->bufferedDraw; }
intptr_t WNHD_GetDisposeOnClose(WindowHandler* self) { return self->disposeOnClose; }
intptr_t WNHD_GetScrollPending(WindowHandler* self) { return self->scrollPending; }
// The second result is an offset kept in a rectangle: top is the vertical distance, left the
// horizontal one, and the other two fields are 0. It is meaningful while GetScrollPending answers
// nonzero.
intptr_t WNHD_GetDrawRects(WindowHandler* self, PortRect* rect, PortRect* second) {
    if (rect != nullptr) *rect = self->pendingRect;
    if (second != nullptr) *second = self->pendingScroll;
    return 0;
}
intptr_t WNHD_GetFrameRect(WindowHandler* self, PortRect* out) {
    if (out == nullptr) return 0;
    *out = PortRect{0, 0, 0, 0};
    // The frame is worked out from the content rectangle and the type on each call and is not
    // stored. Without a peer there is no frame, and the answer is the zero rectangle.
    if (self->peer != nullptr) ContentToFrameRect(self->rectangle, out, self->type);
    return 0;
}
// The window's icon object, looked up by its id in the window's stack
// (retained), or null for id 0 or an icon that is not there.
intptr_t WNHD_GetIcon(WindowHandler* self) {
    if (self->iconId == 0 || IconClass == nullptr) return 0;
    ObjectHandle stack = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(self, kSelGetStack));
    Resource* icon = GetResourceByID(IconClass, int16_t(self->iconId), stack);
    Release(stack);
    return reinterpret_cast<intptr_t>(icon);
}
intptr_t WNHD_GetID(WindowHandler* self) { return intptr_t(self->id); }
intptr_t WNHD_GetLabel(WindowHandler* self, unsigned char* out) {
    GetCountedField(self->label, out);
    return 0;
}
intptr_t WNHD_GetLayer(WindowHandler* self) { return self->layer; }
intptr_t WNHD_GetLeftFooter(WindowHandler* self, unsigned char* out) {
    GetCountedField(self->leftFooter, out);
    return 0;
}
intptr_t WNHD_GetLocation(WindowHandler* self, PortPoint* out) {
    // PortPoint holds the vertical value first, so top comes before left.
    if (out != nullptr) *out = PortPoint{self->rectangle.top, self->rectangle.left};
    return 0;
}
intptr_t WNHD_GetName(WindowHandler* self, unsigned char* out) {
    GetCountedField(self->name, out);
    return 0;
}

int32_t NumberInList(WindowHandler* self, bool all) {
    // Gives the position counted from 0, or -1 for a window that is not listed. With all set, the
    // kinds count in the order dialogs, palettes, documents, and windows of other classes count
    // too. With one dialog and two palettes, the second document gets 1 + 2 + 1 = 4, the same
    // number that FindWindowByNumber uses for the scope of all windows. Without all, just the
    // windows of the same class within the window's own list count.
    const uint16_t kind = WindowKind(self);
    int32_t before = 0;
    if (all) {
        if (kind != kDialogKind) before += int32_t(g_dialogs.size());
        if (kind == kDocumentKind) before += int32_t(g_palettes.size());
    }
    const auto& list = ListOfKind(kind);
    int32_t n = 0;
    for (ObjectHandle h : list) {
        if (h == self) return before + n;
        if (all || ClassOf(h) == ClassOf(self)) ++n;
    }
    return -1;
}

intptr_t WNHD_GetNumber(WindowHandler* self, uint8_t all) { return NumberInList(self, all != 0); }
intptr_t WNHD_GetOrigin(WindowHandler* self, PortPoint* out) {
    if (out != nullptr) *out = self->origin;
    return 0;
}

// "window " and the quoted name (else "id" and the id), the id, or the number.
intptr_t WNHD_GetLongName(WindowHandler* self, uint8_t, int16_t form, unsigned char* out) {
    if (out == nullptr) return 0;
    unsigned char name[256] = {0};
    // Fetched by message and not from the field, so an override of GetName also shows up in the
    // long name.
    Send<GetTextMethod>(self, kSelGetName, name);
    std::string text = "window ";
    if (form == 2)
        text += std::to_string(NumberInList(self, false) + 1);
    else if (form == 0 && name[0] != 0)
        text += "\"" + std::string(reinterpret_cast<const char*>(name + 1), name[0]) + "\"";
    else
        text += "id " + std::to_string(self->id);
    Counted(text, out);
    return 0;
}

intptr_t WNHD_GetRectangle(WindowHandler* self, PortRect* out) {
    if (out != nullptr) *out = self->rectangle;
    return 0;
}
intptr_t WNHD_GetRightFooter(WindowHandler* self, unsigned char* out) {
    GetCountedField(self->rightFooter, out);
    return 0;
}
intptr_t WNHD_GetScale(WindowHandler* self) { return self->scale; }
intptr_t WNHD_GetScrollFlags(WindowHandler* self) { return self->scrollFlags; }
// The base window belongs to no stack. GetIcon and the icon property send the message instead of
// assuming null, so that a subclass can name its own stack.
intptr_t WNHD_GetStack(WindowHandler*) { return 0; }
intptr_t WNHD_GetStyle(WindowHandler* self) { return self->type & kWindowStyleMask; }
intptr_t WNHD_GetType(WindowHandler* self) { return self->type & kWindowKindMask; }
intptr_t WNHD_GetView(WindowHandler* self) {
    // The caller gets a reference of its own and has to release it.
    Retain(self->view);
    return reinterpret_cast<intptr_t>(self->view);
}

intptr_t WNHD_Iconified(WindowHandler* self, uint8_t flag) {
    // Records a state that has already come about and does not call the peer. SetIconic is the
    // method that asks the peer for the change.
    SetFlagBit(self, kWinIconic, flag != 0);
    return 0;
}
intptr_t WNHD_Opened(WindowHandler*, uint8_t) { return 0; }

intptr_t WNHD_Redraw(WindowHandler* self, const PortRect* rect) {
    // Paints at once instead of going through the pending area. Nothing is drawn for a window that
    // has no peer, is hidden or is iconic.
    if (self->peer == nullptr || !Flag(self, kWinVisible) || Flag(self, kWinIconic)) return 0;
    PortRect area = rect != nullptr ? *rect
                                    : PortRect{0, 0, int16_t(self->rectangle.bottom - self->rectangle.top),
                                               int16_t(self->rectangle.right - self->rectangle.left)};
    // Raised so that a view asking for a redraw while it is being drawn does not start a second
    // paint inside this one. It is lowered directly, not through DeferRedraw, so no flush follows.
    ++self->redrawDeferral;
    // The area is in window coordinates: the client area when none is given.
    PeerUpdateArea(PeerOf(self), area, PortRect{0, 0, 0, 0}, false);
    --self->redrawDeferral;
    self->pendingRect = self->pendingScroll = PortRect{0, 0, 0, 0};
    self->scrollPending = 0;
    return 0;
}

// A flag setter: nothing when equal; the peer hears of the change.
void SetWindowFlag(WindowHandler* self, uint16_t bit, bool on) {
    if (Flag(self, bit) == on) return;
    SetFlagBit(self, bit, on);
    // A bit without an attribute changes in the handler alone. With no peer yet, the same holds
    // for all the bits.
    const int attribute = AttributeOf(bit);
    if (self->peer != nullptr && attribute >= 0) PeerSetWindowAttribute(PeerOf(self), attribute, on);
}

template <uint16_t Bit>
intptr_t WNHD_SetFlagOf(WindowHandler* self, uint8_t f) {
    SetWindowFlag(self, Bit, f != 0);
    return 0;
}
intptr_t WNHD_SetAllowIconify(WindowHandler* self, uint8_t f) {
    // The window is restored before the permission goes, because SetIconic refuses to work once
    // kWinAllowIconify is clear and the window would stay iconic.
    if (f == 0 && Flag(self, kWinIconic)) Send<WindowFlagMethod>(self, SelectorOf("SetIconic"), uint8_t(0));
    SetWindowFlag(self, kWinAllowIconify, f != 0);
    return 0;
}
intptr_t WNHD_SetAllowZoom(WindowHandler* self, uint8_t f) {
    // Same order as in SetAllowIconify: SetZoomed needs kWinAllowZoom still set to bring the
    // window back to its normal size.
    if (f == 0 && Flag(self, kWinZoomed)) Send<WindowFlagMethod>(self, SelectorOf("SetZoomed"), uint8_t(0));
    SetWindowFlag(self, kWinAllowZoom, f != 0);
    return 0;
}
intptr_t WNHD_SetBufferedDraw(WindowHandler* self, uint8_t f) {
    self->bufferedDraw = f != 0 ? 1 : 0;
    return 0;
}
intptr_t WNHD_SetCanBeActive(WindowHandler* self, uint8_t f) {
    // A dialog keeps the setting it has.
    if (WindowKind(self) == kDialogKind) return 0;
    // The focus is passed on while the bit is still set. SetActive returns early for a window that
    // may not be active, before it updates g_active or the view, so clearing the bit first would
    // leave both in the active state.
    if (f == 0 && Flag(self, kWinActive)) {
        ObjectHandle next = NextWindowToActivate(self);
        if (next != nullptr) Send<WindowFlagMethod>(next, kSelActivate, uint8_t(1));
    }
    SetWindowFlag(self, kWinCanBeActive, f != 0);
    return 0;
}
intptr_t WNHD_SetColorPalette(WindowHandler*, uint8_t) { return 0; }
intptr_t WNHD_SetDisposeOnClose(WindowHandler* self, uint8_t f) {
    // Decides between the two branches of Close: give up the peer and the list entry, or just
    // hide. Create also reads it when it decides whether to list the window.
    self->disposeOnClose = f != 0 ? 1 : 0;
    return 0;
}
intptr_t WNHD_SetFocus(WindowHandler* self, uint8_t f) {
    return self->peer != nullptr && PeerSetFocus(PeerOf(self), f != 0) ? 1 : 0;
}
intptr_t WNHD_SetFrameRect(WindowHandler* self, const PortRect* frame) {
    if (frame == nullptr || self->peer == nullptr) return 0;
    PortRect content;
    FrameToContentRect(*frame, &content, self->type);
    // The comparison is made on the content rectangle, since that is what the handler stores. It
    // is saved before the peer moves, so a FrameRectChanged for the same frame finds it equal and
    // does nothing.
    if (EqualPortRects(content, self->rectangle)) return 0;
    self->rectangle = content;
    PeerMoveToFrameRect(PeerOf(self), *frame);
    return 1;
}
// By id (the icon object is looked up) or by object (its id is kept); the
// peer shows the icon object, repainting when the window is iconic.
intptr_t WNHD_SetIcon(WindowHandler* self, uint32_t id, intptr_t, ObjectHandle icon) {
    ObjectHandle shown = icon;
    if (icon != nullptr) {
        self->iconId = uint32_t(Send<intptr_t()>(icon, kSelResourceGetID));
        // Balances the Release at the end. In the other branch GetIcon already answers a retained
        // object, so both ways arrive there with one reference to give back.
        Retain(shown);
    } else {
        // The id is stored first because GetIcon reads it from the field. An id of 0, or one
        // without an icon, gives a null object, and that is what the peer is told to show.
        self->iconId = id;
        shown = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(self, SelectorOf("GetIcon")));
    }
    if (self->peer != nullptr)
        Send<intptr_t(ObjectHandle, uint8_t)>(self->peer, SelectorOf("SetIconObject"), shown,
                                              uint8_t(Flag(self, kWinIconic) ? 1 : 0));
    Release(shown);
    return 0;
}
intptr_t WNHD_SetIconic(WindowHandler* self, uint8_t f) {
    // Without the permission bit the method does nothing in either direction, so restoring needs
    // it as much as iconifying does.
    if (!Flag(self, kWinAllowIconify) || Flag(self, kWinIconic) == (f != 0)) return 0;
    SetFlagBit(self, kWinIconic, f != 0);
    if (self->peer != nullptr) PeerMinimize(PeerOf(self), f != 0);
    return 0;
}

void TitleToPeer(WindowHandler* self) {
    if (self->peer == nullptr) return;
    unsigned char title[256];
    // WindowTitle prefers the label to the name. A new name therefore reaches the peer as a title
    // just when the label is empty; otherwise the label is sent again.
    WindowTitle(self, title);
    PeerSetTitle(PeerOf(self), title);
}

intptr_t WNHD_SetLabel(WindowHandler* self, const unsigned char* text) {
    unsigned char old[256] = {0};
    GetCountedField(self->label, old);
    // The answer tells whether the text changed. Null skips the comparison and clears the label,
    // after which the title falls back to the name.
    if (text != nullptr && EqualPStringsByMode(old, text, 2)) return 0;
    SetCountedField(&self->label, text);
    TitleToPeer(self);
    return 1;
}
intptr_t WNHD_SetLayer(WindowHandler* self, int16_t n) {
    self->layer = n;
    return 0;
}
intptr_t WNHD_SetLeftFooter(WindowHandler* self, const unsigned char* text) {
    SetCountedField(&self->leftFooter, text);
    return 0;
}
intptr_t WNHD_SetLocation(WindowHandler* self, const PortPoint* point) {
    if (point == nullptr) return 0;
    PortRect rect{0, 0, 0, 0};
    // Moves without resizing: the offset is the new corner less the old one. A rectangle of 10,
    // 20, 110, 220 (top, left, bottom, right) moved to v 50, h 60 is shifted by 40 both ways and
    // becomes 50, 60, 150, 260. Both steps are messages, so overrides of the rectangle methods
    // take part.
    Send<ViewRectMethod>(self, kSelGetRectangle, &rect);
    OffsetPortRect(&rect, int16_t(point->h - rect.left), int16_t(point->v - rect.top));
    Send<WindowRectMethod>(self, kSelSetRectangle, &rect);
    return 0;
}
intptr_t WNHD_SetName(WindowHandler* self, const unsigned char* text) {
    unsigned char old[256] = {0};
    GetCountedField(self->name, old);
    if (text != nullptr && EqualPStringsByMode(old, text, 2)) return 0;
    SetCountedField(&self->name, text);
    TitleToPeer(self);
    return 1;
}

// Places the window at position n of its list (counted as GetNumber counts).
intptr_t WNHD_SetNumber(WindowHandler* self, int32_t n, uint8_t all) {
    auto& list = ListOfKind(WindowKind(self));
    // A window outside the list has no position to change. The check also guarantees a list of at
    // least one window, so the upper limit of the clamp below is not negative.
    if (!InList(list, self)) return 0;
    int32_t before = 0;
    if (all != 0) {
        if (WindowKind(self) != kDialogKind) before += int32_t(g_dialogs.size());
        if (WindowKind(self) == kDocumentKind) before += int32_t(g_palettes.size());
    }
    // Turns a number counted over the kinds into an index in this list. For a document behind one
    // dialog and two palettes, n = 4 gives 4 - 3 = 1. Numbers outside the list go to its nearest
    // end.
    int32_t at = std::clamp<int32_t>(n - before, 0, int32_t(list.size()) - 1);
    // Taken out and put back without Retain or Release: the list's reference moves along with the
    // entry.
    RemoveFrom(list, self);
    list.insert(list.begin() + at, self);
    if (self->peer != nullptr) {
        // Brings the order on screen into line with the list. The front is tested before the back,
        // so a lone window counts as the front one. In the middle, the peer is given the window
        // that now follows it in the list as its neighbour.
        const bool palette = WindowKind(self) == kPaletteKind;
        if (at == 0)
            PeerSetZOrder(PeerOf(self), palette ? 2 : 0, nullptr);
        else if (at == int32_t(list.size()) - 1)
            PeerSetZOrder(PeerOf(self), 1, nullptr);
        else
            PeerSetZOrder(PeerOf(self), 3, AsWindowHandler(list[size_t(at + 1)]));
    }
    return 0;
}

intptr_t WNHD_SetOrigin(WindowHandler* self, const PortPoint* point) {
    if (point == nullptr || (point->h == self->origin.h && point->v == self->origin.v)) return 0;
    // The delta is the old origin less the new one, vertical first, because content moves against
    // the scroll direction. Going from v 0 to v 30 gives -30. It has to be worked out before the
    // origin is overwritten on the next line.
    const PortPoint delta{int16_t(self->origin.v - point->v), int16_t(self->origin.h - point->h)};
    self->origin = *point;
    if (self->peer != nullptr) PeerScrollContent(PeerOf(self), *point, delta);
    return 1;
}
intptr_t WNHD_SetRectangle(WindowHandler* self, const PortRect* rect) {
    if (rect == nullptr || EqualPortRects(*rect, self->rectangle)) return 0;
    // Stored before the peer moves, so that a frame report caused by the move matches the stored
    // rectangle and FrameRectChanged has nothing left to do.
    self->rectangle = *rect;
    if (self->peer != nullptr) PeerMoveToContentRect(PeerOf(self), *rect);
    return 1;
}
intptr_t WNHD_SetRightFooter(WindowHandler* self, const unsigned char* text) {
    SetCountedField(&self->rightFooter, text);
    return 0;
}
intptr_t WNHD_SetScale(WindowHandler* self, int16_t scale) {
    // 0 is read as 1, the unscaled size, so the field does not hold 0. Negative values are
    // allowed; ScaleFromScriptNumber produces them.
    if (scale == 0) scale = 1;
    if (scale == self->scale) return 0;
    self->scale = scale;
    if (self->peer != nullptr) PeerSetScale(PeerOf(self), scale);
    return 1;
}
intptr_t WNHD_SetScrollFlags(WindowHandler* self, uint16_t flags) {
    if (flags == self->scrollFlags) return 0;
    self->scrollFlags = flags;
    if (self->peer != nullptr) PeerScrollFlagsChanged(PeerOf(self), true);
    return 1;
}
intptr_t WNHD_SetStyle(WindowHandler* self, uint16_t style) {
    // The type word holds the kind and the style side by side under two masks. Foreign bits in the
    // argument are dropped and the kind is carried over unchanged.
    style &= kWindowStyleMask;
    if (style == (self->type & kWindowStyleMask)) return 0;
    self->type = uint16_t((self->type & kWindowKindMask) | style);
    if (self->peer != nullptr) PeerSetStyle(PeerOf(self), style);
    return 1;
}
intptr_t WNHD_SetType(WindowHandler* self, uint16_t kind) {
    kind &= kWindowKindMask;
    if (kind == (self->type & kWindowKindMask)) return 0;
    // The list has to be found and left before the type changes, since afterwards the kind would
    // lead to the new list. The entry goes to the front of that list with the same reference. A
    // window that was in no list stays unlisted.
    std::vector<ObjectHandle>* list = ListHolding(self);
    if (list != nullptr) RemoveFrom(*list, self);
    self->type = uint16_t(kind | (self->type & kWindowStyleMask));
    if (list != nullptr) ListOfKind(kind).insert(ListOfKind(kind).begin(), self);
    // The kind also decides where the window stands in the chain of command handlers: a palette
    // passes on to the message window, a dialog to nobody, and a document to the application. Both
    // hooks may be absent, which leaves the chain ending here.
    self->handler.slot = kind == kPaletteKind ? kPaletteSlot : kind == kDialogKind ? kModalSlot : kDocumentSlot;
    ObjectHandle next = kind == kPaletteKind ? (g_app.messageWindow != nullptr ? g_app.messageWindow() : nullptr)
                        : kind == kDialogKind ? nullptr
                                              : (g_app.application != nullptr ? g_app.application() : nullptr);
    self->handler.nextHandler = next;
    return 1;
}
intptr_t WNHD_SetView(WindowHandler* self, ObjectHandle view) {
    // Setting the same view again has no effect, so no reference is lost and nothing is redrawn.
    if (view == self->view) return 0;
    // Removing the view ends what the window's undo could refer to, so the application is told to
    // drop it first, while the old view is still in place.
    if (view == nullptr && g_app.discardWindowUndo != nullptr) g_app.discardWindowUndo(self);
    ObjectHandle old = self->view;
    PortRect oldRect{0, 0, 0, 0}, newRect{0, 0, 0, 0};
    if (old != nullptr) {
        // Read before the view is detached; it is compared with the new view's rectangle at the
        // end.
        oldRect = ViewRectangle(old);
        if (self->view != nullptr && self->peer != nullptr) UpdateScrollBars(PeerOf(self), false);
        // The old view is made inactive and then loses its links to the window, upwards as a view
        // and onwards as a handler. The view may live on through other references, and such links
        // are not retained.
        Send<HandlerFlagMethod>(old, kSelSetActive, uint8_t(0));
        Send<SetParentViewMethod>(old, kSelSetParentView, static_cast<ObjectHandle>(nullptr));
        Send<HandlerLinkMethod>(old, kSelSetNextHandler, static_cast<ObjectHandle>(nullptr));
    }
    self->view = view;
    self->spare = 0;
    if (view != nullptr) {
        // The window owns one reference to its view. The new view is given its parent before it is
        // made active, so anything it asks of its container in response can reach this window.
        Retain(view);
        Send<SetParentViewMethod>(view, kSelSetParentView, self);
        Send<HandlerLinkMethod>(self, kSelInsertHandler, view);
        Send<HandlerFlagMethod>(view, kSelSetActive, uint8_t(Flag(self, kWinActive) ? 1 : 0));
        newRect = ViewRectangle(view);
    }
    // Released last, when the window no longer refers to the old view.
    Release(old);
    // With the count back at zero, the invalidation below can paint straight away, provided the
    // window is visible and the screen is not locked.
    self->redrawDeferral = 0;
    // When the two views cover different areas, both are redrawn, so that the part the new view
    // leaves free is repainted. With equal rectangles, or without an old view, the new one is
    // enough. Removing the view invalidates nothing.
    if (old != nullptr && view != nullptr && !EqualPortRects(oldRect, newRect))
        Send<InvalidateRectsMethod>(self, kSelInvalidateViewRects, &oldRect, &newRect, view);
    else if (view != nullptr)
        Send<InvalidateRectMethod>(self, kSelInvalidateViewRect, &newRect, view);
    return 1;
}
intptr_t WNHD_SetVisible(WindowHandler* self, uint8_t f) {
    const bool on = f != 0;
    if (Flag(self, kWinVisible) == on) return 0;
    // An active window gives up the focus before it is hidden, while it is still marked visible.
    if (!on && Flag(self, kWinActive)) Send<WindowFlagMethod>(self, kSelActivate, uint8_t(0));
    SetFlagBit(self, kWinVisible, on);
    if (self->peer != nullptr) PeerShow(PeerOf(self), on);
    // Requests made while the window was hidden have stayed in the pending area, because
    // FlushPendingArea refuses an invisible window. They are painted now that the peer is shown.
    if (on) FlushPendingArea(self);
    return 1;
}
intptr_t WNHD_SetZoomed(WindowHandler* self, uint8_t f) {
    // As with SetIconic, the permission is needed in both directions.
    if (!Flag(self, kWinAllowZoom) || Flag(self, kWinZoomed) == (f != 0)) return 0;
    SetFlagBit(self, kWinZoomed, f != 0);
    if (self->peer != nullptr) PeerMaximize(PeerOf(self), f != 0);
    return 0;
}
intptr_t WNHD_ViewToScreen(WindowHandler* self, PortPoint* point) {
    // Without a peer the point comes back unchanged.
    if (point != nullptr && self->peer != nullptr) *point = PeerViewToScreen(PeerOf(self), *point);
    return 0;
}
intptr_t WNHD_ViewToWindow(WindowHandler* self, PortPoint* point) {
    if (point != nullptr && self->peer != nullptr) *point = PeerViewToWindow(PeerOf(self), *point);
    return 0;
}
intptr_t WNHD_Zoomed(WindowHandler* self, uint8_t flag) {
    SetFlagBit(self, kWinZoomed, flag != 0);
    return 0;
}

intptr_t WNHD_CmdClose(WindowHandler* self, uint16_t mode, uint32_t, void*) {
    // Commands are also sent to ask whether they are available. The 1 below answers that question
    // in any mode, and the window closes just when the command is performed. Asking is switched
    // on, so CloseRequest can still refuse.
    if (mode == kCommandPerform) Send<WindowCloseMethod>(self, kSelClose, uint8_t(1));
    return 1;
}

// The document-area commands: the window system's MDI operations.
intptr_t MdiCommand(uint16_t mode, bool available, win::UINT message) {
    // 0 means the command cannot be used now. The other modes get 1 without any effect.
    if (!available) return 0;
    if (mode == kCommandPerform && PeerDocumentArea() != nullptr) {
        // WM_CLOSE serves here as a marker and is not sent to the document area. The windows are
        // closed through their own Close, so that lists, views and references are cleaned up.
        if (message == win::WM_CLOSE)
            CloseWindows(kScopeDialogsDocuments);
        else
            win::SendMessage(PeerDocumentArea(), message, 0, 0);
    }
    return 1;
}
intptr_t WNHD_CmdMDICascade(ClassRecord*, uint16_t mode, uint32_t, void*) {
    // Arranging makes sense from two documents upwards; with fewer, the command is not available.
    return MdiCommand(mode, g_documents.size() >= 2, win::WM_MDICASCADE);
}
intptr_t WNHD_CmdMDITile(ClassRecord*, uint16_t mode, uint32_t, void*) {
    return MdiCommand(mode, g_documents.size() >= 2, win::WM_MDITILE);
}
intptr_t WNHD_CmdMDIIconArrange(ClassRecord*, uint16_t mode, uint32_t, void*) {
    // One iconic document is enough to make arranging the icons available.
    const bool iconic = std::any_of(g_documents.begin(), g_documents.end(),
                                    [](ObjectHandle h) { return Flag(AsWindowHandler(h), kWinIconic); });
    return MdiCommand(mode, iconic, win::WM_MDIICONARRANGE);
}
intptr_t WNHD_CmdMDICloseAll(ClassRecord*, uint16_t mode, uint32_t, void*) {
    return MdiCommand(mode, !g_documents.empty(), win::WM_CLOSE);
}

intptr_t WNHD_CloseWindows(ClassRecord*, int16_t scope) {
    CloseWindows(scope);
    return 0;
}
intptr_t WNHD_FindWindow(ClassRecord* cls, int16_t scope, intptr_t key, bool (*predicate)(ObjectHandle, intptr_t)) {
    if (predicate == nullptr) return 0;
    // Walks a copy of the lists, in the order of WindowsInScope, and stops at the first window the
    // predicate accepts. The window found is retained for the caller; 0 means none matched.
    for (ObjectHandle h : WindowsInScope(cls, scope)) {
        if (predicate(h, key)) {
            Retain(h);
            return reinterpret_cast<intptr_t>(h);
        }
    }
    return 0;
}
intptr_t WNHD_GetActiveWindow(ClassRecord*) { return reinterpret_cast<intptr_t>(GetActiveWindowHandler()); }
intptr_t WNHD_GetObjectByID(ClassRecord* cls, uint32_t id, int16_t scope) {
    return reinterpret_cast<intptr_t>(FindWindowById(cls, id, scope));
}
intptr_t WNHD_GetObjectByName(ClassRecord* cls, const unsigned char* name, int16_t scope) {
    return reinterpret_cast<intptr_t>(FindWindowByName(cls, name, scope));
}
intptr_t WNHD_GetObjectByNumber(ClassRecord* cls, int32_t n, int16_t scope) {
    return reinterpret_cast<intptr_t>(FindWindowByNumber(cls, n, scope));
}
// The selector (with the flag) on the peer of every window of the kind,
// after the one given when there is one; true when no window had a peer.
bool EachPeer(uint16_t kind, Selector selector, ObjectHandle after, uint8_t flag) {
    // A copy, so a window that joins or leaves the list in answer to the message does not disturb
    // the loop.
    std::vector<ObjectHandle> list = ListOfKind(kind);
    auto from = list.begin();
    // A window given here but not found in the list means starting at the front.
    if (after != nullptr) {
        auto at = std::find(list.begin(), list.end(), after);
        if (at != list.end()) from = at + 1;
    }
    bool none = true;
    for (auto it = from; it != list.end(); ++it) {
        ObjectHandle peer = AsWindowHandler(*it)->peer;
        if (peer == nullptr) continue;
        none = false;
        Send<intptr_t(uint8_t)>(peer, selector, flag);
    }
    return none;
}
intptr_t WNHD_ForEachPeer(ClassRecord*, uint16_t kind, Selector selector, ObjectHandle after, intptr_t flag) {
    return EachPeer(kind, selector, after, uint8_t(flag != 0 ? 1 : 0)) ? 1 : 0;
}
intptr_t WNHD_SetClassMenubar(ClassRecord*, ObjectHandle) { return 0; }
// The standard palette: dialogs realise it in the background, documents in
// the foreground only without a dialog, palettes only without a dialog or a
// document; then the frame's own realisation.
intptr_t WNHD_SetColorPalettes(ClassRecord*) {
    const Selector set = SelectorOf("SetColorPalette");
    // The answers are inverted: true says that no peer of that kind exists. With a dialog and a
    // document open, the first two calls give false. The dialog's peer is sent 0, the document's 0
    // as well because noDialog is false, and palettes too get 0. The dialogs come first since the
    // later flags depend on them.
    const bool noDialog = EachPeer(kDialogKind, set, nullptr, 0);
    const bool noDocument = EachPeer(kDocumentKind, set, nullptr, noDialog ? 1 : 0);
    const bool noPalette = EachPeer(kPaletteKind, set, nullptr, noDialog || noDocument ? 1 : 0);
    RealizeFramePalette(noDialog || noDocument || noPalette);
    return 0;
}
intptr_t WNHD_SetLargeView(ClassRecord*, uint8_t on, uint8_t saveTools) {
    SetWindowsLargeView(on != 0, saveTools != 0);
    return 0;
}
intptr_t WNHD_WindowsCount(ClassRecord* cls, int16_t scope) { return CountWindows(cls, scope); }
intptr_t WNHD_MoveToFullScreen(ClassRecord*) {
    WindowsMoveToFullScreen();
    return 0;
}
intptr_t WNHD_RestoreFromFullScreen(ClassRecord*) {
    WindowsRestoreFromFullScreen();
    return 0;
}

// ---- Overrides

intptr_t WNHD_DeferRedraw(WindowHandler* self, uint8_t flag) {
    // Deferrals nest by counting, so a call with 1 needs one with 0 after it. Two deferrals
    // followed by one release leave the count at 1 and nothing is painted until the second
    // release.
    if (flag != 0) {
        ++self->redrawDeferral;
        return 0;
    }
    // The count stops at 0, because SetView and Close may have reset it while a caller still had a
    // release to send. Such a late release just flushes again.
    if (self->redrawDeferral > 0) --self->redrawDeferral;
    if (self->redrawDeferral == 0 && self->peer != nullptr) FlushPendingArea(self);
    return 0;
}

intptr_t WNHD_Free(WindowHandler* self) {
    // Comes first, while the window is still complete and can be told apart by the application.
    if (g_app.discardWindowUndo != nullptr) g_app.discardWindowUndo(self);
    // The four texts live in handles of their own, allocated by SetCountedField. Null stands for
    // an empty text.
    for (Handle* field : {&self->name, &self->leftFooter, &self->rightFooter, &self->label}) {
        if (*field != nullptr) FreeHandle(*field);
        *field = nullptr;
    }
    if (self->peer != nullptr) {
        ObjectHandle peer = self->peer;
        PeerClose(PeerOf(self));
        self->peer = nullptr;
        Release(peer);
    }
    if (self->view != nullptr) {
        // The field is cleared before the view is told, so a request that the view sends up in
        // response finds no view and is dropped by the invalidation methods.
        ObjectHandle view = self->view;
        self->view = nullptr;
        Send<SetParentViewMethod>(view, kSelSetParentView, static_cast<ObjectHandle>(nullptr));
        Release(view);
    }
    if (g_active == self) g_active = nullptr;
    // Gives back the menu bar that Init made for the window.
    Release(self->menuBar);
    self->menuBar = nullptr;
    return SendSuper<OperationMethod>(WindowHandlerClass, self, kSelFree);
}

intptr_t WNHD_GetScrollInfo(WindowHandler* self, uint8_t vertical, int32_t* minimum, int32_t* maximum,
                            int32_t* position) {
    // The values go through locals so that a caller can pass null for those it does not want.
    // Without a peer they are 0.
    int32_t a = 0, b = 0, c = 0;
    if (self->peer != nullptr) PeerGetScrollInfo(PeerOf(self), vertical != 0, &a, &b, &c);
    if (minimum != nullptr) *minimum = a;
    if (maximum != nullptr) *maximum = b;
    if (position != nullptr) *position = c;
    return 0;
}
intptr_t WNHD_GetVisibleRect(WindowHandler* self, PortRect* out, ObjectHandle child) {
    if (out == nullptr) return 0;
    // Without a child the question is about the content view.
    const PortRect childRect = ViewRectangle(child != nullptr ? child : self->view);
    if (self->peer == nullptr) {
        *out = childRect;
        return 0;
    }
    // The client area is taken in view coordinates, the same as the child's rectangle, so the two
    // can be intersected. With no overlap the answer is the zero rectangle. Without a peer,
    // handled above, nothing clips and the whole child counts as visible.
    if (!SectPortRect(PeerClientViewRect(PeerOf(self)), childRect, out)) *out = PortRect{0, 0, 0, 0};
    return 0;
}

intptr_t WNHD_Init(WindowHandler* self) {
    SendSuper<OperationMethod>(WindowHandlerClass, self, kSelInit);
    // The window's own menu bar: the frame shows it as the local part of its
    // bar while the window is active. None before the menu classes exist.
    ClassRecord* bars = _GTN_GETCLASSPTR(kClassIdMenuBarView);
    self->menuBar = bars != nullptr ? NewObject(bars) : nullptr;
    // Increasing numbers, not reused until ExitClass starts the count again. Scripts can therefore
    // tell windows apart by id after some have closed.
    self->id = ++g_nextId;
    self->peer = self->view = nullptr;
    self->type = kNewWindowType;
    self->flags = kInitialWindowFlags;
    self->scrollFlags = kInitialScrollFlags;
    self->bufferedDraw = g_app.bufferedDraw != nullptr && g_app.bufferedDraw() ? 1 : 0;
    // By default closing a window disposes of it; SetDisposeOnClose turns that into hiding.
    self->disposeOnClose = 1;
    self->scale = 1;
    self->word = 0;
    self->layer = 0;
    self->redrawDeferral = 0;
    self->origin = PortPoint{0, 0};
    self->iconId = 0;
    self->name = self->leftFooter = self->rightFooter = self->label = nullptr;
    self->rectangle = self->pendingRect = self->pendingScroll = PortRect{0, 0, 0, 0};
    self->scrollPending = self->spare = self->closing = 0;
    // The link a document has. SetType links again when the kind changes.
    self->handler.nextHandler = g_app.application != nullptr ? g_app.application() : nullptr;
    return 0;
}

intptr_t WNHD_MakeRectVisible(WindowHandler* self, const PortRect* rect, uint8_t inset) {
    // 1 means the peer reported success. A null rectangle or no peer gives 0.
    return rect != nullptr && self->peer != nullptr && PeerMakeRectVisible(PeerOf(self), *rect, inset != 0) ? 1 : 0;
}

intptr_t WNHD_MarkReferences(WindowHandler* self) {
    SendSuper<OperationMethod>(WindowHandlerClass, self, kSelMarkReferences);
    // Objects already marked are passed over. The window leads to its view and the view has its
    // parent, so without the test two objects that refer to each other could be marked round and
    // round.
    for (ObjectHandle o : {self->peer, self->view, self->menuBar})
        if (o != nullptr && static_cast<ObjectHeader*>(o)->mark == 0) Send<OperationMethod>(o, kSelMarkReferences);
    return 0;
}

void UnitePending(WindowHandler* self, const PortRect& rect) {
    // Pending areas are kept as one bounding rectangle, not as a list. 0, 0, 10, 10 and 50, 50,
    // 60, 60 become 0, 0, 60, 60, and the space between is painted as well. An empty pending area
    // is replaced and not united, so its zero corner has no part in the result.
    if (EmptyPortRect(rect)) return;
    if (EmptyPortRect(self->pendingRect))
        self->pendingRect = rect;
    else
        UnionPortRect(self->pendingRect, rect, &self->pendingRect);
}

PortRect ToWindow(WindowHandler* self, const PortRect& rect, bool convert) {
    // A request that names a view is in view coordinates and is converted by the peer. One without
    // a view is taken to be in window coordinates already. With no peer there is nothing to
    // convert with and the rectangle stays as it is.
    return convert && self->peer != nullptr ? PeerViewToWindowRect(PeerOf(self), rect) : rect;
}

intptr_t WNHD_InvalidateViewRect(WindowHandler* self, const PortRect* rect, ObjectHandle from) {
    if (self->view == nullptr || rect == nullptr) return 0;
    // An empty rectangle adds nothing and must not cancel a scroll that is waiting. A real one
    // does cancel it: the area to be scrolled is still in pendingRect, so it is united with the
    // new one and both are repainted instead of moved.
    if (EmptyPortRect(*rect) && self->scrollPending != 0) return 0;
    if (!EmptyPortRect(*rect)) self->scrollPending = 0;
    UnitePending(self, ToWindow(self, *rect, from != nullptr));
    // Called even when an empty rectangle added nothing. It paints what had gathered before, if
    // nothing holds it back any more.
    FlushPendingArea(self);
    return 0;
}

intptr_t WNHD_InvalidateViewRects(WindowHandler* self, const PortRect* a, const PortRect* b, ObjectHandle from) {
    if (self->view == nullptr) return 0;
    // Same rules as for a single rectangle, with both treated as one request: one that is not
    // empty is enough to turn a waiting scroll into a repaint. Both are added before the one
    // flush.
    const bool any = (a != nullptr && !EmptyPortRect(*a)) || (b != nullptr && !EmptyPortRect(*b));
    if (!any && self->scrollPending != 0) return 0;
    if (any) self->scrollPending = 0;
    if (a != nullptr) UnitePending(self, ToWindow(self, *a, from != nullptr));
    if (b != nullptr) UnitePending(self, ToWindow(self, *b, from != nullptr));
    FlushPendingArea(self);
    return 0;
}

intptr_t WNHD_ScrollViewRect(WindowHandler* self, const PortRect* rect, const PortPoint* delta, ObjectHandle from) {
    if (rect == nullptr || delta == nullptr) return 0;
    // The pending state has room for one scroll and no further area beside it. If anything is
    // waiting, the scroll becomes a plain redraw of the area, which gives the same picture at more
    // cost.
    if (self->scrollPending != 0 || !EmptyPortRect(self->pendingRect))
        return WNHD_InvalidateViewRect(self, rect, from);
    const PortRect area = ToWindow(self, *rect, from != nullptr);
    // The distance on screen is found by converting the rectangle before and after the move and
    // subtracting, since view and window may differ in scale. If conversion doubled the numbers, a
    // top of 10 moved by 5 would go from 20 to 30, an offset of 10.
    PortRect moved = *rect;
    OffsetPortRect(&moved, delta->h, delta->v);
    const PortRect movedWindow = ToWindow(self, moved, from != nullptr);
    self->pendingRect = area;
    // An offset stored as a rectangle: top holds the vertical distance and left the horizontal
    // one.
    self->pendingScroll = PortRect{int16_t(movedWindow.top - area.top), int16_t(movedWindow.left - area.left), 0, 0};
    self->scrollPending = 1;
    FlushPendingArea(self);
    return 0;
}

intptr_t WNHD_GetMouseLoc(WindowHandler* self, PortPoint* point) {
    // -1 tells the caller that there is no peer to ask and that the point was not filled in.
    if (self->peer == nullptr) return -1;
    return PeerGetMouseLoc(PeerOf(self), point);
}
intptr_t WNHD_RectChanged(WindowHandler* self, ObjectHandle, const PortRect*) {
    // A new size of the view changes how far it can be scrolled, so the bars are worked out again.
    if (self->peer != nullptr) UpdateScrollBars(PeerOf(self), false);
    return 0;
}
intptr_t WNHD_Scroll(WindowHandler* self, uint8_t vertical, int32_t codeAndCount) {
    // The word holds the scroll code in the low byte and the count above it. 769 is 3 * 256 + 1,
    // so code 1 is carried out with count 3.
    if (self->peer != nullptr) PeerScroll(PeerOf(self), vertical != 0, codeAndCount & 0xFF, codeAndCount >> 8);
    return 0;
}
intptr_t WNHD_ScrollInfoChanged(WindowHandler* self) {
    if (self->peer != nullptr) UpdateScrollBars(PeerOf(self), false);
    return 0;
}

intptr_t WNHD_SetActive(WindowHandler* self, uint8_t flag) {
    const bool on = flag != 0;
    if (Flag(self, kWinActive) == on) return 0;
    // A document behind an open dialog can be marked active, but does not become the active
    // window. Worked out before the window goes into its list.
    const bool blocked = WindowKind(self) == kDocumentKind && !g_dialogs.empty();
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(1));
    // The inherited part runs first when turning on and last when turning off, so it surrounds the
    // changes made to the view.
    if (on) SendSuper<HandlerFlagMethod>(WindowHandlerClass, self, kSelSetActive, uint8_t(1));
    SetFlagBit(self, kWinActive, on);
    // A window that may not be active stops here: it is not brought to the front, g_active stays,
    // and its view is not told. The deferral has to be released on this way out too.
    if (!Flag(self, kWinCanBeActive)) {
        Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(0));
        return 0;
    }
    if (on) {
        PutInFront(self);
        if (!blocked) {
            if (g_app.setLocalMenubar != nullptr) g_app.setLocalMenubar(self->menuBar);
            // A document takes over from the previous active window; a palette or dialog becomes
            // active without switching that one off. The previous window's own SetActive clears
            // g_active, so the new value is stored after it. With A active and B coming up,
            // g_active goes from A to null to B.
            ObjectHandle previous = g_active;
            if (WindowKind(self) == kDocumentKind && previous != nullptr && previous != self)
                Send<HandlerFlagMethod>(previous, kSelSetActive, uint8_t(0));
            g_active = self;
        }
    } else if (!blocked && g_active == self) {
        g_active = nullptr;
    }
    if (self->view != nullptr) Send<HandlerFlagMethod>(self->view, kSelSetActive, uint8_t(on ? 1 : 0));
    if (!on) SendSuper<HandlerFlagMethod>(WindowHandlerClass, self, kSelSetActive, uint8_t(0));
    // Flushes in one go what the view and the inherited part asked to have redrawn.
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(0));
    return 0;
}

intptr_t WNHD_Validate(WindowHandler*) { return 0; }

// ---- Properties

bool IsWord(int16_t id, WindowWord w) { return id == int16_t(g_wordIds[w]); }

void RejectModifiers(int16_t modifier, ChunkList* chunk) { RejectModifierAndChunk(modifier, chunk); }

bool BooleanValue() { return EvaluateBoolean(); }

// Leaves the result untouched when no word matches, so callers must test the answer.
bool LookupWord(const WordValue* table, size_t n, const unsigned char* word, uint16_t* out) {
    for (size_t i = 0; i < n; ++i) {
        if (CountedIs(word, table[i].word)) {
            *out = table[i].value;
            return true;
        }
    }
    return false;
}
// The way back from value to word. A value without a word gives an empty text.
const char* WordOf(const WordValue* table, size_t n, uint16_t value) {
    for (size_t i = 0; i < n; ++i)
        if (table[i].value == value) return table[i].word;
    return "";
}

// Horizontal first, in script order, although PortPoint stores the vertical value first. v 20 and
// h 5 read "5,20".
std::string PointText(PortPoint p) { return std::to_string(p.h) + "," + std::to_string(p.v); }

intptr_t WNHD_GetPropertyById(WindowHandler* self, int32_t request, ChunkList* chunk) {
    // The request packs the property and its modifier into one number. A value found goes into
    // ResultRegister and the method answers 0; the error number below says that the word is not
    // known here.
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    // Refuses modifiers and chunks before it stores the result, so a phrase such as a horizontal
    // form of a yes-or-no property is not quietly accepted.
    auto boolean = [&](bool b) {
        RejectModifiers(modifier, chunk);
        SetValueBoolean(&ResultRegister, b, true);
        return intptr_t(0);
    };
    if (IsWord(id, kWActive)) return boolean(Flag(self, kWinActive));
    if (IsWord(id, kWActiveWhenIcon)) return boolean(Flag(self, kWinActiveWhenIcon));
    if (IsWord(id, kWBufferedDraw)) return boolean(self->bufferedDraw != 0);
    if (IsWord(id, kWCanBeActive)) return boolean(Flag(self, kWinCanBeActive));
    if (IsWord(id, kWSizeBox)) return boolean(Flag(self, kWinSizeBox));
    if (IsWord(id, kWTitlebar)) return boolean(Flag(self, kWinTitlebar));
    if (IsWord(id, kWIconified) || IsWord(id, kWMinimized)) return boolean(Flag(self, kWinIconic));
    if (IsWord(id, kWZoomed) || IsWord(id, kWMaximized)) return boolean(Flag(self, kWinZoomed));
    // True just when both bits are set. With 0x04 alone, 0x04 & 0x0C is 0x04 and the answer is
    // false.
    if (IsWord(id, kWScrollbars) || IsWord(id, kWScrollFrame))
        return boolean((self->scrollFlags & 0x0C) == 0x0C);
    if (IsWord(id, kWType)) {
        RejectModifiers(modifier, chunk);
        SetResultText(WordOf(kKindWords, std::size(kKindWords), uint16_t(self->type & kWindowKindMask)));
        return 0;
    }
    // Both words read the style bits. The label is read through the windowtype word that follows.
    if (IsWord(id, kWStyle) || IsWord(id, kWWindowTitle)) {
        RejectModifiers(modifier, chunk);
        SetResultText(WordOf(kStyleWords, std::size(kStyleWords), uint16_t(self->type & kWindowStyleMask)));
        return 0;
    }
    if (IsWord(id, kWWindowType)) {
        RejectModifiers(modifier, chunk);
        unsigned char text[256] = {0};
        Send<GetTextMethod>(self, kSelGetLabel, text);
        SetValueText(&ResultRegister, text, true);
        return 0;
    }
    if (IsWord(id, kWDisplayedTitle)) {
        RejectModifiers(modifier, chunk);
        unsigned char text[256] = {0};
        // Asked of the peer, since it may show something other than the stored label or name.
        // Without a peer the text is empty.
        if (self->peer != nullptr) PeerGetDisplayedTitle(PeerOf(self), text);
        SetValueText(&ResultRegister, text, true);
        return 0;
    }
    if (IsWord(id, kWFrameRect)) {
        RejectModifiers(modifier, chunk);
        PortRect frame{0, 0, 0, 0};
        Send<ViewRectMethod>(self, SelectorOf("GetFrameRect"), &frame);
        SetValueFromRect(&ResultRegister, frame, true);
        return 0;
    }
    if (IsWord(id, kWIcon)) {
        RejectModifiers(modifier, chunk);
        SetValueInteger(&ResultRegister, int32_t(self->iconId), true);
        return 0;
    }
    if (IsWord(id, kWScroll)) {
        if (CountChunkSpecs(chunk) > 0) RaiseScriptError(kErrUnknownChunk);
        // With a direction, the position comes from the scroll information and is a single number.
        // Without one, the answer is the stored origin as a pair.
        if (modifier == int16_t(g_horizontalId) || modifier == int16_t(g_verticalId)) {
            int32_t a = 0, b = 0, position = 0;
            Send<ScrollInfoMethod>(self, kSelGetScrollInfo, uint8_t(modifier == int16_t(g_verticalId) ? 1 : 0), &a, &b,
                                   &position);
            SetValueInteger(&ResultRegister, position, true);
            return 0;
        }
        if (modifier != kNoModifier) RaiseScriptError(kErrBadModifier);
        SetResultText(PointText(self->origin));
        return 0;
    }
    if (IsWord(id, kWScrollbar)) {
        if (CountChunkSpecs(chunk) > 0) RaiseScriptError(kErrUnknownChunk);
        // The direction is required here: one bit holds one bar, and the two bars together are
        // read through the scrollbars word.
        if (modifier != int16_t(g_horizontalId) && modifier != int16_t(g_verticalId))
            RaiseScriptError(kErrHorizontalOrVertical);
        const uint16_t bit = modifier == int16_t(g_horizontalId) ? kScrollHorizontalWhenNeeded : kScrollVerticalWhenNeeded;
        SetValueBoolean(&ResultRegister, (self->scrollFlags & bit) != 0, true);
        return 0;
    }
    if (IsWord(id, kWScale)) {
        RejectModifiers(modifier, chunk);
        SetValueInteger(&ResultRegister, ScriptNumberFromScale(self->scale), true);
        return 0;
    }
    if (IsWord(id, kWView)) {
        RejectModifiers(modifier, chunk);
        unsigned char text[256] = {0};
        if (self->view != nullptr) {
            // The view is described by its model's long name. A view without a model gives its own
            // name if it has a GetName, and otherwise the text stays empty.
            ObjectHandle model = AsView(self->view)->model;
            if (model != nullptr)
                Send<GetLongNameMethod>(model, kSelGetLongName, uint8_t(1), int16_t(0), text);
            else if (_GTN_UNDERSTANDS(self->view, kSelGetName))
                Send<GetTextMethod>(self->view, kSelGetName, text);
        }
        SetValueText(&ResultRegister, text, true);
        return 0;
    }
    // Tried last, so a word handled above takes precedence over a common property of the same
    // name.
    if (GetCommonProperty(self, request, chunk)) return 0;
    return kErrUnknownProperty;
}

intptr_t WNHD_SetPropertyById(WindowHandler* self, int32_t request, ChunkList* chunk) {
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    // The modifiers are checked before the value is evaluated, so a wrong phrase is refused before
    // the script's expression can have effects. The setters are called by message, and overrides
    // see changes made by scripts too.
    auto flag = [&](Selector setter) {
        RejectModifiers(modifier, chunk);
        Send<WindowFlagMethod>(self, setter, uint8_t(BooleanValue() ? 1 : 0));
        return intptr_t(0);
    };
    if (IsWord(id, kWActive)) {
        RejectModifiers(modifier, chunk);
        Send<WindowFlagMethod>(self, kSelActivate, uint8_t(BooleanValue() ? 1 : 0));
        return 0;
    }
    if (IsWord(id, kWActiveWhenIcon)) return flag(SelectorOf("SetActiveWhenIcon"));
    if (IsWord(id, kWBufferedDraw)) return flag(SelectorOf("SetBufferedDraw"));
    if (IsWord(id, kWCanBeActive)) return flag(SelectorOf("SetCanBeActive"));
    if (IsWord(id, kWSizeBox)) return flag(SelectorOf("SetSizeBox"));
    if (IsWord(id, kWTitlebar)) return flag(SelectorOf("SetTitlebar"));
    if (IsWord(id, kWIconified) || IsWord(id, kWMinimized)) return flag(SelectorOf("SetIconic"));
    if (IsWord(id, kWZoomed) || IsWord(id, kWMaximized)) return flag(SelectorOf("SetZoomed"));
    if (IsWord(id, kWScrollbars) || IsWord(id, kWScrollFrame)) {
        RejectModifiers(modifier, chunk);
        // Evaluated before the flags are read. If the expression itself changes the flags, the new
        // mask is built on the result and not on an older copy.
        const bool on = BooleanValue();
        const uint16_t flags = on ? uint16_t(self->scrollFlags | 0x0C) : uint16_t(self->scrollFlags & ~0x0C);
        Send<WindowTypeMethod>(self, SelectorOf("SetScrollFlags"), flags);
        return 0;
    }
    if (IsWord(id, kWType)) {
        RejectModifiers(modifier, chunk);
        unsigned char word[256] = {0};
        EvaluateString(word);
        uint16_t kind = 0;
        // The word is looked up before the window is tested, so an unknown word is reported as
        // such even for an open window.
        if (!LookupWord(kKindWords, std::size(kKindWords), word, &kind)) RaiseScriptError(kErrWindowTypeExpected);
        // The kind of an open window cannot change.
        if (self->peer != nullptr) RaiseScriptError(kErrNotChangeable);
        Send<WindowTypeMethod>(self, kSelSetType, kind);
        return 0;
    }
    if (IsWord(id, kWStyle) || IsWord(id, kWWindowTitle)) {
        RejectModifiers(modifier, chunk);
        unsigned char word[256] = {0};
        EvaluateString(word);
        uint16_t style = 0;
        if (!LookupWord(kStyleWords, std::size(kStyleWords), word, &style)) RaiseScriptError(kErrWindowStyleExpected);
        Send<WindowTypeMethod>(self, kSelSetStyle, style);
        return 0;
    }
    if (IsWord(id, kWWindowType)) {
        RejectModifiers(modifier, chunk);
        unsigned char text[256] = {0};
        EvaluateString(text);
        Send<SetTextMethod>(self, kSelSetLabel, text);
        return 0;
    }
    // The peer's title and the view can be read but not set from a script.
    if (IsWord(id, kWDisplayedTitle) || IsWord(id, kWView)) RaiseScriptError(kErrNotChangeable);
    if (IsWord(id, kWFrameRect)) {
        RejectModifiers(modifier, chunk);
        const PortRect frame = EvaluateRect();
        Send<WindowRectMethod>(self, SelectorOf("SetFrameRect"), &frame);
        return 0;
    }
    if (IsWord(id, kWIcon)) {
        RejectModifiers(modifier, chunk);
        // The value decides the way: a number is taken as an icon id, anything else as an icon
        // name.
        EvaluateExpression();
        int32_t n = 0;
        if (GetValueInteger(&ResultRegister, &n)) {
            Send<intptr_t(uint32_t, intptr_t, ObjectHandle)>(self, SelectorOf("SetIcon"), uint32_t(n), intptr_t(0),
                                                             static_cast<ObjectHandle>(nullptr));
            return 0;
        }
        // A name: one of the icons of the window's stack.
        unsigned char name[256] = {0};
        GetValueString(&ResultRegister, name);
        ObjectHandle stack = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(self, kSelGetStack));
        Resource* icon = name[0] != 0 && IconClass != nullptr ? GetResourceByName(IconClass, name, stack) : nullptr;
        Release(stack);
        if (icon == nullptr) RaiseScriptError(kErrIconNameExpected);
        // SetIcon takes the id from the object when it gets one, so the 0 passed here is not used.
        Send<intptr_t(uint32_t, intptr_t, ObjectHandle)>(self, SelectorOf("SetIcon"), uint32_t(0), intptr_t(0),
                                                         static_cast<ObjectHandle>(icon));
        // SetIcon keeps the id and not this reference, so the one obtained from the lookup is
        // given back here.
        Release(icon);
        return 0;
    }
    if (IsWord(id, kWScroll)) {
        if (CountChunkSpecs(chunk) > 0) RaiseScriptError(kErrUnknownChunk);
        // Starts from the present origin, so a command for one direction leaves the other as it
        // was. The pair form replaces both.
        PortPoint origin = self->origin;
        if (modifier == int16_t(g_horizontalId) || modifier == int16_t(g_verticalId)) {
            const int32_t n = EvaluateInteger();
            if (modifier == int16_t(g_horizontalId))
                origin.h = int16_t(n);
            else
                origin.v = int16_t(n);
        } else {
            if (modifier != kNoModifier) RaiseScriptError(kErrBadModifier);
            origin = EvaluatePoint();
        }
        Send<WindowPointMethod>(self, kSelSetOrigin, &origin);
        return 0;
    }
    if (IsWord(id, kWScrollbar)) {
        if (CountChunkSpecs(chunk) > 0) RaiseScriptError(kErrUnknownChunk);
        if (modifier != int16_t(g_horizontalId) && modifier != int16_t(g_verticalId))
            RaiseScriptError(kErrHorizontalOrVertical);
        const uint16_t bit = modifier == int16_t(g_horizontalId) ? kScrollHorizontalWhenNeeded : kScrollVerticalWhenNeeded;
        // As with both bars above, the value is evaluated before the flags are combined. The other
        // bar's bit stays as it is.
        const bool on = BooleanValue();
        Send<WindowTypeMethod>(self, SelectorOf("SetScrollFlags"),
                               uint16_t(on ? self->scrollFlags | bit : self->scrollFlags & ~bit));
        return 0;
    }
    if (IsWord(id, kWScale)) {
        RejectModifiers(modifier, chunk);
        const int32_t n = EvaluateInteger();
        Send<WindowWordMethod>(self, kSelSetScale, ScaleFromScriptNumber(n));
        return 0;
    }
    if (SetCommonProperty(self, request, chunk)) return 0;
    return kErrUnknownProperty;
}

intptr_t WNHD_InitClass(ClassRecord*) {
    static const unsigned char* names[kWindowWordCount];
    // 32 bytes hold the length and up to 31 letters. Counted does not check the room, so a longer
    // word in the name table needs a larger buffer here.
    static unsigned char storage[kWindowWordCount][32];
    for (int i = 0; i < kWindowWordCount; ++i) {
        Counted(kWindowWordNames[i], storage[i]);
        names[i] = storage[i];
    }
    // The ids come back in the order of the names, which is the order of WindowWord. Until this
    // has run the ids are all 0 and the words cannot be told apart.
    InternPropertyNames(names, g_wordIds, kWindowWordCount, kObjectPropertyKind);
    static unsigned char h[32], v[32];
    Counted("horizontal", h);
    Counted("vertical", v);
    const unsigned char* mods[2] = {h, v};
    uint16_t modIds[2] = {0, 0};
    // The two directions are interned as modifiers, a different kind from the property words, and
    // are compared with the modifier part of a request.
    InternPropertyNames(mods, modIds, 2, kModifierKind);
    g_horizontalId = modIds[0];
    g_verticalId = modIds[1];
    return 0;
}

// Adds nothing to the inherited creation; the fields are set up in Init.
intptr_t WNHD_New(ClassRecord* cls) { return SendSuper<ClassOperationMethod>(WindowHandlerClass, cls, kSelNew); }

intptr_t WNHD_ExitClass(ClassRecord*) {
    // Returns the class to its starting state. The first window made afterwards gets id 1 again.
    g_documents.clear();
    g_palettes.clear();
    g_dialogs.clear();
    g_active = nullptr;
    g_nextId = 0;
    return 0;
}

// Connects the selectors to the functions above. Methods that take a WindowHandler work on one
// window; those that take a ClassRecord work on the lists and are sent to the class. A function
// that is not bound here or in kOverrides cannot be reached by message.
const MethodBinding kNewOperations[] = {
    Bind<&WNHD_Activate>(kSelActivate),
    Bind<&WNHD_UpdateWindowTitle>(kSelUpdateWindowTitle),
    Bind<&WNHD_Close>(kSelClose),
    Bind<&WNHD_CloseRequest>(kSelCloseRequest),
    Bind<&WNHD_StoreFrameRect>(kSelStoreFrameRect),
    Bind<&WNHD_Create>(kSelCreate),
    Bind<&WNHD_FrameRectChanged>(kSelFrameRectChanged),
    Bind<&WNHD_GetFlagOf<kWinActive>>(kSelGetActive),
    Bind<&WNHD_GetFlagOf<kWinActiveWhenIcon>>(SelectorOf("GetActiveWhenIcon")),
    Bind<&WNHD_GetFlagOf<kWinAllowClose>>(SelectorOf("GetAllowClose")),
    Bind<&WNHD_GetFlagOf<kWinAllowIconify>>(SelectorOf("GetAllowIconify")),
    Bind<&WNHD_GetFlagOf<kWinSizeBox>>(SelectorOf("GetSizeBox")),
    Bind<&WNHD_GetFlagOf<kWinAllowZoom>>(SelectorOf("GetAllowZoom")),
    Bind<&WNHD_GetBufferedDraw>(SelectorOf("GetBufferedDraw")),
    Bind<&WNHD_GetFlagOf<kWinCanBeActive>>(SelectorOf("GetCanBeActive")),
    Bind<&WNHD_GetDisposeOnClose>(SelectorOf("GetDisposeOnClose")),
    Bind<&WNHD_GetScrollPending>(SelectorOf("GetScrollPending")),
    Bind<&WNHD_GetDrawRects>(SelectorOf("GetDrawRects")),
    Bind<&WNHD_GetFrameRect>(SelectorOf("GetFrameRect")),
    Bind<&WNHD_GetIcon>(SelectorOf("GetIcon")),
    Bind<&WNHD_GetFlagOf<kWinIconic>>(SelectorOf("GetIconic")),
    Bind<&WNHD_GetID>(kSelGetID),
    Bind<&WNHD_GetLabel>(kSelGetLabel),
    Bind<&WNHD_GetLayer>(SelectorOf("GetLayer")),
    Bind<&WNHD_GetLeftFooter>(SelectorOf("GetLeftFooter")),
    Bind<&WNHD_GetLocation>(kSelGetLocation),
    Bind<&WNHD_GetName>(kSelGetName),
    Bind<&WNHD_GetNumber>(kSelGetNumber),
    Bind<&WNHD_GetOrigin>(SelectorOf("GetOrigin")),
    Bind<&WNHD_GetLongName>(kSelGetLongName),
    Bind<&WNHD_GetRectangle>(kSelGetRectangle),
    Bind<&WNHD_GetFlagOf<kWinExtraOption>>(SelectorOf("GetExtraOption")),
    Bind<&WNHD_GetRightFooter>(SelectorOf("GetRightFooter")),
    Bind<&WNHD_GetScale>(SelectorOf("GetScale")),
    Bind<&WNHD_GetScrollFlags>(SelectorOf("GetScrollFlags")),
    Bind<&WNHD_GetStack>(kSelGetStack),
    Bind<&WNHD_GetPropertyById>(kSelGetPropertyById),
    Bind<&WNHD_GetStyle>(kSelGetStyle),
    Bind<&WNHD_GetType>(kSelGetType),
    Bind<&WNHD_GetFlagOf<kWinTitlebar>>(SelectorOf("GetTitlebar")),
    Bind<&WNHD_GetFlagOf<kWinVisible>>(kSelGetVisible),
    Bind<&WNHD_GetView>(kSelGetView),
    Bind<&WNHD_GetFlagOf<kWinZoomed>>(SelectorOf("GetZoomed")),
    Bind<&WNHD_Iconified>(kSelIconified),
    Bind<&WNHD_Opened>(kSelOpened),
    Bind<&WNHD_Redraw>(kSelRedraw),
    Bind<&WNHD_SetFlagOf<kWinActiveWhenIcon>>(SelectorOf("SetActiveWhenIcon")),
    Bind<&WNHD_SetFlagOf<kWinAllowClose>>(SelectorOf("SetAllowClose")),
    Bind<&WNHD_SetAllowIconify>(SelectorOf("SetAllowIconify")),
    Bind<&WNHD_SetFlagOf<kWinSizeBox>>(SelectorOf("SetSizeBox")),
    Bind<&WNHD_SetAllowZoom>(SelectorOf("SetAllowZoom")),
    Bind<&WNHD_SetBufferedDraw>(SelectorOf("SetBufferedDraw")),
    Bind<&WNHD_SetCanBeActive>(SelectorOf("SetCanBeActive")),
    Bind<&WNHD_SetColorPalette>(SelectorOf("SetColorPalette")),
    Bind<&WNHD_SetDisposeOnClose>(SelectorOf("SetDisposeOnClose")),
    Bind<&WNHD_SetFocus>(SelectorOf("SetFocus")),
    Bind<&WNHD_SetFrameRect>(SelectorOf("SetFrameRect")),
    Bind<&WNHD_SetIcon>(SelectorOf("SetIcon")),
    Bind<&WNHD_SetIconic>(SelectorOf("SetIconic")),
    Bind<&WNHD_SetLabel>(kSelSetLabel),
    Bind<&WNHD_SetLayer>(SelectorOf("SetLayer")),
    Bind<&WNHD_SetLeftFooter>(SelectorOf("SetLeftFooter")),
    Bind<&WNHD_SetLocation>(kSelSetLocation),
    Bind<&WNHD_SetName>(kSelSetName),
    Bind<&WNHD_SetNumber>(kSelSetNumber),
    Bind<&WNHD_SetOrigin>(kSelSetOrigin),
    Bind<&WNHD_SetPropertyById>(kSelSetPropertyById),
    Bind<&WNHD_SetRectangle>(kSelSetRectangle),
    Bind<&WNHD_SetFlagOf<kWinExtraOption>>(SelectorOf("SetExtraOption")),
    Bind<&WNHD_SetRightFooter>(SelectorOf("SetRightFooter")),
    Bind<&WNHD_SetScale>(kSelSetScale),
    Bind<&WNHD_SetScrollFlags>(SelectorOf("SetScrollFlags")),
    Bind<&WNHD_SetStyle>(kSelSetStyle),
    Bind<&WNHD_SetType>(kSelSetType),
    Bind<&WNHD_SetFlagOf<kWinTitlebar>>(SelectorOf("SetTitlebar")),
    Bind<&WNHD_SetView>(kSelSetView),
    Bind<&WNHD_SetVisible>(kSelSetVisible),
    Bind<&WNHD_SetZoomed>(SelectorOf("SetZoomed")),
    Bind<&WNHD_ViewToScreen>(SelectorOf("ViewToScreen")),
    Bind<&WNHD_ViewToWindow>(SelectorOf("ViewToWindow")),
    Bind<&WNHD_Zoomed>(kSelZoomed),
    Bind<&WNHD_CmdClose>(SelectorOf("CmdClose")),
    Bind<&WNHD_CmdMDICascade>(SelectorOf("CmdMDICascade")),
    Bind<&WNHD_CmdMDICloseAll>(SelectorOf("CmdMDICloseAll")),
    Bind<&WNHD_CmdMDIIconArrange>(SelectorOf("CmdMDIIconArrange")),
    Bind<&WNHD_CmdMDITile>(SelectorOf("CmdMDITile")),
    Bind<&WNHD_CloseWindows>(SelectorOf("CloseWindows")),
    Bind<&WNHD_FindWindow>(SelectorOf("FindWindow")),
    Bind<&WNHD_GetActiveWindow>(SelectorOf("GetActiveWindow")),
    Bind<&WNHD_GetObjectByID>(SelectorOf("GetObjectByID")),
    Bind<&WNHD_GetObjectByName>(SelectorOf("GetObjectByName")),
    Bind<&WNHD_GetObjectByNumber>(SelectorOf("GetObjectByNumber")),
    Bind<&WNHD_ForEachPeer>(SelectorOf("ForEachPeer")),
    Bind<&WNHD_SetClassMenubar>(SelectorOf("SetClassMenubar")),
    Bind<&WNHD_SetColorPalettes>(SelectorOf("SetColorPalettes")),
    Bind<&WNHD_SetLargeView>(SelectorOf("SetLargeView")),
    Bind<&WNHD_WindowsCount>(SelectorOf("WindowsCount")),
    Bind<&WNHD_MoveToFullScreen>(SelectorOf("MoveToFullScreen")),
    Bind<&WNHD_RestoreFromFullScreen>(SelectorOf("RestoreFromFullScreen")),
};

// Selectors that already exist further up, such as the container protocol, with the answers a
// window gives to them. A view's request that travels up the tree ends in these.
const MethodBinding kOverrides[] = {
    Bind<&WNHD_DeferRedraw>(kSelDeferRedraw),
    Bind<&WNHD_Free>(kSelFree),
    Bind<&WNHD_GetScrollInfo>(kSelGetScrollInfo),
    Bind<&WNHD_GetVisibleRect>(kSelGetVisibleRect),
    Bind<&WNHD_Init>(kSelInit),
    Bind<&WNHD_MakeRectVisible>(kSelMakeRectVisible),
    Bind<&WNHD_MarkReferences>(kSelMarkReferences),
    Bind<&WNHD_InvalidateViewRect>(kSelInvalidateViewRect),
    Bind<&WNHD_InvalidateViewRects>(kSelInvalidateViewRects),
    Bind<&WNHD_ScrollViewRect>(kSelScrollViewRect),
    Bind<&WNHD_GetMouseLoc>(kSelGetMouseLoc),
    Bind<&WNHD_RectChanged>(kSelRectChanged),
    Bind<&WNHD_Scroll>(kSelScroll),
    Bind<&WNHD_ScrollInfoChanged>(kSelScrollInfoChanged),
    Bind<&WNHD_SetActive>(kSelSetActive),
    Bind<&WNHD_Validate>(kSelValidate),
    Bind<&WNHD_InitClass>(kSelInitClass),
    Bind<&WNHD_ExitClass>(kSelExitClass),
    Bind<&WNHD_New>(kSelNew),
};

}  // namespace

void SetWindowApplication(const WindowApplication* application) {
    // The structure is copied, so later changes to the caller's own have no effect. Null puts back
    // the state with no hooks.
    g_app = application != nullptr ? *application : WindowApplication{};
}
const WindowApplication& WindowApp() { return g_app; }

uint16_t WindowKind(const WindowHandler* self) { return uint16_t(self->type & kWindowKindMask); }

void GetCountedField(Handle field, unsigned char* counted) {
    // The buffer has to hold up to 256 bytes. It is set to an empty text first, so an unset field
    // still gives the caller something valid to read.
    if (counted == nullptr) return;
    counted[0] = 0;
    if (field == nullptr || GetHandleSize(field) == 0) return;
    const auto* bytes = static_cast<const unsigned char*>(HandleData(field));
    std::memcpy(counted, bytes, size_t(bytes[0]) + 1);
}

void SetCountedField(Handle* field, const unsigned char* counted) {
    // The old text is freed before the new one is copied, so the argument must not point into the
    // field's own data. An empty text is stored as null and takes no handle. If the allocation
    // fails, the field reads as empty.
    if (*field != nullptr) FreeHandle(*field);
    *field = nullptr;
    if (counted == nullptr || counted[0] == 0) return;
    *field = AllocHandle(uint32_t(counted[0]) + 1);
    if (*field != nullptr) std::memcpy(HandleData(*field), counted, size_t(counted[0]) + 1);
}

void WindowTitle(const WindowHandler* self, unsigned char* counted) {
    // The buffer is required here: its length byte is read straight after the call. The name
    // counts just when the label is empty.
    GetCountedField(self->label, counted);
    if (counted[0] == 0) GetCountedField(self->name, counted);
}

namespace {
bool g_largeViewOn = false;
// The window the large view shows: the active one, or for a dialog the
// front document window.
WindowHandler* LargeViewTarget() {
    // An active palette is shown itself; a dialog gives way to the front document. The result is
    // null when nothing is active and no document is open, and it is not retained.
    ObjectHandle target = g_active;
    if (target != nullptr && WindowKind(AsWindowHandler(target)) == kDialogKind)
        target = g_documents.empty() ? nullptr : g_documents.front();
    if (target == nullptr && !g_documents.empty()) target = g_documents.front();
    return AsWindowHandler(target);
}
}  // namespace

void SetWindowsLargeView(bool on, bool saveTools) {
    // The state is recorded even when there is no window to show.
    g_largeViewOn = on;
    ToggleLargeView(LargeViewTarget(), on, saveTools);
}
bool WindowsInLargeView() { return g_largeViewOn; }
void WindowsMoveToFullScreen() { MoveToFullScreen(LargeViewTarget()); }
void WindowsRestoreFromFullScreen() { RestoreFromFullScreen(LargeViewTarget()); }

void FlushPendingArea(WindowHandler* self) {
    // What cannot be painted now is left in the pending fields. The next flush without an obstacle
    // takes it: a release of the deferral, SetVisible or a later invalidation.
    if (self->redrawDeferral > 0 || self->peer == nullptr || !Flag(self, kWinVisible)) return;
    if (g_app.lockScreen != nullptr && g_app.lockScreen()) return;
    if (EmptyPortRect(self->pendingRect) && self->scrollPending == 0) return;
    // The area is copied and cleared before painting, and the deferral is raised meanwhile. A
    // request made during the paint therefore gathers as a new area and is neither lost nor
    // painted recursively. It waits for the next flush, since the count is lowered here without
    // one.
    ++self->redrawDeferral;
    const PortRect area = self->pendingRect;
    const PortRect scroll = self->pendingScroll;
    const bool scrolling = self->scrollPending != 0;
    self->pendingRect = self->pendingScroll = PortRect{0, 0, 0, 0};
    self->scrollPending = 0;
    PeerUpdateArea(PeerOf(self), area, scroll, scrolling);
    --self->redrawDeferral;
}

std::vector<ObjectHandle> WindowsInScope(ClassRecord* cls, int16_t scope) {
    // Returns a new list, front-most first within each kind, so callers can go through it while
    // the real lists change. The handles are not retained. A null class accepts windows of all
    // classes.
    std::vector<const std::vector<ObjectHandle>*> lists;
    switch (scope) {
    case kScopeAll: lists = {&g_dialogs, &g_palettes, &g_documents}; break;
    case kScopeDocuments: lists = {&g_documents}; break;
    case kScopePalettes: lists = {&g_palettes}; break;
    case kScopeDialogs: lists = {&g_dialogs}; break;
    default: lists = {&g_dialogs, &g_documents}; break;   // each document once
    }
    std::vector<ObjectHandle> found;
    for (const auto* list : lists)
        for (ObjectHandle h : *list)
            if (cls == nullptr || _GTN_ISCLASS(h, cls)) found.push_back(h);
    return found;
}

ObjectHandle FindWindowById(ClassRecord* cls, uint32_t id, int16_t scope) {
    for (ObjectHandle h : WindowsInScope(cls, scope)) {
        if (AsWindowHandler(h)->id == id) {
            // Retained for the caller, as in the other two searches; null means not found and
            // needs no Release.
            Retain(h);
            return h;
        }
    }
    return nullptr;
}

ObjectHandle FindWindowByName(ClassRecord* cls, const unsigned char* name, int16_t scope) {
    if (name == nullptr) return nullptr;
    for (ObjectHandle h : WindowsInScope(cls, scope)) {
        unsigned char own[256] = {0};
        // The name is asked for by message and so respects overrides. With several windows of the
        // same name, the first in scope order wins.
        Send<GetTextMethod>(h, kSelGetName, own);
        if (EqualPStringsByMode(own, name, 0)) {
            Retain(h);
            return h;
        }
    }
    return nullptr;
}

ObjectHandle FindWindowByNumber(ClassRecord* cls, int32_t n, int16_t scope) {
    const auto found = WindowsInScope(cls, scope);
    // Numbers start at 0 and run through the kinds in the order of the scope. One that is out of
    // range gives null.
    if (n < 0 || n >= int32_t(found.size())) return nullptr;
    Retain(found[size_t(n)]);
    return found[size_t(n)];
}

int32_t CountWindows(ClassRecord* cls, int16_t scope) { return int32_t(WindowsInScope(cls, scope).size()); }

ObjectHandle GetActiveWindowHandler() {
    Retain(g_active);
    return g_active;
}

bool DialogWindowExists() { return !g_dialogs.empty(); }

void CloseWindows(int16_t scope) {
    std::vector<std::vector<ObjectHandle>*> lists;
    // Scope 2 takes the documents along with the palettes, unlike a search for palettes in
    // WindowsInScope. The lists are used directly and not as copies, because they shrink as the
    // windows close.
    switch (scope) {
    case 0: lists = {&g_dialogs, &g_palettes, &g_documents}; break;
    case 1: lists = {&g_documents}; break;
    case 2: lists = {&g_palettes, &g_documents}; break;
    default: lists = {&g_dialogs, &g_documents}; break;
    }
    for (auto* list : lists) {
        while (!list->empty()) {
            ObjectHandle front = list->front();
            // Closes without asking, so CloseRequest is not sent. The front is fetched anew each
            // time, since closing one window may bring down others. A window that is only hidden
            // by Close stays in front, and without the test below the loop would not end.
            Send<WindowCloseMethod>(front, kSelClose, uint8_t(0));
            // A window that stays in its list ends the walk of that list.
            if (!list->empty() && list->front() == front) break;
        }
    }
}

int16_t WindowPropertyId(const char* word) {
    // The comparison is exact, so the word has to be in lower case. Before InitClass has run, a
    // known word gives 0.
    for (int i = 0; i < kWindowWordCount; ++i)
        if (std::strcmp(kWindowWordNames[i], word) == 0) return int16_t(g_wordIds[i]);
    return -1;
}

int16_t ScaleFromScriptNumber(int32_t n) {
    // Turns a script's step into a factor: 0 to 4 give 1, 2, 4, 8 and 16, and 5 or more gives 32.
    // The sign is carried over, so -3 becomes -8.
    const int32_t magnitude = n < 0 ? -n : n;
    const int16_t scale = magnitude <= 4 ? int16_t(1 << magnitude) : int16_t(32);
    return n < 0 ? int16_t(-scale) : scale;
}

int32_t ScriptNumberFromScale(int16_t scale) {
    // The way back from factor to step: -8 gives -3. 1 and factors outside the table give 0. Steps
    // beyond 5 do not survive the round trip: 7 becomes 32 and comes back as 5.
    const int32_t magnitude = scale < 0 ? -scale : scale;
    int32_t n = 0;
    switch (magnitude) {
    case 2: n = 1; break;
    case 4: n = 2; break;
    case 8: n = 3; break;
    case 16: n = 4; break;
    case 32: n = 5; break;
    default: n = 0; break;
    }
    return scale < 0 ? -n : n;
}

// Ties the tables, the instance size and the class initialiser to WindowHandlerClass, which is
// null until the class has been registered.
const ClassRegistration kWindowHandlerRegistration = {
    &WindowHandlerClass, kCommandHandlerClassDataSize, sizeof(WindowHandler), kNewOperations, kOverrides,
    &WNHD_InitClass, nullptr,
};
