// PersistentObject (KEVA): identity, owner, records, info-record properties,
// lock levels, views, class operations and the passing on of info changes.
#include <cstring>

#include "objects/class_registration.h"
#include "objects/persistent_internal.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "platform/util/counted_text.h"
#include "platform/util/pstring.h"
#include "platform/util/string_handles.h"
#include "runtime/retained.h"
#include "script/registries.h"
#include "stackdb/contracts/record_object.h"
#include "stackdb/keva.h"

// Supplies the base behaviour of the persistent objects: each one holds references to an owner, an
// info record and a script object. Most properties are not kept in the object but asked of the
// info record, which is made on first need and counts the object among its dependents, so that its
// changes come back through Update and go on to the object's own dependents. Lock levels and the
// search for the stack follow the chain of owners. Class operations work on class data that
// subclasses inherit by copy, which is why shared handles and scripts carry the class that made
// them. Class initialisation has to run before any object is made or any property id is asked for.
ClassRecord* PersistentObjectClass = nullptr;

namespace {

// An unchecked cast: the caller has to know that the object is a persistent one, as
// K_GetStackObject makes sure before it follows an owner.
PersistentObject* P(ObjectHandle o) { return static_cast<PersistentObject*>(o); }
// The data are those of the object's actual class, so a subclass's info, script and part classes
// apply in the base methods too.
PersistentClassData* DataOf(const void* self) { return PersistentClassDataOf(ClassOf(self)); }

// The position of a word is its StandardProperty value: K_InitClass stores the ids in this order
// and StandardPropertyId looks them up by that value. Moving a word here without the enumeration
// would exchange property ids.
const unsigned char* const kStandardWords[kStandardPropertyCount] = {
    "cantdelete"_counted, "cantmodify"_counted, "cantmodifydata"_counted, "cantmodifyinfo"_counted,
    "classname"_counted, "datamodifyable"_counted, "infomodifyable"_counted, "deleteable"_counted,
    "dontprint"_counted, "script"_counted, "userpropertiesinuse"_counted,
};
// As above, the position is the ClassPropertyWord value under which the id is later looked up.
const unsigned char* const kClassWords[kClassPropertyWordCount] = {
    "properties"_counted, "userproperties"_counted, "width"_counted, "height"_counted,
    "script"_counted, "id"_counted,
};
// The own property list's order.
const StandardProperty kOwnOrder[kStandardPropertyCount] = {
    kStdCantDelete, kStdCantModify, kStdCantModifyData, kStdCantModifyInfo, kStdClassName,
    kStdDataModifyable, kStdDeleteable, kStdDontPrint, kStdInfoModifyable, kStdScript,
    kStdUserPropertiesInUse,
};

// Filled by K_InitClass; until then the entries are 0 and name no property.
int16_t g_standardIds[kStandardPropertyCount];
int16_t g_classWordIds[kClassPropertyWordCount];
int16_t g_allModifier = -1;
// Object's Init, looked up once at class initialisation, because K_Init calls it for every object
// that is made.
MethodFunction g_objectInit = nullptr;

}  // namespace

// This and the next two answers are meaningful only after K_InitClass has interned the words.
int16_t StandardPropertyId(StandardProperty which) { return g_standardIds[which]; }
int16_t ClassPropertyWordId(ClassPropertyWord which) { return g_classWordIds[which]; }
int16_t AllModifierId() { return g_allModifier; }

// Only the pointers are kept, so the names must live as long as the class. A null name is allowed:
// the getters turn it into an empty string, and a null message name falls back to the class name.
void SetPersistentClassNames(ClassRecord* classRecord, const unsigned char* className,
                             const unsigned char* abbreviation, const unsigned char* messageName,
                             const unsigned char* displayName) {
    PersistentClassData* data = PersistentClassDataOf(classRecord);
    data->className = className;
    data->abbreviation = abbreviation;
    data->messageName = messageName;
    data->displayName = displayName;
}

// ---- Fetching the info record for one call ---------------------------------

Retained<> HoldInfoRecord(ObjectHandle object) {
    // The two ways differ in who took the reference. A record already in the field is shared,
    // which adds one for the caller's scope; the getter's answer comes retained and is taken over
    // as it is. The argument 1 has a missing record made.
    if (ObjectHandle info = P(object)->infoRecord) return Retained<>::Share(info);
    return Retained<>(reinterpret_cast<ObjectHandle>(Send<FlagGetterMethod>(object, kSelGetInfoObject, uint8_t(1))));
}

