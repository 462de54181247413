// The card view's undo actions and menu commands: the clipboard for parts
// and cards, deleting and creating parts, cards and backgrounds, moving the
// selected part within its layer, the info and script editors, navigation,
// find, save, compact and print, and undo. Save As is card_view_save.cpp.
#include "shell/card_view_operations.h"

#include <cstring>

#include "objects/background_object.h"
#include "objects/card_object.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "objects/storage_classes.h"
#include "platform/util/errors.h"
#include "resources/modification_string_ids.h"
#include "script/modification_checks.h"
#include "script/registries.h"
#include "services/clipboard_formats.h"
#include "shell/app_globals.h"
#include "shell/card_view_input.h"
#include "shell/component_view.h"
#include "shell/undo_manager.h"
#include "shell/window_handler.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"
#include "stackdb/text_search.h"

namespace {

// Null until SetCardViewErrorReporter installs one. While it is null, ShowCardViewPendingError
// does nothing and the error stays set but unshown.
void (*g_showPendingError)() = nullptr;
// A copy of the installed table, in which each entry may be null. Callers test an entry before
// using it and either fall back to a direct call, as ShowCard does, or do without the service, as
// the print command does.
CardViewServices g_services{};
// The last find of the menu, for Find Same: its text, options and
// restriction (a name restriction with a handle of its own).
unsigned char g_lastFindText[256] = {0};
// Stored together with the text on each accepted find, so Find Same repeats the same word or
// literal and case choices.
uint16_t g_lastFindOptions = 0;
FindRequest g_lastRestriction{};
// Tells Find Same whether g_lastRestriction is to be used. A cleared request alone would not say
// whether the last find had a restriction.
bool g_lastRestricted = false;

// The locator is a handle only when the kind is kLocateByName; for other kinds it must not be
// freed. Setting it to 0 afterwards makes a second call on the same request harmless.
void FreeRestrictionName(FindRequest* request) {
    if (request->locatorKind == kLocateByName && request->locator != 0)
        FreeHandle(reinterpret_cast<Handle>(request->locator));
    request->locator = 0;
}

// Keeps the restriction of this find for Find Same.
void RememberRestriction(const FindRequest* restriction) {
    // Find Same passes g_lastRestriction itself. Going on would free the very name that the
    // running find is about to search with, so the stored request is left as it is.
    if (restriction == &g_lastRestriction) return;
    FreeRestrictionName(&g_lastRestriction);
    g_lastRestriction = FindRequest{};
    g_lastRestricted = restriction != nullptr;
    if (restriction == nullptr) return;
    g_lastRestriction.restrictionClass = restriction->restrictionClass;
    g_lastRestriction.locatorKind = restriction->locatorKind;
    g_lastRestriction.backgroundFlag = restriction->backgroundFlag;
    g_lastRestriction.locator = restriction->locator;
    // A name is copied into a handle of its own because the caller frees its request after the
    // find. The first byte is the length: a name of 5 characters takes 6 bytes.
    if (restriction->locatorKind == kLocateByName && restriction->locator != 0) {
        auto name = reinterpret_cast<Handle>(restriction->locator);
        const unsigned char* bytes = static_cast<const unsigned char*>(HandleData(name));
        Handle copy = AllocHandle(uint32_t(bytes[0]) + 1);
        if (copy != nullptr) std::memcpy(HandleData(copy), bytes, size_t(bytes[0]) + 1);
        g_lastRestriction.locator = reinterpret_cast<uintptr_t>(copy);
        // Without memory for the name, the restriction is forgotten as a whole, so Find Same does
        // not run with a name locator that has no name.
        if (copy == nullptr) g_lastRestricted = false;
    }
}

// The clipboard format of one part, whatever its own class.
constexpr ClipboardCode kClipPart = MakeClipboardCode("CCmp");
constexpr uint16_t kNavigationFlags = kNavigationMode;
constexpr uint16_t kNewWindowStyle = 0x0FFF;

// Layer moves of the selected part.
enum LayerMove : int { kCloser = 0, kFarther = 1, kFront = 2, kBack = 3 };

// The card is borrowed from the view. A caller that needs it after a delete or a change of card
// must retain it first.
ObjectHandle CardOfView(CardView* self) { return self->view.model; }

// The stack is the card's owner and is borrowed as well. Without a card there is no stack, so the
// commands that start from the stack become unavailable.
ObjectHandle StackOf(CardView* self) {
    ObjectHandle card = self->view.model;
    return card != nullptr ? static_cast<Card*>(card)->base.owner : nullptr;
}

// True for an object that has a record in the store. Null counts as not stored, so callers can
// pass the result of StackOf directly.
bool IsStored(ObjectHandle object) { return object != nullptr && StoreRecordOf(object) != nullptr; }

ObjectHandle PartOf(ObjectHandle view) { return view != nullptr ? AsView(view)->model : nullptr; }

bool ToolChosen(CardView* self) { return self->editTool != kBrowseTool; }

bool ShiftHeld() { return (GetModifierState() & kModifierShift) != 0; }

// Looked up by id on each call, and null when no such class is registered. IsCanvasClass then
// answers false, so the one-canvas rule does not apply.
ClassRecord* CanvasClass() { return _GTN_GETCLASSPTR(ClassIdOf("Canv")); }
bool IsCanvasClass(ClassRecord* cls) {
    ClassRecord* canvas = CanvasClass();
    return cls != nullptr && canvas != nullptr && _GTN_ISSUPERCLASS(cls, canvas);
}

ObjectHandle WindowOf(CardView* self) { return CardViewWindow(self); }

// The installed service takes precedence over the direct call. Both get the same flags and window,
// so the commands that show a card need not know which one runs.
int32_t ShowCard(ObjectHandle card, ObjectHandle window) {
    if (g_services.goToCardInWindow != nullptr) return g_services.goToCardInWindow(card, kNavigationFlags, window);
    return GoToCardInWindow(card, kNavigationFlags, window);
}

int32_t CountOf(ObjectHandle container, ClassRecord* cls) {
    return int32_t(Send<SubObjectCountMethod>(container, kSelGetSubObjectCount, cls));
}
int32_t NumberOf(ObjectHandle object) { return int32_t(Send<GetNumberMethod>(object, kSelGetNumber, uint8_t(1))); }
uint32_t IdOf(ObjectHandle object) { return uint32_t(Send<intptr_t()>(object, kSelGetID)); }
// The handle belongs to the caller, who frees it or keeps it in an undo record. A null result
// means there is no copy, and callers give up before deleting.
Handle TransferOf(ObjectHandle object) {
    return reinterpret_cast<Handle>(Send<SaveToHandleMethod>(object, kSelSaveObjectToHandle));
}

// Delete takes the reference it is sent on over.
bool DeleteObject(ObjectHandle object) {
    // Delete uses up this extra reference, not the caller's. A caller that still needs the pointer
    // afterwards must hold a reference of its own, as the card and part commands do.
    Retain(object);
    return Send<OperationMethod>(object, kSelDelete) != 0;
}

// The installed application table is tried first. The message to the application object is the
// fallback, sent only when that object understands it.
void SetPaintToolOfApplication(int16_t tool) {
    const CardViewApplication* app = GetCardViewApplication();
    if (app != nullptr && app->setPaintTool != nullptr) app->setPaintTool(tool);
    else if (TheApplication != nullptr && _GTN_UNDERSTANDS(TheApplication, kSelSetPaintTool))
        Send<intptr_t(int16_t)>(TheApplication, kSelSetPaintTool, tool);
}
void SetEditToolOfApplication(int16_t tool) {
    if (TheApplication != nullptr && _GTN_UNDERSTANDS(TheApplication, kSelSetEditTool))
        Send<intptr_t(int16_t)>(TheApplication, kSelSetEditTool, tool);
}

// ---- Layers

// The selected view's position in its layer, the layer's count and whether
// a canvas lies at the layer's bottom; false without a selection or while
// the selection is being painted.
bool SelectionPlace(CardView* self, int32_t* position, int32_t* count, bool* canvasBelow, bool* background) {
    // The outputs are set only past this point, so callers must not use them after a false answer.
    if (self->selectedView == nullptr || self->paintSelection != 0) return false;
    *count = 0;
    *position = PartViewIndex(self, self->selectedView, count, background);
    // The layer is named by the selection, not by the edit mode, so the canvas looked up is the
    // one beneath this view even while the other layer is being edited.
    ObjectHandle canvas = LayerCanvasView(self, *background ? 1 : 0);
    *canvasBelow = canvas != nullptr && canvas != self->selectedView;
    // The canvas was needed only for the comparison above, so the reference from LayerCanvasView
    // is given back at once.
    Release(canvas);
    // Position 0 can also mean that the view was not found, so the position alone is no proof of a
    // place in the layer. A positive count is required as well.
    return *count > 0;
}

// Positions run from 0 at the bottom to count - 1 at the top. With 4 views and a canvas at 0, a
// part at 1 can go neither back nor farther because the canvas stays beneath it, and a part at 3
// can go neither closer nor to the front.
bool CanMovePartLayer(CardView* self, int direction) {
    int32_t position = 0, count = 0;
    bool canvasBelow = false, background = false;
    if (!SelectionPlace(self, &position, &count, &canvasBelow, &background)) return false;
    if (direction == kBack || direction == kFarther) return position > 0 && !(canvasBelow && position == 1);
    return position < count - 1;
}

// Works out the new position and renumbers the part. With 5 views, a canvas at the bottom and the
// part at 2, closer gives 3, farther 1, back 1 and front 4.
void MovePartLayer(CardView* self, int direction) {
    int32_t position = 0, count = 0;
    bool canvasBelow = false, background = false;
    if (!SelectionPlace(self, &position, &count, &canvasBelow, &background)) return;
    int32_t target = position;
    switch (direction) {
        case kCloser: target = position + 1; break;
        // Directly above the canvas the target stays where it is, so the part does not slip below
        // it.
        case kFarther: target = canvasBelow && position == 1 ? position : position - 1; break;
        case kBack: target = canvasBelow ? 1 : 0; break;
        case kFront: target = count - 1; break;
        default: return;
    }
    ObjectHandle part = PartOf(self->selectedView);
    // The number is sent to the part, not to its view; the view lists are not touched here. The
    // target check stops a farther move from position 0, which would give -1.
    if (target >= 0 && part != nullptr) Send<SetNumberMethod>(part, kSelSetNumber, target, uint8_t(1));
}

// Query and perform use the same test, so the menu state and the action agree. The test is
// repeated on perform because the selection may have changed since the menu asked.
intptr_t LayerCommand(CardView* self, uint16_t mode, int direction) {
    if (mode == kCommandQuery) return CanMovePartLayer(self, direction) ? 1 : 0;
    if (mode != kCommandPerform || !CanMovePartLayer(self, direction)) return 0;
    MovePartLayer(self, direction);
    return 1;
}

// ---- Undo

// Whether the pending action is one this card view may undo: its own, a
// deleted card's of any window, or that of a view inside it (or inside
// another view of the same card).
bool UndoBelongsHere(CardView* self) {
    // The target comes with a reference, which is released after the walk. Nothing pending means
    // nothing to undo.
    ObjectHandle target = GetUndoTarget();
    if (target == nullptr) return false;
    bool ours = target == self || IsUndoSelector(SelectorOf("UndoDeleteCard"));
    // Climbs from the undo target through its parents until it meets this view, another card view
    // or something that is not a view. The step upward is at the end of the body, so the loop
    // header has none.
    for (ObjectHandle at = target; !ours && at != nullptr && _GTN_ISCLASS(at, ViewClass);) {
        if (at == self) ours = true;
        else if (_GTN_ISCLASS(at, CardViewClass)) {
            // The nearest other card view settles the matter: the action is ours only if both show
            // the same card. Its parents are not looked at.
            ours = AsView(at)->model == self->view.model;
            break;
        }
        at = AsView(at)->parent;
    }
    Release(target);
    return ours;
}

// The record of a deleted part: what re-creates it, and how to find it again.
struct DeletedPart {
    // Owned by the record and freed on discard. Undo leaves it in place, so the part can be made
    // again after a redo.
    Handle data;          // its transfer handle
    ClassRecord* cls;
    // Changes over time: each undo stores the id of the part it made, so that redo finds the new
    // part and not the one first deleted.
    uint32_t id;
    uint16_t background;  // it lay on the background
};

// The record of a deleted card. The stack is retained; the background is
// kept by id (a background object may be freed while the stack is open) and
// by its data when the card was its only one.
struct DeletedCard {
    // Owned by the record, like backgroundData, and freed only on discard. Both survive an undo,
    // so undo and redo can alternate.
    Handle cardData;
    Handle backgroundData;   // 0 unless the card was its background's only one
    uint32_t backgroundId;
    ObjectHandle stack;      // retained
    // Needed together with cardId, because the stack looks up its sub-objects by class and id.
    ClassRecord* cls;
    uint32_t cardId;
    int32_t number;          // where the card stood in the stack
};

// A handle too small for the record gives null. That is the state before kUndoBegin has sized it
// and again after kUndoDiscard has shrunk it to 0, so the undo steps can tell a filled record from
// an empty one.
template <typename T>
T* RecordIn(Handle data) {
    return data != nullptr && GetHandleSize(data) >= sizeof(T) ? static_cast<T*>(HandleData(data)) : nullptr;
}

// Borrowed, and possibly null when the view has no background. FindPart checks for that before
// sending anything.
ObjectHandle PartContainer(CardView* self, bool background) { return background ? self->background : CardOfView(self); }

// Returns a reference that the caller releases, or null. For a background part the card is passed
// as well, the same pairing PasteInto uses when it makes one.
ObjectHandle FindPart(CardView* self, ClassRecord* cls, uint32_t id, bool background) {
    ObjectHandle container = PartContainer(self, background);
    if (container == nullptr) return nullptr;
    const intptr_t owner = background ? reinterpret_cast<intptr_t>(CardOfView(self)) : 0;
    return reinterpret_cast<ObjectHandle>(Send<SubObjectByIdMethod>(container, kSelGetSubObjectByID, cls, owner, id));
}

// Makes an object from transfer data in a card, background or stack. The data stays with the
// caller, which is what lets undo use the same handle again, and the new object comes with a
// reference to release.
ObjectHandle PasteInto(ObjectHandle container, ObjectHandle card, bool background, Handle data, int32_t position) {
    const intptr_t second = background ? reinterpret_cast<intptr_t>(card) : 0;
    return reinterpret_cast<ObjectHandle>(
        Send<CreateFromHandleMethod>(container, kSelCreateSubObjectFromHandle, data, second, position, int32_t(0)));
}

// Returns a reference that the caller releases, or null when the stack has no such card any more.
ObjectHandle FindCard(ObjectHandle stack, ClassRecord* cls, uint32_t id) {
    return reinterpret_cast<ObjectHandle>(
        Send<SubObjectByIdMethod>(stack, kSelGetSubObjectByID, cls, intptr_t(0), id));
}

ObjectHandle FindBackground(ObjectHandle stack, uint32_t id) {
    return reinterpret_cast<ObjectHandle>(
        Send<SubObjectByIdMethod>(stack, kSelGetSubObjectByID, BackgroundClass, intptr_t(0), id));
}

// Records the deletion of the selected part as the pending action.
void RecordPartDeletion(CardView* self) { RememberUndo(self, SelectorOf("UndoDeletePart")); }
void RecordCardDeletion(CardView* self) { RememberUndo(self, SelectorOf("UndoDeleteCard")); }

// ---- Clipboard

// The selected part on the clipboard; with cut it is deleted after.
bool CopySelectedPart(CardView* self, bool cut) {
    ObjectHandle part = PartOf(self->selectedView);
    return part != nullptr && CopyPartToClipboard(part, cut);
}

}  // namespace

