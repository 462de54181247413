/*
 * Carries out the go statement: reads a destination, then an optional new-window clause, "without
 * dialog" and an "at" point, in that order, and passes the card found to OpenWindowRequest. The
 * destination is first resolved under the temporary modes of GoParseModes; if that yields no card,
 * the rest of the line is searched for clauses and the destination may be resolved again from its
 * saved start. A card still missing then only sets "the result", while a malformed clause raises a
 * script error. "go home" takes none of these steps and is sent to the application.
 */
#include "commands/go_command.h"

#include <cstring>

#include "commands/card_history.h"
#include "commands/card_iteration.h"
#include "commands/command_errors.h"
#include "platform/util/pstring.h"
#include "platform/util/scope_exit.h"
#include "runtime/retained.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/object_references.h"
#include "script/reference_resolution.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "script/vocabulary.h"
#include "shell/app_globals.h"
#include "shell/card_navigation.h"
#include "shell/window_handler.h"
#include "stackdb/text_search.h"

namespace {

// The kind takes the top four bits and the style number the low twelve, so the two are joined with
// a plain OR: a palette with style "zoom" is 0x1000 | 4 = 0x1004. With no style named the low bits
// are all set, 0x1FFF for a palette, which keeps that case apart from "standard", whose number is
// 0.
constexpr uint16_t kPaletteWindowKind = 0x1000;
constexpr uint16_t kDialogWindowKind = 0x2000;
constexpr uint16_t kNoStyleNamed = 0x0FFF;

struct StyleName {
    const char* word;
    uint16_t style;
};
// The words are compared byte for byte with case-folded text, so a new entry must be spelt in
// lower case like these.
constexpr StyleName kStyleNames[] = {
    {"standard", 0}, {"dialog", 1},  {"captiondialog", 2}, {"plain", 3},
    {"zoom", 4},     {"rounded", 5}, {"nosize", 6},        {"nosizezoom", 7},
};

// "else" counts as an end because a go may stand before it on the same line of an if statement.
bool AtStatementEnd() {
    return TheTokenState.tokenCode == kTokenEndOfLine || TheTokenState.tokenCode == kTokenElse;
}

// "name" expression into the clause; 188 when the expression fails.
int32_t ReadWindowName(NewWindowClause* clause) {
    if (TryEvaluateString(clause->name) != 0) return kErrObjectNameExpected;
    clause->hasName = true;
    return 0;
}

// The go modes of the reference parser, each put back when the scope ends.
auto GoParseModes() {
    // Each setter returns the value it replaces, and the guard copies these four values. The
    // caller must keep the returned guard in a named variable, or the modes are put back at once.
    const bool quiet = SetQuietStackLookup(true);
    const bool modeWords = SwapStackModeWords(true);
    const bool full = SwapFullExpressionSpecifiers(true);
    const bool inA = SetInAEndsReference(true);
    return ScopeExit([=] {
        SetQuietStackLookup(quiet);
        SwapStackModeWords(modeWords);
        SwapFullExpressionSpecifiers(full);
        SetInAEndsReference(inA);
    });
}

// A destination that did not resolve may leave the scanner anywhere in its
// text: the clauses that matter then ("without dialog", "at") are looked
// for in the rest of the line.
void LookAheadForClauses(bool* withoutDialog, bool* atPoint) {
    while (!AtStatementEnd() && TheTokenState.tokenCode != kTokenEndOfLine) {
        if (AcceptWord(kWordWithout)) {
            if (TokenIsWord(kWordDialog)) *withoutDialog = true;
            // The word after "without" is left as the current token, so the next pass examines it
            // like any other and steps over it.
            continue;
        }
        if (TokenIsWord(kWordAt)) *atPoint = true;
        NextToken();
    }
}

}  // namespace

// Works on a folded copy, so the caller's text is unchanged. Lengths are compared first, so a mere
// beginning such as "no" does not match "nosize"; the style is written only on a match.
bool LookupWindowStyleName(const unsigned char* counted, uint16_t* style) {
    unsigned char folded[256];
    CopyPString(counted, folded);
    FoldPStringCase(folded);
    for (const StyleName& entry : kStyleNames)
        if (std::strlen(entry.word) == folded[0] && std::memcmp(entry.word, folded + 1, folded[0]) == 0) {
            *style = entry.style;
            return true;
        }
    return false;
}

