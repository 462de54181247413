// Expressions through the evaluator: precedence and grouping, arithmetic
// with its overflow and division rules, comparisons, type tests, text
// searches, constants, points and rectangles, and the error ids.
#include "evaluator_test_support.h"

#include "script/script_constants.h"

using namespace script_test;

namespace {

struct Case {
    const char* expression;
    const char* expected;
};

struct ErrorCase {
    const char* expression;
    int32_t error;
};

class ExpressionTable : public EvaluatorTest {
protected:
    // The table is taken by reference so that N follows from its length. EvalText writes a script
    // error as text, such as "error 63", so a row can expect one.
    template <size_t N>
    void Check(const Case (&cases)[N]) {
        for (const Case& c : cases) EXPECT_EQ(EvalText(c.expression), c.expected) << c.expression;
    }
    template <size_t N>
    void CheckErrors(const ErrorCase (&cases)[N]) {
        for (const ErrorCase& c : cases) EXPECT_EQ(EvalError(c.expression), c.error) << c.expression;
    }
};

// Powers group from the left, so 2 ^ 3 ^ 2 is 8 ^ 2 = 64, and unary minus binds tighter, so -2 ^ 2
// is 4. Joining comes after addition: 1 + 2 & 3 + 4 joins 3 and 7 to "37". "and" binds tighter
// than "or". Since "not" binds tighter than =, "not 1 = 2" applies it to the number 1 and fails.
TEST_F(ExpressionTable, PrecedenceAndGrouping) {
    const Case cases[] = {
        {"2 + 3 * 4", "14"},
        {"2 * 3 + 4", "10"},
        {"10 - 4 - 3", "3"},
        {"2 ^ 3 ^ 2", "64"},
        {"-2 ^ 2", "4"},
        {"2 ^ -1", "0.5"},
        {"(2 + 3) * 4", "20"},
        {"100 / 10 / 5", "2"},
        {"17 div 5 * 2", "6"},
        {"1 + 2 & 3 + 4", "37"},
        {"1 & 2 = 12", "true"},
        {"1 = 1 and 2 is in 123", "true"},
        {"1 = 2 or 1 = 1 and 2 = 2", "true"},
        {"1 = 1 or 1 = 2 and 2 = 3", "true"},
        {"(1 = 1 or 1 = 2) and 2 = 3", "false"},
        {"1 < 2 = true", "true"},
        {"not 1 = 2", "error 63"},
        {"not (1 = 2)", "true"},
        {"not not true", "true"},
        {"- -3", "3"},
        {"+5", "5"},
        {"3 > 2 is in \"true\"", "true"},
        {"\"a\" && \"b\" & \"c\"", "a bc"},
        {"2 * (3 + (4 - 1)) ^ 2", "72"},
    };
    Check(cases);
}

TEST_F(ExpressionTable, IntegerOverflowBecomesReal) {
    // The kind has its own column because 2 as an integer and 2 as a real have the same text.
    // -2147483648 comes out as a real although it fits in 32 bits, and / gives a real even for 6 /
    // 3.
    struct KindCase {
        const char* expression;
        const char* text;
        int16_t kind;
    };
    const KindCase cases[] = {
        {"2147483647 + 1", "2147483648", kValueReal},
        {"2147483646 + 1", "2147483647", kValueInteger},
        {"-2147483647 - 1", "-2147483648", kValueReal},
        {"65536 * 65536", "4294967296", kValueReal},
        {"-2147483647 - 0", "-2147483647", kValueInteger},
        {"2147483648", "2147483648", kValueReal},
        {"6 / 3", "2", kValueReal},
        {"7 div 2", "3", kValueInteger},
        {"1 + 1", "2", kValueInteger},
        {"1.5 + 1", "2.5", kValueReal},
        {"-(-2147483647 - 1)", "2147483648", kValueReal},
    };
    for (const KindCase& c : cases) {
        Outcome o = Eval(c.expression);
        EXPECT_EQ(o.error, 0) << c.expression;
        EXPECT_EQ(o.text, c.text) << c.expression;
        EXPECT_EQ(o.kind, c.kind) << c.expression;
    }
}

// Integers divide truncating and keep the sign of the left operand; real
// remainders take the sign of the divisor (floored), as in 7.0 mod -3 = -2.
TEST_F(ExpressionTable, DivAndModSigns) {
    // div drops the fractions of its operands before it divides: 7 div 2.5 is 7 div 2 = 3, not 2.8
    // cut to 2. For real mod, -7.0 mod 3 is -7 - 3 * -3 = 2, while the integer -7 mod 3 stays -1.
    const Case cases[] = {
        {"7 div 2", "3"},      {"-7 div 2", "-3"},      {"7 div -2", "-3"},    {"-7 div -2", "3"},
        {"7 mod 3", "1"},      {"-7 mod 3", "-1"},      {"7 mod -3", "1"},     {"-7 mod -3", "-1"},
        {"7.0 mod 3", "1"},    {"-7.0 mod 3", "2"},     {"7.0 mod -3", "-2"},  {"-7.0 mod -3", "-1"},
        {"7.5 mod 2", "1.5"},  {"6.0 mod 3", "0"},      {"-6.0 mod 3", "0"},   {"7.9 div 2", "3"},
        {"-7.9 div 2", "-3"},  {"7 div 2.5", "3"},
    };
    Check(cases);
}

// 5 div 0.5 divides by zero because its right operand is cut to 0 first. div needs operands and a
// quotient that fit a 32-bit integer: 3000000000 div 2 fails on its operand although 1500000000
// would fit, and -2147483648 div -1 on its quotient. Unlike addition, it does not move on to a
// real.
TEST_F(ExpressionTable, DivisionByZeroAndOverflow) {
    const ErrorCase cases[] = {
        {"5 / 0", kErrDivideByZero},
        {"0 / 0", kErrDivideByZero},
        {"5 div 0", kErrDivideByZero},
        {"5 mod 0", kErrDivideByZero},
        {"5.5 mod 0", kErrDivideByZero},
        {"5.5 / 0.0", kErrDivideByZero},
        {"5 div 0.5", kErrDivideByZero},
        {"(-2147483647 - 1) div -1", kErrNumberOverflow},
        {"3000000000 div 2", kErrNumberOverflow},
        {"1 div 3000000000", kErrNumberOverflow},
    };
    CheckErrors(cases);
    EXPECT_EQ(EvalText("0 / 5"), "0");
    EXPECT_EQ(EvalText("0 / 0.5"), "0");
}

// Two operands that both read as numbers are compared as numbers, even when quoted, so "10" < "9"
// is false. If one does not, the comparison is by text, so 10 < "9a" is true because "1" sorts
// before "9". Blanks around a number are ignored, and empty is not a number, so it differs from 0.
TEST_F(ExpressionTable, TextAgainstNumberComparison) {
    SetVar("x", "10");
    const Case cases[] = {
        {"\"ABC\" = \"abc\"", "true"},
        {"\"abc\" < \"abd\"", "true"},
        {"10 < 9", "false"},
        {"10 < \"9a\"", "true"},
        {"\"10\" < \"9\"", "false"},
        {"\"\" < \"a\"", "true"},
        {"empty = empty", "true"},
        {"empty = 0", "false"},
        {"1 = 1.0", "true"},
        {"\"1.0\" = 1", "true"},
        {"\" 3 \" = 3", "true"},
        {"\"abc\" = 3", "false"},
        {"true = \"TRUE\"", "true"},
        {"true = 1", "false"},
        {"\"abc\" <> \"ABC\"", "false"},
        {"x > 9", "true"},
        {"x >= 10", "true"},
        {"x <= 9.5", "false"},
        {"\"a\" < \"B\"", "true"},
        {"\"ab\" > \"a\"", "true"},
    };
    Check(cases);
    // With exact comparison letter case counts by character code: "a" is 97 and "B" is 66, so "a"
    // is no longer smaller.
    SetExactComparison(true);
    EXPECT_EQ(EvalText("\"a\" < \"B\""), "false");
    EXPECT_EQ(EvalText("\"ab\" > \"a\""), "true");
}

// For an integer the way the number is written matters: "3" as text passes, 3.0 does not although
// it is whole. A point needs exactly two numbers, so the three in bad make none.
TEST_F(ExpressionTable, TypeTests) {
    SetVar("pt", "1,2");
    SetVar("r", "1,2,3,4");
    SetVar("bad", "10,20,30");
    const Case cases[] = {
        {"3 is a number", "true"},
        {"\"abc\" is a number", "false"},
        {"3 is an integer", "true"},
        {"3.0 is an integer", "false"},
        {"\"3\" is an integer", "true"},
        {"\"3\" is not an integer", "false"},
        {"pt is a point", "true"},
        {"bad is a point", "false"},
        {"r is a rect", "true"},
        {"r is a rectangle", "true"},
        {"pt is a rect", "false"},
        {"true is a boolean", "true"},
        {"\" TRUE \" is a logical", "true"},
        {"\"yes\" is a boolean", "false"},
        {"1 is a boolean", "false"},
        {"5 is a date", "true"},
        {"true is a date", "false"},
        {"\"abc\" is a date", "false"},
        {"3 is a number and \"x\" is not a number", "true"},
        {"3 is a NUMBER", "true"},
    };
    Check(cases);
    EXPECT_EQ(EvalError("3 is a gizmo"), kErrClassNameExpected);
    // This parser accepts four-character texts that begin with "1". It is set for the whole
    // program, so the test takes it out again below.
    SetDateTextParser([](const unsigned char* text, uint32_t n) { return n == 4 && text[0] == '1'; });
    EXPECT_EQ(EvalText("\"1999\" is a date"), "true");
    SetDateTextParser(nullptr);
}

// Empty text is not found in a text, and numbers are searched as text, so 2 is in 123. The search
// ignores case for high bytes as well: \216 is found in a text that ends in \203. A rectangle
// includes its left and top edges but not its right and bottom ones, so 0,0 is within 0,0,10,10
// and 10,10 is not.
TEST_F(ExpressionTable, InContainsWithin) {
    const Case cases[] = {
        {"\"b\" is in \"abc\"", "true"},
        {"\"B\" is in \"abc\"", "true"},
        {"\"d\" is in \"abc\"", "false"},
        {"\"d\" is not in \"abc\"", "true"},
        {"empty is in \"abc\"", "false"},
        {"\"abc\" contains empty", "false"},
        {"\"abc\" contains \"BC\"", "true"},
        {"2 is in 123", "true"},
        {"\"\216\" is in \"CAF\203\"", "true"},
        {"\"5,5\" is within \"0,0,10,10\"", "true"},
        {"\"10,10\" is within \"0,0,10,10\"", "false"},
        {"\"0,0\" is within \"0,0,10,10\"", "true"},
        {"\"20,5\" is not within \"0,0,10,10\"", "true"},
    };
    Check(cases);
    EXPECT_EQ(EvalError("\"x\" is within \"0,0,10,10\""), kErrPointExpected);
    EXPECT_EQ(EvalError("\"1,1\" is within \"0,0,10\""), kErrRectangleExpected);
}

// Constants serve both as text and as numbers: ten is "10" to char 1 and 10 to +. A word that
// cannot be read in another way, such as Hello, stands for itself, and 007 becomes the number 7
// and loses its zeros.
TEST_F(ExpressionTable, ConstantsAndKeywords) {
    const Case cases[] = {
        {"true", "true"},
        {"false", "false"},
        {"empty", ""},
        {"zero", "0"},
        {"ten + one", "11"},
        {"space", " "},
        {"quote & \"a\" & quote", "\"a\""},
        {"comma", ","},
        {"colon", ":"},
        {"up", "up"},
        {"down", "down"},
        {"length(return & tab & linefeed & formfeed)", "4"},
        {"pi", "3.141593"},
        {"e", "2.718282"},
        {"char 3 of pi", "1"},
        {"char 2 of true", "r"},
        {"char 1 of ten", "1"},
        {"Hello", "Hello"},
        {"Hello & World", "HelloWorld"},
        {"the", "the"},
        {"then", "then"},
        {"\"quoted\"", "quoted"},
        {"007", "7"},
    };
    Check(cases);
}

// An empty line and a gap inside an expression have separate errors: the first gives
// kErrOperandExpected, "1 +" gives kErrNoOperandFound. Logical operators take booleans and not
// numbers, so "1 and true" fails.
TEST_F(ExpressionTable, BadExpressions) {
    const ErrorCase cases[] = {
        {"", kErrOperandExpected},
        {"1 +", kErrNoOperandFound},
        {"(1 + 2", kErrCloseBracketExpected},
        {")", kErrNoOperandFound},
        {".", kErrNumberExpected},
        {"\"a\" + 1", kErrNumberExpected},
        {"-\"a\"", kErrNumberExpected},
        {"not 5", kErrBooleanExpected},
        {"1 and true", kErrBooleanExpected},
        {"true or \"x\"", kErrBooleanExpected},
        {"nosuchfunction(1)", kErrFunctionNotFound},
        {"char 1 x", kErrOfExpected},
        {"the last word 2 of x", kErrOfExpected},
        {"length(1", kErrCloseBracketExpected},
        {"the long sqrt of 4", kErrUnknownModifier},
        {"the property zork of x", kErrPropertyExpected},
    };
    CheckErrors(cases);
}

// The depth limit has to turn deep nesting into a script error before the native stack runs out.
// Brackets and chains of "not" both count; 40 brackets are still within the limit.
TEST_F(ExpressionTable, DeepNestingRaisesRecursionTooDeep) {
    std::string deep(5000, '(');
    deep += "1";
    deep += std::string(5000, ')');
    EXPECT_EQ(EvalError(deep), kErrRecursionTooDeep);
    std::string unary;
    for (int i = 0; i < 3000; ++i) unary += "not ";
    EXPECT_EQ(EvalError(unary + "true"), kErrRecursionTooDeep);
    std::string fine(40, '(');
    EXPECT_EQ(EvalText(fine + "2" + std::string(40, ')') + " * 2"), "4");
}

TEST_F(ExpressionTable, BareWordsAndVariables) {
    SetVar("x", "hello");
    EXPECT_EQ(EvalText("x"), "hello");
    EXPECT_EQ(EvalText("X"), "hello");
    EXPECT_EQ(EvalText("y"), "y");
    EXPECT_EQ(EvalText("MixedCase"), "MixedCase");
    EXPECT_EQ(Var("y"), "<none>");   // reading never creates a variable
}

TEST_F(ExpressionTable, PointsAndRectanglesFromValues) {
    ScriptValue v{kValueNone, {}, nullptr};
    PortPoint p{};
    // The text gives the horizontal coordinate first. The last argument is false for this first
    // fill, when v is still empty, and true for the later ones, which replace a text.
    SetValueBytes(&v, "30,10", 5, false);
    ASSERT_TRUE(GetValuePoint(&v, &p));
    EXPECT_EQ(p.h, 30);
    EXPECT_EQ(p.v, 10);
    SetValueBytes(&v, "10,20,30", 8, true);
    EXPECT_FALSE(GetValuePoint(&v, &p));
    PortRect r{};
    SetValueBytes(&v, "1,2,3,4", 7, true);
    ASSERT_TRUE(GetValueRect(&v, &r));
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 4);
    SetValueBytes(&v, "1,2", 3, true);
    EXPECT_FALSE(GetValueRect(&v, &r));
    DiscardValue(&v);
}

}  // namespace

