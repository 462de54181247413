// A message sender for object tests: the system messages objects send
// through the message path, recorded in order without their closing return.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "objects/object_messages.h"

namespace test_support {

inline std::vector<std::string> g_recordedMessages;

inline bool RecordSystemMessage(ObjectHandle, const unsigned char* message, uint32_t length, int16_t mode) {
    EXPECT_EQ(mode, kMessagePathSystem);
    std::string text(reinterpret_cast<const char*>(message), length);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    g_recordedMessages.push_back(text);
    return false;
}

}  // namespace test_support
