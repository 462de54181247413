/*
 * Stores command results in the script variable "it" through the engine's variable access table,
 * and turns a failed store into a script error.
 */
#include "commands/command_values.h"

#include "script/chunks.h"
#include "script/evaluator_services.h"
#include "script/property_values.h"
#include "script/script_value.h"
#include "script/vocabulary.h"

namespace {

// Returns 0 on success. A missing table or set routine gives an error number too, so callers have
// one case to handle.
int32_t SetIt(const ScriptValue* value) {
    const VariableAccess* variables = GetVariableAccess();
    return variables != nullptr && variables->set != nullptr
               ? variables->set(kWordIt, nullptr, IntoPrepositionId(), value)
               : kErrContainerExpected;
}

}  // namespace

void StoreIntoIt(const ScriptValue* value) {
    if (const int32_t error = SetIt(value)) RaiseScriptError(error);
}

void StoreBytesIntoIt(const void* bytes, uint32_t length) {
    ScriptValue value{};
    SetValueBytes(&value, bytes, length, false);
    const int32_t error = SetIt(&value);
    // Released before the error is raised, so a failed store gives up the value as well.
    DiscardValue(&value);
    if (error != 0) RaiseScriptError(error);
}