bool CopyPartToClipboard(ObjectHandle part, bool cut) {
    // The part is usually known only through the view's borrowed model. This reference keeps it
    // valid while a cut deletes it.
    Retain(part);
    Handle data = TransferOf(part);
    bool written = false;
    if (data != nullptr) {
        ClipboardBeginPut();
        written = ClipboardPutHandle(kClipPart, data) == 0;
        // Putting the data on the clipboard leaves this handle with the caller, so it is freed
        // whether or not the put succeeded.
        FreeHandle(data);
        if (cut) DeleteObject(part);
    }
    Release(part);
    return written;
}

// The card and its background on the clipboard, written only when both
// could be copied; with cut the card is deleted after.
bool CopyCardToClipboard(ObjectHandle card, bool cut) {
    // The background comes with a reference, which is no longer needed once its transfer data has
    // been made.
    ObjectHandle background = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card, kSelGetBkgndObject));
    Handle cardData = TransferOf(card);
    Handle backgroundData = background != nullptr ? TransferOf(background) : nullptr;
    Release(background);
    bool written = false;
    // Both copies are made before the clipboard is opened for writing, so a card that cannot be
    // transferred does not disturb it.
    if (cardData != nullptr && backgroundData != nullptr) {
        ClipboardBeginPut();
        written = ClipboardPutHandle(kClipCard, cardData) == 0 && ClipboardPutHandle(kClipBackground, backgroundData) == 0;
        // The card goes only after both formats were accepted. A half-written clipboard leaves the
        // card in place.
        if (written && cut) DeleteObject(card);
    }
    if (cardData != nullptr) FreeHandle(cardData);
    if (backgroundData != nullptr) FreeHandle(backgroundData);
    return written;
}

