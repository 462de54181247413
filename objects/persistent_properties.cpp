// Properties of persistent objects by id (common, standard, registered
// handlers, user properties, in that order), class properties, and the
// "new" and "delete" messages.
#include <cstring>
#include <vector>

#include "objects/object_messages.h"
#include "objects/persistent_internal.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "script/property_values.h"
#include "script/registries.h"
#include "stackdb/keva.h"

namespace {

// Each property request is answered in steps that stop at the first match, and a script value
// passes through the shared ResultRegister in both directions. Zero means the request was served.
// Some errors come back as codes, while a bad modifier or chunk is raised from
// RejectModifierAndChunk. Class property requests follow the same pattern, with the class record
// in place of the object. The property lists of classes are built by walking up the superclasses,
// and the first such request also puts the common ids into the root class's list, which a
// file-level flag remembers.
ClassId ClassIdOfObject(const void* self) { return ClassOf(self)->classId; }

// One row ties a yes/no property to its getter and setter messages, so the set path, the get path
// and StandardPropertySelector all work from the same table. A new flag needs only a new row here.
struct FlagProperty {
    StandardProperty which;
    Selector getter;
    Selector setter;
};
const FlagProperty kFlagProperties[] = {
    {kStdCantDelete, kSelGetCantDeleteFlag, kSelSetCantDeleteFlag},
    {kStdCantModify, kSelGetCantModifyFlag, kSelSetCantModifyFlag},
    {kStdCantModifyData, kSelGetCantModifyDataFlag, kSelSetCantModifyDataFlag},
    {kStdCantModifyInfo, kSelGetCantModifyInfoFlag, kSelSetCantModifyInfoFlag},
    {kStdDontPrint, kSelGetDontPrint, kSelSetDontPrint},
};
// These properties have no setter message. The get path answers the getter's number as an integer
// instead of reducing it to true or false, and StandardPropertySelector answers 0 when asked for a
// setter.
struct LevelProperty {
    StandardProperty which;
    Selector getter;
};
const LevelProperty kLevelProperties[] = {
    {kStdDataModifyable, kSelGetCantModifyData},
    {kStdInfoModifyable, kSelGetCantModifyInfo},
    {kStdDeleteable, kSelGetCantDelete},
};

// A negative id matches nothing, even if the looked-up standard id were negative as well.
bool Is(int16_t id, StandardProperty which) { return id >= 0 && id == StandardPropertyId(which); }

// The stack object's store record; the stack is retained into *stack.
BlockRecord* StackRecord(ObjectHandle self, ObjectHandle* stack) {
    *stack = reinterpret_cast<ObjectHandle>(Send<ObjectGetterMethod>(self, kSelGetStackObject));
    // The caller must release *stack even when the record is null, because the two results are
    // independent. It keeps the stack until it is done with the record.
    return StoreRecordOf(*stack);
}

// A null handle becomes an empty value rather than an error, so a missing script or name list
// reads as empty. Callers do not touch the handle after passing it here.
void ResultText(Handle text) {
    if (text == nullptr) SetValueEmpty(&ResultRegister, true);
    else SetValueHandle(&ResultRegister, text, true);
}

// True once the common ids stand at the front of the root class's own list. It stops later calls
// of PersistentGetClassPropertyIds from adding them again.
bool g_commonIdsInFront = false;

}  // namespace

// Call this only together with a rebuild of the root class's list. The next id request puts the
// common ids in front of whatever list is there, so an already merged list would hold them twice.
void ResetClassPropertyIdsOnce() { g_commonIdsInFront = false; }

