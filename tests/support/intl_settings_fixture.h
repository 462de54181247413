// International settings for a test: WIN.INI in a temporary configuration
// folder, the records rebuilt from it, and a fixed "now" (20 March 2024,
// 10:20:30, a Wednesday). Hold one for the test's length.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/sys/config_folder.h"
#include "platform/sys/profile.h"
#include "platform/util/ticks.h"
#include "support/temp_folder.h"
#include "services/intl_settings.h"

inline int64_t FixedTestNow() { return 3793774830LL; }

class IntlSettingsScope {
public:
    IntlSettingsScope() {
        win::SetConfigurationFolder(folder_.path());
        previousSeconds_ = SetSecondsSource(&FixedTestNow);
        FreeIntlSettings();
    }
    ~IntlSettingsScope() {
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