namespace {

TEST_F(ExpressionTable, WordOperatorsAndMacCharacters) {
    const Case cases[] = {
        {"1 is 1", "true"},
        {"\"a\" is not \"A\"", "false"},
        {"2 \262 3", "true"},    // ≤
        {"3 \263 4", "false"},   // ≥
        {"1 \255 2", "true"},    // ≠
        {"9 \326 3", "3"},       // ÷
        {"1 <> 2", "true"},
        {"1 >< 1", "false"},
        {"2 => 2", "true"},
        {"2 =< 1", "false"},
        {"\"x\" && \"y\"", "x y"},
    };
    Check(cases);
}

TEST_F(ExpressionTable, ClassTypesAskTheObjectModel) {
    static ObjectServices services{};
    // The double answers by class and exact text. Registering gizmo ties the word to
    // TextChunkClass, so "is a gizmo" reaches this function with that class; unregistered, the
    // word is an unknown class name, as TypeTests shows.
    services.textNamesObjectOfClass = [](const unsigned char* text, uint32_t n, ClassRecord* cls) {
        return cls == TextChunkClass && std::string(reinterpret_cast<const char*>(text), n) == "thing 1";
    };
    SetObjectServices(&services);
    ASSERT_GE(RegisterClassName(reinterpret_cast<const unsigned char*>("\5gizmo"), TextChunkClass), 0);
    EXPECT_EQ(EvalText("\"thing 1\" is a gizmo"), "true");
    EXPECT_EQ(EvalText("\"thing 2\" is a gizmo"), "false");
    EXPECT_EQ(EvalText("\"thing 1\" is not a gizmo"), "false");
    EXPECT_EQ(EvalText("\"thing 1\" is an object"), "false");
}

TEST_F(ExpressionTable, TextOrRestOfLine) {
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"\"boing\"", "boing"},
        {"1 + 2", "3"},
        {"harpsichord", "harpsichord"},
        {"my sound file", "my"},
    };
    for (const auto& c : cases) {
        ScriptText text(std::string(c.line) + "\r");
        StartScanning(text.data());
        unsigned char out[256];
        EvaluateTextOrRestOfLine(out);
        EXPECT_EQ(Text(out), c.expected) << c.line;
        // The scanner reads from text, which dies at the end of this round, so it has to be
        // cleared first.
        ClearScanner();
    }
}

