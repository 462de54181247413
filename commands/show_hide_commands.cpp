#include "commands/show_hide_commands.h"

#include "commands/clock_input_functions.h"
#include "commands/command_errors.h"
#include "commands/object_operands.h"
#include "objects/card_object.h"
#include "objects/component_base.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "runtime/retained.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/object_references.h"
#include "script/property_values.h"
#include "script/reference_resolution.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/user_break.h"
#include "script/vocabulary.h"
#include "shell/card_navigation.h"
#include "shell/card_window.h"
#include "shell/window_handler.h"
#include "stackdb/contracts/info_record.h"
#include "stackdb/keva.h"

namespace {

ShowCardStep g_step = nullptr;

// The decorations a style word names.
constexpr int32_t kStyleVertical = 1;
constexpr int32_t kStyleHorizontal = 2;
constexpr int32_t kStyleSizeBox = 5;
// The scroll-flag bits of the two scroll bars.
constexpr uint16_t kVerticalBar = 0x04;
constexpr uint16_t kHorizontalBar = 0x08;
// GetMarkedCardByPosition's word for the next marked card.
constexpr int16_t kNextMarked = 5;

using FlagMethod = intptr_t(uint8_t flag);
using PointMethod = intptr_t(const PortPoint* point);
using MarkedCountMethod = intptr_t(ObjectHandle background);
using MarkedByPositionMethod = intptr_t(ObjectHandle current, ObjectHandle background, int16_t word);

int32_t StepTo(ObjectHandle card) { return g_step != nullptr ? g_step(card, 0) : GoToCard(card, 0); }

// The object shown or hidden, moved first when "at" follows; location and
// visibility reach the views as one change.
void ShowOrHideObject(Retained<> object, bool show) {
    if (AcceptWord(kWordAt)) {
        PortPoint point{};
        const int32_t error = TryEvaluatePoint(&point);
        if (error != 0) RaiseScriptError(error);
        if (!Understands(object.get(), kSelSetLocation)) RaiseScriptError(kErrLocationCantChange);
        Send<intptr_t()>(object.get(), kSelOpenChanges);
        Send<PointMethod>(object.get(), kSelSetLocation, &point);
        Send<FlagMethod>(object.get(), kSelSetVisible, uint8_t(show ? 1 : 0));
        Send<intptr_t()>(object.get(), kSelCloseChanges);
        return;
    }
    Send<FlagMethod>(object.get(), kSelSetVisible, uint8_t(show ? 1 : 0));
}

void SetShowPicture(ObjectHandle cardOrBackground, bool show) {
    Send<FlagMethod>(cardOrBackground, kSelSetShowPict, uint8_t(show ? 1 : 0));
}

bool AcceptPictureWord() { return AcceptWord(kWordPicture) || AcceptWord(kWordPict); }

void SetWindowStyleFlag(ObjectHandle window, int32_t kind, bool show) {
    if (kind < kStyleSizeBox) {
        uint16_t bits = kind == kStyleVertical ? kVerticalBar : kind == kStyleHorizontal ? kHorizontalBar
                                                                                         : uint16_t(kVerticalBar | kHorizontalBar);
        auto flags = uint16_t(Send<intptr_t()>(window, SelectorOf("GetScrollFlags")));
        flags = show ? uint16_t(flags | bits) : uint16_t(flags & ~bits);
        Send<WindowTypeMethod>(window, SelectorOf("SetScrollFlags"), flags);
        return;
    }
    // The size box and title bar by their own words; the three boxes are
    // whether the window may be minimised, maximised and closed.
    static const char* const kSetters[] = {"SetSizeBox", "SetTitlebar", "SetAllowIconify", "SetAllowZoom",
                                           "SetAllowClose"};
    const Selector setter = SelectorOf(kSetters[kind - kStyleSizeBox]);
    if (!Understands(window, setter)) RaiseScriptError(kErrWindowExpected);
    Send<FlagMethod>(window, setter, uint8_t(show ? 1 : 0));
}

bool IsDialogWindow(ObjectHandle window) {
    return WindowHandlerClass != nullptr && _GTN_ISSUPERCLASS(ClassOf(window), WindowHandlerClass) &&
           (AsWindowHandler(window)->type & kWindowKindMask) == kDialogKind;
}

// A window decoration: its word, then "of" and a window, or nothing for the
// frontmost card window. False, the scanner unmoved, when no style word
// stands here.
bool ShowOrHideDecoration(bool show) {
    int32_t style = 0;
    const unsigned char* place = TokenStart();
    if (ParseWindowStyle(&style) != kParsed) {
        RescanFrom(place);
        return false;
    }
    Retained<> window;
    if (AtStatementEnd()) {
        window.reset(FindFrontCardWindow());
    } else {
        if (!AcceptWord(kWordOf)) RaiseScriptError(kErrOfExpected);
        window.reset(ResolveWindowReference());
    }
    if (!window) RaiseScriptError(kErrWindowExpected);
    SetWindowStyleFlag(window.get(), style, show);
    return true;
}

// The shared target parser: true when it recognised and handled its target.
// The decoration words are tried first: several are also property words,
// which the value of a factor would otherwise read as a property.
bool ShowOrHideTarget(bool show) {
    ObjectHandle found = nullptr;
    if (TheTokenState.tokenCode == kTokenWord && ShowOrHideDecoration(show)) return true;
    // 1. The target, me or a card part, written or as a value.
    if (TokenIsWord(kWordThe) || TokenIsWord(kWordTarget)) {
        if (TryResolveTargetReference(&found) == 0 && found != nullptr) {
            ShowOrHideObject(Retained<>(found), show);
            return true;
        }
    }
    if (TokenIsWord(kWordMe) && TryResolveMe(&found) == 0 && found != nullptr) {
        ShowOrHideObject(Retained<>(found), show);
        return true;
    }
    if (TryResolvePartOrValue(&found) == 0 && found != nullptr) {
        ShowOrHideObject(Retained<>(found), show);
        return true;
    }
    // 2. A picture of a card, else of a background, else of this card.
    if (AcceptPictureWord()) {
        if (AcceptWord(kWordOf) || AcceptWord(kWordIn)) {
            const unsigned char* place = TokenStart();
            if (TryResolveCard(&found) == 0 && found != nullptr) {
                Retained<> card(found);
                SetShowPicture(card.get(), show);
                return true;
            }
            RescanFrom(place);
            if (TryResolveBackground(&found) == 0 && found != nullptr) {
                Retained<> background(found);
                SetShowPicture(background.get(), show);
                return true;
            }
            RaiseScriptError(kErrCardOrBackgroundExpected);
        }
        Retained<> card(ThisCard());
        if (!card) RaiseScriptError(kErrCardDoesNotExist);
        SetShowPicture(card.get(), show);
        return true;
    }
    // 3. The message, tool or pattern window, or a menu bar.
    if (TryResolveSystemWindow(&found) == 0 && found != nullptr) {
        ShowOrHideObject(Retained<>(found), show);
        return true;
    }
    // 4. "card picture" and "bkgnd picture" (the decorations were first).
    if (TheTokenState.tokenCode == kTokenWord) {
        const unsigned char* place = TokenStart();
        if (AcceptCardWord()) {
            if (AcceptPictureWord()) {
                Retained<> card(ThisCard());
                if (!card) RaiseScriptError(kErrCardDoesNotExist);
                SetShowPicture(card.get(), show);
                return true;
            }
            RescanFrom(place);
        } else if (AcceptBackgroundWord()) {
            if (AcceptPictureWord()) {
                Retained<> card(ThisCard());
                if (!card) RaiseScriptError(kErrCardDoesNotExist);
                Retained<> background(reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card.get(), kSelGetBkgndObject)));
                if (!background) RaiseScriptError(kErrBackgroundDoesNotExist);
                SetShowPicture(background.get(), show);
                return true;
            }
            RescanFrom(place);
        }
    }
    // 5. A window.
    Retained<> window(ResolveWindowReference());
    if (!window) return false;
    if (!show && IsDialogWindow(window.get())) RaiseScriptError(kErrCantHideDialog);
    ShowOrHideObject(std::move(window), show);
    return true;
}

