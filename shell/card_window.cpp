// CardWindow (CWin): the shown stack, the caption, the window script
// messages, closing with the save of the shown card, and the card-window
// properties.
#include "shell/card_window.h"

#include <string>
#include <vector>

#include "objects/card_object.h"
#include "objects/class_registration.h"
#include "objects/object_messages.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "objects/property_errors.h"
#include "objects/stack_object.h"
#include "script/object_path.h"
#include "script/reference_resolution.h"
#include "script/scanner.h"
#include "shell/card_navigation.h"
#include "shell/card_view.h"
#include "shell/window_peer.h"
#include "stackdb/keva.h"

// Keeps a window tied to the card view it shows: it follows that card's stack and the application
// as a dependent, and turns what happens to the window into script messages for the shown card.
// CWin_SetView is where the window takes up a stack, and CWin_Update is where later changes to the
// stack, the tools and the screen lock arrive. Title and size changes made under a screen lock are
// marked pending and done by ScreenUnlocked. The method tables near the end bind the functions to
// selectors, so much of the traffic between them goes through Send rather than direct calls.
ClassRecord* CardWindowClass = nullptr;

namespace {

ObjectHandle g_currentCardWindow = nullptr;   // not retained; a closing window clears it
// Not retained either. It is cleared when the dialog is deactivated, closed or freed, and while it
// is set ActiveCardWindow prefers it to the current card window.
ObjectHandle g_currentDialogWindow = nullptr;
bool g_longWindowTitles = false;
// True for the length of CWin_SetStyle, so that hiding and showing the window again for a new
// style sends no activate, deactivate, minimize, maximize or restore message to scripts.
bool g_restyling = false;

// The order must match kCardWindowWords, because the same index picks the word here and its
// interned id in g_cardWordIds.
enum CardWindowWord : int { kCVisible, kCGlobalMenubar, kCLocalMenubar, kCActiveInDialog, kCardWindowWordCount };
const char* const kCardWindowWords[kCardWindowWordCount] = {
    "visible", "globalmenubarvisible", "localmenubarvisible", "activeindialog"};
// Filled by CWin_InitClass; the property getter and setter compare against these ids, so they
// depend on the class having been initialised.
uint16_t g_cardWordIds[kCardWindowWordCount] = {};

WindowHandler* Base(CardWindow* self) { return &self->window; }

ObjectHandle ViewOf(CardWindow* self) { return self->window.view; }

ObjectHandle ShownCard(CardWindow* self) {
    ObjectHandle view = ViewOf(self);
    return view != nullptr ? AsView(view)->model : nullptr;
}

// The test for CardViewClass being null covers the time before that class is registered. Callers
// use this check before sending selectors meant for card views, since a window may hold another
// kind of view or none.
bool IsCardViewObject(ObjectHandle view) {
    return view != nullptr && CardViewClass != nullptr && _GTN_ISCLASS(view, CardViewClass);
}

// Writes a length byte followed by the text, so the buffer needs up to 256 bytes. Longer text is
// cut: 300 characters are stored as length 255 and the first 255 bytes.
void Counted(const std::string& text, unsigned char* counted) {
    const size_t n = std::min<size_t>(text.size(), 255);
    counted[0] = uint8_t(n);
    std::memcpy(counted + 1, text.data(), n);
}

// An application that supplies no lockScreen hook counts as unlocked.
bool LockScreen() { return WindowApp().lockScreen != nullptr && WindowApp().lockScreen(); }

// While it lasts, the paints of an active window may play a pending visual
// effect (a card change, an unlock of the screen).
class EffectWindowScope {
public:
    explicit EffectWindowScope(CardWindow* window) {
        auto* peer = static_cast<WindowPeer*>(window->window.peer);
        // Without a peer, or with an inactive window, peer_ stays null and the destructor has
        // nothing to undo.
        if (peer == nullptr || (window->window.flags & kWinActive) == 0) return;
        peer_ = peer;
        // Retained because the destructor still writes to the peer, and the work done inside the
        // scope could make the window let go of it.
        Retain(peer_);
        // The earlier value is kept rather than assumed to be 0, so a scope opened inside another
        // one puts back 1 and leaves the outer scope in force.
        before_ = peer->effectWindow;
        peer->effectWindow = 1;
    }
    ~EffectWindowScope() {
        if (peer_ == nullptr) return;
        peer_->effectWindow = before_;
        Release(peer_);
    }
    EffectWindowScope(const EffectWindowScope&) = delete;
    EffectWindowScope& operator=(const EffectWindowScope&) = delete;

private:
    WindowPeer* peer_ = nullptr;
    uint8_t before_ = 0;
};

// Ends the window's tie to its stack. The dependent is removed while the window's reference still
// holds the stack, and the field is cleared before the release so that code run by the release
// finds no stale pointer.
void ReleaseStack(CardWindow* self) {
    if (self->stack == nullptr) return;
    Send<DependentMethod>(self->stack, kSelRemoveDependent, self);
    ObjectHandle stack = self->stack;
    self->stack = nullptr;
    Release(stack);
}

// ---- New operations

intptr_t CWin_GetActiveWindow(ClassRecord*) { return reinterpret_cast<intptr_t>(ActiveCardWindow()); }

intptr_t CWin_AdjustSize(CardWindow* self, ObjectHandle) {
    ObjectHandle view = ViewOf(self);
    if (view == nullptr) return 0;
    const PortRect viewRect = ViewRectangle(view);
    PortRect content = self->window.rectangle;
    // Only width and height are compared, since the view and the window rectangle have different
    // origins. A view of 0 to 512 matches a window of 100 to 612.
    const bool same = viewRect.right - viewRect.left == content.right - content.left &&
                      viewRect.bottom - viewRect.top == content.bottom - content.top;
    const bool bars = self->window.peer != nullptr && PeerScrollBarsShown(AsPeer(self->window.peer)) != 0;
    // Equal sizes alone are not enough to skip the work: visible scroll bars or a fit postponed by
    // a screen lock still need CWin_RectChanged to run.
    if (self->resizePending == 0 && same && !bars) return 0;
    Send<RectChangedMethod>(self, kSelRectChanged, view, &viewRect);
    return 0;
}

intptr_t CWin_GetActiveInDialog(CardWindow* self) { return self->activeInDialog; }
intptr_t CWin_GetCapture(CardWindow* self) { return self->capture; }
intptr_t CWin_GetEditTool(CardWindow* self) { return self->editTool; }
intptr_t CWin_GetEditBkGnd(CardWindow* self) { return self->editBackground; }
intptr_t CWin_GetGlobalMenubarVisible(CardWindow* self) { return self->globalMenubarVisible; }
// The window's own menu bar view shows or hides.
intptr_t CWin_GetLocalMenubarVisible(CardWindow* self) {
    ObjectHandle bar = self->window.menuBar;
    return bar != nullptr && _GTN_UNDERSTANDS(bar, kSelGetVisible) && Send<intptr_t()>(bar, kSelGetVisible) != 0 ? 1
                                                                                                             : 0;
}
intptr_t CWin_SetActiveInDialog(CardWindow* self, uint8_t f) {
    self->activeInDialog = f != 0 ? 1 : 0;
    return 0;
}
// The flag is stored even without a peer; with one, the peer is told at once to take or give up
// the mouse.
intptr_t CWin_SetCapture(CardWindow* self, uint8_t f) {
    self->capture = f != 0 ? 1 : 0;
    if (self->window.peer != nullptr) PeerCaptureMouse(AsPeer(self->window.peer), f != 0);
    return 0;
}
intptr_t CWin_SetGlobalMenubarVisible(CardWindow* self, uint8_t f) {
    self->globalMenubarVisible = f != 0 ? 1 : 0;
    return 0;
}
// The state lives in the menu bar view, not in this window, so without a bar that understands
// SetVisible the call has no effect and the getter goes on answering 0.
intptr_t CWin_SetLocalMenubarVisible(CardWindow* self, uint8_t flag) {
    ObjectHandle bar = self->window.menuBar;
    if (bar != nullptr && _GTN_UNDERSTANDS(bar, kSelSetVisible))
        Send<intptr_t(uint8_t)>(bar, kSelSetVisible, uint8_t(flag != 0 ? 1 : 0));
    return 0;
}
// Performs the command or answers a query about it. In a query the answer equals the scale asked
// about when the window has that scale, and is one less otherwise: asked about 2 while at 1, it
// answers 1, which the caller sees as no match.
intptr_t CWin_CmdScale(CardWindow* self, uint16_t mode, uint32_t scale, int32_t* answer) {
    if (mode == kCommandPerform) {
        Send<WindowWordMethod>(self, kSelSetScale, int16_t(scale));
    } else if (answer != nullptr) {
        *answer = self->window.scale == int16_t(scale) ? int32_t(scale) : int32_t(scale) - 1;
    }
    return 1;
}
// The first hold stops palette realisation on the frame, the last release
// lets it go on (realising the palette there again).
intptr_t CWin_HoldPaletteRealize(CardWindow* self, uint8_t on) {
    // The lock changes only when the count leaves or reaches zero. Two holds and two releases run
    // 0, 1, 2, 1, 0: the first call locks and the fourth unlocks. A release at 0 is ignored, and
    // the count stops at INT16_MAX instead of overflowing.
    const int16_t before = self->paletteHold;
    if (on != 0 && self->paletteHold < INT16_MAX) ++self->paletteHold;
    if (on == 0 && self->paletteHold > 0) --self->paletteHold;
    if (before == 0 && self->paletteHold > 0) SetPaletteRealizeLock(true);
    if (before > 0 && self->paletteHold == 0) SetPaletteRealizeLock(false);
    return 0;
}
intptr_t CWin_IsPaletteRealizeHeld(CardWindow* self) { return self->paletteHold > 0 ? 1 : 0; }
intptr_t CWin_GetLongWindowTitles(ClassRecord*) { return g_longWindowTitles ? 1 : 0; }
intptr_t CWin_SetLongWindowTitles(ClassRecord*, uint8_t on) {
    SetLongWindowTitles(on != 0);
    return 0;
}
intptr_t CWin_GetWindowOfStack(ClassRecord*, int16_t scope, ObjectHandle stack, int32_t n) {
    return reinterpret_cast<intptr_t>(WindowOfStack(scope, stack, n));
}
intptr_t CWin_StackInWindow(ClassRecord*, ObjectHandle stack) { return StackInWindow(stack) ? 1 : 0; }

// ---- Overrides

// The first non-empty of: the window's label, the card's label, the
// stack's label, the window's own name, the stack's name (or path).
intptr_t CWin_UpdateWindowTitle(CardWindow* self) {
    ObjectHandle card = ShownCard(self);
    if (ViewOf(self) == nullptr || self->stack == nullptr) return 0;
    // Under a screen lock the caption is left alone and marked as owed; ScreenUnlocked calls this
    // method again when titlePending is set.
    if (LockScreen()) {
        self->titlePending = 1;
        return 0;
    }
    self->titlePending = 0;
    // These are counted strings, so title[0] is the length and a zero there means the source had
    // nothing and the next one is tried.
    unsigned char title[256] = {0};
    GetCountedField(self->window.label, title);
    if (title[0] == 0 && card != nullptr) Send<GetTextMethod>(card, kSelGetLabel, title);
    if (title[0] == 0) Send<GetTextMethod>(self->stack, kSelGetLabel, title);
    if (title[0] == 0) GetCountedField(self->window.name, title);
    if (title[0] == 0) {
        if (g_longWindowTitles)
            Send<GetPathMethod>(self->stack, kSelGetPath, title, uint8_t(0));
        else
            Send<GetTextMethod>(self->stack, kSelGetName, title);
    }
    if (self->window.peer != nullptr) PeerSetTitle(AsPeer(self->window.peer), title);
    return 0;
}

// Answers 1 to keep the window open and 0 to let it close. A forced request skips the script's say
// and ignores a failed save, but a view that refuses to drop its selection still stops it.
intptr_t CWin_CloseRequest(CardWindow* self, uint8_t forced) {
    // A true result from the closewindow message counts as a veto, and it comes first so that a
    // vetoed close leaves the selection and the cached card untouched.
    if (forced == 0 && SendWindowMessage(self, "closewindow")) return 1;
    ObjectHandle view = ViewOf(self);
    if (IsCardViewObject(view) &&
        Send<SetSelectedObjectMethod>(view, kSelSetSelectedObject, static_cast<ObjectHandle>(nullptr), uint8_t(0),
                                      uint8_t(0)) == 0)
        return 1;
    ObjectHandle card = ShownCard(self);
    // Taking the card out of the cache is what saves it here. The call stands before the test of
    // forced, so a forced close attempts the save as well and merely disregards its failure.
    if (card != nullptr && !_GTN_CACHEREMOVECARD(card, true) && forced == 0) {
        // "An error occurred while attempting to save stack changes..."
        const int answer = WindowApp().saveFailedDialog != nullptr ? WindowApp().saveFailedDialog() : 1;
        // A nonzero answer keeps the window open. With no dialog hook the answer is 1, so unsaved
        // changes are not dropped without someone having agreed to it.
        return answer != 0 ? 1 : 0;
    }
    return 0;
}

intptr_t CWin_Close(CardWindow* self, uint8_t ask) {
    // Closing can set off further calls to this method; the flag makes such a nested call return
    // without doing anything.
    if (self->window.closing != 0) return 0;
    if (ask != 0 && Send<CloseRequestMethod>(self, kSelCloseRequest, uint8_t(0)) != 0) return 0;
    // Holds the window through the inherited close, which may drop other references to it; the
    // fields below are still read and written afterwards.
    Retain(self);
    // Also read by CWin_SetActive, which sends no deactivatewindow message while the window is
    // closing.
    self->window.closing = 1;
    if (self->stack != nullptr) {
        // Looks for another card window on the same stack. The stack's cards leave the cache only
        // when this is the last such window, because another one would still be using them.
        ObjectHandle other = nullptr;
        for (ObjectHandle h : WindowsInScope(CardWindowClass, kScopeAll))
            if (h != self && AsCardWindow(h)->stack == self->stack) other = h;
        if (other == nullptr) _GTN_CACHEREMOVESTACKCARDS(self->stack);
    }
    if (self->window.peer != nullptr) ReleaseLargeView(static_cast<WindowPeer*>(self->window.peer));
    ObjectHandle view = ViewOf(self);
    if (IsCardViewObject(view)) Send<OperationMethod>(view, kSelCloseSubObjects);
    // Passes 0 for ask, because the question has already been settled above.
    SendSuper<WindowCloseMethod>(CardWindowClass, self, kSelClose, uint8_t(0));
    // The globals hold no reference, so they must be cleared before the release below, which may
    // free the window.
    if (g_currentCardWindow == self) g_currentCardWindow = nullptr;
    if (g_currentDialogWindow == self) g_currentDialogWindow = nullptr;
    self->window.closing = 0;
    Release(self);
    return 0;
}

intptr_t CWin_StoreFrameRect(CardWindow* self, const PortRect* rect) {
    if (rect == nullptr || EqualPortRects(*rect, self->window.rectangle)) return 0;
    // A copy taken before the inherited method stores the new rectangle; without it there would be
    // nothing left to compare against.
    const PortRect old = self->window.rectangle;
    SendSuper<WindowRectMethod>(CardWindowClass, self, kSelStoreFrameRect, rect);
    // Size and position are judged separately. Dragging the left edge from 10 to 20 with the right
    // edge fixed changes both the width and the left side, so sizewindow and then movewindow are
    // sent; shifting both edges by 10 sends just movewindow.
    const bool sized = rect->right - rect->left != old.right - old.left || rect->bottom - rect->top != old.bottom - old.top;
    const bool moved = rect->top != old.top || rect->left != old.left;
    if (sized) SendWindowMessage(self, "sizewindow");
    if (moved) SendWindowMessage(self, "movewindow");
    return 0;
}

intptr_t CWin_Free(CardWindow* self) {
    ObjectHandle app = WindowApp().application != nullptr ? WindowApp().application() : nullptr;
    // Undoes the registration made in CWin_Init. The application must not keep a dependent whose
    // memory is about to go.
    if (app != nullptr) Send<DependentMethod>(app, kSelRemoveDependent, self);
    ReleaseStack(self);
    // Repeated from CWin_Close for a window that is freed without having been closed.
    if (g_currentCardWindow == self) g_currentCardWindow = nullptr;
    if (g_currentDialogWindow == self) g_currentDialogWindow = nullptr;
    return SendSuper<OperationMethod>(CardWindowClass, self, kSelFree);
}

// A window without a name of its own answers with its stack's name, and with an empty string if it
// has no stack either.
intptr_t CWin_GetName(CardWindow* self, unsigned char* out) {
    if (out == nullptr) return 0;
    GetCountedField(self->window.name, out);
    if (out[0] == 0 && self->stack != nullptr) Send<GetTextMethod>(self->stack, kSelGetName, out);
    return 0;
}

intptr_t CWin_GetLongName(CardWindow* self, uint8_t longFlag, int16_t form, unsigned char* out) {
    SendSuper<GetLongNameMethod>(CardWindowClass, self, kSelGetLongName, longFlag, form, out);
    const uint16_t kind = WindowKind(Base(self));
    if (out == nullptr || kind == kDocumentKind) return 0;
    const std::string prefix = kind == kPaletteKind ? "palette " : "dialog ";
    // The right-hand side copies the old text into a string first, which is why the same buffer
    // can be both source and target. A 250-character name with the 8 characters of "palette "
    // makes 258 and is cut to 255.
    Counted(prefix + std::string(reinterpret_cast<const char*>(out + 1), out[0]), out);
    return 0;
}

// The caller receives its own reference and has to release it.
intptr_t CWin_GetStack(CardWindow* self) {
    Retain(self->stack);
    return reinterpret_cast<intptr_t>(self->stack);
}

intptr_t CWin_Iconified(CardWindow* self, uint8_t flag) {
    SendSuper<WindowFlagMethod>(CardWindowClass, self, kSelIconified, flag);
    // Sent after the inherited method, so a script handling the message finds the window already
    // in its new state.
    if (!g_restyling) SendWindowMessage(self, flag != 0 ? "minimizewindow" : "restorewindow");
    return 0;
}

intptr_t CWin_Zoomed(CardWindow* self, uint8_t flag) {
    SendSuper<WindowFlagMethod>(CardWindowClass, self, kSelZoomed, flag);
    if (!g_restyling) SendWindowMessage(self, flag != 0 ? "maximizewindow" : "restorewindow");
    return 0;
}

// The inherited initialisation runs first, then the fields of this class are set. Tool and
// background mode start from the application's current values, with 0 standing in when a hook is
// absent.
intptr_t CWin_Init(CardWindow* self) {
    SendSuper<OperationMethod>(CardWindowClass, self, kSelInit);
    const CardViewApplication* app = GetCardViewApplication();
    self->editTool = app != nullptr && app->editTool != nullptr ? app->editTool() : 0;
    self->editBackground = app != nullptr && app->editBackground != nullptr && app->editBackground() ? 1 : 0;
    self->globalMenubarVisible = 1;
    self->capture = self->resizePending = self->titlePending = 0;
    self->opened = 0;   // set once the window has opened
    self->stack = nullptr;
    self->paletteHold = 0;
    self->activeInDialog = 0;
    // The window follows the application's tools as its dependent.
    ObjectHandle application = WindowApp().application != nullptr ? WindowApp().application() : nullptr;
    if (application != nullptr) Send<DependentMethod>(application, kSelAddDependent, self);
    return 0;
}

// A batch of changes: the application's edit tool and background-editing
// changes of one batch are applied together (a document window redraws its
// card view once); the other changes go on to the window handler.
intptr_t CWin_ChangedList(CardWindow* self, ObjectHandle sender, HeldChange* changes, int32_t count) {
    ObjectHandle app = WindowApp().application != nullptr ? WindowApp().application() : nullptr;
    // Indexes into the batch, with -1 for not found. Unless both changes are present, the whole
    // batch goes to the inherited method unaltered.
    int32_t tool = -1, background = -1;
    if (sender != nullptr && sender == app && changes != nullptr)
        for (int32_t i = 0; i < count; ++i) {
            if (changes[i].selector == kSelSetEditTool) tool = i;
            if (changes[i].selector == kSelSetEditBkGnd) background = i;
        }
    if (tool < 0 || background < 0)
        return SendSuper<ChangedListMethod>(CardWindowClass, self, kSelChangedList, sender, changes, count);
    // What remains once the pair is taken out. With the tool at 0, another change at 1 and the
    // background at 2, only the change at 1 is passed on.
    std::vector<HeldChange> rest;
    for (int32_t i = 0; i < count; ++i)
        if (i != tool && i != background) rest.push_back(changes[i]);
    // In a palette or dialog the pair is dropped here without effect, in keeping with ToolChanged,
    // which ignores such windows.
    if (WindowKind(Base(self)) == kDocumentKind) {
        // Both fields are set before the view hears of either change, so a view that asks its
        // window during the first message already sees the final state.
        self->editTool = int16_t(changes[tool].value);
        self->editBackground = changes[background].value != 0 ? 1 : 0;
        CWin_UpdateWindowTitle(self);
        ObjectHandle view = ViewOf(self);
        if (IsCardViewObject(view)) {
            Send<ChangedEditModeMethod>(view, kSelChangedEditMode, kSelSetEditTool, changes[tool].value);
            Send<ChangedEditModeMethod>(view, kSelChangedEditMode, kSelSetEditBkGnd, changes[background].value);
            Send<OperationMethod>(view, kSelSelfRedraw);
        }
    }
    if (rest.empty()) return 0;
    return SendSuper<ChangedListMethod>(CardWindowClass, self, kSelChangedList, sender, rest.data(), int32_t(rest.size()));
}

// A nonzero flag reports that the window has opened, and zero that it is going away. Setting
// opened before sending openwindow also lets CWin_SetActive send activatewindow from then on.
intptr_t CWin_Opened(CardWindow* self, uint8_t flag) {
    if (flag != 0) {
        self->opened = 1;
        SendWindowMessage(self, "openwindow");
        return 0;
    }
    ObjectHandle view = ViewOf(self);
    if (!IsCardViewObject(view)) return 0;
    ObjectHandle current = GetCurrentCardView();
    const bool isCurrent = current == view;
    // GetCurrentCardView hands back a reference. Only the result of the comparison is needed, so
    // it is released right away.
    Release(current);
    // A palette closes its card the way it leaves a card for none; the
    // active window closes the current card; any other closes its own.
    if (WindowKind(Base(self)) == kPaletteKind)
        GoToCardInWindow(nullptr, kOpenCloseOld | kOpenNewWindow, self);
    else if (isCurrent)
        SetCurrentCardView(nullptr, kOpenCloseOld);
    else
        Send<CardCloseMethod>(view, kSelClose, static_cast<ObjectHandle>(nullptr));
    return 0;
}

intptr_t CWin_RestoreFocus(CardWindow* self) {
    if (self->window.peer != nullptr) Send<OperationMethod>(self->window.peer, kSelRestoreFocus);
    return 0;
}

intptr_t CWin_SetActive(CardWindow* self, uint8_t flag) {
    const bool on = flag != 0;
    // A repeated call with the state the window already has sends no messages and leaves the
    // globals alone.
    if (((self->window.flags & kWinActive) != 0) == on) return 0;
    const uint16_t kind = WindowKind(Base(self));
    // The window activated decides whether palettes are realised.
    if (on && kind != kDialogKind && PaletteRealizeHeld() != (self->paletteHold > 0))
        SetPaletteRealizeLock(self->paletteHold > 0);
    // While a dialog window exists, an activated document is recorded as the current card window
    // and passed to the inherited method, but it does not become the current card view and its
    // scripts get no activate or deactivate message.
    if (kind == kDocumentKind && DialogWindowExists()) {
        if (on) g_currentCardWindow = self;
        SendSuper<HandlerFlagMethod>(CardWindowClass, self, kSelSetActive, flag);
        return 0;
    }
    if (on) {
        // Recorded before the inherited method and the scripts run, so that code asking for the
        // active window during activation gets this one. A palette shares the card window's slot.
        if (kind == kDialogKind)
            g_currentDialogWindow = self;
        else
            g_currentCardWindow = self;
        if (kind != kDialogKind && WindowApp().cardWindowActivated != nullptr) WindowApp().cardWindowActivated();
    }
    SendSuper<HandlerFlagMethod>(CardWindowClass, self, kSelSetActive, flag);
    ObjectHandle view = ViewOf(self);
    if (on && IsCardViewObject(view) && ShownCard(self) != nullptr) {
        // A palette can be active without its card becoming the current card, so the current card
        // view stays with the window that had it.
        if (kind != kPaletteKind) SetCurrentCardView(view, kOpenRecordHistory);
        // A window being made sends it only once it has opened.
        if (self->opened != 0 && !g_restyling) SendWindowMessage(self, "activatewindow");
    } else if (!on) {
        // The dialog slot is given up on deactivation but the card window slot is not, so
        // CurrentCardWindow goes on answering the last one activated.
        if (g_currentDialogWindow == self) g_currentDialogWindow = nullptr;
        if (self->window.closing == 0 && !g_restyling && ShownCard(self) != nullptr)
            SendWindowMessage(self, "deactivatewindow");
    }
    return 0;
}

intptr_t CWin_SetLabel(CardWindow* self, const unsigned char* text) {
    const intptr_t changed = SendSuper<SetTextMethod>(CardWindowClass, self, kSelSetLabel, text);
    // The label comes first among the caption's sources, so setting or clearing it can change the
    // title.
    CWin_UpdateWindowTitle(self);
    return changed;
}

intptr_t CWin_SetName(CardWindow* self, const unsigned char* text) {
    const intptr_t changed = SendSuper<SetTextMethod>(CardWindowClass, self, kSelSetName, text);
    CWin_UpdateWindowTitle(self);
    return changed;
}

bool IsCardWord(int16_t id, CardWindowWord w) { return id == int16_t(g_cardWordIds[w]); }

intptr_t CWin_GetPropertyById(CardWindow* self, int32_t request, ChunkList* chunk) {
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    // The answer goes into ResultRegister rather than the return value. These properties are plain
    // booleans, so a modifier or chunk is rejected before the value is stored.
    auto boolean = [&](bool b) {
        RejectModifierAndChunk(modifier, chunk);
        SetValueBoolean(&ResultRegister, b, true);
        return intptr_t(0);
    };
    if (IsCardWord(id, kCVisible)) return boolean((self->window.flags & kWinVisible) != 0);
    if (IsCardWord(id, kCGlobalMenubar)) return boolean(self->globalMenubarVisible != 0);
    if (IsCardWord(id, kCLocalMenubar)) return boolean(CWin_GetLocalMenubarVisible(self) != 0);
    if (IsCardWord(id, kCActiveInDialog)) return boolean(self->activeInDialog != 0);
    return SendSuper<PropertyByIdMethod>(CardWindowClass, self, kSelGetPropertyById, request, chunk);
}

intptr_t CWin_SetPropertyById(CardWindow* self, int32_t request, ChunkList* chunk) {
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    if (IsCardWord(id, kCVisible)) {
        RejectModifierAndChunk(modifier, chunk);
        // The value is read from the script after the modifier check, and once only, because
        // evaluating moves the scanner on.
        const bool on = EvaluateBoolean();
        if (!on && WindowKind(Base(self)) == kDialogKind) RaiseScriptError(kErrCantHideDialog);
        Send<WindowFlagMethod>(self, kSelSetVisible, uint8_t(on ? 1 : 0));
        return 0;
    }
    if (IsCardWord(id, kCGlobalMenubar)) {
        RejectModifierAndChunk(modifier, chunk);
        CWin_SetGlobalMenubarVisible(self, EvaluateBoolean() ? 1 : 0);
        return 0;
    }
    if (IsCardWord(id, kCLocalMenubar)) {
        RejectModifierAndChunk(modifier, chunk);
        CWin_SetLocalMenubarVisible(self, EvaluateBoolean() ? 1 : 0);
        return 0;
    }
    if (IsCardWord(id, kCActiveInDialog)) {
        RejectModifierAndChunk(modifier, chunk);
        CWin_SetActiveInDialog(self, EvaluateBoolean() ? 1 : 0);
        return 0;
    }
    if (id == WindowPropertyId("view")) {
        RejectModifierAndChunk(modifier, chunk);
        ObjectHandle card = nullptr;
        // The word "home" itself: the home stack's first card.
        unsigned char word[256] = {0};
        // Remembers the scanner's position, because the text may have to be read twice: first as a
        // string to spot "home", then from the same place as a card reference. Without going back,
        // the second reading would start after the expression.
        const TokenState place = TheTokenState;
        EvaluateString(word);
        // A counted string of length 4 compared byte for byte, so "Home" with a capital is not
        // caught here and goes to the ordinary resolver.
        if (word[0] == 4 && std::memcmp(word + 1, "home", 4) == 0 && WindowApp().homeCard != nullptr) {
            card = WindowApp().homeCard();
        } else {
            TheTokenState = place;
            const int32_t error = TryResolveGoDestination(&card, true);
            if (error != 0) RaiseScriptError(error);
        }
        // The destination may resolve without an error and still yield no card; the window then
        // keeps what it shows.
        if (card == nullptr) return 0;
        GoToCardInWindow(card, kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld, self);
        Release(card);
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(CardWindowClass, self, kSelSetPropertyById, request, chunk);
}

// The card's scale centre in the middle of the visible area.
intptr_t CWin_SetScale(CardWindow* self, int16_t scale) {
    // Redraw is deferred until the origin is set too, so that the new scale and the new position
    // appear together.
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(1));
    SendSuper<WindowWordMethod>(CardWindowClass, self, kSelSetScale, scale);
    ObjectHandle view = ViewOf(self);
    if (view != nullptr && self->window.peer != nullptr) {
        const PortRect card = ViewRectangle(view);
        const PortRect visible = PeerClientViewRect(AsPeer(self->window.peer));
        const int visibleW = visible.right - visible.left, visibleH = visible.bottom - visible.top;
        const int centreH = (card.left + card.right) / 2, centreV = (card.top + card.bottom) / 2;
        // A card 512 wide in a visible width of 200 has its centre at 256, which gives h = 256 -
        // 100 = 156.
        int h = centreH - visibleW / 2, v = centreV - visibleH / 2;
        // Applies when the visible area reaches past the card's edge. For a width of 600, 256 +
        // 300 exceeds 512 and h becomes 512 - 600 = -88, which the line building the origin raises
        // to 0, so a card smaller than the window sits at the origin.
        if (centreH + visibleW / 2 > card.right) h = card.right - visibleW;
        if (centreV + visibleH / 2 > card.bottom) v = card.bottom - visibleH;
        // The vertical value comes first in a PortPoint.
        const PortPoint origin{int16_t(std::max(0, v)), int16_t(std::max(0, h))};
        Send<WindowPointMethod>(self, kSelSetOrigin, &origin);
    }
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(0));
    return 0;
}