// The part on the clipboard made on the card or its background; null when
// there is none, its class is unknown, or it is a second canvas.
ObjectHandle PastePartFromClipboard(ObjectHandle card, ObjectHandle background, bool onBackground, int32_t position) {
    // A fresh handle that belongs to this function, so it is freed at the end even when the paste
    // is refused.
    Handle data = ClipboardGetNewHandle(kClipPart);
    if (data == nullptr) return nullptr;
    ObjectHandle made = nullptr;
    ObjectHandle container = onBackground ? background : card;
    // The class is read from the data, so a canvas can be refused before anything is created.
    ClassRecord* cls = _GTN_GETCOPYCLASS(data);
    if (cls != nullptr && container != nullptr) {
        bool refused = false;
        if (IsCanvasClass(cls)) {
            const intptr_t owner = onBackground ? reinterpret_cast<intptr_t>(card) : 0;
            // Asking for canvas number 0 finds out whether the layer already has one. The result
            // serves only as a yes or no and is released at once.
            auto canvas = reinterpret_cast<ObjectHandle>(
                Send<SubObjectByNumberMethod>(container, kSelGetSubObjectByNumber, CanvasClass(), owner, int32_t(0)));
            refused = canvas != nullptr;
            Release(canvas);
        }
        if (!refused) made = PasteInto(container, card, onBackground, data, position);
    }
    FreeHandle(data);
    return made;
}

// A card from the clipboard at the position, in the background given or,
// with none, in a new one made from the clipboard's background.
ObjectHandle PasteCardFromClipboard(ObjectHandle stack, int32_t position, ObjectHandle background) {
    Handle cardData = ClipboardGetNewHandle(kClipCard);
    // The background data is fetched only when it will be used. With a background given, the
    // clipboard's own background is ignored.
    Handle backgroundData = background == nullptr ? ClipboardGetNewHandle(kClipBackground) : nullptr;
    ObjectHandle made = nullptr;
    ObjectHandle madeBackground = nullptr;
    if (cardData != nullptr && background == nullptr && backgroundData != nullptr)
        background = madeBackground = PasteInto(stack, nullptr, false, backgroundData, -1);
    // Also covers a new background that could not be made: background is then still null and no
    // card is created.
    if (cardData != nullptr && background != nullptr)
        made = reinterpret_cast<ObjectHandle>(Send<CreateFromHandleMethod>(
            stack, kSelCreateSubObjectFromHandle, cardData, reinterpret_cast<intptr_t>(background), position, int32_t(0)));
    // Releases only the reference from a background made here. One passed in stays the caller's,
    // which is why it has a variable of its own.
    Release(madeBackground);
    if (cardData != nullptr) FreeHandle(cardData);
    if (backgroundData != nullptr) FreeHandle(backgroundData);
    return made;
}

