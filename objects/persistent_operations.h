// PersistentObject (KEVA): class data, operations and signatures. The
// instance layout is stackdb/contracts/persistent_object.h; the first class variables
// (those the stack database reads) are PersistentClassVariables of
// stackdb/contracts/stored_object_layout.h.
//
// Subclasses: the instance struct begins with PersistentObject, the class
// data with PersistentClassData; InitClass sets names, flags and class code
// (SetPersistentClassNames). Property requests: objects/property_access.h.
#pragma once
#include <cstdint>

#include "stackdb/contracts/info_record.h"
#include "stackdb/contracts/persistent_object.h"
#include "objects/property_errors.h"
#include "stackdb/contracts/stored_object_layout.h"
#include "platform/util/handles.h"
#include "runtime/call.h"
#include "stackdb/object_store.h"

struct ChunkList;
struct ClassRegistration;

extern ClassRecord* PersistentObjectClass;
extern const ClassRegistration kPersistentObjectRegistration;

// Class flags.
inline constexpr uint16_t kSendsNewMessage = 0x0001;
inline constexpr uint16_t kSendsDeleteMessage = 0x0002;
inline constexpr uint16_t kSendsOpenMessage = 0x0004;
inline constexpr uint16_t kSendsCloseMessage = 0x0008;
inline constexpr uint16_t kMayNotHaveScript = 0x0010;
inline constexpr uint16_t kNeedsDefaultName = 0x0040;
inline constexpr uint16_t kNoHiliteProperties = 0x0100;

// SaveObject's part flags.
inline constexpr uint16_t kSaveDataPart = 8;
inline constexpr uint16_t kSaveInfoPart = 16;

// The standard properties, in their interning order.
enum StandardProperty : int {
    kStdCantDelete, kStdCantModify, kStdCantModifyData, kStdCantModifyInfo, kStdClassName,
    kStdDataModifyable, kStdInfoModifyable, kStdDeleteable, kStdDontPrint, kStdScript,
    kStdUserPropertiesInUse, kStandardPropertyCount
};
enum ClassPropertyWord : int {
    kClsProperties, kClsUserProperties, kClsWidth, kClsHeight, kClsScript, kClsId,
    kClassPropertyWordCount
};

struct PersistentClassData {
    PersistentClassVariables parts;  // flags, record classes, chunk class
    uint16_t defaultScriptCaret;
    const char* defaultScript;       // zero-terminated, or null
    ObjectHandle classScript;        // made on demand
    int32_t classValue;
    int32_t classCode;               // from 1000 up
    const unsigned char* className;  // counted, or null
    const unsigned char* abbreviation;
    const unsigned char* messageName;   // null: the class name
    const unsigned char* displayName;
    uint16_t standardIds[kStandardPropertyCount];
    uint16_t classPropertyWords[kClassPropertyWordCount];
    uint16_t allModifier;
    Handle ownPropertyIds;           // u16 ids this class adds
    // The classes that made the handle and the class script: class data are
    // copied into subclasses, and only the maker frees.
    ClassRecord* ownPropertyIdsOwner;
    ClassRecord* classScriptOwner;
};
inline constexpr uint16_t kPersistentClassDataSize =
    uint16_t(kClassVariablesOffset + sizeof(PersistentClassData));

inline PersistentClassData* PersistentClassDataOf(ClassRecord* classRecord) {
    return static_cast<PersistentClassData*>(ClassVariables(classRecord));
}
// Gives a subclass its own list of added property ids (copied).
void SetOwnPropertyIds(ClassRecord* classRecord, const uint16_t* ids, uint32_t count);
void SetPersistentClassNames(ClassRecord* classRecord, const unsigned char* className,
                             const unsigned char* abbreviation, const unsigned char* messageName,
                             const unsigned char* displayName);
// The interned id of a standard property / class-property word / "all".
int16_t StandardPropertyId(StandardProperty which);
int16_t ClassPropertyWordId(ClassPropertyWord which);
int16_t AllModifierId();

// The getter (or setter) of a standard property id; 0 when the id is not one
// or has no setter.
Selector StandardPropertySelector(int16_t propertyId, bool setter);
// The names of the ids, in list order, separated by the character and not
// terminated: a new text handle (null when short of memory).
Handle PropertyIdsToText(Handle ids, uint8_t separator);

// One level of an object descriptor: GetSubObject resolves it.
struct ObjectDescriptorLevel {
    ClassRecord* classRecord;
    intptr_t second;
    int16_t kind;     // 0 by id, 1 by number, 2 by name
    intptr_t value;   // id, number, or address of the counted name
};

