/*
 * Turns the words of a script at the scanner into objects, and counts, tests and edits what they
 * name. Parsers fill an array of descriptor levels, the named object first and its owners after
 * it; the descriptor resolvers work from the outermost owner inwards and ask each container for
 * its sub-object. Around them sit the throwing resolvers, forms that also try the value of a
 * factor as a reference, and Try twins that answer an error id. The entries handed to the
 * evaluator come last. Resolved objects are held references that the receiver releases. The
 * environment and three flags are shared by every look-up, so temporary changes go through scope
 * guards.
 */
#include "script/reference_resolution.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "objects/background_object.h"
#include "objects/card_object.h"
#include "stackdb/contracts/class_ids.h"
#include "objects/component_base.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "objects/stack_resources.h"
#include "platform/util/errors.h"
#include "platform/util/pstring.h"
#include "platform/util/random.h"
#include "platform/util/scope_exit.h"
#include "runtime/retained.h"
#include "script/chunks.h"
#include "script/evaluator_services.h"
#include "script/object_path.h"
#include "script/send_command.h"
#include "script/evaluator.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_value.h"
#include "script/vocabulary.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/object_store.h"

namespace {

constexpr Selector kSelGetSubMenu = SelectorOf("GetSubMenu");

// The "Where is" dialog's title around the stack's name.
constexpr CountedWord kWhereIsPrefix("Where is ");
// The blank before the question mark is part of the title: a stack named Accounts is asked for as
// "Where is Accounts ?".
constexpr CountedWord kWhereIsSuffix(" ?");

// Kept as a pointer and not copied, so the environment has to stay alive as long as it is set.
// Null is allowed: look-ups then use the message path where there is a fallback and find nothing
// elsewhere.
const ReferenceEnvironment* Environment = nullptr;
// With dialogs off, a stack that does not open is reported at once as not existing, with neither
// the "Where is" dialog nor the silent abort after a cancelled password.
bool DialogsAllowed = true;
// Has the same effect on a stack look-up as switching dialogs off, but is kept apart, so code that
// swaps the dialog setting inside a quiet look-up cannot bring the dialog back.
bool QuietStackLookup = false;
// Set when the "Where is" dialog is dismissed. It stays set until the next
// ResolveGoDestinationOrValue or a call of SetStackSearchCancelled clears it.
bool StackSearchCancelled = false;

// Me, the target, this card and the current stack come from the message
// path unless the environment gives its own.
ObjectHandle Ask(ObjectHandle (*ReferenceEnvironment::*proc)()) {
    // A hook that is present has the last word: if it answers null, the message path is not
    // consulted. The members without a fallback below, such as the windows or the active model,
    // are null when their hook is missing.
    if (Environment != nullptr && Environment->*proc != nullptr) return (Environment->*proc)();
    if (proc == &ReferenceEnvironment::me) return GetMeObjectHandle();
    if (proc == &ReferenceEnvironment::target) return GetTargetObject();
    if (proc == &ReferenceEnvironment::thisCard) return GetThisCardObject();
    if (proc == &ReferenceEnvironment::currentStack) return GetCurrentStackObject();
    return nullptr;
}

// The resolver's settings for one look-up, put back on every way out.
auto ResolverSettings(bool dialogs, bool stackWord) {
    // The returned guard has to be kept in a named variable. As an unnamed temporary it would be
    // destroyed at the end of the statement and undo both settings before the look-up started.
    const bool oldDialogs = SwapDialogsAllowed(dialogs);
    const bool oldStackWord = SwapStackWordRequired(stackWord);
    return ScopeExit([oldDialogs, oldStackWord] {
        SwapDialogsAllowed(oldDialogs);
        SwapStackWordRequired(oldStackWord);
    });
}

bool IsA(ObjectHandle object, ClassRecord* classRecord) {
    return object != nullptr && classRecord != nullptr && _GTN_ISCLASS(object, classRecord);
}

// Tests that the object understands the selector before sending it, so a null object or one of
// another kind gives null. That lets calls be chained, as in StackOf(current.get()), without a
// check at each link. The callers put the result into a Retained, which releases it.
ObjectHandle Getter(ObjectHandle object, Selector selector) {
    if (object == nullptr || !_GTN_UNDERSTANDS(object, selector)) return nullptr;
    return reinterpret_cast<ObjectHandle>(Send<ObjectGetterMethod>(object, selector));
}
ObjectHandle ParentOf(ObjectHandle object) { return Getter(object, kSelGetParentObject); }
ObjectHandle MasterOf(ObjectHandle object) { return Getter(object, kSelGetMasterObject); }
ObjectHandle StackOf(ObjectHandle object) { return Getter(object, kSelGetStackObject); }
ObjectHandle BackgroundOfCard(ObjectHandle card) { return Getter(card, kSelGetBkgndObject); }

// The index counts from zero, while scripts count from one. A written 0, or an ordinal that
// OrdinalToNumber turned into 0, arrives here as -1 and finds nothing. The extra object narrows or
// places the search: the background for cards, the card for background parts.
ObjectHandle SubByNumber(ObjectHandle container, ClassRecord* cls, ObjectHandle extra, int32_t index) {
    if (container == nullptr || index < 0) return nullptr;
    return reinterpret_cast<ObjectHandle>(Send<SubObjectByNumberMethod>(
        container, kSelGetSubObjectByNumber, cls, reinterpret_cast<intptr_t>(extra), index));
}
// An empty counted name is turned away before the container is asked, so it cannot match an object
// that has no name.
ObjectHandle SubByName(ObjectHandle container, ClassRecord* cls, ObjectHandle extra, const unsigned char* name) {
    if (container == nullptr || name[0] == 0) return nullptr;
    return reinterpret_cast<ObjectHandle>(Send<SubObjectByNameMethod>(
        container, kSelGetSubObjectByName, cls, reinterpret_cast<intptr_t>(extra), name));
}
ObjectHandle SubById(ObjectHandle container, ClassRecord* cls, ObjectHandle extra, uint32_t id) {
    if (container == nullptr) return nullptr;
    return reinterpret_cast<ObjectHandle>(
        Send<SubObjectByIdMethod>(container, kSelGetSubObjectByID, cls, reinterpret_cast<intptr_t>(extra), id));
}
// A null container counts as empty. A null class is passed on as it is; CountParts uses that for
// "parts" and "objects", where no single class is meant.
int32_t SubCount(ObjectHandle container, ClassRecord* cls) {
    if (container == nullptr) return 0;
    return int32_t(Send<SubObjectCountMethod>(container, kSelGetSubObjectCount, cls));
}

ClassRecord* IconClass() { return _GTN_GETCLASSPTR(kClassIdIconData); }
ClassRecord* MenuClass() { return _GTN_GETCLASSPTR(kClassIdMenu); }
ClassRecord* MenuItemClass() { return _GTN_GETCLASSPTR(kClassIdMenuItem); }

// When no current stack is answered directly, it is derived from this card. The result can still
// be null, so callers check it and raise the error of the kind they were looking for.
ObjectHandle CurrentStack() {
    if (ObjectHandle stack = Ask(&ReferenceEnvironment::currentStack)) return stack;
    Retained<> card(Ask(&ReferenceEnvironment::thisCard));
    return StackOf(card.get());
}

ObjectHandle CurrentBackground() {
    if (ObjectHandle background = Ask(&ReferenceEnvironment::currentBackground)) return background;
    Retained<> card(Ask(&ReferenceEnvironment::thisCard));
    return BackgroundOfCard(card.get());
}

// When the component base class is registered, membership in it decides alone. Otherwise an object
// counts as a part if its owner is a card or background, and the persistent class is tested first
// because the owner field is read through a cast.
bool IsCardPart(ObjectHandle object) {
    if (object == nullptr) return false;
    if (ClassRecord* base = _GTN_GETCLASSPTR(kClassIdComponentBase)) return _GTN_ISCLASS(object, base);
    if (PersistentObjectClass == nullptr || !_GTN_ISCLASS(object, PersistentObjectClass)) return false;
    ObjectHandle owner = static_cast<PersistentObject*>(object)->owner;
    return IsA(owner, CardClass) || IsA(owner, BackgroundClass);
}

// The card a card part is on: its parent (a background part answers the
// card it is shown on).
ObjectHandle CardOfObject(ObjectHandle object) {
    if (IsA(object, CardClass)) {
        // The caller releases both the object it passed in and the card it gets back. Here the two
        // are the same object, so it needs a second reference.
        Retain(object);
        return object;
    }
    if (!IsCardPart(object)) return nullptr;
    Retained<> parent(ParentOf(object));
    // The parent is handed over only if it is a card; otherwise the Retained releases it on the
    // way out.
    if (IsA(parent.get(), CardClass)) return parent.take();
    return nullptr;
}

// A level's object resolved with the kind's error when none.
ObjectHandle OrRaise(ObjectHandle object, int32_t error) {
    if (object == nullptr) RaiseScriptError(error);
    return object;
}

// Rewinds and answers null for a parse that did not read.
bool ParsedOrRewound(ParseStatus status, const unsigned char* start) {
    // A parser that fails may already have moved past some words. Going back to the start lets the
    // next alternative in a chain of resolvers read the same text from its first word.
    if (status == kParsed) return true;
    RescanFrom(start);
    return false;
}

// Runs a resolver under a catch frame: 0 and the object, the raised id, or
// the default id when it found nothing.
template <class Resolver>
int32_t Catching(ObjectHandle* out, int32_t defaultId, Resolver resolver) {
    *out = nullptr;
    // The output was cleared first, so it is null whenever an id is answered. Other exceptions
    // than ScriptError pass through. A default id of 0 makes "nothing found" look like success,
    // and the caller then has to test the object itself.
    try {
        *out = resolver();
    } catch (const ScriptError& error) {
        return error.id;
    }
    return *out != nullptr ? 0 : defaultId;
}

// A menubar level carries no class and a nonzero qualifier. ResolveMenuDescriptor uses this to
// tell a bar at the end of the chain from a menu.
bool IsMenubarLevel(const DescriptorLevel& level) { return level.classRecord == nullptr && level.qualifier != 0; }

}  // namespace

void SetReferenceEnvironment(const ReferenceEnvironment* environment) { Environment = environment; }
const ReferenceEnvironment* GetReferenceEnvironment() { return Environment; }

// Answers the old setting so that a caller can put it back; ResolverSettings does this on every
// way out.
bool SwapDialogsAllowed(bool allowed) {
    bool previous = DialogsAllowed;
    DialogsAllowed = allowed;
    return previous;
}
bool SetQuietStackLookup(bool quiet) {
    bool previous = QuietStackLookup;
    QuietStackLookup = quiet;
    return previous;
}
bool IsQuietStackLookup() { return QuietStackLookup; }
void SetStackSearchCancelled(bool cancelled) { StackSearchCancelled = cancelled; }
bool WasStackSearchCancelled() { return StackSearchCancelled; }

