// The object store: binds what a stack file holds to live objects of the
// program's classes.
//
// A store record (ObjectRecord) is the block record of a stored background
// (0x2000), card (0x3000), resource (0x4000) or root (0xF000, memory only);
// the stack's is its header record. A record and its live object point at
// each other: the object's storeRecord is the record, the record's live-object
// field holds the object's handle id. Directories (the stack's background,
// card and resource directories, the sub-object directories of records)
// name their objects by entries; an entry becomes a live object through
// LoadSubObject or the component getters, created by class id with New.
//
// References: neither a record's live-object field nor an entry's reference
// counts. Getters answer their object retained; the card cache and its
// component lists hold their own references.
#pragma once
#include <cstdint>

#include "stackdb/contracts/class_ids.h"
#include "stackdb/contracts/info_record.h"
#include "stackdb/contracts/persistent_object.h"
#include "stackdb/contracts/record_object.h"
#include "stackdb/contracts/stored_object_layout.h"
#include "runtime/call.h"
#include "stackdb/block_record.h"
#include "stackdb/directory.h"
#include "stackdb/keva_constants.h"
#include "stackdb/stack_format.h"

using ObjectRecord = BlockRecord;

// ---- Class ids the store knows by name: those of stackdb/contracts/class_ids.h.
inline constexpr ClassId kClassIdComponent = kClassIdComponentBase;
inline constexpr ClassId kClassIdPlaceholder = kClassIdDefaultPart;

// ---- Operations the store sends to live objects, with their signatures
// after the receiver.
inline constexpr Selector kSelSetMasterObject = SelectorOf("SetMasterObject");
inline constexpr Selector kSelGetMasterObject = SelectorOf("GetMasterObject");
inline constexpr Selector kSelSetShownOnCard = SelectorOf("SetShownOnCard");
inline constexpr Selector kSelGetShownOnCard = SelectorOf("GetShownOnCard");
inline constexpr Selector kSelSetRealClassID = SelectorOf("SetRealClassID");
inline constexpr Selector kSelGetRealClassID = SelectorOf("GetRealClassID");
inline constexpr Selector kSelSetBkgndObject = SelectorOf("SetBkgndObject");
inline constexpr Selector kSelGetInfoObject = SelectorOf("GetInfoObject");
inline constexpr Selector kSelGetScriptObject = SelectorOf("GetScriptObject");
inline constexpr Selector kSelSetInfoObject = SelectorOf("SetInfoObject");
inline constexpr Selector kSelSetScriptObject = SelectorOf("SetScriptObject");
inline constexpr Selector kSelSetPartDataObject = SelectorOf("SetPartDataObject");
inline constexpr Selector kSelSetAddDataObject = SelectorOf("SetAddDataObject");
inline constexpr Selector kSelGetPartDataObject = SelectorOf("GetPartDataObject");
inline constexpr Selector kSelGetAddDataObject = SelectorOf("GetAddDataObject");
// GetCantModifyInfo and GetCantModifyData: kSel* of stackdb/contracts/info_record.h.
inline constexpr Selector kSelHasAddData = SelectorOf("HasAddData");
inline constexpr Selector kSelHasPartData = SelectorOf("HasPartData");
inline constexpr Selector kSelIsBkgndObject = SelectorOf("IsBkgndObject");
inline constexpr Selector kSelSaveObject = SelectorOf("SaveObject");
inline constexpr Selector kSelGetPath = SelectorOf("GetPath");
// A copied part whose name was its default name takes the default name of its new id.
inline constexpr Selector kSelGetDefaultName = SelectorOf("GetDefaultName");
inline constexpr Selector kSelSetDefaultName = SelectorOf("SetDefaultName");
using GetDefaultNameMethod = intptr_t(unsigned char* buffer, uint32_t id);
inline constexpr Selector kSelSetPath = SelectorOf("SetPath");
inline constexpr Selector kSelGetName = SelectorOf("GetName");
inline constexpr Selector kSelDelete = SelectorOf("Delete");
inline constexpr Selector kSelInstallStackMenus = SelectorOf("InstallStackMenus");
inline constexpr Selector kSelSetRecordSize = SelectorOf("SetRecordSize");
inline constexpr Selector kSelSetScript = SelectorOf("SetScript");
// Selectors of the changes the store announces (Changed / SafeChanged).
inline constexpr Selector kSelCreateSubObject = SelectorOf("CreateSubObject");
inline constexpr Selector kSelSetName = SelectorOf("SetName");
inline constexpr Selector kSelSetNumber = SelectorOf("SetNumber");