intptr_t CWin_SetStyle(CardWindow* self, uint16_t style) {
    // Only the bits under kWindowStyleMask count, and an unchanged style returns 0 without the
    // window being hidden and shown.
    if ((style & kWindowStyleMask) == (self->window.type & kWindowStyleMask)) return 0;
    // Must cover both visibility changes below, since each can activate or deactivate the window
    // and would otherwise send messages to scripts.
    g_restyling = true;
    const bool visible = (self->window.flags & kWinVisible) != 0;
    if (visible) Send<WindowFlagMethod>(self, kSelSetVisible, uint8_t(0));
    SendSuper<WindowTypeMethod>(CardWindowClass, self, kSelSetStyle, style);
    CWin_UpdateWindowTitle(self);
    if (visible) Send<WindowFlagMethod>(self, kSelSetVisible, uint8_t(1));
    g_restyling = false;
    return 1;
}

intptr_t CWin_SetType(CardWindow* self, uint16_t kind) {
    // Read before the inherited method changes the type. Leaving the document kind clears the
    // window's own tool and background mode; entering it takes them from the application, because
    // the window did not follow tool changes meanwhile.
    const bool wasDocument = WindowKind(Base(self)) == kDocumentKind;
    const bool becomesDocument = (kind & kWindowKindMask) == kDocumentKind;
    if (wasDocument && !becomesDocument) {
        self->editTool = 0;
        self->editBackground = 0;
    } else if (!wasDocument && becomesDocument) {
        const CardViewApplication* app = GetCardViewApplication();
        self->editTool = app != nullptr && app->editTool != nullptr ? app->editTool() : 0;
        self->editBackground = app != nullptr && app->editBackground != nullptr && app->editBackground() ? 1 : 0;
    }
    return SendSuper<WindowTypeMethod>(CardWindowClass, self, kSelSetType, kind);
}

