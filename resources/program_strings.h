// The program's string table, gathered from one source file per subsystem.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/util/resources.h"

// One subsystem's part of the program's string table.
struct ProgramStringTable {
    const StringResource* entries;
    size_t count;
};

// The parts, one per subsystem (runtime_strings.cpp, ...).
extern const ProgramStringTable kRuntimeStringTable;
extern const ProgramStringTable kModificationStringTable;
extern const ProgramStringTable kGraphicsStringTable;
extern const ProgramStringTable kDialogStringTable;
extern const ProgramStringTable kShellStringTable;

// The product name, and the version line of the splash and About box.
inline constexpr uint16_t kProductNameString = 3;
inline constexpr uint16_t kVersionLineString = 1002;

// The fatal message of a drawing object that could not be created.
inline constexpr uint16_t kMsgMemoryExhausted = 183;

// Adds every part to the program's module (module null), in the order of
// the list in program_strings.cpp.
void RegisterProgramStrings();