namespace {

// ---- Instance operations ---------------------------------------------------

intptr_t K_Zero(ObjectHandle) { return 0; }
// These stand in for operations that subclasses supply. There is one for each number of arguments,
// as a bound function has to match the call; the 0 they answer reads as no object, no text or a
// count of none.
intptr_t K_Zero1(ObjectHandle, intptr_t) { return 0; }
intptr_t K_Zero2(ObjectHandle, intptr_t, intptr_t) { return 0; }
intptr_t K_Zero3(ObjectHandle, intptr_t, intptr_t, intptr_t) { return 0; }
intptr_t K_Zero4(ObjectHandle, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }
intptr_t K_Zero5(ObjectHandle, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }

intptr_t K_GetID(PersistentObject* self) { return intptr_t(self->objectId); }

// With class name "card" and object id 12 the buffer becomes "card id 12". A nonzero id argument
// takes the place of the object's own, and an empty class name leaves the buffer empty, without an
// id.
intptr_t K_GetDefaultName(PersistentObject* self, unsigned char* buffer, uint32_t id) {
    buffer[0] = 0;
    SendClass<ClassTextMethod>(ClassOf(self), kSelGetClassName, buffer);
    if (buffer[0] == 0) return 0;
    AppendCStringToPString(" id ", buffer);
    AppendCStringToPString(std::to_string(id != 0 ? id : self->objectId).c_str(), buffer);
    return 0;
}

// The default text is built by the function above and then sent as an ordinary SetName, so a
// subclass's setter stores it; the base one does nothing.
intptr_t K_SetDefaultName(PersistentObject* self) {
    unsigned char name[256];
    K_GetDefaultName(self, name, 0);
    return Send<SetTextMethod>(self, kSelSetName, name);
}

// The label wins and the name is used only when the label is empty. The buffer is cleared first
// because the label getter leaves it untouched when there is no info record.
intptr_t K_GetDisplayName(PersistentObject* self, unsigned char* buffer) {
    buffer[0] = 0;
    Send<GetTextMethod>(self, kSelGetLabel, buffer);
    if (buffer[0] == 0) Send<GetTextMethod>(self, kSelGetName, buffer);
    return 0;
}

// The class name is handed on as the prefix and the form unchanged; BuildObjectReferenceText fills
// the buffer.
intptr_t K_GetLongName(PersistentObject* self, uint8_t, int16_t form, unsigned char* buffer) {
    unsigned char prefix[256] = {0};
    SendClass<ClassTextMethod>(ClassOf(self), kSelGetClassName, prefix);
    BuildObjectReferenceText(self, form, prefix, buffer);
    return 0;
}

// The answer is retained, so the caller must release it. GetParentObject is bound to this function
// too.
intptr_t K_GetMasterObject(PersistentObject* self) {
    Retain(self->owner);
    return reinterpret_cast<intptr_t>(self->owner);
}

// The object holds a counted reference to its owner, released in K_Free.
intptr_t K_SetMasterObject(PersistentObject* self, ObjectHandle owner) {
    // An owner set before keeps its reference: the database sets the owner
    // once, when it makes or loads the object.
    Retain(owner);
    self->owner = owner;
    return 0;
}

intptr_t K_GetStackObject(PersistentObject* self) {
    // The search begins with the object itself, so a stack answers itself. Each step up is checked
    // first: an owner that is no persistent object has no owner field to follow and ends the
    // search with null. A stack found is retained for the caller.
    for (ObjectHandle o = self; o != nullptr; o = P(o)->owner) {
        if (ClassOf(o)->classId == kClassIdStack) {
            Retain(o);
            return reinterpret_cast<intptr_t>(o);
        }
        if (PersistentObjectClass == nullptr || !_GTN_ISCLASS(o, PersistentObjectClass)) break;
    }
    return 0;
}

// The record is made on first need. A class without an info class, or a failed creation, answers
// null even when creation was asked for.
intptr_t K_GetInfoObject(PersistentObject* self, uint8_t create) {
    if (self->infoRecord == nullptr && create != 0) {
        ClassRecord* infoClass = DataOf(self)->parts.infoClass;
        if (infoClass != nullptr) {
            ObjectHandle record = NewObject(infoClass);
            if (record != nullptr) {
                // The setter is sent rather than called, so that subclasses take part. It takes
                // its own reference, after which the one from the creation is given back; the
                // field then holds exactly one.
                Send<ObjectArgumentMethod>(self, kSelSetInfoObject, record);
                Release(record);
            }
        }
    }
    // This reference is the caller's, separate from the field's, and has to be released by the
    // caller.
    Retain(self->infoRecord);
    return reinterpret_cast<intptr_t>(self->infoRecord);
}

intptr_t K_SetInfoObject(PersistentObject* self, ObjectHandle record) {
    // The same record again must change nothing: otherwise the object would be added as a
    // dependent and then removed again by the steps for the old record.
    if (record == self->infoRecord) return 0;
    if (record != nullptr) {
        // Being a dependent of the record is what brings its changes to K_Update. Connection and
        // reference are made before the old record is let go.
        Send<DependentMethod>(record, kSelAddDependent, self);
        Retain(record);
    }
    ObjectHandle old = self->infoRecord;
    self->infoRecord = record;
    // The old record may live on with other holders, so the object is taken off its list of
    // dependents before the reference is dropped.
    if (old != nullptr) {
        Send<DependentMethod>(old, kSelRemoveDependent, self);
        Release(old);
    }
    return 0;
}

// The class flag is a denial: the bit set means no script, so a class with no flags set may have
// one.
bool MayHaveScript(const void* self) {
    return (DataOf(self)->parts.classFlags & kMayNotHaveScript) == 0;
}

intptr_t K_GetScriptObject(PersistentObject* self, uint8_t create) {
    // A class that may have no script answers null, even with create set.
    if (!MayHaveScript(self)) return 0;
    if (self->scriptObject == nullptr && create != 0) {
        ClassRecord* scriptClass = DataOf(self)->parts.scriptClass;
        if (scriptClass != nullptr) {
            ObjectHandle script = NewObject(scriptClass);
            if (script != nullptr) {
                // As with the info record, the setter takes its own reference and the one from the
                // creation is then released.
                Send<ObjectArgumentMethod>(self, kSelSetScriptObject, script);
                Release(script);
            }
        }
    }
    Retain(self->scriptObject);
    return reinterpret_cast<intptr_t>(self->scriptObject);
}

intptr_t K_SetScriptObject(PersistentObject* self, ObjectHandle script) {
    if (!MayHaveScript(self) || script == self->scriptObject) return 0;
    // The new script is retained and in the field before the old one is released. Unlike the info
    // record, the script object is not given this object as a dependent.
    Retain(script);
    ObjectHandle old = self->scriptObject;
    self->scriptObject = script;
    Release(old);
    return 0;
}

intptr_t K_GetScript(PersistentObject* self, uint8_t flag) {
    // The argument 0 keeps a mere read from making a script object; an object without one answers
    // 0.
    ObjectHandle script =
        reinterpret_cast<ObjectHandle>(Send<FlagGetterMethod>(self, kSelGetScriptObject, uint8_t(0)));
    if (script == nullptr) return 0;
    const intptr_t text = Send<GetScriptMethod>(script, kSelGetScript, flag);
    Release(script);
    return text;
}

intptr_t K_SetScript(PersistentObject* self, Handle text) {
    // A script object is made only when there is text to store. Null text for an object without
    // one therefore ends here and leaves it without.
    ObjectHandle script = reinterpret_cast<ObjectHandle>(
        Send<FlagGetterMethod>(self, kSelGetScriptObject, uint8_t(text != nullptr)));
    if (script == nullptr) return 0;
    const intptr_t answer = Send<SetScriptMethod>(script, kSelSetScript, text);
    Release(script);
    return answer;
}

// Level 1 compares the two info records, level 2 the two scripts, each
// through its record's own comparison (the other object's side first); the
// sub-object counts and contents are the subclasses' and the parts' levels.
intptr_t K_Compare(PersistentObject* self, PersistentObject* other, int16_t level, uint8_t delimiter) {
    // Other levels answer 0, as does a missing counterpart.
    if (other == nullptr || (level != 1 && level != 2)) return 0;
    const bool info = level == 1;
    const Selector getter = info ? kSelGetInfoObject : kSelGetScriptObject;
    // Both getters answer retained objects, which the holders release at return. At level 1 the
    // argument is 1 and missing info records are made; at level 2 it is 0, so comparing makes no
    // scripts.
    Retained<> own(reinterpret_cast<ObjectHandle>(Send<FlagGetterMethod>(self, getter, uint8_t(info))));
    Retained<> theirs(reinterpret_cast<ObjectHandle>(Send<FlagGetterMethod>(other, getter, uint8_t(info))));
    if (info && (own.get() == nullptr || theirs.get() == nullptr)) return 0;
    // An object without a script compares as an empty one.
    if (own.get() == nullptr && theirs.get() == nullptr) return 0;
    // The comparison needs an existing record as receiver. If only the other object has a script,
    // it becomes the receiver, is compared with nothing, and the two objects change places to
    // match.
    Handle report = own.get() != nullptr ? RecordCompare(own.get(), theirs.get(), self, other, delimiter)
                                         : RecordCompare(theirs.get(), nullptr, other, self, delimiter);
    // An empty report means no difference and is turned into null, so the caller has one thing to
    // test. A report that is answered belongs to the caller.
    if (report != nullptr && GetHandleSize(report) == 0) {
        FreeHandle(report);
        report = nullptr;
    }
    return reinterpret_cast<intptr_t>(report);
}

// Tells whether the class names a part-data class; it does not look for data of this particular
// object.
intptr_t K_HasPartData(PersistentObject* self) { return DataOf(self)->parts.partDataClass != nullptr; }
intptr_t K_HasAddData(PersistentObject* self) { return DataOf(self)->parts.addDataClass != nullptr; }

// ---- Info-record properties ------------------------------------------------

intptr_t K_GetLabel(PersistentObject* self, unsigned char* buffer) {
    // The holder keeps the record alive during the send, even if the object is given another one
    // meanwhile. Without a record the buffer stays as the caller left it; the text, rectangle and
    // location getters below behave the same way.
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() != nullptr) Send<InfoGetTextMethod>(hold.get(), kSelGetLabel, buffer);
    return 0;
}
// Nothing is announced here: a change the record announces comes back through K_Update. Without a
// record the answer is 0.
intptr_t K_SetLabel(PersistentObject* self, const unsigned char* text) {
    const Retained<> hold = HoldInfoRecord(self);
    return hold.get() != nullptr ? Send<InfoSetTextMethod>(hold.get(), kSelSetLabel, text) : 0;
}
intptr_t K_GetHelpText(PersistentObject* self, unsigned char* buffer) {
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() != nullptr) Send<InfoGetTextMethod>(hold.get(), kSelGetHelpText, buffer);
    return 0;
}
intptr_t K_SetHelpText(PersistentObject* self, const unsigned char* text) {
    const Retained<> hold = HoldInfoRecord(self);
    return hold.get() != nullptr ? Send<InfoSetTextMethod>(hold.get(), kSelSetHelpText, text) : 0;
}
intptr_t K_GetRectangle(PersistentObject* self, PortRect* rect) {
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() != nullptr) Send<InfoGetRectMethod>(hold.get(), kSelGetRectangle, rect);
    return 0;
}
// The rectangle is passed on by address; see K_Update for what becomes of it while changes are
// being held.
intptr_t K_SetRectangle(PersistentObject* self, const PortRect* rect) {
    const Retained<> hold = HoldInfoRecord(self);
    return hold.get() != nullptr ? Send<InfoSetRectMethod>(hold.get(), kSelSetRectangle, rect) : 0;
}
intptr_t K_GetLocation(PersistentObject* self, PortPoint* point) {
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() != nullptr) Send<InfoGetPointMethod>(hold.get(), kSelGetLocation, point);
    return 0;
}
intptr_t K_SetLocation(PersistentObject* self, const PortPoint* point) {
    const Retained<> hold = HoldInfoRecord(self);
    return hold.get() != nullptr ? Send<InfoSetPointMethod>(hold.get(), kSelSetLocation, point) : 0;
}

