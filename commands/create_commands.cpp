/*
 * Reads the create and insert statements and turns them into messages to the objects that own the
 * new ones. CreateCommand picks a routine by the word after create; most routines read an optional
 * number and name through ReadPlaceAndName, resolve the owner from the words that follow, and end
 * in a kSelCreateSubObject message. Since everything is read from the shared scanner, each helper
 * must leave the token exactly where the next one expects it. Retained holds the references
 * obtained on the way, and a step that yields no object raises a script error.
 */
#include "commands/create_commands.h"

#include "commands/command_errors.h"
#include "commands/object_operands.h"
#include "objects/background_object.h"
#include "objects/card_object.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "runtime/retained.h"
#include "script/command_table.h"
#include "script/property_values.h"
#include "script/reference_resolution.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/synonyms.h"
#include "script/vocabulary.h"
#include "shell/card_navigation.h"
#include "shell/card_view.h"
#include "shell/card_view_operations.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"
#include "ui/menu_objects.h"
#include "ui/menu_references.h"
#include "ui/menu_root.h"
#include "ui/menu_text.h"
#include "ui/menu_views.h"

namespace {

// Stands for "no number written"; real positions count from 0.
constexpr int32_t kNoPosition = -1;
// Menu-bar insertion modes: into, in place of, before and after a menu.
constexpr int16_t kInsertInto = 0;
constexpr int16_t kInsertReplacing = 1;
constexpr int16_t kInsertBefore = 2;
constexpr int16_t kInsertAfter = 3;
// The window type of a new document window in the application's style.
constexpr uint16_t kNewDocumentWindow = 0x0FFF;

using CreatePartMethod = intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t);
using BarInsertMethod = intptr_t(ObjectHandle menu, int16_t mode, ObjectHandle reference);

// [<number>] [with name <name>] [of|in]: whether an owner follows.
struct PlaceAndName {
    // Zero-based, although scripts count from 1.
    int32_t position = kNoPosition;
    // A counted string; a zero length byte means that no name was given.
    unsigned char name[256] = {0};
    bool ownerFollows = false;
};

bool AcceptOfOrIn() { return AcceptWord(kWordOf) || AcceptWord(kWordIn); }

// Leaves the token just after of or in when ownerFollows is set, ready for the caller to resolve
// the owner. The early return keeps EvaluateInteger from being run on "of", "in" or the end of the
// statement.
PlaceAndName ReadPlaceAndName() {
    PlaceAndName place;
    if (TokenIsWord(kWordOf) || TokenIsWord(kWordIn) || AtStatementEnd()) {
        place.ownerFollows = AcceptOfOrIn();
        return place;
    }
    if (!TokenIsWord(kWordWith)) {
        const int32_t n = EvaluateInteger();
        // "create card 3" gives position 2; zero or a negative number counts as no position.
        if (n >= 1) place.position = n - 1;
    }
    if (AcceptWord(kWordWith)) {
        if (!AcceptWord(kWordName)) RaiseScriptError(kErrObjectNameExpected);
        EvaluateString(place.name);
    }
    place.ownerFollows = AcceptOfOrIn();
    return place;
}

// Lets the owner tell a missing name from a given one. The pointer refers into place, which must
// outlive the call.
const unsigned char* NameOrNull(const PlaceAndName& place) { return place.name[0] != 0 ? place.name : nullptr; }

// The context is the object the new one is tied to besides its owner, such as the background of a
// card. Callers put the result straight into a Retained and test it there.
ObjectHandle NewSubObject(ObjectHandle owner, ClassRecord* cls, ObjectHandle context, const unsigned char* name,
                          int32_t position) {
    return reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
        owner, kSelCreateSubObject, cls, reinterpret_cast<intptr_t>(context), name, position));
}

// The stack named after of/in, else (at the statement's end) the current one.
Retained<> OwnerStack(const PlaceAndName& place, Retained<>* background) {
    if (place.ownerFollows) {
        // Only a caller that passes a slot accepts a background here. It is tried before the
        // stack, and its own stack is then asked for, so that "create card of <background>" fixes
        // both at once.
        if (background != nullptr) {
            ObjectHandle found = nullptr;
            if (TryResolveBackground(&found) == 0 && found != nullptr) {
                background->reset(found);
                return Retained<>(reinterpret_cast<ObjectHandle>(Send<intptr_t()>(found, kSelGetMasterObject)));
            }
        }
        ObjectHandle stack = nullptr;
        if (TryResolveStack(&stack) != 0 || stack == nullptr) RaiseScriptError(kErrStackNameExpected);
        return Retained<>(stack);
    }
    // Without an owner nothing may follow, so stray words raise an error instead of being ignored.
    if (!AtStatementEnd()) RaiseScriptError(kErrStackNameExpected);
    Retained<> stack(CurrentStack());
    if (!stack) RaiseScriptError(kErrStackNameExpected);
    return stack;
}

