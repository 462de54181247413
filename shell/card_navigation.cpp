// Card-window navigation: the current card view and every change of card.
#include "shell/card_navigation.h"

#include "objects/background_object.h"
#include "objects/card_object.h"
#include "objects/component_base.h"
#include "objects/object_messages.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "platform/util/errors.h"
#include "platform/win/win.h"
#include "script/object_path.h"
#include "shell/app_globals.h"
#include "shell/card_view.h"
#include "shell/card_window.h"
#include "shell/window_peer.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/text_search.h"

namespace {

// Owns one reference, which InstallCardView, SwitchCardView and ResetNavigation move or give up as
// they replace the view. A message sent from here can run a handler that navigates again, so after
// a send this variable is compared afresh instead of being taken as unchanged.
ObjectHandle g_currentView = nullptr;   // retained
// A depth count, not a flag: a handler run during one change can start another, and IsChangingCard
// must stay true until the outermost one ends. The document and palette paths raise it, while
// SetCurrentCardView does not.
int16_t g_changing = 0;
bool g_startupPending = true;
bool g_quitPending = false;
CardShownHook g_cardShown = nullptr;
CardVisitHook g_cardVisit = nullptr;
// Reset at the start of each OpenStackFile, so it tells about the latest attempt only.
int32_t g_lastOpenError = 0;


// The card comes back without a reference of its own, and a null view gives a null card, so
// callers need not test the view first.
ObjectHandle CardOfView(ObjectHandle view) { return view != nullptr ? AsView(view)->model : nullptr; }

bool LockMessages() { return WindowApp().lockMessages != nullptr && WindowApp().lockMessages(); }

void SendToCard(ObjectHandle card, const char* message) {
    if (card != nullptr) SendObjectMessageText(card, message, kMessagePathSystem);
}

// The caller owns the returned reference and drops it once the view is installed. The window must
// not be null, because its slot is copied into the view.
ObjectHandle NewCardView(ObjectHandle window, ObjectHandle card) {
    auto view = reinterpret_cast<ObjectHandle>(SendClass<ClassOperationMethod>(CardViewClass, kSelNew));
    if (view == nullptr) return nullptr;
    static_cast<CommandHandler*>(view)->slot = static_cast<CommandHandler*>(window)->slot;
    Send<SetModelMethod>(view, kSelSetModel, card);
    return view;
}

// Tells the current view to close but leaves g_currentView alone; SwitchCardView replaces it
// afterwards. If a close handler made yet another view current, the loop closes that one as well.
// The limit of 64 rounds keeps handlers that go on opening views from holding it here forever.
void CloseCurrentCardView(ObjectHandle view, uint16_t flags) {
    for (int guard = 0; guard < 64; ++guard) {
        ObjectHandle current = g_currentView;
        if (current == nullptr || current == view || (flags & kOpenCloseOld) == 0) return;
        // Another view of the same card is no departure from the card, so no close is sent.
        if (view != nullptr && CardOfView(view) == CardOfView(current)) return;
        // A handler may replace the current view and drop its reference. Holding one here keeps
        // the object alive over the send and its address from being reused, so the comparison
        // below can be relied on.
        Retain(current);
        // The close operation is told which card comes next. It gets null when the new card goes
        // to a new window or when there is no new view.
        ObjectHandle next = (flags & kOpenNewWindow) != 0 ? nullptr : CardOfView(view);
        Send<CardCloseMethod>(current, kSelClose, next);
        const bool unchanged = g_currentView == current;
        Release(current);
        // A close handler that made another view current: close that one too.
        if (unchanged) return;
    }
}

// Makes the view current first, then sends beforedisplay, puts the view into the window, records
// the visit, and sends startup, open and the shown hook in that order. The open operation and the
// shown hook are skipped when an earlier handler has made another view current.
void InstallCardView(ObjectHandle view, uint16_t flags, ObjectHandle window) {
    // The reference g_currentView held on the old view passes to this local and is released at the
    // very end, because the old card is still handed to the open operation.
    ObjectHandle old = g_currentView;
    ObjectHandle oldCard = CardOfView(old);
    // The same card without a new window keeps the view already installed. The caller's release
    // then disposes of the unused new one.
    if (view != nullptr && CardOfView(view) == oldCard && (flags & kOpenNewWindow) == 0) return;
    Retain(view);
    g_currentView = view;
    ObjectHandle card = CardOfView(view);
    // Sent before the view reaches the window, so a handler can still change the card ahead of its
    // display.
    if ((flags & kOpenSendMessages) != 0 && view != old && !LockMessages()) SendToCard(card, "beforedisplay");
    ObjectHandle target = window;
    // FindFrontCardWindow returns a retained window, so a window passed in is retained too and one
    // release below serves both cases.
    if (target == nullptr) target = FindFrontCardWindow();
    else Retain(target);
    if (target != nullptr && view != nullptr) {
        Send<WindowViewMethod>(target, kSelSetView, view);
        if (g_cardVisit != nullptr) g_cardVisit(card, flags);
        // Both bits must be set: together they are 0x0A, so flags 0x0B pass and 0x07, which gives
        // 0x02, do not. CreateCardWindow leaves its window hidden, and this is where it appears
        // unless kOpenHidden is set.
        if ((flags & (kOpenSendMessages | kOpenNewWindow)) == (kOpenSendMessages | kOpenNewWindow) &&
            (flags & kOpenHidden) == 0)
            Send<WindowFlagMethod>(target, kSelSetVisible, uint8_t(1));
    }
    // The flag is cleared before the send, so a startup handler that goes to another card does not
    // cause a second startup message.
    if (g_startupPending && card != nullptr) {
        g_startupPending = false;
        SendToCard(card, "startup");
    }
    if ((flags & kOpenSendMessages) != 0 && g_currentView == view && view != nullptr) {
        Retain(view);
        Send<CardOpenMethod>(view, kSelOpen, (flags & kOpenNewWindow) != 0 ? nullptr : oldCard);
        Release(view);
    }
    if (g_cardShown != nullptr && target != nullptr && g_currentView == view && view != nullptr && view != old)
        g_cardShown(target, view);
    Release(target);
    if (old != nullptr) Release(old);
}

// Every change of the current view except ResetNavigation passes through here: close the old view,
// deliver a pending quit, install or clear, then report a change of stack.
void SwitchCardView(ObjectHandle view, uint16_t flags, ObjectHandle window) {
    if (view == g_currentView) return;
    // Both stacks are held until the comparison is done. Were the first one freed during the
    // switch, a new stack could take its address and look like the same stack.
    ObjectHandle stackBefore = GetCurrentStack();
    CloseCurrentCardView(view, flags);
    // Quit goes to the card that is still current after the close, before it is replaced. With no
    // current view the request stays pending for a later switch.
    if (g_quitPending && g_currentView != nullptr) {
        g_quitPending = false;
        SendToCard(CardOfView(g_currentView), "quit");
    }
    // A handler may already have made this view current, and then nothing is left to install.
    if (view != g_currentView) {
        if (view == nullptr) {
            ObjectHandle old = g_currentView;
            // Cleared before the release, so code run by the release cannot reach the old view
            // through this variable.
            g_currentView = nullptr;
            Release(old);
        } else {
            InstallCardView(view, flags, window);
        }
    }
    ObjectHandle stackAfter = GetCurrentStack();
    if (stackAfter != stackBefore && WindowApp().globalStackChanged != nullptr) WindowApp().globalStackChanged();
    Release(stackBefore);
    Release(stackAfter);
}

// Goes through SwitchCardView, so the card becomes the current one. The result is 0 even when no
// view could be made; kGoNoWindow reports only a missing window or card.
int32_t GoToCardInDocumentWindow(ObjectHandle card, uint16_t flags, ObjectHandle window) {
    if (window == nullptr || card == nullptr) return kGoNoWindow;
    ++g_changing;
    ObjectHandle oldView = AsWindowHandler(window)->view;
    // The window may hold a view of another class, so the class is tested before the card view
    // operation is sent.
    if (oldView != nullptr && CardViewClass != nullptr && _GTN_ISCLASS(oldView, CardViewClass))
        Send<OperationMethod>(oldView, kSelCloseSubObjects);
    ObjectHandle view = NewCardView(window, card);
    if (view != nullptr) {
        SwitchCardView(view, flags, window);
        // Drops the creation reference. An installed view lives on through the one g_currentView
        // took.
        Release(view);
    }
    --g_changing;
    return 0;
}

// Shows a card without touching g_currentView, so the current card and stack stay those of the
// last switched view. A null card empties the window: the old view is closed if asked and a null
// view is set.
int32_t GoToCardInPaletteWindow(ObjectHandle card, uint16_t flags, ObjectHandle window) {
    ObjectHandle oldView = AsWindowHandler(window)->view;
    // Setting the new view can cost the old one its reference from the window, yet its card is
    // still needed for the open operation below.
    Retain(oldView);
    ++g_changing;
    ObjectHandle view = nullptr;
    if (card != nullptr) {
        if (oldView != nullptr) Send<OperationMethod>(oldView, kSelCloseSubObjects);
        view = NewCardView(window, card);
        SendObjectOnlyMessage(card, "beforedisplay", kMessagePathSystem);
        if ((flags & kOpenHidden) == 0) Send<WindowFlagMethod>(window, kSelSetVisible, uint8_t(1));
    }
    if ((flags & kOpenCloseOld) != 0 && oldView != nullptr) Send<CardCloseMethod>(oldView, kSelClose, card);
    Send<WindowViewMethod>(window, kSelSetView, view);
    if (g_cardVisit != nullptr && view != nullptr) g_cardVisit(card, flags);
    if ((flags & kOpenSendMessages) != 0 && view != nullptr)
        Send<CardOpenMethod>(view, kSelOpen, CardOfView(oldView));
    Release(view);
    Release(oldView);
    --g_changing;
    return 0;
}

// Returns 1 when the window already shows the card. A modal call does not return until the dialog
// is gone, and other windows' handlers can run meanwhile.
int32_t GoToCardInDialogWindow(ObjectHandle card, ObjectHandle window, bool modal) {
    if (CardOfView(AsWindowHandler(window)->view) == card) return 1;
    Send<WindowFlagMethod>(window, kSelActivate, uint8_t(1));
    uint16_t flags = kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld;
    if (modal) {
        if (WindowApp().clearDialogResult != nullptr) WindowApp().clearDialogResult();
        // Unlike the flags above, these leave out kOpenCloseOld, so the card behind a modal dialog
        // gets no close. They add kOpenNewWindow, which makes the new dialog window visible in
        // InstallCardView.
        flags = kOpenRecordHistory | kOpenSendMessages | kOpenNewWindow;
    }
    const int32_t result = GoToCardInDocumentWindow(card, flags, window);
    if (modal) {
        // The dialog runs until it closes.
        Retain(window);
        // The peer is read again on each turn because a dispatched message can close the window,
        // and the reference taken above keeps the object readable after that. GetMessage returns
        // zero for WM_QUIT, which also ends the loop.
        while (AsWindowHandler(window)->peer != nullptr && win::WindowSystemRunning()) {
            win::MSG message;
            if (!win::GetMessage(&message, nullptr, 0, 0)) break;
            win::TranslateMessage(&message);
            win::DispatchMessage(&message);
        }
        Release(window);
    }
    return result;
}

}  // namespace