namespace {

// A tool is chosen, there is a selection of the class (any class for 0) and
// it may be deleted.
bool CanEditSelection(CardView* self, uint32_t classId) {
    // Parts cannot be cut or cleared while browsing, even if one is still selected.
    if (!ToolChosen(self)) return false;
    ObjectHandle part = PartOf(self->selectedView);
    if (part == nullptr) return false;
    // Menu commands may name a class, and then a selected part of another class leaves the command
    // unavailable. Class 0 skips this test.
    if (classId != 0) {
        ClassRecord* cls = _GTN_GETCLASSPTR(classId);
        if (cls == nullptr || !_GTN_ISCLASS(part, cls)) return false;
    }
    return CanDeleteObject(part, false);
}

// A stack keeps at least one card: with 2 cards one may go, with 1 the command is unavailable.
bool CardMayBeDeleted(CardView* self) {
    ObjectHandle stack = StackOf(self);
    ObjectHandle card = CardOfView(self);
    return stack != nullptr && card != nullptr && CountOf(stack, CardClass) > 1 && CanDeleteObject(card, false);
}

// The views of a deleted card go, unless its window has already moved the
// view to another card (whose views are then the ones shown).
void LetGoOfDeletedCard(CardView* self, ObjectHandle card) {
    // Compares addresses, so the caller must still hold a reference to the deleted card. Otherwise
    // a new card at the same address could pass for it.
    if (self->view.model == card) ReleasePartViews(self);
}

// For calls that do not get as far as performing: a query gets the availability, and everything
// else, including a perform that is unavailable, gets 0.
intptr_t Answer(uint16_t mode, bool available) {
    if (mode == kCommandQuery) return available ? 1 : 0;
    return 0;
}

// The object an info or script command names: the card, its background or
// its stack, by class.
ObjectHandle EditedObject(CardView* self, uint32_t classId) {
    // The result is borrowed, and null for an unknown class or one of another kind, which makes
    // the command unavailable.
    ClassRecord* cls = _GTN_GETCLASSPTR(classId);
    if (cls == nullptr) return nullptr;
    if (_GTN_ISSUPERCLASS(cls, CardClass)) return CardOfView(self);
    if (_GTN_ISSUPERCLASS(cls, BackgroundClass)) return self->background;
    if (_GTN_ISSUPERCLASS(cls, StackClass)) return StackOf(self);
    return nullptr;
}

intptr_t EditCardObjectInfo(CardView* self, uint16_t mode, uint32_t classId, bool script) {
    ObjectHandle object = EditedObject(self, classId);
    // A nonzero answer from CheckUserLevel is a refusal, hence the negation. Only the script
    // editor asks for level 5; the info dialog is not held to it.
    const bool available = object != nullptr && _GTN_FINDUNSTOREDLEVEL(object) < 1 &&
                           (!script || !CheckUserLevel(5, false));
    if (mode == kCommandQuery) return available ? 1 : 0;
    if (mode != kCommandPerform || !available) return 0;
    Send<OperationMethod>(object, script ? kSelEditScript : kSelEditInfo);
    return 1;
}

}  // namespace

// Climbs the parents to the nearest window handler and returns it borrowed. The class pointer is
// tested first because it may not be set yet. An ancestor that is neither window nor view ends the
// search with null, since it has no parent field to follow.
ObjectHandle CardViewWindow(CardView* self) {
    for (ObjectHandle at = self->view.parent; at != nullptr;) {
        if (WindowHandlerClass != nullptr && _GTN_ISCLASS(at, WindowHandlerClass)) return at;
        if (!_GTN_ISCLASS(at, ViewClass)) return nullptr;
        at = AsView(at)->parent;
    }
    return nullptr;
}

void SetCardViewErrorReporter(void (*show)()) { g_showPendingError = show; }
void ShowCardViewPendingError() {
    if (g_showPendingError != nullptr) g_showPendingError();
}
// The reporter takes no argument, so the error must be set before it is called.
void ShowCardViewError(int32_t error) {
    SetUtilityError(error, nullptr);
    ShowCardViewPendingError();
}

// The table is copied, so the caller need not keep it. Null clears every entry, which also makes
// printing unavailable.
void SetCardViewServices(const CardViewServices* services) { g_services = services != nullptr ? *services : CardViewServices{}; }
const CardViewServices& CardViewServicesInUse() { return g_services; }

// ---- Undo actions

intptr_t VCrd_UndoNewPart(CardView* self, int16_t code, Handle) {
    // Undoing a new part clears the selection through the ordinary command, so it acts on
    // whichever part is selected at that moment, and with class 0 any class will do. The command's
    // own result does not affect the answer.
    if (code == kUndoUndo) VCrd_CmdClear(self, kCommandPerform, 0, nullptr);
    return code == kUndoBegin || code == kUndoUndo ? 1 : 0;
}

intptr_t VCrd_UndoDeletePart(CardView* self, int16_t code, Handle data) {
    // Null during kUndoBegin for a new action, as the handle has not been sized yet. That branch
    // does not use it.
    DeletedPart* record = RecordIn<DeletedPart>(data);
    switch (code) {
        case kUndoBegin: {
            ObjectHandle part = PartOf(self->selectedView);
            // The handle is sized before the transfer data is made, so a failed resize leaves no
            // data to free.
            if (part == nullptr || !ResizeHandle(data, sizeof(DeletedPart))) return 0;
            Handle transfer = TransferOf(part);
            if (transfer == nullptr) return 0;
            // The owner decides which layer the part returns to. A part owned by something other
            // than this view's background is recorded as a card part.
            ObjectHandle owner = AsPersistent(part)->owner;
            *static_cast<DeletedPart*>(HandleData(data)) =
                DeletedPart{transfer, ClassOf(part), IdOf(part), uint16_t(owner != nullptr && owner == self->background)};
            return 1;
        }
        case kUndoUndo: {
            // Putting a part back changes the stack, so a refused user level stops it. The record
            // stays as it was.
            if (record == nullptr || record->data == nullptr || CheckUserLevel(4, true)) return 0;
            const bool background = record->background != 0;
            // The record does not keep the part's former position, so -1 is passed in its place.
            ObjectHandle made = PasteInto(PartContainer(self, background), CardOfView(self), background, record->data, -1);
            if (made == nullptr) return 0;
            // The part just made may have another id than the deleted one. Without this, redo
            // could look for a part that is gone.
            record->id = IdOf(made);
            Release(made);
            return 1;
        }
        case kUndoRedo: {
            if (record == nullptr) return 0;
            // Looks the part up again instead of keeping a pointer, since it may have been deleted
            // by other means meanwhile. Redo then fails without doing anything.
            ObjectHandle part = FindPart(self, record->cls, record->id, record->background != 0);
            if (part == nullptr) return 0;
            DeleteObject(part);
            // Returns the reference from FindPart; the deletion used up a separate one.
            Release(part);
            return 1;
        }
        case kUndoDiscard:
            // The transfer data goes first, while the record still names it. Clearing the record
            // and shrinking the handle then makes a second discard find nothing to free.
            if (record != nullptr && record->data != nullptr) FreeHandle(record->data);
            if (record != nullptr) *record = DeletedPart{};
            ResizeHandle(data, 0);
            return 1;
        default:
            return 0;
    }
}

