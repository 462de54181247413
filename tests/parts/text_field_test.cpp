// Text fields through scripts on a real stack: the content by chunks of
// plain and styled fields, the "labeltext" chunk, display formats, every
// field property word with its errors, the variants' rules, the click
// descriptions, and the text kept across closing and reopening the stack.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/command_layer.h"
#include "objects/property_access.h"
#include "stackdb/text_search.h"
#include "parts/field_variants.h"
#include "parts/text_field.h"
#include "script/object_path.h"
#include "script/scanner.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "support/real_stack_fixture.h"
#include "support/value_text.h"
#include "text/style_runs.h"

namespace {

using real_stack::Counted;

// Script text in the form the scanner reads: raw bytes closed by a carriage return and a zero.
// "ab" becomes 97, 98, 13, 0. Only a pointer to these bytes is handed over, so the Line has to
// outlive the scan that reads it.
struct Line {
    std::vector<unsigned char> bytes;
    explicit Line(const std::string& text) : bytes(text.begin(), text.end()) {
        bytes.push_back(13);
        bytes.push_back(0);
    }
};

// Puts three fields on the first card of a new stack, one each of the plain, the styled and the
// database class. Scripts find them by class word and name, as in wpfield "styled", while the
// pointers serve for sending messages and looking into the objects directly.
class TextFieldTest : public real_stack::RealStackTest {
protected:
    // The order counts: the base class comes up first, then the command layer, then the three
    // class pointers are checked before fields are made from them. A failed ASSERT here keeps the
    // test body from running, so the bodies use the pointers without checking them again.
    void SetUp() override {
        RealStackTest::SetUp();
        InstallCommandLayer();
        ASSERT_NE(FieldClass, nullptr);
        ASSERT_NE(WPFieldClass, nullptr);
        ASSERT_NE(DBFieldClass, nullptr);
        stack_ = NewStack("fields.sta");
        ASSERT_NE(stack_, nullptr);
        card_ = FirstCard(stack_);
        ASSERT_NE(card_, nullptr);
        // The scripts name neither a card nor a stack, so the current card has to be set before
        // the first of them runs.
        SetThisCardObject(card_);
        plain_ = NewField(FieldClass, "notes");
        styled_ = NewField(WPFieldClass, "styled");
        entry_ = NewField(DBFieldClass, "entry");
        ASSERT_NE(plain_, nullptr);
        ASSERT_NE(styled_, nullptr);
        ASSERT_NE(entry_, nullptr);
    }
    // The pending error and the current card are cleared while the stack is still up. After the
    // base class has torn down, the card pointer would refer to an object that is gone.
    void TearDown() override {
        ClearPendingError();
        SetThisCardObject(nullptr);
        RealStackTest::TearDown();
    }
    // Asks the card to create the part and holds what comes back. The name goes over as a counted
    // string. A failed creation is left for SetUp to catch with its null checks.
    TextField* NewField(ClassRecord* cls, const std::string& name) {
        return Hold<TextField>(Send<CreateSubObjectMethod>(card_, kSelCreateSubObject, cls, intptr_t(0),
                                                           Counted(name).bytes, int32_t(-1)));
    }
    // 0 or the error the line raised.
    int32_t Run(const std::string& line) {
        // The error is copied before it is cleared. Left pending, it could be taken for an error
        // of the next line a test runs.
        const int32_t error = RunCommandText(line);
        ClearPendingError();
        return error;
    }
    // Evaluates an expression and returns its value as text, or "error N" when it fails. Having
    // both in one string lets a table row expect a value or an error in the same column.
    std::string Eval(const std::string& expression) {
        Line line(expression);
        ScannerPlace place;
        StartScanning(line.bytes.data());
        // The value arrives in ResultRegister, not as a return value, so it is read only after the
        // error has been ruled out.
        const int32_t error = TryEvaluateExpression();
        ClearPendingError();
        if (error != 0) return "error " + std::to_string(error);
        return test_support::TextOfValue(ResultRegister);
    }
    // A command line and the expression read after it, as one case.
    struct Case {
        // Three kinds of row are possible. Without a command the expression is just read. Without
        // an expression the command's own error is compared with the expected text. With both, the
        // command has to succeed and the expression is read after it.
        const char* command;   // null: none
        const char* expression;
        const char* expected;
    };
    // Rows run in order on the same fields, so each one starts from what the rows before it left.
    // Moving or removing a row can change what later rows should expect. The checks are EXPECTs,
    // so a failing row does not stop the rest.
    void RunCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            if (c.command != nullptr) {
                const int32_t error = Run(c.command);
                // A command that unexpectedly succeeds shows up here as "error 0", which matches
                // none of the expected errors.
                if (c.expression == nullptr) {
                    EXPECT_EQ("error " + std::to_string(error), c.expected) << c.command;
                    continue;
                }
                EXPECT_EQ(error, 0) << c.command;
            }
            EXPECT_EQ(Eval(c.expression), c.expected) << (c.command != nullptr ? c.command : "") << " / "
                                                         << c.expression;
        }
    }

    Stack* stack_ = nullptr;
    Card* card_ = nullptr;
    TextField* plain_ = nullptr;
    TextField* styled_ = nullptr;
    TextField* entry_ = nullptr;
};

