#include "script/message_path.h"

#include <algorithm>
#include "platform/util/scope_exit.h"
#include "runtime/call.h"
#include "runtime/retained.h"
#include "script/evaluator.h"
#include "script/evaluator_services.h"
#include "script/object_path.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "script/statement_plans.h"
#include "script/statements.h"
#include "script/variables.h"
#include "stackdb/save_groups.h"

namespace {

bool DeliverToObjectNamed(MessageObject* object, bool function, const unsigned char* name);
bool SendMessageNamed(int16_t kind, const unsigned char* name);

struct MessageState {
    MessageRef thisCard;
    std::vector<MessageRef> libraryStacks;
    MessageRef me;
    MessageClass* meClass = nullptr;
    MessageRef target;
    MessageRef thisCardFallback;
    std::vector<ParameterList> parameterLists;
    std::vector<ParameterList> spareLists;   // lists of ended calls, for the next ones
    std::vector<RunningScript> running;
    int32_t depth = 0;
    bool commandsFirst = false;
    bool directSend = false;
    bool messageBoxRunning = false;
    const ScriptValue* presetParameter = nullptr;   // the name of factor: its one parameter
    ExternalHandlerRunner externalRunner = nullptr;
    uint64_t handlersFound = 0;   // handlers a message met, run or passing
};

MessageState State;

// Path objects that went away: an object at the same address is another.
uint64_t PathObjectEnds = 0;

// A message that no script on an object's own path took (the object, its
// owners up to the stack; no class scripts on the way), and the stack that
// ended the path: while no script and no path object has changed since, the
// same message to the object only goes on to the stack's external handlers.
// Kept during one top-level run.
struct PathMiss {
    MessageObject* object = nullptr;
    MessageObject* stack = nullptr;
    uint64_t scripts = 0;
    uint64_t objects = 0;
    bool function = false;
    unsigned char name[256] = {0};
};
constexpr size_t kPathMisses = 16;
PathMiss PathMisses[kPathMisses];

// One place per object, name and kind; a later miss there takes it over.
PathMiss& PathMissPlace(MessageObject* object, bool function, const unsigned char* name) {
    const size_t hash = (reinterpret_cast<uintptr_t>(object) >> 4) ^ name[0] ^ (name[0] > 0 ? name[1] << 1 : 0) ^
                        (name[0] > 0 ? name[name[0]] << 2 : 0) ^ (function ? 5 : 0);
    return PathMisses[hash % kPathMisses];
}

const PathMiss* FindPathMiss(MessageObject* object, bool function, const unsigned char* name) {
    const PathMiss& miss = PathMissPlace(object, function, name);
    if (miss.object != object || miss.function != function || miss.scripts != ScriptChangeCount() ||
        miss.objects != PathObjectEnds || miss.name[0] != name[0])
        return nullptr;
    // Names are short: compared in place.
    for (int i = name[0]; i > 0; --i)
        if (miss.name[i] != name[i]) return nullptr;
    return &miss;
}

void KeepPathMiss(MessageObject* object, MessageObject* stack, bool function, const unsigned char* name,
                  uint64_t scripts, uint64_t objects) {
    PathMiss& miss = PathMissPlace(object, function, name);
    miss.object = object;
    miss.stack = stack;
    miss.scripts = scripts;
    miss.objects = objects;
    miss.function = function;
    std::copy(name, name + name[0] + 1, miss.name);
}

void ForgetPathMisses() {
    for (PathMiss& miss : PathMisses) miss.object = nullptr;
}

ScriptRecord* ClassScriptOf(MessageClass* cls, ObjectHandle* holder) {
    *holder = nullptr;
    if (cls->holdScript != nullptr) return cls->holdScript(cls, holder);
    return cls->script;
}

MessageRef OwnerOf(MessageObject* object) { return MessageRef::Adopt(object->Owner()); }

MessageRef ThisCard() {
    if (State.thisCard) return State.thisCard;
    return MessageRef::Adopt(CardOfCardView());
}

void FreeList(ParameterList& list) {
    for (ScriptValue& value : list) DiscardValue(&value);
    list.clear();
}

// Every call makes a parameter list and its end drops it: a few emptied
// lists wait for the next calls, each with its message name's handle, so
// that a call makes neither (until the top-level run ends).
constexpr size_t kSpareLists = 8;

ParameterList TakeList() {
    if (State.spareLists.empty()) {
        ParameterList list;
        list.reserve(4);
        return list;
    }
    ParameterList list = std::move(State.spareLists.back());
    State.spareLists.pop_back();
    return list;
}

void GiveBackList(ParameterList& list) {
    if (State.spareLists.size() == kSpareLists || list.empty()) {
        FreeList(list);
        return;
    }
    for (size_t i = 1; i < list.size(); ++i) DiscardValue(&list[i]);
    list.resize(1);
    State.spareLists.push_back(std::move(list));
}

void FreeSpareLists() {
    for (ParameterList& list : State.spareLists) FreeList(list);
    State.spareLists.clear();
}

// The message name as the list's first entry, in the handle a kept list
// still has when nothing else holds it.
void SetNameEntry(ParameterList& list, const unsigned char* name) {
    if (list.empty()) list.push_back(ScriptValue{kValueNone, {}, nullptr});
    ScriptValue& entry = list[0];
    Handle h = entry.kind == kValueText ? entry.payload.text.handle : nullptr;
    if (h != nullptr && entry.payload.text.additionalData == nullptr && !IsBlockHandle(h) &&
        GetHandleLockCount(h) == 0 && ResizeHandle(h, name[0])) {
        if (name[0] > 0) CopyBytes(name + 1, HandleData(h), name[0]);
        entry.chunkClass = DefaultChunkClass;
        return;
    }
    DiscardValue(&entry);
    SetValueText(&entry, name, false);
}

// The outermost message also groups the saves that running it causes: the
// cards it changes are written as the card cache lets them go, and their
// stacks are synchronised once when it ends.
class DepthLevel {
public:
    DepthLevel() {
        if (State.depth >= kMaxMessageDepth) RaiseScriptError(kErrRecursionTooDeep);
        outermost_ = State.depth == 0;
        if (outermost_) BeginSaveGroup();
        ++State.depth;
    }
    // A failed end leaves the stacks changed in memory for their next save.
    ~DepthLevel() {
        --State.depth;
        if (outermost_) EndSaveGroup();
    }
    DepthLevel(const DepthLevel&) = delete;
    DepthLevel& operator=(const DepthLevel&) = delete;

private:
    bool outermost_ = false;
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
    ParameterList list = TakeList();
    SetNameEntry(list, name);
    try {
        if (!parenthesised) NextToken();
        if (RunPlannedParameters(&list, parenthesised)) return list;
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
        int32_t error = 0;
        if (context != nullptr)
            error = BindLocalVariable(context, TheTokenState.word, &value);
        else
            DiscardValue(&value);
        if (error != 0) RaiseScriptError(error);
        NextToken();
        if (TheTokenState.tokenCode != kTokenComma) return;
        NextToken();
        afterComma = true;
    }
}

// What binding the names of a head read once needs.
struct HeadBinding {
    ScriptContext* context;
    const ParameterList* list;
    size_t next;
};

// Binds one name of a head read once, as BindParameters does; an error is
// raised with the scanner on the name's token.
void BindHeadName(void* binding, const unsigned char* name, const unsigned char* place) {
    auto* head = static_cast<HeadBinding*>(binding);
    ScriptValue value{kValueNone, {}, nullptr};
    if (head->next < head->list->size()) {
        const ScriptValue& given = (*head->list)[head->next];
        // Numbers and booleans own nothing: copied as they are.
        if (given.kind == kValueInteger || given.kind == kValueReal || given.kind == kValueBoolean)
            value = given;
        else
            CopyValue(&value, &given, false);
    } else {
        SetValueEmpty(&value, false);
    }
    ++head->next;
    int32_t error = 0;
    if (head->context != nullptr)
        error = BindLocalVariable(head->context, name, &value);
    else
        DiscardValue(&value);
    if (error != 0) {
        TheTokenState.scanPosition = place;
        NextToken();
        RaiseScriptError(error);
    }
}

// Runs one handler of a script with the parameter list already current.
bool ExecHandler(ScriptRecord* script, const HandlerEntry& entry, bool function) {
    const BlockTable& blocks = script->EnsureBlockTable();
    ScriptContext* context = GetVariablesContext();
    ClearResult();
    if (context != nullptr) PushVariablesLevel(context);
    ScannerPlace place;
    ActiveTokenStream tokens(&script->EnsureTokenStream());
    script->BeginRun();
    struct Cleanup {
        ScriptRecord* script;
        ScriptContext* context;
        ~Cleanup() {
            if (context != nullptr) PopVariablesLevel(context);
            script->EndRun();
        }
    } cleanup{script, context};
    const unsigned char* start = script->TextStart();
    TheTokenState.scanPosition = start + entry.offset;
    HeadBinding head{context, &State.parameterLists.back(), 1};
    if (!RunPlannedHead(&BindHeadName, &head)) {
        BindParameters(State.parameterLists.back());
        if (TheTokenState.tokenCode != kTokenEndOfLine) SkipToEndOfLine();
        NextToken();
    }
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
        list = TakeList();
        SetNameEntry(list, name);
        list.push_back(ScriptValue{kValueNone, {}, nullptr});
        CopyValue(&list[1], preset, false);
    } else {
        list = ParseParameterList(name, function);
    }
    // Sends from inside the handler parse their own parameters.
    State.presetParameter = nullptr;
    State.parameterLists.push_back(std::move(list));
    MessageRef savedMe = State.me;
    MessageClass* savedClass = State.meClass;
    State.me = object;
    State.meClass = classScript;
    State.running.push_back(RunningScript{script, MessageRef(object), classScript});
    ScopeExit restore([&savedMe, savedClass, preset] {
        State.presetParameter = preset;
        State.running.pop_back();
        State.me = std::move(savedMe);
        State.meClass = savedClass;
        GiveBackList(State.parameterLists.back());
        State.parameterLists.pop_back();
    });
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
    ObjectHandle holder = nullptr;
    ScriptRecord* script = object->HoldScript(&holder);
    Retained<> hold(holder);   // keeps the script alive while its handler runs
    if (script == nullptr) return false;
    HandlerEntry entry;
    if (script->FindHandler(name, function, &entry) < 0) return false;
    ++State.handlersFound;
    return RunFoundHandler(script, entry, function, object, nullptr);
}