ObjectHandle GetCurrentCardView() {
    Retain(g_currentView);
    return g_currentView;
}
bool HasCurrentCardView() { return g_currentView != nullptr; }

ObjectHandle GetCurrentStack() {
    ObjectHandle card = CardOfView(g_currentView);
    return card != nullptr ? reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card, kSelGetMasterObject)) : nullptr;
}

ObjectHandle GetCurrentBackground() {
    ObjectHandle card = CardOfView(g_currentView);
    return card != nullptr ? reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card, kSelGetBkgndObject)) : nullptr;
}

// Null is ruled out first; otherwise a null card would match the null that stands for having no
// current view.
bool IsCurrentCard(ObjectHandle card) { return card != nullptr && CardOfView(g_currentView) == card; }

// The override is the message path's this card, which falls back to the
// current card view's card.
void SetThisCardOfNavigation(ObjectHandle card) { SetThisCardObject(card); }
ObjectHandle ThisCardOfNavigation() { return GetThisCardObject(); }

void SetQuitPending(bool pending) { g_quitPending = pending; }
bool IsChangingCard() { return g_changing > 0; }

void SetCardShownHook(CardShownHook hook) { g_cardShown = hook; }
void SetCardVisitHook(CardVisitHook hook) { g_cardVisit = hook; }