TEST_F(TextFieldTest, ChunksOfAPlainField) {
    RunCases({
        {"put \"one two three\" into field \"notes\"", "field \"notes\"", "one two three"},
        {nullptr, "word 2 of field \"notes\"", "two"},
        {"put \"x\" into word 2 of line 3 of field \"notes\"", "field \"notes\"", "one two three\r\rx"},
        {nullptr, "line 3 of field \"notes\"", "x"},
        {"put \"a b c\" into line 3 of field \"notes\"", "word 2 of line 3 of field \"notes\"", "b"},
        {"put \"Z\" into word 2 of line 3 of field \"notes\"", "line 3 of field \"notes\"", "a Z c"},
        {nullptr, "char 1 to 3 of field \"notes\"", "one"},
        {"put \"-\" before char 1 of field \"notes\"", "char 1 to 4 of field \"notes\"", "-one"},
        {"put \"!\" after line 1 of field \"notes\"", "line 1 of field \"notes\"", "-one two three!"},
        {"delete word 1 of field \"notes\"", "line 1 of field \"notes\"", "two three!"},
        {"delete line 2 of field \"notes\"", "field \"notes\"", "two three!\ra Z c"},
        {nullptr, "the number of lines of field \"notes\"", "2"},
        {"put empty into field \"notes\"", "field \"notes\"", ""},
    });
    // The edit record follows: its text and length are the stored ones.
    Run("put \"abc\" into field \"notes\"");
    // This pointer is fetched once and used again after the next put. The test therefore also
    // requires that a put changes the existing record, with the length going from 3 to 5, and does
    // not replace it.
    TextEditRecord* record = FieldEnsureTextEdit(plain_, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->length, 3);
    Run("put \"de\" after field \"notes\"");
    EXPECT_EQ(record->length, 5);
    EXPECT_EQ(Send<FieldGetNumberMethod>(plain_, kSelGetLineCount), 1);
}

// The bold set on "beta" has to move with the word: it is word 2 at first, word 3 after "new "
// goes in before it, and word 2 again once "alpha" is deleted. Unlike in the plain field, deleting
// word 1 here leaves its space behind, so the text starts with a blank.
TEST_F(TextFieldTest, ChunksOfAStyledFieldKeepTheirRuns) {
    RunCases({
        {"put \"alpha beta gamma\" into wpfield \"styled\"", "wpfield \"styled\"", "alpha beta gamma"},
        {"set the textstyle of word 2 of wpfield \"styled\" to bold", "the textstyle of word 2 of wpfield \"styled\"",
         "bold"},
        {nullptr, "the textstyle of word 1 of wpfield \"styled\"", "plain"},
        {nullptr, "the textstyle of word 3 of wpfield \"styled\"", "plain"},
        {"put \"new \" before word 2 of wpfield \"styled\"", "wpfield \"styled\"", "alpha new beta gamma"},
        {nullptr, "the textstyle of word 3 of wpfield \"styled\"", "bold"},
        {nullptr, "char 1 to 5 of wpfield \"styled\"", "alpha"},
        {"delete word 1 of wpfield \"styled\"", "wpfield \"styled\"", " new beta gamma"},
        {nullptr, "the textstyle of word 2 of wpfield \"styled\"", "bold"},
        {"put \"x\" into line 3 of wpfield \"styled\"", "line 3 of wpfield \"styled\"", "x"},
        {nullptr, "the number of lines of wpfield \"styled\"", "3"},
    });
    TextEditRecord* record = FieldEnsureTextEdit(styled_, nullptr);
    ASSERT_NE(record, nullptr);
    // Checked before styles is used below. The last run is an end mark, not a style of any
    // character: the text is now " new beta gamma", two returns and "x", 18 characters, so that
    // run starts at 19.
    ASSERT_TRUE(IsStyledRecord(record));
    // The runs cover the text exactly.
    EXPECT_EQ(record->styles->runs.back().start, record->length + 1u);
    // A styled word read keeps its style value; put into another styled
    // field it keeps its face.
    Run("put word 2 of wpfield \"styled\" into wpfield \"styled\"");
    // The field is source and target at once, so the word has to be read out in full before the
    // old text is replaced by it.
    EXPECT_EQ(Eval("wpfield \"styled\""), "beta");
    EXPECT_EQ(Eval("the textstyle of char 1 of wpfield \"styled\""), "bold");
}