intptr_t VCrd_UndoDeleteCard(CardView* self, int16_t code, Handle data) {
    DeletedCard* record = RecordIn<DeletedCard>(data);
    switch (code) {
        case kUndoBegin: {
            ObjectHandle card = CardOfView(self);
            ObjectHandle stack = StackOf(self);
            if (card == nullptr || stack == nullptr || self->background == nullptr ||
                !ResizeHandle(data, sizeof(DeletedCard)))
                return 0;
            // Filled in locally and stored in one step at the end, so the early returns do not
            // leave a half-filled record with handles in it.
            DeletedCard made{};
            made.cardData = TransferOf(card);
            if (made.cardData == nullptr) return 0;
            // The card's background goes with its last card.
            if (CountOf(self->background, CardClass) < 2) {
                // For a background with 1 card the count is below 2 and its data is kept too. With
                // 3 cards the background survives the deletion, and its id is enough to find it.
                made.backgroundData = TransferOf(self->background);
                if (made.backgroundData == nullptr) {
                    // The card data is not in the record yet, so a later discard would not free
                    // it.
                    FreeHandle(made.cardData);
                    return 0;
                }
            }
            made.backgroundId = IdOf(self->background);
            made.stack = stack;
            // The record must be able to reach the stack for as long as the action is pending,
            // independently of this view.
            Retain(stack);
            made.cls = ClassOf(card);
            made.cardId = IdOf(card);
            // Read before the deletion, while the card still has its place; undo passes it as the
            // position for the new card.
            made.number = NumberOf(card);
            *static_cast<DeletedCard*>(HandleData(data)) = made;
            return 1;
        }
        case kUndoUndo: {
            if (record == nullptr || record->cardData == nullptr || CheckUserLevel(4, true)) return 0;
            // Saved data means that the background went with the card and must be made again.
            // Otherwise the background is still in the stack and is found by id. Either way the
            // result carries a reference.
            ObjectHandle background = record->backgroundData != nullptr
                                          ? PasteInto(record->stack, nullptr, false, record->backgroundData, -1)
                                          : FindBackground(record->stack, record->backgroundId);
            ObjectHandle card = nullptr;
            if (background != nullptr)
                card = reinterpret_cast<ObjectHandle>(
                    Send<CreateFromHandleMethod>(record->stack, kSelCreateSubObjectFromHandle, record->cardData,
                                                 reinterpret_cast<intptr_t>(background), record->number, int32_t(0)));
            // The card has been made or has failed by now, so the reference is released before the
            // two cases part.
            Release(background);
            if (card == nullptr) {
                ShowCardViewError(kErrCantCreateCard);
                return 0;
            }
            // Redo needs the new card's id. The background id needs no such update: where the
            // background was made again, its data stays in the record and the next undo uses that
            // and not the id.
            record->cardId = IdOf(card);
            // Undo takes the user to the restored card, in the window of the view that performs
            // the undo.
            ShowCard(card, WindowOf(self));
            Release(card);
            return 1;
        }
        case kUndoRedo: {
            if (record == nullptr || record->stack == nullptr) return 0;
            ObjectHandle card = FindCard(record->stack, record->cls, record->cardId);
            if (card == nullptr) return 0;
            DeleteObject(card);
            // Returns the reference from FindCard; DeleteObject took one of its own.
            Release(card);
            return 1;
        }
        case kUndoDiscard:
            if (record != nullptr) {
                if (record->cardData != nullptr) FreeHandle(record->cardData);
                if (record->backgroundData != nullptr) FreeHandle(record->backgroundData);
                // Balances the Retain made when the deletion was recorded. It must come before the
                // record is cleared, or the stack would stay referenced.
                if (record->stack != nullptr) Release(record->stack);
                *record = DeletedCard{};
            }
            ResizeHandle(data, 0);
            return 1;
        default:
            return 0;
    }
}

// ---- Commands

intptr_t VCrd_CmdUndo(CardView* self, uint16_t mode, uint32_t, void*) {
    // Other modes are turned away before the undo target is looked up.
    if (mode != kCommandQuery && mode != kCommandPerform) return 0;
    if (!UndoBelongsHere(self)) return 0;
    // One call serves both directions, so the same menu command undoes and then redoes.
    if (mode == kCommandPerform) UndoRedo();
    return 1;
}

intptr_t VCrd_CmdCut(CardView* self, uint16_t mode, uint32_t classId, void*) {
    const bool available = CanEditSelection(self, classId);
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    // The undo record reads the selected part, so it has to be taken while that part still exists
    // and is selected.
    RecordPartDeletion(self);
    CopySelectedPart(self, true);
    return 1;
}

intptr_t VCrd_CmdCopy(CardView* self, uint16_t mode, uint32_t, void*) {
    // Copying changes nothing, so it asks for a user level above 3 and not for the right to delete
    // the part. The class from the menu is ignored here, unlike in cut.
    const bool available = ToolChosen(self) && self->selectedView != nullptr && CurrentUserLevel() > 3;
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    CopySelectedPart(self, false);
    return 1;
}

intptr_t VCrd_CmdPaste(CardView* self, uint16_t mode, uint32_t, void*) {
    ObjectHandle card = CardOfView(self);
    const bool available = ClipboardHasFormat(kClipPart) && ToolChosen(self) && card != nullptr &&
                           CanModifyCardInfo(card, false);
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    // Clears an older error, so a failed paste does not report something that happened before it.
    SetUtilityError(0, nullptr);
    ObjectHandle made = PastePartFromClipboard(card, self->background, self->editBackground != 0, -1);
    if (made == nullptr) {
        ShowCardViewPendingError();
        // A failed paste still answers 1: the command was handled, and its error has been shown.
        return 1;
    }
    Release(made);
    // The paint tool is switched off only after a successful paste; a failed one leaves the tool
    // as it was.
    SetPaintToolOfApplication(0);
    return 1;
}

// Deletes the selected part, recording it for undo.
static intptr_t DeleteSelectedPart(CardView* self, uint16_t mode, uint32_t classId, bool endDrag) {
    const bool available = CanEditSelection(self, classId);
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    // A running drag refers to the part, so it is ended before the part is recorded and deleted.
    if (endDrag) EndCardViewPartDrag(self);
    RecordPartDeletion(self);
    // Not null here, because CanEditSelection has already found a part. The reference keeps it
    // valid until the deletion returns.
    ObjectHandle part = PartOf(self->selectedView);
    Retain(part);
    DeleteObject(part);
    Release(part);
    return 1;
}

// Differs from VCrd_CmdDeleteCardComponent only in ending a running drag first. Undoing a new part
// also comes through here.
intptr_t VCrd_CmdClear(CardView* self, uint16_t mode, uint32_t classId, void*) {
    return DeleteSelectedPart(self, mode, classId, true);
}

intptr_t VCrd_CmdDeleteCardComponent(CardView* self, uint16_t mode, uint32_t classId, void*) {
    return DeleteSelectedPart(self, mode, classId, false);
}

intptr_t VCrd_CmdCopyCard(CardView* self, uint16_t mode, uint32_t, void*) {
    // The background is not tested here. If it cannot be copied, CopyCardToClipboard writes
    // nothing and the error is shown.
    const bool available = IsStored(StackOf(self)) && CardOfView(self) != nullptr;
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    SetUtilityError(0, nullptr);
    if (!CopyCardToClipboard(CardOfView(self), false)) ShowCardViewPendingError();
    return 1;
}

intptr_t VCrd_CmdCutCard(CardView* self, uint16_t mode, uint32_t, void*) {
    const bool available = CardMayBeDeleted(self);
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    SetUtilityError(0, nullptr);
    ObjectHandle card = CardOfView(self);
    // The view may move to another card during the cut. This reference keeps the old card's
    // address valid for the comparison in LetGoOfDeletedCard.
    Retain(card);
    // Recorded before the cut, since the record needs the card's data, its number and the card
    // count of its background as they are now.
    RecordCardDeletion(self);
    if (!CopyCardToClipboard(card, true)) ShowCardViewPendingError();
    else LetGoOfDeletedCard(self, card);
    Release(card);
    return 1;
}

