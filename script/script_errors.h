// Script errors as exceptions: {id, extra}. With extra 0 the id names a text
// of the program's string table, otherwise extra names the module whose
// string table holds it.
#pragma once
#include <cstdint>

#include "script/property_values.h"

struct ScriptError {
    int32_t id;
    int32_t extra;
};

// RaiseScriptError: script/property_values.h. Each raise is recorded by
// the running engine (RecordScriptErrorPlace, script/script_runtime.h)
// before it unwinds, while the scanner still stands where it happened.