// Ordinals are coded values that need the number of objects; a plain number passes through without
// being compared with the count. The middle rounds up for odd counts and takes the lower of the
// two for even ones: 5 gives 3, 4 gives 2. In an empty container last, middle and any all give 0,
// which finds nothing.
int32_t OrdinalToNumber(int32_t value, int32_t count) {
    switch (value) {
    case kOrdinalLast: return count;
    case kOrdinalMiddle: return (count + 1) / 2;
    case kOrdinalAny: {
        if (count < 1) return 0;
        // The environment's random function has to answer from 1 to count as a script would count,
        // because the result is later lowered by one to an index.
        if (Environment != nullptr && Environment->random != nullptr) return Environment->random(count);
        return RandomUpTo(count);
    }
    // These depend on a current object that is not known here. Resolvers that give them a meaning
    // deal with them before calling; otherwise 0 leads to index -1 and no object.
    case kOrdinalThis:
    case kOrdinalNext:
    case kOrdinalPrevious: return 0;
    default: return value;
    }
}

// Does the last step for the kinds of object that live in a container: by number, name or id.
// Ordinals must have been worked out already, since a negative number is just an index out of
// range here. Null means not found, and the caller chooses the error.
ObjectHandle ResolveByDescriptor(ObjectHandle container, const DescriptorLevel* level, ObjectHandle extra) {
    ClassRecord* cls = LevelClass(*level);
    switch (level->by) {
    case kByNumber:
    case kByPartNumber: return SubByNumber(container, cls, extra, level->number - 1);
    case kByName: return SubByName(container, cls, extra, level->name);
    case kByID: return SubById(container, cls, extra, uint32_t(level->number));
    default: return nullptr;
    }
}

// ---- Stacks --------------------------------------------------------------------------

ObjectHandle ResolveStackDescriptor(DescriptorLevel* level) {
    // A level without a name stands for the current stack. This is the one way the function
    // answers null, when there is no current stack; a name that cannot be opened raises an error
    // instead.
    if (level->by != kByName) return CurrentStack();
    if (StackClass == nullptr) RaiseScriptError(kErrStackDoesNotExist);
    // The mode applies to both attempts below, so a stack found through the dialog is opened
    // read-only too when the reference asked for that.
    int16_t mode = level->qualifier == kStackReadOnly ? kOpenReadOnly : kOpenReadWrite;
    auto open = [&](const unsigned char* path) {
        return reinterpret_cast<ObjectHandle>(SendClass<OpenRootMethod>(StackClass, kSelOpenRoot, 0u, mode, path));
    };
    if (ObjectHandle stack = open(level->name)) return stack;
    if (DialogsAllowed && !QuietStackLookup) {
        // A cancelled password is not a missing stack, so the user is not asked where it is; the
        // script ends silently. The stored error is cleared first so that a later check does not
        // meet it again.
        if (GetUtilityError() == kErrPasswordCancelled) {
            SetUtilityError(0, nullptr);
            RaiseScriptError(kErrSilentAbort);
        }
        if (Environment != nullptr && Environment->askWhereIsStack != nullptr) {
            unsigned char title[256] = {};
            CopyPString(kWhereIsPrefix, title);
            AppendPString(level->name, title);
            AppendPString(kWhereIsSuffix, title);
            unsigned char path[256] = {};
            if (!Environment->askWhereIsStack(title, path)) {
                // Recorded before the abort is raised, so that code further out can learn through
                // WasStackSearchCancelled that the user gave up the search.
                StackSearchCancelled = true;
                SetUtilityError(0, nullptr);
                RaiseScriptError(kErrSilentAbort);
            }
            if (ObjectHandle stack = open(path)) return stack;
            // The stack chosen in the dialog may ask for a password as well, so the same test is
            // needed after the second attempt. Any other failure falls through to the "does not
            // exist" error.
            if (GetUtilityError() == kErrPasswordCancelled) {
                SetUtilityError(0, nullptr);
                RaiseScriptError(kErrSilentAbort);
            }
        }
    }
    RaiseScriptError(kErrStackDoesNotExist);
}

// ---- Backgrounds --------------------------------------------------------------------------

ObjectHandle ResolveBackgroundDescriptor(DescriptorLevel* levels, int32_t count) {
    // Works on a copy, because ordinals are replaced by numbers and the class is filled in; the
    // caller's levels keep what was read.
    DescriptorLevel level = levels[0];
    bool ownerGiven = count > 1;
    Retained<> stack(ownerGiven ? ResolveStackDescriptor(&levels[1]) : CurrentStack());
    if (stack.get() == nullptr) RaiseScriptError(kErrBackgroundDoesNotExist);
    if (level.by == kByNumber) {
        int32_t total = int32_t(_GTN_GETBKGNDCOUNT(stack.get()));
        // Without a stack written, "this background" is the current one, provided it belongs to
        // the current stack. If it belongs to another stack, the first background of the current
        // stack is taken, and if there is none at all the error is raised. With a stack written,
        // it means that stack's first background.
        if (level.number == kOrdinalThis) {
            if (!ownerGiven) {
                Retained<> current(CurrentBackground());
                if (current.get() != nullptr) {
                    Retained<> itsStack(StackOf(current.get()));
                    if (itsStack.get() == stack.get()) return current.take();
                }
                if (current.get() == nullptr) RaiseScriptError(kErrBackgroundDoesNotExist);
            }
            level.number = 1;
        } else if (level.number == kOrdinalNext || level.number == kOrdinalPrevious) {
            Retained<> current(CurrentBackground());
            Retained<> itsStack(StackOf(current.get()));
            // Next and previous need a starting place in the stack being searched. When the
            // current background belongs to another stack, the search begins at number 1.
            if (current.get() == nullptr || itsStack.get() != stack.get() || total < 1) {
                level.number = 1;
            } else {
                int32_t at = _GTN_GETBKGNDNUMBER(current.get());
                int32_t step = level.number == kOrdinalNext ? 1 : -1;
                // The ends wrap around. A remainder can be negative in C++, hence the added total:
                // with 3 backgrounds and the first one current, at is 0 and previous gives -1,
                // then 2, then number 3. Next from the last gives 3 % 3 = 0 and so number 1.
                level.number = ((at + step) % total + total) % total + 1;
            }
        } else {
            level.number = OrdinalToNumber(level.number, total);
        }
    }
    level.classRecord = BackgroundClass;
    return OrRaise(ResolveByDescriptor(stack.get(), &level, nullptr), kErrBackgroundDoesNotExist);
}

// ---- Cards --------------------------------------------------------------------------

ObjectHandle ResolveCardDescriptor(DescriptorLevel* levels, int32_t count) {
    // Qualifiers that name a card directly (of me, of the target, of a window, from the history)
    // are answered first, for they need no container. Then the stack and perhaps the background
    // are found, and after that the marked, ordinal, numbered, named and id forms are looked up in
    // them.
    DescriptorLevel level = levels[0];
    int32_t qualifier = level.qualifier;
    if (qualifier == kCardOfMe || qualifier == kCardOfTarget) {
        Retained<> object(Ask(qualifier == kCardOfMe ? &ReferenceEnvironment::me : &ReferenceEnvironment::target));
        return OrRaise(CardOfObject(object.get()), kErrCardDoesNotExist);
    }
    if (qualifier == kCardOfWindow) {
        Retained<> window(ResolveWindowDescriptor(&levels[1]));
        ObjectHandle card = nullptr;
        if (Environment != nullptr && Environment->windowCard != nullptr) card = Environment->windowCard(window.get());
        // The hook may answer something that is not a card. Its reference is released before the
        // error is raised.
        if (card != nullptr && !IsA(card, CardClass)) {
            Release(card);
            card = nullptr;
        }
        return OrRaise(card, kErrCardDoesNotExist);
    }
    if (qualifier == kCardBack || qualifier == kCardRecent || qualifier == kCardForth) {
        ObjectHandle card = nullptr;
        if (Environment != nullptr && Environment->historyCard != nullptr)
            card = Environment->historyCard(qualifier == kCardForth ? 1 : -1);
        return OrRaise(card, kErrCardDoesNotExist);
    }
    // The stack and background the card is looked for in.
    Retained<> background;
    Retained<> stack;
    bool ownerGiven = count > 1;
    // The test for a null BackgroundClass matters: while that class is not registered, a level
    // without a class would otherwise compare equal and be read as a background.
    if (ownerGiven && levels[1].classRecord == BackgroundClass && BackgroundClass != nullptr) {
        // The rest of the chain goes along. For "card 2 of bkgnd 3 of stack x" the three levels
        // are card, background and stack, so the background resolver receives the last two.
        background.reset(ResolveBackgroundDescriptor(&levels[1], count - 1));
        stack.reset(MasterOf(background.get()));
    } else if (ownerGiven) {
        stack.reset(ResolveStackDescriptor(&levels[1]));
    } else {
        stack.reset(CurrentStack());
    }
    if (stack.get() == nullptr) RaiseScriptError(kErrCardDoesNotExist);
    if (qualifier == kCardMarked) {
        // A plain number is an index among the marked cards, counted within the background if one
        // was named: marked card 1 asks for index 0. The ordinals are negative and go on to the
        // search by position.
        if (level.number > 0 && level.by == kByNumber) {
            return OrRaise(_GTN_GETMARKEDCARDBYNUMBER(stack.get(), level.number - 1, background.get()),
                           kErrCardDoesNotExist);
        }
        uint16_t position = kPositionNext;
        switch (level.number) {
        case kOrdinalLast: position = kPositionLast; break;
        case kOrdinalMiddle: position = kPositionMiddle; break;
        case kOrdinalAny: position = kPositionAny; break;
        case kOrdinalPrevious: position = kPositionPrevious; break;
        case kOrdinalThis: position = kPositionGiven; break;
        default: position = level.number == 1 ? kPositionFirst : kPositionNext; break;
        }
        Retained<> current(Ask(&ReferenceEnvironment::thisCard));
        // Each position is asked for relative to this card, even last and any, so without a
        // current card no marked card can be found by ordinal.
        if (current.get() == nullptr) RaiseScriptError(kErrCardDoesNotExist);
        ObjectHandle card = _GTN_GETMARKEDCARDBYPOSITION(stack.get(), current.get(), background.get(), position);
        // "This marked card" has to be marked itself. The position of the given card does not
        // ensure that, so the mark is tested and the card released when it is not set.
        if (card != nullptr && position == kPositionGiven && !_GTN_GETCARDMARKED(card)) {
            Release(card);
            card = nullptr;
        }
        return OrRaise(card, kErrCardDoesNotExist);
    }
    if (level.by == kByNumber) {
        int32_t value = level.number;
        if (value == kOrdinalThis && !ownerGiven) {
            Retained<> current(Ask(&ReferenceEnvironment::thisCard));
            Retained<> itsStack(StackOf(current.get()));
            // The current card is the answer only while it lies in the current stack. The two can
            // differ, and then the first card of the current stack is taken instead.
            if (current.get() != nullptr && itsStack.get() == stack.get()) return current.take();
            // A current stack other than this card's: its first card.
            if (current.get() == nullptr) RaiseScriptError(kErrCardDoesNotExist);
            level.number = 1;
        } else if (value == kOrdinalThis) {
            level.number = 1;
        } else if (value == kOrdinalNext || value == kOrdinalPrevious) {
            Retained<> current(Ask(&ReferenceEnvironment::thisCard));
            Retained<> itsStack(StackOf(current.get()));
            bool belongs = current.get() != nullptr && itsStack.get() == stack.get();
            // With a background named, the current card is a starting place only if it is of that
            // background. Otherwise "next card of bkgnd 2" begins with that background's first
            // card rather than stepping on from an unrelated one.
            if (belongs && background.get() != nullptr) {
                Retained<> itsBackground(BackgroundOfCard(current.get()));
                belongs = itsBackground.get() == background.get();
            }
            if (!belongs) {
                level.number = 1;
            } else {
                uint16_t position = value == kOrdinalNext ? kPositionNext : kPositionPrevious;
                return OrRaise(_GTN_GETCARDBYPOSITION(stack.get(), current.get(), background.get(), position),
                               kErrCardDoesNotExist);
            }
        } else {
            // The total has to cover the same cards as the look-up that follows. If bkgnd 2 has 4
            // cards, its last card becomes number 4, and the stack is then asked for index 3 with
            // that background as the extra object.
            int32_t total = background.get() != nullptr ? int32_t(_GTN_GETBKGNDCARDCOUNT(background.get()))
                                                        : int32_t(_GTN_GETCARDCOUNT(stack.get()));
            level.number = OrdinalToNumber(value, total);
        }
    }
    level.classRecord = CardClass;
    Retained<> card(OrRaise(ResolveByDescriptor(stack.get(), &level, background.get()), kErrCardDoesNotExist));
    // The stack finds cards by id and name over all its cards: one of
    // another background than the one named is no card of it.
    if (background.get() != nullptr) {
        Retained<> itsBackground(BackgroundOfCard(card.get()));
        if (itsBackground.get() != background.get()) RaiseScriptError(kErrCardDoesNotExist);
    }
    return card.take();
}