TEST_F(ExpressionTable, LongTextsBeyond64K) {
    std::string big;
    // This makes 208894 bytes, so offsets into the text no longer fit in 16 bits. The last line
    // ends in a return, which does not count as one more line: the number of lines is 20000.
    for (int i = 1; i <= 20000; ++i) big += "line " + std::to_string(i) + "\r";
    ASSERT_GT(big.size(), 65536u);
    SetVar("big", big);
    EXPECT_EQ(EvalText("line 15000 of big"), "line 15000");
    EXPECT_EQ(EvalText("word 2 of line 19999 of big"), "19999");
    EXPECT_EQ(EvalText("the number of lines of big"), "20000");
    EXPECT_EQ(EvalText("the last line of big"), "line 20000");
    EXPECT_EQ(EvalText("length(big) > 65536"), "true");
    EXPECT_EQ(EvalText("big is a number"), "false");
    EXPECT_EQ(Run("put \"X\" into line 18000 of big"), 0);
    EXPECT_EQ(EvalText("line 17999 to 18001 of big"), "line 17999\rX\rline 18001");
}

TEST_F(ExpressionTable, LiteralsLongerThan32767CharactersAreWhole) {
    const std::string letters(40000, 'a');
    EXPECT_EQ(EvalText("the length of \"" + letters + "\""), "40000");
    EXPECT_EQ(EvalText("the length of \"" + letters), "40000");   // open at the end of the line
    EXPECT_EQ(EvalText("char 40000 to 40002 of \"" + letters + "bc\""), "abc");
    const std::string digits(40000, '7');
    // As the source of a chunk the digits keep their 40000 characters and are not turned into a
    // shorter number text first.
    EXPECT_EQ(EvalText("the length of char 1 to 40000 of " + digits), "40000");
}

}  // namespace

