/*
 * Adds one line of text to the end of a growing handle, measuring the entry first so that the
 * handle is resized once and a failure leaves the text as it was.
 */
#include "platform/util/change_report.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr uint8_t kReturn = '\r';

}  // namespace

bool ReportPropertyChange(Handle report, const unsigned char* name, const unsigned char* otherValue,
                          const unsigned char* ownValue, uint8_t delimiter) {
    if (report == nullptr || name == nullptr) return false;
    if (delimiter == 0) delimiter = kDefaultReportDelimiter;
    // The extra byte pays for the closing return; each value's extra byte pays for its delimiter.
    // "top" with "10" and "12" needs 4 + 3 + 3 = 10.
    uint32_t entrySize = name[0] + 1u;
    for (const unsigned char* value : {otherValue, ownValue}) {
        if (value != nullptr) entrySize += value[0] + 1u;
    }
    uint32_t oldSize = GetHandleSize(report);
    if (!ResizeHandle(report, oldSize + entrySize)) return false;
    // Fetched after resizing, since growing may move the block.
    auto* p = static_cast<uint8_t*>(HandleData(report)) + oldSize;
    std::memcpy(p, name + 1, name[0]);
    p += name[0];
    for (const unsigned char* value : {otherValue, ownValue}) {
        if (value == nullptr) continue;
        *p++ = delimiter;
        std::memcpy(p, value + 1, value[0]);
        p += value[0];
    }
    *p = kReturn;
    return true;
}
