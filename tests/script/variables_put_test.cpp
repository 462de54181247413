// The variables context under the put command and the evaluator: script
// lines that store into variables and chunks of them, run at two handler
// levels, over the real plain-text chunk class.
#include <gtest/gtest.h>
#include <string>

#include "script/destinations.h"
#include "script/evaluator.h"
#include "script/native_variables.h"
#include "script/scanner.h"
#include "script/script_errors.h"
#include "script/variables.h"
#include "script_test_support.h"

using script_test::Counted;
using script_test::ScriptText;

namespace {

class VariablesPutTest : public script_test::EngineTest {
protected:
    // Runs "put ..." (the word put already read, as the command table calls it).
    int32_t Put(const std::string& operands) {
        ScriptText text(operands + "\r");
        StartScanning(text.data());
        try {
            PutCommand();
        } catch (const ScriptError& e) {
            ResetEvaluator();
            return e.id;
        }
        return 0;
    }

    std::string Eval(const std::string& expression) {
        ScriptText text(expression + "\r");
        StartScanning(text.data());
        unsigned char counted[256];
        EvaluateString(counted);
        return script_test::Text(counted);
    }
};

}  // namespace

TEST_F(VariablesPutTest, ScriptLines) {
    struct Case { const char* put; const char* expression; const char* result; };
    const Case cases[] = {
        {"\"abc\" into x", "x", "abc"},
        {"\"X\" into char 2 of x", "x", "aXc"},
        {"\"!\" after x", "x", "aXc!"},
        {"\"<\" before char 1 of x", "x", "<aXc!"},
        {"\"three\" into line 3 of y", "y", "\r\rthree"},   // missing lines padded with returns
        {"\"b\" into item 2 of z", "z", ",b"},
        {"Hello into w", "w", "Hello"},                       // an unset word stores itself as written
        {"1 + 2 into n", "n * 2", "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.put);
        ASSERT_EQ(Put(c.put), 0);
        EXPECT_EQ(Eval(c.expression), c.result);
    }
    EXPECT_EQ(Eval("char 2 to 3 of x"), "aX");
    EXPECT_EQ(Eval("unsetvar"), "unsetvar");
}

TEST_F(VariablesPutTest, EachHandlerLevelHasItsOwnLocals) {
    ASSERT_EQ(Put("\"caller\" into v"), 0);
    ScriptContext* context = GetVariablesContext();
    ContextPushLevel(context);
    EXPECT_EQ(Eval("v"), "v");
    ASSERT_EQ(Put("\"callee\" into v"), 0);
    EXPECT_EQ(Eval("v"), "callee");
    ContextDefineGlobalVar(context, Counted("shared"));
    ASSERT_EQ(Put("\"from the handler\" into shared"), 0);
    ContextPopLevel(context);
    EXPECT_EQ(Eval("v"), "caller");
    unsigned char counted[256];
    ASSERT_TRUE(GetVariableString(Counted("shared"), counted, true));
    EXPECT_EQ(script_test::Text(counted), "from the handler");
}
