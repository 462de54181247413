// put, get and expressions over the engine's own variables (the variables
// context of the running handler), not a stand-in table.
#include "evaluator_test_support.h"

#include "script/script_constants.h"
#include "objects/dictionary.h"
#include "script/variables.h"

using namespace script_test;

namespace {

class EngineVariablesTest : public EvaluatorTest {
protected:
    // The base fixture has to run first, because engineVariables_ is expected to be set once it is
    // done. If the assertion fails, the test body is skipped.
    void SetUp() override {
        EvaluatorTest::SetUp();
        ASSERT_NE(engineVariables_, nullptr);
        SetVariableAccess(engineVariables_);
    }
};

// The rows share their variables and depend on their order: x grows to "<one 2 three>", and its
// first character is then replaced by the 43 held in it. A missing item or line is filled in with
// delimiters, so item 3 of the unset y gives ",,z".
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
    // An unset name evaluates to itself, so "v" shows that the new level does not see the outer
    // variable.
    EXPECT_EQ(EvalText("v"), "v");
    EXPECT_EQ(Run("put \"inner\" into v"), 0);
    EXPECT_EQ(EvalText("v"), "inner");
    ContextPopLevel(context);
    EXPECT_EQ(EvalText("v"), "outer");
}

// Levels are reused after their handler ends: each new one starts empty,
// deeper nests than the tables kept get tables of their own, and a level
// still held elsewhere is never handed out again.
TEST_F(EngineVariablesTest, ALevelStartsEmptyEvenWhenItsTableIsReused) {
    ScriptContext* context = GetVariablesContext();
    ASSERT_NE(context, nullptr);
    for (int round = 0; round < 3; ++round) {
        for (int depth = 1; depth <= 12; ++depth) {
            ContextPushLevel(context);
            EXPECT_EQ(EvalText("v"), "v") << round << " " << depth;
            EXPECT_EQ(EvalText("w"), "w") << round << " " << depth;
            EXPECT_EQ(Run("put " + std::to_string(depth) + " into v"), 0);
            // Item 3 of an unset w gives exactly ",,x"; text left from an earlier use of the table
            // would show up when the levels are unwound below.
            EXPECT_EQ(Run("put \"x\" into item 3 of w"), 0);
        }
        for (int depth = 12; depth >= 1; --depth) {
            EXPECT_EQ(EvalText("v"), std::to_string(depth));
            EXPECT_EQ(EvalText("w"), ",,x");
            ContextPopLevel(context);
        }
    }
    ContextPushLevel(context);
    Variable* held = context->locals;
    // This extra reference keeps the table alive past the pop, so the next push must take a
    // different one. The name stored in it is still found afterwards, which shows that neither the
    // pop nor the push cleared it.
    Retain(held);
    EXPECT_EQ(Run("put 5 into kept"), 0);
    ContextPopLevel(context);
    ContextPushLevel(context);
    EXPECT_NE(context->locals, held);
    EXPECT_EQ(EvalText("kept"), "kept");
    ContextPopLevel(context);
    VariableSlotRef ref{};
    EXPECT_GE(DictFind(held->names, reinterpret_cast<const unsigned char*>("\x04kept"), &ref), 0);
    Release(held);
}

}  // namespace
