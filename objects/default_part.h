// The placeholder component: a stored card part whose class the program
// does not have (a class of an extension library that is not loaded) is
// loaded as a DefaultPart instead of failing. It keeps the part's real class
// id and the exact bytes of its stored info record, answers the class name
// "unknown", refuses changes and deletion, and so passes through the program
// and is written back as it was read.
//
//   DefaultPart      Defa  a ComponentBase; info class DefaultPartInfo, view
//                          class DefaultPartView (shell/default_part_view.h)
//   DefaultPartInfo  defi  a ComponentInfo that reads what it understands and
//                          keeps the whole stored record as bytes
#pragma once
#include <cstdint>

#include "objects/component_base.h"
#include "objects/component_info.h"
#include "stackdb/object_store.h"

struct ClassRegistration;

extern ClassRecord* DefaultPartClass;
extern ClassRecord* DefaultPartInfoClass;
extern const ClassRegistration kDefaultPartRegistration;
extern const ClassRegistration kDefaultPartInfoRegistration;

using DefaultPart = ComponentBase;

struct DefaultPartInfo {
    ComponentInfo component;
    uint32_t realClassId;    // the class id the part is stored under
    uint32_t storedSize;     // bytes of the stored info record
    Handle storedBytes;      // a copy of the whole stored record, or null
    // Where the parts this program reads ended when the record was read
    // (from the record's start): the kept tail starts there.
    uint32_t knownSize;
};

inline constexpr int32_t kDefaultPartClassCode = 1000;
inline constexpr const char* kDefaultPartClassName = "unknown";
// What a placeholder answers to GetCantModifyData and GetCantModifyInfo: its
// owner's level, so that it counts as locked whatever its owners say.
inline constexpr intptr_t kPlaceholderLockLevel = 2;

// Operations of both classes, in method-table order: SetRealClassID,
// GetRealClassID and (defi) SetRecordSize, named where the stack database
// sends them (stackdb/object_store.h).

using SetRealClassIdMethod = intptr_t(uint32_t classId);
using GetRealClassIdMethod = intptr_t();
using SetRecordSizeMethod = intptr_t(uint32_t size);