// The label reads as the field's name until a label is set. It can be read as a chunk but not
// written as one, and it has a text size of its own: setting it to 18 leaves the field's own size
// at 12.
TEST_F(TextFieldTest, TheLabelTextChunk) {
    RunCases({
        {nullptr, "labeltext of field \"notes\"", "notes"},
        {"set the label of field \"notes\" to \"Notes:\"", "labeltext of field \"notes\"", "Notes:"},
        {"put \"x\" into labeltext of field \"notes\"", nullptr, "error 144"},
        {"set the textsize of labeltext of field \"notes\" to 18", "the textsize of labeltext of field \"notes\"",
         "18"},
        {nullptr, "the textsize of field \"notes\"", "12"},
    });
}

// Each word goes through the same steps: the value in a new field, a change to the opposite, then
// three refusals. Text that is no boolean gives 63, the long form gives 68, and asking the
// property of a chunk gives 46.
TEST_F(TextFieldTest, EveryFlagPropertyReadsSetsAndRefusesWhatIsNoBoolean) {
    const struct {
        const char* word;
        const char* initial;
    } flags[] = {
        {"showlines", "false"},      {"widemargins", "false"},    {"locktext", "false"},
        {"dontwrap", "false"},       {"withkeypressed", "false"}, {"autowindowscroll", "true"},
        {"withscrollchanged", "false"}, {"allowtabs", "false"},   {"multifont", "false"},
        {"showname", "false"},       {"insertcr", "true"},        {"fixedlineheight", "false"},
        {"autoselect", "false"},     {"multiplelines", "false"},  {"autotab", "false"},
    };
    // All words work on one field and none is set back, so later words are tested with the earlier
    // ones switched. A rule that ties two flags together would show here and depend on their order
    // in the table.
    for (const auto& flag : flags) {
        const std::string of = std::string("the ") + flag.word + " of field \"notes\"";
        EXPECT_EQ(Eval(of), flag.initial) << flag.word;
        // Setting the opposite of the initial value makes sure that a set which does nothing is
        // noticed.
        const std::string other = std::string(flag.initial) == "true" ? "false" : "true";
        EXPECT_EQ(Run(std::string("set ") + flag.word + " of field \"notes\" to " + other), 0) << flag.word;
        EXPECT_EQ(Eval(of), other) << flag.word;
        EXPECT_EQ(Run(std::string("set ") + flag.word + " of field \"notes\" to \"maybe\""), 63) << flag.word;
        EXPECT_EQ(Eval(std::string("the long ") + flag.word + " of field \"notes\""), "error 68") << flag.word;
        EXPECT_EQ(Eval(std::string("the ") + flag.word + " of word 1 of field \"notes\""), "error 46") << flag.word;
    }
}