void CreateCard() {
    const PlaceAndName place = ReadPlaceAndName();
    Retained<> background;
    Retained<> stack = OwnerStack(place, &background);
    // When only a stack is known, the card goes on that stack's first background.
    if (!background) background.reset(SubObjectAt(stack.get(), BackgroundClass, nullptr, 0));
    if (!background) RaiseScriptError(kErrCantCreateCard);
    // The new card is only made: the current card stays on screen.
    Retained<> card(NewSubObject(stack.get(), CardClass, background.get(), NameOrNull(place), place.position));
    if (!card) RaiseScriptError(kErrCantCreateCard);
}

// A background is made together with one card on it. The number and name apply to the background;
// the card gets neither.
void CreateBackground() {
    const PlaceAndName place = ReadPlaceAndName();
    Retained<> stack = OwnerStack(place, nullptr);
    Retained<> background(NewSubObject(stack.get(), BackgroundClass, nullptr, NameOrNull(place), place.position));
    if (!background) RaiseScriptError(kErrCantCreateBackground);
    Retained<> card(NewSubObject(stack.get(), CardClass, background.get(), nullptr, kNoPosition));
    // Undo the first half, so that a failed card does not leave a background without cards behind.
    if (!card) {
        // Delete takes the reference it is sent on over.
        Send<OperationMethod>(background.take(), kSelDelete);
        RaiseScriptError(kErrCantCreateCard);
    }
}

// The window words after "in" or a further "with": [new] [invisible]
// [palette|dialog] window [with style <expression>]. Here they only mean
// that the stack opens in a new window.
bool ReadNewWindowWords() {
    // The optional words are consumed in this fixed order and have no further effect; only the
    // word window is required.
    AcceptWord(kWordNew);
    AcceptWord(kWordInvisible);
    if (!AcceptWord(kWordPalette)) AcceptWord(kWordDialog);
    if (!AcceptWord(kWordWindow)) RaiseScriptError(kErrCantUnderstandLocation);
    if (AcceptWord(kWordWith)) {
        AcceptWord(kWordStyle);
        unsigned char style[256];
        // Evaluated just to move the scanner past the expression; the style itself is dropped.
        EvaluateString(style);
    }
    // True whenever it returns, so that CreateStack can use the call as a condition.
    return true;
}

void OpenNewStackCard(ObjectHandle card, bool newWindow) {
    CardOpenRequest request{card, uint8_t(newWindow ? 1 : 0), 0, kNewDocumentWindow,
                            uint16_t(kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld), 0, 0, nullptr};
    // An installed service takes the place of the standard way of opening a window.
    const CardViewServices& services = CardViewServicesInUse();
    ObjectHandle view = services.openCardRequest != nullptr ? services.openCardRequest(request, false)
                                                            : OpenWindowRequest(request, false);
    // The view is not used further here, so the reference that came with it is given up.
    Release(view);
}

