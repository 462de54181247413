// The storage classes between PersistentObject and the document classes:
//
//   ContainerObject  MSTO  a stored object that holds sub-objects and whose
//                          info record and script live in the stack
//                          database; superclass of cards, backgrounds,
//                          resources and roots (PersistentObject's layouts)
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