intptr_t CWin_SetView(CardWindow* self, ObjectHandle view) {
    if (view == ViewOf(self)) return 0;
    // The new card's first paint may play a pending visual effect.
    EffectWindowScope effects(self);
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(1));
    SendSuper<WindowViewMethod>(CardWindowClass, self, kSelSetView, view);
    ObjectHandle card = view != nullptr ? AsView(view)->model : nullptr;
    ObjectHandle stack = card != nullptr ? reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card, kSelGetMasterObject))
                                         : nullptr;
    // The stack obtained above comes with a reference. When it differs from the present one, the
    // window takes that reference over; when it is the same, the window already holds one and the
    // extra is released. A null view leaves the window without a stack.
    if (stack != self->stack) {
        ReleaseStack(self);
        self->stack = stack;
        if (stack != nullptr) Send<DependentMethod>(stack, kSelAddDependent, self);
    } else {
        Release(stack);
    }
    // Called after the stack is in place; the caption update that follows depends on it, as it
    // returns early when the window has no stack.
    if (view != nullptr) CWin_AdjustSize(self, view);
    CWin_UpdateWindowTitle(self);
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(0));
    return 1;
}

intptr_t CWin_SetVisible(CardWindow* self, uint8_t flag) {
    // A dialog cannot be hidden by this route. CWin_SetPropertyById raises a script error for the
    // same request, while other callers simply get 0.
    if (flag == 0 && WindowKind(Base(self)) == kDialogKind) return 0;
    return SendSuper<WindowFlagMethod>(CardWindowClass, self, kSelSetVisible, flag);
}

