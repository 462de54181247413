// Resources found by number or name: the Resource base class (RES_) owns the
// search order over a stack's stored items, its stack library, the library
// stacks, the resource modules and a built-in set; Cursor (CRSR) loads mouse
// cursors. Cursors are kept as data here: the drawing layer supplies the
// built-in cursor set and shows cursors through CursorServices.
#pragma once
#include <cstdint>
#include "stackdb/contracts/class_ids.h"
#include "platform/util/errors.h"
#include "platform/util/handles.h"
#include "runtime/call.h"

struct ClassRegistration;

extern ClassRecord* ResourceClass;
extern ClassRecord* CursorClass;
extern const ClassRegistration kResourceRegistration;
extern const ClassRegistration kCursorRegistration;

// The kind under which nothing was loaded, and the end of a kind list.
inline constexpr int16_t kNoResourceKind = -1;
// Cursor kinds: a Windows cursor resource and the program's own cursors.
inline constexpr int16_t kKindWindowsCursor = 10;
inline constexpr int16_t kKindProgramCursor = 1;
// The stored-resource class that stands for the stack's own icon library.
inline constexpr intptr_t kStoredIconLibrary = 1;

struct Resource {
    SimpleObjectHeader header;
    uint32_t handle;         // what the subclass loaded, 0 when nothing
    ObjectHandle source;     // the stored stack item this stands for, held once
    ModuleHandle module;     // null for a built-in resource
    int16_t number;
    int16_t kind;            // kNoResourceKind when none
    uint8_t releaseHandle;   // Cursor's Free releases the handle when set
};

struct ResourceKind {
    int16_t kind;            // kNoResourceKind ends a list
    int16_t reserved;
};

// Each subclass's copy of Resource's class variables.
struct ResourceClassVariables {
    intptr_t storedClass;            // 0: the class has no stored items
    const ResourceKind* kinds;       // null: none
};
inline constexpr uint16_t kResourceObjectClassDataSize =
    uint16_t(kClassVariablesOffset + sizeof(ResourceClassVariables));
ResourceClassVariables& ResourceVariables(ClassRecord* classRecord);

// Operations of Resource, in method-table order.
inline constexpr Selector kSelLoadResource = SelectorOf("LoadResource");
inline constexpr Selector kSelLoadByID = SelectorOf("LoadByID");
inline constexpr Selector kSelLoadByName = SelectorOf("LoadByName");
inline constexpr Selector kSelLoadFromModule = SelectorOf("LoadFromModule");
inline constexpr Selector kSelLoadNamedFromModule = SelectorOf("LoadNamedFromModule");
inline constexpr Selector kSelLoadFromFile = SelectorOf("LoadFromFile");
inline constexpr Selector kSelResourceGetID = SelectorOf("GetID");
inline constexpr Selector kSelResourceGetName = SelectorOf("GetName");
inline constexpr Selector kSelSetSourceObject = SelectorOf("SetSourceObject");
inline constexpr Selector kSelGetSourceObject = SelectorOf("GetSourceObject");
inline constexpr Selector kSelSaveToStack = SelectorOf("SaveToStack");
inline constexpr Selector kSelLoadFromObject = SelectorOf("LoadFromObject");
inline constexpr Selector kSelSaveToObject = SelectorOf("SaveToObject");
inline constexpr Selector kSelGetObjectByID = SelectorOf("GetObjectByID");
inline constexpr Selector kSelNewByID = SelectorOf("NewByID");
inline constexpr Selector kSelGetObjectByName = SelectorOf("GetObjectByName");
inline constexpr Selector kSelCreateFromObject = SelectorOf("CreateFromObject");
// Cursor's own operation.
inline constexpr Selector kSelSetActive = SelectorOf("SetActive");

using LoadResourceMethod = intptr_t(int16_t number, const unsigned char* name, ObjectHandle stack);
using LoadByIDMethod = intptr_t(int16_t number);
using LoadByNameMethod = intptr_t(const unsigned char* name);
using LoadFromModuleMethod = intptr_t(int16_t number, ModuleHandle module, int16_t kind);
using LoadNamedFromModuleMethod = intptr_t(const unsigned char* name, ModuleHandle module);
using ResourceNameMethod = intptr_t(unsigned char* name);
using ResourceObjectMethod = intptr_t(ObjectHandle object);
using ResourceNoArgMethod = intptr_t();
using SaveToStackMethod = intptr_t(ObjectHandle stack, const unsigned char* name);
using GetObjectByIDMethod = intptr_t(int16_t number, ObjectHandle stack);
using GetObjectByNameMethod = intptr_t(const unsigned char* name, ObjectHandle stack);
using NewByIDMethod = intptr_t(int16_t number);
using CreateFromObjectMethod = intptr_t(ObjectHandle item);

// The library stacks, last added searched first. Each stack handed out is
// held by one reference that the caller releases. Until the runtime's list
// is installed there are none.
struct LibraryStackList {
    int (*count)();
    ObjectHandle (*get)(int index);   // 0-based
};
void SetLibraryStackList(const LibraryStackList* list);   // null: none

// What the drawing layer provides for cursors. A null entry finds nothing.
struct CursorServices {
    uint32_t (*loadCursorByNumber)(int16_t number);
    int16_t (*cursorNumberByName)(const unsigned char* name);
    bool (*getCursorName)(int16_t number, unsigned char* name);   // counted, 256 bytes
    uint32_t (*loadCursorResource)(ModuleHandle module, int16_t number, int16_t kind);
    void (*setCursorAndShow)(uint32_t handle);
    void (*freeLoadedResource)(uint32_t handle);
    void (*readCursorMetrics)();
};
void SetCursorServices(const CursorServices* services);   // null: none

// Typed calls of the class-level lookups. The objects belong to the caller.
inline Resource* GetResourceByID(ClassRecord* resourceClass, int16_t number, ObjectHandle stack) {
    return reinterpret_cast<Resource*>(
        SendClass<GetObjectByIDMethod>(resourceClass, kSelGetObjectByID, number, stack));
}
inline Resource* GetResourceByName(ClassRecord* resourceClass, const unsigned char* name,
                                   ObjectHandle stack) {
    return reinterpret_cast<Resource*>(
        SendClass<GetObjectByNameMethod>(resourceClass, kSelGetObjectByName, name, stack));
}