namespace {

TEST_F(ExpressionTable, RunawayRecursionThroughFunctionsRaises81) {
    std::string nested;
    for (int i = 0; i < 3000; ++i) nested += "the length of ";
    EXPECT_EQ(EvalError(nested + "\"x\""), kErrRecursionTooDeep);
    // x holds a call on itself, so the evaluation has no end of its own and stops at the depth
    // limit.
    SetVar("x", "value(x)");
    EXPECT_EQ(EvalError("value(x)"), kErrRecursionTooDeep);
    // value gives a finished number: (1 + 2) * 2 is 6, where pasting the text in would give 1 + 2
    // * 2 = 5.
    SetVar("y", "1 + 2");
    EXPECT_EQ(EvalText("value(y) * 2"), "6");
}

}  // namespace

namespace {

// A point or rectangle may be written as separate expressions with commas or as one expression
// whose text holds the numbers. The count must match: r has four, so it is no point. The zeros in
// the error rows are not checked.
TEST_F(ExpressionTable, PointAndRectangleEntryPoints) {
    SetVar("pt", "30,10");
    SetVar("r", "1,2,3,4");
    const struct {
        const char* text;
        int32_t error;
        int16_t h, v;
    } points[] = {
        {"30, 10", 0, 30, 10},
        {"15 * 2, 5 + 5", 0, 30, 10},
        {"pt", 0, 30, 10},
        {"\"7,8\"", 0, 7, 8},
        {"1", kErrPointExpected, 0, 0},
        {"1, \"x\"", kErrPointExpected, 0, 0},
        {"r", kErrPointExpected, 0, 0},
    };
    for (const auto& c : points) {
        ScriptText text(std::string(c.text) + "\r");
        StartScanning(text.data());
        PortPoint p{};
        EXPECT_EQ(TryEvaluatePoint(&p), c.error) << c.text;
        if (c.error == 0) {
            EXPECT_EQ(p.h, c.h) << c.text;
            EXPECT_EQ(p.v, c.v) << c.text;
        }
        ClearScanner();
    }
    const struct {
        const char* text;
        int32_t error;
        int16_t left, top, right, bottom;
    } rects[] = {
        {"1, 2, 3, 4", 0, 1, 2, 3, 4},
        {"r", 0, 1, 2, 3, 4},
        {"\"10,20,30,40\"", 0, 10, 20, 30, 40},
        {"1, 2, 3", kErrRectangleExpected, 0, 0, 0, 0},
        {"pt", kErrRectangleExpected, 0, 0, 0, 0},
    };
    for (const auto& c : rects) {
        ScriptText text(std::string(c.text) + "\r");
        StartScanning(text.data());
        PortRect r{};
        EXPECT_EQ(TryEvaluateRect(&r), c.error) << c.text;
        if (c.error == 0) {
            EXPECT_EQ(r.left, c.left) << c.text;
            EXPECT_EQ(r.top, c.top) << c.text;
            EXPECT_EQ(r.right, c.right) << c.text;
            EXPECT_EQ(r.bottom, c.bottom) << c.text;
        }
        ClearScanner();
    }
}

TEST_F(ExpressionTable, TypedEntryPointsAndTheirErrors) {
    const struct {
        const char* text;
        // Lambdas without captures convert to this pointer type, so entry points with different
        // output types fit in one table. Just the error code is compared; the integer entry point
        // accepts 1.5.
        int32_t (*run)();
        int32_t error;
    } cases[] = {
        {"1 + 1", [] { int32_t n = 0; return TryEvaluateInteger(&n); }, 0},
        {"1.5", [] { int32_t n = 0; return TryEvaluateInteger(&n); }, 0},
        {"\"x\"", [] { int32_t n = 0; return TryEvaluateInteger(&n); }, kErrIntegerExpected},
        {"\"x\"", [] { long double r = 0; return TryEvaluateReal(&r); }, kErrRealExpected},
        {"1", [] { bool b = false; return TryEvaluateBoolean(&b); }, kErrBooleanExpected},
        {"1 < 2", [] { bool b = false; return TryEvaluateBoolean(&b); }, 0},
        {"", [] { return TryEvaluateExpression(); }, kErrOperandExpected},
    };
    for (const auto& c : cases) {
        ScriptText text(std::string(c.text) + "\r");
        StartScanning(text.data());
        EXPECT_EQ(c.run(), c.error) << c.text;
        ClearScanner();
    }
    ScriptText text("\"abc\" & 1\r");
    StartScanning(text.data());
    unsigned char counted[256];
    EvaluateString(counted);
    EXPECT_EQ(Text(counted), "abc1");
    ClearScanner();
}

}  // namespace