intptr_t VCrd_CmdPasteCard(CardView* self, uint16_t mode, uint32_t, void*) {
    ObjectHandle stack = StackOf(self);
    const bool available = IsStored(stack) && !CheckUserLevel(4, false) && ClipboardHasFormat(kClipCard) &&
                           ClipboardHasFormat(kClipBackground);
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    // With Shift held the card joins the current background. Without it, null is passed and a new
    // background is made from the clipboard.
    ObjectHandle background = ShiftHeld() ? self->background : nullptr;
    // The position is that of the card after this one: from card number 3 the paste asks for 4.
    ObjectHandle card = PasteCardFromClipboard(stack, NumberOf(CardOfView(self)) + 1, background);
    if (card == nullptr) {
        ShowCardViewPendingError();
        return 1;
    }
    ShowCard(card, WindowOf(self));
    Release(card);
    return 1;
}

intptr_t VCrd_CmdDeleteCard(CardView* self, uint16_t mode, uint32_t, void*) {
    const bool available = CardMayBeDeleted(self);
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    ObjectHandle card = CardOfView(self);
    Retain(card);
    RecordCardDeletion(self);
    DeleteObject(card);
    // Comes after the deletion, because only then is it known whether the window has moved this
    // view to another card.
    LetGoOfDeletedCard(self, card);
    Release(card);
    return 1;
}

intptr_t VCrd_CmdDeleteBackground(CardView* self, uint16_t mode, uint32_t, void*) {
    ObjectHandle stack = StackOf(self);
    // A stack keeps at least one background, so the command needs 2 or more.
    const bool available = stack != nullptr && self->background != nullptr && CountOf(stack, BackgroundClass) >= 2 &&
                           CanDeleteObject(self->background, false);
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    // Without a way to ask, nothing is deleted. Declining also answers 1, because the command was
    // handled.
    if (g_services.confirmWarning == nullptr ||
        !g_services.confirmWarning(kMsgDeleteWarningTitle, kMsgDeleteBackgroundWarning))
        return 1;
    ObjectHandle background = self->background;
    // Taken before the part views are released, so the background stays valid even if the view's
    // own hold on it ends there.
    Retain(background);
    // The view lets go of what it shows of the background before it goes.
    ReleasePartViews(self);
    DeleteObject(background);
    Release(background);
    return 1;
}

intptr_t VCrd_CmdDeleteStack(CardView* self, uint16_t mode, uint32_t, void*) {
    ObjectHandle stack = StackOf(self);
    const bool available = stack != nullptr && CanDeleteObject(stack, false);
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    if (g_services.confirmWarning == nullptr ||
        !g_services.confirmWarning(kMsgDeleteWarningTitle, kMsgDeleteStackWarning))
        return 1;
    // A pending card deletion holds a reference to its stack. It is dropped before the stack is
    // deleted.
    DiscardUndoOfObject(self);
    Retain(stack);
    DeleteObject(stack);
    Release(stack);
    return 1;
}

// A new card in the background after this card (at this card's place while
// Shift is held), shown in the view's window; error 17 when none is made.
static void NewCardAfterThis(CardView* self, ObjectHandle stack, ObjectHandle background, bool shift) {
    // From card number 3 the new card is asked for at 4, or at 3 with Shift, in which case it
    // takes this card's place.
    const int32_t at = NumberOf(CardOfView(self)) + (shift ? 0 : 1);
    auto card = reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
        stack, kSelCreateSubObject, CardClass, reinterpret_cast<intptr_t>(background),
        static_cast<const unsigned char*>(nullptr), at));
    if (card == nullptr) {
        ShowCardViewError(kErrCantCreateCard);
        return;
    }
    // The new card's reference is needed until it is shown, and is released right after.
    ShowCard(card, WindowOf(self));
    Release(card);
}

intptr_t VCrd_CmdNewCard(CardView* self, uint16_t mode, uint32_t, void*) {
    ObjectHandle stack = StackOf(self);
    const bool available = stack != nullptr && CanModifyCardInfo(stack, false);
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    NewCardAfterThis(self, stack, self->background, ShiftHeld());
    return 1;
}

intptr_t VCrd_CmdNewBkgnd(CardView* self, uint16_t mode, uint32_t, void*) {
    ObjectHandle stack = StackOf(self);
    const bool available = stack != nullptr && self->background != nullptr && CanModifyCardInfo(stack, false);
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    // Read once and passed on, so that the background and its first card follow the same choice
    // even if the key is let go in between.
    const bool shift = ShiftHeld();
    const int32_t backgroundAt = NumberOf(self->background) + (shift ? 0 : 1);
    auto background = reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
        stack, kSelCreateSubObject, BackgroundClass, intptr_t(0), static_cast<const unsigned char*>(nullptr),
        backgroundAt));
    if (background == nullptr) {
        ShowCardViewError(kErrCantCreateBackground);
        return 1;
    }
    // The new background takes the size of the current card. This is done before its first card is
    // created.
    PortRect rect{0, 0, 0, 0};
    Send<ViewRectMethod>(CardOfView(self), kSelGetRectangle, &rect);
    Send<InfoSetRectMethod>(background, kSelSetRectangle, &rect);
    // A background is made together with a card in it, and showing that card is what brings the
    // new background into view.
    NewCardAfterThis(self, stack, background, shift);
    Release(background);
    return 1;
}