// Operations, in method-table order (those defined by the info record and the
// object store keep their kSel* there).
inline constexpr Selector kSelCreateSubObjectFromHandle = SelectorOf("CreateSubObjectFromHandle");
inline constexpr Selector kSelDuplicate = SelectorOf("Duplicate");
inline constexpr Selector kSelEditInfo = SelectorOf("EditInfo");
inline constexpr Selector kSelEditScript = SelectorOf("EditScript");
inline constexpr Selector kSelGetAView = SelectorOf("GetAView");
inline constexpr Selector kSelGetCantDeleteFlag = SelectorOf("GetCantDeleteFlag");
inline constexpr Selector kSelGetCantModify = SelectorOf("GetCantModify");
inline constexpr Selector kSelGetCantModifyFlag = SelectorOf("GetCantModifyFlag");
inline constexpr Selector kSelGetCantModifyDataFlag = SelectorOf("GetCantModifyDataFlag");
inline constexpr Selector kSelGetCantModifyInfoFlag = SelectorOf("GetCantModifyInfoFlag");
inline constexpr Selector kSelGetParentObject = SelectorOf("GetParentObject");
inline constexpr Selector kSelGetID = SelectorOf("GetID");
inline constexpr Selector kSelGetDisplayName = SelectorOf("GetDisplayName");
inline constexpr Selector kSelGetNthView = SelectorOf("GetNthView");
inline constexpr Selector kSelGetNumber = SelectorOf("GetNumber");
inline constexpr Selector kSelGetObjectWord = SelectorOf("GetObjectWord");
inline constexpr Selector kSelGetLongName = SelectorOf("GetLongName");
inline constexpr Selector kSelGetPropertyById = SelectorOf("GetPropertyById");
inline constexpr Selector kSelGetScript = SelectorOf("GetScript");
inline constexpr Selector kSelGetStackObject = SelectorOf("GetStackObject");
inline constexpr Selector kSelGetSubObject = SelectorOf("GetSubObject");
inline constexpr Selector kSelGetCardByOrdinal = SelectorOf("GetCardByOrdinal");
inline constexpr Selector kSelGetSubObjectByID = SelectorOf("GetSubObjectByID");
inline constexpr Selector kSelGetSubObjectByNumber = SelectorOf("GetSubObjectByNumber");
inline constexpr Selector kSelGetSubObjectByName = SelectorOf("GetSubObjectByName");
inline constexpr Selector kSelGetSubObjectCount = SelectorOf("GetSubObjectCount");
inline constexpr Selector kSelGetSubObjectList = SelectorOf("GetSubObjectList");
inline constexpr Selector kSelGetUserPropertyByName = SelectorOf("GetUserPropertyByName");
inline constexpr Selector kSelInfoDialogMessage = SelectorOf("InfoDialogMessage");
inline constexpr Selector kSelNotifyEvent = SelectorOf("NotifyEvent");
inline constexpr Selector kSelReleaseRecords = SelectorOf("ReleaseRecords");
inline constexpr Selector kSelSaveObjectToHandle = SelectorOf("SaveObjectToHandle");
inline constexpr Selector kSelSetCantDeleteFlag = SelectorOf("SetCantDeleteFlag");
inline constexpr Selector kSelSetCantModifyFlag = SelectorOf("SetCantModifyFlag");
inline constexpr Selector kSelSetCantModifyDataFlag = SelectorOf("SetCantModifyDataFlag");
inline constexpr Selector kSelSetCantModifyInfoFlag = SelectorOf("SetCantModifyInfoFlag");
inline constexpr Selector kSelSetID = SelectorOf("SetID");
inline constexpr Selector kSelSetObjectWord = SelectorOf("SetObjectWord");
inline constexpr Selector kSelSetPropertyById = SelectorOf("SetPropertyById");
inline constexpr Selector kSelSetUserPropertyByName = SelectorOf("SetUserPropertyByName");
inline constexpr Selector kSelEditClassScript = SelectorOf("EditClassScript");
inline constexpr Selector kSelGetAddDataClass = SelectorOf("GetAddDataClass");
inline constexpr Selector kSelGetClassScript = SelectorOf("GetClassScript");
inline constexpr Selector kSelGetClassScriptObject = SelectorOf("GetClassScriptObject");
inline constexpr Selector kSelGetDefScript = SelectorOf("GetDefScript");
inline constexpr Selector kSelGetDefScriptCaret = SelectorOf("GetDefScriptCaret");
inline constexpr Selector kSelSendsCloseMessage = SelectorOf("SendsCloseMessage");
inline constexpr Selector kSelNeedsDefaultName = SelectorOf("NeedsDefaultName");
inline constexpr Selector kSelSendsDeleteMessage = SelectorOf("SendsDeleteMessage");
inline constexpr Selector kSelSendsOpenMessage = SelectorOf("SendsOpenMessage");
inline constexpr Selector kSelSendsNewMessage = SelectorOf("SendsNewMessage");
inline constexpr Selector kSelGetInfoClass = SelectorOf("GetInfoClass");
inline constexpr Selector kSelGetClassDisplayName = SelectorOf("GetClassDisplayName");
inline constexpr Selector kSelGetClassFlags = SelectorOf("GetClassFlags");
inline constexpr Selector kSelGetClassName = SelectorOf("GetClassName");
inline constexpr Selector kSelGetClassProperty = SelectorOf("GetClassProperty");
inline constexpr Selector kSelGetMessageName = SelectorOf("GetMessageName");
inline constexpr Selector kSelGetClassPropertyIds = SelectorOf("GetClassPropertyIds");
inline constexpr Selector kSelGetClassValue = SelectorOf("GetClassValue");
inline constexpr Selector kSelGetPartDataClass = SelectorOf("GetPartDataClass");
inline constexpr Selector kSelMayHaveScript = SelectorOf("MayHaveScript");
inline constexpr Selector kSelSetAddDataClass = SelectorOf("SetAddDataClass");
inline constexpr Selector kSelSetClassScript = SelectorOf("SetClassScript");
inline constexpr Selector kSelSetClassScriptObject = SelectorOf("SetClassScriptObject");
inline constexpr Selector kSelSetClassFlags = SelectorOf("SetClassFlags");
inline constexpr Selector kSelSetClassProperty = SelectorOf("SetClassProperty");
inline constexpr Selector kSelSetPartDataClass = SelectorOf("SetPartDataClass");

