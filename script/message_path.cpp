#include "script/message_path.h"

#include <algorithm>
#include "script/evaluator.h"
#include "script/evaluator_services.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "script/statements.h"
#include "script/variables.h"

namespace {

bool DeliverToObjectNamed(MessageObject* object, bool function, const unsigned char* name);
bool SendMessageNamed(int16_t kind, const unsigned char* name);

struct MessageState {
    MessageObject* thisCard = nullptr;
    std::vector<MessageObject*> libraryStacks;
    MessageObject* me = nullptr;
    MessageClass* meClass = nullptr;
    MessageObject* target = nullptr;
    MessageObject* thisCardFallback = nullptr;
    std::vector<ParameterList> parameterLists;
    std::vector<RunningScript> running;
    int32_t depth = 0;
    bool commandsFirst = false;
    bool directSend = false;
    bool messageBoxRunning = false;
    const ScriptValue* presetParameter = nullptr;   // the name of factor: its one parameter
};

MessageState State;

void FreeList(ParameterList& list) {
    for (ScriptValue& value : list) DiscardValue(&value);
    list.clear();
}

class DepthLevel {
public:
    DepthLevel() {
        if (State.depth >= kMaxMessageDepth) RaiseScriptError(kErrRecursionTooDeep);
        ++State.depth;
    }
    ~DepthLevel() { --State.depth; }
    DepthLevel(const DepthLevel&) = delete;
    DepthLevel& operator=(const DepthLevel&) = delete;
};

bool IsClosing(bool parenthesised) {
    int16_t code = TheTokenState.tokenCode;
    if (parenthesised) return code == kTokenCloseParen;
    return code == kTokenEndOfLine || code == kTokenElse;
}

// One actual parameter into `out`: a missing one is empty; one that names
// an object without data is its written text.
void ParseParameter(ScriptValue* out) {
    if (TheTokenState.tokenCode == kTokenComma) {
        SetValueEmpty(out, false);
        return;
    }
    const unsigned char* start = TokenStart();
    int32_t error = TryEvaluateExpression();
    if (error == kErrObjectMayNotHaveData) {
        const unsigned char* p = start;
        while (*p != 0 && *p != kReturnChar && *p != ')' && *p != ',') ++p;
        SetValueBytes(out, start, uint32_t(p - start), false);
        RescanFrom(p);
        return;
    }
    if (error != 0) RaiseScriptError(error);
    MoveValue(out, &ResultRegister, false);
    // A borrowed text may point into a text that changes while the handler runs.
    if (out->kind == kValueBorrowed) ValueToTextHandle(out);
}

ParameterList ParseParameterList(const unsigned char* name, bool parenthesised) {
    ParameterList list;
    list.reserve(4);
    list.push_back(ScriptValue{kValueNone, {}, nullptr});
    SetValueText(&list[0], name, false);
    try {
        if (!parenthesised) NextToken();
        while (!IsClosing(parenthesised)) {
            list.push_back(ScriptValue{kValueNone, {}, nullptr});
            ParseParameter(&list.back());
            if (TheTokenState.tokenCode == kTokenComma) {
                NextToken();
                if (IsClosing(parenthesised)) {
                    list.push_back(ScriptValue{kValueNone, {}, nullptr});
                    SetValueEmpty(&list.back(), false);
                }
                continue;
            }
            if (!IsClosing(parenthesised))
                RaiseScriptError(parenthesised ? kErrCloseBracketExpected : kErrEndOfLineExpected);
        }
    } catch (const ScriptError&) {
        FreeList(list);
        throw;
    }
    return list;
}

// Binds the head line's parameter names to the actual parameters as
// locals of the new level; a parenthesis ends the names silently.
void BindParameters(const ParameterList& list) {
    ScriptContext* context = GetVariablesContext();
    size_t next = 1;
    NextToken();
    bool afterComma = false;
    for (;;) {
        if (TheTokenState.tokenCode != kTokenWord) {
            if (afterComma) RaiseScriptError(kErrVariableNameExpected);
            return;
        }
        ScriptValue value{kValueNone, {}, nullptr};
        if (next < list.size())
            CopyValue(&value, &list[next], false);
        else
            SetValueEmpty(&value, false);
        ++next;
        int32_t error = context != nullptr
                            ? ContextSetData(context, false, TheTokenState.word, nullptr, IntoPreposition(), &value)
                            : 0;
        DiscardValue(&value);
        if (error != 0) RaiseScriptError(error);
        NextToken();
        if (TheTokenState.tokenCode != kTokenComma) return;
        NextToken();
        afterComma = true;
    }
}

// Runs one handler of a script with the parameter list already current.
bool ExecHandler(ScriptRecord* script, const HandlerEntry& entry, bool function) {
    const BlockTable& blocks = script->EnsureBlockTable();
    ScriptContext* context = GetVariablesContext();
    ClearResult();
    if (context != nullptr) ContextPushLevel(context);
    ScannerPlace place;
    script->BeginRun();
    struct Cleanup {
        ScriptRecord* script;
        ScriptContext* context;
        ~Cleanup() {
            if (context != nullptr) ContextPopLevel(context);
            script->EndRun();
        }
    } cleanup{script, context};
    const unsigned char* start = script->TextStart();
    TheTokenState.scanPosition = start + entry.offset;
    BindParameters(State.parameterLists.back());
    if (TheTokenState.tokenCode != kTokenEndOfLine) SkipToEndOfLine();
    NextToken();
    unsigned char name[256];
    name[0] = uint8_t(entry.name.size());
    std::copy(entry.name.begin(), entry.name.end(), name + 1);
    return RunHandlerBody(blocks.empty() ? nullptr : &blocks, start, name, function);
}

// A handler found in a script: parses the parameters, makes the object
// "me" and runs it. A handler that passes leaves the scanner where the
// next script reads the same parameters again.
bool RunFoundHandler(ScriptRecord* script, const HandlerEntry& entry, bool function, MessageObject* object,
                     MessageClass* classScript) {
    const unsigned char* wordStart = TokenStart();
    unsigned char name[256];
    name[0] = uint8_t(entry.name.size());
    std::copy(entry.name.begin(), entry.name.end(), name + 1);
    const ScriptValue* preset = State.presetParameter;
    ParameterList list;
    if (preset != nullptr) {
        list.resize(2, ScriptValue{kValueNone, {}, nullptr});
        SetValueText(&list[0], name, false);
        CopyValue(&list[1], preset, false);
    } else {
        list = ParseParameterList(name, function);
    }
    // Sends from inside the handler parse their own parameters.
    State.presetParameter = nullptr;
    State.parameterLists.push_back(std::move(list));
    MessageObject* savedMe = State.me;
    MessageClass* savedClass = State.meClass;
    State.me = object;
    State.meClass = classScript;
    State.running.push_back(RunningScript{script, object, classScript});
    struct Restore {
        MessageObject* me;
        MessageClass* meClass;
        const ScriptValue* preset;
        ~Restore() {
            State.presetParameter = preset;
            State.running.pop_back();
            State.me = me;
            State.meClass = meClass;
            FreeList(State.parameterLists.back());
            State.parameterLists.pop_back();
        }
    } restore{savedMe, savedClass, preset};
    if (entry.errorId != 0) {
        TheTokenState.scanPosition = script->TextStart() + entry.errorOffset;
        TheTokenState.tokenCode = kTokenWord;
        RaiseScriptError(entry.errorId);
    }
    bool handled = false;
    try {
        handled = ExecHandler(script, entry, function);
    } catch (const ScriptError&) {
        AppendTraceLine(entry.name + "," +
                        (object != nullptr ? object->LongName() : "class " + classScript->name));
        throw;
    }
    if (!handled && preset == nullptr) RescanFrom(wordStart);
    return handled;
}

bool RunObjectHandler(MessageObject* object, bool function, const unsigned char* name) {
    ScriptRecord* script = object->Script();
    if (script == nullptr) return false;
    HandlerEntry entry;
    if (script->FindHandler(name, function, &entry) < 0) return false;
    return RunFoundHandler(script, entry, function, object, nullptr);
}

bool RunClassScripts(MessageClass* cls, MessageObject* object, bool function, const unsigned char* name) {
    for (; cls != nullptr; cls = cls->superclass) {
        if (cls->script == nullptr) continue;
        HandlerEntry entry;
        if (cls->script->FindHandler(name, function, &entry) < 0) continue;
        if (RunFoundHandler(cls->script, entry, function, object, cls)) return true;
    }
    return false;
}

MessageObject* StackOf(MessageObject* object) {
    while (object != nullptr && !object->IsStack()) object = object->Owner();
    return object;
}

bool OnChain(MessageObject* from, MessageObject* sought) {
    for (; from != nullptr; from = from->Owner())
        if (from == sought) return true;
    return false;
}

MessageObject* GetThisCardUnlessVisited() {
    MessageObject* card = State.thisCard;
    if (card == nullptr) return nullptr;
    // A message-box line has no target: the line itself goes to this card,
    // but the handlers it runs count this card (its fallback) as visited,
    // so that a message they send does not meet this card twice.
    MessageObject* target = State.target;
    if (target == nullptr && (State.me != nullptr || State.meClass != nullptr)) target = State.thisCardFallback;
    if (target != nullptr && (OnChain(target, card) || OnChain(card, target))) return nullptr;
    return card;
}

bool DeliverToLibraryStacks(bool function, bool thisCardPassRan, const unsigned char* name) {
    MessageObject* meStack = StackOf(State.me);
    MessageObject* currentStack = StackOf(State.thisCard);
    std::vector<MessageObject*> stacks = State.libraryStacks;
    for (auto it = stacks.rbegin(); it != stacks.rend(); ++it) {
        if (*it == meStack || (thisCardPassRan && *it == currentStack)) continue;
        if (DeliverToObjectNamed(*it, function, name)) return true;
    }
    return false;
}

bool HasFunction(MessageObject* object, const unsigned char* name) {
    ScriptRecord* script = object->Script();
    return script != nullptr && script->FindHandler(name, true, nullptr) >= 0;
}

bool ClassesHaveFunction(MessageClass* cls, const unsigned char* name) {
    for (; cls != nullptr; cls = cls->superclass)
        if (cls->script != nullptr && cls->script->FindHandler(name, true, nullptr) >= 0) return true;
    return false;
}

bool ObjectPathHasFunction(MessageObject* object, const unsigned char* name) {
    if (HasFunction(object, name) || ClassesHaveFunction(object->ComponentClass(), name)) return true;
    for (MessageObject* owner = object->IsStack() ? nullptr : object->Owner(); owner != nullptr;
         owner = owner->Owner()) {
        if (HasFunction(owner, name)) return true;
        if (owner->IsStack()) break;
    }
    return false;
}

// Whether a function call of the name would find a handler now (the same
// scripts SendScriptMessage visits, without running any).
bool PathHasFunction(const unsigned char* name) {
    if (State.me != nullptr) {
        if (ObjectPathHasFunction(State.me, name)) return true;
    } else if (State.meClass != nullptr && ClassesHaveFunction(State.meClass, name)) {
        return true;
    }
    if (!State.directSend) {
        if (MessageObject* card = GetThisCardUnlessVisited(); card != nullptr && ObjectPathHasFunction(card, name))
            return true;
    }
    for (MessageObject* stack : State.libraryStacks)
        if (ObjectPathHasFunction(stack, name)) return true;
    return false;
}

bool SendOfFunction(const unsigned char* name, const ScriptValue* parameter) {
    const ScriptValue* saved = State.presetParameter;
    State.presetParameter = parameter;
    struct Restore {
        const ScriptValue* saved;
        ~Restore() { State.presetParameter = saved; }
    } restore{saved};
    return SendMessageNamed(kSendFunction, name);
}

bool RunBuiltinCommand() {
    CommandBody body = LookupCommand(TheTokenState.word);
    if (body == nullptr) return false;
    NextToken();
    body();
    return true;
}

}  // namespace