void SetCurrentCardView(ObjectHandle view, uint16_t flags) { SwitchCardView(view, flags, nullptr); }

// Reuses the frontmost card window or makes one. Going to the card that is already current returns
// 0 before any window is looked for, with no messages and no recorded visit.
int32_t GoToCard(ObjectHandle card, uint16_t flags) {
    if (card == nullptr) return kGoNoWindow;
    // Going anywhere in the large view shows the card over the whole view again.
    if (WindowsInLargeView()) WindowsRestoreFromFullScreen();
    if (IsCurrentCard(card)) return 0;
    ObjectHandle window = FindFrontCardWindow();
    bool created = false;
    if (window == nullptr) {
        window = CreateCardWindow(card, kApplicationStyle, nullptr, nullptr);
        if (window == nullptr) return kGoNoWindow;
        // A created window is hidden, and this flag lets InstallCardView show it, provided
        // kOpenSendMessages is set and kOpenHidden is not.
        flags |= kOpenNewWindow;
        created = true;
    }
    const int32_t result = GoToCardInWindow(card, flags, window);
    // Sent only after the first card is in place.
    if (created) Send<WindowFlagMethod>(window, kSelOpened, uint8_t(1));
    Release(window);
    return result;
}

// A palette window accepts a null card and is emptied by it, while a document window refuses one.
// A dialog window ignores the caller's flags and uses its own set.
int32_t GoToCardInWindow(ObjectHandle card, uint16_t flags, ObjectHandle window) {
    if (window == nullptr) return kGoNoWindow;
    switch (WindowKind(AsWindowHandler(window))) {
    case kDocumentKind: return card != nullptr ? GoToCardInDocumentWindow(card, flags, window) : kGoNoWindow;
    case kPaletteKind: return GoToCardInPaletteWindow(card, flags, window);
    case kDialogKind: return GoToCardInDialogWindow(card, window, false);
    default: return kGoUnknownType;
    }
}

