/*
 * Finds a resource by number or name and keeps what was found in a Resource object. The
 * class-level lookups create an object and send it LoadResource, which walks the stack, the
 * library stacks, the resource modules and the built-in set, stopping at the first nonzero answer.
 * Each step is sent to the object as a message, so the walk is shared and a subclass such as
 * Cursor supplies only the loaders. Two installed tables, one for library stacks and one for
 * cursor services, are shared by all objects; cursor services must be installed before Cursor's
 * class initialiser runs if metrics are to be read.
 */
#include "objects/stack_resources.h"
#include <cstring>
#include "objects/class_registration.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "platform/util/resources.h"
#include "stackdb/object_store.h"

ClassRecord* ResourceClass = nullptr;
ClassRecord* CursorClass = nullptr;

namespace {

// Both tables are kept by pointer, not copied, so an installed table must stay valid until it is
// replaced or set to null.
const LibraryStackList* g_libraryStacks = nullptr;
const CursorServices* g_cursorServices = nullptr;

// The order matters: a load with no stated kind tries kind 10 before kind 1. The last entry only
// ends the list.
const ResourceKind kCursorKinds[] = {
    {kKindWindowsCursor, 0},
    {kKindProgramCursor, 0},
    {kNoResourceKind, 0},
};

using StackGetResourceMethod = intptr_t(intptr_t kind, uint32_t id, const unsigned char* name);
using StackAddResourceMethod = intptr_t(intptr_t kind, const unsigned char* name);
using ItemNameMethod = intptr_t(unsigned char* name);

// An empty counted name (length byte 0) counts as no name, which makes the searches fall back to
// the number.
bool HasName(const unsigned char* name) { return name != nullptr && name[0] != 0; }

// Module lookups take C strings; a counted name is at most 255 characters.
void ToCString(const unsigned char* counted, char* out) {
    // Byte 0 is the length: 3,'a','b','c' becomes "abc" plus a terminator. The output needs up to
    // 255 + 1 = 256 bytes.
    std::memcpy(out, counted + 1, counted[0]);
    out[counted[0]] = 0;
}

// Goes through the object's actual class, so methods written for Resource see a subclass's own
// stored class and kind list.
ResourceClassVariables& VariablesOf(void* object) {
    return ResourceVariables(ClassOf(object));
}

// Step 1 of the search for one stack: its stored items, then its library.
intptr_t SearchStack(Resource* self, int16_t number, const unsigned char* name, ObjectHandle stack) {
    // A stored class of 0 skips the item search, and only the stack's library is tried.
    const intptr_t storedClass = VariablesOf(self).storedClass;
    if (storedClass != 0) {
        // The number is widened through uint16_t so that it is not sign-extended: -2 is asked for
        // as 65534, not as 4294967294.
        auto item = reinterpret_cast<ObjectHandle>(Send<StackGetResourceMethod>(
            stack, kSelGetResource, storedClass, uint32_t(uint16_t(number)), HasName(name) ? name : nullptr));
        if (item != nullptr) {
            // Sent rather than called, so a subclass can react to its new source. This path fills
            // in no handle, module or kind.
            Send<ResourceObjectMethod>(self, kSelSetSourceObject, item);
            Release(item);   // GetResource's reference; the resource keeps its own
            return 1;
        }
    }
    // A stack holds a library record only when the settings allowed loading it.
    auto record = reinterpret_cast<Handle>(Send<intptr_t()>(stack, kSelGetDLL));
    if (record != nullptr) {
        ModuleHandle module = nullptr;
        // The module handle is read from the first bytes of the record's data; a null one means
        // there is no library to search.
        std::memcpy(&module, HandleData(record), sizeof(module));
        if (module != nullptr) {
            // kNoResourceKind leaves the choice of kind to the loader. The named form finds the
            // number and kind first, then sends LoadFromModule itself.
            const intptr_t found =
                HasName(name) ? Send<LoadNamedFromModuleMethod>(self, kSelLoadNamedFromModule, name, module)
                              : Send<LoadFromModuleMethod>(self, kSelLoadFromModule, number, module, kNoResourceKind);
            if (found != 0) return found;
        }
    }
    return 0;
}

// ---- Resource -------------------------------------------------------------

intptr_t Resource_LoadResource(Resource* self, int16_t number, const unsigned char* name, ObjectHandle stack) {
    // A null stack is allowed: the search then starts with the library stacks.
    if (stack != nullptr) {
        const intptr_t found = SearchStack(self, number, name, stack);
        if (found != 0) return found;
    }
    if (g_libraryStacks != nullptr && g_libraryStacks->count != nullptr && g_libraryStacks->get != nullptr) {
        // Runs downwards so that the last added library wins: with three libraries the order is 2,
        // 1, 0.
        for (int index = g_libraryStacks->count() - 1; index >= 0; --index) {
            ObjectHandle library = g_libraryStacks->get(index);
            if (library == nullptr) continue;
            const intptr_t found = SearchStack(self, number, name, library);
            // Released before the result is tested, so the reference is dropped whether or not the
            // search ends here.
            Release(library);
            if (found != 0) return found;
        }
    }
    for (int index = 0; index < GetResourceModuleCount(); ++index) {
        ModuleHandle module = GetResourceModule(index);
        const intptr_t found =
            HasName(name) ? Send<LoadNamedFromModuleMethod>(self, kSelLoadNamedFromModule, name, module)
                          : Send<LoadFromModuleMethod>(self, kSelLoadFromModule, number, module, kNoResourceKind);
        if (found != 0) return found;
    }
    // The built-in set comes last, so a stack, library or module can replace a built-in resource
    // of the same number or name.
    return HasName(name) ? Send<LoadByNameMethod>(self, kSelLoadByName, name)
                         : Send<LoadByIDMethod>(self, kSelLoadByID, number);
}

// The base loaders answer 0, meaning nothing found, so a class that does not override one simply
// falls through that step of the search.
intptr_t Resource_LoadByID(Resource*, int16_t) { return 0; }
intptr_t Resource_LoadByName(Resource*, const unsigned char*) { return 0; }
intptr_t Resource_LoadFromModule(Resource*, int16_t, ModuleHandle, int16_t) { return 0; }
intptr_t Resource_LoadFromFile(Resource*) { return 0; }
intptr_t Resource_LoadFromObject(Resource*, ObjectHandle) { return 0; }
intptr_t Resource_SaveToObject(Resource*, ObjectHandle) { return 0; }

intptr_t Resource_LoadNamedFromModule(Resource* self, const unsigned char* name, ModuleHandle module) {
    // The class's kind list drives the lookup; a class without one cannot find module resources by
    // name.
    const ResourceKind* kinds = VariablesOf(self).kinds;
    if (kinds == nullptr || !HasName(name)) return 0;
    char text[256];
    ToCString(name, text);
    for (; kinds->kind != kNoResourceKind; ++kinds) {
        const uint16_t number = FindNamedResource(module, text, uint16_t(kinds->kind));
        // The first kind that knows the name decides. Its number is loaded under that same kind,
        // and the result is returned even when it is 0.
        if (number != 0)
            return Send<LoadFromModuleMethod>(self, kSelLoadFromModule, int16_t(number), module, kinds->kind);
    }
    return 0;
}

intptr_t Resource_GetID(Resource* self) {
    // A stored item answers for itself, so the number field matters only for resources without a
    // source.
    if (self->source != nullptr) return Send<intptr_t()>(self->source, kSelGetID);
    return self->number;
}

intptr_t Resource_GetName(Resource* self, unsigned char* name) {
    if (self->source != nullptr) {
        // Returns 1 for any source, even when the item's name is empty; Cursor_GetName tests the
        // text for that reason.
        Send<ItemNameMethod>(self->source, kSelGetName, name);
        return 1;
    }
    if (self->number != 0 &&
        GetResourceName(self->module, uint16_t(self->number), uint16_t(self->kind), name))
        return 1;
    name[0] = 0;
    return 0;
}

intptr_t Resource_SetSourceObject(Resource* self, ObjectHandle object) {
    // Setting the same object again must stop here: releasing first could drop its last reference
    // before the Retain.
    if (object == self->source) return 0;
    Release(self->source);
    Retain(object);
    self->source = object;
    return 0;
}

intptr_t Resource_GetSourceObject(Resource* self) {
    // The caller gets a reference of its own and must release it.
    Retain(self->source);
    return reinterpret_cast<intptr_t>(self->source);
}

intptr_t Resource_SaveToStack(Resource* self, ObjectHandle stack, const unsigned char* name) {
    const intptr_t storedClass = VariablesOf(self).storedClass;
    if (stack == nullptr || storedClass == 0) return 0;
    auto item = reinterpret_cast<ObjectHandle>(
        Send<StackAddResourceMethod>(stack, kSelAddResource, storedClass, name));
    if (item == nullptr) return 0;
    // AddResource's reference becomes the source object's.
    Release(self->source);
    // Set directly rather than through SetSourceObject, which would retain the item once more.
    self->source = item;
    // The source is already in place when the subclass writes its data. With no kind nothing was
    // loaded, so there is nothing to write.
    if (self->kind != kNoResourceKind) Send<ResourceObjectMethod>(self, kSelSaveToObject, item);
    // A second reference, for the caller, beside the one held in source.
    Retain(item);
    return reinterpret_cast<intptr_t>(item);
}

intptr_t Resource_Free(Resource* self) {
    Release(self->source);
    self->source = nullptr;
    // Names ResourceClass rather than the object's class: for a Cursor, the superclass of its own
    // class would lead back to this method.
    return SendSuper<intptr_t()>(ResourceClass, self, kSelFree);
}

intptr_t Resource_Init(Resource* self) {
    SendSuper<intptr_t()>(ResourceClass, self, kSelInit);
    self->handle = 0;
    // Set to null before any use, because SetSourceObject and Free release whatever is here.
    self->source = nullptr;
    self->module = nullptr;
    self->number = 0;
    self->kind = kNoResourceKind;
    self->releaseHandle = 0;
    return 0;
}

intptr_t Resource_InitClass(ClassRecord* classRecord) {
    // Defaults for a class with neither stored items nor module kinds; Cursor_InitClass writes its
    // own values.
    ResourceVariables(classRecord) = ResourceClassVariables{0, nullptr};
    return 0;
}

// Class-level lookups: the receiver is the class record.
Resource* LookUp(ClassRecord* classRecord, int16_t number, const unsigned char* name, ObjectHandle stack) {
    // The object is created before the search, since the loaders are its own methods. On failure
    // it is released and the caller gets null.
    auto* resource = NewObject<Resource>(classRecord);
    if (resource == nullptr) return nullptr;
    if (Send<LoadResourceMethod>(resource, kSelLoadResource, number, name, stack) != 0) return resource;
    Release(resource);
    return nullptr;
}

intptr_t Resource_GetObjectByID(ClassRecord* classRecord, int16_t number, ObjectHandle stack) {
    return reinterpret_cast<intptr_t>(LookUp(classRecord, number, nullptr, stack));
}

intptr_t Resource_GetObjectByName(ClassRecord* classRecord, const unsigned char* name, ObjectHandle stack) {
    // Without this test an empty name would turn into a search for number 0.
    if (!HasName(name)) return 0;
    return reinterpret_cast<intptr_t>(LookUp(classRecord, 0, name, stack));
}

// Asks the built-in set only; stacks, libraries and modules are not searched.
intptr_t Resource_NewByID(ClassRecord* classRecord, int16_t number) {
    auto* resource = NewObject<Resource>(classRecord);
    if (resource == nullptr) return 0;
    if (Send<LoadByIDMethod>(resource, kSelLoadByID, number) != 0) return reinterpret_cast<intptr_t>(resource);
    Release(resource);
    return 0;
}

intptr_t Resource_CreateFromObject(ClassRecord* classRecord, ObjectHandle item) {
    auto* resource = NewObject<Resource>(classRecord);
    // Only the source is set. The handle stays 0 and the kind stays kNoResourceKind, as Init left
    // them.
    if (resource != nullptr) Resource_SetSourceObject(resource, item);
    return reinterpret_cast<intptr_t>(resource);
}

// Listed in the same order as the selectors in the header, which is the method-table order.
const MethodBinding kResourceOperations[] = {
    Bind<&Resource_LoadResource>(kSelLoadResource),
    Bind<&Resource_LoadByID>(kSelLoadByID),
    Bind<&Resource_LoadByName>(kSelLoadByName),
    Bind<&Resource_LoadFromModule>(kSelLoadFromModule),
    Bind<&Resource_LoadNamedFromModule>(kSelLoadNamedFromModule),
    Bind<&Resource_LoadFromFile>(kSelLoadFromFile),
    Bind<&Resource_GetID>(kSelResourceGetID),
    Bind<&Resource_GetName>(kSelResourceGetName),
    Bind<&Resource_SetSourceObject>(kSelSetSourceObject),
    Bind<&Resource_GetSourceObject>(kSelGetSourceObject),
    Bind<&Resource_SaveToStack>(kSelSaveToStack),
    Bind<&Resource_LoadFromObject>(kSelLoadFromObject),
    Bind<&Resource_SaveToObject>(kSelSaveToObject),
    Bind<&Resource_GetObjectByID>(kSelGetObjectByID),
    Bind<&Resource_NewByID>(kSelNewByID),
    Bind<&Resource_GetObjectByName>(kSelGetObjectByName),
    Bind<&Resource_CreateFromObject>(kSelCreateFromObject),
};

const MethodBinding kResourceOverrides[] = {
    Bind<&Resource_Free>(kSelFree),
    Bind<&Resource_Init>(kSelInit),
    Bind<&Resource_InitClass>(kSelInitClass),
};

// ---- Cursor ---------------------------------------------------------------

void StoreLoaded(Resource* self, uint32_t handle, ModuleHandle module, int16_t kind, int16_t number) {
    // Written only after a successful load, so a failed attempt leaves the earlier fields as they
    // were.
    self->handle = handle;
    self->module = module;
    self->kind = kind;
    self->number = number;
}

intptr_t Cursor_LoadFromModule(Resource* self, int16_t number, ModuleHandle module, int16_t kind) {
    if (g_cursorServices == nullptr || g_cursorServices->loadCursorResource == nullptr) return 0;
    for (const ResourceKind* entry = kCursorKinds; entry->kind != kNoResourceKind; ++entry) {
        // A stated kind limits the loop to its own entry: kind 1 skips the first entry, and a kind
        // outside the list loads nothing.
        if (kind != kNoResourceKind && entry->kind != kind) continue;
        const uint32_t handle = g_cursorServices->loadCursorResource(module, number, entry->kind);
        if (handle != 0) {
            StoreLoaded(self, handle, module, entry->kind, number);
            return intptr_t(handle);
        }
    }
    return 0;
}

intptr_t Cursor_LoadByID(Resource* self, int16_t number) {
    if (g_cursorServices == nullptr || g_cursorServices->loadCursorByNumber == nullptr) return 0;
    const uint32_t handle = g_cursorServices->loadCursorByNumber(number);
    if (handle == 0) return 0;
    // The null module marks the cursor as built-in.
    StoreLoaded(self, handle, nullptr, kKindWindowsCursor, number);
    return intptr_t(handle);
}

intptr_t Cursor_LoadByName(Resource* self, const unsigned char* name) {
    if (!HasName(name) || g_cursorServices == nullptr || g_cursorServices->cursorNumberByName == nullptr)
        return 0;
    const int16_t number = g_cursorServices->cursorNumberByName(name);
    // Number 0 means the name is unknown. A known one goes through LoadByID, so the fields are
    // stored in one place.
    return number != 0 ? Send<LoadByIDMethod>(self, kSelLoadByID, number) : 0;
}

intptr_t Cursor_GetName(Resource* self, unsigned char* name) {
    if (Resource_GetName(self, name) != 0 && name[0] != 0) return 1;
    // Cleared before the second attempt, and again after it, so a failed lookup leaves an empty
    // name in the buffer.
    name[0] = 0;
    if (self->number != 0 && g_cursorServices != nullptr && g_cursorServices->getCursorName != nullptr &&
        g_cursorServices->getCursorName(self->number, name))
        return 1;
    name[0] = 0;
    return 0;
}

intptr_t Cursor_SetActive(Resource* self) {
    if (self->handle != 0 && g_cursorServices != nullptr && g_cursorServices->setCursorAndShow != nullptr)
        g_cursorServices->setCursorAndShow(self->handle);
    return 0;
}

intptr_t Cursor_Free(Resource* self) {
    // The handle is given back only when releaseHandle is set; Init clears that flag.
    if (self->releaseHandle != 0 && self->handle != 0 && g_cursorServices != nullptr &&
        g_cursorServices->freeLoadedResource != nullptr)
        g_cursorServices->freeLoadedResource(self->handle);
    self->handle = 0;
    return SendSuper<intptr_t()>(CursorClass, self, kSelFree);
}

intptr_t Cursor_InitClass(ClassRecord* classRecord) {
    // Cursors are never stored items of a stack.
    ResourceVariables(classRecord) = ResourceClassVariables{0, kCursorKinds};
    // Runs while the class is being initialised, so services installed later do not get this call.
    if (g_cursorServices != nullptr && g_cursorServices->readCursorMetrics != nullptr)
        g_cursorServices->readCursorMetrics();
    return 0;
}

const MethodBinding kCursorOperations[] = {
    Bind<&Cursor_SetActive>(kSelSetActive),
};

const MethodBinding kCursorOverrides[] = {
    Bind<&Cursor_Free>(kSelFree),
    Bind<&Cursor_GetName>(kSelResourceGetName),
    Bind<&Cursor_LoadFromModule>(kSelLoadFromModule),
    Bind<&Cursor_LoadByID>(kSelLoadByID),
    Bind<&Cursor_LoadByName>(kSelLoadByName),
    Bind<&Cursor_InitClass>(kSelInitClass),
};

}  // namespace

// Returns a reference into the class record itself, so assigning to it changes the variables of
// that class alone.
ResourceClassVariables& ResourceVariables(ClassRecord* classRecord) {
    return *static_cast<ResourceClassVariables*>(ClassVariables(classRecord));
}

void SetLibraryStackList(const LibraryStackList* list) { g_libraryStacks = list; }
void SetCursorServices(const CursorServices* services) { g_cursorServices = services; }

const ClassRegistration kResourceRegistration = {
    &ResourceClass, kResourceObjectClassDataSize, sizeof(Resource), kResourceOperations, kResourceOverrides,
    &Resource_InitClass, nullptr,
};

// Cursor adds no fields, so its objects have the size of a Resource; handle and releaseHandle are
// already there.
const ClassRegistration kCursorRegistration = {
    &CursorClass, kResourceObjectClassDataSize, sizeof(Resource), kCursorOperations, kCursorOverrides,
    &Cursor_InitClass, nullptr,
};