const OfFunctionMessages kOfFunctionMessages{&PathHasFunction, &SendOfFunction};

void SetThisCard(MessageObject* card) { State.thisCard = card; }
const OfFunctionMessages* OfFunctionMessageSender() { return &kOfFunctionMessages; }
MessageObject* GetThisCard() { return State.thisCard; }
void SetLibraryStacks(const std::vector<MessageObject*>& stacks) { State.libraryStacks = stacks; }
int32_t MessageDepth() { return State.depth; }

namespace {
bool DeliverToObjectNamed(MessageObject* object, bool function, const unsigned char* name) {
    if (RunObjectHandler(object, function, name)) return true;
    if (MessageClass* cls = object->ComponentClass(); cls != nullptr && RunClassScripts(cls, object, function, name))
        return true;
    for (MessageObject* owner = object->IsStack() ? nullptr : object->Owner(); owner != nullptr;
         owner = owner->Owner()) {
        if (RunObjectHandler(owner, function, name)) return true;
        if (owner->IsStack()) break;
    }
    return false;
}

bool SendMessageNamed(int16_t kind, const unsigned char* name);
}  // namespace

namespace {
bool SendMessageNamed(int16_t kind, const unsigned char* name) {
    DepthLevel level;
    bool function = kind == kSendFunction;
    bool thisCardPass = true;
    if (State.directSend)
        thisCardPass = false;
    else if (kind == kSendSystem)
        thisCardPass = GetThisCardUnlessVisited() != nullptr;
    if (State.commandsFirst && kind == kSendCommand && RunBuiltinCommand()) return true;
    if (State.me != nullptr) {
        if (DeliverToObjectNamed(State.me, function, name)) return true;
    } else if (State.meClass != nullptr) {
        if (RunClassScripts(State.meClass, nullptr, function, name)) return true;
    }
    if (thisCardPass) {
        MessageObject* card = GetThisCardUnlessVisited();
        if (card == nullptr)
            thisCardPass = false;
        else if (DeliverToObjectNamed(card, function, name))
            return true;
    }
    if (DeliverToLibraryStacks(function, thisCardPass, name)) return true;
    if (!State.commandsFirst && kind == kSendCommand && RunBuiltinCommand()) return true;
    return false;
}
}  // namespace