intptr_t VCrd_CmdNewCardComponent(CardView* self, uint16_t mode, uint32_t classId, void*) {
    if (mode != kCommandQuery && mode != kCommandPerform) return 0;
    ClassRecord* cls = _GTN_GETCLASSPTR(classId);
    ObjectHandle card = CardOfView(self);
    if (cls == nullptr || card == nullptr) return 0;
    const bool canvas = IsCanvasClass(cls);
    if (canvas) {
        // -1 asks for the layer being edited, which is the layer the new part would go to. The
        // pointer is only tested for null after the release, not followed.
        ObjectHandle bottom = LayerCanvasView(self, -1);
        Release(bottom);
        if (bottom != nullptr) return 0;   // one canvas per layer
    }
    // Without a background the part goes to the card, even in background editing.
    const bool onBackground = self->editBackground != 0 && self->background != nullptr;
    ObjectHandle container = onBackground ? self->background : card;
    if (mode == kCommandQuery) return CanModifyCardInfo(container, false) ? 1 : 0;
    // Here the check is made with true, where the query passed false. A refusal answers 1 because
    // the command has been dealt with.
    if (!CanModifyCardInfo(container, true)) return 1;
    // A background part is normally made with the current card as its second argument; holding
    // Shift leaves that out. A canvas goes without it in either layer.
    const bool shownOnCard = onBackground && !canvas && !ShiftHeld();
    const intptr_t owner = shownOnCard ? reinterpret_cast<intptr_t>(card) : 0;
    // Must be matched by the call with 0 below. There is no return between the two; one added
    // there would leave redrawing deferred.
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(1));
    const int16_t classNumber = GetClassId(cls);
    // Tools 0 and 1 are browse and paint, so part tools start at 2: a class with number 5 gets
    // tool 7. The tool is set before the part is made.
    SetEditToolOfApplication(canvas ? kPaintTool : int16_t(classNumber + 2));
    SetPaintToolOfApplication(canvas ? 1 : 0);
    using CreatePartMethod = intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t);
    // A canvas is placed at 0, the bottom of the layer, where LayerCanvasView looks for it. Other
    // parts pass -1.
    auto part = reinterpret_cast<ObjectHandle>(Send<CreatePartMethod>(
        container, kSelCreateSubObject, cls, owner, static_cast<const unsigned char*>(nullptr),
        int32_t(canvas ? 0 : -1), uint8_t(0)));
    if (part != nullptr && !canvas) {
        PortRect area{0, 0, 0, 0};
        Send<ViewRectMethod>(container, kSelGetRectangle, &area);
        // An empty container rectangle gives nothing to centre in, so the part keeps the rectangle
        // it was made with.
        if (!EmptyPortRect(area)) {
            // The whole area is the default when the parent cannot tell which portion is visible.
            PortRect visible = area;
            if (self->view.parent != nullptr && _GTN_UNDERSTANDS(self->view.parent, kSelGetVisibleRect))
                Send<VisibleRectMethod>(self->view.parent, kSelGetVisibleRect, &visible, static_cast<ObjectHandle>(self));
            PortRect within{0, 0, 0, 0};
            // If the visible portion does not overlap the area, the part is centred in the whole
            // area.
            if (!SectPortRect(area, visible, &within)) within = area;
            PortRect rect{0, 0, 0, 0};
            Send<ViewRectMethod>(part, kSelGetRectangle, &rect);
            CenterRectIn(&rect, within);
            PortRect clipped{0, 0, 0, 0};
            // True when some of the centred part lies outside the area. With an area 400 wide and
            // a part 500 wide, centring gives -50 to 450, and cutting to the area inset by 3
            // leaves 3 to 397. A part that fits keeps its size.
            if (!SectPortRect(rect, area, &clipped) || !EqualPortRects(clipped, rect)) {
                PortRect inset = area;
                InsetPortRect(&inset, 3, 3);
                if (SectPortRect(rect, inset, &clipped)) rect = clipped;
            }
            Send<InfoSetRectMethod>(part, kSelSetRectangle, &rect);
        }
    }
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(0));
    // The earlier pending action is dropped even when no part was made.
    DiscardCurrentUndo();
    // The error is shown only after redrawing has been allowed again.
    if (part == nullptr) {
        ShowCardViewError(kErrCantCreatePart);
        return 1;
    }
    Release(part);
    return 1;
}

intptr_t VCrd_CmdObjectBack(CardView* self, uint16_t mode, uint32_t, void*) { return LayerCommand(self, mode, kBack); }
intptr_t VCrd_CmdObjectCloser(CardView* self, uint16_t mode, uint32_t, void*) {
    return LayerCommand(self, mode, kCloser);
}
intptr_t VCrd_CmdObjectFarther(CardView* self, uint16_t mode, uint32_t, void*) {
    return LayerCommand(self, mode, kFarther);
}
intptr_t VCrd_CmdObjectFront(CardView* self, uint16_t mode, uint32_t, void*) { return LayerCommand(self, mode, kFront); }

intptr_t VCrd_CmdEditInfo(CardView* self, uint16_t mode, uint32_t classId, void*) {
    return EditCardObjectInfo(self, mode, classId, false);
}
intptr_t VCrd_CmdEditScript(CardView* self, uint16_t mode, uint32_t classId, void*) {
    return EditCardObjectInfo(self, mode, classId, true);
}

intptr_t VCrd_CmdNavigate(CardView* self, uint16_t mode, uint32_t position, void*) {
    // Navigation is offered regardless of the position; a position above 6 is refused only on
    // perform.
    if (mode == kCommandQuery) return 1;
    if (mode != kCommandPerform || position > 6) return 0;
    // Positions 0 to 5 are relative moves and are passed on unchanged. Position 6 goes on to open
    // the new window.
    if (position < 6) {
        GoToRelativeCard(int16_t(position), false, kNavigationFlags);
        return 1;
    }
    // This card in a new window, with the same part selected there.
    int32_t selected = -1;
    bool background = false;
    // The position and layer are remembered, not the view, because the new window has part views
    // of its own for the same card.
    if (self->selectedView != nullptr) selected = PartViewIndex(self, self->selectedView, nullptr, &background);
    CardOpenRequest request{CardOfView(self), 1, 0, kNewWindowStyle, kOpenRecordHistory, 0, 0, nullptr};
    ObjectHandle view = g_services.openCardRequest != nullptr ? g_services.openCardRequest(request, true)
                                                              : OpenWindowRequest(request, true);
    // The selected >= 0 test matters: with -1, PartViewAt would return the topmost view and select
    // a part nobody had chosen. The class test guards the cast.
    if (view != nullptr && selected >= 0 && _GTN_ISCLASS(view, CardViewClass)) {
        ObjectHandle part = PartViewAt(AsCardView(view), selected, background);
        if (part != nullptr)
            Send<SetSelectedObjectMethod>(view, kSelSetSelectedObject, part, uint8_t(1), uint8_t(1));
        Release(part);
    }
    Release(view);
    return 1;
}

// Searches the stack, keeps the request for Find Same, shows the card of the hit and selects the
// found text. False without a stack or text, without a hit, or when the card of the hit cannot be
// had; only the missing hit shows an error.
bool FindTextFromCardView(CardView* self, const unsigned char* text, uint16_t options, bool fromThisCard,
                          const FindRequest* restriction) {
    ObjectHandle stack = StackOf(self);
    if (stack == nullptr || text == nullptr) return false;
    FindRequest request{};
    ObjectHandle first = nullptr;
    if (fromThisCard) {
        // Borrowed from the view, unlike the first card below, which comes with a reference and is
        // released after the search.
        request.startCard = CardOfView(self);
    } else {
        first = reinterpret_cast<ObjectHandle>(
            Send<SubObjectByNumberMethod>(stack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), int32_t(0)));
        request.startCard = first;
    }
    // The first byte is the length, so at most 256 bytes are copied, which is the size of
    // g_lastFindText. The text is kept for Find Same even if the search fails.
    std::memcpy(request.pattern, text, size_t(text[0]) + 1);
    std::memcpy(g_lastFindText, text, size_t(text[0]) + 1);
    g_lastFindOptions = options;
    request.mode = (options & kCardFindLiteral) != 0 ? kFindString : kFindWord;
    request.exact = (options & kCardFindCaseSensitive) != 0 ? 1 : 0;
    request.locatorKind = kLocateAny;
    request.scope = kScopeWrap;
    RememberRestriction(restriction);
    if (restriction != nullptr) {
        request.restrictionClass = restriction->restrictionClass;
        request.locatorKind = restriction->locatorKind;
        // The request only borrows a name handle. It stays with the restriction's owner and must
        // last until the search is over.
        request.locator = restriction->locator;
        request.backgroundFlag = restriction->backgroundFlag;
    }
    FindResult result{};
    const bool found = request.startCard != nullptr && _GTN_FINDTEXTINSTACK(&request, &result);
    Release(first);
    if (!found) {
        ShowCardViewError(kErrTextNotFound);
        return false;
    }
    // The card of the hit, shown, with the found text selected in its part.
    auto card = reinterpret_cast<ObjectHandle>(Send<SubObjectByNumberMethod>(
        stack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), int32_t(result.where)));
    if (card == nullptr) return false;
    // Going to the card is skipped when the hit is on the card already shown.
    if (card != CardOfView(self)) ShowCard(card, WindowOf(self));
    Release(card);
    // Read after ShowCard, because the card and background of this view may have changed with it.
    ObjectHandle container = result.inBackgroundComponent != 0 ? self->background : CardOfView(self);
    ClassRecord* cls = _GTN_GETCLASSPTR(result.classId);
    if (container != nullptr && cls != nullptr) {
        const intptr_t owner = result.inBackgroundComponent != 0 ? reinterpret_cast<intptr_t>(CardOfView(self)) : 0;
        auto part = reinterpret_cast<ObjectHandle>(
            Send<SubObjectByIdMethod>(container, kSelGetSubObjectByID, cls, owner, result.objectId));
        // Goes through both layers for views whose model is the found part. Each match is sent the
        // start and end of the hit.
        for (bool background : {false, true}) {
            PartViewList& list = background ? self->backgroundList : self->cardList;
            for (int32_t i = 0; part != nullptr && i < list.count; ++i) {
                // The entries are fetched anew for each position, since the array is valid only
                // until the list changes.
                ObjectHandle view = PartEntries(list)[i].view;
                if (PartOf(view) != part) continue;
                Send<intptr_t(int32_t, int32_t)>(view, kSelSetSelection, int32_t(result.start), int32_t(result.end));
            }
        }
        Release(part);
    }
    // True once the card of the hit is shown, even if no view of the part was found to carry the
    // selection.
    return true;
}

