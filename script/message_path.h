// Messages along the message path: a message is a line of script whose
// first word names it; it goes from script to script (the object, its class
// scripts, its owners up to the stack, this card, the library stacks, the
// built-in commands) until a handler takes it. The same path serves
// function calls written in expressions, with function handlers.
//
// The path sees objects through MessageObject: each answers its script,
// the next object up and whether it is a stack; card components also name
// their class, whose class scripts come right after the object's own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "script/script_record.h"
#include "script/script_value.h"

enum SendKind : int16_t {
    kSendCommand = 0,
    kSendFunction = 1,
    kSendSystem = 2,
};

// A class with a class script; the superclass's script comes next.
struct MessageClass {
    std::string name;
    ScriptRecord* script = nullptr;
    MessageClass* superclass = nullptr;
};

class MessageObject {
public:
    virtual ~MessageObject() = default;
    virtual ScriptRecord* Script() = 0;         // null when the object has none
    virtual MessageObject* Owner() = 0;         // the next object up the path; null above the stack
    virtual bool IsStack() const = 0;
    virtual MessageClass* ComponentClass() { return nullptr; }   // card components only
    virtual std::string LongName() const = 0;
};

// Where the path goes beyond the object: this card and the library stacks
// (the last in the list is offered first).
void SetThisCard(MessageObject* card);
MessageObject* GetThisCard();
void SetLibraryStacks(const std::vector<MessageObject*>& stacks);

// Handler levels deeper than this raise 81 "recursion too deep" instead of
// running the stack out.
inline constexpr int32_t kMaxMessageDepth = 100;
int32_t MessageDepth();

// The message word is the current token (a command: the scanner just after
// it is read next; a function call: the current token is the first one
// inside its parenthesis). Answers whether a handler or built-in took it.
bool SendScriptMessage(int16_t kind);
// A message text (name, blank, parameters) to an object and on along its
// path; "me" and the target are the object while it runs.
bool DeliverMessageText(MessageObject* object, const std::string& text, int16_t kind);
bool DeliverToThisCard(const std::string& text, int16_t kind);
// The object, its class scripts and its owners only.
bool DeliverToObject(MessageObject* object, bool function);
// A function message for name(...), the scanner inside the parenthesis;
// the value is left in ResultRegister. Installed as the evaluator's
// function-message sender.
bool SendFunctionMessage(const unsigned char* name);
// "the name of factor" sent to function handlers (installed at start-up).
const struct OfFunctionMessages* OfFunctionMessageSender();

MessageObject* GetMeObject();
MessageClass* GetMeClass();
MessageObject* GetTarget();   // the target, else the this-card fallback
void SetTarget(MessageObject* target);
void SetThisCardFallback(MessageObject* card);
// me, me class and the target together, set aside around a nested run.
struct MessageContext {
    MessageObject* me;
    MessageClass* meClass;
    MessageObject* target;
};
MessageContext SwapMessageContext(const MessageContext& next);
// 0 when no handler runs, 1 while one runs, 2 while a message-box line runs.
int32_t GetScriptRunningLevel();
void SetMessageBoxRunning(bool running);

void SetCommandsFirst(bool commandsFirst);
bool GetCommandsFirst();
bool SwapDirectSend(bool direct);

// The running handler's parameters: entry 0 is the message name.
using ParameterList = std::vector<ScriptValue>;
const ParameterList* CurrentParameterList();
size_t ParameterListDepth();
// Runs one handler of the script with `parameters` as its parameter list
// (entry 0 the message name); answers the handled flag. Structure errors
// and errors of the body are raised after the clean-up.
bool ExecScriptHandler(ScriptRecord* script, const HandlerEntry& entry, bool function,
                       const ParameterList& parameters);

// The scripts now running, the innermost last (error positions come from it).
struct RunningScript {
    ScriptRecord* script;
    MessageObject* object;
    MessageClass* classScript;
};
const RunningScript* InnermostRunningScript();

// Clears me, me class, the target and the running state after the
// outermost execution.
void ResetMessageState();