bool SendFunctionMessage(const unsigned char* name) {
    // With commands first a built-in function is never shadowed by a handler;
    // the evaluator calls the built-in itself when this answers false.
    if (State.commandsFirst && LookupFunction(name) != nullptr) return false;
    return SendMessageNamed(kSendFunction, name);
}

bool SendScriptMessage(int16_t kind) {
    unsigned char name[256];
    std::copy(TheTokenState.word, TheTokenState.word + TheTokenState.word[0] + 1, name);
    return SendMessageNamed(kind, name);
}

bool DeliverToObject(MessageObject* object, bool function) {
    unsigned char name[256];
    std::copy(TheTokenState.word, TheTokenState.word + TheTokenState.word[0] + 1, name);
    return DeliverToObjectNamed(object, function, name);
}

bool DeliverMessageText(MessageObject* object, const std::string& text, int16_t kind) {
    std::vector<unsigned char> buffer(text.begin(), text.end());
    if (buffer.empty() || buffer.back() != kReturnChar) buffer.push_back(kReturnChar);
    buffer.push_back(0);
    ScannerPlace place;
    StartScanning(buffer.data());
    if (TheTokenState.tokenCode != kTokenWord) return false;
    MessageObject* savedMe = State.me;
    MessageClass* savedClass = State.meClass;
    MessageObject* savedTarget = State.target;
    State.me = object;
    State.meClass = nullptr;
    State.target = object;
    struct Restore {
        MessageObject *me, *target;
        MessageClass* meClass;
        ~Restore() {
            State.me = me;
            State.meClass = meClass;
            State.target = target;
        }
    } restore{savedMe, savedTarget, savedClass};
    return SendScriptMessage(kind);
}