// The card view's rectangle changed: the window fits it.
intptr_t CWin_RectChanged(CardWindow* self, ObjectHandle view, const PortRect* rect) {
    // Under a screen lock the rectangle is not kept, just the fact that a fit is owed.
    // ScreenUnlocked then goes through CWin_AdjustSize, which reads the view's rectangle afresh.
    if (LockScreen()) {
        self->resizePending = 1;
        return 0;
    }
    self->resizePending = 0;
    // Automatic fitting is on unless the application supplies a hook that says otherwise. A zoomed
    // window keeps its size in either case.
    const bool autoAdjust = WindowApp().autoAdjustWindowSize == nullptr || WindowApp().autoAdjustWindowSize();
    if ((self->window.flags & kWinZoomed) == 0 && autoAdjust && rect != nullptr) {
        // Takes the view's size at the window's present corner. A view of 512 by 342 at 0, 0 in a
        // window at left 100, top 50 becomes left 100, top 50, right 612, bottom 392.
        PortRect fitted = *rect;
        OffsetPortRect(&fitted, int16_t(self->window.rectangle.left - fitted.left),
                       int16_t(self->window.rectangle.top - fitted.top));
        // A nonzero result means the rectangle was accepted and the work is done; otherwise the
        // inherited method deals with the change.
        if (Send<WindowRectMethod>(self, kSelSetRectangle, &fitted) != 0) return 0;
    }
    return SendSuper<RectChangedMethod>(CardWindowClass, self, kSelRectChanged, view, rect);
}