bool RunClassScripts(MessageClass* cls, MessageObject* object, bool function, const unsigned char* name) {
    for (; cls != nullptr; cls = cls->superclass) {
        ObjectHandle holder = nullptr;
        ScriptRecord* script = ClassScriptOf(cls, &holder);
        Retained<> hold(holder);   // keeps the script alive while its handler runs
        if (script == nullptr) continue;
        HandlerEntry entry;
        if (script->FindHandler(name, function, &entry) < 0) continue;
        if (RunFoundHandler(script, entry, function, object, cls)) return true;
    }
    return false;
}

MessageRef StackOf(MessageObject* object) {
    MessageRef at(object);
    while (at && !at->IsStack()) at = OwnerOf(at.get());
    return at;
}

bool OnChain(MessageObject* from, MessageObject* sought) {
    for (MessageRef at(from); at; at = OwnerOf(at.get()))
        if (at.get() == sought) return true;
    return false;
}

bool DeliverToLibraryStacks(bool function, bool thisCardPassRan, const unsigned char* name) {
    if (State.libraryStacks.empty()) return false;
    MessageRef meStack = StackOf(State.me.get());
    MessageRef card = ThisCard();
    MessageRef currentStack = StackOf(card.get());
    // A handler may change the list; the walk keeps the stacks it began with.
    std::vector<MessageRef> stacks = State.libraryStacks;
    for (auto it = stacks.rbegin(); it != stacks.rend(); ++it) {
        if (it->get() == meStack.get() || (thisCardPassRan && it->get() == currentStack.get())) continue;
        if (DeliverToObjectNamed(it->get(), function, name)) return true;
    }
    return false;
}