// Returns 0 when the property was set, otherwise an error code. The value expression is evaluated
// only after the property has been recognised, so a request that fails as unknown has not run it
// here.
intptr_t PersistentSetPropertyById(PersistentObject* self, int32_t request, ChunkList* chunk) {
    if (SetCommonProperty(self, request, chunk)) return 0;
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    for (const FlagProperty& flag : kFlagProperties) {
        if (!Is(id, flag.which)) continue;
        RejectModifierAndChunk(modifier, chunk);
        const bool value = EvaluateBoolean();
        Send<intptr_t(uint8_t)>(self, flag.setter, uint8_t(value));
        return 0;
    }
    // These two are readable in PersistentGetPropertyById but computed there, so there is nothing
    // to store.
    if (Is(id, kStdClassName) || Is(id, kStdUserPropertiesInUse)) return kErrNotChangeable;
    if (Is(id, kStdScript)) {
        RejectModifierAndChunk(modifier, chunk);
        // The class decides whether its objects may carry a script. Asking before the evaluation
        // means a refused request does not run the expression.
        if (SendClass<intptr_t()>(ClassOf(self), kSelMayHaveScript) == 0) return kErrMayNotHaveScript;
        EvaluateExpression();
        Handle text = GetValueHandle(&ResultRegister, true);
        Send<SetScriptMethod>(self, kSelSetScript, text);
        // The text handle is freed here after the message, so this method remains its owner
        // throughout the call.
        FreeHandle(text);
        return 0;
    }
    PropertyHandler set = nullptr;
    PropertyHandler get = nullptr;
    // Three outcomes follow. A failed lookup is an unknown property, a setter takes over the whole
    // request including its modifier and chunk, and a getter alone means the property can't be
    // set. Only when both handlers are null does the id count as a user property.
    if (!GetObjectPropertyHandlers(id, &set, &get)) return kErrUnknownProperty;
    if (set != nullptr) return set(self, request, chunk);
    if (get != nullptr) return kErrUnknownProperty;

    // A user property.
    RejectModifierAndChunk(modifier, chunk);
    ObjectHandle stack = nullptr;
    BlockRecord* stackRecord = StackRecord(self, &stack);
    if (stackRecord == nullptr) {
        Release(stack);
        return kErrUnknownProperty;
    }
    const ClassId classId = ClassIdOfObject(self);
    // The name table is kept per stack and class. A user property that is defined but not yet in
    // this table is added on its first assignment; an id without the user property flag, without a
    // name or that can't be added is reported as unknown.
    if (_GTN_NAMETABLEFINDBYINDEX(stackRecord, classId, uint16_t(id), nullptr, nullptr) < 0) {
        unsigned char name[256];
        if (GetUserPropertyFlag(id) == 0 || !GetPropertyNameById(id, name) ||
            _GTN_NAMETABLEADD(stackRecord, classId, 1, name, nullptr) < 0) {
            Release(stack);
            return kErrUnknownProperty;
        }
    }
    // The record is not needed past this point, so the stack is let go before the expression is
    // evaluated.
    Release(stack);
    EvaluateExpression();
    Handle value = GetValueHandle(&ResultRegister, true);
    Send<SetUserPropertyMethod>(self, kSelSetUserProperty, id, value);
    FreeHandle(value);
    return 0;
}

// Mirrors PersistentSetPropertyById in its order of tests, and leaves the answer in ResultRegister
// when it returns 0.
intptr_t PersistentGetPropertyById(PersistentObject* self, int32_t request, ChunkList* chunk) {
    if (GetCommonProperty(self, request, chunk)) return 0;
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    for (const FlagProperty& flag : kFlagProperties) {
        if (!Is(id, flag.which)) continue;
        RejectModifierAndChunk(modifier, chunk);
        // Any nonzero answer of the getter counts as true.
        SetValueBoolean(&ResultRegister, Send<intptr_t()>(self, flag.getter) != 0, true);
        return 0;
    }
    for (const LevelProperty& level : kLevelProperties) {
        if (!Is(id, level.which)) continue;
        RejectModifierAndChunk(modifier, chunk);
        SetValueInteger(&ResultRegister, int32_t(Send<intptr_t()>(self, level.getter)), true);
        return 0;
    }
    if (Is(id, kStdScript)) {
        RejectModifierAndChunk(modifier, chunk);
        if (SendClass<intptr_t()>(ClassOf(self), kSelMayHaveScript) == 0) return kErrMayNotHaveScript;
        ResultText(reinterpret_cast<Handle>(Send<GetScriptMethod>(self, kSelGetScript, uint8_t(1))));
        return 0;
    }
    if (Is(id, kStdClassName)) {
        RejectModifierAndChunk(modifier, chunk);
        unsigned char name[256] = {0};
        // The buffer starts zeroed, so a class that writes no display name leaves length 0 and the
        // plain class name is asked for instead.
        SendClass<ClassTextMethod>(ClassOf(self), kSelGetClassDisplayName, name);
        if (name[0] == 0) SendClass<ClassTextMethod>(ClassOf(self), kSelGetClassName, name);
        SetValueText(&ResultRegister, name, true);
        return 0;
    }
    if (Is(id, kStdUserPropertiesInUse)) {
        RejectModifierAndChunk(modifier, chunk);
        ResultText(reinterpret_cast<Handle>(Send<GetUserPropertyNamesMethod>(
            self, kSelGetUserPropertyNames, ClassIdOfObject(self), uint8_t(13))));
        return 0;
    }
    PropertyHandler set = nullptr;
    PropertyHandler get = nullptr;
    if (!GetObjectPropertyHandlers(id, &set, &get)) return kErrUnknownProperty;
    // The opposite of the set path: a getter takes the request, and a setter alone means the
    // property can't be read.
    if (get != nullptr) return get(self, request, chunk);
    if (set != nullptr) return kErrUnknownProperty;

    RejectModifierAndChunk(modifier, chunk);
    ObjectHandle stack = nullptr;
    BlockRecord* stackRecord = StackRecord(self, &stack);
    intptr_t answer = kErrUnknownProperty;
    if (stackRecord != nullptr) {
        // A name found in the stack's table is asked of the object. One that is defined but was
        // never added for this class reads as empty, not as an error, since the set path adds the
        // name only at the first assignment. Anything else stays unknown.
        if (_GTN_NAMETABLEFINDBYINDEX(stackRecord, ClassIdOfObject(self), uint16_t(id), nullptr,
                                      nullptr) >= 0) {
            ResultText(reinterpret_cast<Handle>(Send<GetUserPropertyMethod>(self, kSelGetUserProperty, id)));
            answer = 0;
        } else if (GetUserPropertyFlag(id) != 0) {
            SetValueEmpty(&ResultRegister, true);
            answer = 0;
        }
    }
    Release(stack);
    return answer;
}

