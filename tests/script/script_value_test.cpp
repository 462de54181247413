// Script values: setters, coercions between kinds, getters, the registers
// and the operand stack.
#include <gtest/gtest.h>
#include <cmath>
#include <string>

#include "platform/util/handles.h"
#include "script/number_format.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_value.h"
#include "script_test_support.h"

using script_test::Counted;

namespace {

// Checks how a script value changes kind, and what is left when a change is refused. A typical
// test builds a value with Owned or a setter, converts or reads it, compares its kind and payload,
// and discards it if it may own a handle. Conversions work on the value itself, so a later check
// sees the new kind; a failed one leaves the old kind in place. The register test runs the
// evaluator from InitEvaluator to ShutdownEvaluator, because the result register, spare text and
// operand stack are shared globals.
std::string TextOf(const ScriptValue& v) {
    uint32_t n = 0;
    const unsigned char* chars = ValueChars(&v, &n);
    return chars != nullptr ? std::string(reinterpret_cast<const char*>(chars), n) : std::string();
}

// Returns a value with text in a handle of its own, which the test has to discard unless a
// conversion has replaced it.
ScriptValue Owned(const std::string& text) {
    ScriptValue v{};
    SetValueBytes(&v, text.data(), uint32_t(text.size()), false);
    return v;
}

class ScriptValueTest : public ::testing::Test {
protected:
    // The number format is global and one test changes it, so it is reset on both sides of a test.
    void SetUp() override { SetScriptNumberFormat(kDefaultNumberFormat); }
    void TearDown() override { SetScriptNumberFormat(kDefaultNumberFormat); }
};

}  // namespace