// Without an info record each flag reads as 1, the locks and visibility alike. Otherwise any
// nonzero answer becomes 1.
intptr_t InfoFlag(PersistentObject* self, Selector getter) {
    const Retained<> hold = HoldInfoRecord(self);
    return hold.get() != nullptr ? (Send<InfoFlagGetMethod>(hold.get(), getter) != 0) : 1;
}
// Values other than 0 and 1 are reduced to 1 before the record sees them; without a record the
// call does nothing.
intptr_t SetInfoFlag(PersistentObject* self, Selector setter, uint8_t value) {
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() != nullptr) Send<InfoFlagSetMethod>(hold.get(), setter, uint8_t(value != 0));
    return 0;
}

intptr_t K_GetVisible(PersistentObject* self) { return InfoFlag(self, kSelGetVisible); }
intptr_t K_SetVisible(PersistentObject* self, uint8_t v) { return SetInfoFlag(self, kSelSetVisible, v); }
intptr_t K_GetDontPrint(PersistentObject* self) { return InfoFlag(self, kSelGetDontPrint); }
intptr_t K_SetDontPrint(PersistentObject* self, uint8_t v) { return SetInfoFlag(self, kSelSetDontPrint, v); }
// The object's own flag, as stored in the info record.
intptr_t K_GetCantDeleteFlag(PersistentObject* self) { return InfoFlag(self, kSelGetCantDelete); }
intptr_t K_SetCantDeleteFlag(PersistentObject* self, uint8_t v) {
    return SetInfoFlag(self, kSelSetCantDelete, v);
}
intptr_t K_GetCantModifyDataFlag(PersistentObject* self) { return InfoFlag(self, kSelGetCantModifyData); }
intptr_t K_GetCantModifyInfoFlag(PersistentObject* self) { return InfoFlag(self, kSelGetCantModifyInfo); }
// Either lock is enough for 1. The record is held once, so both flags are read from the same one.
intptr_t K_GetCantModifyFlag(PersistentObject* self) {
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() == nullptr) return 1;
    return Send<InfoFlagGetMethod>(hold.get(), kSelGetCantModifyInfo) != 0 ||
           Send<InfoFlagGetMethod>(hold.get(), kSelGetCantModifyData) != 0;
}
// Unlike the modify locks, this looks at the object's own flag only and does not climb to the
// owners.
intptr_t K_GetCantDelete(PersistentObject* self) { return InfoFlag(self, kSelGetCantDelete); }