// Only creation and deletion produce messages; other events return at once. The general message
// goes out first, and the class's own message follows only if the general one was not taken. The
// result is 0 in every case.
intptr_t PersistentNotifyEvent(PersistentObject* self, Selector event) {
    const bool isNew = event == kSelCreateSubObject;
    if (!isNew && event != kSelDelete) return 0;
    unsigned char specific[256];
    // A class that does not want the message stops both texts, the general one included, because
    // this test comes before either is sent.
    if (!BuildNewDeleteMessage(ClassOf(self), isNew, specific, false)) return 0;
    static const char kNewObject[] = "newobject\r";
    static const char kDeleteObject[] = "deleteobject\r";
    const char* general = isNew ? kNewObject : kDeleteObject;
    if (SendObjectMessage(self, reinterpret_cast<const unsigned char*>(general),
                          uint32_t(std::strlen(general)), kMessagePathSystem))
        return 0;
    // The built text has no length byte and ends in a return, so the length is found by searching
    // for byte 13 and counting it. For a message name "card", "newcard" plus the return gives 8
    // bytes.
    const auto* end = static_cast<const unsigned char*>(std::memchr(specific, 13, sizeof specific));
    SendObjectMessage(self, specific, end != nullptr ? uint32_t(end - specific + 1) : 0,
                      kMessagePathSystem);
    return 0;
}

// ---- Class properties ------------------------------------------------------

namespace {

// Copies the ids out, so the handle may be freed or changed afterwards; it is not freed here. A
// null handle gives an empty list, and an odd trailing byte is dropped by the division.
std::vector<uint16_t> IdsOf(Handle list) {
    std::vector<uint16_t> ids;
    if (list == nullptr) return ids;
    ids.resize(GetHandleSize(list) / sizeof(uint16_t));
    if (!ids.empty()) std::memcpy(ids.data(), HandleData(list), ids.size() * sizeof(uint16_t));
    return ids;
}

// The new handle belongs to the caller. An empty list still gets a handle, of size 0, while null
// means the allocation failed.
Handle HandleOfIds(const std::vector<uint16_t>& ids) {
    Handle h = AllocHandle(uint32_t(ids.size() * sizeof(uint16_t)));
    if (h != nullptr && !ids.empty()) std::memcpy(HandleData(h), ids.data(), ids.size() * sizeof(uint16_t));
    return h;
}

// An id without a name is skipped before the separator is written, so it leaves no gap in the
// list.
void AppendName(std::vector<uint8_t>& text, int16_t id, uint8_t separator) {
    unsigned char name[256];
    if (!GetPropertyNameById(id, name)) return;
    if (!text.empty()) text.push_back(separator);
    text.insert(text.end(), name + 1, name + 1 + name[0]);
}

Handle TextHandle(const std::vector<uint8_t>& text) {
    Handle h = AllocHandle(uint32_t(text.size()));
    if (h != nullptr && !text.empty()) std::memcpy(HandleData(h), text.data(), text.size());
    return h;
}

// Same rule as Is: a negative id matches no class word.
bool IsClassWord(int16_t id, ClassPropertyWord which) { return id >= 0 && id == ClassPropertyWordId(which); }

// Decides whether a byte of a class id can be shown as text; digits and spaces do not qualify.
bool IdLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

}  // namespace

