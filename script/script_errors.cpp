#include "script/script_errors.h"

void RaiseScriptError(int32_t id, int32_t extra) {
    throw ScriptError{id, extra};
}