// Scripts count scroll positions from 1. The line count can only be read: setting it gives 144 and
// the count stays 2. Setting the format the field already has is no error, which is why that row
// appears twice, and a picture that cannot be understood gives 158.
TEST_F(TextFieldTest, NumbersSelectionFormatAndSharedText) {
    RunCases({
        {nullptr, "the scroll of field \"notes\"", "1"},
        {"set the scroll of field \"notes\" to 1", "the scroll of field \"notes\"", "1"},
        {nullptr, "the linescroll of field \"notes\"", "1"},
        {"set the scroll of field \"notes\" to \"x\"", nullptr, "error 50"},
        {"put \"a\" & return & \"b\" into field \"notes\"", "the linecount of field \"notes\"", "2"},
        {"set the linecount of field \"notes\" to 5", nullptr, "error 144"},
        {nullptr, "the linecount of field \"notes\"", "2"},
        {nullptr, "the format of field \"notes\"", ""},
        {"set the format of field \"notes\" to \"##.00\"", "the format of field \"notes\"", "##.00"},
        {"set the format of field \"notes\" to \"##.00\"", "the format of field \"notes\"", "##.00"},
        {"set the format of field \"notes\" to \"@@ not a picture @@\"", nullptr, "error 158"},
        {nullptr, "the sharedtext of field \"notes\"", "error 157"},
        {"set the textcolor of field \"notes\" to 35", "the textcolor of field \"notes\"", "35"},
        // A chunk of a plain field names all of it.
        {"set the textsize of word 1 of field \"notes\" to 18", "the textsize of field \"notes\"", "18"},
        {nullptr, "the textsize of line 2 of field \"notes\"", "18"},
    });
    // Scroll 1 is stored as 0.
    EXPECT_EQ(plain_->scroll, 0);
    // A value other than 1 shows the conversion in both directions: 11 is stored as 10 and reads
    // back as 11.
    Run("set the scroll of field \"notes\" to 11");
    EXPECT_EQ(plain_->scroll, 10);
    EXPECT_EQ(Eval("the scroll of field \"notes\""), "11");
}

// A put that does not fit the format still succeeds as a command. The failure shows only in the
// field, as a text of asterisks and a set format error flag.
TEST_F(TextFieldTest, ANumberFormatMarksABadPutAndAGoodPutClearsTheFlag) {
    ASSERT_EQ(Run("set the format of field \"notes\" to \"##.00\""), 0);
    EXPECT_EQ(Run("put \"abc\" into field \"notes\""), 0);
    const std::string stars = Eval("field \"notes\"");
    // An empty text would also pass the search for other characters below, so it has to be ruled
    // out first.
    EXPECT_FALSE(stars.empty());
    EXPECT_EQ(stars.find_first_not_of('*'), std::string::npos) << stars;
    EXPECT_EQ(Send<FieldGetFlagMethod>(plain_, kSelGetFormatError), 1);
    EXPECT_EQ(Run("put 3.14159 into field \"notes\""), 0);
    // The format keeps two decimals, so 3.14159 is stored as 3.14. The put after it makes 3.142,
    // which is still a number, so the flag stays clear.
    EXPECT_EQ(Eval("field \"notes\""), "3.14");
    EXPECT_EQ(Send<FieldGetFlagMethod>(plain_, kSelGetFormatError), 0);
    // A put into a chunk formats the whole new text.
    EXPECT_EQ(Run("put \"2\" after field \"notes\""), 0);
    EXPECT_EQ(Send<FieldGetFlagMethod>(plain_, kSelGetFormatError), 0);
}

// Changing the format makes the field read its present content again under the new one. The result
// of the put is not checked, because only what is left after the second format counts.
TEST_F(TextFieldTest, ADateFieldTurnedIntoANumberFieldNeverKeepsWhatItCannotRead) {
    ASSERT_EQ(Run("set the format of field \"notes\" to \"0D.0M.YYYY\""), 0);
    Send<FieldSetEditAllowedMethod>(plain_, kSelSetEditAllowed, uint8_t(1));
    // Text the date format cannot take is marked; a number field reading it
    // back finds no date in it and stays empty.
    Run("put \"not a date at all\" into field \"notes\"");
    ASSERT_EQ(Run("set the format of field \"notes\" to \"#####\""), 0);
    EXPECT_EQ(Eval("field \"notes\""), "");
}