// ---- Parts --------------------------------------------------------------------------

ObjectHandle ResolvePartDescriptor(DescriptorLevel* levels, int32_t count) {
    DescriptorLevel level = levels[0];
    // The layer is chosen in three steps: a written "card" or "bkgnd" wins, then the class's own
    // default is asked, and a class without one means the card layer. CountParts follows the same
    // order, so a count covers the layer where a numbered part is searched.
    ClassRecord* cls = LevelClass(level);
    bool cardLayer = true;
    if (level.qualifier == kLayerCard) {
        cardLayer = true;
    } else if (level.qualifier == kLayerBackground) {
        cardLayer = false;
    } else if (cls != nullptr && _GTN_CLASSUNDERSTANDS(cls, kSelGetDefaultLayer)) {
        cardLayer = SendClass<intptr_t()>(cls, kSelGetDefaultLayer) != 0;
    }
    // Everything after the first level describes the card. A background part is reached through a
    // card as well, either the one written or this card.
    Retained<> card(count > 1 ? ResolveCardDescriptor(&levels[1], count - 1) : Ask(&ReferenceEnvironment::thisCard));
    if (card.get() == nullptr) RaiseScriptError(kErrObjectDoesNotExist);
    Retained<> container;
    ObjectHandle extra = nullptr;
    if (cardLayer) {
        // Both Retained variables release what they hold, and for the card layer they hold the
        // same object, so it is retained once more.
        Retain(card.get());
        container.reset(card.get());
    } else {
        container.reset(BackgroundOfCard(card.get()));
        // The card goes along as the extra object, so that the background is asked for its part
        // with regard to that card.
        extra = card.get();
        if (container.get() == nullptr) RaiseScriptError(kErrObjectDoesNotExist);
    }
    if (level.by == kByPartNumber) {
        level.by = kByNumber;
        ClassRecord* canvas = _GTN_GETCLASSPTR(kClassIdCanvas);
        // Part numbers leave out the layer's canvas. If the layer has one, it is taken to be the
        // first sub-object, so part 1 becomes number 2 and index 1; without a canvas part 1 stays
        // index 0.
        if (canvas != nullptr && level.number > 0) {
            Retained<> picture(SubByNumber(container.get(), canvas, extra, 0));
            if (picture.get() != nullptr) level.number += 1;
        }
    } else if (level.by == kByNumber && level.number < 0) {
        // The total is counted with the class of the level, so "last button" is the last among the
        // buttons and not the last part of the layer.
        level.number = OrdinalToNumber(level.number, SubCount(container.get(), cls));
    }
    return OrRaise(ResolveByDescriptor(container.get(), &level, extra), kErrObjectDoesNotExist);
}

// ---- Icons --------------------------------------------------------------------------

ObjectHandle ResolveIconDescriptor(DescriptorLevel* levels, int32_t count) {
    // Unlike the other descriptor resolvers this one answers null for an icon that is not found.
    // ResolveAnyObjectReference notices from the moved scanner that an icon reference was read,
    // and TryResolveIcon supplies the error id.
    DescriptorLevel level = levels[0];
    Retained<> stack(count > 1 ? ResolveStackDescriptor(&levels[1]) : CurrentStack());
    if (stack.get() == nullptr) RaiseScriptError(kErrBackgroundDoesNotExist);
    level.classRecord = IconClass();
    if (level.classRecord == nullptr) return nullptr;
    if (level.by == kByNumber && level.number < 0)
        level.number = OrdinalToNumber(level.number, SubCount(stack.get(), level.classRecord));
    if (ObjectHandle own = ResolveByDescriptor(stack.get(), &level, nullptr)) return own;
    // By id or name an icon need not be the stack's own: the icon resources
    // are looked for in the stack, the library stacks and then the
    // program's icon library. Numbers count the stack's icons only.
    ClassRecord* resources = _GTN_GETCLASSPTR(kClassIdIcon);
    if (resources == nullptr) return nullptr;
    if (level.by == kByID) {
        // The resource look-up takes a 16-bit id. Without this check 40000 would turn into -25536
        // in the cast and could fetch a different resource.
        if (level.number < 0 || level.number > INT16_MAX) return nullptr;
        return GetResourceByID(resources, int16_t(level.number), stack.get());
    }
    if (level.by == kByName) return GetResourceByName(resources, level.name, stack.get());
    return nullptr;
}

// ---- Windows --------------------------------------------------------------------------

ObjectHandle ResolveWindowDescriptor(DescriptorLevel* level) {
    // Windows are reached through the environment alone, so without one no window exists. Script
    // windows are not resolved here either.
    if (level->qualifier == kWindowScript || Environment == nullptr) RaiseScriptError(kErrWindowDoesNotExist);
    // The hooks know window kinds by number: 0 is any window, 2 a palette, 3 a dialog and 1 covers
    // the remaining types, card windows among them.
    int32_t kind = level->qualifier == kWindowAny ? 0 : level->qualifier == kWindowPalette ? 2
                                                     : level->qualifier == kWindowDialog  ? 3
                                                                                          : 1;
    ObjectHandle window = nullptr;
    if (level->by == kByNumber) {
        int32_t total = Environment->windowCount != nullptr ? Environment->windowCount(kind) : 0;
        int32_t number = level->number;
        if (number == kOrdinalThis) {
            number = 1;
        } else if (number == kOrdinalNext || number == kOrdinalPrevious) {
            // The current window counts as number 1 of its kind, so next is 2 and previous is the
            // last: with 3 windows, previous gives 3 and index 2. With fewer than two windows
            // there is no other one to go to.
            if (total < 2) RaiseScriptError(kErrWindowDoesNotExist);
            number = number == kOrdinalNext ? 2 : total;
        } else {
            number = OrdinalToNumber(number, total);
        }
        // The range is checked here, so the hook sees indexes from 0 to total - 1. Anything else
        // leaves the window null and ends in the error below.
        if (number >= 1 && number <= total && Environment->windowByNumber != nullptr)
            window = Environment->windowByNumber(kind, number - 1);
    } else if (level->by == kByName && Environment->windowByName != nullptr) {
        window = Environment->windowByName(kind, level->name);
    } else if (level->by == kByID && Environment->windowById != nullptr) {
        window = Environment->windowById(kind, level->number);
    }
    return OrRaise(window, kErrWindowDoesNotExist);
}

// ---- Menus --------------------------------------------------------------------------

ObjectHandle ResolveMenubarDescriptor(DescriptorLevel* level) {
    int32_t kind = level->qualifier & 0xFFFF;
    if (kind == kMenubarOfStack) {
        DescriptorLevel stackLevel = *level;
        stackLevel.classRecord = StackClass;
        // For a stack's menubar the qualifier holds two values: the bar kind in the low 16 bits
        // and the stack's own qualifier, times 4, in the high 16. A high half of 8 gives qualifier
        // 2. The rest of the level, its name included, already describes the stack.
        stackLevel.qualifier = ((level->qualifier >> 16) & 0xFFFF) / 4;
        // The stack itself serves as the container of the menus, so the stack object is answered
        // here in place of a bar.
        return OrRaise(ResolveStackDescriptor(&stackLevel), kErrNoMenuContext);
    }
    ObjectHandle bar = nullptr;
    if (Environment != nullptr && Environment->menubar != nullptr && kind >= kMenubarSystem && kind <= kMenubarCurrent)
        bar = Environment->menubar(kind);
    return OrRaise(bar, kErrNoMenuContext);
}

namespace {

// One menu or item level in a container, its ordinals counted there.
ObjectHandle MenuLevelIn(ObjectHandle container, DescriptorLevel level, ClassRecord* cls) {
    // A missing container is simply no match, which lets ResolveMenuDescriptor try one bar after
    // another. The level comes by value, so the class, the part flag and the number worked out for
    // this container do not carry over to the next one.
    if (container == nullptr) return nullptr;
    level.classRecord = cls;
    level.anyPart = false;
    if (level.by == kByNumber && level.number < 0)
        level.number = OrdinalToNumber(level.number, SubCount(container, cls));
    return ResolveByDescriptor(container, &level, nullptr);
}

}  // namespace