// True means the current stack has a card with this id. The result of going there is not passed
// on.
bool GoToCardById(uint32_t id, uint16_t flags) {
    ObjectHandle stack = GetCurrentStack();
    if (stack == nullptr) return false;
    auto card = reinterpret_cast<ObjectHandle>(
        Send<SubObjectByIdMethod>(stack, kSelGetSubObjectByID, CardClass, intptr_t(0), id));
    Release(stack);
    if (card == nullptr) return false;
    GoToCard(card, flags);
    Release(card);
    return true;
}

// The code is an index into the table, so 4 picks kPositionPrevious; -1 or 7 finds no card and
// gives false. False also comes back when the position leads to this card itself, and no
// navigation takes place.
bool GoToRelativeCard(int16_t code, bool withinBackground, uint16_t flags) {
    ObjectHandle stack = GetCurrentStack();
    if (stack == nullptr) return false;
    // The starting point is this card, which an override can make different from the current
    // view's card. The background below is taken from the current view.
    ObjectHandle thisCard = ThisCardOfNavigation();
    ObjectHandle background = withinBackground ? GetCurrentBackground() : nullptr;
    static const uint16_t kPositions[] = {kPositionFirst, kPositionLast,     kPositionMiddle, kPositionAny,
                                          kPositionPrevious, kPositionNext, kPositionGiven};
    ObjectHandle card = nullptr;
    if (code >= 0 && code < 7)
        card = _GTN_GETCARDBYPOSITION(stack, thisCard, background, kPositions[code]);
    bool shown = false;
    if (card != nullptr && card != thisCard) {
        GoToCard(card, flags);
        shown = true;
    }
    Release(card);
    Release(background);
    Release(thisCard);
    Release(stack);
    return shown;
}