// Sets both locks in one step. The record's answer tells whether anything changed, and only a lock
// that is newly set leads to a save of both parts; repeating it or unlocking saves nothing.
intptr_t K_SetCantModifyFlag(PersistentObject* self, uint8_t value) {
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() == nullptr) return 0;
    const bool changed = Send<InfoFlagSetMethod>(hold.get(), kSelSetCantModify, uint8_t(value != 0)) != 0;
    if (changed && value != 0)
        Send<SaveObjectMethod>(self, kSelSaveObject, uint16_t(kSaveDataPart | kSaveInfoPart));
    return 0;
}

// Locking and unlocking are not mirror images. Setting a lock saves the matching part, if the
// record reports a change. Clearing one first checks that it is set, so that clearing an open lock
// does not throw away the loaded records.
intptr_t SetLockBit(PersistentObject* self, uint8_t value, Selector getter, Selector setter,
                    uint16_t part) {
    // The holder matters here: ReleaseRecords may drop the object's own reference to the info
    // record, and the lock still has to be cleared in it afterwards.
    const Retained<> hold = HoldInfoRecord(self);
    if (hold.get() == nullptr) return 0;
    if (value != 0) {
        if (Send<InfoFlagSetMethod>(hold.get(), setter, uint8_t(1)) != 0)
            Send<SaveObjectMethod>(self, kSelSaveObject, part);
    } else if (Send<InfoFlagGetMethod>(hold.get(), getter) != 0) {
        // Records loaded while locked were never meant to be written: they
        // go before the lock does.
        Send<ReleaseRecordsMethod>(self, kSelReleaseRecords, uint8_t(0));
        Send<InfoFlagSetMethod>(hold.get(), setter, uint8_t(0));
    }
    return 0;
}
// Only the data part is saved when this lock is set; the next setter does the same with the info
// part.
intptr_t K_SetCantModifyDataFlag(PersistentObject* self, uint8_t value) {
    return SetLockBit(self, value, kSelGetCantModifyData, kSelSetCantModifyData, kSaveDataPart);
}
intptr_t K_SetCantModifyInfoFlag(PersistentObject* self, uint8_t value) {
    return SetLockBit(self, value, kSelGetCantModifyInfo, kSelSetCantModifyInfo, kSaveInfoPart);
}

// Answers how far away the lock is: 0 for none, 1 for the object's own, one more for each owner in
// between. If the owner's owner is locked, it answers 1, the owner 2 and this object 3.
intptr_t LockLevel(PersistentObject* self, Selector which) {
    // While a stack is being copied no lock counts, whatever the flags say.
    if (_GTN_ISCOPYINGSTACK()) return 0;
    {
        // The inner block ends the hold on this record before the owners are asked. A missing
        // record counts as locked.
        const Retained<> hold = HoldInfoRecord(self);
        if (hold.get() == nullptr || Send<InfoFlagGetMethod>(hold.get(), which) != 0) return 1;
    }
    // Without an owner the chain ends and the object is open.
    if (self->owner == nullptr) return 0;
    // A read-only stack's -1 reaches its objects unchanged.
    const intptr_t level = Send<LevelMethod>(self->owner, which);
    return level > 0 ? level + 1 : level;
}
// The same selector reads the flag from the info record and the level from the owner, so each step
// up is a send that an owner's class can answer in its own way.
intptr_t K_GetCantModifyData(PersistentObject* self) { return LockLevel(self, kSelGetCantModifyData); }
intptr_t K_GetCantModifyInfo(PersistentObject* self) { return LockLevel(self, kSelGetCantModifyInfo); }
// One number tells both kinds apart by its sign, and the info lock goes first. An info level of 2
// gives 2 whatever the data level; an info level of 0 with a data level of 2 gives -2; 0 means
// both are open.
intptr_t K_GetCantModify(PersistentObject* self) {
    const intptr_t info = Send<LevelMethod>(self, kSelGetCantModifyInfo);
    return info != 0 ? info : -Send<LevelMethod>(self, kSelGetCantModifyData);
}

// Without an info record the answer is 0, no value.
intptr_t K_GetUserProperty(PersistentObject* self, int16_t propertyId) {
    const Retained<> hold = HoldInfoRecord(self);
    return hold.get() != nullptr ? Send<InfoGetUserPropertyMethod>(hold.get(), kSelGetUserProperty, propertyId) : 0;
}
intptr_t K_GetUserPropertyNames(PersistentObject* self, ClassId classId, uint8_t separator) {
    const Retained<> hold = HoldInfoRecord(self);
    return hold.get() != nullptr ? Send<InfoGetUserPropertyNamesMethod>(hold.get(), kSelGetUserPropertyNames,
                                                                      classId, separator)
                                : 0;
}
// The class id goes along with the property id because the names behind the ids are looked up by
// class, as K_SetUserPropertyByName does.
intptr_t K_SetUserProperty(PersistentObject* self, int16_t propertyId, Handle value) {
    const Retained<> hold = HoldInfoRecord(self);
    return hold.get() != nullptr ? Send<InfoSetUserPropertyMethod>(hold.get(), kSelSetUserProperty,
                                                                 ClassOf(self)->classId, propertyId, value)
                                : 0;
}

// The stack comes back retained through the second argument. The caller releases it only when it
// has finished with the block record, which was obtained from that stack.
BlockRecord* StackRecordOfObject(ObjectHandle self, ObjectHandle* stackOut) {
    ObjectHandle stack = reinterpret_cast<ObjectHandle>(Send<ObjectGetterMethod>(self, kSelGetStackObject));
    *stackOut = stack;
    return StoreRecordOf(stack);
}

intptr_t K_GetUserPropertyByName(PersistentObject* self, const unsigned char* name) {
    ObjectHandle stack = nullptr;
    BlockRecord* record = StackRecordOfObject(self, &stack);
    // The answer -1 stands for no store record or an unknown name, and is thus distinct from the 0
    // that reading a property can give.
    intptr_t answer = -1;
    if (record != nullptr) {
        // The name is looked up under the object's class id. Reading adds no name to the table;
        // only the setter does that.
        const int16_t id = _GTN_NAMETABLEFINDBYNAME(record, ClassOf(self)->classId, name, nullptr, nullptr);
        if (id >= 0) answer = Send<GetUserPropertyMethod>(self, kSelGetUserProperty, id);
    }
    Release(stack);
    return answer;
}