using ObjectArgumentMethod = intptr_t(ObjectHandle object);  // SetMasterObject, Set*Object, ...
using ObjectGetterMethod = intptr_t();                       // GetMasterObject, GetShownOnCard
using FlagGetterMethod = intptr_t(uint8_t flag);             // GetInfoObject(create), ...
using LevelMethod = intptr_t();                              // GetCantModify*, Has*, IsBkgndObject
using ClassIdMethod = intptr_t(uint32_t classId);            // SetRealClassID
using SaveObjectMethod = intptr_t(uint16_t flags);
using CountedTextMethod = intptr_t(unsigned char* text);     // SetPath, GetName
using GetPathMethod = intptr_t(unsigned char* path, uint8_t folderOnly);
using SizeMethod = intptr_t(uint32_t size);                  // SetRecordSize
using SwitchMethod = intptr_t(uint8_t on);                   // InstallStackMenus
using ScriptTextMethod = intptr_t(Handle text);              // SetScript

// ---- Live-object handles in 32-bit fields (records' live-object fields,
// sub-object entry references, the header's stack object).
uint32_t ObjectHandleId(ObjectHandle object);    // registers on first use; 0 for null
ObjectHandle ObjectFromHandleId(uint32_t id);    // null when unknown
void ForgetObjectHandleId(ObjectHandle object);

// ---- Record fields
inline PersistentObject* AsPersistent(ObjectHandle object) {
    return static_cast<PersistentObject*>(object);
}
inline ComponentFields* AsComponent(ObjectHandle object) {
    return static_cast<ComponentFields*>(object);
}
inline StackObjectFields* AsStack(ObjectHandle object) {
    return static_cast<StackObjectFields*>(object);
}
void SetStoreRecord(ObjectHandle object, ObjectRecord* record);
ObjectHandle RecordLiveObject(const ObjectRecord* record);
void SetRecordLiveObject(ObjectRecord* record, ObjectHandle object);
ObjectRecord* RecordParent(const ObjectRecord* record);
// A card record's background record while loaded (null otherwise).
ObjectRecord* CardBackgroundRecord(const ObjectRecord* card);
// Sets changed bits (byte 34) of a record or the header and marks it dirty.
void SetRecordChanged(ObjectRecord* record, uint8_t bits);
// The stack header a record belongs to (the header itself for a header).
ObjectRecord* StackHeaderOf(const ObjectRecord* record);
// The stack object owning a store record's file (the header's live object).
ObjectHandle StackObjectOf(const ObjectRecord* record);
// True when the stack of the record is open read-only or locked.
bool StackIsLocked(ObjectHandle stack);

// ---- Binding and loading (answers retained objects, null on failure)
ObjectHandle BindNewObject(ClassRecord* classRecord, ObjectRecord* record);
ClassRecord* LookupStoredClass(ClassId id, bool* substituted);
ObjectHandle NewObjectRecord(ObjectHandle stack, ClassRecord* classRecord, uint16_t kind,
                             uint32_t size);
// Loads the card, background or resource of an entry of a stack directory.
ObjectHandle LoadSubObject(ObjectHandle owner, ClassRecord* classRecord, DirectoryPosition* entry,
                           uint16_t kind);
bool AttachCardBackground(ObjectHandle card, ObjectHandle background, ObjectHandle stack,
                          uint32_t backgroundId);
ClassRecord* StackCardClass(ObjectHandle stack);
ClassRecord* StackBackgroundClass(ObjectHandle stack);

// ---- Directories of the stack and of records: loaded on first use (the
// first block; later blocks as look-ups walk to them), made empty when asked.
// Null when missing and not made, or when reading failed (the error set).
// The answer of a look-up by number whose entry the directory did not have:
// below the count the record holds, the count and the directory disagree and
// the stack is damaged (212 instead of "entry not found"). The look-up clears
// the last error first, so that an error it reported itself stands.
ObjectHandle MissingCountedEntry(const ObjectRecord* record, uint32_t countField, int32_t number);
BlockRecord* GetBackgroundDirectory(ObjectHandle stack, bool create);
BlockRecord* GetCardDirectory(ObjectHandle stack, bool create);
// A record's sub-object directory (whole blocks), made empty when asked.
BlockRecord* GetSubObjectDirectory(ObjectRecord* record, bool create);
// A card record's per-card instance directory (memory only), made on first use.
BlockRecord* GetCardInstanceDirectory(ObjectRecord* card);

// Entries by their live object (record for stack directories, the object for
// sub-object directories); null with 213 when absent.
uint8_t* FindBackgroundEntry(ObjectHandle background, DirectoryPosition* pos);
uint8_t* FindCardEntry(ObjectHandle card, uint32_t key, DirectoryPosition* pos);
uint8_t* FindComponentEntry(ObjectHandle component, DirectoryPosition* pos, bool backgroundEntry);

