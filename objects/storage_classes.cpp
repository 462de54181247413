// ContainerObject (MSTO): records loaded from the stack database on first use.
#include "objects/storage_classes.h"

#include "objects/class_registration.h"
#include "stackdb/keva.h"

ClassRecord* ContainerObjectClass = nullptr;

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