ObjectHandle CreateCardWindow(ObjectHandle card, uint16_t style, const int16_t* location, const unsigned char* name) {
    if (CardWindowClass == nullptr || card == nullptr) return nullptr;
    auto window = reinterpret_cast<ObjectHandle>(SendClass<ClassOperationMethod>(CardWindowClass, kSelNew));
    if (window == nullptr) return nullptr;
    // One number carries two parts: 0x1FFF splits into kind 0x1000 and style 0xFFF, and that style
    // asks for the application's own, or kStyleZoom when the application supplies none.
    const uint16_t kind = style & kWindowKindMask;
    Send<WindowTypeMethod>(window, kSelSetType, kind);
    uint16_t low = style & kWindowStyleMask;
    if (low == kApplicationStyle)
        low = WindowApp().newWindowStyle != nullptr ? WindowApp().newWindowStyle(kind) : uint16_t(kStyleZoom);
    Send<WindowTypeMethod>(window, kSelSetStyle, low);
    PortRect rect{0, 0, 0, 0};
    Send<RectangleMethod>(card, kSelGetRectangle, &rect);
    // Moves the card's rectangle without resizing it. The location is vertical first: with left
    // 10, top 20 and location {50, 30}, the shift is 20 across and 30 down, giving left 30, top
    // 50.
    if (location != nullptr) OffsetPortRect(&rect, int16_t(location[1] - rect.left), int16_t(location[0] - rect.top));
    if (name != nullptr) Send<SetTextMethod>(window, kSelSetName, name);
    // The window stays hidden until its first card is shown.
    AsWindowHandler(window)->flags &= uint16_t(~kWinVisible);
    const intptr_t made = Send<WindowCreateMethod>(window, kSelCreate, &rect, uint8_t(location == nullptr ? 1 : 0));
    // Zero means the window could not be made, so the half-built object is closed before its
    // reference is dropped.
    if (made == 0) {
        Send<WindowCloseMethod>(window, kSelClose, uint8_t(0));
        Release(window);
        return nullptr;
    }
    return window;
}

// A view is returned only for a new document or palette window and only when wanted. Null is also
// the normal answer for the current window and for dialogs, so it does not by itself mean failure.
ObjectHandle OpenWindowRequest(const CardOpenRequest& request, bool wantView) {
    if (request.newWindow == 0) {
        GoToCard(request.card, uint16_t(request.flags | kOpenSendMessages | kOpenCloseOld));
        return nullptr;
    }
    const int16_t location[2] = {request.locationV, request.locationH};
    // (0, 0) stands for no location, while a single nonzero coordinate, such as (0, 40), is enough
    // to count as one.
    const bool hasLocation = request.locationV != 0 || request.locationH != 0;
    ObjectHandle window = CreateCardWindow(request.card, request.windowStyle, hasLocation ? location : nullptr,
                                           request.name);
    if (window == nullptr) return nullptr;
    const uint16_t kind = request.windowStyle & kWindowKindMask;
    ObjectHandle answer = nullptr;
    if (kind == kDialogKind) {
        ObjectHandle active = GetActiveWindowHandler();
        // The active window steps back before the dialog takes over. The next call blocks until
        // the dialog closes, and then the frontmost card window is activated again.
        if (active != nullptr) Send<HandlerFlagMethod>(active, kSelSetActive, uint8_t(0));
        Release(active);
        GoToCardInDialogWindow(request.card, window, true);
        ObjectHandle front = FindFrontCardWindow();
        if (front != nullptr) Send<WindowFlagMethod>(front, kSelActivate, uint8_t(1));
        Release(front);
        Release(window);
        return nullptr;
    }
    // kOpenCloseOld is not added here, so the current card is closed only if the request itself
    // asks for it.
    const uint16_t flags = uint16_t(request.flags | kOpenSendMessages | kOpenNewWindow);
    if (kind == kPaletteKind)
        GoToCardInPaletteWindow(request.card, flags, window);
    else
        GoToCardInDocumentWindow(request.card, flags, window);
    if (wantView) answer = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(window, kSelGetView));
    Send<WindowFlagMethod>(window, kSelOpened, uint8_t(1));
    Release(window);
    return answer;
}