TEST_F(ScriptValueTest, TextToNumber) {
    struct Case {
        const char* text;
        int16_t kind;   // kValueInteger, kValueReal, or kValueText for "not a number"
        long double number;
    };
    // Surrounding blanks are skipped and empty text counts as 0. A point or exponent makes a real
    // even for a whole number, so "3." and "1e3" are reals; otherwise 32 bits decide, and
    // 2147483648 is one too many for an integer.
    const Case cases[] = {
        {"", kValueInteger, 0},
        {"12", kValueInteger, 12},
        {" 12 ", kValueInteger, 12},
        {"\t7", kValueInteger, 7},
        {"-5", kValueInteger, -5},
        {"+5", kValueInteger, 5},
        {"2147483647", kValueInteger, 2147483647},
        {"-2147483648", kValueInteger, -2147483648.0L},
        {"2147483648", kValueReal, 2147483648.0L},          // past 32 bits: a real
        {"-2147483649", kValueReal, -2147483649.0L},
        {"3.5", kValueReal, 3.5L},
        {"-0.25", kValueReal, -0.25L},
        {"3.", kValueReal, 3},
        {".5", kValueReal, 0.5L},
        {"1e3", kValueReal, 1000},
        {"1E-2", kValueReal, 0.01L},
        {" +2.5e+1 ", kValueReal, 25},
        {"0x10", kValueText, 0},    // no hexadecimal
        {"abc", kValueText, 0},
        {"1 2", kValueText, 0},
        {".", kValueText, 0},
        {"- 5", kValueText, 0},
        {"1e", kValueText, 0},
        {"inf", kValueText, 0},
        {"nan", kValueText, 0},
        {"5\r", kValueText, 0},     // a return is no blank
        {"1,000", kValueText, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptValue v = Owned(c.text);
        bool ok = ValueToNumber(&v);
        if (c.kind == kValueText) {
            EXPECT_FALSE(ok);
            // A refused conversion must leave kind and characters untouched.
            EXPECT_EQ(v.kind, kValueText);
            EXPECT_EQ(TextOf(v), c.text);
        } else {
            ASSERT_TRUE(ok);
            ASSERT_EQ(v.kind, c.kind);
            if (c.kind == kValueInteger)
                EXPECT_EQ(v.payload.integer, int32_t(c.number));
            else
                EXPECT_NEAR(double(v.payload.real), double(c.number), 1e-12);
        }
        DiscardValue(&v);
    }
}

TEST_F(ScriptValueTest, BorrowedTextConvertsLikeOwnedText) {
    const char digits[] = "42";
    ScriptValue v{};
    SetValueBorrowed(&v, digits, 2, false);
    ASSERT_TRUE(ValueToNumber(&v));
    EXPECT_EQ(v.kind, kValueInteger);
    EXPECT_EQ(v.payload.integer, 42);
    SetValueEmpty(&v, false);
    ASSERT_TRUE(ValueToNumber(&v));
    EXPECT_EQ(v.payload.integer, 0);   // adding 1 to empty gives 1
}

TEST_F(ScriptValueTest, VeryLongTextIsNoNumber) {
    // The limit counts characters, not digits: 1 + 32766 = 32767 is accepted, and one more blank
    // makes the same number fail.
    std::string text = "1" + std::string(32766, ' ');   // 32,767 characters
    ScriptValue v = Owned(text);
    EXPECT_TRUE(ValueToNumber(&v));
    EXPECT_EQ(v.payload.integer, 1);
    ScriptValue w = Owned(text + " ");                   // 32,768 characters
    EXPECT_FALSE(ValueToNumber(&w));
    EXPECT_EQ(w.kind, kValueText);
    DiscardValue(&w);
}

TEST_F(ScriptValueTest, TextToBoolean) {
    struct Case { const char* text; int expected; };   // 1 true, 0 false, -1 none
    // Case and surrounding blanks do not matter, but the word must stand alone. Empty text, which
    // converts to the number 0, is no boolean.
    const Case cases[] = {
        {"true", 1}, {"TRUE", 1}, {" true ", 1}, {"\ttrue", 1}, {"True", 1},
        {"false", 0}, {"FaLsE  ", 0},
        {"yes", -1}, {"1", -1}, {"0", -1}, {"truex", -1}, {"tru", -1}, {"true false", -1}, {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptValue v = Owned(c.text);
        bool out = false;
        if (c.expected < 0) {
            EXPECT_FALSE(GetValueBoolean(&v, &out));
            EXPECT_EQ(v.kind, kValueText);
        } else {
            ASSERT_TRUE(GetValueBoolean(&v, &out));
            EXPECT_EQ(out, c.expected == 1);
        }
        DiscardValue(&v);
    }
    ScriptValue one{};
    SetValueInteger(&one, 1, false);
    EXPECT_FALSE(ValueToBoolean(&one));   // the integer 1 is no boolean
    ScriptValue none{};
    DiscardValue(&none);
    EXPECT_FALSE(ValueToBoolean(&none));
}

TEST_F(ScriptValueTest, ScalarsToText) {
    struct Case { ScriptValue value; NumberFormat format; const char* text; };
    ScriptValue i{}, r{}, b{}, f{}, n{};
    SetValueInteger(&i, -42, false);
    SetValueReal(&r, 3.0L, false);
    SetValueBoolean(&b, true, false);
    SetValueBoolean(&f, false, false);
    // Written as a subtraction because 2147483648 does not fit in an int.
    SetValueInteger(&n, -2147483647 - 1, false);
    // The first number of a format is the least count of digits before the point, padded with
    // zeros; the second is the count after it. So 3 becomes "3.00" with 1 and 2, and "003.0" with
    // 3 and 1.
    const Case cases[] = {
        {i, kDefaultNumberFormat, "-42"},
        {n, kDefaultNumberFormat, "-2147483648"},
        {r, kDefaultNumberFormat, "3"},
        {r, NumberFormat{1, 2, true}, "3.00"},
        {r, NumberFormat{3, 1, true}, "003.0"},
        {b, kDefaultNumberFormat, "true"},
        {f, kDefaultNumberFormat, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetScriptNumberFormat(c.format);
        // Works on a copy, because the conversion replaces the number with a text handle.
        ScriptValue v = c.value;
        ASSERT_TRUE(ValueToTextHandle(&v));
        EXPECT_EQ(v.kind, kValueText);
        EXPECT_EQ(v.payload.text.additionalData, nullptr);
        EXPECT_EQ(TextOf(v), c.text);
        DiscardValue(&v);
    }
    ScriptValue none{};
    DiscardValue(&none);
    EXPECT_FALSE(ValueToTextHandle(&none));
    EXPECT_FALSE(ValueToText(&none));
}

TEST_F(ScriptValueTest, ValueToTextKeepsBorrowedText) {
    const char chars[] = "abc";
    ScriptValue v{};
    SetValueBorrowed(&v, chars, 3, false);
    // Borrowed text already counts as text here; ValueToTextHandle goes further and gives the
    // value a handle of its own.
    ASSERT_TRUE(ValueToText(&v));
    EXPECT_EQ(v.kind, kValueBorrowed);
    ASSERT_TRUE(ValueToTextHandle(&v));
    EXPECT_EQ(v.kind, kValueText);
    EXPECT_EQ(TextOf(v), "abc");
    DiscardValue(&v);
}

TEST_F(ScriptValueTest, CoerceToInteger) {
    struct Case { long double real; bool ok; int32_t integer; };
    // The fraction is cut towards zero, but the range is tested before the cut: 2147483647.5 would
    // become 2147483647 and is refused all the same. The lowest integer, -2147483648, is accepted,
    // and NaN is refused.
    const Case cases[] = {
        {2147483648.0L, false, 0},
        {-2147483648.0L, true, -2147483647 - 1},
        {2147483647.0L, true, 2147483647},
        {2147483647.5L, false, 0},
        {3.9L, true, 3},
        {-3.9L, true, -3},
        {-0.5L, true, 0},
        {NAN, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(double(c.real));
        ScriptValue v{};
        SetValueReal(&v, c.real, false);
        EXPECT_EQ(CoerceValue(&v, kValueInteger), c.ok);
        if (c.ok) {
            EXPECT_EQ(v.kind, kValueInteger);
            EXPECT_EQ(v.payload.integer, c.integer);
        } else {
            EXPECT_EQ(v.kind, kValueReal);   // left as it was
        }
    }
    ScriptValue big = Owned("3000000000");
    // The text is a valid real but too large for an integer, so the failure must give back the
    // text and not the real.
    EXPECT_FALSE(CoerceValue(&big, kValueInteger));
    EXPECT_EQ(big.kind, kValueText);
    EXPECT_EQ(TextOf(big), "3000000000");
    int32_t out = 0;
    ScriptValue text = Owned(" 17.8 ");
    ASSERT_TRUE(GetValueInteger(&text, &out));
    EXPECT_EQ(out, 17);
    DiscardValue(&big);
}

TEST_F(ScriptValueTest, CoerceToOtherKinds) {
    ScriptValue v{};
    SetValueInteger(&v, 5, false);
    ASSERT_TRUE(CoerceValue(&v, kValueReal));
    EXPECT_EQ(v.kind, kValueReal);
    EXPECT_EQ(v.payload.real, 5.0L);
    // Numbers become neither borrowed text nor booleans, and the refusals leave the real 5 for the
    // next step.
    EXPECT_FALSE(CoerceValue(&v, kValueBorrowed));
    EXPECT_FALSE(CoerceValue(&v, kValueBoolean));
    ASSERT_TRUE(CoerceValue(&v, kValueText));
    EXPECT_EQ(TextOf(v), "5");
    ASSERT_TRUE(CoerceValue(&v, kValueNone));
    EXPECT_EQ(v.kind, kValueNone);
    long double real = 0;
    ScriptValue t = Owned("2.5");
    ASSERT_TRUE(GetValueReal(&t, &real));
    // 2.5 has an exact binary form, so a plain equality test works.
    EXPECT_EQ(real, 2.5L);
}

TEST_F(ScriptValueTest, CopyOfBorrowedTextIsIndependent) {
    char chars[] = "hello";
    ScriptValue borrowed{};
    SetValueBorrowed(&borrowed, chars, 5, false);
    ScriptValue copy{};
    CopyValue(&copy, &borrowed, false);
    EXPECT_EQ(copy.kind, kValueText);
    EXPECT_EQ(copy.chunkClass, DefaultChunkClass);
    // Changing the array shows through the borrowed value, which still points at it, but not
    // through the copy.
    chars[0] = 'j';
    EXPECT_EQ(TextOf(copy), "hello");
    EXPECT_EQ(TextOf(borrowed), "jello");
    ScriptValue second{};
    CopyValue(&second, &copy, false);
    // Copying owned text makes another handle, so both copies are discarded.
    EXPECT_NE(second.payload.text.handle, copy.payload.text.handle);
    EXPECT_EQ(TextOf(second), "hello");
    DiscardValue(&copy);
    DiscardValue(&second);
}

TEST_F(ScriptValueTest, Blankness) {
    struct Case { std::string text; bool blank; };
    // The 32,767 limit on numbers does not apply here: 40000 blanks are blank, and an x at index
    // 32767 or 40000 is still found. A return is not a blank.
    const Case cases[] = {
        {"", true}, {"   ", true}, {" \t ", true}, {" x", false}, {"\r", false},
        {std::string(40000, ' '), true},
        {std::string(40000, ' ') + "x", false},
        {std::string(32767, ' ') + "x", false},
    };
    for (const Case& c : cases) {
        ScriptValue v = Owned(c.text);
        EXPECT_EQ(IsValueBlank(&v), c.blank) << c.text.size();
        DiscardValue(&v);
    }
    ScriptValue n{};
    SetValueInteger(&n, 0, false);
    // The integer 0 is not blank, although empty text converts to 0.
    EXPECT_FALSE(IsValueBlank(&n));
    SetValueEmpty(&n, false);
    EXPECT_TRUE(IsValueBlank(&n));
}

TEST_F(ScriptValueTest, IntegerInRange) {
    struct Case { bool real; long double number; int32_t low, high; bool raises; int32_t result; };
    // Reals lose their fraction, and too large ones stop at 2147483647 in either direction, so
    // even -2147483648 comes back as -2147483647. The bounds still apply: 1e12 passes with the
    // full range but raises with 0 to 100.
    const Case cases[] = {
        {false, 5, 0, 10, false, 5},
        {false, 11, 0, 10, true, 0},
        {false, -1, 0, 10, true, 0},
        {true, 7.9L, 0, 10, false, 7},
        {true, 1e12L, INT32_MIN, INT32_MAX, false, 2147483647},
        {true, -1e12L, INT32_MIN, INT32_MAX, false, -2147483647},
        {true, -2147483648.0L, INT32_MIN, INT32_MAX, false, -2147483647},
        {true, 1e12L, 0, 100, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(double(c.number));
        ScriptValue v{};
        if (c.real) SetValueReal(&v, c.number, false);
        else SetValueInteger(&v, int32_t(c.number), false);
        if (c.raises) {
            try {
                GetValueIntegerInRange(&v, c.low, c.high);
                ADD_FAILURE() << "no error";
            } catch (const ScriptError& e) {
                // A number below the range raises this id as well, as -1 does for 0 to 10.
                EXPECT_EQ(e.id, kErrIntegerTooLarge);
            }
        } else {
            EXPECT_EQ(GetValueIntegerInRange(&v, c.low, c.high), c.result);
        }
    }
}

TEST_F(ScriptValueTest, StringGetters) {
    ScriptValue v = Owned(std::string(300, 'a'));
    unsigned char counted[256];
    // The length has to fit in one byte, so 300 characters are cut to 255.
    ASSERT_TRUE(GetValueString(&v, counted));
    EXPECT_EQ(counted[0], 255);
    ASSERT_TRUE(GetValueStringMax(&v, counted, 10));
    EXPECT_EQ(counted[0], 10);
    char c[8];
    uint32_t count = 0;
    // Seven characters and the ending zero fill the 8-byte array.
    ASSERT_TRUE(GetValueCString(&v, c, 7, &count));
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(std::string(c), "aaaaaaa");
    char buffer[4];
    EXPECT_EQ(GetValueChars(&v, buffer, 4), 4);
    EXPECT_EQ(GetValueChars(&v, buffer, 0), 0);
    // Starts at 1 so that the zero stored for empty text shows.
    unsigned char first = 1;
    ScriptValue empty{};
    SetValueEmpty(&empty, false);
    EXPECT_TRUE(GetValueFirstChar(&empty, &first));
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(GetValueFirstChar(&v, &first));
    EXPECT_EQ(first, 'a');
    ScriptValue num{};
    SetValueInteger(&num, 1234, false);
    ASSERT_TRUE(GetValueString(&num, counted));
    EXPECT_EQ(script_test::Text(counted), "1234");
    DiscardValue(&v);
    DiscardValue(&num);
}

TEST_F(ScriptValueTest, HandlesAndStoredText) {
    ScriptValue v{};
    SetValueEmpty(&v, false);
    // An empty value still yields a handle, of size 0. With false it stays the value's own, so the
    // caller must not free it.
    Handle h = GetValueHandle(&v, false);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 0u);
    StoreTextInValue(Counted("abc"), &v);
    EXPECT_EQ(v.payload.text.handle, h);   // the value's own handle is reused
    EXPECT_EQ(TextOf(v), "abc");
    Handle copy = GetValueHandle(&v, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, h);
    FreeHandle(copy);
    ScriptValue i{};
    SetValueInteger(&i, 3, false);
    StoreTextInValue(Counted("xy"), &i);
    EXPECT_EQ(i.kind, kValueText);
    EXPECT_TRUE(IsBlockHandle(i.payload.text.handle));
    EXPECT_EQ(TextOf(i), "xy");
    SetValueHandle(&i, nullptr, true);
    EXPECT_EQ(i.kind, kValueBorrowed);
    EXPECT_EQ(i.payload.borrowed.length, 0);
    DiscardValue(&v);
}

TEST_F(ScriptValueTest, PointsAndRectanglesAsText) {
    ScriptValue v{};
    // The members come out swapped in pairs: 20 and 10 give "10,20", and the rectangle's 2, 1, 4,
    // 3 give "1,2,3,4".
    SetValueFromPoint(&v, PortPoint{20, 10}, false);
    EXPECT_EQ(TextOf(v), "10,20");
    SetValueFromRect(&v, PortRect{2, 1, 4, 3}, true);
    EXPECT_EQ(TextOf(v), "1,2,3,4");
    SetValueChar(&v, 'q', true);
    EXPECT_EQ(TextOf(v), "q");
    SetValueText(&v, Counted("counted"), true);
    EXPECT_EQ(TextOf(v), "counted");
    DiscardValue(&v);
}

TEST_F(ScriptValueTest, RegistersSwapAndStack) {
    InitEvaluator(nullptr);
    ASSERT_TRUE(IsEvaluatorReady());
    EXPECT_EQ(ResultRegister.kind, kValueBorrowed);
    ASSERT_EQ(SpareText.kind, kValueText);
    Handle spare = SpareText.payload.text.handle;
    SetValueBytes(&ResultRegister, "old", 3, true);
    Handle oldResult = ResultRegister.payload.text.handle;
    ResizeHandle(spare, 3);
    CopyBytes("new", HandleData(spare), 3);
    // The two handles change places and no text is copied: the old result's handle becomes the
    // spare one.
    SwapSpareTextIntoResult();
    EXPECT_EQ(ResultRegister.payload.text.handle, spare);
    EXPECT_EQ(TextOf(ResultRegister), "new");
    EXPECT_EQ(SpareText.payload.text.handle, oldResult);

    SetValueInteger(&LeftOperand, 7, true);
    PendingOperator = 3;
    // Saves the left operand and its operator and clears both, so a nested expression can use
    // them; PopOperand brings back 7 and 3.
    PushOperand();
    EXPECT_EQ(OperandStackDepth(), 1u);
    EXPECT_EQ(LeftOperand.kind, kValueNone);
    EXPECT_EQ(PendingOperator, kNoPendingOperator);
    SetValueBytes(&LeftOperand, "inner", 5, false);
    PopOperand();
    EXPECT_EQ(OperandStackDepth(), 0u);
    EXPECT_EQ(LeftOperand.kind, kValueInteger);
    EXPECT_EQ(LeftOperand.payload.integer, 7);
    EXPECT_EQ(PendingOperator, 3);

    // Leaves two entries on the stack for ResetEvaluator to drop.
    PushOperand();
    PushOperand();
    ResetEvaluator();
    EXPECT_EQ(OperandStackDepth(), 0u);
    EXPECT_EQ(GetHandleSize(SpareText.payload.text.handle), 0u);
    EXPECT_EQ(ResultRegister.kind, kValueBorrowed);
    ShutdownEvaluator();
    EXPECT_FALSE(IsEvaluatorReady());
}

TEST_F(ScriptValueTest, ScanBufferCopies) {
    ScriptValue v = Owned("put 1");
    unsigned char buffer[4];
    // Cut to 3 characters to leave room for the zero byte.
    EXPECT_EQ(CopyValueToScanBuffer(&v, buffer, sizeof buffer), 3u);
    EXPECT_EQ(buffer[3], 0);
    uint32_t length = 0;
    // The block holds the 5 characters and then 13, so the length is 6; the caller frees it.
    unsigned char* block = CopyValueTextAndChar(&v, 13, &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(block[5], 13);
    FreeBlock(block);
    DiscardValue(&v);
}
