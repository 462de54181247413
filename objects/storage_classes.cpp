// ContainerObject (MSTO): records loaded from the stack database on first
// use. RootObject (ROOT): a path, and resources through the database.
#include "objects/storage_classes.h"

#include <cstring>

#include "objects/class_registration.h"
#include "objects/property_access.h"
#include "platform/util/pstring.h"
#include "platform/util/string_handles.h"
#include "stackdb/block_record.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"

// The registrations below hold the addresses of these pointers, and methods pass them to
// SendSuper, so they must be set before such a method runs.
ClassRecord* ContainerObjectClass = nullptr;
ClassRecord* RootObjectClass = nullptr;
ClassRecord* ResourceContainerClass = nullptr;
ClassRecord* ResourceItemClass = nullptr;

namespace {

intptr_t Container_Discard(PersistentObject*) { return 0; }

// The loader attaches what it loads (the object keeps its own reference);
// the caller gets one more.
intptr_t Container_GetScriptObject(PersistentObject* self, uint8_t create) {
    // The loader runs only while nothing is attached; after that, create has no effect. A failed
    // load returns before the Retain, so the caller has nothing to release.
    if (self->scriptObject == nullptr && !_GTN_LOADSCRIPTOBJECT(self, create != 0)) return 0;
    Retain(self->scriptObject);
    return reinterpret_cast<intptr_t>(self->scriptObject);
}

// Follows the same pattern as the script object, with the info record: 0 when it cannot be loaded,
// otherwise a reference the caller must release.
intptr_t Container_GetInfoObject(PersistentObject* self, uint8_t create) {
    if (self->infoRecord == nullptr && !_GTN_LOADINFOOBJECT(self, create != 0)) return 0;
    Retain(self->infoRecord);
    return reinterpret_cast<intptr_t>(self->infoRecord);
}

const MethodBinding kNewOperations[] = {
    Bind<&Container_Discard>(kSelDiscard),
};
const MethodBinding kOverrides[] = {
    Bind<&Container_GetScriptObject>(kSelGetScriptObject),
    Bind<&Container_GetInfoObject>(kSelGetInfoObject),
};

}  // namespace

const ClassRegistration kContainerObjectRegistration = {
    &ContainerObjectClass, kPersistentClassDataSize, sizeof(PersistentObject),
    kNewOperations, kOverrides, nullptr, nullptr,
};

// ---- RootObject ------------------------------------------------------------------