// Writes into the clause as it reads, so after an error the clause may be partly filled. For
// example, a new palette window with style "zoom" name "Map" gives style 0x1004, hasName set and
// the name "Map".
int32_t ParseNewWindowClause(NewWindowClause* clause, bool readInvisible) {
    AcceptWord(kWordA);
    if (!AcceptWord(kWordNew)) return kErrInNewWindowExpected;
    if (readInvisible && AcceptWord(kWordInvisible)) clause->invisible = true;
    uint16_t kind = 0;
    if (AcceptWord(kWordPalette))
        kind = kPaletteWindowKind;
    else if (AcceptWord(kWordDialog))
        kind = kDialogWindowKind;
    // When the caller does not allow "invisible", that word is still the current token here and
    // ends in the same error as any other stray word.
    if (!AcceptWord(kWordWindow)) return kErrInNewWindowExpected;
    // "with" is consumed before it is known whether "style" or "name" follows, so it is
    // remembered: once it has been read, one of the two must come.
    const bool with = AcceptWord(kWordWith);
    if (AcceptWord(kWordStyle)) {
        unsigned char styleName[256] = {0};
        uint16_t style = 0;
        if (TryEvaluateString(styleName) != 0 || !LookupWindowStyleName(styleName, &style))
            return kErrWindowStyleExpected;
        clause->style = uint16_t(kind | style);
        if (AcceptWord(kWordWith)) {
            if (!AcceptWord(kWordName)) return kErrWindowStyleExpected;
            return ReadWindowName(clause);
        }
        if (AcceptWord(kWordName)) return ReadWindowName(clause);
        return 0;
    }
    clause->style = uint16_t(kind | kNoStyleNamed);
    if (with) {
        if (!AcceptWord(kWordName)) return kErrWindowStyleExpected;
        return ReadWindowName(clause);
    }
    if (AcceptWord(kWordName)) return ReadWindowName(clause);
    return 0;
}

void GoCommand() {
    AcceptWord(kWordTo);
    // Cleared before any lookup, since the flag later decides between "Cancel" and "No such card".
    SetStackSearchCancelled(false);
    if (AcceptWord(kWordHome)) {
        if (TheApplication != nullptr)
            Send<intptr_t(uint8_t)>(TheApplication, SelectorOf("OpenHomeStack"), uint8_t(0));
        return;
    }
    const unsigned char* destinationStart = TokenStart();
    ClearHistoryStepFlag();
    Retained<> card;
    {
        // The modes end with this block, so the expressions in the clauses below are read under
        // the usual ones. An error from the resolution is reduced to a null card, which is how a
        // missing destination avoids becoming a script error.
        auto modes = GoParseModes();
        ObjectHandle found = nullptr;
        if (TryResolveGoDestination(&found, true) != 0) found = nullptr;
        card.reset(found);
    }
    const bool backwardStep = TookBackwardHistoryStep();

    NewWindowClause clause;
    bool newWindow = false;
    bool withoutDialog = false;
    bool hasPoint = false;
    PortPoint point{0, 0};
    if (TokenIsWord(kWordWith) || TokenIsWord(kWordIn)) {
        NextToken();
        if (int32_t error = ParseNewWindowClause(&clause, true); error != 0) RaiseScriptError(error);
        newWindow = true;
    }
    if (AcceptWord(kWordWithout)) {
        if (!AcceptWord(kWordDialog)) RaiseScriptError(kErrDialogExpected);
        withoutDialog = true;
    }
    if (AcceptWord(kWordAt)) {
        if (int32_t error = TryEvaluatePoint(&point); error != 0) RaiseScriptError(error);
        hasPoint = true;
    }
    if (card.get() == nullptr) {
        LookAheadForClauses(&withoutDialog, &hasPoint);
        // "without dialog" on its own rules out the second attempt; with no such clause, or with
        // "at" present as well, the destination is resolved again.
        if (!withoutDialog || hasPoint) {
            // Once more with the usual modes, so that a missing stack may
            // be asked for; the statement ends after its clauses anyway.
            RescanFrom(destinationStart);
            ObjectHandle found = nullptr;
            if (TryResolveGoDestination(&found, true) != 0) found = nullptr;
            card.reset(found);
        }
        SkipRestOfStatement();
    }
    if (card.get() == nullptr) {
        SetResult(WasStackSearchCancelled() ? "Cancel" : "No such card");
        SkipRestOfStatement();
        return;
    }
    ClearResult();
    // The point goes in as v before h. The name is a pointer into the local clause, so it is valid
    // only while this function runs.
    CardOpenRequest request{card.get(),
                            uint8_t(newWindow ? 1 : 0),
                            0,
                            newWindow ? clause.style : kApplicationStyle,
                            uint16_t(kOpenRecordHistory | (clause.invisible ? kOpenHidden : 0)),
                            hasPoint ? point.v : int16_t(0),
                            hasPoint ? point.h : int16_t(0),
                            clause.hasName ? clause.name : nullptr};
    OpenWindowRequest(request, false);
    // A step back through the history must keep its position, and so does a go that opens a new
    // window; any other successful go resets it.
    if (!backwardStep && !newWindow) ResetHistoryPosition();
    card.reset();
    _GTN_SETFINDSTALE(true);
}

void InstallGoCommand() { InstallBuiltinCommandBody(kWordGo, &GoCommand); }
