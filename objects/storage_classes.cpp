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

ClassRecord* ContainerObjectClass = nullptr;
ClassRecord* RootObjectClass = nullptr;
ClassRecord* ResourceContainerClass = nullptr;
ClassRecord* ResourceItemClass = nullptr;

namespace {

intptr_t Container_Discard(PersistentObject*) { return 0; }

// The loader attaches what it loads (the object keeps its own reference);
// the caller gets one more.
intptr_t Container_GetScriptObject(PersistentObject* self, uint8_t create) {
    if (self->scriptObject == nullptr && !_GTN_LOADSCRIPTOBJECT(self, create != 0)) return 0;
    Retain(self->scriptObject);
    return reinterpret_cast<intptr_t>(self->scriptObject);
}

intptr_t Container_GetInfoObject(PersistentObject* self, uint8_t create) {
    if (self->infoRecord == nullptr && !_GTN_LOADINFOOBJECT(self, create != 0)) return 0;
    Retain(self->infoRecord);
    return reinterpret_cast<intptr_t>(self->infoRecord);
}

const MethodBinding kNewOperations[] = {
    Bind(kSelDiscard, &Container_Discard),
};
const MethodBinding kOverrides[] = {
    Bind(kSelGetScriptObject, &Container_GetScriptObject),
    Bind(kSelGetInfoObject, &Container_GetInfoObject),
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
    if (record == nullptr || record->type != kBlockTypeRoot) return 0;
    return _GTN_CLOSEROOT(self) ? 1 : 0;
}

intptr_t Root_SetPath(RootObjectFields* self, const unsigned char* path) {
    unsigned char held[256];
    GetStringHandle(self->path, held);
    if (self->path != nullptr && EqualPStringsByMode(held, path, kCompareIgnoreCaseAndMarks)) return 0;
    Handle replacement = path[0] != 0 ? NewStringHandle(path) : nullptr;
    if (path[0] != 0 && replacement == nullptr) return 0;
    FreeHandle(self->path);
    self->path = replacement;
    return 1;
}

intptr_t Root_GetPath(RootObjectFields* self, unsigned char* buffer, uint8_t folderOnly) {
    GetStringHandle(self->path, buffer);
    if (folderOnly != 0) {
        unsigned char folder[256];
        _GTN_GETFOLDERPART(buffer, folder);
        CopyPString(folder, buffer);
    }
    return 0;
}

intptr_t Root_GetFileVersion(RootObjectFields*) { return 0; }
intptr_t Root_GetOpenMode(RootObjectFields* self) { return intptr_t(int32_t(self->openMode)); }

intptr_t Root_SetDefaultFormat(ClassRecord* cls, uint32_t typeId) {
    RootClassDataOf(cls)->defaultFormat = typeId;
    _GTN_MOVESTACKFORMAT(typeId, 0);
    return 0;
}
intptr_t Root_GetDefaultFormat(ClassRecord* cls) { return intptr_t(RootClassDataOf(cls)->defaultFormat); }
intptr_t Root_CreateRoot(ClassRecord* cls, const unsigned char* name) {
    return reinterpret_cast<intptr_t>(_GTN_CREATEROOT(cls, name));
}
intptr_t Root_OpenRoot(ClassRecord*) { return 0; }

intptr_t Root_Init(RootObjectFields* self) {
    SendSuper<OperationMethod>(RootObjectClass, self, kSelInit);
    self->openMode = 0;
    self->requestedMode = 0;
    self->path = nullptr;
    return 0;
}

intptr_t Root_Free(RootObjectFields* self) {
    // Closed first: a stack's close still asks for its path.
    Send<OperationMethod>(self, kSelCloseRoot);
    FreeHandle(self->path);
    self->path = nullptr;
    return SendSuper<OperationMethod>(RootObjectClass, self, kSelFree);
}

// Renaming a root renames the file part of its path only.
intptr_t Root_SetName(RootObjectFields* self, const unsigned char* name) {
    unsigned char copy[256];
    unsigned char file[256];
    CopyPString(name, copy);
    _GTN_GETFILENAMEPART(copy, file);
    unsigned char path[256];
    Send<GetPathMethod>(self, kSelGetPath, path, uint8_t(1));
    if (path[0] == 0) CopyPString(file, path);
    else if (!_GTN_JOINPATH(path, file)) return 0;
    return Send<SetPathMethod>(self, kSelSetPath, path);
}

intptr_t Root_GetName(RootObjectFields* self, unsigned char* buffer) {
    unsigned char path[256];
    GetStringHandle(self->path, path);
    _GTN_GETFILENAMEPART(path, buffer);
    return 0;
}

intptr_t Root_GetLongName(RootObjectFields* self, uint8_t longFlag, int16_t, unsigned char* buffer) {
    unsigned char text[256] = {0};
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
    if (resource != nullptr) Send<NotifyEventMethod>(resource, kSelNotifyEvent, kSelCreateSubObject);
    return reinterpret_cast<intptr_t>(resource);
}
intptr_t Root_GetSubObjectCount(RootObjectFields* self, ClassRecord* cls) {
    return intptr_t(_GTN_GETRESOURCECOUNT(self, cls));
}
intptr_t Root_GetSubObjectByNumber(RootObjectFields* self, ClassRecord* cls, intptr_t, int32_t number) {
    return reinterpret_cast<intptr_t>(_GTN_GETRESOURCEBYNUMBER(self, cls, number));
}
intptr_t Root_GetSubObjectByID(RootObjectFields* self, ClassRecord* cls, intptr_t, uint32_t id) {
    return reinterpret_cast<intptr_t>(_GTN_GETRESOURCEBYID(self, cls, id));
}
intptr_t Root_GetSubObjectByName(RootObjectFields* self, ClassRecord* cls, intptr_t, const unsigned char* name) {
    return reinterpret_cast<intptr_t>(_GTN_GETRESOURCEBYNAME(self, cls, name));
}
intptr_t Root_SaveObject(RootObjectFields*, uint16_t) { return 0; }

intptr_t Root_InitClass(ClassRecord* cls) {
    RootClassDataOf(cls)->defaultFormat = 0;
    return 0;
}

const MethodBinding kRootNewOperations[] = {
    Bind(kSelCloseRoot, &Root_CloseRoot),
    Bind(kSelSetPath, &Root_SetPath),
    Bind(kSelGetPath, &Root_GetPath),
    Bind(kSelGetFileVersion, &Root_GetFileVersion),
    Bind(kSelGetOpenMode, &Root_GetOpenMode),
    Bind(kSelSetDefaultFormat, &Root_SetDefaultFormat),
    Bind(kSelGetDefaultFormat, &Root_GetDefaultFormat),
    Bind(kSelCreateRoot, &Root_CreateRoot),
    Bind(kSelOpenRoot, &Root_OpenRoot),
};
const MethodBinding kRootOverrides[] = {
    Bind(kSelInit, &Root_Init),
    Bind(kSelFree, &Root_Free),
    Bind(kSelSetName, &Root_SetName),
    Bind(kSelGetName, &Root_GetName),
    Bind(kSelGetLongName, &Root_GetLongName),
    Bind(kSelCreateSubObject, &Root_CreateSubObject),
    Bind(kSelGetSubObjectCount, &Root_GetSubObjectCount),
    Bind(kSelGetSubObjectByNumber, &Root_GetSubObjectByNumber),
    Bind(kSelGetSubObjectByID, &Root_GetSubObjectByID),
    Bind(kSelGetSubObjectByName, &Root_GetSubObjectByName),
    Bind(kSelSaveObject, &Root_SaveObject),
    Bind(kSelInitClass, &Root_InitClass),
};

}  // namespace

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
    return SendSuper<OperationMethod>(ResourceContainerClass, self, kSelFree);
}
intptr_t Res_Delete(PersistentObject* self) {
    SendSuper<OperationMethod>(ResourceContainerClass, self, kSelDelete);
    return _GTN_DELETERESOURCE(self) ? 1 : 0;
}
intptr_t Res_SetName(PersistentObject* self, const unsigned char* name) {
    _GTN_SETRESOURCENAME(self, name);
    return 0;
}
intptr_t Res_GetName(PersistentObject* self, unsigned char* buffer) {
    if (!_GTN_GETRESOURCENAME(self, buffer)) buffer[0] = 0;
    return 0;
}
intptr_t Res_SetNumber(PersistentObject* self, int32_t number, uint8_t amongAll) {
    return _GTN_SETRESOURCENUMBER(self, number, amongAll != 0) ? 1 : 0;
}
intptr_t Res_GetNumber(PersistentObject* self, uint8_t amongItsClass) {
    return _GTN_GETRESOURCENUMBER(self, amongItsClass != 0);
}
intptr_t Res_CreateSubObject(PersistentObject* self, ClassRecord* cls, intptr_t, const unsigned char* name,
                             int32_t position) {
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
    if (count != nullptr) *count = uint32_t(_GTN_GETRESITEMCOUNT(self, cls));
    bool owns = true;
    Handle list = _GTN_GETRESITEMLIST(self, cls, partMask, &owns);
    if (callerOwns != nullptr) *callerOwns = owns ? 1 : 0;
    return reinterpret_cast<intptr_t>(list);
}
intptr_t Res_InitClass(ClassRecord* cls) {
    ResourceClassDataOf(cls)->itemClass = nullptr;
    return 0;
}

