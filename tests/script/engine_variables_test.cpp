// put, get and expressions over the engine's own variables (the variables
// context of the running handler), not a stand-in table.
#include "evaluator_test_support.h"

#include "script/script_constants.h"
#include "script/variables.h"

using namespace script_test;

namespace {

class EngineVariablesTest : public EvaluatorTest {
protected:
    void SetUp() override {
        EvaluatorTest::SetUp();
        ASSERT_NE(engineVariables_, nullptr);
        SetVariableAccess(engineVariables_);
    }
};

TEST_F(EngineVariablesTest, PutGetAndChunksOnHandlerVariables) {
    const struct {
        const char* line;
        const char* expression;
        const char* expected;
    } cases[] = {
        {"put \"one two three\" into x", "x", "one two three"},
        {"put \"2\" into word 2 of x", "x", "one 2 three"},
        {"put \"<\" before x", "x", "<one 2 three"},
        {"put \">\" after word 3 of x", "word 3 of x", "three>"},
        {"put \"z\" into item 3 of y", "y", ",,z"},
        {"put \"q\" into line 3 of y", "line 3 of y", "q"},
        {"get 6 * 7", "it", "42"},
        {"get it + 1", "it", "43"},
        {"put it into char 1 of x", "char 1 to 2 of x", "43"},
        {"put 1/4 into n", "n * 4", "1"},
        {"put Hello into greeting", "greeting", "Hello"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.line), 0) << c.line;
        EXPECT_EQ(EvalText(c.expression), c.expected) << c.line;
    }
    EXPECT_EQ(EvalText("undefinedname"), "undefinedname");
    EXPECT_EQ(Eval("n").kind, kValueReal);
}

TEST_F(EngineVariablesTest, EachHandlerLevelHasItsOwnLocals) {
    ScriptContext* context = GetVariablesContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(Run("put \"outer\" into v"), 0);
    ContextPushLevel(context);
    EXPECT_EQ(EvalText("v"), "v");
    EXPECT_EQ(Run("put \"inner\" into v"), 0);
    EXPECT_EQ(EvalText("v"), "inner");
    ContextPopLevel(context);
    EXPECT_EQ(EvalText("v"), "outer");
}

}  // namespace
