// Counted strings and the settings fixture for the services tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/intl_settings_fixture.h"

namespace services_test {

// The length byte decides where the text ends, so zero bytes inside it are kept.
inline std::string Text(const unsigned char* counted) {
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

inline void SetCounted(unsigned char* counted, const std::string& text) {
    counted[0] = uint8_t(text.size());
    for (size_t i = 0; i < text.size() && i < 255; ++i) counted[1 + i] = uint8_t(text[i]);
}

inline int64_t FixedNow() { return FixedTestNow(); }

// The settings scope is a member, so it begins before each test body and ends after it. Derived
// tests change keys through SetIntl.
class IntlTest : public ::testing::Test {
protected:
    void SetIntl(const std::vector<std::pair<std::string, std::string>>& keys) { settings_.SetIntl(keys); }

private:
    IntlSettingsScope settings_;
};

}  // namespace services_test