// True means opened or cancelled by the user; after a false return LastOpenStackError gives the
// recorded reason. The stack and card references are held until the window has taken the card.
bool OpenStackFile(const unsigned char* path, uint16_t flags, uint32_t format) {
    g_lastOpenError = 0;
    if (path == nullptr || StackClass == nullptr) return false;
    // Clears any earlier error, so the one read after a failed open belongs to this open.
    SetUtilityError(0, nullptr);
    auto stack = reinterpret_cast<ObjectHandle>(SendClass<OpenRootMethod>(
        StackClass, kSelOpenRoot, format, int16_t((flags & 2) != 0 ? 9 : 11), path));
    if (stack == nullptr) {
        const int32_t error = GetUtilityError();
        // A cancelled password dialog is no failure.
        if (error == kErrPasswordCancelled) {
            SetUtilityError(0, nullptr);
            return true;
        }
        // A failure without an error code is stored as 1, because 0 would read as no error.
        g_lastOpenError = error != 0 ? error : 1;
        return false;
    }
    auto card = reinterpret_cast<ObjectHandle>(
        Send<SubObjectByNumberMethod>(stack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), 0));
    if (card == nullptr) {
        // A stack without cards cannot be shown: the database's "bad stack".
        _GTN_REPORTSTACKERROR(kErrBadStack);
        g_lastOpenError = kErrBadStack;
        // Cards of this stack are taken out of the cache before the stack's reference is given up.
        _GTN_CACHEREMOVESTACKCARDS(stack);
        Release(stack);
        return false;
    }
    // Bit 1 of the flags chooses a new window. The zeros give no location and the null no name;
    // OpenWindowRequest adds the message flag.
    CardOpenRequest request{card, uint8_t((flags & 1) != 0 ? 1 : 0), 0, kApplicationStyle, kOpenRecordHistory, 0, 0,
                            nullptr};
    OpenWindowRequest(request, false);
    if (WindowApp().addRecentFile != nullptr) WindowApp().addRecentFile(stack);
    Release(card);
    Release(stack);
    return true;
}

int32_t LastOpenStackError() { return g_lastOpenError; }

ObjectHandle FindFrontCardWindow() {
    if (CardWindowClass == nullptr) return nullptr;
    return FindWindowByNumber(CardWindowClass, 0, kScopeDialogsDocuments);
}

// Either output may be null. Both become 0 without a card window or when the window answers with a
// negative result.
void GetMouseLocation(int16_t* v, int16_t* h) {
    PortPoint point{0, 0};
    ObjectHandle window = FindFrontCardWindow();
    if (window != nullptr) {
        if (Send<MouseLocMethod>(window, kSelGetMouseLoc, &point) < 0) point = PortPoint{0, 0};
        Release(window);
    }
    if (v != nullptr) *v = point.v;
    if (h != nullptr) *h = point.h;
}

// A negative answer from the window becomes false, so the point has meaning only when the result
// is true.
bool CardWindowMouseLocation(PortPoint* point) {
    ObjectHandle window = FindFrontCardWindow();
    if (window == nullptr) return false;
    const bool shown = Send<MouseLocMethod>(window, kSelGetMouseLoc, point) >= 0;
    Release(window);
    return shown;
}

// Gives the click point stored in the view, not where the mouse is now.
bool CardViewClickLocation(PortPoint* point) {
    if (g_currentView == nullptr || point == nullptr) return false;
    *point = AsCardView(g_currentView)->clickPoint;
    return true;
}

bool FrontCardWindowName(std::string* name) {
    ObjectHandle window = FindFrontCardWindow();
    if (window == nullptr || name == nullptr) {
        Release(window);
        return false;
    }
    // Room for a length byte and up to 255 characters. A name of five has 5 in the first byte and
    // its text in bytes 1 to 5, which is why the copy starts one byte in.
    unsigned char text[256] = {0};
    Send<GetLongNameMethod>(window, kSelGetLongName, uint8_t(1), int16_t(0), text);
    name->assign(reinterpret_cast<const char*>(text + 1), text[0]);
    Release(window);
    return true;
}