intptr_t K_SetUserPropertyByName(PersistentObject* self, const unsigned char* name, Handle value) {
    ObjectHandle stack = nullptr;
    BlockRecord* record = StackRecordOfObject(self, &stack);
    intptr_t answer = -1;
    if (record != nullptr) {
        const ClassId classId = ClassOf(self)->classId;
        int16_t id = _GTN_NAMETABLEFINDBYNAME(record, classId, name, nullptr, nullptr);
        // A name not yet known is entered first, and its new id is used like a found one. If that
        // fails too, the id stays negative, nothing is set and the answer is -1.
        if (id < 0) id = _GTN_NAMETABLEADD(record, classId, 0, name, nullptr);
        if (id >= 0) {
            Send<SetUserPropertyMethod>(self, kSelSetUserProperty, id, value);
            // On success the answer is the property id, not what setting the value answered.
            answer = id;
        }
    }
    Release(stack);
    return answer;
}

// ---- Sub-objects, copying, deleting ----------------------------------------

intptr_t K_GetSubObject(PersistentObject* self, const ObjectDescriptorLevel* level) {
    // The kind tells how to read the level's value: 0 as an id, 1 as a number, 2 as the address of
    // a counted name. Each kind has its own operation, which the base answers with null and a
    // subclass replaces.
    switch (level->kind) {
    case 0:
        return Send<SubObjectByIdMethod>(self, kSelGetSubObjectByID, level->classRecord, level->second,
                                         uint32_t(level->value));
    case 1:
        return Send<SubObjectByNumberMethod>(self, kSelGetSubObjectByNumber, level->classRecord,
                                             level->second, int32_t(level->value));
    case 2:
        return Send<SubObjectByNameMethod>(self, kSelGetSubObjectByName, level->classRecord, level->second,
                                           reinterpret_cast<const unsigned char*>(level->value));
    // An unknown kind finds nothing, so the value is never read in a wrong sense.
    default:
        return 0;
    }
}

intptr_t K_Duplicate(PersistentObject* self, int32_t position) {
    // The copy takes the way through the stored form: the object is saved to a handle and its
    // owner makes a new sub-object from that. The base version of the save answers 0, and then
    // there is no copy.
    Handle data = reinterpret_cast<Handle>(Send<SaveToHandleMethod>(self, kSelSaveObjectToHandle));
    if (data == nullptr) return 0;
    intptr_t copy = 0;
    // Only an owner can take in the new object, so an object without one answers 0.
    if (self->owner != nullptr)
        copy = Send<CreateFromHandleMethod>(self->owner, kSelCreateSubObjectFromHandle, data, position,
                                            int32_t(-1), int32_t(-1));
    // The handle is freed whether or not a copy was made, so creating the sub-object must not keep
    // it.
    FreeHandle(data);
    return copy;
}

// The base announces the deletion and agrees with 1; it removes nothing itself.
intptr_t K_Delete(PersistentObject* self) {
    Send<NotifyEventMethod>(self, kSelNotifyEvent, kSelDelete);
    return 1;
}

intptr_t K_GetObjectWord(PersistentObject* self) { return self->objectWord; }
// Only the field changes: no save and no announcement follow.
intptr_t K_SetObjectWord(PersistentObject* self, uint16_t word) {
    self->objectWord = word;
    return 0;
}

// ---- Views ------------------------------------------------------------------

// The n-th dependent that is a view, counting the inline slots first.
ObjectHandle NthView(PersistentObject* self, int32_t n, bool activeOnly) {
    // Without a registered view class no dependent can be a view, and the answer is null.
    ClassRecord* viewClass = _GTN_GETCLASSPTR(kClassIdView);
    if (viewClass == nullptr) return nullptr;
    // The count goes down only for dependents that pass both tests, so other dependents and
    // skipped inactive views take no number. With n = 1 the first view lowers it to 0 and is
    // passed over, and the second is taken.
    auto consider = [&](ObjectHandle d) -> bool {
        if (d == nullptr || !_GTN_ISCLASS(d, viewClass)) return false;
        if (activeOnly && Send<intptr_t()>(d, SelectorOf("GetActive")) == 0) return false;
        return n-- == 0;
    };
    // The inline slots are taken to be filled from the front, so the first empty one ends this
    // part of the search.
    for (ObjectHandle d : self->header.dependents) {
        if (d == nullptr) break;
        if (consider(d)) {
            Retain(d);
            return d;
        }
    }
    // The overflow list continues the same count. An empty entry here is merely passed over. The
    // view found is retained, and the caller must release it.
    for (int16_t i = 0; i < self->header.overflowCount; ++i) {
        ObjectHandle d = self->header.overflowDependents[i];
        if (consider(d)) {
            Retain(d);
            return d;
        }
    }
    return nullptr;
}
// A negative number is turned away first: the count would only move further from 0 and no view
// could match.
intptr_t K_GetNthView(PersistentObject* self, int32_t n) {
    return reinterpret_cast<intptr_t>(n < 0 ? nullptr : NthView(self, n, false));
}
// The first view in dependent order, or the first active one.
intptr_t K_GetAView(PersistentObject* self, uint8_t activeOnly) {
    return reinterpret_cast<intptr_t>(NthView(self, 0, activeOnly != 0));
}

// ---- Overrides ----------------------------------------------------------------

intptr_t K_Init(PersistentObject* self) {
    // The pointer is set by K_InitClass, so the class must be initialised before its first object.
    // The fields are cleared afterwards, since the setters release whatever they find in them.
    CallMethod<OperationMethod>(g_objectInit, self);
    self->objectWord = 0;
    self->storeRecord = nullptr;
    self->scriptObject = nullptr;
    self->infoRecord = nullptr;
    self->owner = nullptr;
    self->objectId = 0;
    return 0;
}

intptr_t K_Free(PersistentObject* self) {
    // The references are moved to locals and the fields cleared before anything is released, so
    // code that runs during a release and looks at this object finds no reference on its way out.
    ObjectHandle info = self->infoRecord;
    ObjectHandle script = self->scriptObject;
    ObjectHandle owner = self->owner;
    self->infoRecord = self->scriptObject = self->owner = nullptr;
    // The info record may outlive this object, and must not go on sending its changes to it.
    if (info != nullptr) Send<DependentMethod>(info, kSelRemoveDependent, self);
    Release(info);
    Release(script);
    Release(owner);
    // The superclass comes last, when this class has nothing left to do with the object.
    return SendSuper<OperationMethod>(PersistentObjectClass, self, kSelFree);
}