// The shown card deleted: the window goes to the card now at its number
// (the last card when it was the last), else to the first card.
void ShownCardDeleted(CardWindow* self, const DeleteNotice* notice) {
    ObjectHandle shown = ShownCard(self);
    // The notice goes to every window that depends on the stack, so a window showing some other
    // card must not move.
    if (shown == nullptr || notice == nullptr || notice->handle != ObjectHandleId(shown)) return;
    const int32_t count = int32_t(Send<SubObjectCountMethod>(self->stack, kSelGetSubObjectCount, CardClass));
    if (count <= 0) return;
    // Numbers start at 0. With four cards left, a deleted card 2 leads to the card now at 2, while
    // a deleted card 4 is out of range and leads to 3, the last.
    int32_t number = notice->number < count ? notice->number : count - 1;
    if (number < 0) number = 0;
    auto card = reinterpret_cast<ObjectHandle>(
        Send<SubObjectByNumberMethod>(self->stack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), number));
    if (card == nullptr) return;
    GoToCardInWindow(card, kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld, self);
    Release(card);
}

// A change of the application's tools: document windows keep and follow
// them, palettes and dialogs leave them to the application.
void ToolChanged(CardWindow* self, Selector selector, intptr_t value) {
    if (WindowKind(Base(self)) != kDocumentKind) return;
    const bool background = selector == kSelSetEditBkGnd;
    // Kept from before the change, because the redraw test below needs both the old and the new
    // tool.
    const int16_t oldTool = self->editTool;
    if (background) {
        self->editBackground = value != 0 ? 1 : 0;
        CWin_UpdateWindowTitle(self);
    } else {
        self->editTool = int16_t(value);
    }
    ObjectHandle view = ViewOf(self);
    if (!IsCardViewObject(view)) return;
    Send<ChangedEditModeMethod>(view, kSelChangedEditMode, selector, value);
    // A change of background mode, or a move to or from the browse tool, redraws the card.
    // Switching between two other tools just informs the view.
    if (background || oldTool == kBrowseTool || self->editTool == kBrowseTool) Send<OperationMethod>(view, kSelSelfRedraw);
}