// Look-ups of the component getters.
enum class LookupKind : uint8_t { ByNumber, ById, ByName };
struct Lookup {
    LookupKind kind;
    int32_t number;              // ByNumber, among the entries of the key (0: all)
    uint32_t id;                 // ById
    const unsigned char* name;   // ByName, compared without regard to case
};
ObjectHandle GetBackgroundComponent(ObjectHandle background, ObjectHandle card,
                                    ClassRecord* classRecord, const Lookup& lookup,
                                    bool addToCache);
ObjectHandle GetCardComponent(ObjectHandle card, ClassRecord* classRecord, const Lookup& lookup,
                              bool addToCache);
// Parts by mask: 1 info, 2 script, 4 text data, 8 additional data.
bool LoadComponentParts(ObjectHandle component, uint16_t mask);
// Copies the stored entries of the parts a mask selects, as they are, from
// one component to another (in another stack): for parts that no record
// object of this program can read, such as a placeholder's.
bool CopyStoredComponentParts(ObjectHandle from, ObjectHandle to, uint16_t mask);
uint32_t ListBackgroundComponents(ObjectHandle* array, uint32_t count, ObjectHandle background,
                                  ObjectHandle card, uint16_t mask);
uint32_t ListCardComponents(ObjectHandle* array, uint32_t count, ObjectHandle card,
                            uint16_t mask);

// ---- Creation (answers the new object retained, null on failure)
// The entry is keyed by the class's id, or by storedKey when it is given (a
// placeholder's copy keeps the class id of the part it stands for).
ObjectHandle CreateComponent(ObjectHandle owner, ClassRecord* classRecord,
                             const unsigned char* name, int32_t position, bool amongAll,
                             uint32_t requestedId, ClassId storedKey = 0);
ObjectHandle CreateBackgroundComponent(ObjectHandle background, ObjectHandle card,
                                       ClassRecord* classRecord, const unsigned char* name,
                                       int32_t position, bool amongAll, uint32_t requestedId,
                                       ClassId storedKey = 0);
ObjectHandle NewBackground(ObjectHandle stack, const unsigned char* name, int32_t position,
                           uint32_t requestedId);
ObjectHandle NewCard(ObjectHandle stack, const unsigned char* name, int32_t position,
                     ObjectHandle background, uint32_t requestedId);

// Ids: a requested id is used when free (see the id rules); 0 asks for the next.
inline constexpr uint32_t kCardIdStep = 256;
inline constexpr uint32_t kUncountedObjectId = 0x7FFFFFFF;
uint32_t AllocateObjectId(ObjectRecord* record, uint32_t requestedId);
void ReleaseObjectId(ObjectRecord* record);
bool AddDirectoryEntry(BlockRecord* directory, uint32_t key, uint32_t id,
                       const unsigned char* name, uint32_t reference, int32_t position,
                       bool amongAll, uint8_t flags);
uint32_t HighestObjectId(BlockRecord* directory);

// ---- Stack resources (stackdb/resource_interface.cpp)
BlockRecord* GetStackResourceDirectory(ObjectHandle stack, bool create);
uint8_t* FindResourceEntry(ObjectHandle resource, DirectoryPosition* pos);
ObjectHandle NewResource(ObjectHandle stack, ClassRecord* classRecord, const unsigned char* name,
                         int32_t position, uint32_t requestedId);
void CloseResourceRecord(ObjectHandle resource);
// The resource directory of a stack or a root (a root's is memory only).
BlockRecord* GetResourceDirectory(ObjectHandle owner, bool create);
void DetachRootResources(ObjectHandle root);

// ---- Removing, detaching, closing
// What a Delete announcement's value points to: the deleted object's handle
// id and the number its entry had.
struct DeleteNotice {
    uint32_t handle;
    int32_t number;
};
bool DeleteCardRecord(ObjectHandle card);
void DetachRecordObjects(ObjectRecord* record);
void DetachCardRecord(ObjectRecord* record);
void CloseCardRecord(ObjectHandle card);
void CloseBackgroundRecord(ObjectHandle background);
// Drops the loaded blocks of a record's directories that have a stored copy
// and no unsaved change; re-reads them from the file, keeping live
// references, and recounts the sub-objects (stackdb/record_directories.cpp).
void UnloadRecordDirectories(ObjectRecord* record);
bool ReloadRecordDirectories(ObjectRecord* record);
bool IsRecordModified(const ObjectRecord* record);
void EnsureInfoObject(ObjectHandle object);
// The card cache's budget in bytes, which what finds keep stays within too.
uint32_t CardCacheBudget();
void FreeAllObjectsOfClass(ClassId id);