// Objects whose mark is already set are not entered again. This keeps the walk finite where
// objects refer to each other, and spares a shared owner a second visit.
intptr_t K_MarkReferences(PersistentObject* self) {
    SendSuper<OperationMethod>(PersistentObjectClass, self, kSelMarkReferences);
    for (ObjectHandle o : {self->scriptObject, self->infoRecord, self->owner})
        if (o != nullptr && static_cast<ObjectHeader*>(o)->mark == 0)
            Send<OperationMethod>(o, kSelMarkReferences);
    return 0;
}

intptr_t K_Update(PersistentObject* self, ObjectHandle, Selector selector, intptr_t value) {
    // Changes of user properties stop here; other selectors go on to the object's dependents.
    if (selector == kSelSetUserProperty) return 0;
    // A held change outlives the rectangle it pointed to.
    if (selector == kSelSetRectangle && self->header.batchDepth != 0) value = 0;
    // The change goes on under the object's own name with its selector kept, so dependents need to
    // watch the object only, not its info record.
    Send<ChangedMethod>(self, kSelChanged, selector, value);
    return 0;
}

// ---- Class operations ---------------------------------------------------------

PersistentClassData* CD(ClassRecord* cls) { return PersistentClassDataOf(cls); }

intptr_t C_GetClassFlags(ClassRecord* cls) { return CD(cls)->parts.classFlags; }
// Only the low 16 bits are kept: 0x10003 is stored as 0x0003. All the flags are replaced, so a
// caller changing one bit has to read the others first.
intptr_t C_SetClassFlags(ClassRecord* cls, uint32_t flags) {
    CD(cls)->parts.classFlags = uint16_t(flags);
    return 0;
}
// This and the four that follow each reduce one flag bit to 0 or 1.
intptr_t C_SendsNew(ClassRecord* cls) { return (CD(cls)->parts.classFlags & kSendsNewMessage) != 0; }
intptr_t C_SendsDelete(ClassRecord* cls) { return (CD(cls)->parts.classFlags & kSendsDeleteMessage) != 0; }
intptr_t C_SendsOpen(ClassRecord* cls) { return (CD(cls)->parts.classFlags & kSendsOpenMessage) != 0; }
intptr_t C_SendsClose(ClassRecord* cls) { return (CD(cls)->parts.classFlags & kSendsCloseMessage) != 0; }
intptr_t C_NeedsDefaultName(ClassRecord* cls) { return (CD(cls)->parts.classFlags & kNeedsDefaultName) != 0; }
// The test is reversed, since the bit forbids a script.
intptr_t C_MayHaveScript(ClassRecord* cls) { return (CD(cls)->parts.classFlags & kMayNotHaveScript) == 0; }
// The class getters answer the pointer as stored, null when the class has none.
intptr_t C_GetInfoClass(ClassRecord* cls) { return reinterpret_cast<intptr_t>(CD(cls)->parts.infoClass); }
intptr_t C_GetPartDataClass(ClassRecord* cls) { return reinterpret_cast<intptr_t>(CD(cls)->parts.partDataClass); }
// Changes this class only. A subclass registered earlier has its own copy of the data and keeps
// the former value.
intptr_t C_SetPartDataClass(ClassRecord* cls, ClassRecord* c) {
    CD(cls)->parts.partDataClass = c;
    return 0;
}
intptr_t C_GetAddDataClass(ClassRecord* cls) { return reinterpret_cast<intptr_t>(CD(cls)->parts.addDataClass); }
intptr_t C_SetAddDataClass(ClassRecord* cls, ClassRecord* c) {
    CD(cls)->parts.addDataClass = c;
    return 0;
}
// Answers what the class data hold, not a copy of it.
intptr_t C_GetDefScript(ClassRecord* cls) { return reinterpret_cast<intptr_t>(CD(cls)->defaultScript); }
intptr_t C_GetDefScriptCaret(ClassRecord* cls) { return CD(cls)->defaultScriptCaret; }
intptr_t C_GetClassValue(ClassRecord* cls) { return CD(cls)->classValue; }

// A null name becomes the empty string, so the buffer is valid in either case and K_GetDefaultName
// can test its length byte.
intptr_t CopyName(const unsigned char* name, unsigned char* buffer) {
    if (name != nullptr) CopyPString(name, buffer);
    else buffer[0] = 0;
    return 0;
}
intptr_t C_GetClassName(ClassRecord* cls, unsigned char* b) { return CopyName(CD(cls)->className, b); }
intptr_t C_GetClassDisplayName(ClassRecord* cls, unsigned char* b) { return CopyName(CD(cls)->displayName, b); }
// A class that sets no message name is known in messages by its class name.
intptr_t C_GetMessageName(ClassRecord* cls, unsigned char* b) {
    return CopyName(CD(cls)->messageName != nullptr ? CD(cls)->messageName : CD(cls)->className, b);
}

intptr_t C_GetClassScriptObject(ClassRecord* cls) {
    if (!C_MayHaveScript(cls)) return 0;
    PersistentClassData* data = CD(cls);
    // Made at the first request and then kept. A script inherited with the class data is used as
    // it is, with no second one made for the subclass.
    if (data->classScript == nullptr && data->parts.scriptClass != nullptr)
    {
        // The reference from the creation belongs to the class data; noting the class as owner
        // lets it alone release the script later.
        data->classScript = NewObject(data->parts.scriptClass);
        data->classScriptOwner = cls;
    }
    // A further reference for the caller, who must release it.
    Retain(data->classScript);
    return reinterpret_cast<intptr_t>(data->classScript);
}
intptr_t C_SetClassScriptObject(ClassRecord* cls, ObjectHandle script) {
    PersistentClassData* data = CD(cls);
    if (script == data->classScript || !C_MayHaveScript(cls)) return 0;
    Retain(script);
    // A script inherited from a superclass is still referred to there, and its reference is not
    // this class's to release. From here on the new script belongs to this class.
    if (data->classScriptOwner == cls) Release(data->classScript);
    data->classScript = script;
    data->classScriptOwner = cls;
    return 0;
}
intptr_t C_GetClassScript(ClassRecord* cls, uint8_t flag) {
    // Unlike K_GetScript, a read makes the class's script object when none exists yet.
    ObjectHandle script = reinterpret_cast<ObjectHandle>(C_GetClassScriptObject(cls));
    if (script == nullptr) return 0;
    const intptr_t text = Send<GetScriptMethod>(script, kSelGetScript, flag);
    Release(script);
    return text;
}
intptr_t C_SetClassScript(ClassRecord* cls, Handle text) {
    // The script object is asked for even when the text is null, and the null is passed on to it.
    ObjectHandle script = reinterpret_cast<ObjectHandle>(C_GetClassScriptObject(cls));
    if (script == nullptr) return 0;
    const intptr_t answer = Send<SetScriptMethod>(script, kSelSetScript, text);
    Release(script);
    return answer;
}

