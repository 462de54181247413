// The registry of stack-format drivers: an ordered table whose first driver
// is the default; the program lists and tries the drivers in table order.
#include "stackdb/stack_format.h"

#include "stackdb/keva_constants.h"

namespace {

// A handle of driver addresses, grown by one per registration.
Handle driverTable = nullptr;
uint16_t driverCount = 0;

StackFormatDriver** Drivers() { return static_cast<StackFormatDriver**>(HandleData(driverTable)); }

}  // namespace

extern "C" {

StackFormatDriver* _GTN_REGISTERSTACKFORMAT(StackFormatDriver* driver) {
    if (driver == nullptr || driverCount == 0xFFFF) return nullptr;
    uint32_t size = uint32_t(driverCount + 1) * sizeof(StackFormatDriver*);
    bool grown = driverTable == nullptr ? (driverTable = AllocHandle(size)) != nullptr
                                        : ResizeHandle(driverTable, size);
    if (!grown) {
        // The drivers registered before stay as they were.
        _GTN_REPORTSTACKERROR(kErrNoMemory);
        return nullptr;
    }
    Drivers()[driverCount++] = driver;
    return driver;
}

StackFormatDriver* _GTN_FINDSTACKFORMAT(uint32_t typeId) {
    for (uint16_t i = 0; i < driverCount; ++i) {
        if (Drivers()[i]->typeId == typeId) return Drivers()[i];
    }
    return nullptr;
}

uint16_t _GTN_GETSTACKFORMATCOUNT(void) { return driverCount; }

StackFormatDriver* _GTN_GETSTACKFORMAT(uint16_t index) {
    return index < driverCount ? Drivers()[index] : nullptr;
}

StackFormatDriver* _GTN_MOVESTACKFORMAT(uint32_t typeId, uint16_t index) {
    if (index >= driverCount) return nullptr;
    for (uint16_t i = 0; i < driverCount; ++i) {
        if (Drivers()[i]->typeId == typeId) {
            StackFormatDriver* displaced = Drivers()[index];
            Drivers()[index] = Drivers()[i];
            Drivers()[i] = displaced;
            return displaced;
        }
    }
    return nullptr;
}

void _GTN_FREESTACKFORMATS(void) {
    // A driver's shutdown may not register or free drivers; walk a stable table.
    for (uint16_t i = 0; i < driverCount; ++i) {
        if (Drivers()[i]->DriverShutdown != nullptr) Drivers()[i]->DriverShutdown();
    }
    FreeHandle(driverTable);
    driverTable = nullptr;
    driverCount = 0;
}

}  // extern "C"