// Reads the whole statement before making anything, so a syntax error leaves no new stack behind.
// The order after that is fixed: stack, background, first card, save, open.
void CreateStack() {
    unsigned char path[256] = {0};
    EvaluateString(path);
    Handle transfer = nullptr;
    // Covers the errors raised further down as well as the normal end; transfer is still null when
    // no background is copied.
    ScopeExit freeTransfer([&] {
        if (transfer != nullptr) FreeHandle(transfer);
    });
    // The word with may introduce a background or the window words. The test consumes it either
    // way, so for "with new window" the else branch starts at new, just as it does after "in".
    if (AcceptWord(kWordWith) && !TokenIsWord(kWordNew) && !TokenIsWord(kWordWindow) &&
        !TokenIsWord(kWordInvisible) && !TokenIsWord(kWordPalette) && !TokenIsWord(kWordDialog)) {
        ObjectHandle found = nullptr;
        if (TryResolveBackground(&found) != 0 || found == nullptr) RaiseScriptError(kErrBackgroundDoesNotExist);
        Retained<> background(found);
        // The copy is taken from the source background now and is pasted into the new stack once
        // that exists.
        transfer = _GTN_COPYBKGND(background.get());
        if (transfer == nullptr) RaiseScriptError(kErrCantCreateBackground);
        // After a background the window words may be introduced by "in" or by a second "with".
        if (!AcceptWord(kWordIn)) AcceptWord(kWordWith);
    } else {
        AcceptWord(kWordIn);
    }
    // Anything left on the line must be window words; at the end of the statement the stack opens
    // without asking for a new window.
    const bool newWindow = !AtStatementEnd() && ReadNewWindowWords();
    Retained<> stack(reinterpret_cast<ObjectHandle>(SendClass<CreateStackRootMethod>(StackClass, kSelCreateRoot, 0u, path)));
    if (!stack) RaiseScriptError(kErrStackNotCreated);
    // The first background is either built from the copied one or made empty.
    Retained<> background(transfer != nullptr
                              ? reinterpret_cast<ObjectHandle>(Send<CreateFromHandleMethod>(
                                    stack.get(), kSelCreateSubObjectFromHandle, transfer, intptr_t(0), kNoPosition, 0))
                              : NewSubObject(stack.get(), BackgroundClass, nullptr, nullptr, kNoPosition));
    if (!background) RaiseScriptError(kErrCantCreateBackground);
    Retained<> card(NewSubObject(stack.get(), CardClass, background.get(), nullptr, kNoPosition));
    if (!card) RaiseScriptError(kErrCantCreateCard);
    // Written once whole, so that the file on disk is a stack from the start.
    _GTN_SAVESTACK(stack.get(), 0, 0);
    OpenNewStackCard(card.get(), newWindow);
}

// A card part of the class on a card, or on a background with its first card.
void CreatePart(ClassRecord* cls) {
    const PlaceAndName place = ReadPlaceAndName();
    Retained<> owner, card;
    bool onBackground = false;
    if (place.ownerFollows) {
        ObjectHandle found = nullptr;
        // A card is tried before a background, so words that could be read as either give a card.
        if (TryResolveCard(&found) == 0 && found != nullptr) {
            owner.reset(found);
        } else if (TryResolveBackground(&found) == 0 && found != nullptr) {
            owner.reset(found);
            onBackground = true;
            // Creating on a background needs a card as context; the first card of that background
            // serves.
            Retained<> stack(reinterpret_cast<ObjectHandle>(Send<intptr_t()>(found, kSelGetMasterObject)));
            card.reset(SubObjectAt(stack.get(), CardClass, found, 0));
        }
    } else if (AskApplication(kSelGetEditBkGnd) != 0) {
        owner.reset(GetCurrentBackground());
        card.reset(ThisCard());
        onBackground = true;
        // When no current background is reported, the one behind the current card is used.
        if (!owner && card) owner.reset(reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card.get(), kSelGetBkgndObject)));
    } else {
        owner.reset(ThisCard());
    }
    if (!owner) RaiseScriptError(kErrCardOrBackgroundExpected);
    ObjectHandle context = onBackground ? card.get() : nullptr;
    int32_t position = place.position;
    // A canvas is always the lowest part, and an owner has one at most.
    ClassRecord* canvas = CanvasClassRecord();
    if (canvas != nullptr) {
        Retained<> existing(SubObjectAt(owner.get(), canvas, context, 0));
        if (_GTN_ISSUPERCLASS(cls, canvas)) {
            // The owner already has its canvas, so the statement ends quietly without making a
            // second one.
            if (existing) return;
            // Overrides any number in the statement.
            position = 0;
        } else if (existing && position == 0) {
            // "create <part> 1" asks for position 0, which belongs to the canvas, so the part
            // becomes 1. A part without a number keeps -1 and its place is left to the owner.
            position = 1;
        }
    }
    Retained<> part(reinterpret_cast<ObjectHandle>(Send<CreatePartMethod>(
        owner.get(), kSelCreateSubObject, cls, reinterpret_cast<intptr_t>(context), NameOrNull(place), position,
        uint8_t(1))));
    if (!part) RaiseScriptError(kErrCantCreatePart);
}