intptr_t K_InitClass(ClassRecord* cls) {
    // The class data begin empty, so any values copied from elsewhere are dropped before the
    // standard ones are entered.
    PersistentClassData* data = CD(cls);
    *data = PersistentClassData{};
    // The three classes are looked up by id and so should be registered by now; without an info or
    // script class the getters above have nothing to create.
    data->parts.infoClass = _GTN_GETCLASSPTR(kClassIdInfoRecord);
    data->parts.scriptClass = _GTN_GETCLASSPTR(kClassIdScriptObject);
    data->parts.chunkClass = _GTN_GETCLASSPTR(kClassIdChunk);
    g_objectInit = LookupMethod(_CTN_OBJECT, kSelInit);

    InitCommonPropertyTokens();
    const unsigned char* words[kStandardPropertyCount];
    for (int i = 0; i < kStandardPropertyCount; ++i) words[i] = kStandardWords[i];
    // The ids are kept twice: in the class data, and in the file's own arrays for the lookup
    // functions. This has to come before the own property list is built from them.
    InternPropertyNames(words, data->standardIds, kStandardPropertyCount, kObjectPropertyKind);
    for (int i = 0; i < kStandardPropertyCount; ++i) g_standardIds[i] = int16_t(data->standardIds[i]);
    for (int i = 0; i < kClassPropertyWordCount; ++i) {
        g_classWordIds[i] = InternClassPropertyName(kClassWords[i]);
        data->classPropertyWords[i] = uint16_t(g_classWordIds[i]);
    }
    // Interned as a modifier word, not as a property name, and kept in both places like the ids
    // above.
    g_allModifier = InternModifierWord("all"_counted);
    data->allModifier = uint16_t(g_allModifier);

    // The list holds one 16-bit id per standard property, in kOwnOrder's sequence and not in that
    // of the words. Without memory it stays null and the class starts up all the same.
    data->ownPropertyIds = AllocHandle(kStandardPropertyCount * sizeof(uint16_t));
    data->ownPropertyIdsOwner = cls;
    if (data->ownPropertyIds != nullptr) {
        auto* ids = static_cast<uint16_t*>(HandleData(data->ownPropertyIds));
        for (int i = 0; i < kStandardPropertyCount; ++i) ids[i] = uint16_t(g_standardIds[kOwnOrder[i]]);
    }
    ResetClassPropertyIdsOnce();
    return 0;
}

intptr_t K_ExitClass(ClassRecord* cls) {
    PersistentClassData* data = CD(cls);
    // Class data are copied into subclasses at registration: a handle or a
    // script is freed by the class that made it.
    if (data->ownPropertyIds != nullptr && data->ownPropertyIdsOwner == cls)
        FreeHandle(data->ownPropertyIds);
    // The pointer is cleared even when another class made the handle, so this class's data no
    // longer refer to it.
    data->ownPropertyIds = nullptr;
    if (data->classScript != nullptr && data->classScriptOwner == cls) Release(data->classScript);
    data->classScript = nullptr;
    // The tokens are shared by all the classes, so only the exit of the base class itself frees
    // them.
    if (cls == PersistentObjectClass) FreeCommonPropertyTokens();
    return SendSuper<ClassOperationMethod>(PersistentObjectClass, cls, kSelExitClass);
}

// Puts the selector first, so that the tables read as selector and function; it is undefined again
// after them.
#define B(sel, fn) Bind<fn>(sel)

