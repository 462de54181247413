// The storage classes between PersistentObject and the document classes:
//
//   ContainerObject  MSTO  a stored object that holds sub-objects and whose
//                          info record and script live in the stack
//                          database; superclass of cards, backgrounds,
//                          resources and roots (PersistentObject's layouts)
//   ResourceContainer ORES a resource of a stack or root (a stored menu, an
//                          icon library) holding resource items of its
//                          class's ItemClass (class data ResourceClassData)
//   ResourceItem     OSRS  an item inside a resource (a menu item, an icon)
//   RootObject       ROOT  the top object of a stack database: a file path
//                          and resources; superclass of stacks (instance
//                          RootObjectFields, class data RootClassData)
#pragma once
#include <cstdint>

#include "objects/persistent_operations.h"

extern ClassRecord* ContainerObjectClass;
extern const ClassRegistration kContainerObjectRegistration;

inline constexpr Selector kSelDiscard = SelectorOf("Discard");
using DiscardMethod = intptr_t();

extern ClassRecord* RootObjectClass;
extern const ClassRegistration kRootObjectRegistration;

struct RootClassData {
    PersistentClassData persistent;
    uint32_t defaultFormat;   // stack-format type id used when a caller passes 0
};
inline constexpr uint16_t kRootClassDataSize = uint16_t(kClassVariablesOffset + sizeof(RootClassData));
inline RootClassData* RootClassDataOf(ClassRecord* classRecord) {
    return static_cast<RootClassData*>(ClassVariables(classRecord));
}

// RootObject's operations, in method-table order (SetPath and GetPath: kSel*
// of the object store).
inline constexpr Selector kSelCloseRoot = SelectorOf("CloseRoot");
inline constexpr Selector kSelGetFileVersion = SelectorOf("GetFileVersion");
inline constexpr Selector kSelGetOpenMode = SelectorOf("GetOpenMode");
inline constexpr Selector kSelSetDefaultFormat = SelectorOf("SetDefaultFormat");
inline constexpr Selector kSelGetDefaultFormat = SelectorOf("GetDefaultFormat");
inline constexpr Selector kSelCreateRoot = SelectorOf("CreateRoot");
inline constexpr Selector kSelOpenRoot = SelectorOf("OpenRoot");

using SetPathMethod = intptr_t(const unsigned char* path);      // 1 when it changed
using CreateRootMethod = intptr_t(const unsigned char* name);   // class operation
using SetDefaultFormatMethod = intptr_t(uint32_t typeId);       // class operation

extern ClassRecord* ResourceContainerClass;
extern const ClassRegistration kResourceContainerRegistration;
extern ClassRecord* ResourceItemClass;
extern const ClassRegistration kResourceItemRegistration;

struct ResourceClassData {
    PersistentClassData persistent;
    ClassRecord* itemClass;   // set by each subclass's InitClass
};
inline constexpr uint16_t kResourceClassDataSize =
    uint16_t(kClassVariablesOffset + sizeof(ResourceClassData));
inline ResourceClassData* ResourceClassDataOf(ClassRecord* classRecord) {
    return static_cast<ResourceClassData*>(ClassVariables(classRecord));
}

// ResourceItem's own operations (the icon item overrides them).
inline constexpr Selector kSelGetResData = SelectorOf("GetResData");
inline constexpr Selector kSelSetResData = SelectorOf("SetResData");

// Delete of a resource or an item sends the delete messages, then removes it
// from the database, which takes over the caller's reference.