// Walks the chain from its far end: an optional bar, the outermost menu in it, then one submenu
// for each level before that. For menu "Sizes" of menu "Format", level 1 is Format and is looked
// for in the bar; level 0 is Sizes and is looked for among Format's items.
ObjectHandle ResolveMenuDescriptor(DescriptorLevel* levels, int32_t count) {
    int32_t menus = count;
    Retained<> bar;
    if (count > 0 && IsMenubarLevel(levels[count - 1])) {
        menus = count - 1;
        bar.reset(ResolveMenubarDescriptor(&levels[count - 1]));
    }
    // Also reached when ResolveMenuItemDescriptor passes on an item with no menu after it, or when
    // a bar was the only level.
    if (menus < 1) RaiseScriptError(kErrMenuDoesNotExist);
    Retained<> menu;
    if (bar.get() != nullptr) {
        menu.reset(MenuLevelIn(bar.get(), levels[menus - 1], MenuClass()));
    } else {
        // With no bar written, the system bar is searched before the temporary one, so a menu
        // present in both is taken from the system bar.
        for (int32_t kind : {int32_t(kMenubarSystem), int32_t(kMenubarTemporary)}) {
            if (Environment == nullptr || Environment->menubar == nullptr) break;
            Retained<> candidate(Environment->menubar(kind));
            menu.reset(MenuLevelIn(candidate.get(), levels[menus - 1], MenuClass()));
            if (menu.get() != nullptr) break;
        }
    }
    if (menu.get() == nullptr) RaiseScriptError(kErrMenuDoesNotExist);
    // Inner menus: an item of the menu found so far, and that item's submenu.
    for (int32_t at = menus - 2; at >= 0; --at) {
        Retained<> item(MenuLevelIn(menu.get(), levels[at], MenuItemClass()));
        if (item.get() == nullptr) RaiseScriptError(kErrMenuDoesNotExist);
        // The item leads to its submenu; an item without one gives null and the menu error.
        // Replacing the menu is possible here because the item is held on its own.
        menu.reset(Getter(item.get(), kSelGetSubMenu));
        if (menu.get() == nullptr) RaiseScriptError(kErrMenuDoesNotExist);
    }
    return menu.take();
}

// Level 0 is the item and the levels after it are its menu with that menu's owners. A missing menu
// raises the menu error, so the item error means that the menu was found.
ObjectHandle ResolveMenuItemDescriptor(DescriptorLevel* levels, int32_t count) {
    Retained<> menu(ResolveMenuDescriptor(&levels[1], count - 1));
    return OrRaise(MenuLevelIn(menu.get(), levels[0], MenuItemClass()), kErrMenuItemDoesNotExist);
}

// ---- Throwing resolvers --------------------------------------------------------------------------

ObjectHandle ResolveTargetReference(int32_t* form) {
    // The resolvers that follow share this shape: remember the start, let a parser read the words,
    // and go back with null if they are something else. Once the words have read, a target that
    // does not exist raises an error instead, so the callers do not try the same words as another
    // kind.
    const unsigned char* start = TokenStart();
    int32_t written = 0;
    if (!ParsedOrRewound(ParseTargetWords(&written), start)) return nullptr;
    if (form != nullptr) *form = written;
    return OrRaise(Ask(&ReferenceEnvironment::target), kErrNoTarget);
}

ObjectHandle ResolveMeReference() {
    const unsigned char* start = TokenStart();
    if (!ParsedOrRewound(ParseMeWord(), start)) return nullptr;
    return OrRaise(Ask(&ReferenceEnvironment::me), kErrNoMe);
}

ObjectHandle ResolveSelectionReference() {
    const unsigned char* start = TokenStart();
    if (!ParsedOrRewound(ParseSelectionWords(), start)) return nullptr;
    return OrRaise(Ask(&ReferenceEnvironment::activeModel), kErrNoSelectedObject);
}

ObjectHandle ResolveSelectedObjectReference() {
    const unsigned char* start = TokenStart();
    if (!ParsedOrRewound(ParseSelectedObjectWords(), start)) return nullptr;
    return OrRaise(Ask(&ReferenceEnvironment::activeModel), kErrNoSelectedObject);
}

// The parser sets the number of levels it filled, and the descriptor resolver raises if one of
// them is not found. Null therefore means that the text is not a part reference.
ObjectHandle ResolvePartReference() {
    const unsigned char* start = TokenStart();
    ObjectDescriptor descriptor;
    int32_t count = 0;
    if (!ParsedOrRewound(ParsePartReference(descriptor.levels, &count), start)) return nullptr;
    return ResolvePartDescriptor(descriptor.levels, count);
}

ObjectHandle ResolveCardReference() {
    const unsigned char* start = TokenStart();
    ObjectDescriptor descriptor;
    int32_t count = 0;
    if (!ParsedOrRewound(ParseCardChain(descriptor.levels, &count), start)) return nullptr;
    return ResolveCardDescriptor(descriptor.levels, count);
}

ObjectHandle ResolveBackgroundReference() {
    const unsigned char* start = TokenStart();
    ObjectDescriptor descriptor;
    int32_t count = 0;
    if (!ParsedOrRewound(ParseBackgroundReference(descriptor.levels, &count), start)) return nullptr;
    return ResolveBackgroundDescriptor(descriptor.levels, count);
}

// The check on the result is needed for a reference to the current stack, which
// ResolveStackDescriptor answers with null when there is none.
ObjectHandle ResolveStackReference() {
    const unsigned char* start = TokenStart();
    DescriptorLevel level;
    if (!ParsedOrRewound(ParseStackReference(&level, false), start)) return nullptr;
    return OrRaise(ResolveStackDescriptor(&level), kErrStackDoesNotExist);
}

ObjectHandle ResolveMenuItemReference() {
    const unsigned char* start = TokenStart();
    ObjectDescriptor descriptor;
    int32_t count = 0;
    if (!ParsedOrRewound(ParseMenuItemReference(descriptor.levels, &count), start)) return nullptr;
    return ResolveMenuItemDescriptor(descriptor.levels, count);
}

ObjectHandle ResolveMenuReference() {
    const unsigned char* start = TokenStart();
    ObjectDescriptor descriptor;
    int32_t count = 0;
    if (!ParsedOrRewound(ParseMenuChain(descriptor.levels, &count), start)) return nullptr;
    return ResolveMenuDescriptor(descriptor.levels, count);
}

ObjectHandle ResolveStackMenubarReference() {
    const unsigned char* start = TokenStart();
    DescriptorLevel level;
    if (!ParsedOrRewound(ParseSpecialMenubarLevel(&level), start)) return nullptr;
    return ResolveMenubarDescriptor(&level);
}

ObjectHandle ResolveMenubarReference() {
    const unsigned char* start = TokenStart();
    DescriptorLevel level;
    if (!ParsedOrRewound(ParseMenubarLevel(&level), start)) return nullptr;
    return ResolveMenubarDescriptor(&level);
}

// The ordinary menubar words are tried first. They rewind when they do not fit, so the special
// forms are read from the same place.
ObjectHandle ResolveAnyMenubarReference() {
    if (ObjectHandle bar = ResolveMenubarReference()) return bar;
    return ResolveStackMenubarReference();
}

ObjectHandle ResolveIconReference() {
    const unsigned char* start = TokenStart();
    ObjectDescriptor descriptor;
    int32_t count = 0;
    if (!ParsedOrRewound(ParseIconReference(descriptor.levels, &count), start)) return nullptr;
    return ResolveIconDescriptor(descriptor.levels, count);
}

ObjectHandle ResolveCardWindowReference() {
    const unsigned char* start = TokenStart();
    DescriptorLevel level;
    if (!ParsedOrRewound(ParseWindowLevel(&level, kWindowCard), start)) return nullptr;
    return ResolveWindowDescriptor(&level);
}

// A window written with its level is tried first, with -1 asking for no particular type. The words
// for the frame window are another form and are answered by a hook of their own.
ObjectHandle ResolveWindowReference() {
    const unsigned char* start = TokenStart();
    DescriptorLevel level;
    if (ParseWindowLevel(&level, -1) == kParsed) return ResolveWindowDescriptor(&level);
    RescanFrom(start);
    if (!ParsedOrRewound(ParseFrameWindowWords(), start)) return nullptr;
    return OrRaise(Ask(&ReferenceEnvironment::frameWindow), kErrWindowDoesNotExist);
}

// Null has two meanings here: other words, with the scanner back at the start, or the right words
// without such a window, with the scanner after them. A caller that wants to go on with other
// readings has to compare or restore the place itself.
ObjectHandle ResolveMessageWindowReference() {
    const unsigned char* start = TokenStart();
    if (!ParsedOrRewound(ParseMessageWindowWords(), start)) return nullptr;
    return Ask(&ReferenceEnvironment::messageWindow);
}

ObjectHandle ResolveToolWindowReference() {
    const unsigned char* start = TokenStart();
    if (!ParsedOrRewound(ParseToolWindowWords(), start)) return nullptr;
    return Ask(&ReferenceEnvironment::toolWindow);
}

ObjectHandle ResolvePatternWindowReference() {
    const unsigned char* start = TokenStart();
    if (!ParsedOrRewound(ParsePatternWindowWords(), start)) return nullptr;
    return Ask(&ReferenceEnvironment::patternWindow);
}

ObjectHandle ResolveSystemWindowReference() {
    if (TheTokenState.tokenCode != kTokenWord) return nullptr;
    if (ObjectHandle window = ResolveMessageWindowReference()) return window;
    if (ObjectHandle window = ResolveToolWindowReference()) return window;
    if (ObjectHandle window = ResolvePatternWindowReference()) return window;
    return ResolveMenubarReference();
}

// As with the message window, the words may have read although the answer is null, namely when the
// environment offers no application object.
ObjectHandle ResolveApplicationReference() {
    const unsigned char* start = TokenStart();
    if (!ParsedOrRewound(ParseApplicationReference(), start)) return nullptr;
    if (Environment == nullptr || Environment->application == nullptr) return nullptr;
    return Environment->application();
}

ObjectHandle ResolveMenuItemOrMenu() {
    const unsigned char* start = TokenStart();
    // An item reference that reads but raises is given up, and the text is read again from the
    // start as a menu, whose own errors do reach the caller.
    try {
        if (ObjectHandle item = ResolveMenuItemReference()) return item;
    } catch (const ScriptError&) {
        RescanFrom(start);
    }
    return ResolveMenuReference();
}

// ---- Composite entry points --------------------------------------------------------------------------