const MethodBinding kResOverrides[] = {
    Bind(kSelFree, &Res_Free),
    Bind(kSelDelete, &Res_Delete),
    Bind(kSelSetName, &Res_SetName),
    Bind(kSelGetName, &Res_GetName),
    Bind(kSelSetNumber, &Res_SetNumber),
    Bind(kSelGetNumber, &Res_GetNumber),
    Bind(kSelCreateSubObject, &Res_CreateSubObject),
    Bind(kSelGetSubObjectCount, &Res_GetSubObjectCount),
    Bind(kSelGetSubObjectByNumber, &Res_GetSubObjectByNumber),
    Bind(kSelGetSubObjectByID, &Res_GetSubObjectByID),
    Bind(kSelGetSubObjectByName, &Res_GetSubObjectByName),
    Bind(kSelGetSubObjectList, &Res_GetSubObjectList),
    Bind(kSelInitClass, &Res_InitClass),
};

// ---- ResourceItem -----------------------------------------------------------------

intptr_t Item_GetResData(PersistentObject*) { return 0; }
intptr_t Item_SetResData(PersistentObject*, intptr_t) { return 0; }

intptr_t Item_Delete(PersistentObject* self) {
    SendSuper<OperationMethod>(ResourceItemClass, self, kSelDelete);
    return _GTN_DELETERESITEM(self) ? 1 : 0;
}
intptr_t Item_Free(PersistentObject* self) {
    _GTN_FREERESITEM(self);
    return SendSuper<OperationMethod>(ResourceItemClass, self, kSelFree);
}
intptr_t Item_GetInfoObject(PersistentObject* self, uint8_t create) {
    if (self->infoRecord == nullptr && !_GTN_GETRESITEMINFORECORD(self, create != 0)) return 0;
    Retain(self->infoRecord);
    return reinterpret_cast<intptr_t>(self->infoRecord);
}
intptr_t Item_GetScriptObject(PersistentObject* self, uint8_t create) {
    if (SendClass<intptr_t()>(ClassOf(self), kSelMayHaveScript) == 0) return 0;
    if (self->scriptObject == nullptr && !_GTN_GETRESITEMSCRIPTRECORD(self, create != 0)) return 0;
    Retain(self->scriptObject);
    return reinterpret_cast<intptr_t>(self->scriptObject);
}
intptr_t Item_GetName(PersistentObject* self, unsigned char* buffer) {
    if (!_GTN_GETRESITEMNAME(self, buffer)) buffer[0] = 0;
    return 0;
}
intptr_t Item_SetName(PersistentObject* self, const unsigned char* name) {
    _GTN_SETRESITEMNAME(self, name);
    return 0;
}
intptr_t Item_GetNumber(PersistentObject* self, uint8_t amongItsClass) {
    return _GTN_GETRESITEMNUMBER(self, amongItsClass != 0);
}
intptr_t Item_SetNumber(PersistentObject* self, int32_t number, uint8_t amongAll) {
    return _GTN_SETRESITEMNUMBER(self, number, amongAll != 0) ? 1 : 0;
}
intptr_t Item_SetID(PersistentObject* self, uint32_t id) {
    if (id == 0) return 0;
    return _GTN_SETRESITEMID(self, id) ? 1 : 0;
}

const MethodBinding kItemNewOperations[] = {
    Bind(kSelGetResData, &Item_GetResData),
    Bind(kSelSetResData, &Item_SetResData),
};
const MethodBinding kItemOverrides[] = {
    Bind(kSelDelete, &Item_Delete),
    Bind(kSelFree, &Item_Free),
    Bind(kSelGetInfoObject, &Item_GetInfoObject),
    Bind(kSelGetName, &Item_GetName),
    Bind(kSelGetNumber, &Item_GetNumber),
    Bind(kSelGetScriptObject, &Item_GetScriptObject),
    Bind(kSelSetID, &Item_SetID),
    Bind(kSelSetName, &Item_SetName),
    Bind(kSelSetNumber, &Item_SetNumber),
};

}  // namespace

const ClassRegistration kResourceContainerRegistration = {
    &ResourceContainerClass, kResourceClassDataSize, sizeof(PersistentObject),
    {}, kResOverrides, &Res_InitClass, nullptr,
};
const ClassRegistration kResourceItemRegistration = {
    &ResourceItemClass, kPersistentClassDataSize, sizeof(PersistentObject),
    kItemNewOperations, kItemOverrides, nullptr, nullptr,
};