bool DeliverToThisCard(const std::string& text, int16_t kind) {
    if (State.thisCard == nullptr) return false;
    return DeliverMessageText(State.thisCard, text, kind);
}

MessageObject* GetMeObject() { return State.me; }
MessageClass* GetMeClass() { return State.meClass; }
MessageObject* GetTarget() { return State.target != nullptr ? State.target : State.thisCardFallback; }
void SetTarget(MessageObject* target) { State.target = target; }
void SetThisCardFallback(MessageObject* card) { State.thisCardFallback = card; }
MessageContext SwapMessageContext(const MessageContext& next) {
    MessageContext previous{State.me, State.meClass, State.target};
    State.me = next.me;
    State.meClass = next.meClass;
    State.target = next.target;
    return previous;
}
int32_t GetScriptRunningLevel() {
    if (State.me == nullptr && State.meClass == nullptr) return 0;
    return State.messageBoxRunning ? 2 : 1;
}
void SetMessageBoxRunning(bool running) { State.messageBoxRunning = running; }
void SetCommandsFirst(bool commandsFirst) { State.commandsFirst = commandsFirst; }
bool GetCommandsFirst() { return State.commandsFirst; }
bool SwapDirectSend(bool direct) {
    bool previous = State.directSend;
    State.directSend = direct;
    return previous;
}
const ParameterList* CurrentParameterList() {
    return State.parameterLists.empty() ? nullptr : &State.parameterLists.back();
}
size_t ParameterListDepth() { return State.parameterLists.size(); }
const RunningScript* InnermostRunningScript() { return State.running.empty() ? nullptr : &State.running.back(); }

void ResetMessageState() {
    for (auto it = State.parameterLists.rbegin(); it != State.parameterLists.rend(); ++it) FreeList(*it);
    State.parameterLists.clear();
    State.running.clear();
    State.target = nullptr;
    State.me = nullptr;
    State.meClass = nullptr;
    State.depth = 0;
}

bool ExecScriptHandler(ScriptRecord* script, const HandlerEntry& entry, bool function,
                       const ParameterList& parameters) {
    ParameterList list(parameters.size(), ScriptValue{kValueNone, {}, nullptr});
    for (size_t i = 0; i < parameters.size(); ++i) CopyValue(&list[i], &parameters[i], false);
    State.parameterLists.push_back(std::move(list));
    struct Pop {
        ~Pop() {
            FreeList(State.parameterLists.back());
            State.parameterLists.pop_back();
        }
    } pop;
    return ExecHandler(script, entry, function);
}
