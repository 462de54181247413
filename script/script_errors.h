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

// RaiseScriptError: script/property_values.h.

// Told of every raise before it unwinds, while the scanner still stands
// where the error happened (the runtime records the position).
using ScriptErrorObserver = void (*)(int32_t id, int32_t extra);
void SetScriptErrorObserver(ScriptErrorObserver observer);
