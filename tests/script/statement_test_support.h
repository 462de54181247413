// Running message-box lines and handlers over the double object world with
// the engine's own variables.
#pragma once
#include <memory>
#include <string>
#include "evaluator_test_support.h"
#include "message_object_double.h"
#include "script/message_path.h"
#include "script/script_runtime.h"
#include "support/script_engine_setup.h"

namespace script_test {

class StatementTest : public EvaluatorTest {
protected:
    void SetUp() override {
        EvaluatorTest::SetUp();
        SetVariableAccess(engineVariables_);
        world_ = std::make_unique<DoubleWorld>();
    }
    void TearDown() override {
        ClearPendingError();
        SetErrorReportHost(nullptr);
        SetCommandsFirst(false);
        SetLockErrorDialogs(false);
        SetLibraryStacks({});
        world_.reset();
        EXPECT_EQ(MessageDepth(), 0);
        EXPECT_EQ(ParameterListDepth(), 0u);
        EvaluatorTest::TearDown();
    }
    // A message-box line: the message box's text afterwards, or "error N"
    // (the error then cleared without a report).
    std::string Line(const std::string& line) { return test_support::MessageBoxLine(line); }
    DoubleWorld& World() { return *world_; }

private:
    std::unique_ptr<DoubleWorld> world_;
};

}  // namespace script_test