// [bkgnd|card] <plural class> [of|in <card>]: the owner's parts of the class
// (every part for objects, objs or parts) shown or hidden.
bool SetVisibleOfClass(bool show) {
    if (TheTokenState.tokenCode != kTokenWord) return false;
    bool background = false;
    if (AcceptBackgroundWord()) background = true;
    else AcceptCardWord();
    // A null class: every part.
    ClassRecord* cls = nullptr;
    if (!AcceptWord(kWordObjects) && !AcceptWord(kWordObjs) && !AcceptWord(kWordParts)) {
        cls = AcceptPluralClassName();
        if (cls == nullptr) return false;
    }
    Retained<> card;
    if (AcceptWord(kWordOf) || AcceptWord(kWordIn)) card.reset(ResolveCardReference());
    else card.reset(ThisCard());
    if (!card) RaiseScriptError(kErrCardsExpected);
    Retained<> owner = background ? Retained<>(reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card.get(), kSelGetBkgndObject)))
                                  : Retained<>::Share(card.get());
    if (!owner) RaiseScriptError(kErrCardsExpected);
    ObjectHandle context = background ? card.get() : nullptr;
    const int32_t count = SubObjectCount(owner.get(), cls);
    for (int32_t i = 0; i < count; ++i) {
        Retained<> part(SubObjectAt(owner.get(), cls, context, i));
        if (part) Send<FlagMethod>(part.get(), kSelSetVisible, uint8_t(show ? 1 : 0));
    }
    return true;
}

