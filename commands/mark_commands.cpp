/*
 * One parser serves both commands, with a flag for setting or clearing the mark. It settles on a
 * single card, all cards of a stack, the cards that meet a condition, or the cards a search finds.
 * The condition form reads the same script text again for each card, so it has to move the scanner
 * back and leave it behind the condition at the end. The search form restarts after each match and
 * ends when a card number stops rising.
 */
#include "commands/mark_commands.h"

#include "commands/card_iteration.h"
#include "commands/command_errors.h"
#include "commands/find_command.h"
#include "objects/card_object.h"
#include "objects/persistent_operations.h"
#include "platform/util/scope_exit.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/reference_resolution.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "script/vocabulary.h"
#include "stackdb/keva.h"
#include "stackdb/text_search.h"

namespace {

// Numbers start at 0. The zero context asks for a card of the whole stack, not of one background.
// Callers put the result in a Retained.
ObjectHandle CardNumber(ObjectHandle stack, int32_t number) {
    return reinterpret_cast<ObjectHandle>(
        Send<SubObjectByNumberMethod>(stack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), number));
}

// "where" condition: each card in turn is this card; the condition's own
// errors leave that card alone.
void MarkWhere(ObjectHandle stack, bool mark) {
    const unsigned char* conditionStart = TokenStart();
    // Where the scanner stood after the latest evaluation that worked; null while none has.
    const unsigned char* reached = nullptr;
    bool lastFailed = false;
    {
        // The inner block ends this scope before the scanner is placed for the rest of the
        // statement.
        ThisCardScope thisCard;
        const int32_t count = int32_t(_GTN_GETCARDCOUNT(stack));
        for (int32_t i = 0; i < count; ++i) {
            Retained<> card(CardNumber(stack, i));
            if (card.get() == nullptr) continue;
            SetThisCardObject(card.get());
            RescanFrom(conditionStart);
            bool value = false;
            const int32_t error = TryEvaluateBoolean(&value);
            lastFailed = error != 0;
            if (error != 0) {
                // Without this the error would still be pending when the next card's condition is
                // evaluated.
                ClearPendingError();
                continue;
            }
            reached = TokenStart();
            // Cards for which the condition is false keep the mark they had; they are not given
            // the opposite one.
            if (value) _GTN_SETCARDMARKED(card.get(), mark ? 1 : 0);
        }
    }
    // If no evaluation worked, the condition's end is unknown and the rest of the statement is
    // skipped. If only the last one failed, the scanner may have stopped inside the condition, so
    // it goes to the end noted earlier: with cards 0 and 1 working and 2 failing, that is the
    // place noted at card 1.
    if (reached == nullptr) {
        SkipRestOfStatement();
    } else if (lastFailed) {
        RescanFrom(reached);
    }
}

// "by finding": every card holding a match, once, up to the last card.
void MarkByFinding(ObjectHandle stack, bool mark) {
    FindRequest request{};
    // The request is freed on the early return for an empty pattern as well as at the end.
    auto freeRequest = ScopeExit([&request] { FreeFindRequest(&request); });
    ParseFindOptions(&request);
    if (request.pattern[0] == 0) return;
    const int32_t count = int32_t(_GTN_GETCARDCOUNT(stack));
    Retained<> start(CardNumber(stack, 0));
    // Below every card number, so a match on card 0 still counts as progress.
    int32_t previous = -1;
    // The same words as the last find would go on after its match: this
    // search starts at the first card whatever was found before.
    _GTN_SETFINDSTALE(true);
    while (start.get() != nullptr) {
        request.startCard = start.get();
        FindResult result{};
        const bool found = _GTN_FINDTEXTINSTACK(&request, &result);
        // Emptied here and filled again only when there is a next card to search from; otherwise
        // the loop ends.
        start.reset();
        if (!found) break;
        Retained<> card;
        // The meaning of "where" depends on this flag: a card number when it is set, a
        // background's id when it is not.
        if (result.onCard != 0) {
            card.reset(CardNumber(stack, int32_t(result.where)));
        } else {
            // A match in a background's own texts: its first card.
            Retained<> background(_GTN_GETBKGNDBYID(stack, result.where));
            if (background.get() != nullptr)
                card.reset(reinterpret_cast<ObjectHandle>(Send<SubObjectByNumberMethod>(
                    stack, kSelGetSubObjectByNumber, CardClass, reinterpret_cast<intptr_t>(background.get()), 0)));
        }
        if (card.get() == nullptr) break;
        const int32_t number = int32_t(Send<GetNumberMethod>(card.get(), kSelGetNumber, uint8_t(1)));
        // A search that wrapped to an earlier card is over.
        if (number <= previous) break;
        // Searching goes on from the card after the match, so a card is marked once however many
        // matches it holds. In a stack of 10 with matches on cards 2 and 5, the searches start at
        // 0, 3 and 6; the last one wraps to 2, which is not above 5, and the loop ends.
        previous = number;
        _GTN_SETCARDMARKED(card.get(), mark ? 1 : 0);
        if (number + 1 >= count) break;
        start.reset(CardNumber(stack, number + 1));
        // Set after the first round, so the first search keeps the scope that the options gave it.
        request.scope = kScopeRepeat;
    }
}

void MarkOrUnmark(bool mark) {
    const bool all = AcceptWord(kWordAll);
    if (!AcceptCardsWord()) {
        // "all" must be followed by the word for cards; it cannot stand before a single card's
        // reference.
        if (all) RaiseScriptError(kErrCardsExpected);
        Retained<> card(ResolveCardReference());
        if (card.get() == nullptr) RaiseScriptError(kErrCardDoesNotExist);
        _GTN_SETCARDMARKED(card.get(), mark ? 1 : 0);
        return;
    }
    Retained<> stack;
    if (AcceptWord(kWordOf) || AcceptWord(kWordIn)) {
        stack.reset(ResolveStackReference());
        if (stack.get() == nullptr) RaiseScriptError(kErrStackDoesNotExist);
    } else {
        stack.reset(CurrentStackForCommands());
        if (stack.get() == nullptr) RaiseScriptError(kErrStackDoesNotExist);
    }
    if (all) {
        _GTN_MARKALLCARDS(stack.get(), mark);
        return;
    }
    if (AcceptWord(kWordWhere)) return MarkWhere(stack.get(), mark);
    // "by" without "finding", and cards with no clause at all, both end in the syntax error below.
    if (AcceptWord(kWordBy) && AcceptWord(kWordFinding)) return MarkByFinding(stack.get(), mark);
    RaiseScriptError(kErrSyntaxError);
}

}  // namespace

void MarkCommand() { MarkOrUnmark(true); }
void UnmarkCommand() { MarkOrUnmark(false); }

void InstallMarkCommands() {
    InstallBuiltinCommandBody(kWordMark, &MarkCommand);
    InstallBuiltinCommandBody(kWordUnmark, &UnmarkCommand);
}