bool HasFunction(MessageObject* object, const unsigned char* name) {
    ObjectHandle holder = nullptr;
    ScriptRecord* script = object->HoldScript(&holder);
    Retained<> hold(holder);   // keeps the script alive while its handler runs
    return script != nullptr && script->FindHandler(name, true, nullptr) >= 0;
}

bool ClassesHaveFunction(MessageClass* cls, const unsigned char* name) {
    for (; cls != nullptr; cls = cls->superclass) {
        ObjectHandle holder = nullptr;
        ScriptRecord* script = ClassScriptOf(cls, &holder);
        Retained<> hold(holder);   // keeps the script alive while its handler runs
        if (script != nullptr && script->FindHandler(name, true, nullptr) >= 0) return true;
    }
    return false;
}

bool ObjectPathHasFunction(MessageObject* object, const unsigned char* name) {
    if (HasFunction(object, name) || ClassesHaveFunction(object->ComponentClass(), name)) return true;
    for (MessageRef owner = object->IsStack() ? MessageRef() : OwnerOf(object); owner; owner = OwnerOf(owner.get())) {
        if (HasFunction(owner.get(), name)) return true;
        if (owner->IsStack()) break;
    }
    return false;
}

// Whether a function call of the name would find a handler now (the same
// scripts SendScriptMessage visits, without running any).
bool PathHasFunction(const unsigned char* name) {
    if (State.me) {
        if (ObjectPathHasFunction(State.me.get(), name)) return true;
    } else if (State.meClass != nullptr && ClassesHaveFunction(State.meClass, name)) {
        return true;
    }
    if (!State.directSend) {
        if (MessageRef card = GetThisCardUnlessVisited(); card && ObjectPathHasFunction(card.get(), name))
            return true;
    }
    std::vector<MessageRef> stacks = State.libraryStacks;
    for (const MessageRef& stack : stacks)
        if (ObjectPathHasFunction(stack.get(), name)) return true;
    return false;
}

