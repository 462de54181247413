// Built-in functions through the function table, in both call forms, with
// their argument rules, modifiers and errors.
#include "evaluator_test_support.h"

#include "script/builtin_functions.h"
#include "script/script_constants.h"

using namespace script_test;

namespace {

struct Case {
    const char* expression;
    const char* expected;
};

class FunctionTest : public EvaluatorTest {
protected:
    // Taking the array by reference lets the compiler deduce its length, so a table can grow
    // without a count to keep in step.
    template <size_t N>
    void Check(const Case (&cases)[N]) {
        for (const Case& c : cases) EXPECT_EQ(EvalText(c.expression), c.expected) << c.expression;
    }
};

TEST_F(FunctionTest, TableRegistersEveryRow) {
    for (uint32_t i = 0; i < BuiltinFunctionCount(); ++i)
        EXPECT_NE(LookupFunction(BuiltinFunctionName(i)), nullptr) << Text(BuiltinFunctionName(i));
    // Ids must not be negative, because -1 is the modifier value that means none was written, as
    // the object count test at the end relies on.
    EXPECT_GE(LongModifierId(), 0);
    EXPECT_GE(ShortModifierId(), 0);
    EXPECT_NE(GlobalModifierId(), LocalModifierId());
    EXPECT_NE(RelativeModifierId(), RelModifierId());
}

// A routine returns nothing itself: it leaves its answer in ResultRegister, from where the
// expression takes it.
void Fn_answer(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    SetValueInteger(&ResultRegister, 42, true);
}
void Fn_other(int16_t, int16_t) { SetValueInteger(&ResultRegister, 7, true); }

// A routine installed from above the engine is there at once and after a restart.
TEST_F(FunctionTest, InstalledRoutinesStayAcrossRestarts) {
    InstallBuiltinFunction(Counted("installedanswer"), &Fn_answer);
    EXPECT_EQ(EvalText("installedanswer()"), "42");
    // The restart happens without a second install, so the lookup after it succeeds only if the
    // engine keeps installed routines apart from what a shutdown clears. Installing under a name
    // already taken then replaces the routine.
    ShutdownScriptEngine();
    ASSERT_EQ(InitScriptEngine(), 0);
    EXPECT_EQ(LookupFunction(Counted("installedanswer")), &Fn_answer);
    InstallBuiltinFunction(Counted("installedanswer"), &Fn_other);
    EXPECT_EQ(LookupFunction(Counted("installedanswer")), &Fn_other);
}

TEST_F(FunctionTest, BothCallForms) {
    SetVar("x", "hello");
    // The two forms bind differently. Brackets enclose a whole expression, so sqrt(4 + 5) is 3,
    // while "of" takes just the next factor, so the sqrt of 4 + 5 is 2 + 5 = 7. Character codes
    // wrap at 256: 321 - 256 = 65 gives "A". The abs of the smallest 32-bit integer, 2147483648,
    // no longer fits that type and must still come out positive.
    const Case cases[] = {
        {"length(x)", "5"},
        {"the length of x", "5"},
        {"length of x", "5"},
        {"the length of x & \"!\"", "5!"},
        {"length(x & \"!\")", "6"},
        {"the sqrt of 4 + 5", "7"},
        {"sqrt of 4 + 5", "7"},
        {"sqrt(4 + 5)", "3"},
        {"the upper of x", "HELLO"},
        {"upper(\"MiXed\") & lower(\"MiXed\")", "MIXEDmixed"},
        {"the abs of -3", "3"},
        {"abs(-2.5)", "2.5"},
        {"abs(-2147483647 - 1)", "2147483648"},
        {"the chartonum of \"A\"", "65"},
        {"chartonum(empty)", "0"},
        {"numtochar(65)", "A"},
        {"numtochar(321)", "A"},
        {"the numtochar of 97", "a"},
        {"char 2 of the upper of x", "E"},
        {"length(length(x))", "1"},
    };
    Check(cases);
}

TEST_F(FunctionTest, Numbers) {
    SetVar("tablist", "1\t5\r3");
    // Halves round away from zero, while trunc cuts towards zero. A single text argument is read
    // as a list separated by commas, tabs or returns, so max(tablist) sees 1, 5 and 3. Empty
    // entries are skipped and do not count as 0: otherwise min(",5,2") would be 0, not 2.
    // compound(1, 3) is (1 + 1) to the power of 3, and annuity at rate 0 is the number of periods.
    const Case cases[] = {
        {"round(2.5)", "3"},
        {"round(-2.5)", "-3"},
        {"round(2.4)", "2"},
        {"round(2.567, 2)", "2.57"},
        {"trunc(-2.7)", "-2"},
        {"trunc(2.7)", "2"},
        {"the trunc of 9.99", "9"},
        {"max(1, 2, 3)", "3"},
        {"max(3, 1)", "3"},
        {"min(4, -1, 2)", "-1"},
        {"sum(1, 2, 3.5)", "6.5"},
        {"average(2, 4)", "3"},
        {"max(\"1,2,3\")", "3"},
        {"max(tablist)", "5"},
        {"sum(\"1,,2,\")", "3"},
        {"average(\"2,4,6\")", "4"},
        {"min(\",5,2\")", "2"},
        {"random(0)", "0"},
        {"random(1)", "1"},
        {"annuity(0, 5)", "5"},
        {"compound(1, 3)", "8"},
        {"sqrt(-1)", "NAN"},
        {"sqrt(0)", "0"},
        {"ln(0)", "NAN"},
        {"ln1(-1)", "NAN"},
        {"ln1(0)", "0"},
        {"log2(0)", "NAN"},
        {"exp2(10)", "1024"},
        {"log2(1024)", "10"},
        {"log(1000)", "3"},
        {"hash(\"New\")", "750736"},
        {"value(\"3 + 4\")", "7"},
        {"the value of \"2 * 3\"", "6"},
    };
    Check(cases);
    // A negative bound works like its absolute value, so the results lie from 1 to 5. Repeated
    // draws give a value outside the range a chance to show up.
    for (int i = 0; i < 50; ++i) {
        Outcome o = Eval("random(-5)");
        // Stops here on an error, since std::stoi would throw on a text that holds no number.
        ASSERT_EQ(o.error, 0);
        int n = std::stoi(o.text);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 5);
    }
    // The text alone can't tell 3 from 3.0, so the kinds are checked too: average stays real even
    // when the result is whole, and round gives an integer only without a digits argument.
    Outcome avg = Eval("average(2, 4)");
    EXPECT_EQ(avg.kind, kValueReal);
    EXPECT_EQ(Eval("round(2.5)").kind, kValueInteger);
    EXPECT_EQ(Eval("round(2.567, 2)").kind, kValueReal);
}