void RaisePendingBreak() {
    if (const int32_t code = PollUserBreak(); code != 0) RaiseScriptError(code);
}

uint32_t IdOfThisCard() {
    Retained<> card(ThisCard());
    return card ? uint32_t(Send<intptr_t()>(card.get(), kSelGetID)) : 0;
}

// n > 0: n cards; 0: every card until this one comes again; n < 0 until a
// mouse press or a user break.
void ShowCards(int32_t n) {
    const uint32_t start = n == 0 ? IdOfThisCard() : 0;
    if (n == 0 && start == 0) RaiseScriptError(kErrCardDoesNotExist);
    for (int32_t shown = 0;;) {
        Retained<> next(ResolveNextCard());
        if (!next) break;
        StepTo(next.get());
        ++shown;
        if (n == 0 && IdOfThisCard() == start) break;
        if (n > 0 && shown >= n) break;
        if (IsMouseButtonDown()) break;
        RaisePendingBreak();
    }
}

void ShowMarkedCards(int32_t n) {
    Retained<> card(ThisCard());
    if (!card) RaiseScriptError(kErrCardDoesNotExist);
    Retained<> stack(reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card.get(), kSelGetMasterObject)));
    const auto marked = int32_t(Send<MarkedCountMethod>(stack.get(), kSelGetMarkedCardCount, nullptr));
    if (marked == 0) return;
    const int32_t limit = n == 0 ? marked : n;
    for (int32_t shown = 0; n < 0 || shown < limit;) {
        Retained<> current(ThisCard());
        Retained<> next(reinterpret_cast<ObjectHandle>(Send<MarkedByPositionMethod>(
            stack.get(), kSelGetMarkedCardByPosition, current.get(), nullptr, kNextMarked)));
        if (!next) break;
        StepTo(next.get());
        ++shown;
        if (IsMouseButtonDown()) break;
        RaisePendingBreak();
    }
}

bool AcceptCardOrCards() { return AcceptCardWord() || AcceptCardsWord(); }

void ShowCommand() {
    if (ShowOrHideTarget(true)) return;
    const bool all = AcceptWord(kWordAll);
    const bool marked = AcceptWord(kWordMarked);
    if (AcceptCardsWord()) {
        if (marked) ShowMarkedCards(all ? 0 : -1);
        else ShowCards(all ? 0 : -1);
        return;
    }
    if (all && !marked && SetVisibleOfClass(true)) return;
    if (all || marked) RaiseScriptError(kErrCardsExpected);
    const int32_t n = EvaluateInteger();
    const bool countMarked = AcceptWord(kWordMarked);
    if (n == 1 ? !AcceptCardOrCards() : !AcceptCardsWord()) RaiseScriptError(kErrCardsExpected);
    if (n < 1) return;
    if (countMarked) ShowMarkedCards(n);
    else ShowCards(n);
}

void HideCommand() {
    if (ShowOrHideTarget(false)) return;
    if (!AcceptWord(kWordAll) || !SetVisibleOfClass(false)) RaiseScriptError(kErrObjectDoesNotExist);
}

}  // namespace

void SetShowCardStep(ShowCardStep step) { g_step = step; }

void InstallShowHideCommands() {
    InstallBuiltinCommandBody(kWordShow, &ShowCommand);
    InstallBuiltinCommandBody(kWordHide, &HideCommand);
}
