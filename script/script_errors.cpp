#include "script/script_errors.h"

namespace {
ScriptErrorObserver TheObserver = nullptr;
}

void SetScriptErrorObserver(ScriptErrorObserver observer) { TheObserver = observer; }

void RaiseScriptError(int32_t id, int32_t extra) {
    if (TheObserver != nullptr) TheObserver(id, extra);
    throw ScriptError{id, extra};
}
