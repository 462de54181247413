#include "commands/find_command.h"

#include <cstring>
#include <string>

#include "commands/card_history.h"
#include "platform/util/handles.h"
#include "platform/util/pstring.h"
#include "platform/util/scope_exit.h"
#include "runtime/retained.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/object_path.h"
#include "script/object_references.h"
#include "script/property_values.h"
#include "script/reference_resolution.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "script/vocabulary.h"
#include "shell/app_globals.h"
#include "shell/card_navigation.h"
#include "shell/card_view.h"

namespace {

constexpr uint32_t kHcFindWraps = 2;

struct ModeWord {
    const unsigned char* word;
    uint16_t mode;
};

// "in" or "of" and a part specification into the request's restriction:
// [the] [ordinal] [card | bkgnd] class [id n | expression] [of card].
void ParsePartSearchSpec(FindRequest* request) {
    AcceptWord(kWordThe);
    bool ordinal = false;
    if (TheTokenState.tokenCode >= kTokenFirst && TheTokenState.tokenCode <= kTokenTenth) {
        request->locatorKind = kLocateByNumber;
        request->locator = uintptr_t(TheTokenState.keywordValue - 1);
        ordinal = true;
    } else if (TheTokenState.tokenCode == kTokenLast) {
        request->locatorKind = kLocateLast;
        ordinal = true;
    } else if (TheTokenState.tokenCode == kTokenMiddle) {
        request->locatorKind = kLocateMiddle;
        ordinal = true;
    } else if (TheTokenState.tokenCode == kTokenAny) {
        request->locatorKind = kLocateAny;
        ordinal = true;
    }
    if (ordinal) NextToken();
    const int32_t layer = AcceptCardOrBackgroundWord();
    request->backgroundFlag = layer == 2 ? 1 : 0;
    ClassRecord* partClass = AcceptClassName();
    if (partClass == nullptr) RaiseScriptError(kErrObjectDoesNotExist);
    request->restrictionClass = partClass->classId;
    if (!ordinal) {
        if (AcceptWord(kWordId)) {
            int32_t id = 0;
            if (int32_t error = TryEvaluateInteger(&id); error != 0) RaiseScriptError(error);
            request->locatorKind = kLocateById;
            request->locator = uintptr_t(uint32_t(id));
        } else {
            if (int32_t error = TryEvaluateExpression(); error != 0) RaiseScriptError(error);
            ScriptValue* value = &ResultRegister;
            long double number = 0;
            ScriptValue copy{kValueNone, {}, nullptr};
            CopyValue(&copy, value, false);
            const bool numeric = ValueToNumber(&copy);
            if (numeric) number = copy.kind == kValueInteger ? static_cast<long double>(copy.payload.integer)
                                                             : copy.payload.real;
            DiscardValue(&copy);
            if (numeric) {
                if (number < 1) number = 1;
                if (number > 2147483647.0L) number = 2147483647.0L;
                request->locatorKind = kLocateByNumber;
                request->locator = uintptr_t(uint32_t(int32_t(number) - 1));
            } else {
                unsigned char name[256] = {0};
                ValueToText(value);
                uint32_t length = 0;
                const unsigned char* chars = ValueChars(value, &length);
                BytesToPString(chars, chars != nullptr ? length : 0, name);
                Handle handle = AllocHandle(uint32_t(name[0]) + 1);
                if (handle == nullptr) RaiseScriptError(kErrOutOfMemory);
                std::memcpy(HandleData(handle), name, size_t(name[0]) + 1);
                request->locatorKind = kLocateByName;
                request->locator = reinterpret_cast<uintptr_t>(handle);
            }
        }
    }
    if (AcceptWord(kWordOf)) {
        // The card must be there; it does not narrow the search.
        Retained<> card(ResolveCardReference());
        if (card.get() == nullptr) RaiseScriptError(kErrCardDoesNotExist);
    }
}

bool AtStatementEnd() {
    return TheTokenState.tokenCode == kTokenEndOfLine || TheTokenState.tokenCode == kTokenElse;
}

void DeselectInCurrentView() {
    Retained<> view(GetCurrentCardView());
    if (view.get() != nullptr)
        Send<SetSelectedObjectMethod>(view.get(), kSelSetSelectedObject, nullptr, uint8_t(1), uint8_t(0));
}

}  // namespace