ObjectHandle GetMessageBox() {
    if (TheApplication == nullptr) return nullptr;
    return reinterpret_cast<ObjectHandle>(Send<intptr_t()>(TheApplication, SelectorOf("GetMessageWindow")));
}

void MarkCardWindowReferences() {
    // An object already marked is passed over, so this card is not walked again if marking the
    // view has already reached it.
    auto mark = [](ObjectHandle object) {
        if (object != nullptr && static_cast<ObjectHeader*>(object)->mark == 0)
            Send<OperationMethod>(object, kSelMarkReferences);
    };
    mark(g_currentView);
    ObjectHandle thisCard = ThisCardOfNavigation();
    mark(thisCard);
    Release(thisCard);
}

// Finds both card and field in the current stack before moving, so a stale result leaves the user
// where they were. An unknown field class ends the same way, with null.
ObjectHandle GoToFoundText(const FindResult& found) {
    ObjectHandle stack = GetCurrentStack();
    if (stack == nullptr) return nullptr;
    ClassRecord* fieldClass = _GTN_GETCLASSPTR(found.classId);
    ObjectHandle card = nullptr;
    ObjectHandle field = nullptr;
    if (fieldClass != nullptr && found.onCard != 0) {
        // A hit while searching a card: the card by its number, the field
        // on it or, for a background field, in its background for this card.
        card = reinterpret_cast<ObjectHandle>(
            Send<SubObjectByNumberMethod>(stack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), int32_t(found.where)));
        if (card != nullptr && found.inBackgroundComponent != 0) {
            // A background field is looked up in the background, with the card passed along so
            // that the lookup is for that card.
            ObjectHandle background = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card, kSelGetBkgndObject));
            if (background != nullptr)
                field = reinterpret_cast<ObjectHandle>(Send<SubObjectByIdMethod>(
                    background, kSelGetSubObjectByID, fieldClass, reinterpret_cast<intptr_t>(card), found.objectId));
            Release(background);
        } else if (card != nullptr) {
            field = reinterpret_cast<ObjectHandle>(
                Send<SubObjectByIdMethod>(card, kSelGetSubObjectByID, fieldClass, intptr_t(0), found.objectId));
        }
    } else if (fieldClass != nullptr) {
        // A hit in a background's own texts: its first card.
        ObjectHandle background = reinterpret_cast<ObjectHandle>(
            Send<SubObjectByIdMethod>(stack, kSelGetSubObjectByID, BackgroundClass, intptr_t(0), found.where));
        if (background != nullptr) {
            card = reinterpret_cast<ObjectHandle>(Send<SubObjectByNumberMethod>(
                stack, kSelGetSubObjectByNumber, CardClass, reinterpret_cast<intptr_t>(background), int32_t(0)));
            if (card != nullptr)
                field = reinterpret_cast<ObjectHandle>(Send<SubObjectByIdMethod>(
                    background, kSelGetSubObjectByID, fieldClass, reinterpret_cast<intptr_t>(card), found.objectId));
        }
        Release(background);
    }
    Release(stack);
    if (card == nullptr || field == nullptr) {
        Release(card);
        Release(field);
        return nullptr;
    }
    // If the card is already current this returns at once, and the selection below is still set.
    GoToCard(card, kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld);
    Release(card);
    Send<PartFindSelectionMethod>(field, kSelSetFindSelection, found.start, found.end);
    return field;
}

// The reference is given up before returning, so use the result as a found-or-not answer or retain
// it before anything can free the field.
ObjectHandle ShowFoundText(const FindResult& found) {
    ObjectHandle field = GoToFoundText(found);
    Release(field);
    return field;
}

void RecordClickLocation() {
    PortPoint point{0, 0};
    if (g_currentView != nullptr && CardWindowMouseLocation(&point)) AsCardView(g_currentView)->clickPoint = point;
}

// Drops the view without a close operation or any message to the card. The startup message becomes
// due again, while the two hooks stay installed.
void ResetNavigation() {
    ObjectHandle view = g_currentView;
    g_currentView = nullptr;
    Release(view);
    SetThisCardOfNavigation(nullptr);
    g_changing = 0;
    g_startupPending = true;
    g_quitPending = false;
    g_lastOpenError = 0;
}