// The screen unlocked: a caption and a fit that waited are done now, in the
// visual-effect compatibility mode the whole card is drawn again, and the
// first paint of what changed meanwhile may play the unlock's effect.
void ScreenUnlocked(CardWindow* self, ObjectHandle app) {
    EffectWindowScope effects(self);
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(1));
    // Both flags are cleared by the methods called here, provided the screen is still unlocked; if
    // it has been locked again, they set them anew and the work waits for the next unlock.
    if (self->titlePending != 0) CWin_UpdateWindowTitle(self);
    ObjectHandle view = ViewOf(self);
    if (self->resizePending != 0 && view != nullptr) CWin_AdjustSize(self, view);
    constexpr uint32_t kVisualEffectMode = 0x40;
    constexpr Selector kSelIsCompatible = SelectorOf("IsHCCompatibility");
    if (view != nullptr && app != nullptr && _GTN_UNDERSTANDS(app, kSelIsCompatible) &&
        Send<intptr_t(uint32_t)>(app, kSelIsCompatible, kVisualEffectMode) != 0) {
        const PortRect all = AsView(view)->rectangle;
        Send<InvalidateRectMethod>(self, kSelInvalidateViewRect, &all, view);
    }
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(0));
}

// The window is a dependent of its stack and of the application, and the sender tells them apart.
// Tool and background changes end here, while other notices also reach the inherited method after
// their handling.
intptr_t CWin_Update(CardWindow* self, ObjectHandle sender, Selector selector, intptr_t value) {
    if (sender != nullptr && sender == self->stack) {
        if (selector == kSelSetName) CWin_UpdateWindowTitle(self);
        // The value is a pointer to a DeleteNotice for this selector alone, so the cast must stay
        // behind the test.
        if (selector == kSelDelete) ShownCardDeleted(self, reinterpret_cast<const DeleteNotice*>(value));
    }
    ObjectHandle app = WindowApp().application != nullptr ? WindowApp().application() : nullptr;
    if (sender != nullptr && sender == app) {
        if (selector == kSelSetEditTool || selector == kSelSetEditBkGnd) {
            ToolChanged(self, selector, value);
            return 0;
        }
        if (selector == kSelSetPaintTool && IsCardViewObject(ViewOf(self)))
            Send<intptr_t(intptr_t)>(ViewOf(self), kSelChangedPaintTool, value);
        // The selector reports a change in either direction, so the lock is asked for its present
        // state and work is caught up only when it is off.
        if (selector == SelectorOf("SetLockScreen") && !LockScreen()) ScreenUnlocked(self, app);
    }
    return SendSuper<UpdateMethod>(CardWindowClass, self, kSelUpdate, sender, selector, value);
}

