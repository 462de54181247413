// Switching one flag of an info record. The library does not know the
// record's layout, so it goes through the record's own flag-word operations.
#include "runtime/call.h"
#include "stackdb/keva.h"

namespace {

constexpr Selector kSelGetInfoFlags = SelectorOf("GetInfoFlags");
constexpr Selector kSelSetInfoFlags = SelectorOf("SetInfoFlags");
constexpr Selector kSelSetModified = SelectorOf("SetModified");

}  // namespace

extern "C" bool _GTN_SETINFOFLAG(ObjectHandle infoRecord, uint16_t lowMask, uint16_t highMask,
                                 bool value) {
    if (infoRecord == nullptr) return false;
    const uint32_t mask = uint32_t(lowMask) | uint32_t(highMask) << 16;
    const uint32_t flags = uint32_t(Send<intptr_t()>(infoRecord, kSelGetInfoFlags));
    if (((flags & mask) != 0) == value) return false;
    Send<intptr_t(uint32_t)>(infoRecord, kSelSetInfoFlags, flags ^ mask);
    Send<intptr_t(uint8_t)>(infoRecord, kSelSetModified, uint8_t(1));
    return true;
}
