// Feeds the program's string table to its resource module.
#include "resources/program_strings.h"

namespace {

// Each subsystem's part, one line each.
const ProgramStringTable* const kProgramStringTables[] = {
    &kRuntimeStringTable,
    &kModificationStringTable,
    &kGraphicsStringTable,
    &kDialogStringTable,
    &kShellStringTable,
};

}  // namespace

void RegisterProgramStrings() {
    for (const ProgramStringTable* table : kProgramStringTables)
        AddStringTable(nullptr, table->entries, table->count);
}
