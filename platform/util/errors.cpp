/*
 * Holds two separate records: the last thrown pair, for catch points, and the last utility error,
 * which waits to be asked for.
 */
#include "platform/util/errors.h"

#include "platform/util/resources.h"

namespace {

int32_t thrownCode = 0;
int32_t thrownExtra = 0;

int32_t lastErrorCode = 0;
ModuleHandle lastErrorModule = nullptr;

}  // namespace

void ThrowError(int32_t code, int32_t extra) {
    thrownCode = code;
    thrownExtra = extra;
    throw ThrownError(code, extra);
}

int32_t GetThrownCode() { return thrownCode; }

int32_t GetThrownExtra() { return thrownExtra; }

// Builds a new ThrownError from the stored pair, so the latest ThrowError decides what goes
// outward.
void RethrowError() { throw ThrownError(thrownCode, thrownExtra); }

void SetUtilityError(int32_t code, ModuleHandle module) {
    lastErrorCode = code;
    // Code 0 drops the module too, so a cleared error names none.
    lastErrorModule = code == 0 ? nullptr : module;
}

int32_t GetUtilityError() { return lastErrorCode; }

ModuleHandle GetUtilityErrorModule() { return lastErrorModule; }

bool GetUtilityErrorText(unsigned char* destination) {
    destination[0] = 0;
    // String ids are 16-bit; a code outside that range has no text.
    if (lastErrorCode <= 0 || lastErrorCode > 0xFFFF) return false;
    return LoadStringResource(destination, lastErrorModule, uint16_t(lastErrorCode));
}