// Answers 0 for a property outside both tables, and for the setter of a level property, so callers
// must test for 0 before sending.
Selector StandardPropertySelector(int16_t propertyId, bool setter) {
    for (const FlagProperty& flag : kFlagProperties)
        if (Is(propertyId, flag.which)) return setter ? flag.setter : flag.getter;
    for (const LevelProperty& level : kLevelProperties)
        if (Is(propertyId, level.which)) return setter ? 0 : level.getter;
    return 0;
}

// The ids handle stays with the caller, and the returned text is a new handle. The separator
// depends on whether a name was already written, not on the text being non-empty, so even an empty
// first name is followed by one.
Handle PropertyIdsToText(Handle ids, uint8_t separator) {
    std::vector<uint8_t> text;
    bool first = true;
    for (uint16_t id : IdsOf(ids)) {
        unsigned char name[256];
        if (!GetPropertyNameById(int16_t(id), name)) continue;
        if (!first) text.push_back(separator);
        first = false;
        text.insert(text.end(), name + 1, name + 1 + name[0]);
    }
    return TextHandle(text);
}

// Returns a new handle that the caller frees. With ownOnly set it holds just the class's own ids,
// otherwise the inherited ids come first and the own ones after them.
intptr_t PersistentGetClassPropertyIds(ClassRecord* cls, uint8_t ownOnly) {
    PersistentClassData* root = PersistentClassDataOf(PersistentObjectClass);
    if (!g_commonIdsInFront) {
        // The flag is set before the work, so the merge is attempted once and not repeated by
        // later requests.
        g_commonIdsInFront = true;
        std::vector<uint16_t> ids = IdsOf(GetCommonPropertyIds());
        const std::vector<uint16_t> own = IdsOf(root->ownPropertyIds);
        ids.insert(ids.end(), own.begin(), own.end());
        SetOwnPropertyIds(PersistentObjectClass, ids.data(), uint32_t(ids.size()));
        root = PersistentClassDataOf(PersistentObjectClass);
    }
    // Read after the merge above, so a request for the root class itself sees the common ids too.
    PersistentClassData* data = PersistentClassDataOf(cls);
    if (ownOnly != 0 || cls == PersistentObjectClass || cls->superclass == nullptr) {
        // A subclass without a list of its own adds nothing.
        if (cls != PersistentObjectClass && data->ownPropertyIdsOwner != cls)
            return reinterpret_cast<intptr_t>(AllocHandle(0));
        // The list is copied, since the original stays in the class data while the caller frees
        // what it gets.
        return reinterpret_cast<intptr_t>(HandleOfIds(IdsOf(data->ownPropertyIds)));
    }
    // Sent as a message instead of a direct call, so a superclass that answers it in its own way
    // is respected. The recursion ends at the root class or at a class without a superclass.
    Handle superList = reinterpret_cast<Handle>(
        SendClass<ClassPropertyIdsMethod>(cls->superclass, kSelGetClassPropertyIds, uint8_t(0)));
    std::vector<uint16_t> ids = IdsOf(superList);
    FreeHandle(superList);
    if (data->ownPropertyIdsOwner == cls) {
        // New ids are compared only with the inherited part, whose size is fixed before the loop.
        // With {5, 9} inherited and {9, 12} of its own, the result is {5, 9, 12}; a repeat within
        // the own list would be kept.
        const size_t inherited = ids.size();
        for (uint16_t id : IdsOf(data->ownPropertyIds)) {
            bool present = false;
            for (size_t i = 0; i < inherited && !present; ++i) present = ids[i] == id;
            if (!present) ids.push_back(id);
        }
    }
    return reinterpret_cast<intptr_t>(HandleOfIds(ids));
}