ObjectHandle ResolveAnyObjectReference() {
    // The first reading that fits wins, so the order carries meaning. Parts and windows come
    // before cards, because "card field 1" and "card window" begin with the card word too. Stacks
    // come last, since a stack may be allowed without its word and would then take names meant for
    // other kinds. A reading that fits but finds nothing raises and ends the search.
    if (ObjectHandle o = ResolveTargetReference(nullptr)) return o;
    if (ObjectHandle o = ResolveSelectedObjectReference()) return o;
    if (ObjectHandle o = ResolveMeReference()) return o;
    if (ObjectHandle o = ResolvePartReference()) return o;
    if (ObjectHandle o = ResolveWindowReference()) return o;
    if (ObjectHandle o = ResolveCardReference()) return o;
    if (ObjectHandle o = ResolveBackgroundReference()) return o;
    if (ObjectHandle o = ResolveMenuItemReference()) return o;
    if (ObjectHandle o = ResolveMenuReference()) return o;
    const unsigned char* icon = TokenStart();
    if (ObjectHandle o = ResolveIconReference()) return o;
    // An icon reference that read but names no icon: as for the other kinds.
    if (TokenStart() != icon) RaiseScriptError(kErrIconDoesNotExist);
    if (ObjectHandle o = ResolveSystemWindowReference()) return o;
    return ResolveStackReference();
}

// Keeps the relative order of ResolveAnyObjectReference but leaves out windows, icons and the
// application. Stacks are tried only on request.
ObjectHandle ResolveScriptObjectReference(bool allowStacks) {
    if (ObjectHandle o = ResolveTargetReference(nullptr)) return o;
    if (ObjectHandle o = ResolveSelectedObjectReference()) return o;
    if (ObjectHandle o = ResolveMeReference()) return o;
    if (ObjectHandle o = ResolvePartReference()) return o;
    if (ObjectHandle o = ResolveCardReference()) return o;
    if (ObjectHandle o = ResolveBackgroundReference()) return o;
    if (ObjectHandle o = ResolveMenuItemReference()) return o;
    if (ObjectHandle o = ResolveMenuReference()) return o;
    return allowStacks ? ResolveStackReference() : nullptr;
}

// The kind tells how the object is used afterwards: a target that is a card part gives its
// contents, while one of another class, or one written in form 2, gives its name.
ObjectHandle ResolveTargetOrMessageWindow(int16_t* containerKind) {
    if (TheTokenState.tokenCode != kTokenWord) return nullptr;
    int32_t form = 0;
    if (ObjectHandle target = ResolveTargetReference(&form)) {
        // The target is a container as a card part; otherwise its long name.
        if (containerKind != nullptr)
            *containerKind = form == 2 || !IsCardPart(target) ? kContainerTargetName : kContainerTarget;
        return target;
    }
    const unsigned char* start = TokenStart();
    if (ParseMessageWindowWords() == kParsed) {
        if (containerKind != nullptr) *containerKind = kContainerMessageBox;
        // The message box has no object of its own here.
        ObjectHandle window = Ask(&ReferenceEnvironment::messageWindow);
        if (window != nullptr) return window;
        // Without a message window the words are given back, so that the caller can go on with
        // other readings.
        RescanFrom(start);
        return nullptr;
    }
    RescanFrom(start);
    return nullptr;
}

ObjectHandle ResolveContainerObject(int16_t* containerKind) {
    // Read into a local variable, because ResolveTargetOrMessageWindow may store the message box
    // kind and then answer null. The caller's variable is written when an object is really
    // returned.
    int16_t kind = kContainerPart;
    if (ObjectHandle o = ResolveTargetOrMessageWindow(&kind)) {
        if (containerKind != nullptr) *containerKind = kind;
        return o;
    }
    if (ObjectHandle me = ResolveMeReference()) {
        if (!IsCardPart(me)) {
            // Raising does not return, so the reference has to be dropped first. "Me" stands for a
            // container while it is a card part; a script of a card or stack gets the error here.
            Release(me);
            RaiseScriptError(kErrContainerExpected);
        }
        if (containerKind != nullptr) *containerKind = kContainerPart;
        return me;
    }
    if (ObjectHandle o = ResolveSelectionReference()) {
        if (containerKind != nullptr) *containerKind = kContainerSelection;
        return o;
    }
    if (ObjectHandle o = ResolveSelectedObjectReference()) {
        if (containerKind != nullptr) *containerKind = kContainerSelection;
        return o;
    }
    if (ObjectHandle o = ResolvePartReference()) {
        if (containerKind != nullptr) *containerKind = kContainerPart;
        return o;
    }
    return nullptr;
}

// Container readings come first. Menu items are tried before menus, and both can raise when they
// read but name nothing.
ObjectHandle ResolveContainerOrMenu(int16_t* containerKind) {
    if (ObjectHandle o = ResolveContainerObject(containerKind)) return o;
    if (ObjectHandle o = ResolveMenuItemReference()) {
        if (containerKind != nullptr) *containerKind = kContainerMenuItem;
        return o;
    }
    if (ObjectHandle o = ResolveMenuReference()) {
        if (containerKind != nullptr) *containerKind = kContainerMenu;
        return o;
    }
    return nullptr;
}

namespace {

// The cards of a background are asked of its stack, with the background as the extra object; a
// stack is asked directly. The owner is not released here, the callers hold it.
ObjectHandle FirstCardOf(ObjectHandle owner) {
    if (IsA(owner, BackgroundClass)) {
        Retained<> stack(MasterOf(owner));
        return OrRaise(SubByNumber(stack.get(), CardClass, owner, 0), kErrCardDoesNotExist);
    }
    return OrRaise(SubByNumber(owner, CardClass, nullptr, 0), kErrCardDoesNotExist);
}

}  // namespace

ObjectHandle ResolveGoDestination(bool firstCard) {
    if (ObjectHandle card = ResolveCardReference()) return card;
    if (ObjectHandle background = ResolveBackgroundReference()) {
        if (!firstCard) return background;
        // Releases the background even when FirstCardOf raises because it has no card.
        Retained<> held(background);
        return FirstCardOf(background);
    }
    if (ObjectHandle stack = ResolveStackReference()) {
        if (!firstCard) return stack;
        Retained<> held(stack);
        return FirstCardOf(stack);
    }
    return nullptr;
}

// Builds a one-level descriptor by hand, without the scanner. With no owner level the search is in
// the current stack, relative to this card, as ResolveCardDescriptor does it for a written
// reference.
ObjectHandle ResolveNextCard() {
    DescriptorLevel level;
    ClearDescriptorLevel(&level);
    level.classRecord = CardClass;
    level.number = kOrdinalNext;
    return ResolveCardDescriptor(&level, 1);
}

// ---- Literal or value --------------------------------------------------------------------------

namespace {

constexpr uint32_t kValueScanBuffer = 256;
// Texts for "go" get the larger buffer; the other references read from a value use the smaller
// one.
constexpr uint32_t kGoScanBuffer = 1024;

// These errors mean that the words did read as a reference and its object is missing, so they go
// to the script and the text is not tried as a value. The range test depends on the ids from the
// window error to the menu error lying side by side: a new id between them would be passed on too.
bool PassesOn(int32_t id) {
    return id == kErrNoSelectedObject || id == kErrObjectExpected || (id >= kErrWindowDoesNotExist && id <= kErrMenuDoesNotExist) ||
           id == kErrNoMenuContext;
}

// Evaluates one factor and scans its text with `resolve`; the scanner ends
// after the factor. The resolver must read the whole text.
template <class Resolve>
ObjectHandle FromFactorValue(Resolve resolve, uint32_t bufferSize, ChunkList** chunks) {
    EvaluateFactor();
    ScriptValue value{};
    value.kind = kValueNone;
    // The result is copied out of the shared register, so that it does not matter what else is
    // evaluated while its text is being read.
    CopyValue(&value, &ResultRegister, false);
    std::vector<unsigned char> buffer(bufferSize + 2, 0);
    CopyValueToScanBuffer(&value, buffer.data(), bufferSize);
    DiscardValue(&value);
    // The place is taken after the factor has been evaluated, so restoring it puts the scanner
    // behind the factor in the script and not back in front of it.
    ScannerPlace place;
    StartScanning(buffer.data());
    if (chunks != nullptr) *chunks = ParseChunkChain(*chunks, false, true);
    ObjectHandle object = resolve();
    // Text left over means the value was no reference as a whole: "card 3" is accepted, while
    // "card 3 and more" would name card 3 by accident if this test were missing.
    if (object != nullptr && TheTokenState.tokenCode != kTokenEndOfLine) {
        Release(object);
        object = nullptr;
    }
    place.Restore();
    return object;
}

// The literal-or-value path of ResolveObjectOrValue. With `afterValue`
// the scanner ends after the factor even when it named nothing.
ObjectHandle AnyObjectOrValue(ChunkList** chunks, bool afterValue) {
    const unsigned char* start = TokenStart();
    // The list is emptied before each attempt. Chunks read by an attempt that failed would
    // otherwise stay in it and be applied to the object found later.
    if (chunks != nullptr && *chunks != nullptr) ClearChunkList(*chunks);
    {
        // The stack word is demanded so that a variable's bare name is not taken for a stack of
        // that name before its value has been looked at.
        auto settings = ResolverSettings(false, true);
        try {
            if (chunks != nullptr) *chunks = ParseChunkChain(*chunks, false, true);
            ObjectHandle object = ResolveAnyObjectReference();
            // Raised to reach the handler below: a text that fits no kind of reference takes the
            // same way to the value as one whose reading failed.
            if (object == nullptr) RaiseScriptError(kErrSyntaxError);
            return object;
        } catch (const ScriptError& error) {
            settings.RunNow();
            if (PassesOn(error.id)) throw;
        }
    }
    RescanFrom(start);
    if (chunks != nullptr && *chunks != nullptr) ClearChunkList(*chunks);
    auto settings = ResolverSettings(false, true);
    ObjectHandle object = nullptr;
    try {
        object = FromFactorValue([] { return ResolveAnyObjectReference(); }, kValueScanBuffer, chunks);
    } catch (const ScriptError& error) {
        if (PassesOn(error.id)) throw;
        object = nullptr;
    }
    // On failure the caller gets the place it started from and an empty list, unless it asked to
    // stay behind the factor.
    if (object == nullptr && !afterValue) {
        RescanFrom(start);
        if (chunks != nullptr && *chunks != nullptr) ClearChunkList(*chunks);
    }
    return object;
}

}  // namespace

ObjectHandle ResolveObjectOrValue() { return AnyObjectOrValue(nullptr, false); }

// Makes the list when the caller has none. It stays with the caller even when no object is found.
ObjectHandle ResolveObjectOrValueWithChunks(ChunkList** chunks) {
    if (*chunks == nullptr) *chunks = NewChunkList();
    return AnyObjectOrValue(chunks, false);
}

