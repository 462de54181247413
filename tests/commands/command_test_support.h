// Script lines through the engine with the command layer installed, the
// settings read from a WIN.INI of the test's own and a fixed "now".
#pragma once
#include <string>
#include <utility>
#include <vector>

#include <memory>

#include "commands/command_layer.h"
#include "script/script_runtime.h"
#include "script/statement_test_support.h"
#include "support/intl_settings_fixture.h"

namespace commands_test {

// One line and what it gives: the message box's text, or "error N".
struct LineCase {
    const char* line;
    const char* expected;
};

class CommandTest : public script_test::StatementTest {
protected:
    void SetUp() override {
        InstallCommandLayer();
        settings_ = std::make_unique<IntlSettingsScope>();
        StatementTest::SetUp();
    }
    void TearDown() override {
        StatementTest::TearDown();
        settings_.reset();
    }
    void SetIntl(const std::vector<std::pair<std::string, std::string>>& keys) { settings_->SetIntl(keys); }
    template <size_t N>
    void CheckLines(const LineCase (&cases)[N]) {
        for (const LineCase& c : cases) EXPECT_EQ(Line(c.line), c.expected) << c.line;
    }

private:
    std::unique_ptr<IntlSettingsScope> settings_;
};

}  // namespace commands_test