TEST_F(FunctionTest, OffsetsAndCounting) {
    SetVar("twolines", "a\rbc");
    const Case cases[] = {
        {"offset(\"b\", \"abc\")", "2"},
        {"offset(empty, \"abc\")", "0"},
        {"offset(\"B\", \"abc\")", "0"},
        {"ioffset(\"B\", \"abc\")", "2"},
        {"offset(\"z\", \"abc\")", "0"},
        {"offset(\"a\", empty)", "0"},
        {"lineoffset(\"c\", twolines)", "2"},
        {"lineoffset(\"a\", twolines)", "1"},
        {"lineioffset(\"C\", twolines)", "2"},
        {"lineoffset(\"C\", twolines)", "0"},
        {"the number of chars of \"abc\"", "3"},
        {"number(items of \"a,b\")", "2"},
        {"the number of lines in twolines", "2"},
    };
    Check(cases);
    // With the switch on, offset itself ignores case: the same expression gave 0 in the table
    // above.
    SetOffsetIgnoresCase(true);
    EXPECT_EQ(EvalText("offset(\"B\", \"abc\")"), "2");
}

TEST_F(FunctionTest, HandlerParameters) {
    EXPECT_EQ(EvalText("the paramcount"), "0");
    EXPECT_EQ(EvalText("the params"), "");
    EXPECT_EQ(EvalText("param(0)"), "");
    // Static, because the lambdas below capture nothing and could not reach a local array.
    static ScriptValue entries[4];
    // Entry 0 is the handler's name and the parameters start at entry 1, so a count of 4 gives a
    // paramcount of 3.
    SetValueBytes(&entries[0], "mouseUp", 7, false);
    SetValueInteger(&entries[1], 1, false);
    SetValueBytes(&entries[2], "two", 3, false);
    SetValueReal(&entries[3], 2.5L, false);
    SetParameterListSource([](const ScriptValue** out, int32_t* count) {
        *out = entries;
        *count = 4;
        return true;
    });
    // "the param of 1 + 1" shows the factor rule again: parameter 1 is 1, and 1 is added to it,
    // giving 2. Parameter 2 would have been "two". In "the params" each parameter is quoted,
    // numbers included.
    const Case cases[] = {
        {"the paramcount", "3"},
        {"paramcount()", "3"},
        {"the params", "mouseUp \"1\",\"two\",\"2.5\""},
        {"param(0)", "mouseUp"},
        {"param(2)", "two"},
        {"the param of 1 + 1", "2"},
        {"param(5)", ""},
        {"param(-1)", ""},
    };
    Check(cases);
    // With the name as the only entry, the list is the bare name, with no quotes or commas after
    // it.
    SetParameterListSource([](const ScriptValue** out, int32_t* count) {
        *out = entries;
        *count = 1;
        return true;
    });
    EXPECT_EQ(EvalText("the params"), "mouseUp");
    // The source is removed before the values are discarded, so that no later expression can reach
    // entries that have been given up.
    SetParameterListSource(nullptr);
    for (ScriptValue& v : entries) DiscardValue(&v);
}