// Whichever of the two is set first wins, and the other is refused without an error: the command
// returns 0 and the property keeps its old value. The way out is a style that does not scroll,
// here opaque, after which autotab can be turned on.
TEST_F(TextFieldTest, AutotabAndTheScrollingStylesExcludeEachOther) {
    RunCases({
        {"set the style of field \"notes\" to scrolling", "the style of field \"notes\"", "scrolling"},
        {"set the autotab of field \"notes\" to true", "the autotab of field \"notes\"", "false"},
        {"set the style of field \"notes\" to grayscrolling", "the style of field \"notes\"", "grayscrolling"},
        {"set the autotab of field \"notes\" to true", "the autotab of field \"notes\"", "false"},
        {"set the style of field \"notes\" to opaque", "the style of field \"notes\"", "opaque"},
        {"set the autotab of field \"notes\" to true", "the autotab of field \"notes\"", "true"},
        // Either scrolling style is refused now, whichever comes first.
        {"set the style of field \"notes\" to grayscrolling", "the style of field \"notes\"", "opaque"},
        {"set the style of field \"notes\" to scrolling", "the style of field \"notes\"", "opaque"},
    });
}

// A variant refuses in two ways, and the table keeps them apart. Autotab, scroll and linescroll of
// a dbfield raise 86 and a scrolling style raises 114, while insertcr of a dbfield and multifont
// of a wpfield accept the command and keep their value. The last row puts the value of an
// expression, so 1/4 arrives as 0.25.
TEST_F(TextFieldTest, TheVariantsRules) {
    RunCases({
        {"set the autotab of dbfield \"entry\" to false", nullptr, "error 86"},
        {"set the scroll of dbfield \"entry\" to 3", nullptr, "error 86"},
        {"set the linescroll of dbfield \"entry\" to 3", nullptr, "error 86"},
        {nullptr, "the autotab of dbfield \"entry\"", "true"},
        {nullptr, "the insertcr of dbfield \"entry\"", "false"},
        {"set the insertcr of dbfield \"entry\" to true", "the insertcr of dbfield \"entry\"", "false"},
        {nullptr, "the height of dbfield \"entry\"", "18"},
        {nullptr, "the width of dbfield \"entry\"", "140"},
        {nullptr, "the style of dbfield \"entry\"", "rectangle"},
        {"set the style of dbfield \"entry\" to scrolling", nullptr, "error 114"},
        {nullptr, "the multifont of wpfield \"styled\"", "true"},
        {"set the multifont of wpfield \"styled\" to false", "the multifont of wpfield \"styled\"", "true"},
        {nullptr, "the style of field \"notes\"", "rectangle"},
        {nullptr, "the height of field \"notes\"", "100"},
        {"put 1/4 into dbfield \"entry\"", "dbfield \"entry\"", "0.25"},
    });
    // The data format is read from the part itself: a new dbfield starts with 0 where a plain
    // field starts with 1.
    EXPECT_EQ(entry_->part.dataFormat, 0);
    EXPECT_EQ(plain_->part.dataFormat, 1);
}