// More lenient than ResolveObjectOrValue: whatever error the literal reading raises, a part that
// does not exist included, leads to the attempt with the value. Errors from that second attempt
// are raised to the caller.
ObjectHandle ResolvePartOrValue() {
    const unsigned char* start = TokenStart();
    try {
        ObjectHandle part = ResolvePartReference();
        if (part == nullptr) RaiseScriptError(kErrSyntaxError);
        return part;
    } catch (const ScriptError&) {
    }
    RescanFrom(start);
    ObjectHandle part = FromFactorValue([] { return ResolvePartReference(); }, kValueScanBuffer, nullptr);
    if (part == nullptr) RescanFrom(start);
    return part;
}

// Works like ResolvePartOrValue for containers. The text of the value is read with the same
// resolver, so a variable may hold "the target" or "me" as well as a part.
ObjectHandle ResolveContainerOrValue(int16_t* containerKind) {
    const unsigned char* start = TokenStart();
    try {
        ObjectHandle container = ResolveContainerObject(containerKind);
        if (container == nullptr) RaiseScriptError(kErrSyntaxError);
        return container;
    } catch (const ScriptError&) {
    }
    RescanFrom(start);
    ObjectHandle container =
        FromFactorValue([containerKind] { return ResolveContainerObject(containerKind); }, kValueScanBuffer, nullptr);
    if (container == nullptr) RescanFrom(start);
    return container;
}

ObjectHandle ResolveScriptObjectOrValue(bool allowStacks) {
    const unsigned char* start = TokenStart();
    {
        // Switches dialogs off but passes the present stack word setting back in, so the guard
        // leaves that one as the caller chose it.
        auto settings = ResolverSettings(false, IsStackWordRequired());
        try {
            ObjectHandle object = ResolveScriptObjectReference(allowStacks);
            if (object == nullptr) RaiseScriptError(kErrSyntaxError);
            return object;
        } catch (const ScriptError& error) {
            // A reference that read whole but names nothing is not tried
            // as a value: its words would name something else.
            if (error.id == kErrSilentAbort || PassesOn(error.id) || error.id == kErrNoTarget || error.id == kErrNoMe)
                throw;
        }
    }
    RescanFrom(start);
    auto settings = ResolverSettings(false, IsStackWordRequired());
    ObjectHandle object = FromFactorValue([allowStacks] { return ResolveScriptObjectReference(allowStacks); },
                                          kValueScanBuffer, nullptr);
    if (object == nullptr) RescanFrom(start);
    return object;
}

namespace {

std::string ValueTextOfFactor() {
    EvaluateFactor();
    ScriptValue value{};
    value.kind = kValueNone;
    CopyValue(&value, &ResultRegister, false);
    std::string text;
    // A value that has no text form gives an empty string. The characters belong to the value, so
    // they are copied before it is discarded.
    if (ValueToText(&value)) {
        uint32_t n = 0;
        const unsigned char* chars = ValueChars(&value, &n);
        text.assign(reinterpret_cast<const char*>(chars), n);
    }
    DiscardValue(&value);
    return text;
}

// A go destination in a text, quietly; null when the text is none whole.
ObjectHandle GoDestinationInText(const std::string& text, bool firstCard) {
    std::vector<unsigned char> buffer(text.begin(), text.end());
    // Leaves room for the return and the closing zero: at most 1022 characters are kept, which
    // makes 1024 with both. The return is what gives the end-of-line token that the whole-text
    // test below looks for.
    if (buffer.size() > kGoScanBuffer - 2) buffer.resize(kGoScanBuffer - 2);
    buffer.push_back(kReturnChar);
    buffer.push_back(0);
    ScannerPlace place;
    ObjectHandle destination = nullptr;
    try {
        StartScanning(buffer.data());
        destination = ResolveGoDestination(firstCard);
        if (destination != nullptr && TheTokenState.tokenCode != kTokenEndOfLine) {
            Release(destination);
            destination = nullptr;
        }
    } catch (const ScriptError&) {
        destination = nullptr;
    }
    return destination;
}

// "go x of stack y" with x holding "card 3": the value of a factor joined
// with the rest of the line, or with "of" and the value of a second factor.
ObjectHandle GoDestinationFromLine(bool firstCard, const unsigned char* start) {
    RescanFrom(start);
    std::string first;
    try {
        first = ValueTextOfFactor();
    } catch (const ScriptError&) {
        RescanFrom(start);
        return nullptr;
    }
    // The scanner stands on the word after the factor. For "go x of stack y" with x holding "card
    // 3", the rest is "of stack y" and the joined text is "card 3 of stack y".
    const unsigned char* restStart = TokenStart();
    const unsigned char* lineEnd = restStart;
    while (lineEnd != nullptr && *lineEnd != kReturnChar && *lineEnd != 0) ++lineEnd;
    std::string rest(reinterpret_cast<const char*>(restStart), size_t(lineEnd - restStart));
    if (ObjectHandle destination = GoDestinationInText(first + " " + rest, firstCard)) {
        // The rest of the line was used up as part of the text, so the script goes on at the
        // line's end.
        RescanFrom(lineEnd);
        return destination;
    }
    // The rest as written did not fit, so the word after "of" may itself be a variable: with y
    // holding "stack Home", "go x of y" becomes "card 3 of stack Home". The scanner is then left
    // behind the second factor.
    if (AcceptWordToken(kWordOf)) {
        try {
            std::string second = ValueTextOfFactor();
            if (ObjectHandle destination = GoDestinationInText(first + " of " + second, firstCard))
                return destination;
        } catch (const ScriptError&) {
        }
    }
    RescanFrom(start);
    return nullptr;
}

}  // namespace

// Makes up to four attempts, each from the same start: the literal words, the value of a factor,
// that value joined with the rest of the line, and the literal words again with the caller's
// dialog setting. Errors of the first three are dropped; those of the last one reach the script,
// so a failed "go" reports the literal reading.
ObjectHandle ResolveGoDestinationOrValue(bool firstCard) {
    const unsigned char* start = TokenStart();
    StackSearchCancelled = false;
    {
        auto settings = ResolverSettings(false, IsStackWordRequired());
        try {
            ObjectHandle destination = ResolveGoDestination(firstCard);
            if (destination == nullptr) RaiseScriptError(kErrSyntaxError);
            return destination;
        } catch (const ScriptError&) {
        }
    }
    RescanFrom(start);
    ObjectHandle destination = nullptr;
    {
        auto settings = ResolverSettings(false, IsStackWordRequired());
        try {
            destination = FromFactorValue([firstCard] { return ResolveGoDestination(firstCard); }, kGoScanBuffer,
                                          nullptr);
            int16_t code = TheTokenState.tokenCode;
            // The value counts only if the statement can end after it. Where words remain, as in
            // "go x of stack y", using x alone would ignore the owner, so the destination is
            // dropped and the joined attempt gets its turn.
            bool ends = code == kTokenEndOfLine || code == kTokenElse ||
                        (code >= kFirstOperatorToken && code <= kLastOperatorToken);
            if (destination != nullptr && !ends) {
                Release(destination);
                destination = nullptr;
            }
        } catch (const ScriptError&) {
            destination = nullptr;
        }
    }
    if (destination != nullptr) return destination;
    RescanFrom(start);
    // The user has already dismissed the search dialog, so the command is given up instead of
    // asking again.
    if (StackSearchCancelled) return nullptr;
    // A value joined with the rest of the line ("go x of bkgnd 2"), before
    // any dialog: the line may read whole that way.
    {
        auto quiet = QuietStackLookupScope();
        // The dialog setting is back to the caller's by now, so the quiet scope is what keeps this
        // attempt from asking for a stack. It is closed before the last attempt, which is meant to
        // ask.
        destination = GoDestinationFromLine(firstCard, start);
        quiet.RunNow();
        if (destination != nullptr) return destination;
    }
    // Once more with dialogs, so that a missing stack is asked for.
    destination = ResolveGoDestination(firstCard);
    if (destination == nullptr) RescanFrom(start);
    return destination;
}

// ---- Non-throwing twins --------------------------------------------------------------------------

int32_t TryResolveTargetReference(ObjectHandle* out) {
    // Each twin runs its throwing form through Catching and differs in the id it answers when the
    // words were not such a reference. An id raised by the throwing form takes precedence over
    // that default.
    return Catching(out, kErrNoTarget, [] { return ResolveTargetReference(nullptr); });
}
int32_t TryResolveSelection(ObjectHandle* out) {
    return Catching(out, kErrNoSelectedObject, [] { return ResolveSelectionReference(); });
}
int32_t TryResolveSelectedObject(ObjectHandle* out) {
    return Catching(out, kErrNoSelectedObject, [] { return ResolveSelectedObjectReference(); });
}
int32_t TryResolveMe(ObjectHandle* out) { return Catching(out, kErrNoMe, [] { return ResolveMeReference(); }); }
int32_t TryResolvePart(ObjectHandle* out) {
    return Catching(out, kErrObjectDoesNotExist, [] { return ResolvePartReference(); });
}
int32_t TryResolvePartOrValue(ObjectHandle* out) {
    return Catching(out, kErrObjectDoesNotExist, [] { return ResolvePartOrValue(); });
}
int32_t TryResolveCard(ObjectHandle* out) {
    return Catching(out, kErrCardDoesNotExist, [] { return ResolveCardReference(); });
}
int32_t TryResolveBackground(ObjectHandle* out) {
    return Catching(out, kErrBackgroundDoesNotExist, [] { return ResolveBackgroundReference(); });
}
int32_t TryResolveStack(ObjectHandle* out) {
    return Catching(out, kErrStackDoesNotExist, [] { return ResolveStackReference(); });
}
int32_t TryResolveMenuItem(ObjectHandle* out) {
    return Catching(out, kErrMenuItemDoesNotExist, [] { return ResolveMenuItemReference(); });
}
int32_t TryResolveMenu(ObjectHandle* out) {
    return Catching(out, kErrMenuDoesNotExist, [] { return ResolveMenuReference(); });
}
int32_t TryResolveStackMenubar(ObjectHandle* out) {
    return Catching(out, kErrNoMenuContext, [] { return ResolveStackMenubarReference(); });
}
int32_t TryResolveMenubar(ObjectHandle* out) {
    return Catching(out, kErrNoMenuContext, [] { return ResolveMenubarReference(); });
}
int32_t TryResolveAnyMenubar(ObjectHandle* out) {
    return Catching(out, kErrNoMenuContext, [] { return ResolveAnyMenubarReference(); });
}
int32_t TryResolveIcon(ObjectHandle* out) {
    return Catching(out, kErrIconDoesNotExist, [] { return ResolveIconReference(); });
}
// There is no application error of its own here: other words and a missing application object both
// answer "object expected". The message, pattern, tool and system window twins do the same.
int32_t TryResolveApplication(ObjectHandle* out) {
    return Catching(out, kErrObjectExpected, [] { return ResolveApplicationReference(); });
}
int32_t TryResolveMessageWindow(ObjectHandle* out) {
    return Catching(out, kErrObjectExpected, [] { return ResolveMessageWindowReference(); });
}
int32_t TryResolvePatternWindow(ObjectHandle* out) {
    return Catching(out, kErrObjectExpected, [] { return ResolvePatternWindowReference(); });
}
int32_t TryResolveToolWindow(ObjectHandle* out) {
    return Catching(out, kErrObjectExpected, [] { return ResolveToolWindowReference(); });
}
int32_t TryResolveSystemWindow(ObjectHandle* out) {
    return Catching(out, kErrObjectExpected, [] { return ResolveSystemWindowReference(); });
}
int32_t TryResolveCardWindow(ObjectHandle* out) {
    return Catching(out, kErrWindowDoesNotExist, [] { return ResolveCardWindowReference(); });
}
int32_t TryResolveTargetOrMessageWindow(ObjectHandle* out, int16_t* containerKind) {
    return Catching(out, kErrObjectExpected, [containerKind] { return ResolveTargetOrMessageWindow(containerKind); });
}
int32_t TryResolveAnyObject(ObjectHandle* out) {
    return Catching(out, kErrObjectExpected, [] { return ResolveAnyObjectReference(); });
}
int32_t TryResolveObjectOrValue(ObjectHandle* out) {
    return Catching(out, kErrObjectExpected, [] { return ResolveObjectOrValue(); });
}
int32_t TryResolveContainerObject(ObjectHandle* out, int16_t* containerKind) {
    return Catching(out, kErrObjectExpected, [containerKind] { return ResolveContainerObject(containerKind); });
}
int32_t TryResolveScriptObject(ObjectHandle* out, bool allowStacks) {
    return Catching(out, kErrObjectExpected, [allowStacks] { return ResolveScriptObjectReference(allowStacks); });
}
// The default id is 0, so an answer of 0 with a null object means that no destination was written.
// Callers have to test the object and not just the id.
int32_t TryResolveGoDestinationLiteral(ObjectHandle* out, bool firstCard) {
    int32_t error = Catching(out, 0, [firstCard] { return ResolveGoDestination(firstCard); });
    return error;
}

