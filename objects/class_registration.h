// Registration of the program's built-in classes with the class runtime.
//
// Every built-in class is one row of the class table (shell/class_table.h),
// in registration order. A row whose class exists carries its registration:
// sizes, method tables, class initialisation and the program-wide class
// variable that holds its class record. One routine registers any row; the
// driver walks the fixed start-up order. A subsystem that brings a class
// defines its ClassRegistration next to the class and points the class's row
// at it; rows without one are skipped.
#pragma once
#include <cstdint>
#include <span>
#include "runtime/call.h"

// A class initialisation: receives the new class record once, at registration.
using InitClassFunction = intptr_t (*)(ClassRecord* classRecord);

struct ClassRegistration {
    ClassRecord** classVariable;            // null until registered
    uint16_t classDataSize;                 // class record header and class variables
    uint16_t instanceSize;                  // header included
    std::span<const MethodBinding> newOperations;   // in method-table order
    std::span<const MethodBinding> overrides;
    InitClassFunction initClass;            // also bound in one of the tables; null: none
    // Roots only: the runtime's own registration (_GTN_INITOBJECT, _GTN_INITSIMPLEOBJECT).
    ClassRecord* (*registerRoot)();
};

struct BuiltinClass {
    ClassId id;
    ClassId superclass;             // 0 for a root
    uint16_t newOperationCount;     // sizes of the class's two method tables
    uint16_t overrideCount;
    // The data export of the program that holds the class record (0: none);
    // the two roots' numbers are the runtime's own exports.
    uint16_t exportOrdinal;
    const ClassRegistration* registration;  // null while the class does not exist
};

// The row of a class id in a table, or null.
const BuiltinClass* FindClassRow(std::span<const BuiltinClass> table, ClassId id);

// Registers one class of a table, its missing ancestors first. Answers the
// class record (the one of the first call when called again), or null when
// the class, or one of its ancestors, does not exist or was refused.
ClassRecord* RegisterClassFromTable(std::span<const BuiltinClass> table, ClassId id);
// The card-cache budget in KiB, from the Init section's CardCacheSize.
extern int16_t CardCacheSize;
inline constexpr int16_t kDefaultCardCacheSize = 512;
void SetCardCacheSize(int16_t value);
inline constexpr uint32_t kCardCacheSizeUnit = 1024;
// The most stacks open at once, from the Init section's FileHandles.
extern int16_t FileHandles;
inline constexpr int16_t kDefaultFileHandles = 50;
inline constexpr int16_t kMinFileHandles = 15;
inline constexpr int16_t kMaxFileHandles = 95;
// Clamps to 15..95.
void SetFileHandles(int16_t value);