// Switching multifont changes the kind of edit record and keeps the text. Switching it off gives
// up the styles, so the word made italic reads as plain afterwards.
TEST_F(TextFieldTest, MultifontOnStylesTheWholeTextAndOffRebuildsAPlainRecord) {
    Run("put \"some text\" into field \"notes\"");
    TextEditRecord* plain = FieldEnsureTextEdit(plain_, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(IsStyledRecord(plain));
    ASSERT_EQ(Run("set the multifont of field \"notes\" to true"), 0);
    // The record is asked for again after each switch, since the pointer from before may belong to
    // a record that has been replaced.
    TextEditRecord* styled = FieldEnsureTextEdit(plain_, nullptr);
    ASSERT_NE(styled, nullptr);
    EXPECT_TRUE(IsStyledRecord(styled));
    EXPECT_EQ(Eval("field \"notes\""), "some text");
    RunCases({
        {"set the textstyle of word 1 of field \"notes\" to italic", "the textstyle of word 1 of field \"notes\"",
         "italic"},
        {"set the multifont of field \"notes\" to false", "the textstyle of word 1 of field \"notes\"", "plain"},
    });
    TextEditRecord* again = FieldEnsureTextEdit(plain_, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(IsStyledRecord(again));
    EXPECT_EQ(Eval("field \"notes\""), "some text");
}

// Offsets in this text, counted from 0: "first" is 0 to 4, the space 5, "second" 6 to 11, the
// return 12 and "third" 13 to 17. Chunk descriptions count from 1 and include the last character,
// so a click at 8 gives "char 7 to 12".
TEST_F(TextFieldTest, ClickDescriptionsAndSelection) {
    Run("put \"first second\" & return & \"third\" into field \"notes\"");
    // A click inside "second".
    Send<FieldSetClickOffsetMethod>(plain_, kSelSetClickOffset, int16_t(8), int8_t(0));
    // The descriptions come back as counted strings, with the length in byte 0 and the characters
    // from byte 1. 256 bytes hold the longest one possible.
    unsigned char text[256] = {0};
    Send<intptr_t(unsigned char*)>(plain_, kSelGetClickChunkDesc, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "char 7 to 12");
    // The value starts as none, is filled by the field and has to be discarded after use, as with
    // the other values in this test.
    ScriptValue clicked{kValueNone, {}, nullptr};
    EXPECT_EQ(Send<intptr_t(ScriptValue*)>(plain_, kSelGetClickData, &clicked), 0);
    EXPECT_EQ(test_support::TextOfValue(clicked), "second");
    DiscardValue(&clicked);
    Send<intptr_t(unsigned char*)>(plain_, kSelGetClickLineDesc, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "line 1");
    // A click between words: no word.
    Send<FieldSetClickOffsetMethod>(plain_, kSelSetClickOffset, int16_t(5), int8_t(kClickBetweenWords));
    // With the between-words mark set, the description falls back to "labeltext" and the click
    // data is empty, although offset 5 lies inside the text.
    Send<intptr_t(unsigned char*)>(plain_, kSelGetClickChunkDesc, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "labeltext");
    ScriptValue none{kValueNone, {}, nullptr};
    Send<intptr_t(ScriptValue*)>(plain_, kSelGetClickData, &none);
    EXPECT_EQ(test_support::TextOfValue(none), "");
    DiscardValue(&none);
    // The third line's click.
    Send<FieldSetClickOffsetMethod>(plain_, kSelSetClickOffset, int16_t(14), int8_t(0));
    Send<intptr_t(unsigned char*)>(plain_, kSelGetClickLineDesc, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "line 2");

    // A selection request is kept for the view to apply.
    EXPECT_EQ(Run("select word 2 of field \"notes\""), 0);
    // The request is asked of the class, not of the field. Its range counts from 0 and excludes
    // the end, so word 2 is 6 to 12.
    uint32_t from = 0;
    uint32_t to = 0;
    int16_t word = 0;
    SendClass<ClassSelectionGetMethod>(FieldClass, kSelGetSelectionInfo, &from, &to, &word);
    EXPECT_EQ(from, 6u);
    EXPECT_EQ(to, 12u);
    // The selected data of the record.
    TextEditRecord* record = FieldEnsureTextEdit(plain_, nullptr);
    // The select command above left only a request, so the selection is written into the record by
    // hand before the selected data is read.
    record->selectionStart = 6;
    record->selectionEnd = 12;
    ScriptValue selected{kValueNone, {}, nullptr};
    EXPECT_EQ(Send<intptr_t(ScriptValue*, ChunkList*)>(plain_, kSelGetSelectedData, &selected,
                                                       static_cast<ChunkList*>(nullptr)),
              0);
    EXPECT_EQ(test_support::TextOfValue(selected), "second");
    DiscardValue(&selected);
}

// Covers both kinds of content, a plain text with a return in it and a styled text with its runs,
// together with a flag, a format and the dbfield's fixed autotab.
TEST_F(TextFieldTest, TheTextAndTheSettingsSurviveClosingAndReopening) {
    Run("put \"kept\" & return & \"lines\" into field \"notes\"");
    Run("set the locktext of field \"notes\" to true");
    Run("set the format of field \"notes\" to \"X20\"");
    Run("put \"styled words\" into wpfield \"styled\"");
    Run("set the textstyle of word 2 of wpfield \"styled\" to underline");
    // The current card belongs to the stack that is about to go away, so it is dropped before the
    // classes are restarted.
    SetThisCardObject(nullptr);
    ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
    // From here on stack_, card_ and the field pointers refer to objects of the first opening and
    // must not be used. The rest works through the reopened stack and finds the fields by name.
    RestartClasses();
    // The command layer goes in again after the restart, as in SetUp, before any script runs.
    InstallCommandLayer();
    Stack* again = OpenStack("fields.sta");
    ASSERT_NE(again, nullptr);
    Card* card = FirstCard(again);
    ASSERT_NE(card, nullptr);
    SetThisCardObject(card);
    RunCases({
        {nullptr, "field \"notes\"", "kept\rlines"},
        {nullptr, "the locktext of field \"notes\"", "true"},
        {nullptr, "the format of field \"notes\"", "X20"},
        {nullptr, "wpfield \"styled\"", "styled words"},
        {nullptr, "the textstyle of word 2 of wpfield \"styled\"", "underline"},
        {nullptr, "the textstyle of word 1 of wpfield \"styled\"", "plain"},
        {nullptr, "the autotab of dbfield \"entry\"", "true"},
    });
}

}  // namespace

namespace {

// The stack is saved between the puts and the searches, so the search works on a stack that has
// the new texts stored.
TEST_F(TextFieldTest, FindSearchesTheTextOfFieldsOfEveryVariant) {
    Run("put \"the quick brown fox\" into field \"notes\"");
    Run("put \"a styled needle here\" into wpfield \"styled\"");
    Run("put \"haystack\" into dbfield \"entry\"");
    ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
    // The expected starts count characters from 0: in "the quick brown fox" the word "brown"
    // begins after ten characters, and "hay" sits at the very beginning of its text.
    const struct {
        const char* pattern;
        TextField* field;
        uint32_t start;
    } cases[] = {{"brown", plain_, 10}, {"needle", styled_, 9}, {"hay", entry_, 0}};
    for (const auto& c : cases) {
        FindRequest request{};
        request.startCard = card_;
        // The pattern is a counted string: its length goes into byte 0 and the characters follow
        // without a closing zero.
        request.pattern[0] = uint8_t(std::strlen(c.pattern));
        std::memcpy(request.pattern + 1, c.pattern, request.pattern[0]);
        request.mode = kFindNormal;
        request.locatorKind = kLocateAny;
        request.scope = kScopeWrap;
        // The search state outlives a single request, so it is marked stale before each one.
        // Otherwise a search could build on the one for the pattern before.
        _GTN_SETFINDSTALE(true);
        FindResult hit{};
        ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&request, &hit)) << c.pattern;
        // A hit names its field by class id and object id, not by a pointer, so both are compared
        // with the field that holds the pattern.
        EXPECT_EQ(hit.classId, ClassOf(c.field)->classId) << c.pattern;
        EXPECT_EQ(hit.objectId, uint32_t(Send<intptr_t()>(c.field, kSelGetID))) << c.pattern;
        EXPECT_EQ(hit.start, c.start) << c.pattern;
    }
    // Clears what the last search left behind, so that it does not reach into the tests that
    // follow.
    ResetLastFind();
}