namespace {

// Scrambled expressions end in a script error or a value, never in a crash,
// and leave the evaluator balanced.
TEST_F(ExpressionTable, ScrambledExpressionsFailCleanly) {
    // x holds a comma, a return and a blank, so item, line and word chunks have something to
    // split.
    SetVar("x", "a,b\rc d");
    const char* const pieces[] = {
        "1", "2.5", "x", "\"t\"", "(", ")", "+", "-", "*", "/", "div", "mod", "^", "&", "&&", "=",
        "<>", "<", ">=", "and", "or", "not", "is in", "contains", "is a", "number", "is within",
        "there is a", "char", "word", "item", "line", "of", "to", "the", "last", "any", "length",
        "max", ",", "empty", "true", "pi", "msg", "value", "number of", "chars", "e", ".",
    };
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    int values = 0, errors = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string expression;
        int count = 1 + int(next() % 9);
        for (int i = 0; i < count; ++i) {
            if (i > 0) expression += ' ';
            expression += pieces[next() % std::size(pieces)];
        }
        Outcome o = Eval(expression);
        if (o.error > 0)
            ++errors;
        else
            ++values;
        // The evaluator must have unwound fully after a value and after an error alike; a leftover
        // would falsify the rounds after it, so the first one ends the test.
        ASSERT_EQ(OperandStackDepth(), 0u) << expression;
        ASSERT_EQ(EvaluationDepth(), 0) << expression;
    }
    EXPECT_GT(values, 0);
    EXPECT_GT(errors, 0);
}

}  // namespace