TEST_F(FunctionTest, Errors) {
    struct ErrorCase {
        const char* expression;
        int32_t error;
    };
    // A list inside one text is split only in the bracket form: max("1,2,3") is 3 in the test
    // above, but after "of" the same text has to be a single number. random accepts 1.5 although
    // it refuses "x". An error inside the text given to value comes out as the error of the whole
    // expression.
    const ErrorCase cases[] = {
        {"the max of 1,2", kErrCloseBracketExpected},
        {"the max of \"1,2,3\"", kErrRealExpected},
        {"max(1 2)", kErrCloseBracketExpected},
        {"max(\"1,x\")", kErrRealExpected},
        {"max(\"1 2\")", kErrCloseBracketExpected},
        {"the long length of \"a\"", kErrUnknownModifier},
        {"the short abs of 1", kErrUnknownModifier},
        {"abs(\"x\")", kErrNumberExpected},
        {"trunc(\"x\")", kErrRealExpected},
        {"round(\"x\")", kErrRealExpected},
        {"round(1.5, \"x\")", kErrIntegerExpected},
        {"numtochar(\"x\")", kErrIntegerExpected},
        {"random(1.5)", 0},
        {"random(\"x\")", kErrIntegerExpected},
        {"offset(\"a\")", kErrMissingParameter},
        {"annuity(1)", kErrMissingParameter},
        {"param(\"x\")", kErrIntegerExpected},
        {"number(\"x\")", kErrIllegalParameter},
        {"the number of chars \"abc\"", kErrOfExpected},
        {"the relative number of chars of \"abc\"", kErrUnknownModifier},
        {"value(\"1 +\")", kErrNoOperandFound},
        {"sqrt(\"a\")", kErrRealExpected},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(EvalError(c.expression), c.error) << c.expression;
}

// A function handler in the message path takes name(...) calls, not the
// "the name of" form.
TEST_F(FunctionTest, HandlersTakeParenthesisedCalls) {
    static ObjectServices services{};
    services.sendFunctionMessage = [](const unsigned char* name) {
        // Answering false leaves the call to the built-in function, which is why upper still gives
        // "A" below.
        if (Text(name) != "length") return false;
        // The handler has to read the argument from the script itself; here its value is dropped
        // and replaced by "handled".
        EvaluateExpression();
        SetValueBytes(&ResultRegister, "handled", 7, true);
        return true;
    };
    SetObjectServices(&services);
    EXPECT_EQ(EvalText("length(\"abc\")"), "handled");
    EXPECT_EQ(EvalText("the length of \"abc\""), "3");
    EXPECT_EQ(EvalText("upper(\"a\")"), "A");
}

}  // namespace

namespace {

// The object forms of number go to the object model (a double here: "cards"
// counts 7, and "card 2" is number 2 when counted relative).
TEST_F(FunctionTest, NumberOfObjectsAsksTheObjectModel) {
    static ObjectServices services{};
    // The modifier is -1 when none was written. AcceptWord takes counted text, so the octal escape
    // in front of each word is its length.
    services.countObjects = [](int16_t modifier, int32_t* count) {
        if (modifier == -1 && AcceptWord(reinterpret_cast<const unsigned char*>("\5cards"))) {
            *count = 7;
            return true;
        }
        if (modifier != -1 && AcceptWord(reinterpret_cast<const unsigned char*>("\4card"))) {
            *count = EvaluateIntegerFactor();
            // Reads one factor and not a whole expression, so operators after the card number stay
            // with the surrounding expression.
            return true;
        }
        // False means that the words were not recognised. The function then reports an unknown
        // modifier if one was written, and an illegal parameter if not.
        return false;
    };
    // Without services there is nobody to count cards, so the phrase fails. The same words succeed
    // once the double is installed.
    SetObjectServices(nullptr);
    EXPECT_EQ(EvalError("the number of cards"), kErrIllegalParameter);
    SetObjectServices(&services);
    EXPECT_EQ(EvalText("the number of cards"), "7");
    EXPECT_EQ(EvalText("the number of cards + 1"), "8");
    EXPECT_EQ(EvalText("the relative number of card 2"), "2");
    // "rel" and "relative" have different ids but must both be let through to the object model.
    EXPECT_EQ(EvalText("the rel number of card 3"), "3");
    EXPECT_EQ(EvalError("the relative number of bananas"), kErrUnknownModifier);
    EXPECT_EQ(EvalError("the long number of cards"), kErrUnknownModifier);
    // Chunk counting goes on working while an object model is installed.
    EXPECT_EQ(EvalText("the number of words of \"a b\""), "2");
    EXPECT_EQ(EvalError("the number of bananas"), kErrIllegalParameter);
}

}  // namespace