// The menu gets an owner (after "for", else the temporary menu bar) and, separately, a bar to be
// shown in (after "in").
void CreateMenu() {
    unsigned char name[256] = {0};
    EvaluateString(name);
    Retained<> context, bar;
    bool temporary = true;
    if (AcceptWord(kWordFor)) {
        context.reset(ResolveStackMenubarReference());
        if (!context) RaiseScriptError(kErrNoMenuContext);
    }
    if (!context) context.reset(MenubarOfKind(kMenubarTemporary));
    else temporary = context.get() == TemporaryMenuRoot();
    if (AcceptWord(kWordIn)) {
        bar.reset(ResolveMenubarReference());
        if (!bar) RaiseScriptError(kErrNoMenuContext);
    } else if (temporary) {
        // Only a temporary menu goes into the global bar unasked. One made for a stack stays out
        // of any bar unless "in" names it.
        bar.reset(MenubarOfKind(kMenubarGlobal));
    }
    if (!context) RaiseScriptError(kErrNoMenuContext);
    Retained<> menu(NewSubObject(context.get(), MenuClass, nullptr, name, kNoPosition));
    if (!menu) RaiseScriptError(kErrResourcesExhausted);
    if (bar) Send<BarInsertMethod>(bar.get(), kSelBarInsert, menu.get(), kInsertAfter, nullptr);
}

void CreateMenuItem() {
    const PlaceAndName place = ReadPlaceAndName();
    // An item has no default owner, unlike a card or a part.
    if (!place.ownerFollows) RaiseScriptError(kErrMenuExpected);
    ObjectHandle found = nullptr;
    if (TryResolveMenu(&found) != 0 || found == nullptr) RaiseScriptError(kErrMenuExpected);
    Retained<> menu(found);
    // Asked before the item is made, so that running out of ids raises an error with nothing
    // created.
    if (MenuItemIdsUsedUp()) RaiseScriptError(kErrResourcesExhausted);
    Retained<> item(NewSubObject(menu.get(), MenuItemClass, nullptr, place.name, place.position));
    if (!item) RaiseScriptError(kErrResourcesExhausted);
}

bool AcceptBackgroundCreateWord() {
    return AcceptWord(kWordBackground) || AcceptWord(kWordBkgnd) || AcceptWord(kWordBg) || AcceptBackgroundWord();
}

// The fixed words are tried before the class names, so a part class cannot take over words such as
// menu or card.
void CreateCommand() {
    if (TheTokenState.tokenCode != kTokenWord) RaiseScriptError(kErrUnknownCommandWord);
    if (AcceptWord(kWordMenu)) return CreateMenu();
    if (AcceptWord(kWordMenuItem)) return CreateMenuItem();
    if (AcceptWord(kWordStack)) return CreateStack();
    if (AcceptWord(kWordCard) || AcceptWord(kWordCd) || AcceptCardWord()) return CreateCard();
    if (AcceptBackgroundCreateWord()) return CreateBackground();
    if (ClassRecord* cls = AcceptClassName()) return CreatePart(cls);
    RaiseScriptError(kErrUnknownCommandWord);
}

// insert <menu> [into [<menu bar>] | after <menu> | before <menu>]
void InsertCommand() {
    ObjectHandle found = nullptr;
    if (TryResolveMenu(&found) != 0 || found == nullptr) RaiseScriptError(kErrMenuExpected);
    Retained<> menu(found);
    Retained<> bar, reference;
    int16_t mode = kInsertInto;
    if (AcceptWord(kWordInto)) {
        bar.reset(ResolveMenubarReference());
        // "into" without a menu bar after it means replacing, and the bar is then the current one,
        // chosen below.
        if (!bar) mode = kInsertReplacing;
    } else if (!AtStatementEnd()) {
        if (AcceptWord(kWordAfter)) mode = kInsertAfter;
        else if (AcceptWord(kWordBefore)) mode = kInsertBefore;
        else RaiseScriptError(kErrCantUnderstandLocation);
        ObjectHandle other = nullptr;
        if (TryResolveMenu(&other) != 0 || other == nullptr) RaiseScriptError(kErrMenuExpected);
        reference.reset(other);
    }
    // Reached with no bar for a bare insert, for "after" and "before", and for "into" alone.
    if (!bar) bar.reset(MenubarOfKind(kMenubarCurrent));
    if (!bar) RaiseScriptError(kErrSystemMenubarMissing);
    // A negative answer is reported only when a reference menu was named.
    if (Send<BarInsertMethod>(bar.get(), kSelBarInsert, menu.get(), mode, reference.get()) < 0 && reference)
        RaiseScriptError(kErrMenuExpected);
}

}  // namespace

// Must run before scripts use create or insert, since it ties the two words to their bodies.
void InstallCreateCommands() {
    InstallBuiltinCommandBody(kWordCreate, &CreateCommand);
    InstallBuiltinCommandBody(kWordInsert, &InsertCommand);
}
