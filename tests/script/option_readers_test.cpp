// Option words read at the scanner: words of the tables, or expressions
// whose text is one; and the variables context as the evaluator sees it.
#include <gtest/gtest.h>
#include <string>

#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/native_variables.h"
#include "script/option_words.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/variables.h"
#include "script_test_support.h"

using script_test::Counted;
using script_test::ScriptText;

namespace {

// Starts from a running engine, adds three text variables, and gives the tests Read, which runs
// one option reader over one script line. Read turns a thrown ScriptError into its id, so lines
// that read well and lines that fail can share one table of cases.
class OptionReadersTest : public script_test::EngineTest {
protected:
    // The base set-up has to run first, because the variables are stored in the engine it starts.
    void SetUp() override {
        EngineTest::SetUp();
        SetVariableText(Counted("styles"), Counted("bold,underline"), false);
        // One good style word and one unknown word: the case "bad" shows that a single unknown
        // word fails the whole list.
        SetVariableText(Counted("bad"), Counted("bold,loud"), false);
        SetVariableText(Counted("colour"), Counted("Teal"), false);
    }

    // Runs a reader over a line; answers the error raised, 0 when none, and
    // whether the line was read to its end.
    template <class Reader>
    int32_t Read(const std::string& line, Reader reader, bool* atEnd = nullptr) {
        // The scanner works on this buffer, so text must live until the reader is done. The added
        // return is what ends the line.
        ScriptText text(line + "\r");
        StartScanning(text.data());
        try {
            reader();
        } catch (const ScriptError& e) {
            // A throw abandons the expression part way, so the evaluator is reset before another
            // line is read. On this path atEnd keeps the caller's value.
            ResetEvaluator();
            return e.id;
        }
        if (atEnd != nullptr) *atEnd = TheTokenState.tokenCode == kTokenEndOfLine;
        return 0;
    }
};

// Counted text begins with its length, so name[0] is the number of characters: "Arial" has 5 and
// gives font 50.
int16_t FontFor(const unsigned char* name) { return int16_t(name[0] * 10); }

}  // namespace

// Each style word is one bit and a list joins them: bold 1 and underline 4 make 5 for styles, and
// italic 2 in front of it makes 7.
TEST_F(OptionReadersTest, TextStyles) {
    struct Case { const char* line; int32_t error; int32_t style; };
    const Case cases[] = {
        {"bold", 0, 1},
        {"bold, italic", 0, 3},
        {"Bold,Outline", 0, 9},
        {"plain", 0, 0},
        {"styles", 0, 5},                 // a variable holding bold,underline
        {"italic, styles", 0, 7},
        {"\"shadow,group\"", 0, 144},
        {"loud", kErrTextStyleExpected, 0},
        {"bad", kErrTextStyleExpected, 0},
        {"\"\"", kErrTextStyleExpected, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // No case expects -1, so a reader that succeeds without writing a style is caught.
        int32_t style = -1;
        bool atEnd = false;
        EXPECT_EQ(Read(c.line, [&] { EvaluateTextStyle(&style); }, &atEnd), c.error);
        if (c.error == 0) {
            EXPECT_EQ(style, c.style);
            EXPECT_TRUE(atEnd);   // the scanner came back after the expression
        }
    }
}

// A number keeps only its low byte, so 300 gives 300 - 256 = 44. Case is ignored, also in text
// from a variable: colour holds Teal and gives index 194.
TEST_F(OptionReadersTest, Colors) {
    struct Case { const char* line; int32_t error; uint32_t color; };
    const Case cases[] = {
        {"grey", 0, PaletteColor(249)}, {"gray", 0, PaletteColor(249)}, {"RED", 0, PaletteColor(35)},
        {"300", 0, PaletteColor(44)},   {"2 + 3", 0, PaletteColor(5)},  {"colour", 0, PaletteColor(194)},
        {"\"Silver\"", 0, PaletteColor(247)}, {"pink", kErrColorNameExpected, 0},
        {"1.5", kErrColorNameExpected, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        uint32_t color = 0;
        EXPECT_EQ(Read(c.line, [&] { color = EvaluateColorIndex(); }), c.error);
        if (c.error == 0) {
            EXPECT_EQ(color, c.color);
        }
    }
}

// The two errors differ in kind: 8 is an integer but names no mode, while colour holds Teal, which
// is no integer.
TEST_F(OptionReadersTest, EffectColorModes) {
    struct Case { const char* line; int32_t error; int16_t mode; };
    const Case cases[] = {
        {"blackwhite", 0, kEffectBlackWhite}, {"gray", 0, kEffectGray}, {"grey", 0, kEffectGray},
        {"256", 0, kEffect256}, {"16", 0, kEffect16}, {"2", 0, kEffectBlackWhite},   // 2 is blackwhite, not gray
        {"8", kErrColorNameExpected, 0}, {"colour", kErrIntegerExpected, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int16_t mode = -1;
        EXPECT_EQ(Read(c.line, [&] { EvaluateEffectColors(&mode); }), c.error);
        if (c.error == 0) {
            EXPECT_EQ(mode, c.mode);
        }
    }
}

TEST_F(OptionReadersTest, FontNames) {
    int16_t font = -1;
    EXPECT_EQ(Read("\"Arial\"", [&] { EvaluateFontName(&font); }), kErrFontNameExpected);   // no font table
    SetFontNumberProc(&FontFor);
    EXPECT_EQ(Read("\"Arial\"", [&] { EvaluateFontName(&font); }), 0);
    EXPECT_EQ(font, 50);
    // Taken out again so that FontFor does not stay installed after this test.
    SetFontNumberProc(nullptr);
}

TEST_F(OptionReadersTest, DebugOptionsThatReadAValue) {
    bool atEnd = false;
    EXPECT_EQ(Read("purequickdraw true", [] { DebugCommand(); }, &atEnd), 0);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(Read("purequickdraw 3", [] { DebugCommand(); }), kErrBooleanExpected);
    // The end of line proves that the whole sum was read and not just the 1.
    EXPECT_EQ(Read("sound 1 + 2", [] { DebugCommand(); }, &atEnd), 0);
    EXPECT_TRUE(atEnd);
}

TEST_F(OptionReadersTest, EvaluatorReadsTheHandlersVariables) {
    SetVariableText(Counted("x"), Counted("41"), false);
    ScriptText text("x + 1\r");
    StartScanning(text.data());
    EXPECT_EQ(EvaluateInteger(), 42);
    ScriptText unset("Hello\r");
    StartScanning(unset.data());
    unsigned char counted[256];
    EvaluateString(counted);
    EXPECT_EQ(script_test::Text(counted), "Hello");   // an unset variable reads as its name
}

TEST_F(OptionReadersTest, VariableRectangles) {
    SetVariableText(Counted("r"), Counted("1,2,3,4"), true);
    PortRect rect{};
    ASSERT_TRUE(GetVariableRect(Counted("r"), &rect, true));
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 2);
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(rect.bottom, 4);
    // Three numbers make no rectangle: the call answers false and the right and bottom edges come
    // from SharedBoundsRect.
    SetVariableText(Counted("r"), Counted("0,0,10"), true);
    EXPECT_FALSE(GetVariableRect(Counted("r"), &rect, true));
    EXPECT_EQ(rect.right, SharedBoundsRect.right);
    EXPECT_EQ(rect.bottom, SharedBoundsRect.bottom);
    EXPECT_FALSE(GetVariableRect(Counted("nothing"), &rect, true));
}
