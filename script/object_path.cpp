/*
 * Connects the object model's handles with the entries the script runtime sends messages along. An
 * object has at most one entry at a time, found through Entries, counted by its users and holding
 * one reference to the object; class entries stay in ClassEntries until RemoveObjectPath. Sending
 * wraps the target in a counted entry for the length of the call, and the runtime then asks
 * entries for scripts, owners and classes. Handles taken from the runtime's current objects get a
 * reference of their own, which the caller must release.
 */
#include "script/object_path.h"

#include <map>
#include <memory>
#include <unordered_map>

#include "stackdb/contracts/class_ids.h"
#include "objects/object_messages.h"
#include "objects/persistent_operations.h"
#include "runtime/call.h"
#include "script/script_object.h"
#include "script/script_runtime.h"

namespace {

// The object, with a reference of its own for the caller.
ObjectHandle WithReference(ObjectHandle object) {
    Retain(object);
    return object;
}

bool IsKindOf(ObjectHandle object, ClassId classId) {
    ClassRecord* cls = _GTN_GETCLASSPTR(classId);
    return cls != nullptr && _GTN_ISCLASS(object, cls);
}

// The method lookup answers the not-understood function for an unknown selector, so comparing with
// it tests a class without sending anything.
bool Understands(const ClassRecord* cls, Selector selector) {
    return LookupMethod(cls, selector) != reinterpret_cast<MethodFunction>(&KorvinNotUnderstood);
}

// A script object's record, or null when the object is none.
ScriptRecord* RecordOf(ObjectHandle script) {
    // The class test must come before the cast below, since a getter may answer an object of
    // another class. References are not touched; the record is borrowed from the script object.
    if (script == nullptr || ScriptObjectClass == nullptr || !_GTN_ISCLASS(script, ScriptObjectClass))
        return nullptr;
    return static_cast<ScriptObject*>(script)->script;
}

// ---- Class scripts ----------------------------------------------------------

// One entry per class while the engine runs; the class's class script is
// fetched at every message, since it may be replaced.
std::map<ClassRecord*, std::unique_ptr<MessageClass>> ClassEntries;

// On success the reference that came with the script object passes to the holder, and the caller
// releases it when done with the record. On a null answer there is nothing to release.
ScriptRecord* HoldClassScript(MessageClass* self, ObjectHandle* holder) {
    *holder = nullptr;
    if (self->record == nullptr || !Understands(self->record, kSelGetClassScriptObject)) return nullptr;
    auto script = reinterpret_cast<ObjectHandle>(SendClass<intptr_t()>(self->record, kSelGetClassScriptObject));
    ScriptRecord* record = RecordOf(script);
    if (record == nullptr) {
        Release(script);
        return nullptr;
    }
    *holder = script;
    return record;
}

MessageClass* ClassEntryOf(ClassRecord* cls) {
    if (cls == nullptr || !Understands(cls, kSelGetClassScriptObject)) return nullptr;
    auto found = ClassEntries.find(cls);
    if (found != ClassEntries.end()) return found->second.get();
    auto entry = std::make_unique<MessageClass>();
    unsigned char name[256] = {0};
    if (Understands(cls, kSelGetClassName)) SendClass<ClassTextMethod>(cls, kSelGetClassName, name);
    entry->name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    entry->record = cls;
    entry->holdScript = &HoldClassScript;
    // Kept before the move, which leaves the unique pointer empty. The address stays good while
    // the recursion below adds more classes to the map.
    MessageClass* made = entry.get();
    ClassEntries[cls] = std::move(entry);
    // Builds the chain upwards until a class is null or has no class script selector. If A derives
    // from B and B from such a class, A's entry points to B's and B's superclass is null.
    made->superclass = ClassEntryOf(cls->superclass);
    return made;
}

// ---- Object entries --------------------------------------------------------------

class ObjectEntry;
// The plain pointers are not owned by the map; an entry removes itself at its last release. Until
// then its reference keeps the object alive, so a key cannot come to mean another object.
std::unordered_map<ObjectHandle, ObjectEntry*> Entries;

MessageObject* EntryTakingReference(ObjectHandle object);

class ObjectEntry final : public MessageObject {
public:
    // Takes over one reference to the object.
    explicit ObjectEntry(ObjectHandle object) : object_(object) {}
    // The global function has to be named with its scope, because the member Release hides it.
    ~ObjectEntry() override { ::Release(object_); }
    ObjectEntry(const ObjectEntry&) = delete;
    ObjectEntry& operator=(const ObjectEntry&) = delete;

