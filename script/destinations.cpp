/*
 * Carries values between the script and its containers, and builds the put and get commands on
 * that. ParseDestination turns the words at the scanner into an object or a variable name; the
 * store, fetch and delete functions then route by that kind to the message box, the object
 * services or the variable access. Those service tables may be absent, and every use tests both
 * the table and the entry. Object destinations hold a reference that ReleaseDestination gives
 * back, so a parsed destination must be released once it has been used.
 */
#include "script/destinations.h"

#include "platform/util/pstring.h"
#include "script/chunks.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/evaluator_services.h"
#include "script/message_box.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/statement_plans.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/vocabulary.h"

namespace {

// Takes an optional "the", then msg or message, then an optional box or window, so "msg" alone is
// enough. The start is noted first because "the" may belong to something else: in "the target" it
// is read here, no msg follows, and the scanner goes back so the object resolver sees the whole
// phrase.
bool AcceptMessageBox() {
    const unsigned char* start = TokenStart();
    const bool the = AcceptWordToken(kWordThe);
    if (AcceptWordToken(kWordMsg) || AcceptWordToken(kWordMessage)) {
        if (!AcceptWordToken(kWordBox)) AcceptWordToken(kWordWindow);
        return true;
    }
    if (the) RescanFrom(start);
    return false;
}

// An else also ends a statement, since a command can stand before it on the same line.
bool AtEndOfStatement() {
    return TheTokenState.tokenCode == kTokenEndOfLine || TheTokenState.tokenCode == kTokenElse;
}

}  // namespace

// The order of the attempts matters. Nearly any word can serve as a variable name, so that case
// comes last; tried earlier, it would swallow the words of the message box and of objects. On
// false the kind stays kDestinationNone, which the store, fetch and delete functions answer with
// kErrContainerExpected.
bool ParseDestination(Destination* destination, bool allowMenu) {
    destination->kind = kDestinationNone;
    destination->containerKind = 0;
    destination->object = nullptr;
    destination->variableName[0] = 0;
    if (AcceptMessageBox()) {
        // The message box is reached without an object of its own here.
        destination->kind = kDestinationObject;
        destination->containerKind = kContainerMessageBox;
        return true;
    }
    const ObjectServices* objects = GetObjectServices();
    if (objects != nullptr && objects->resolveContainer != nullptr) {
        // Preset so that the kind is defined even if the resolver leaves it alone.
        int16_t kind = kContainerPart;
        ObjectHandle object = objects->resolveContainer(allowMenu, &kind);
        if (object != nullptr) {
            destination->kind = kDestinationObject;
            destination->containerKind = kind;
            destination->object = object;
            return true;
        }
    }
    if (TheTokenState.tokenCode == kTokenWord || TheTokenState.keywordFlag) {
        // Names are cut at 31 characters, so two longer names that agree in their first 31 reach
        // the same variable. The copy must come before NextToken, which replaces the current word.
        CopyPStringMax(TheTokenState.word, destination->variableName, kMaxVariableName);
        destination->kind = kDestinationVariable;
        NextToken();
        return true;
    }
    return false;
}

void ReleaseDestination(Destination* destination) {
    if (destination->kind == kDestinationObject && destination->object != nullptr) {
        const ObjectServices* objects = GetObjectServices();
        if (objects != nullptr && objects->release != nullptr) objects->release(destination->object);
    }
    // Clearing both fields makes a second release do nothing, as when reset() is followed by the
    // owner's destructor.
    destination->object = nullptr;
    destination->kind = kDestinationNone;
}

void FormatNumberValue(ScriptValue* value) {
    if (value->kind == kValueInteger || value->kind == kValueReal) ValueToTextHandle(value);
}

// May change value in place: objects receive text, while a variable keeps a number as a number
// unless GetFormatVariables() asks for text. The caller still owns value afterwards and frees it.
int32_t StoreIntoDestination(Destination* destination, ChunkList* chunks, ScriptValue* value, int16_t preposition,
                             bool formatNumbers) {
    if (destination->kind == kDestinationObject) {
        if (formatNumbers && destination->containerKind == kContainerMessageBox) FormatNumberValue(value);
        if (destination->containerKind == kContainerMessageBox && destination->object == nullptr)
            return PutIntoMessageBox(value, chunks, preposition);
        const ObjectServices* objects = GetObjectServices();
        if (objects == nullptr || objects->putContents == nullptr) return kErrObjectMayNotHaveData;
        // A value that has no text form is stored as an empty handle, so putContents is given a
        // handle in either case.
        if (!ValueToTextHandle(value)) SetValueHandle(value, AllocHandle(0), true);
        return objects->putContents(destination->object, destination->containerKind, chunks, preposition, value);
    }
    if (destination->kind == kDestinationVariable) {
        if (formatNumbers && GetFormatVariables()) FormatNumberValue(value);
        const VariableAccess* variables = GetVariableAccess();
        if (variables == nullptr || variables->set == nullptr) return kErrContainerExpected;
        return variables->set(destination->variableName, chunks, preposition, value);
    }
    return kErrContainerExpected;
}