// Rows with a K_Zero function are those the base leaves to subclasses. Instance operations come
// first; those from EditClassScript on are sent to a class record.
const MethodBinding kNewOperations[] = {
    B(kSelCreateSubObject, &K_Zero4),
    B(kSelCreateSubObjectFromHandle, &K_Zero4),
    B(kSelDelete, &K_Delete),
    B(kSelDuplicate, &K_Duplicate),
    B(kSelEditInfo, &K_Zero),
    B(kSelEditScript, &K_Zero),
    B(kSelGetAView, &K_GetAView),
    B(kSelGetCantDelete, &K_GetCantDelete),
    B(kSelGetCantDeleteFlag, &K_GetCantDeleteFlag),
    B(kSelGetCantModify, &K_GetCantModify),
    B(kSelGetCantModifyData, &K_GetCantModifyData),
    B(kSelGetCantModifyInfo, &K_GetCantModifyInfo),
    B(kSelGetCantModifyFlag, &K_GetCantModifyFlag),
    B(kSelGetCantModifyDataFlag, &K_GetCantModifyDataFlag),
    B(kSelGetCantModifyInfoFlag, &K_GetCantModifyInfoFlag),
    B(kSelGetDefaultName, &K_GetDefaultName),
    B(kSelGetDontPrint, &K_GetDontPrint),
    B(kSelGetParentObject, &K_GetMasterObject),
    B(kSelGetHelpText, &K_GetHelpText),
    B(kSelGetID, &K_GetID),
    B(kSelGetInfoObject, &K_GetInfoObject),
    B(kSelGetLabel, &K_GetLabel),
    B(kSelGetDisplayName, &K_GetDisplayName),
    B(kSelGetLocation, &K_GetLocation),
    B(kSelGetMasterObject, &K_GetMasterObject),
    B(kSelGetName, &K_Zero1),
    B(kSelGetNthView, &K_GetNthView),
    B(kSelGetNumber, &K_Zero1),
    B(kSelGetObjectWord, &K_GetObjectWord),
    B(kSelGetLongName, &K_GetLongName),
    B(kSelGetPropertyById, &PersistentGetPropertyById),
    B(kSelGetRectangle, &K_GetRectangle),
    B(kSelGetScript, &K_GetScript),
    B(kSelGetScriptObject, &K_GetScriptObject),
    B(kSelGetStackObject, &K_GetStackObject),
    B(kSelGetSubObject, &K_GetSubObject),
    B(kSelGetCardByOrdinal, &K_Zero3),
    B(kSelGetSubObjectByID, &K_Zero3),
    B(kSelGetSubObjectByNumber, &K_Zero3),
    B(kSelGetSubObjectByName, &K_Zero3),
    B(kSelGetSubObjectCount, &K_Zero1),
    B(kSelGetSubObjectList, &K_Zero5),
    B(kSelGetUserPropertyNames, &K_GetUserPropertyNames),
    B(kSelGetUserProperty, &K_GetUserProperty),
    B(kSelGetUserPropertyByName, &K_GetUserPropertyByName),
    B(kSelGetVisible, &K_GetVisible),
    B(kSelInfoDialogMessage, &K_Zero3),
    B(kSelHasAddData, &K_HasAddData),
    B(kSelHasPartData, &K_HasPartData),
    B(kSelNotifyEvent, &PersistentNotifyEvent),
    B(kSelReleaseRecords, &K_Zero1),
    B(kSelSaveObject, &K_Zero1),
    B(kSelSaveObjectToHandle, &K_Zero),
    B(kSelSetCantDeleteFlag, &K_SetCantDeleteFlag),
    B(kSelSetCantModifyFlag, &K_SetCantModifyFlag),
    B(kSelSetCantModifyDataFlag, &K_SetCantModifyDataFlag),
    B(kSelSetCantModifyInfoFlag, &K_SetCantModifyInfoFlag),
    B(kSelSetDontPrint, &K_SetDontPrint),
    B(kSelSetHelpText, &K_SetHelpText),
    B(kSelSetID, &K_Zero1),
    B(kSelSetInfoObject, &K_SetInfoObject),
    B(kSelSetLabel, &K_SetLabel),
    B(kSelSetLocation, &K_SetLocation),
    B(kSelSetMasterObject, &K_SetMasterObject),
    B(kSelSetName, &K_Zero1),
    B(kSelSetDefaultName, &K_SetDefaultName),
    B(kSelSetNumber, &K_Zero2),
    B(kSelSetObjectWord, &K_SetObjectWord),
    B(kSelSetPropertyById, &PersistentSetPropertyById),
    B(kSelSetRectangle, &K_SetRectangle),
    B(kSelSetScript, &K_SetScript),
    B(kSelSetScriptObject, &K_SetScriptObject),
    B(kSelSetUserProperty, &K_SetUserProperty),
    B(kSelSetUserPropertyByName, &K_SetUserPropertyByName),
    B(kSelSetVisible, &K_SetVisible),
    B(kSelCompare, &K_Compare),
    B(kSelEditClassScript, &K_Zero),
    B(kSelGetAddDataClass, &C_GetAddDataClass),
    B(kSelGetClassScript, &C_GetClassScript),
    B(kSelGetClassScriptObject, &C_GetClassScriptObject),
    B(kSelGetDefScript, &C_GetDefScript),
    B(kSelGetDefScriptCaret, &C_GetDefScriptCaret),
    B(kSelSendsCloseMessage, &C_SendsClose),
    B(kSelNeedsDefaultName, &C_NeedsDefaultName),
    B(kSelSendsDeleteMessage, &C_SendsDelete),
    B(kSelSendsOpenMessage, &C_SendsOpen),
    B(kSelSendsNewMessage, &C_SendsNew),
    B(kSelGetInfoClass, &C_GetInfoClass),
    B(kSelGetClassDisplayName, &C_GetClassDisplayName),
    B(kSelGetClassFlags, &C_GetClassFlags),
    B(kSelGetClassName, &C_GetClassName),
    B(kSelGetClassProperty, &PersistentGetClassProperty),
    B(kSelGetMessageName, &C_GetMessageName),
    B(kSelGetClassPropertyIds, &PersistentGetClassPropertyIds),
    B(kSelGetClassValue, &C_GetClassValue),
    B(kSelGetPartDataClass, &C_GetPartDataClass),
    B(kSelMayHaveScript, &C_MayHaveScript),
    B(kSelSetAddDataClass, &C_SetAddDataClass),
    B(kSelSetClassScript, &C_SetClassScript),
    B(kSelSetClassScriptObject, &C_SetClassScriptObject),
    B(kSelSetClassFlags, &C_SetClassFlags),
    B(kSelSetClassProperty, &PersistentSetClassProperty),
    B(kSelSetPartDataClass, &C_SetPartDataClass),
};
// Stops the build when a row is lost or added by mistake; a deliberate change has to adjust the
// number too.
static_assert(std::size(kNewOperations) == 103);

// Validate is answered with 0 and does not reach the superclass.
const MethodBinding kOverrides[] = {
    B(kSelFree, &K_Free),
    B(kSelInit, &K_Init),
    B(kSelMarkReferences, &K_MarkReferences),
    B(kSelUpdate, &K_Update),
    B(kSelValidate, &K_Zero),
    B(kSelInitClass, &K_InitClass),
    B(kSelExitClass, &K_ExitClass),
};

#undef B

}  // namespace

// Class initialisation is given here as well as bound in the overrides above.
const ClassRegistration kPersistentObjectRegistration = {
    &PersistentObjectClass, kPersistentClassDataSize, sizeof(PersistentObject),
    kNewOperations, kOverrides, &K_InitClass, nullptr,
};

// Replaces the class's own property list with a copy of the given ids, so the caller keeps its
// array.
void SetOwnPropertyIds(ClassRecord* classRecord, const uint16_t* ids, uint32_t count) {
    PersistentClassData* data = PersistentClassDataOf(classRecord);
    // Only a list made for this class is freed. One inherited with the class data is still in use
    // by the class that made it and is merely let go of here.
    if (data->ownPropertyIds != nullptr && data->ownPropertyIdsOwner == classRecord)
        FreeHandle(data->ownPropertyIds);
    data->ownPropertyIds = AllocHandle(count * sizeof(uint16_t));
    // Noting the owner lets K_ExitClass free this list later.
    data->ownPropertyIdsOwner = classRecord;
    // Without memory the class is left with no list. With a count of 0 the ids are not read, so
    // they may then be null.
    if (data->ownPropertyIds != nullptr && count != 0)
        std::memcpy(HandleData(data->ownPropertyIds), ids, count * sizeof(uint16_t));
}
