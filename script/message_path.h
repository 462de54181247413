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
#include <utility>
#include <vector>
#include "runtime/korvin.h"
#include "script/script_record.h"
#include "script/script_value.h"

enum SendKind : int16_t {
    kSendCommand = 0,
    kSendFunction = 1,
    kSendSystem = 2,
};

// A class with a class script; the superclass's script comes next. A class
// of the object model fetches its script when a message comes
// (`holdScript`, which leaves in *holder what keeps the script alive while
// its handler runs, or null); a fixed class has `script`.
struct MessageClass {
    std::string name;
    ScriptRecord* script = nullptr;
    MessageClass* superclass = nullptr;
    ClassRecord* record = nullptr;
    ScriptRecord* (*holdScript)(MessageClass* self, ObjectHandle* holder) = nullptr;
};

class MessageObject {
public:
    virtual ~MessageObject();   // the path forgets what it knew of the objects' paths
    virtual ScriptRecord* Script() = 0;         // null when the object has none
    // The next object up the path, null above the stack. The caller owns
    // one reference to the answer and gives it back with Release.
    virtual MessageObject* Owner() = 0;
    virtual bool IsStack() const = 0;
    virtual MessageClass* ComponentClass() { return nullptr; }   // card components only
    virtual std::string LongName() const = 0;
    // Objects of the object model are counted while the path holds them;
    // objects that belong to their creator ignore the counting.
    virtual void Retain() {}
    virtual void Release() {}
    // The script a handler runs from, with what keeps it alive until the
    // handler ends left in *holder (released with the runtime's Release), or null.
    virtual ScriptRecord* HoldScript(ObjectHandle* holder) {
        *holder = nullptr;
        return Script();
    }
    // The object model's object this stands for, null when none.
    virtual ObjectHandle Object() const { return nullptr; }
};

// A counted hold on a path object: copying retains, going away releases.
class MessageRef {
public:
    MessageRef() = default;
    MessageRef(MessageObject* object) : object_(object) {   // shares: retains
        if (object_ != nullptr) object_->Retain();
    }
    static MessageRef Adopt(MessageObject* object) {        // takes over a reference
        MessageRef ref;
        ref.object_ = object;
        return ref;
    }
    MessageRef(const MessageRef& other) : MessageRef(other.object_) {}
    MessageRef(MessageRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    MessageRef& operator=(MessageRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~MessageRef() {
        if (object_ != nullptr) object_->Release();
    }
    MessageObject* get() const { return object_; }
    MessageObject* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Hands the reference to the caller.
    MessageObject* release() {
        MessageObject* object = object_;
        object_ = nullptr;
        return object;
    }

private:
    MessageObject* object_ = nullptr;
};

// Where the path goes beyond the object: this card and the library stacks
// (the last in the list is offered first).
// This card is the one set here, else the card of the current card view
// (script/object_path.h), else none.
void SetThisCard(MessageObject* card);
MessageRef GetThisCard();
// The library stacks, held by the path until replaced.
void SetLibraryStacks(const std::vector<MessageObject*>& stacks);

// The external commands and functions: a stack's own library (with the
// stack) or the extension libraries (null); answers whether one took the
// message. The scanner stands as for a handler, and is left for the next
// one when the routine passes the message on. Installed by the shell;
// answers the runner before.
using ExternalHandlerRunner = bool (*)(MessageObject* stack, bool function, const unsigned char* name);
ExternalHandlerRunner SetExternalHandlerRunner(ExternalHandlerRunner runner);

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
// The same along the object's own path only: its script, its class scripts
// and its owners.
bool DeliverObjectOnlyMessageText(MessageObject* object, const std::string& text, int16_t kind);
// The class scripts of the class and its superclasses only, with no "me".
bool DeliverClassMessageText(MessageClass* cls, const std::string& text, int16_t kind);
bool DeliverToThisCard(const std::string& text, int16_t kind);
// The object, its class scripts and its owners only.
bool DeliverToObject(MessageObject* object, bool function);
// A function message for name(...), the scanner inside the parenthesis;
// the value is left in ResultRegister. Installed as the evaluator's
// function-message sender.
bool SendFunctionMessage(const unsigned char* name);
// "the name of factor" sent to function handlers (installed at start-up).
const struct OfFunctionMessages* OfFunctionMessageSender();

// Borrowed: the path holds them while they are me and the target.
MessageObject* GetMeObject();
MessageClass* GetMeClass();
MessageObject* GetTarget();   // the target, else the this-card fallback
void SetTarget(MessageObject* target);
void SetThisCardFallback(MessageObject* card);
// The card whose path a message ran or would run after its target's: this
// card, or null when the target is on it (a card, its background or stack).
MessageRef GetThisCardUnlessVisited();
// me, me class and the target together, set aside around a nested run.
struct MessageContext {
    MessageRef me;
    MessageClass* meClass;
    MessageRef target;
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
    MessageRef object;
    MessageClass* classScript;
};
const RunningScript* InnermostRunningScript();

// Clears me, me class, the target and the running state after the
// outermost execution.
void ResetMessageState();