// Follows the same rule as the literal form: 0 with a null object is "no destination", which
// includes a search the user had cancelled.
int32_t TryResolveGoDestination(ObjectHandle* out, bool firstCard) {
    return Catching(out, 0, [firstCard] { return ResolveGoDestinationOrValue(firstCard); });
}

// ---- Counting and existence --------------------------------------------------------------------------

namespace {

bool AcceptOf() { return AcceptWordToken(kWordOf) || AcceptWordToken(kWordIn); }

// "of <stack>", or the current stack.
ObjectHandle OwnerStack() {
    // Without "of" the answer may be null, and the callers decide what that means: CountAt raises
    // for backgrounds but counts 0 icons. Once "of" is read a stack has to follow, or an error is
    // raised.
    if (!AcceptOf()) return CurrentStack();
    DescriptorLevel level;
    const unsigned char* start = TokenStart();
    if (ParseStackReference(&level, false) != kParsed) {
        RescanFrom(start);
        RaiseScriptError(kErrObjectReferenceExpected);
    }
    return OrRaise(ResolveStackDescriptor(&level), kErrStackDoesNotExist);
}

int32_t CountCards(bool marked) {
    Retained<> background;
    Retained<> stack;
    if (AcceptOf()) {
        const unsigned char* start = TokenStart();
        ObjectDescriptor descriptor;
        int32_t count = 0;
        // A background is tried before a stack, since the stack word may be optional and a bare
        // reading could take the background's words. The stack is then derived from the
        // background.
        if (ParseBackgroundReference(descriptor.levels, &count) == kParsed) {
            background.reset(ResolveBackgroundDescriptor(descriptor.levels, count));
            stack.reset(MasterOf(background.get()));
        } else {
            RescanFrom(start);
            DescriptorLevel level;
            if (ParseStackReference(&level, false) != kParsed) {
                RescanFrom(start);
                RaiseScriptError(kErrObjectReferenceExpected);
            }
            stack.reset(OrRaise(ResolveStackDescriptor(&level), kErrStackDoesNotExist));
        }
    } else {
        stack.reset(CurrentStack());
    }
    if (stack.get() == nullptr) RaiseScriptError(kErrCardDoesNotExist);
    // The background is null when the whole stack is meant, so one call covers the marked cards of
    // both.
    if (marked) return int32_t(_GTN_GETMARKEDCARDCOUNT(stack.get(), background.get()));
    if (background.get() != nullptr) return int32_t(_GTN_GETBKGNDCARDCOUNT(background.get()));
    return int32_t(_GTN_GETCARDCOUNT(stack.get()));
}

// "[card|bkgnd] <parts> [of <card>]": the parts of the class on the card's
// or its background's layer.
int32_t CountParts(int32_t layer, ClassRecord* cls) {
    Retained<> card;
    if (AcceptOf()) {
        const unsigned char* start = TokenStart();
        ObjectDescriptor descriptor;
        int32_t count = 0;
        if (ParseCardChain(descriptor.levels, &count) != kParsed) {
            RescanFrom(start);
            RaiseScriptError(kErrObjectReferenceExpected);
        }
        card.reset(ResolveCardDescriptor(descriptor.levels, count));
    } else {
        card.reset(Ask(&ReferenceEnvironment::thisCard));
    }
    if (card.get() == nullptr) RaiseScriptError(kErrCardDoesNotExist);
    bool cardLayer = true;
    // Layer 2 is the background and 0 means no layer was written, in which case the class's
    // default decides as in ResolvePartDescriptor. Any other value keeps the card layer.
    if (layer == 2)
        cardLayer = false;
    else if (layer == 0 && cls != nullptr && _GTN_CLASSUNDERSTANDS(cls, kSelGetDefaultLayer))
        cardLayer = SendClass<intptr_t()>(cls, kSelGetDefaultLayer) != 0;
    if (cardLayer) return SubCount(card.get(), cls);
    // A card without a background gives null here, and SubCount answers 0 for that.
    Retained<> background(BackgroundOfCard(card.get()));
    return SubCount(background.get(), cls);
}

int32_t CountMenus() {
    Retained<> bar;
    if (AcceptOf()) {
        DescriptorLevel level;
        if (ParseAnyMenubarLevel(&level) != kParsed) RaiseScriptError(kErrNoMenuContext);
        bar.reset(ResolveMenubarDescriptor(&level));
    } else if (Environment != nullptr && Environment->menubar != nullptr) {
        // Counting without "of" uses the current bar, while ResolveMenuDescriptor searches the
        // system and temporary bars when none is written.
        bar.reset(Environment->menubar(kMenubarCurrent));
    }
    if (bar.get() == nullptr) RaiseScriptError(kErrNoMenuContext);
    return SubCount(bar.get(), MenuClass());
}

int32_t CountMenuItems() {
    // Items are counted in one menu, so unlike the other counts there is no default owner to fall
    // back on.
    if (!AcceptOf()) RaiseScriptError(kErrMenuExpected);
    Retained<> menu(ResolveMenuReference());
    if (menu.get() == nullptr) RaiseScriptError(kErrMenuDoesNotExist);
    return SubCount(menu.get(), MenuItemClass());
}

// The number of one object (a window, a card, a part ...): its place among
// its kind in its owner, but a card's place in the whole stack.
bool CountOfOneObject(int32_t* count) {
    const unsigned char* start = TokenStart();
    // A stack must be written with its word here: "the number of frogs" is
    // no stack named frogs.
    auto settings = ResolverSettings(false, true);
    // Windows are tried on their own because ResolveScriptObjectReference does not read them, and
    // because the flag passed below must not be set for them.
    ObjectHandle window = ResolveWindowReference();
    Retained<> object(window != nullptr ? window : ResolveScriptObjectReference(true));
    if (object.get() == nullptr || !_GTN_UNDERSTANDS(object.get(), kSelGetNumber)) {
        RescanFrom(start);
        return false;
    }
    // The flag asks a card for its place in the whole stack instead of in its background. The
    // object answers a place counted from zero, so one is added: a card at place 4 is number 5.
    const bool amongAll = window == nullptr && _GTN_ISCLASS(object.get(), CardClass);
    *count = int32_t(Send<GetNumberMethod>(object.get(), kSelGetNumber, uint8_t(amongAll ? 1 : 0))) + 1;
    return true;
}

// Tries the plural words one after another, and at the end a single object whose own number is
// wanted. A word that does not fit gives the place back; once a plural has been accepted, an owner
// that is missing or unreadable is mostly an error and not a reason to try the next word.
bool CountAt(int16_t modifier, int32_t* count) {
    if (modifier != -1) {
        // The relative number of one object: its place among its kind in
        // its owner (a card within its background).
        ObjectHandle object = AnyObjectOrValue(nullptr, false);
        if (object == nullptr) return false;
        Retained<> held(object);
        *count = int32_t(Send<GetNumberMethod>(object, kSelGetNumber, uint8_t(0))) + 1;
        return true;
    }
    const unsigned char* start = TokenStart();
    bool marked = AcceptWordToken(kWordMarked);
    if (AcceptCardsWord()) {
        *count = CountCards(marked);
        return true;
    }
    // "Marked" goes with cards and nothing else here, so the word is given back and no count is
    // made.
    if (marked) {
        RescanFrom(start);
        return false;
    }
    if (AcceptBackgroundsWord()) {
        Retained<> stack(OwnerStack());
        if (stack.get() == nullptr) RaiseScriptError(kErrBackgroundDoesNotExist);
        *count = int32_t(_GTN_GETBKGNDCOUNT(stack.get()));
        return true;
    }
    if (AcceptPluralTypeWord(kWordIcon)) {
        Retained<> stack(OwnerStack());
        *count = stack.get() != nullptr && IconClass() != nullptr ? SubCount(stack.get(), IconClass()) : 0;
        return true;
    }
    if (AcceptPluralTypeWord(kWordMenuItem)) {
        *count = CountMenuItems();
        return true;
    }
    if (AcceptPluralTypeWord(kWordMenu)) {
        *count = CountMenus();
        return true;
    }
    int32_t type = ParseWindowTypeWord();
    // The card word may begin "card windows" as well as "card fields", and with no type word at
    // all parts may still follow. These two cases go on, while the other types need the word for
    // windows right after them.
    if (type != kWindowCard && type != kWindowAny) {
        if (!AcceptPluralTypeWord(kWordWindow)) {
            RescanFrom(start);
            return false;
        }
    }
    if (type == kWindowAny && AcceptPluralTypeWord(kWordWindow)) {
        *count = Environment != nullptr && Environment->windowCount != nullptr ? Environment->windowCount(0) : 0;
        return true;
    }
    if (type == kWindowCard && AcceptPluralTypeWord(kWordWindow)) {
        *count = Environment != nullptr && Environment->windowCount != nullptr ? Environment->windowCount(1) : 0;
        return true;
    }
    if (type == kWindowPalette || type == kWindowDialog || type == kWindowScript) {
        // These are the same kind numbers that ResolveWindowDescriptor gives to the environment's
        // hooks.
        int32_t kind = type == kWindowPalette ? 2 : type == kWindowDialog ? 3 : 1;
        *count = Environment != nullptr && Environment->windowCount != nullptr ? Environment->windowCount(kind) : 0;
        return true;
    }
    // Parts: the card word was taken as a window type above.
    RescanFrom(start);
    int32_t layer = AcceptCardOrBackgroundWord();
    ClassRecord* cls = nullptr;
    if (AcceptWordToken(kWordParts) || AcceptWordToken(kWordObjects) || AcceptWordToken(kWordObjs)) {
        cls = nullptr;
    } else {
        cls = AcceptPluralClassName();
        // Cards, backgrounds and stacks are not parts of a layer, and no class at all means no
        // plural was written. Both can be the start of a single object, as in "the number of card
        // 3", so the text is read again as that.
        if (cls == nullptr || cls == CardClass || cls == BackgroundClass || cls == StackClass) {
            RescanFrom(start);
            return CountOfOneObject(count);
        }
    }
    *count = CountParts(layer, cls);
    return true;
}

// Reads the text as a reference, quietly and without dialogs.
ObjectHandle ObjectNamedByText(const unsigned char* text, uint32_t length, bool stackWord) {
    // The buffer is zeroed and two bytes longer than the text: one for the return that ends the
    // line and one for the closing zero. An empty text is just an empty line, which names nothing.
    std::vector<unsigned char> buffer(size_t(length) + 2, 0);
    if (length > 0) std::memcpy(buffer.data(), text, length);
    buffer[length] = kReturnChar;
    ScannerPlace place;
    auto quiet = QuietStackLookupScope();
    auto settings = ResolverSettings(false, stackWord);
    ObjectHandle object = nullptr;
    try {
        StartScanning(buffer.data());
        object = ResolveAnyObjectReference();
        if (object != nullptr && TheTokenState.tokenCode != kTokenEndOfLine) {
            Release(object);
            object = nullptr;
        }
    } catch (const ScriptError&) {
        object = nullptr;
    }
    return object;
}

// ---- The entries of the evaluator's object services and the send command's target

ObjectHandle ServiceResolveContainer(bool allowMenu, int16_t* containerKind) {
    // Turns away tokens that cannot start a container before the whole chain of resolvers is
    // tried. The object it answers goes back through ServiceRelease.
    if (CannotBeginContainerReference()) return nullptr;
    return allowMenu ? ResolveContainerOrMenu(containerKind) : ResolveContainerObject(containerKind);
}

int32_t ServiceGetContents(ObjectHandle object, int16_t containerKind, ChunkList* chunks, ScriptValue* out) {
    if (containerKind == kContainerTargetName) {
        // "the target" as a value: the target's name.
        unsigned char name[256] = {};
        // The buffer starts zeroed, so a target that has no long name gives an empty text and not
        // an error. The chunks are then applied to the name, for "word 1 of the target".
        if (object != nullptr && _GTN_UNDERSTANDS(object, kSelGetLongName))
            Send<GetLongNameMethod>(object, kSelGetLongName, uint8_t(0), int16_t(0), name);
        SetValueBytes(out, name + 1, name[0], true);
        return ApplyChunksToValue(out, chunks);
    }
    if ((containerKind == kContainerPart || containerKind == kContainerTarget) && IsCardPart(object) &&
        _GTN_UNDERSTANDS(object, kSelGetData)) {
        // The object writes its data into this value, so the old contents are given up first.
        DiscardValue(out);
        return int32_t(Send<PartGetDataMethod>(object, kSelGetData, out, chunks));
    }
    // Menus and menu items read and take their contents the parts' way.
    if ((containerKind == kContainerMenu || containerKind == kContainerMenuItem) && object != nullptr &&
        _GTN_UNDERSTANDS(object, kSelGetData)) {
        DiscardValue(out);
        return int32_t(Send<PartGetDataMethod>(object, kSelGetData, out, chunks));
    }
    // "the selection": the selected part of the edited part's contents.
    if (containerKind == kContainerSelection && IsCardPart(object) && _GTN_UNDERSTANDS(object, kSelGetSelectedData)) {
        DiscardValue(out);
        return int32_t(Send<PartGetDataMethod>(object, kSelGetSelectedData, out, chunks));
    }
    // Reached when the kind has no way to read contents here, as for the message box, or when the
    // object does not answer the selector its kind needs.
    return kErrObjectMayNotHaveData;
}

// Mirrors ServiceGetContents, with the preposition handed to the object, which does the placing. A
// target that is used by its name cannot be written to, so that kind ends in the error.
int32_t ServicePutContents(ObjectHandle object, int16_t containerKind, ChunkList* chunks, int16_t preposition,
                           ScriptValue* value) {
    if ((containerKind == kContainerPart || containerKind == kContainerTarget) && IsCardPart(object) &&
        _GTN_UNDERSTANDS(object, kSelSetData))
        return int32_t(Send<PartSetDataMethod>(object, kSelSetData, static_cast<const ScriptValue*>(value), chunks,
                                               uint16_t(preposition)));
    if ((containerKind == kContainerMenu || containerKind == kContainerMenuItem) && object != nullptr &&
        _GTN_UNDERSTANDS(object, kSelSetData))
        return int32_t(Send<PartSetDataMethod>(object, kSelSetData, static_cast<const ScriptValue*>(value), chunks,
                                               uint16_t(preposition)));
    if (containerKind == kContainerSelection && IsCardPart(object) && _GTN_UNDERSTANDS(object, kSelSetSelectedData))
        return int32_t(Send<PartSetDataMethod>(object, kSelSetSelectedData, static_cast<const ScriptValue*>(value),
                                               chunks, uint16_t(preposition)));
    return kErrObjectMayNotHaveData;
}

// Narrower than reading and writing: parts and a target that is a part can have contents deleted,
// while the selection and menus answer the error.
int32_t ServiceDeleteContents(ObjectHandle object, int16_t containerKind, ChunkList* chunks) {
    if ((containerKind == kContainerPart || containerKind == kContainerTarget) && IsCardPart(object) &&
        _GTN_UNDERSTANDS(object, kSelDeleteData))
        return int32_t(Send<PartDeleteDataMethod>(object, kSelDeleteData, chunks, uint8_t(1)));
    return kErrObjectMayNotHaveData;
}

void ServiceRelease(ObjectHandle object) { Release(object); }

bool ServiceObjectExists() { return ObjectExistsAtScanner(); }

bool ServiceTextNamesObjectOfClass(const unsigned char* text, uint32_t length, ClassRecord* classRecord) {
    if (classRecord == nullptr) return false;
    // The stack word is demanded except when a stack is asked for: then a bare name may count as
    // one, while for other classes it must not be taken for a stack.
    Retained<> object(ObjectNamedByText(text, length, classRecord != StackClass));
    if (object.get() == nullptr) return false;
    // Asking for the component base goes through IsCardPart, so the answer follows the same rule
    // that decides whether an object can be a container.
    if (classRecord == _GTN_GETCLASSPTR(kClassIdComponentBase)) return IsCardPart(object.get());
    return _GTN_ISCLASS(object.get(), classRecord);
}

bool ServiceCountObjects(int16_t modifier, int32_t* count) { return CountObjectsAtScanner(modifier, count); }

}  // namespace

