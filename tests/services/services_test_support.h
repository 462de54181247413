// International settings in tests: WIN.INI in a temporary configuration
// folder, the records rebuilt from it, and a fixed "now".
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/sys/config_folder.h"
#include "platform/sys/profile.h"
#include "platform/util/ticks.h"
#include "platform/util_temp_folder.h"
#include "services/intl_settings.h"

namespace services_test {

inline std::string Text(const unsigned char* counted) {
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

inline void SetCounted(unsigned char* counted, const std::string& text) {
    counted[0] = uint8_t(text.size());
    for (size_t i = 0; i < text.size() && i < 255; ++i) counted[1 + i] = uint8_t(text[i]);
}

// 20 March 2024, 10:20:30, a Wednesday.
inline int64_t FixedNow() { return 3793774830LL; }

class IntlTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::SetConfigurationFolder(folder_.path());
        previousSeconds_ = SetSecondsSource(&FixedNow);
        FreeIntlSettings();
    }
    void TearDown() override {
        FreeIntlSettings();
        SetSecondsSource(previousSeconds_);
        win::SetConfigurationFolder("");
    }
    // Writes [intl] keys to WIN.INI and tells the settings, as the frame
    // window does on WM_WININICHANGE.
    void SetIntl(const std::vector<std::pair<std::string, std::string>>& keys) {
        for (const auto& [key, value] : keys) ASSERT_TRUE(win::WriteProfileString("intl", key.c_str(), value.c_str()));
        InvalidateIntlSettings();
    }

private:
    TempFolder folder_;
    SecondsSource previousSeconds_ = nullptr;
};

}  // namespace services_test