intptr_t PersistentGetClassProperty(ClassRecord* cls, int32_t request, ChunkList* chunk) {
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    PersistentClassData* data = PersistentClassDataOf(cls);
    if (IsClassWord(id, kClsProperties)) {
        if (CountChunkSpecs(chunk) > 0) return kErrUnknownChunk;
        // This is the one class property that takes a modifier, so it makes its own checks before
        // the general rejection below, and returns the error codes instead of raising them.
        if (modifier != kNoModifier && modifier != AllModifierId()) return kErrBadModifier;
        Handle list = reinterpret_cast<Handle>(
            SendClass<ClassPropertyIdsMethod>(cls, kSelGetClassPropertyIds, uint8_t(0)));
        std::vector<uint8_t> text;
        for (uint16_t pid : IdsOf(list)) {
            // A class can opt out of highlighting; all four spellings are then left out of the
            // shown names, though the id list itself keeps them.
            if ((data->parts.classFlags & kNoHiliteProperties) != 0 && IsHiliteToken(int16_t(pid))) continue;
            AppendName(text, int16_t(pid), 13);
        }
        FreeHandle(list);
        if (modifier == AllModifierId()) {
            Handle users = ListUserProperties(cls->classId);
            const std::vector<uint16_t> userIds = IdsOf(users);
            FreeHandle(users);
            for (size_t i = 0; i < userIds.size(); ++i) {
                unsigned char name[256];
                if (!GetPropertyNameById(int16_t(userIds[i]), name)) continue;
                text.push_back(13);
                text.insert(text.end(), name + 1, name + 1 + name[0]);
            }
        }
        ResultText(TextHandle(text));
        return 0;
    }
    // Everything below takes neither modifier nor chunk. This also runs for an id that turns out
    // to be unknown, so a modifier is reported first.
    RejectModifierAndChunk(modifier, chunk);
    if (IsClassWord(id, kClsUserProperties)) {
        Handle users = ListUserProperties(cls->classId);
        std::vector<uint8_t> text;
        for (uint16_t pid : IdsOf(users)) AppendName(text, int16_t(pid), 13);
        FreeHandle(users);
        ResultText(TextHandle(text));
        return 0;
    }
    if (IsClassWord(id, kClsScript)) {
        if (SendClass<intptr_t()>(cls, kSelMayHaveScript) == 0) return kErrMayNotHaveScript;
        ResultText(reinterpret_cast<Handle>(SendClass<GetScriptMethod>(cls, kSelGetClassScript, uint8_t(1))));
        return 0;
    }
    if (IsClassWord(id, kClsId)) {
        // The id is shown as four characters if all its bytes qualify, lowest byte first:
        // 0x64726143 reads as "Card". If a single byte fails IdLetter, the whole id is answered as
        // a number.
        const ClassId classId = cls->classId;
        bool letters = true;
        unsigned char text[5] = {4};
        for (int i = 0; i < 4; ++i) {
            text[i + 1] = uint8_t(classId >> (8 * i));
            letters = letters && IdLetter(text[i + 1]);
        }
        if (letters) SetValueText(&ResultRegister, text, true);
        else SetValueInteger(&ResultRegister, int32_t(classId), true);
        return 0;
    }
    if (IsClassWord(id, kClsWidth) || IsClassWord(id, kClsHeight)) {
        // The default sizes live in the info class, so a class without one answers 0 for both.
        ClassRecord* infoClass = data->parts.infoClass;
        const Selector getter = IsClassWord(id, kClsWidth) ? kSelGetDefaultWidth : kSelGetDefaultHeight;
        SetValueInteger(&ResultRegister,
                        infoClass != nullptr ? int32_t(SendClass<InfoClassGetMethod>(infoClass, getter)) : 0,
                        true);
        return 0;
    }
    return kErrUnknownProperty;
}

intptr_t PersistentSetClassProperty(ClassRecord* cls, int32_t request, ChunkList* chunk) {
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    // Refused before the modifier and chunk are looked at, so these words give the same answer
    // however they are written.
    if (IsClassWord(id, kClsProperties) || IsClassWord(id, kClsUserProperties) || IsClassWord(id, kClsId))
        return kErrNotChangeable;
    if (IsClassWord(id, kClsScript)) {
        RejectModifierAndChunk(modifier, chunk);
        if (SendClass<intptr_t()>(cls, kSelMayHaveScript) == 0) return kErrMayNotHaveScript;
        EvaluateExpression();
        Handle text = GetValueHandle(&ResultRegister, true);
        SendClass<SetScriptMethod>(cls, kSelSetClassScript, text);
        FreeHandle(text);
        return 0;
    }
    if (IsClassWord(id, kClsWidth) || IsClassWord(id, kClsHeight)) {
        RejectModifierAndChunk(modifier, chunk);
        // The expression is evaluated even when there is no info class to receive it; the value is
        // then dropped and the call still succeeds. Only the low 16 bits are passed on.
        const int32_t value = EvaluateInteger();
        ClassRecord* infoClass = PersistentClassDataOf(cls)->parts.infoClass;
        if (infoClass != nullptr)
            SendClass<InfoSetDefaultSizeMethod>(
                infoClass, IsClassWord(id, kClsWidth) ? kSelSetDefaultWidth : kSelSetDefaultHeight,
                int16_t(value));
        return 0;
    }
    return kErrUnknownProperty;
}
