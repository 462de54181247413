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

// Told of every raise before it unwinds, while the scanner still stands
// where the error happened (the runtime records the position).
using ScriptErrorObserver = void (*)(int32_t id, int32_t extra);
void SetScriptErrorObserver(ScriptErrorObserver observer);