MessageObject* ResolveSendTarget() {
    // A reference that reads but names nothing raises in here, so null means that neither the
    // words nor the value of a factor is an object.
    ObjectHandle object = ResolveScriptObjectOrValue(true);
    if (object == nullptr) return nullptr;
    MessageObject* entry = PathObjectOf(object);
    Release(object);
    return entry;
}

// The count is set to 0 first, so a caller that gets false does not see an old number.
bool CountObjectsAtScanner(int16_t modifier, int32_t* count) {
    *count = 0;
    return CountAt(modifier, count);
}

bool ObjectExistsAtScanner() {
    const unsigned char* start = TokenStart();
    // A question about existence must not open a dialog or ask the user for a missing stack, so
    // both ways of keeping the look-up silent are switched on.
    auto quiet = QuietStackLookupScope();
    auto settings = ResolverSettings(false, true);
    // A literal reference: one that names nothing answers false, with the
    // scanner after it; one whose specifier does not read is a script error.
    try {
        ObjectHandle object = ResolveAnyObjectReference();
        if (object != nullptr) {
            Release(object);
            return true;
        }
    } catch (const ScriptError& error) {
        // "Card 99" in a stack of 10 raises that the card does not exist, which is simply the
        // answer false. The ids listed here stand for a reference that is badly written, and those
        // the script has to hear about.
        if (error.id == kErrObjectIdExpected || error.id == kErrObjectReferenceExpected ||
            error.id == kErrStackNameExpected || error.id == kErrMenuExpected || error.id == kErrIntegerExpected)
            throw;
        return false;
    }
    // Else the text of a factor.
    RescanFrom(start);
    try {
        ObjectHandle object = FromFactorValue([] { return ResolveAnyObjectReference(); }, kValueScanBuffer, nullptr);
        bool found = object != nullptr;
        Release(object);
        return found;
    } catch (const ScriptError&) {
        // Here every error means false, also one raised while the factor is evaluated, and the
        // scanner is not put back.
        return false;
    }
}

// Compares addresses, as the function itself is private to this file and cannot be named
// elsewhere.
bool IsEngineContainerResolver(ObjectHandle (*resolver)(bool allowMenu, int16_t* containerKind)) {
    return resolver == &ServiceResolveContainer;
}

// Sets the eight entries that are implemented here and leaves the others in the table as they
// were, so it can be combined with code that fills in the rest.
void FillReferenceServices(ObjectServices* services) {
    services->resolveContainer = &ServiceResolveContainer;
    services->getContents = &ServiceGetContents;
    services->putContents = &ServicePutContents;
    services->deleteContents = &ServiceDeleteContents;
    services->release = &ServiceRelease;
    services->objectExists = &ServiceObjectExists;
    services->textNamesObjectOfClass = &ServiceTextNamesObjectOfClass;
    services->countObjects = &ServiceCountObjects;
}
