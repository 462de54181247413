// Script errors as exceptions: {id, extra}. With extra 0 the id names a text
// of the program's string table, otherwise extra names the module whose
// string table holds it.
#pragma once
#include <cstdint>

struct ScriptError {
    int32_t id;
    int32_t extra;
};

// Raises the error; never returns.
[[noreturn]] void RaiseScriptError(int32_t id, int32_t extra = 0);
