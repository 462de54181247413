/*
 * Two commands that inspect objects and hand back text. One resolves a stack without raising,
 * walks its backgrounds and then its cards, each with its parts, and leaves its report in the
 * result. The other works out a kind of object from the next word, resolves two references of that
 * kind, asks the second object to compare itself with the first, and stores the joined answers in
 * "it". Objects found on the way are held in Retained and let go at the end of their scope.
 */
#include "commands/maintenance_commands.h"

#include <string>

#include "commands/command_errors.h"
#include "commands/command_values.h"
#include "commands/object_operands.h"
#include "objects/background_object.h"
#include "objects/card_object.h"
#include "objects/component_base.h"
#include "objects/persistent_operations.h"
#include "runtime/retained.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/library_stacks.h"
#include "script/object_references.h"
#include "script/reference_resolution.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_runtime.h"
#include "script/vocabulary.h"
#include "shell/card_navigation.h"
#include "stackdb/contracts/persistent_object.h"
#include "stackdb/keva.h"

namespace {

using CompareMethod = intptr_t(ObjectHandle other, int16_t level, uint8_t delimiter);

// ---- checkid

void ReportNegativeId(ObjectHandle object, std::string* report) {
    // The id is tested as a signed number, so 0x80000000 is reported and 0x7FFFFFFF is not. A null
    // object is passed over, which lets callers hand in a look-up's result unchecked.
    if (object == nullptr || int32_t(static_cast<PersistentObject*>(object)->objectId) >= 0) return;
    unsigned char name[256] = {0};
    // The name comes back as a counted string: its length in name[0], its text from name + 1. Each
    // reported name ends with a carriage return.
    Send<GetLongNameMethod>(object, kSelGetLongName, uint8_t(1), int16_t(2), name);
    report->append(reinterpret_cast<const char*>(name + 1), name[0]);
    report->push_back('\r');
}

// The context is the card a background's parts are looked up with; a card's own parts are looked
// up with null.
void ReportParts(ObjectHandle owner, ObjectHandle context, std::string* report) {
    const int32_t count = SubObjectCount(owner, nullptr);
    for (int32_t i = 0; i < count; ++i) {
        Retained<> part(SubObjectAt(owner, nullptr, context, i));
        ReportNegativeId(part.get(), report);
    }
}

// The stack on screen, or one whose scripts are in every message's path,
// stays open with its cards cached.
bool StackInUse(ObjectHandle stack) {
    // Stacks are compared by handle, so the answer is about this very object, not one of the same
    // name.
    Retained<> current(GetCurrentStack());
    if (!current) current.reset(CurrentStack());
    if (current.get() == stack) return true;
    for (int32_t i = 0, n = CountLibraryStacks(); i < n; ++i) {
        Retained<> library(GetLibraryStack(i));
        if (library.get() == stack) return true;
    }
    return false;
}

void CheckIdCommand() {
    // The mode is switched for the reading of the reference alone. The resolver returns its error
    // instead of raising it, so the previous mode is back before anything below can raise.
    const bool previous = SwapStackModeWords(true);
    ObjectHandle found = nullptr;
    const int32_t error = TryResolveStack(&found);
    SwapStackModeWords(previous);
    if (error != 0 || found == nullptr) RaiseScriptError(kErrStackDoesNotExist);
    Retained<> stack(found);
    std::string report;
    Retained<> context;
    const int32_t backgrounds = SubObjectCount(stack.get(), BackgroundClass);
    for (int32_t b = 0; b < backgrounds; ++b) {
        Retained<> background(SubObjectAt(stack.get(), BackgroundClass, nullptr, b));
        // A missing background is skipped with its parts. If it is the first one, the context
        // stays null for the backgrounds after it.
        if (!background) continue;
        ReportNegativeId(background.get(), &report);
        // The first background's first card stays the context of every
        // background's parts.
        if (b == 0) context.reset(SubObjectAt(stack.get(), CardClass, background.get(), 0));
        ReportParts(background.get(), context.get(), &report);
    }
    const int32_t cards = SubObjectCount(stack.get(), CardClass);
    for (int32_t c = 0; c < cards; ++c) {
        Retained<> card(SubObjectAt(stack.get(), CardClass, nullptr, c));
        if (!card) continue;
        ReportNegativeId(card.get(), &report);
        ReportParts(card.get(), nullptr, &report);
    }
    // The context card is let go before its stack may be taken off the open stacks; the stack
    // itself stays retained to the end of the command.
    context.reset();
    if (!StackInUse(stack.get())) _GTN_REMOVEOPENSTACK(stack.get(), true);
    SetResult(report);
}

// ---- vc

struct KindRow {
    // Both functions read one reference of the kind: the first returns the object, the second
    // returns an error code and passes the object through its argument. The error is the one
    // raised when an operand or the comma is missing.
    ObjectHandle (*resolve)();
    int32_t (*tryResolve)(ObjectHandle*);
    int32_t error;
};

// The comparison levels' texts of differing names, in call order.
void AppendComparison(ObjectHandle first, ObjectHandle second, int16_t level, uint8_t delimiter, std::string* out) {
    // The second object receives the message and the first is its argument. The answer is a handle
    // that this function must free, or null when there is no text to add.
    auto text = reinterpret_cast<Handle>(Send<CompareMethod>(second, kSelCompare, first, level, delimiter));
    if (text == nullptr) return;
    // The length comes from the handle, so the text needs no terminator.
    const uint32_t size = GetHandleSize(text);
    const auto* chars = static_cast<const char*>(HandleData(text));
    out->append(chars, size);
    FreeHandle(text);
}


void VcCommand() {
    // A null resolve means that no kind word has matched yet; it is checked once after the chain.
    KindRow row{nullptr, nullptr, kErrSyntaxError};
    bool parts = false, data = false, info = false;
    // A kind word that starts a reference stays for the reference.
    if (TokenIsWord(kWordStack)) row = {&ResolveStackReference, &TryResolveStack, kErrStackNameExpected};
    else if (TokenIsWord(kWordBackground) || TokenIsWord(kWordBkgnd) || TokenIsWord(kWordBg))
        row = {&ResolveBackgroundReference, &TryResolveBackground, kErrBackgroundExpected};
    else if (TokenIsWord(kWordCard) || TokenIsWord(kWordCd))
        row = {&ResolveCardReference, &TryResolveCard, kErrCardsExpected};
    else if (TokenIsWord(kWordMenu)) row = {&ResolveMenuReference, &TryResolveMenu, kErrCardsExpected};
    else if (TokenIsWord(kWordMenuItem)) row = {&ResolveMenuItemReference, &TryResolveMenuItem, kErrCardsExpected};
    else if (TokenIsWord(kWordIcon)) row = {&ResolveIconReference, &TryResolveIcon, kErrCardsExpected};
    else if (AcceptWord(kWordObject) || AcceptWord(kWordObj) || AcceptWord(kWordPart)) {
        // These words belong to no reference, so they are consumed here, along with an optional
        // "data" and then an optional "info".
        row = {&ResolvePartReference, &TryResolvePart, kErrCardsExpected};
        parts = true;
        data = AcceptWord(kWordData);
        info = AcceptWord(kWordInfo);
    }
    if (row.resolve == nullptr) RaiseScriptError(kErrSyntaxError);
    // The kind word may stand alone ("vc stack this stack, ...") or begin
    // the first reference ("vc card 1, card 2").
    Retained<> first;
    // The kind word is stepped over and the reference tried behind it. If that fails, scanning
    // goes back to the kind word and the reference is read again with the word as its beginning.
    if (!parts) {
        const unsigned char* kind = TokenStart();
        NextToken();
        ObjectHandle alone = nullptr;
        if (row.tryResolve(&alone) == 0 && alone != nullptr)
            first.reset(alone);
        else
            Release(alone), RescanFrom(kind);
    }
    if (!first) first.reset(row.resolve());
    if (!first) RaiseScriptError(row.error);
    if (!AcceptToken(kTokenComma)) RaiseScriptError(row.error);
    ObjectHandle found = nullptr;
    if (row.tryResolve(&found) != 0 || found == nullptr) RaiseScriptError(row.error);
    Retained<> second(found);
    // Parts can be of different classes, so theirs must match. For the other kinds the resolver
    // has already fixed what is accepted.
    if (parts && ClassOf(first.get()) != ClassOf(second.get())) RaiseScriptError(kErrNotSameClass);
    // Naming neither "data" nor "info" asks for both, so all four levels run.
    if (parts && !data && !info) data = info = true;
    // A delimiter of 0 is passed on when the clause is left out.
    uint8_t delimiter = 0;
    if (AcceptWord(kWordUsing) && AcceptWord(kWordItemDelimiter)) delimiter = EvaluateFirstChar();
    std::string differences;
    // Levels 1 and 2 serve "info" and every kind other than parts; levels 3 and 4 run for parts
    // with "data" only. So "vc card 1, card 2" makes two comparisons and "vc part data" makes the
    // last two.
    if (!parts || info) {
        AppendComparison(first.get(), second.get(), 1, delimiter, &differences);
        AppendComparison(first.get(), second.get(), 2, delimiter, &differences);
    }
    if (parts && data) {
        AppendComparison(first.get(), second.get(), 3, delimiter, &differences);
        AppendComparison(first.get(), second.get(), 4, delimiter, &differences);
    }
    // "It" is written even when no level returned text; it then receives zero bytes.
    StoreBytesIntoIt(differences.data(), uint32_t(differences.size()));
}

}  // namespace

void InstallMaintenanceCommands() {
    InstallBuiltinCommandBody(kWordCheckid, &CheckIdCommand);
    InstallBuiltinCommandBody(kWordVc, &VcCommand);
}