// The property is asked of the field directly by its number, with a null chunk list standing for
// the whole field.
TEST_F(TextFieldTest, TheSelectionOfAFieldNotBeingEditedIsEmptyAndSelectionRequestsCheckTheirPlace) {
    Run("put \"one two\" into field \"notes\"");
    const int16_t selection = LookupObjectProperty(Counted("selection").bytes);
    // A negative number would mean that the word is not known, and the request below would then
    // ask for no property at all.
    ASSERT_GE(selection, 0);
    // The register is filled with other text first. An empty result then proves that the read
    // wrote it, and not that it was empty already.
    SetValueText(&ResultRegister, Counted("stale").bytes, true);
    EXPECT_EQ(Send<PropertyByIdMethod>(plain_, kSelGetPropertyById, PropertyRequest(selection),
                                       static_cast<ChunkList*>(nullptr)),
              0);
    EXPECT_EQ(test_support::TextOfValue(ResultRegister), "");
    // Only before, after or no place at all.
    EXPECT_EQ(Send<intptr_t(ChunkList*, int16_t)>(plain_, kSelSelectData, static_cast<ChunkList*>(nullptr),
                                                  int16_t(1234)),
              45);
    EXPECT_EQ(Send<intptr_t(ChunkList*, int16_t)>(plain_, kSelSelectData, static_cast<ChunkList*>(nullptr),
                                                  int16_t(-1)),
              0);
}

}  // namespace
