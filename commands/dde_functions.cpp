// The DDE functions over the scripts' DDE client.
#include "commands/dde_functions.h"

#include <string>

#include "commands/command_errors.h"
#include "commands/dde_client.h"
#include "platform/util/owned_memory.h"
#include "platform/util/pstring.h"
#include "script/builtin_functions.h"
#include "script/evaluator.h"
#include "script/property_values.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "script/vocabulary.h"

namespace {

void SetConversationValue(int32_t conversation) { SetValueInteger(&ResultRegister, conversation, true); }

// A request's answer as the function's value. A failed request is no
// script error: the value is empty and the error's text the result.
void SetRequestAnswer(int32_t error, OwnedHandle* text, uint32_t timeOut, uint32_t transaction) {
    if (error != 0) {
        const std::string message = ScriptErrorText(error);
        // An error without a text cannot be told through the result, so it is raised after all.
        if (message.empty()) RaiseScriptError(error);
        SetValueEmpty(&ResultRegister, true);
        SetResult(message);
        return;
    }
    // An asynchronous request has no text yet, and its transaction id is the value. Calls from
    // ddeget do not get here, as their wait is not 0.
    if (timeOut == 0) return SetValueInteger(&ResultRegister, int32_t(transaction), true);
    // The text passes to the result register; release() keeps the caller's OwnedHandle from
    // freeing it.
    SetValueHandle(&ResultRegister, text->release(), true);
}

// ddeconnect(service, topic): the client stays running.
void Fn_ddeconnect(int16_t, int16_t) {
    unsigned char service[256], topic[256];
    if (const int32_t error = ParseStringParameters(service, topic, nullptr)) RaiseScriptError(error);
    // Started without a DdeClientScope, which would stop a client it had started, and the new
    // conversation with it, on return. If opening the conversation fails, the client still stays
    // running.
    if (const int32_t error = DdeClientInit()) RaiseScriptError(error);
    int32_t conversation = 0;
    if (const int32_t error = DdeOpenConversation(service, topic, &conversation)) RaiseScriptError(error);
    SetConversationValue(conversation);
}

// dderequest(conversation, item)
void Fn_dderequest(int16_t, int16_t) {
    if (!IsDdeClientActive()) RaiseScriptError(kErrDdeNoConversation);
    // Clears what an earlier command left, so that a text in the result afterwards comes from this
    // request.
    ClearResult();
    const int32_t conversation = EvaluateInteger();
    if (!AcceptToken(kTokenComma)) RaiseScriptError(kErrMissingParameter);
    unsigned char item[256];
    EvaluateString(item);
    // Kept in a variable because SetRequestAnswer must judge by the same value the request was
    // made with: 0 means an id, anything else a text.
    const uint32_t timeOut = GetDdeTimeOut();
    OwnedHandle text;
    uint32_t transaction = 0;
    const int32_t error = DdeRequestItem(conversation, item, timeOut, &text, &transaction);
    SetRequestAnswer(error, &text, timeOut, transaction);
}

// ddeget(service, topic, item): one request in a conversation of its own.
void Fn_ddeget(int16_t, int16_t) {
    unsigned char service[256], topic[256], item[256];
    if (const int32_t error = ParseStringParameters(service, topic, item)) RaiseScriptError(error);
    DdeClientScope client;
    if (client.error() != 0) RaiseScriptError(client.error());
    const uint32_t timeOut = GetDdeWaitOrDefault();
    // Declared outside the block below, so that the answer outlives the conversation it came
    // through.
    OwnedHandle text;
    uint32_t transaction = 0;
    int32_t error = 0;
    {
        DdeConversationScope conversation(service, topic);
        if (conversation.error() != 0) RaiseScriptError(conversation.error());
        error = DdeRequestItem(conversation.get(), item, timeOut, &text, &transaction);
    }
    // Runs after the conversation is closed, since it may raise an error.
    SetRequestAnswer(error, &text, timeOut, transaction);
}

// ddeserverinfo([service or none [, topic]]), or the ddeserverinfo of service.
void Fn_ddeserverinfo(int16_t, int16_t form) {
    unsigned char service[256] = {0}, topic[256] = {0};
    bool anyService = true, anyTopic = true;
    if (form == kFunctionFormParenthesised) {
        // Both operands are optional. Empty parentheses list every service and topic; (none,
        // "System") leaves the service open and asks for one topic; ("App") asks for all topics of
        // one service.
        if (TheTokenState.tokenCode != kTokenCloseParen) {
            if (!AcceptWord(kWordNone)) {
                EvaluateString(service);
                anyService = false;
            }
            if (AcceptToken(kTokenComma)) {
                EvaluateString(topic);
                anyTopic = false;
            }
        }
    } else {
        // Reads one factor only, so an operator after the service name is left to the expression
        // around the function.
        EvaluateStringFactor(service);
        anyService = false;
    }
    DdeClientScope client;
    if (client.error() != 0) RaiseScriptError(client.error());
    OwnedHandle text;
    // Null stands for any. The flags are needed because an empty string from the script is still a
    // given name and is passed on as one.
    if (const int32_t error = DdeListServers(anyService ? nullptr : service, anyTopic ? nullptr : topic, &text))
        RaiseScriptError(error);
    SetValueHandle(&ResultRegister, text.release(), true);
}

}  // namespace

void InstallDdeFunctions() {
    static const struct {
        const char* name;
        BuiltinFunction routine;
    } kRows[] = {
        {"ddeconnect", &Fn_ddeconnect},
        {"dderequest", &Fn_dderequest},
        {"ddeget", &Fn_ddeget},
        {"ddeserverinfo", &Fn_ddeserverinfo},
    };
    // The table holds plain C strings, and the function registry takes counted ones, so each name
    // is converted on the way.
    for (const auto& row : kRows) {
        unsigned char name[256];
        CStringToPString(row.name, name);
        InstallBuiltinFunction(name, row.routine);
    }
}