// Signatures after the receiver (objects answer retained; booleans 0 or 1).
using SubObjectByIdMethod = intptr_t(ClassRecord* classRecord, intptr_t ownerFilter, uint32_t id);
using SubObjectByNumberMethod = intptr_t(ClassRecord* classRecord, intptr_t ownerFilter, int32_t number);
using SubObjectByNameMethod = intptr_t(ClassRecord* classRecord, intptr_t ownerFilter,
                                       const unsigned char* name);
using SubObjectCountMethod = intptr_t(ClassRecord* classRecord);
using SubObjectListMethod = intptr_t(ClassRecord* classRecord, intptr_t ownerFilter, uint32_t* count,
                                     uint16_t partMask, uint8_t* callerOwns);
using CreateSubObjectMethod = intptr_t(ClassRecord* classRecord, intptr_t ownerFilter,
                                       const unsigned char* name, int32_t position);
using CreateFromHandleMethod = intptr_t(Handle data, intptr_t position, int32_t a, int32_t b);
using GetSubObjectMethod = intptr_t(const ObjectDescriptorLevel* level);
using DuplicateMethod = intptr_t(int32_t position);
using SaveToHandleMethod = intptr_t();                       // a new handle, or 0
using GetNumberMethod = intptr_t(uint8_t flag);
using SetNumberMethod = intptr_t(int32_t number, uint8_t flag);
using SetIdMethod = intptr_t(uint32_t id);
using GetTextMethod = intptr_t(unsigned char* buffer);       // GetName, GetLabel, GetDisplayName
using SetTextMethod = intptr_t(const unsigned char* text);   // SetName, SetLabel, SetHelpText
using GetLongNameMethod = intptr_t(uint8_t longFlag, int16_t form, unsigned char* buffer);
using PropertyByIdMethod = intptr_t(int32_t request, ChunkList* chunk);   // 0 or an error number
using ClassPropertyMethod = intptr_t(int32_t request, ChunkList* chunk);  // sent to the class
using ClassPropertyIdsMethod = intptr_t(uint8_t ownOnly);                 // a new handle
using GetScriptMethod = intptr_t(uint8_t flag);              // a text handle, or 0
using SetScriptMethod = intptr_t(Handle text);
using GetUserPropertyMethod = intptr_t(int16_t propertyId);  // a new handle, or 0
using SetUserPropertyMethod = intptr_t(int16_t propertyId, Handle value);
using GetUserPropertyNamesMethod = intptr_t(ClassId classId, uint8_t separator);
using UserPropertyByNameMethod = intptr_t(const unsigned char* name);
using SetUserPropertyByNameMethod = intptr_t(const unsigned char* name, Handle value);
using NthViewMethod = intptr_t(int32_t n);
using AViewMethod = intptr_t(uint8_t activeOnly);
using NotifyEventMethod = intptr_t(Selector event);
using ReleaseRecordsMethod = intptr_t(uint8_t all);
using ObjectWordMethod = intptr_t(uint16_t word);
using InfoDialogMessageMethod = intptr_t(intptr_t message, intptr_t wParam, intptr_t lParam);
using ClassTextMethod = intptr_t(unsigned char* buffer);     // GetClassName, GetClassDisplayName, GetMessageName
using ClassSetWordMethod = intptr_t(uint32_t value);         // SetClassFlags
using ClassSetClassMethod = intptr_t(ClassRecord* recordClass);
using ClassSetObjectMethod = intptr_t(ObjectHandle object);
