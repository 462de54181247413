/*
 * Raises script errors by recording the place first, then throwing, so control does not come back
 * to the caller.
 */
#include "script/script_errors.h"

#include "script/script_runtime.h"

void RaiseScriptError(int32_t id, int32_t extra) {
    RecordScriptErrorPlace();
    throw ScriptError{id, extra};
}
