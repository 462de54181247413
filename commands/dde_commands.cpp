// The DDE commands: ddeinit, ddeuninit, ddedisconnect, ddepoke, ddeadvice,
// ddeexecute, ddeput and ddedo, and the main loop's look at the client.
//
// Some failures are soft: when the error's text is in the string table it
// becomes the result and the script goes on; otherwise it is raised.
#include "commands/dde_commands.h"

#include <string>

#include "commands/command_errors.h"
#include "commands/dde_client.h"
#include "platform/util/owned_memory.h"
#include "platform/util/pstring.h"
#include "platform/util/scope_exit.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/native_variables.h"
#include "script/property_values.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_runtime.h"
#include "script/vocabulary.h"
#include "shell/main_loop.h"

namespace {

// The rest of the statement after a soft failure (its operands are not read).
void SkipRestOfStatement() {
    while (TheTokenState.tokenCode != kTokenEndOfLine && TheTokenState.tokenCode != kTokenElse) NextToken();
}

// Puts the error's text into the result and drops the rest of the statement, so the scanner stands
// at the line's end or at an else when it is done. An error without a text is raised instead, and
// then neither the result nor the scanner is touched here. The commands return right after this
// call, since no operand is left to read.
void FailSoftly(int32_t error) {
    const std::string text = ScriptErrorText(error);
    if (text.empty()) RaiseScriptError(error);
    SetResult(text);
    SkipRestOfStatement();
}

// Stops a command before it reads its operands when no client runs. Unlike FailSoftly it raises in
// every such case, with the error the caller picks: not initialized for ddepoke, no conversation
// for the others.
void RequireClient(int32_t error) {
    if (!IsDdeClientActive()) RaiseScriptError(error);
}

bool AcceptComma() { return AcceptToken(kTokenComma); }

// Puts an asynchronous transaction's id into the variable it. The unsigned id is stored as a
// signed integer, so 4294967295 would read as -1.
void PutTransactionIntoIt(uint32_t transaction) {
    ScriptValue value{};
    SetValueInteger(&value, int32_t(transaction), false);
    SetVariableValue(kWordIt, &value, false);
}

// Unlike ddeput and ddedo, which keep a client for their own duration, this leaves it running for
// later commands.
void DdeInitCommand() {
    if (const int32_t error = DdeClientInit()) RaiseScriptError(error);
}

void DdeUninitCommand() { DdeClientExit(); }

void DdeDisconnectCommand() {
    RequireClient(kErrDdeNoConversation);
    const int32_t conversation = EvaluateInteger();
    // A conversation that is gone already is what the script wanted.
    DdeCloseConversation(conversation);
}

// ddepoke data to conversation, item
void DdePokeCommand() {
    RequireClient(kErrDdeNotInitialized);
    ClearResult();
    Handle raw = nullptr;
    if (const int32_t error = TryEvaluateHandle(&raw)) return FailSoftly(error);
    // Owns the data from here on, so that each soft failure below frees it on return.
    OwnedHandle data(raw);
    if (!AcceptWord(kWordTo)) return FailSoftly(kErrToExpected);
    int32_t conversation = 0;
    if (const int32_t error = TryEvaluateInteger(&conversation)) return FailSoftly(error);
    if (!AcceptComma()) return FailSoftly(kErrMissingParameter);
    unsigned char item[256];
    if (const int32_t error = TryEvaluateString(item)) return FailSoftly(error);
    // Read once, because the same value chooses the kind of transaction and tells below whether
    // there is an id. With 0 the id goes into it; with 5000 the call waits up to five seconds and
    // it keeps its value.
    const uint32_t timeOut = GetDdeTimeOut();
    uint32_t transaction = 0;
    if (const int32_t error = DdePokeItem(conversation, item, data.get(), timeOut, &transaction))
        return FailSoftly(error);
    if (timeOut == 0) PutTransactionIntoIt(transaction);
}

// ddeadvice [stop] conversation, item [, hotlink]
void DdeAdviceCommand() {
    RequireClient(kErrDdeNoConversation);
    ClearResult();
    // Looked for first, as it stands before the conversation number. A stop reads no link kind
    // after the item.
    const bool stop = AcceptWord(kWordStop);
    const int32_t conversation = EvaluateInteger();
    if (!AcceptComma()) RaiseScriptError(kErrMissingParameter);
    unsigned char item[256];
    EvaluateString(item);
    if (stop) {
        if (const int32_t error = DdeStopAdvise(conversation, item)) RaiseScriptError(error);
        return;
    }
    // Two operands leave this false and start a warm link; only a third operand equal to hotlink,
    // in upper or lower case, makes it true.
    bool hot = false;
    if (AcceptComma()) {
        unsigned char kind[256];
        EvaluateString(kind);
        // Anything but a hot link starts no link at all.
        if (!EqualPStringsByMode(kind, kWordHotlink, kCompareIgnoreCase)) return FailSoftly(kErrIllegalParameter);
        hot = true;
    }
    if (const int32_t error = DdeStartAdvise(conversation, item, hot)) FailSoftly(error);
}

// ddeexecute conversation, command
void DdeExecuteCommandWord() {
    RequireClient(kErrDdeNoConversation);
    ClearResult();
    const int32_t conversation = EvaluateInteger();
    if (!AcceptComma()) RaiseScriptError(kErrMissingParameter);
    OwnedHandle command(EvaluateHandle());
    const uint32_t timeOut = GetDdeTimeOut();
    uint32_t transaction = 0;
    if (const int32_t error = DdeExecuteCommand(conversation, command.get(), timeOut, &transaction))
        return FailSoftly(error);
    if (timeOut == 0) PutTransactionIntoIt(transaction);
}

// ddeput data to service, topic, item
void DdePutCommand() {
    // All operands are read before the client starts, so a missing word or parameter raises
    // without a DDE call.
    OwnedHandle data(EvaluateHandle());
    if (!AcceptWord(kWordTo)) RaiseScriptError(kErrToExpected);
    unsigned char service[256], topic[256], item[256];
    if (const int32_t error = ParseStringParameters(service, topic, item)) RaiseScriptError(error);
    DdeClientScope client;
    if (client.error() != 0) RaiseScriptError(client.error());
    int32_t error = 0;
    {
        DdeConversationScope conversation(service, topic);
        if (conversation.error() != 0) RaiseScriptError(conversation.error());
        // The wait is not 0 here, so the poke is synchronous and no id is asked for. The error is
        // kept until the block has closed the conversation, because FailSoftly may raise.
        error = DdePokeItem(conversation.get(), item, data.get(), GetDdeWaitOrDefault(), nullptr);
    }
    if (error != 0) FailSoftly(error);
}

// ddedo service, topic, command
void DdeDoCommand() {
    unsigned char service[256], topic[256];
    if (const int32_t error = ParseStringParameters(service, topic, nullptr)) RaiseScriptError(error);
    if (!AcceptComma()) RaiseScriptError(kErrMissingParameter);
    OwnedHandle command(EvaluateHandle());
    // Declared before the conversation and so destroyed after it: the conversation closes while
    // the client still runs. A client that was running before the command is left running.
    DdeClientScope client;
    if (client.error() != 0) RaiseScriptError(client.error());
    int32_t error = 0;
    {
        DdeConversationScope conversation(service, topic);
        if (conversation.error() != 0) RaiseScriptError(conversation.error());
        error = DdeExecuteCommand(conversation.get(), command.get(), GetDdeWaitOrDefault(), nullptr);
    }
    if (error != 0) FailSoftly(error);
}

}  // namespace

void InstallDdeCommands() {
    InstallBuiltinCommandBody(kWordDdeInit, &DdeInitCommand);
    InstallBuiltinCommandBody(kWordDdeUninit, &DdeUninitCommand);
    InstallBuiltinCommandBody(kWordDdeDisconnect, &DdeDisconnectCommand);
    InstallBuiltinCommandBody(kWordDdePoke, &DdePokeCommand);
    InstallBuiltinCommandBody(kWordDdeAdvice, &DdeAdviceCommand);
    InstallBuiltinCommandBody(kWordDdeExecute, &DdeExecuteCommandWord);
    InstallBuiltinCommandBody(kWordDdePut, &DdePutCommand);
    InstallBuiltinCommandBody(kWordDdeDo, &DdeDoCommand);
    // Advise data and asynchronous completions reach scripts through this poll, so it is installed
    // together with the commands that start them.
    SetMainLoopPoll(&PollDdeClient);
}