// Turns the words into counted strings and interns them for their ids. A slot has 32 bytes, one of
// them for the length, so a new word may have at most 31 characters; the longest now,
// "globalmenubarvisible", has 20.
intptr_t CWin_InitClass(ClassRecord*) {
    static unsigned char storage[kCardWindowWordCount][32];
    static const unsigned char* names[kCardWindowWordCount];
    for (int i = 0; i < kCardWindowWordCount; ++i) {
        Counted(kCardWindowWords[i], storage[i]);
        names[i] = storage[i];
    }
    InternPropertyNames(names, g_cardWordIds, kCardWindowWordCount, kObjectPropertyKind);
    return 0;
}

// Functions taking a ClassRecord* as their first argument act on the class and the others on a
// window. A new function has no effect through Send until it is listed here or in kOverrides.
const MethodBinding kNewOperations[] = {
    Bind<&CWin_AdjustSize>(SelectorOf("AdjustSize")),
    Bind<&CWin_GetActiveInDialog>(SelectorOf("GetActiveInDialog")),
    Bind<&CWin_GetCapture>(kSelGetCapture),
    Bind<&CWin_GetEditTool>(kSelGetEditTool),
    Bind<&CWin_GetEditBkGnd>(kSelGetEditBkGnd),
    Bind<&CWin_GetGlobalMenubarVisible>(SelectorOf("GetGlobalMenubarVisible")),
    Bind<&CWin_GetLocalMenubarVisible>(SelectorOf("GetLocalMenubarVisible")),
    Bind<&CWin_SetActiveInDialog>(SelectorOf("SetActiveInDialog")),
    Bind<&CWin_SetCapture>(kSelSetCapture),
    Bind<&CWin_SetGlobalMenubarVisible>(SelectorOf("SetGlobalMenubarVisible")),
    Bind<&CWin_SetLocalMenubarVisible>(SelectorOf("SetLocalMenubarVisible")),
    Bind<&CWin_CmdScale>(SelectorOf("CmdScale")),
    Bind<&CWin_HoldPaletteRealize>(SelectorOf("HoldPaletteRealize")),
    Bind<&CWin_IsPaletteRealizeHeld>(SelectorOf("IsPaletteRealizeHeld")),
    Bind<&CWin_GetLongWindowTitles>(SelectorOf("GetLongWindowTitles")),
    Bind<&CWin_SetLongWindowTitles>(SelectorOf("SetLongWindowTitles")),
    Bind<&CWin_GetWindowOfStack>(SelectorOf("GetWindowOfStack")),
    Bind<&CWin_StackInWindow>(SelectorOf("StackInWindow")),
};