int32_t FetchFromDestination(Destination* destination, ChunkList* chunks, ScriptValue* value, int16_t missingMode,
                             bool release) {
    if (destination->kind == kDestinationObject)
        return GetObjectContents(value, destination->object, destination->containerKind, chunks, release);
    if (destination->kind == kDestinationVariable) {
        const VariableAccess* variables = GetVariableAccess();
        bool found = false;
        // When the caller asks for no release, the old contents are not to be freed. Clearing the
        // kind keeps the calls below from taking leftover fields for a live value.
        if (!release) value->kind = kValueNone;
        // Without variable access the error is 0 and found stays false, so the variable counts as
        // missing and missingMode decides the answer. An error from get wins over found.
        int32_t error = variables != nullptr && variables->get != nullptr
                            ? variables->get(destination->variableName, chunks, value, &found)
                            : 0;
        if (error != 0) return error;
        if (found) return 0;
        if (missingMode == kMissingGivesZero) {
            SetValueInteger(value, 0, true);
            return 0;
        }
        if (missingMode == kMissingIsError) return kErrContainerExpected;
        SetValueEmpty(value, true);
        return 0;
    }
    return kErrContainerExpected;
}

// Routes like StoreIntoDestination: a message box without an object goes straight to its own
// function, other objects through the services.
int32_t DeleteFromDestination(Destination* destination, ChunkList* chunks) {
    if (destination->kind == kDestinationVariable) {
        const VariableAccess* variables = GetVariableAccess();
        if (variables == nullptr || variables->remove == nullptr) return kErrContainerExpected;
        return variables->remove(destination->variableName, chunks, true);
    }
    if (destination->kind == kDestinationObject) {
        if (destination->containerKind == kContainerMessageBox && destination->object == nullptr)
            return DeleteMessageBoxChunk(chunks, true);
        const ObjectServices* objects = GetObjectServices();
        if (objects == nullptr || objects->deleteContents == nullptr) return kErrObjectMayNotHaveData;
        return objects->deleteContents(destination->object, destination->containerKind, chunks);
    }
    return kErrContainerExpected;
}

void PutCommand() {
    // A statement handled by a plan is already complete, so nothing may be parsed after it.
    if (RunPlannedPut()) return;
    EvaluateExpression();
    // "put 5" with nothing after it goes to the message box, as if "into msg" had been written.
    // This path bypasses StoreIntoDestination, so the number is formatted here.
    if (AtEndOfStatement()) {
        OwnedValue value;
        MoveValue(value.get(), &ResultRegister, false);
        FormatNumberValue(value.get());
        int32_t error = PutIntoMessageBox(value.get(), nullptr, IntoPrepositionId());
        if (error != 0) RaiseScriptError(error);
        return;
    }
    if (TheTokenState.tokenCode != kTokenWord) RaiseScriptError(kErrCantUnderstandLocation);
    // Looked up while the preposition is still the current token. The code below uses the id
    // without another test, relying on RaiseScriptError not to return.
    int16_t preposition = LookupPreposition(TheTokenState.word);
    if (preposition < 0) RaiseScriptError(kErrCantUnderstandLocation);
    // Released in the opposite order: the destination, the chunks, the value.
    OwnedValue value;
    // Evaluating the destination may use the result register.
    MoveValue(value.get(), &ResultRegister, false);
    NextToken();
    // Chunks are written before their container: in "put x into char 1 of word 2 of y" this reads
    // up to the last "of" and leaves y for ParseDestination. With no chunk written the list is
    // null, meaning the whole container.
    OwnedChunkList chunks(ParseChunkChain(nullptr, false, false));
    OwnedDestination destination;
    if (!ParseDestination(destination.get(), true)) RaiseScriptError(kErrContainerExpected);
    // The menu-message clause of menu destinations needs the menu objects'
    // additional data; until they exist it ends in 88 like any other word.
    if (!AtEndOfStatement()) RaiseScriptError(kErrEndOfLineExpected);
    int32_t error = StoreIntoDestination(destination.get(), chunks.get(), value.get(), preposition, true);
    if (error != 0) RaiseScriptError(error);
}

// Stores the result in the variable it, whole and without formatting, so a number stays a number.
void GetCommand() {
    EvaluateExpression();
    ScriptValue value{kValueNone, {}, nullptr};
    MoveValue(&value, &ResultRegister, false);
    const VariableAccess* variables = GetVariableAccess();
    int32_t error = variables != nullptr && variables->set != nullptr
                        ? variables->set(kWordIt, nullptr, IntoPrepositionId(), &value)
                        : kErrContainerExpected;
    // This value has no owning wrapper, so it must be discarded before the raise, which would
    // otherwise skip the cleanup.
    DiscardValue(&value);
    if (error != 0) RaiseScriptError(error);
}

// Can run before or after the engine registers its commands, since the install updates the table
// and, if present, the dictionary.
void InstallContainerCommands() {
    InstallBuiltinCommandBody(kWordPut, &PutCommand);
    InstallBuiltinCommandBody(kWordGet, &GetCommand);
}