    // The object keeps its script object, so the record outlives the call.
    ScriptRecord* Script() override {
        ObjectHandle holder = nullptr;
        ScriptRecord* record = HoldScript(&holder);
        ::Release(holder);
        return record;
    }
    // Unlike Script, this leaves the script object's reference with the caller, so the record
    // stays usable even if the object is given another script meanwhile.
    ScriptRecord* HoldScript(ObjectHandle* holder) override {
        *holder = nullptr;
        if (!_GTN_UNDERSTANDS(object_, kSelGetScriptObject)) return nullptr;
        auto script = reinterpret_cast<ObjectHandle>(Send<FlagGetterMethod>(object_, kSelGetScriptObject, uint8_t(0)));
        ScriptRecord* record = RecordOf(script);
        if (record == nullptr) {
            ::Release(script);
            return nullptr;
        }
        *holder = script;
        return record;
    }
    MessageObject* Owner() override {
        // A stack ends the path here, even if it could answer a parent. Otherwise the parent's
        // reference passes into the entry, and the caller must release the entry.
        if (IsStack() || !_GTN_UNDERSTANDS(object_, kSelGetParentObject)) return nullptr;
        return EntryTakingReference(
            reinterpret_cast<ObjectHandle>(Send<ObjectGetterMethod>(object_, kSelGetParentObject)));
    }
    bool IsStack() const override { return IsKindOf(object_, kClassIdStack); }
    MessageClass* ComponentClass() override {
        if (!IsKindOf(object_, kClassIdComponentBase)) return nullptr;
        return ClassEntryOf(ClassOf(object_));
    }
    std::string LongName() const override {
        unsigned char name[256] = {0};
        if (_GTN_UNDERSTANDS(object_, kSelGetLongName))
            Send<GetLongNameMethod>(object_, kSelGetLongName, uint8_t(2), int16_t(0), name);
        return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    void Retain() override { ++count_; }
    void Release() override {
        if (--count_ > 0) return;
        // Taken out of the map before the delete, because the key is a member and because the
        // destructor's release may run code that looks entries up and must not find this one.
        Entries.erase(object_);
        delete this;
    }
    ObjectHandle Object() const override { return object_; }

private:
    ObjectHandle object_;
    int32_t count_ = 1;
};

MessageObject* EntryTakingReference(ObjectHandle object) {
    if (object == nullptr) return nullptr;
    auto found = Entries.find(object);
    if (found != Entries.end()) {
        found->second->Retain();
        // The existing entry already holds its reference, so the incoming one is surplus and would
        // leak. After two calls for one object the entry counts 2 and still holds one object
        // reference.
        Release(object);
        return found->second;
    }
    auto* entry = new ObjectEntry(object);
    Entries[object] = entry;
    return entry;
}

// ---- This card -------------------------------------------------------------------

CardViewCardSource TheCardViewSource = nullptr;

ObjectHandle HandleOf(const MessageObject* entry) { return WithReference(ObjectOfPathEntry(entry)); }

ObjectHandle StackObjectOf(ObjectHandle object) {
    if (object == nullptr || !_GTN_UNDERSTANDS(object, kSelGetStackObject)) return nullptr;
    return reinterpret_cast<ObjectHandle>(Send<ObjectGetterMethod>(object, kSelGetStackObject));
}

// ---- The object model's sender ---------------------------------------------------

bool SendFromObjectModel(ObjectHandle target, const unsigned char* message, uint32_t length, int16_t mode) {
    if (target == nullptr || message == nullptr || length == 0) return false;
    return SendObjectMessageText(target, std::string(reinterpret_cast<const char*>(message), length), mode);
}

// One space joins the parts, "go" and "5" giving "go 5"; without parameters no trailing space is
// left.
std::string MessageOfParts(const std::string& name, const std::string& parameters) {
    return parameters.empty() ? name : name + " " + parameters;
}

}  // namespace

MessageObject* CardOfCardView() {
    // The source must answer a handle with a reference to give away, since the entry takes it
    // over.
    return TheCardViewSource != nullptr ? EntryTakingReference(TheCardViewSource()) : nullptr;
}

MessageObject* PathObjectOf(ObjectHandle object) {
    // The entry consumes a reference, so one is added first and the caller's own stays as it was.
    Retain(object);
    return EntryTakingReference(object);
}

MessageRef PathRefOf(ObjectHandle object) { return MessageRef::Adopt(PathObjectOf(object)); }

// The handle is borrowed and good only while the entry lives; HandleOf is the variant that adds a
// reference.
ObjectHandle ObjectOfPathEntry(const MessageObject* entry) { return entry != nullptr ? entry->Object() : nullptr; }

size_t CountPathEntries() { return Entries.size(); }

ObjectHandle GetThisCardObject() {
    MessageRef card = GetThisCard();
    return HandleOf(card.get());
}

void SetThisCardObject(ObjectHandle card) {
    MessageRef entry = PathRefOf(card);
    SetThisCard(entry.get());
}

void SetCardViewCardSource(CardViewCardSource source) { TheCardViewSource = source; }

ObjectHandle GetCurrentStackObject() {
    ObjectHandle card = GetThisCardObject();
    ObjectHandle stack = StackObjectOf(card);
    // Released only after the stack has been fetched, since the card must stay alive while it is
    // asked.
    Release(card);
    return stack;
}

ObjectHandle GetMeObjectHandle() { return HandleOf(GetMeObject()); }

ClassRecord* GetMeClassRecord() {
    MessageClass* cls = GetMeClass();
    return cls != nullptr ? cls->record : nullptr;
}

ObjectHandle GetTargetObject() { return HandleOf(GetTarget()); }

ObjectHandle GetTargetCardObject() {
    // Climbs from the target itself through its owners. Owner's answer already carries a reference
    // and is therefore adopted, and the previous entry is let go only after it has answered.
    for (MessageRef at(GetTarget()); at; at = MessageRef::Adopt(at->Owner())) {
        ObjectHandle object = at->Object();
        if (object != nullptr && IsKindOf(object, kClassIdCard)) return WithReference(object);
    }
    return nullptr;
}

// Answers 1 for a stack and 2 for a background; a card, another object or no target gives 0.
int32_t ClassifyTarget() {
    ObjectHandle target = ObjectOfPathEntry(GetTarget());
    if (target == nullptr) return 0;
    if (IsKindOf(target, kClassIdStack)) return 1;
    if (IsKindOf(target, kClassIdBackground)) return 2;
    return 0;
}

void MarkTarget() {
    ObjectHandle target = ObjectOfPathEntry(GetTarget());
    // The class test guards the cast to ObjectHeader, and an object whose mark is already set is
    // not sent the message again.
    if (target != nullptr && _GTN_ISCLASS(target, _GTN_GETCLASSPTR(kClassIdObject)) &&
        static_cast<ObjectHeader*>(target)->mark == 0)
        Send<intptr_t()>(target, kSelMarkReferences);
}

bool SendObjectMessageText(ObjectHandle object, const std::string& text, int16_t kind) {
    if (object == nullptr) return false;
    // Holds the object for the whole send, so a handler that drops other references to it cannot
    // free it midway.
    MessageRef entry = PathRefOf(object);
    return SendTopLevelMessage(entry.get(), text, kind);
}

bool SendObjectOnlyMessage(ObjectHandle object, const std::string& text, int16_t kind) {
    if (object == nullptr) return false;
    MessageRef entry = PathRefOf(object);
    return SendTopLevelObjectOnlyMessage(entry.get(), text, kind);
}

bool SendMessageToObject(ObjectHandle object, const std::string& name, const std::string& parameters,
                         int16_t kind) {
    return SendObjectMessageText(object, MessageOfParts(name, parameters), kind);
}

// Takes name and parameters apart, despite its name; text that is already joined goes to
// SendObjectOnlyMessage.
bool SendObjectOnlyMessageText(ObjectHandle object, const std::string& name, const std::string& parameters,
                               int16_t kind) {
    return SendObjectOnlyMessage(object, MessageOfParts(name, parameters), kind);
}

bool SendClassMessage(ClassRecord* cls, const std::string& text, int16_t kind) {
    // Owned by the class map, so it is not released here; a class without the class script
    // selector has no entry and answers false.
    MessageClass* entry = ClassEntryOf(cls);
    if (entry == nullptr) return false;
    return SendTopLevelClassMessage(entry, text, kind);
}

bool SendToCardWindowObject(const std::string& text, int16_t kind) {
    MessageRef card = GetThisCard();
    if (!card) return false;
    return SendTopLevelMessage(card.get(), text, kind);
}

void InstallObjectPath() {
    SetObjectMessageSender(&SendFromObjectModel);
}

// The sender is detached before the class entries go, so the object model no longer sends through
// here. Class entry pointers handed out earlier are invalid afterwards; object entries remain
// until their users release them.
void RemoveObjectPath() {
    SetObjectMessageSender(nullptr);
    TheCardViewSource = nullptr;
    ClassEntries.clear();
}