namespace {

// Only a root's own record: a stack whose file could not be closed still holds
// its header, which must not be freed as a root record.
intptr_t Root_CloseRoot(RootObjectFields* self) {
    const BlockRecord* record = StoreRecordOf(self);
    // A root with no record and one holding another type of block both answer 0, and nothing is
    // closed.
    if (record == nullptr || record->type != kBlockTypeRoot) return 0;
    return _GTN_CLOSEROOT(self) ? 1 : 0;
}

// Returns 1 when the path was replaced, 0 when it counts as the same or when memory ran out.
intptr_t Root_SetPath(RootObjectFields* self, const unsigned char* path) {
    unsigned char held[256];
    GetStringHandle(self->path, held);
    // The test for a null handle means a root without a path never counts as unchanged: giving it
    // an empty path still returns 1.
    if (self->path != nullptr && EqualPStringsByMode(held, path, kCompareIgnoreCaseAndMarks)) return 0;
    // The new handle is made before the old one is freed, so running out of memory leaves the old
    // path in place. An empty path is stored as null.
    Handle replacement = path[0] != 0 ? NewStringHandle(path) : nullptr;
    if (path[0] != 0 && replacement == nullptr) return 0;
    FreeHandle(self->path);
    self->path = replacement;
    return 1;
}

// The buffer must hold a full counted string of 256 bytes. The result is 0 in every case and says
// nothing about success.
intptr_t Root_GetPath(RootObjectFields* self, unsigned char* buffer, uint8_t folderOnly) {
    GetStringHandle(self->path, buffer);
    if (folderOnly != 0) {
        // The folder part is built in a separate buffer and copied back, so the call never reads
        // and writes the same string.
        unsigned char folder[256];
        _GTN_GETFOLDERPART(buffer, folder);
        CopyPString(folder, buffer);
    }
    return 0;
}

intptr_t Root_GetFileVersion(RootObjectFields*) { return 0; }
// Widened through int32_t, so a mode with all 32 bits set comes back as -1 and not as 4294967295.
intptr_t Root_GetOpenMode(RootObjectFields* self) { return intptr_t(int32_t(self->openMode)); }

// The receiver is the class record, so the format belongs to the class and not to one root. It is
// also handed on to the database at once.
intptr_t Root_SetDefaultFormat(ClassRecord* cls, uint32_t typeId) {
    RootClassDataOf(cls)->defaultFormat = typeId;
    _GTN_MOVESTACKFORMAT(typeId, 0);
    return 0;
}
intptr_t Root_GetDefaultFormat(ClassRecord* cls) { return intptr_t(RootClassDataOf(cls)->defaultFormat); }
intptr_t Root_CreateRoot(ClassRecord* cls, const unsigned char* name) {
    return reinterpret_cast<intptr_t>(_GTN_CREATEROOT(cls, name));
}
// The base class opens nothing and answers 0.
intptr_t Root_OpenRoot(ClassRecord*) { return 0; }

intptr_t Root_Init(RootObjectFields* self) {
    // The superclass goes first; the root's own fields are set after it.
    SendSuper<OperationMethod>(RootObjectClass, self, kSelInit);
    self->openMode = 0;
    self->requestedMode = 0;
    // SetPath and Free both hand the old path to FreeHandle, so it must start as null and not as
    // leftover memory.
    self->path = nullptr;
    return 0;
}

intptr_t Root_Free(RootObjectFields* self) {
    // Closed first: a stack's close still asks for its path.
    Send<OperationMethod>(self, kSelCloseRoot);
    FreeHandle(self->path);
    // Cleared so that nothing reached from the superclass's Free can find the freed handle.
    self->path = nullptr;
    return SendSuper<OperationMethod>(RootObjectClass, self, kSelFree);
}

// Renaming a root renames the file part of its path only.
intptr_t Root_SetName(RootObjectFields* self, const unsigned char* name) {
    unsigned char copy[256];
    unsigned char file[256];
    CopyPString(name, copy);
    // Only the file part of the given name is used, so passing a whole path cannot move the root
    // to another folder.
    _GTN_GETFILENAMEPART(copy, file);
    unsigned char path[256];
    // Sent as a message, so a subclass that overrides GetPath supplies its own folder.
    Send<GetPathMethod>(self, kSelGetPath, path, uint8_t(1));
    // With no folder the file name becomes the whole path. Otherwise it is joined to the folder:
    // folder F and name B give the path of B inside F. If the join fails, the stored path is
    // untouched.
    if (path[0] == 0) CopyPString(file, path);
    else if (!_GTN_JOINPATH(path, file)) return 0;
    // Passes on SetPath's answer, so 0 can also mean that the path was already the same.
    return Send<SetPathMethod>(self, kSelSetPath, path);
}

// No name is stored separately; it is taken from the path each time, so SetPath changes the name
// too.
intptr_t Root_GetName(RootObjectFields* self, unsigned char* buffer) {
    unsigned char path[256];
    GetStringHandle(self->path, path);
    _GTN_GETFILENAMEPART(path, buffer);
    return 0;
}

// Builds the class name, a space and the quoted text: class name root and name Home give root
// "Home". With longFlag set, the quotes hold the full path instead.
intptr_t Root_GetLongName(RootObjectFields* self, uint8_t longFlag, int16_t, unsigned char* buffer) {
    // Starts as an empty counted string, so a method that writes nothing leaves empty quotes.
    unsigned char text[256] = {0};
    // Asks the object's actual class, so a subclass is described by its own class name.
    SendClass<ClassTextMethod>(ClassOf(self), kSelGetClassName, buffer);
    if (longFlag != 0) Send<GetPathMethod>(self, kSelGetPath, text, uint8_t(0));
    else Send<GetTextMethod>(self, kSelGetName, text);
    AppendCStringToPString(" \"", buffer);
    AppendPString(text, buffer);
    AppendCStringToPString("\"", buffer);
    return 0;
}

intptr_t Root_CreateSubObject(RootObjectFields* self, ClassRecord* cls, intptr_t, const unsigned char* name,
                              int32_t position) {
    ObjectHandle resource = _GTN_CREATERESOURCE(self, cls, name, position);
    // The event goes to the new object itself, after the database has created it; a failed
    // creation sends nothing and returns 0.
    if (resource != nullptr) Send<NotifyEventMethod>(resource, kSelNotifyEvent, kSelCreateSubObject);
    return reinterpret_cast<intptr_t>(resource);
}
intptr_t Root_GetSubObjectCount(RootObjectFields* self, ClassRecord* cls) {
    return intptr_t(_GTN_GETRESOURCECOUNT(self, cls));
}
// In the lookups here, the unnamed third argument belongs to the method's signature and is
// ignored.
intptr_t Root_GetSubObjectByNumber(RootObjectFields* self, ClassRecord* cls, intptr_t, int32_t number) {
    return reinterpret_cast<intptr_t>(_GTN_GETRESOURCEBYNUMBER(self, cls, number));
}
intptr_t Root_GetSubObjectByID(RootObjectFields* self, ClassRecord* cls, intptr_t, uint32_t id) {
    return reinterpret_cast<intptr_t>(_GTN_GETRESOURCEBYID(self, cls, id));
}
intptr_t Root_GetSubObjectByName(RootObjectFields* self, ClassRecord* cls, intptr_t, const unsigned char* name) {
    return reinterpret_cast<intptr_t>(_GTN_GETRESOURCEBYNAME(self, cls, name));
}
// A root saves nothing through this call and answers 0.
intptr_t Root_SaveObject(RootObjectFields*, uint16_t) { return 0; }

intptr_t Root_InitClass(ClassRecord* cls) {
    // The default format is 0 until SetDefaultFormat is sent to the class.
    RootClassDataOf(cls)->defaultFormat = 0;
    return 0;
}

const MethodBinding kRootNewOperations[] = {
    Bind<&Root_CloseRoot>(kSelCloseRoot),
    Bind<&Root_SetPath>(kSelSetPath),
    Bind<&Root_GetPath>(kSelGetPath),
    Bind<&Root_GetFileVersion>(kSelGetFileVersion),
    Bind<&Root_GetOpenMode>(kSelGetOpenMode),
    Bind<&Root_SetDefaultFormat>(kSelSetDefaultFormat),
    Bind<&Root_GetDefaultFormat>(kSelGetDefaultFormat),
    Bind<&Root_CreateRoot>(kSelCreateRoot),
    Bind<&Root_OpenRoot>(kSelOpenRoot),
};
const MethodBinding kRootOverrides[] = {
    Bind<&Root_Init>(kSelInit),
    Bind<&Root_Free>(kSelFree),
    Bind<&Root_SetName>(kSelSetName),
    Bind<&Root_GetName>(kSelGetName),
    Bind<&Root_GetLongName>(kSelGetLongName),
    Bind<&Root_CreateSubObject>(kSelCreateSubObject),
    Bind<&Root_GetSubObjectCount>(kSelGetSubObjectCount),
    Bind<&Root_GetSubObjectByNumber>(kSelGetSubObjectByNumber),
    Bind<&Root_GetSubObjectByID>(kSelGetSubObjectByID),
    Bind<&Root_GetSubObjectByName>(kSelGetSubObjectByName),
    Bind<&Root_SaveObject>(kSelSaveObject),
    Bind<&Root_InitClass>(kSelInitClass),
};

}  // namespace