const MethodBinding kOverrides[] = {
    Bind<&CWin_GetActiveWindow>(SelectorOf("GetActiveWindow")),
    Bind<&CWin_UpdateWindowTitle>(kSelUpdateWindowTitle),
    Bind<&CWin_Close>(kSelClose),
    Bind<&CWin_CloseRequest>(kSelCloseRequest),
    Bind<&CWin_StoreFrameRect>(kSelStoreFrameRect),
    Bind<&CWin_Free>(kSelFree),
    Bind<&CWin_GetName>(kSelGetName),
    Bind<&CWin_GetLongName>(kSelGetLongName),
    Bind<&CWin_GetPropertyById>(kSelGetPropertyById),
    Bind<&CWin_GetStack>(kSelGetStack),
    Bind<&CWin_Iconified>(kSelIconified),
    Bind<&CWin_Init>(kSelInit),
    Bind<&CWin_ChangedList>(kSelChangedList),
    Bind<&CWin_Opened>(kSelOpened),
    Bind<&CWin_RestoreFocus>(kSelRestoreFocus),
    Bind<&CWin_SetActive>(kSelSetActive),
    Bind<&CWin_SetLabel>(kSelSetLabel),
    Bind<&CWin_SetName>(kSelSetName),
    Bind<&CWin_SetPropertyById>(kSelSetPropertyById),
    Bind<&CWin_SetScale>(kSelSetScale),
    Bind<&CWin_SetStyle>(kSelSetStyle),
    Bind<&CWin_SetType>(kSelSetType),
    Bind<&CWin_SetView>(kSelSetView),
    Bind<&CWin_SetVisible>(kSelSetVisible),
    Bind<&CWin_RectChanged>(kSelRectChanged),
    Bind<&CWin_Update>(kSelUpdate),
    Bind<&CWin_Zoomed>(kSelZoomed),
    Bind<&CWin_InitClass>(kSelInitClass),
};

}  // namespace

// The global holds no reference, so one is added for the caller, who must release it.
ObjectHandle CurrentCardWindow() {
    Retain(g_currentCardWindow);
    return g_currentCardWindow;
}
ObjectHandle CurrentDialogWindow() {
    Retain(g_currentDialogWindow);
    return g_currentDialogWindow;
}
// Both branches return a retained window, so the caller owes one release whichever is chosen.
ObjectHandle ActiveCardWindow() { return g_currentDialogWindow != nullptr ? CurrentDialogWindow() : CurrentCardWindow(); }

// Counts matching windows from 0 in the order WindowsInScope gives them: n = 1 passes over the
// first match and returns the second, retained for the caller. Too large or negative an n gives
// null.
ObjectHandle WindowOfStack(int16_t scope, ObjectHandle stack, int32_t n) {
    for (ObjectHandle h : WindowsInScope(CardWindowClass, scope)) {
        if (AsCardWindow(h)->stack != stack) continue;
        if (n-- == 0) {
            Retain(h);
            return h;
        }
    }
    return nullptr;
}

bool StackInWindow(ObjectHandle stack) {
    for (ObjectHandle h : WindowsInScope(CardWindowClass, kScopeAll))
        if (AsCardWindow(h)->stack == stack) return true;
    return false;
}

// Accepts any window handler, not just card windows. The check of WindowHandlerClass guards
// against a call before that class is registered. The card is retained for the caller.
ObjectHandle CardOfWindow(ObjectHandle window) {
    if (window == nullptr || WindowHandlerClass == nullptr || !_GTN_ISCLASS(window, WindowHandlerClass)) return nullptr;
    ObjectHandle view = AsWindowHandler(window)->view;
    ObjectHandle card = view != nullptr ? AsView(view)->model : nullptr;
    Retain(card);
    return card;
}

void SetLongWindowTitles(bool on) {
    if (g_longWindowTitles == on) return;
    g_longWindowTitles = on;
    // The setting is shared, so captions already on screen must be rebuilt; this is done for
    // document windows, and an unchanged value returns before the loop.
    for (ObjectHandle h : WindowsInScope(CardWindowClass, kScopeDocuments))
        Send<OperationMethod>(h, kSelUpdateWindowTitle);
}
bool GetLongWindowTitles() { return g_longWindowTitles; }

// Window messages go to the shown card, from where they take the message path. With no card view
// or no card the result is false, which CWin_CloseRequest reads as no objection to closing.
bool SendWindowMessage(CardWindow* self, const char* message) {
    ObjectHandle view = ViewOf(self);
    if (!IsCardViewObject(view)) return false;
    ObjectHandle card = AsView(view)->model;
    if (card == nullptr) return false;
    return SendObjectMessageText(card, message, kMessagePathSystem);
}

const ClassRegistration kCardWindowRegistration = {
    &CardWindowClass, kCommandHandlerClassDataSize, sizeof(CardWindow), kNewOperations, kOverrides,
    &CWin_InitClass, nullptr,
};
