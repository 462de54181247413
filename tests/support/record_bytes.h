// A record object's stored form as the tests read it: written through the
// record protocol (size first, then the write, which must fill exactly that
// size), read back from bytes, and a comparison report's text.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/util/handles.h"
#include "stackdb/contracts/record_object.h"

namespace test_support {

inline std::vector<uint8_t> StoredRecord(void* record, bool portable = false) {
    const uint32_t size = RecordGetSize(record, portable);
    std::vector<uint8_t> bytes(size, 0xEE);
    RecordBuffer buffer{bytes.data(), size};
    EXPECT_EQ(RecordWrite(record, &buffer, 0, portable), size);
    return bytes;
}

// Reads the bytes into the record: the offset after them, or kRecordFailed.
inline uint32_t ReadRecordBytes(void* record, std::vector<uint8_t> bytes, bool portable = false) {
    RecordBuffer buffer{bytes.data(), uint32_t(bytes.size())};
    return RecordRead(record, &buffer, 0, uint32_t(bytes.size()), portable);
}

// A comparison report's text (the report freed), or "<none>".
inline std::string ReportText(Handle report) {
    if (report == nullptr) return "<none>";
    std::string text(static_cast<const char*>(HandleData(report)), GetHandleSize(report));
    FreeHandle(report);
    return text;
}

}  // namespace test_support