// Find is offered whenever a card is shown: answering no to the menu's
// question would leave the menu item disabled and the command never run.
intptr_t VCrd_CmdFind(CardView* self, uint16_t mode, uint32_t, void*) {
    const bool available = StackOf(self) != nullptr;
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    // Both strings start with a length byte, so a 0 in the first place means that nothing was
    // entered.
    unsigned char text[256] = {0}, restriction[256] = {0};
    uint16_t options = 0;
    // A missing dialog, a cancelled one and an empty text end the same way: the command counts as
    // handled and the last find is kept.
    if (g_services.askFindText == nullptr || !g_services.askFindText(text, restriction, &options) || text[0] == 0)
        return 1;
    if (restriction[0] == 0) {
        FindTextFromCardView(self, text, options, true);
        return 1;
    }
    // Where to search is script text naming a part; what does not read as
    // one is refused before anything is searched.
    FindRequest limits{};
    // Without a reader the restriction cannot be understood, so it is refused, not ignored:
    // searching the whole stack would find more than was asked for.
    const int32_t error = g_services.readFindRestriction != nullptr ? g_services.readFindRestriction(restriction, &limits)
                                                                    : kErrIllegalFindRestriction;
    if (error != 0) {
        // The reader may have stored a name before it failed, so the name is freed on this path
        // too.
        FreeRestrictionName(&limits);
        ShowCardViewError(kErrIllegalFindRestriction);
        return 1;
    }
    FindTextFromCardView(self, text, options, true, &limits);
    // Safe to free by now, because the find has kept its own copy of the name for Find Same.
    FreeRestrictionName(&limits);
    return 1;
}

intptr_t VCrd_CmdFindSame(CardView* self, uint16_t mode, uint32_t, void*) {
    // Needs both a last find in the search itself and a text kept here. An earlier search that did
    // not come through this command leaves the text empty.
    const bool available = _GTN_HASLASTFIND() && g_lastFindText[0] != 0;
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    // The same request again continues after its last hit.
    unsigned char text[256];
    // A local copy is needed because FindTextFromCardView copies its text into g_lastFindText, and
    // memcpy must not be given the same buffer as source and target.
    std::memcpy(text, g_lastFindText, size_t(g_lastFindText[0]) + 1);
    // The stored restriction is passed by its own address, by which RememberRestriction recognises
    // it and leaves it alone.
    FindTextFromCardView(self, text, g_lastFindOptions, true, g_lastRestricted ? &g_lastRestriction : nullptr);
    return 1;
}

// Answers 0 in every mode, so the menu shows it as unavailable and a perform does nothing.
intptr_t VCrd_CmdFindSelection(CardView*, uint16_t, uint32_t, void*) { return 0; }

intptr_t VCrd_CmdSave(CardView* self, uint16_t mode, uint32_t, void*) {
    ObjectHandle stack = StackOf(self);
    if (mode == kCommandQuery) return IsStored(stack) ? 1 : 0;
    if (mode != kCommandPerform || !IsStored(stack)) return 0;
    // A result of 0 means that the save failed. The answer is still 1, since the command was
    // carried out as far as it could be.
    if (Send<SaveObjectMethod>(stack, kSelSaveObject, uint16_t(0)) == 0) ShowCardViewPendingError();
    return 1;
}

intptr_t VCrd_CmdSaveStackAs(CardView* self, uint16_t mode, uint32_t, void*) {
    const bool available = IsStored(StackOf(self));
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    // The flag is the only difference from VCrd_CmdSaveStackCopy, which passes false.
    SaveStackAs(self, true);
    return 1;
}

intptr_t VCrd_CmdSaveStackCopy(CardView* self, uint16_t mode, uint32_t, void*) {
    const bool available = IsStored(StackOf(self));
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    SaveStackAs(self, false);
    return 1;
}

intptr_t VCrd_CmdCompactStack(CardView* self, uint16_t mode, uint32_t, void*) {
    ObjectHandle stack = StackOf(self);
    // The stack must be stored and unlocked, and must have free space to win back. The stored test
    // comes first, so nothing is sent to a null stack.
    const bool available = IsStored(stack) && Send<intptr_t()>(stack, kSelGetLocked) == 0 &&
                           Send<intptr_t()>(stack, kSelGetFreeSize) > 0;
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    // Safe compacting is the default and applies unless an application that understands the
    // question answers 0.
    uint8_t safe = 1;
    if (TheApplication != nullptr && _GTN_UNDERSTANDS(TheApplication, SelectorOf("GetSafeCompact")))
        safe = Send<intptr_t()>(TheApplication, SelectorOf("GetSafeCompact")) != 0 ? 1 : 0;
    SetUtilityError(0, nullptr);
    // A result of 0 alone is not reported; an error must be set as well. It was cleared just
    // above, so one found here comes from this compacting.
    if (Send<intptr_t(uint8_t)>(stack, kSelCompact, safe) == 0 && GetUtilityError() != 0) ShowCardViewPendingError();
    return 1;
}

intptr_t VCrd_CmdPrintCard(CardView* self, uint16_t mode, uint32_t, void*) {
    // Printing exists only as an installed service. There is no fallback, so without it the
    // command is unavailable.
    const bool available = g_services.printCard != nullptr;
    if (mode != kCommandPerform || !available) return Answer(mode, available);
    if (!g_services.printCard(self)) ShowCardViewPendingError();
    return 1;
}