// Roots have larger objects and class data than the container class above, for the path, the modes
// and the default format.
const ClassRegistration kRootObjectRegistration = {
    &RootObjectClass, kRootClassDataSize, sizeof(RootObjectFields),
    kRootNewOperations, kRootOverrides, &Root_InitClass, nullptr,
};

// ---- ResourceContainer ---------------------------------------------------------

namespace {

intptr_t Res_Free(PersistentObject* self) {
    // What is loaded is written back, and the entry forgets the object,
    // before it goes (the database does nothing for an unbound one).
    _GTN_FREERESOURCE(self);
    // The database call above needs the object intact, so the superclass's Free must stay last.
    return SendSuper<OperationMethod>(ResourceContainerClass, self, kSelFree);
}
// The superclass's Delete runs first and its answer is dropped; the result tells only whether the
// database removed the entry.
intptr_t Res_Delete(PersistentObject* self) {
    SendSuper<OperationMethod>(ResourceContainerClass, self, kSelDelete);
    return _GTN_DELETERESOURCE(self) ? 1 : 0;
}
// The result is 0 whether or not the database took the name, so callers cannot detect a failure
// from it.
intptr_t Res_SetName(PersistentObject* self, const unsigned char* name) {
    _GTN_SETRESOURCENAME(self, name);
    return 0;
}
intptr_t Res_GetName(PersistentObject* self, unsigned char* buffer) {
    // When no name is found the length byte is set to 0, so the caller reads an empty string and
    // not old buffer contents.
    if (!_GTN_GETRESOURCENAME(self, buffer)) buffer[0] = 0;
    return 0;
}
// Returns 1 when the database accepted the new position, 0 otherwise. The flag is turned into a
// bool, so any nonzero value counts as set.
intptr_t Res_SetNumber(PersistentObject* self, int32_t number, uint8_t amongAll) {
    return _GTN_SETRESOURCENUMBER(self, number, amongAll != 0) ? 1 : 0;
}
intptr_t Res_GetNumber(PersistentObject* self, uint8_t amongItsClass) {
    return _GTN_GETRESOURCENUMBER(self, amongItsClass != 0);
}
intptr_t Res_CreateSubObject(PersistentObject* self, ClassRecord* cls, intptr_t, const unsigned char* name,
                             int32_t position) {
    // Works like a root's CreateSubObject, one level down: the container creates items, and the
    // new item gets the event.
    ObjectHandle item = _GTN_CREATERESITEM(self, cls, name, position);
    if (item != nullptr) Send<NotifyEventMethod>(item, kSelNotifyEvent, kSelCreateSubObject);
    return reinterpret_cast<intptr_t>(item);
}
intptr_t Res_GetSubObjectCount(PersistentObject* self, ClassRecord* cls) { return _GTN_GETRESITEMCOUNT(self, cls); }
intptr_t Res_GetSubObjectByNumber(PersistentObject* self, ClassRecord* cls, intptr_t, int32_t number) {
    return reinterpret_cast<intptr_t>(_GTN_GETRESITEMBYNUMBER(self, cls, number));
}
intptr_t Res_GetSubObjectByID(PersistentObject* self, ClassRecord* cls, intptr_t, uint32_t id) {
    return reinterpret_cast<intptr_t>(_GTN_GETRESITEMBYID(self, cls, id));
}
intptr_t Res_GetSubObjectByName(PersistentObject* self, ClassRecord* cls, intptr_t, const unsigned char* name) {
    return reinterpret_cast<intptr_t>(_GTN_GETRESITEMBYNAME(self, cls, name));
}
intptr_t Res_GetSubObjectList(PersistentObject* self, ClassRecord* cls, intptr_t, uint32_t* count,
                              uint16_t partMask, uint8_t* callerOwns) {
    // The count is optional, and it is written before the list is fetched, so it is set even when
    // the list comes back null.
    if (count != nullptr) *count = uint32_t(_GTN_GETRESITEMCOUNT(self, cls));
    // Starts as true, so the caller is told that it owns the list unless the call below says
    // otherwise.
    bool owns = true;
    Handle list = _GTN_GETRESITEMLIST(self, cls, partMask, &owns);
    // A caller that passes null here does not learn whether the list is its own to free.
    if (callerOwns != nullptr) *callerOwns = owns ? 1 : 0;
    return reinterpret_cast<intptr_t>(list);
}
intptr_t Res_InitClass(ClassRecord* cls) {
    // No item class is set at first; each class record has its own copy of this field.
    ResourceClassDataOf(cls)->itemClass = nullptr;
    return 0;
}

// Everything bound here is an override; the class adds no operations, which is why its
// registration has an empty first list.
const MethodBinding kResOverrides[] = {
    Bind<&Res_Free>(kSelFree),
    Bind<&Res_Delete>(kSelDelete),
    Bind<&Res_SetName>(kSelSetName),
    Bind<&Res_GetName>(kSelGetName),
    Bind<&Res_SetNumber>(kSelSetNumber),
    Bind<&Res_GetNumber>(kSelGetNumber),
    Bind<&Res_CreateSubObject>(kSelCreateSubObject),
    Bind<&Res_GetSubObjectCount>(kSelGetSubObjectCount),
    Bind<&Res_GetSubObjectByNumber>(kSelGetSubObjectByNumber),
    Bind<&Res_GetSubObjectByID>(kSelGetSubObjectByID),
    Bind<&Res_GetSubObjectByName>(kSelGetSubObjectByName),
    Bind<&Res_GetSubObjectList>(kSelGetSubObjectList),
    Bind<&Res_InitClass>(kSelInitClass),
};

// ---- ResourceItem -----------------------------------------------------------------

intptr_t Item_GetResData(PersistentObject*) { return 0; }
// The base item holds no data of its own: reading gives 0, and setting ignores the value and gives
// 0.
intptr_t Item_SetResData(PersistentObject*, intptr_t) { return 0; }

// Same order as for a container: the superclass first, then the database, whose answer becomes the
// result.
intptr_t Item_Delete(PersistentObject* self) {
    SendSuper<OperationMethod>(ResourceItemClass, self, kSelDelete);
    return _GTN_DELETERESITEM(self) ? 1 : 0;
}
intptr_t Item_Free(PersistentObject* self) {
    // The database lets go of the item while its fields are still valid; the superclass's Free
    // follows.
    _GTN_FREERESITEM(self);
    return SendSuper<OperationMethod>(ResourceItemClass, self, kSelFree);
}
// Uses the loader for items, not the one for containers, but keeps the same rule: one reference
// stays with the object and one goes to the caller.
intptr_t Item_GetInfoObject(PersistentObject* self, uint8_t create) {
    if (self->infoRecord == nullptr && !_GTN_GETRESITEMINFORECORD(self, create != 0)) return 0;
    Retain(self->infoRecord);
    return reinterpret_cast<intptr_t>(self->infoRecord);
}
intptr_t Item_GetScriptObject(PersistentObject* self, uint8_t create) {
    // The class decides first. When it refuses scripts the answer is 0, even if create is set or a
    // script is already attached.
    if (SendClass<intptr_t()>(ClassOf(self), kSelMayHaveScript) == 0) return 0;
    if (self->scriptObject == nullptr && !_GTN_GETRESITEMSCRIPTRECORD(self, create != 0)) return 0;
    Retain(self->scriptObject);
    return reinterpret_cast<intptr_t>(self->scriptObject);
}
intptr_t Item_GetName(PersistentObject* self, unsigned char* buffer) {
    // A failed lookup gives an empty name, as it does for containers.
    if (!_GTN_GETRESITEMNAME(self, buffer)) buffer[0] = 0;
    return 0;
}
// Answers 0 in every case, so a rejected name goes unreported.
intptr_t Item_SetName(PersistentObject* self, const unsigned char* name) {
    _GTN_SETRESITEMNAME(self, name);
    return 0;
}
intptr_t Item_GetNumber(PersistentObject* self, uint8_t amongItsClass) {
    return _GTN_GETRESITEMNUMBER(self, amongItsClass != 0);
}
// The answer is 1 or 0 for success, not the new number; ask GetNumber for that.
intptr_t Item_SetNumber(PersistentObject* self, int32_t number, uint8_t amongAll) {
    return _GTN_SETRESITEMNUMBER(self, number, amongAll != 0) ? 1 : 0;
}
intptr_t Item_SetID(PersistentObject* self, uint32_t id) {
    // An ID of 0 is refused before the database is asked, so the item keeps the ID it has.
    if (id == 0) return 0;
    return _GTN_SETRESITEMID(self, id) ? 1 : 0;
}

const MethodBinding kItemNewOperations[] = {
    Bind<&Item_GetResData>(kSelGetResData),
    Bind<&Item_SetResData>(kSelSetResData),
};
const MethodBinding kItemOverrides[] = {
    Bind<&Item_Delete>(kSelDelete),
    Bind<&Item_Free>(kSelFree),
    Bind<&Item_GetInfoObject>(kSelGetInfoObject),
    Bind<&Item_GetName>(kSelGetName),
    Bind<&Item_GetNumber>(kSelGetNumber),
    Bind<&Item_GetScriptObject>(kSelGetScriptObject),
    Bind<&Item_SetID>(kSelSetID),
    Bind<&Item_SetName>(kSelSetName),
    Bind<&Item_SetNumber>(kSelSetNumber),
};

}  // namespace

const ClassRegistration kResourceContainerRegistration = {
    &ResourceContainerClass, kResourceClassDataSize, sizeof(PersistentObject),
    {}, kResOverrides, &Res_InitClass, nullptr,
};
// Items have no class variables of their own to set up, hence the null class initialiser, and
// their objects have the plain persistent size.
const ClassRegistration kResourceItemRegistration = {
    &ResourceItemClass, kPersistentClassDataSize, sizeof(PersistentObject),
    kItemNewOperations, kItemOverrides, nullptr, nullptr,
};