uint8_t NewSearchScope() {
    static const Selector kIsHc = SelectorOf("IsHCCompatibility");
    const bool wraps = TheApplication != nullptr && _GTN_UNDERSTANDS(TheApplication, kIsHc) &&
                       Send<intptr_t(uint32_t)>(TheApplication, kIsHc, kHcFindWraps) != 0;
    return wraps ? kScopeWrap : kScopeStopAtEnd;
}

void ParseFindOptions(FindRequest* request) {
    const ModeWord kModes[] = {
        {kWordWord, kFindWord},   {kWordChars, kFindChars},   {kWordCharacters, kFindChars},
        {kWordWhole, kFindWhole}, {kWordString, kFindString},
    };
    request->mode = kFindNormal;
    for (const ModeWord& m : kModes)
        if (AcceptWord(m.word)) {
            request->mode = m.mode;
            break;
        }
    if (AcceptWord(kWordInternational)) request->international = 1;
    if (AcceptWord(kWordCaseSensitive)) request->exact = 1;
    if (int32_t error = TryEvaluateString(request->pattern); error != 0) RaiseScriptError(error);
    if (AcceptWord(kWordIn) || AcceptWord(kWordOf)) ParsePartSearchSpec(request);
    request->scope = NewSearchScope();
}

void FreeFindRequest(FindRequest* request) {
    if (request->locatorKind == kLocateByName && request->locator != 0)
        FreeHandle(reinterpret_cast<Handle>(request->locator));
    request->locator = 0;
}

int32_t ReadFindRestriction(const unsigned char* restriction, FindRequest* request) {
    if (restriction == nullptr || request == nullptr) return kErrObjectDoesNotExist;
    std::string text(reinterpret_cast<const char*>(restriction + 1), restriction[0]);
    text += "\r";
    text.push_back('\0');
    const TokenState place = TheTokenState;
    auto back = ScopeExit([&place] { TheTokenState = place; });
    FindRequest read{};
    read.locatorKind = kLocateAny;
    try {
        StartScanning(reinterpret_cast<const unsigned char*>(text.data()));
        ParsePartSearchSpec(&read);
        if (!AtStatementEnd()) RaiseScriptError(kErrEndOfLineExpected);
    } catch (const ScriptError& error) {
        FreeFindRequest(&read);
        return error.id != 0 ? error.id : kErrObjectDoesNotExist;
    }
    request->restrictionClass = read.restrictionClass;
    request->locatorKind = read.locatorKind;
    request->locator = read.locator;
    request->backgroundFlag = read.backgroundFlag;
    return 0;
}

void FindCommand() {
    FindRequest request{};
    auto freeRequest = ScopeExit([&request] { FreeFindRequest(&request); });
    Retained<> start(GetThisCardObject());
    if (TheTokenState.tokenCode == kTokenNext || AcceptWord(kWordSame)) {
        if (TheTokenState.tokenCode == kTokenNext) NextToken();
        if (start.get() == nullptr) RaiseScriptError(kErrCardDoesNotExist);
        request.scope = kScopeRepeat;
    } else {
        ParseFindOptions(&request);
        if (start.get() == nullptr) RaiseScriptError(kErrCardDoesNotExist);
        if (request.pattern[0] == 0) return;
    }
    if (!AtStatementEnd()) RaiseScriptError(kErrEndOfLineExpected);
    request.startCard = start.get();
    FindResult result{};
    const bool found = _GTN_FINDTEXTINSTACK(&request, &result);
    start.reset();
    if (!found) {
        DeselectInCurrentView();
        SetResult("Not found");
        RecordFindResult(nullptr, 0, 0);
        return;
    }
    ClearResult();
    Retained<> field(GoToFoundText(result));
    RecordFindResult(field.get(), result.start, result.end);
    if (result.classId == 0 && field.get() != nullptr) _GTN_SETLASTFINDCLASS(ClassOf(field.get())->classId);
    ResetHistoryPosition();
}

void InstallFindCommand() { InstallBuiltinCommandBody(kWordFind, &FindCommand); }