bool SendOfFunction(const unsigned char* name, const ScriptValue* parameter) {
    const ScriptValue* saved = State.presetParameter;
    State.presetParameter = parameter;
    ScopeExit restore([saved] { State.presetParameter = saved; });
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

MessageObject::~MessageObject() { ++PathObjectEnds; }

void SetThisCard(MessageObject* card) { State.thisCard = card; }
ExternalHandlerRunner SetExternalHandlerRunner(ExternalHandlerRunner runner) {
    ExternalHandlerRunner before = State.externalRunner;
    State.externalRunner = runner;
    return before;
}
const OfFunctionMessages* OfFunctionMessageSender() { return &kOfFunctionMessages; }
MessageRef GetThisCard() { return ThisCard(); }
void SetLibraryStacks(const std::vector<MessageObject*>& stacks) {
    std::vector<MessageRef> held(stacks.begin(), stacks.end());
    State.libraryStacks.swap(held);
}

MessageRef GetThisCardUnlessVisited() {
    MessageRef card = ThisCard();
    if (!card) return card;
    // A message-box line has no target: the line itself goes to this card,
    // but the handlers it runs count this card (its fallback) as visited,
    // so that a message they send does not meet this card twice.
    MessageObject* target = State.target.get();
    if (target == nullptr && (State.me || State.meClass != nullptr)) target = State.thisCardFallback.get();
    // The target itself is the first step of its own chain.
    if (target == card.get()) return MessageRef();
    if (target != nullptr && (OnChain(target, card.get()) || OnChain(card.get(), target))) return MessageRef();
    return card;
}
int32_t MessageDepth() { return State.depth; }

namespace {
bool RunExternalHandler(MessageObject* stack, bool function, const unsigned char* name) {
    return State.externalRunner != nullptr && State.externalRunner(stack, function, name);
}

bool DeliverToObjectNamed(MessageObject* object, bool function, const unsigned char* name) {
    if (const PathMiss* miss = FindPathMiss(object, function, name); miss != nullptr && object->ComponentClass() == nullptr)
        return miss->stack != nullptr && RunExternalHandler(miss->stack, function, name);
    const uint64_t scripts = ScriptChangeCount();
    const uint64_t objects = PathObjectEnds;
    const uint64_t handlers = State.handlersFound;
    if (RunObjectHandler(object, function, name)) return true;
    MessageClass* cls = object->ComponentClass();
    if (cls != nullptr && RunClassScripts(cls, object, function, name)) return true;
    const bool isStack = object->IsStack();
    MessageRef stack = isStack ? MessageRef(object) : MessageRef();
    for (MessageRef owner = isStack ? MessageRef() : OwnerOf(object); owner; owner = OwnerOf(owner.get())) {
        if (RunObjectHandler(owner.get(), function, name)) return true;
        if (owner->IsStack()) {
            stack = owner;
            break;
        }
    }
    // Class scripts are fetched anew at every message: a path with one is walked each time.
    if (cls == nullptr && handlers == State.handlersFound && scripts == ScriptChangeCount() &&
        objects == PathObjectEnds)
        KeepPathMiss(object, stack.get(), function, name, scripts, objects);
    // The stack's own library comes right after the stack's script.
    return stack && RunExternalHandler(stack.get(), function, name);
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
        thisCardPass = bool(GetThisCardUnlessVisited());
    if (State.commandsFirst && kind == kSendCommand && RunBuiltinCommand()) return true;
    if (State.me) {
        MessageRef me = State.me;
        if (DeliverToObjectNamed(me.get(), function, name)) return true;
    } else if (State.meClass != nullptr) {
        if (RunClassScripts(State.meClass, nullptr, function, name)) return true;
    }
    if (thisCardPass) {
        MessageRef card = GetThisCardUnlessVisited();
        if (!card)
            thisCardPass = false;
        else if (DeliverToObjectNamed(card.get(), function, name))
            return true;
    }
    if (DeliverToLibraryStacks(function, thisCardPass, name)) return true;
    if (RunExternalHandler(nullptr, function, name)) return true;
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

namespace {

// Points the scanner at a message text (the place is restored by the
// caller's ScannerPlace); false when the text does not start with a word.
bool StartMessageText(std::vector<unsigned char>& buffer, const std::string& text) {
    buffer.assign(text.begin(), text.end());
    if (buffer.empty() || buffer.back() != kReturnChar) buffer.push_back(kReturnChar);
    buffer.push_back(0);
    StartScanning(buffer.data());
    return TheTokenState.tokenCode == kTokenWord;
}

// The object is "me" and the target while the message goes; the previous
// ones come back on every way out.
class MessageOf {
public:
    explicit MessageOf(MessageObject* object)
        : me_(std::move(State.me)), target_(std::move(State.target)), meClass_(State.meClass) {
        State.me = object;
        State.meClass = nullptr;
        State.target = object;
    }
    ~MessageOf() {
        State.me = std::move(me_);
        State.meClass = meClass_;
        State.target = std::move(target_);
    }
    MessageOf(const MessageOf&) = delete;
    MessageOf& operator=(const MessageOf&) = delete;

private:
    MessageRef me_, target_;
    MessageClass* meClass_;
};

}  // namespace

bool DeliverMessageText(MessageObject* object, const std::string& text, int16_t kind) {
    if (object == nullptr) return false;
    MessageRef hold(object);
    std::vector<unsigned char> buffer;
    ScannerPlace place;
    if (!StartMessageText(buffer, text)) return false;
    MessageOf message(object);
    return SendScriptMessage(kind);
}

bool DeliverObjectOnlyMessageText(MessageObject* object, const std::string& text, int16_t kind) {
    if (object == nullptr) return false;
    MessageRef hold(object);
    std::vector<unsigned char> buffer;
    ScannerPlace place;
    if (!StartMessageText(buffer, text)) return false;
    MessageOf message(object);
    DepthLevel level;
    return DeliverToObject(object, kind == kSendFunction);
}

bool DeliverClassMessageText(MessageClass* cls, const std::string& text, int16_t kind) {
    if (cls == nullptr) return false;
    std::vector<unsigned char> buffer;
    ScannerPlace place;
    if (!StartMessageText(buffer, text)) return false;
    unsigned char name[256];
    std::copy(TheTokenState.word, TheTokenState.word + TheTokenState.word[0] + 1, name);
    DepthLevel level;
    return RunClassScripts(cls, nullptr, kind == kSendFunction, name);
}

bool DeliverToThisCard(const std::string& text, int16_t kind) {
    MessageRef card = ThisCard();
    if (!card) return false;
    return DeliverMessageText(card.get(), text, kind);
}

MessageObject* GetMeObject() { return State.me.get(); }
MessageClass* GetMeClass() { return State.meClass; }
MessageObject* GetTarget() { return State.target ? State.target.get() : State.thisCardFallback.get(); }
void SetTarget(MessageObject* target) { State.target = target; }
void SetThisCardFallback(MessageObject* card) { State.thisCardFallback = card; }
MessageContext SwapMessageContext(const MessageContext& next) {
    MessageContext previous{std::move(State.me), State.meClass, std::move(State.target)};
    State.me = next.me;
    State.meClass = next.meClass;
    State.target = next.target;
    return previous;
}
int32_t GetScriptRunningLevel() {
    if (!State.me && State.meClass == nullptr) return 0;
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
    FreeSpareLists();
    ForgetPathMisses();
    State.running.clear();
    State.target = MessageRef();
    State.me = MessageRef();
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
