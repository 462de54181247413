#include "script/engine_imports.h"

#include "script/registries.h"
#include "script/script_alert.h"
#include "script/scanner.h"

namespace {

// The database only asks; whether the name could go is its own concern.
void UnregisterForDatabase(const unsigned char* name, uint16_t index, ClassId classId) {
    UnregisterUserProperty(name, int16_t(index), classId);
}

}  // namespace

void FillScriptEngineImports(KevaImportTable* table) {
    table->registerUserProperty = &RegisterUserProperty;
    table->unregisterUserProperty = &UnregisterForDatabase;
    table->wordCharTable = WordCharTable.data();
    table->scriptAlert = &ScriptAlert;
}
