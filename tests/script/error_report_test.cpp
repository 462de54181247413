// The error report protocol: cantunderstand, error and errordialog with the
// 1-based position, the dialog double, a second error inside the report
// handler, silent ids, the trace and the error texts.
#include "statement_test_support.h"

#include "script/error_texts.h"
#include "script/script_constants.h"

using namespace script_test;

namespace {

struct DialogRecord {
    int shown = 0;
    std::string text;
    // -2 means that the dialog was not called; -1 is a real answer, given for an error outside a
    // handler.
    int32_t offset = -2;
    bool edit = false;
    int edited = 0;
    int32_t editOffset = -2;
};
DialogRecord Dialog;

// The first function plays the dialog and returns whether the user chose to edit the script; when
// it returns true, the second, the editor, is expected to be called with the same offset.
const ErrorReportHost kHost{
    [](const std::string& text, int32_t offset) {
        ++Dialog.shown;
        Dialog.text = text;
        Dialog.offset = offset;
        return Dialog.edit;
    },
    [](ScriptRecord*, MessageObject*, MessageClass*, int32_t offset) {
        ++Dialog.edited;
        Dialog.editOffset = offset;
    }};

class ErrorReportTest : public StatementTest {
protected:
    void SetUp() override {
        StatementTest::SetUp();
        Dialog = DialogRecord{};
        SetErrorReportHost(&kHost);
    }
    // Runs a line and reports what it left pending.
    void RunAndReport(const std::string& line) {
        ResetMessageBoxText();
        ExecuteCommandLine(line);
        // The assertion leaves only this helper, not the test that called it. Reporting must also
        // clear the pending error, which is checked after the call.
        ASSERT_TRUE(HasPendingError()) << line;
        ReportPendingError();
        EXPECT_FALSE(HasPendingError());
    }
};

// "put" starts at offset 11 and its line ends at 27, so the tests below accept dialog offsets 12
// to 27 and one-based positions 13 to 28.
const char* const kFailing = "on fails\r  put 1 / 0 into x\rend fails\r";

TEST_F(ErrorReportTest, AnUnhandledErrorGoesToTheDialogAndEditScriptOpensTheEditor) {
    World().card.SetScript(kFailing);
    Dialog.edit = true;
    RunAndReport("fails");
    EXPECT_EQ(Dialog.shown, 1);
    EXPECT_EQ(Dialog.text, "divide by zero");
    std::string text = kFailing;
    EXPECT_GT(Dialog.offset, int32_t(text.find("put")));
    EXPECT_LE(Dialog.offset, int32_t(text.find("\rend")));
    EXPECT_EQ(Dialog.edited, 1);
    EXPECT_EQ(Dialog.editOffset, Dialog.offset);
    EXPECT_EQ(GetResult(), "");
}

TEST_F(ErrorReportTest, AnErrorHandlerTakesTheReportWithTheOneBasedPosition) {
    // kFailing comes first in the script, so positions in it are the same as positions in the
    // whole script.
    World().card.SetScript(std::string(kFailing) +
                           Lines({"on error t, p", "  global got", "  put t & \"@\" & p into got", "end error"}));
    RunAndReport("fails");
    EXPECT_EQ(Dialog.shown, 0);
    std::string got = Line("got");
    std::string text = kFailing;
    // The prefix is 15 characters long, and without it substr or stoi could throw, so the test
    // stops here.
    ASSERT_EQ(got.rfind("divide by zero@", 0), 0u) << got;
    int position = std::stoi(got.substr(15));
    EXPECT_GT(position, int(text.find("put")) + 1);
    EXPECT_LE(position, int(text.find("\rend")) + 1);
}

TEST_F(ErrorReportTest, LockErrorDialogsSendsErrordialog) {
    World().card.SetScript(std::string(kFailing) + Lines({"on errordialog t", "  global got", "  put t into got",
                                                          "end errordialog"}));
    SetLockErrorDialogs(true);
    RunAndReport("fails");
    EXPECT_EQ(Dialog.shown, 0);
    EXPECT_EQ(Line("got"), "divide by zero");
}

// An error outside a handler has no place in a script: the dialog gets -1, and a handler gets one
// more, 0.
TEST_F(ErrorReportTest, AnErrorOutsideHandlersHasPositionZero) {
    World().card.SetScript(Lines({"on error t, p", "  global got", "  put p into got", "end error"}));
    RunAndReport("1 / 0");
    EXPECT_EQ(Line("got"), "0");
    World().card.SetScript("");
    RunAndReport("1 / 0");
    EXPECT_EQ(Dialog.shown, 1);
    EXPECT_EQ(Dialog.offset, -1);
    EXPECT_EQ(Dialog.edited, 0);
}

TEST_F(ErrorReportTest, AnUnknownWordIsOfferedAsCantunderstandFirst) {
    World().card.SetScript(Lines({"on cantunderstand w", "  global got", "  put w into got", "end cantunderstand"}));
    RunAndReport("frobnicate");
    EXPECT_EQ(Dialog.shown, 0);
    EXPECT_EQ(Line("got"), "frobnicate");
    World().card.SetScript("");
    RunAndReport("frobnicate");
    EXPECT_EQ(Dialog.text, "unknown command 'frobnicate'");
}

// The dialog appears once and with the division error, so the report neither starts over nor falls
// back to the unknown word that began it.
TEST_F(ErrorReportTest, ASecondErrorInsideTheReportHandlerIsTheOneShown) {
    World().card.SetScript(Lines({"on error t, p", "  put 1 / 0 into x", "end error"}));
    RunAndReport("zork");
    EXPECT_EQ(Dialog.shown, 1);
    EXPECT_EQ(Dialog.text, "divide by zero");
}

TEST_F(ErrorReportTest, SilentErrorsAreNeverReported) {
    World().card.SetScript(Lines({"on a", "  exit to tarn", "end a", "on b", "  exit to idle", "end b", "on c",
                                  "  return \"cancel\"", "end c", "on error t", "  global got",
                                  "  put t into got", "end error"}));
    // This marker would be overwritten if the error handler ran. RunAndReport insists on a pending
    // error, so these exits do count as errors; they are just not reported.
    EXPECT_EQ(Line("put \"none\" into got"), "");
    for (const char* line : {"a", "b", "c"}) RunAndReport(line);
    EXPECT_EQ(Dialog.shown, 0);
    EXPECT_EQ(Line("got"), "none");
}

TEST_F(ErrorReportTest, TheTraceHasALinePerHandlerInnermostFirst) {
    World().card.SetScript(Lines({"on alpha", "  beta", "end alpha", "on beta", "  gamma", "end beta", "on gamma",
                                  "  put 1 / 0 into x", "end gamma"}));
    // The line is run directly and not through RunAndReport, because reporting clears the pending
    // error, and clearing it empties the trace.
    ExecuteCommandLine("alpha");
    ASSERT_TRUE(HasPendingError());
    const std::string card = World().card.LongName();
    EXPECT_EQ(GetTraceText(), "gamma," + card + "\rbeta," + card + "\ralpha," + card + "\r");
    ClearPendingError();
    EXPECT_EQ(GetTraceText(), "");
}

TEST(ErrorTexts, TableAndComposedTexts) {
    const struct {
        int32_t id;
        const char* text;
    } cases[] = {
        {11, "Can't delete "},
        {41, "The requested file was not recognized as a stack."},
        {73, "too many ends"},
        {80, "'end <current handler name>' expected"},
        {81, "recursion too deep"},
        {191, "else without if"},
        {213, "'tarn', 'system', or 'idle' expected"},
        {223, "not enough mmory"},
        {367, "can't hide dialog window"},
        {368, "not enough memory to play the sound"},
    };
    for (const auto& c : cases) EXPECT_STREQ(FindScriptErrorText(c.id), c.text) << c.id;
    // Ids without a text give null, and ComposeErrorText then builds one from the number, adding
    // the second argument when it is not zero.
    EXPECT_EQ(FindScriptErrorText(42), nullptr);
    EXPECT_EQ(FindScriptErrorText(200), nullptr);
    EXPECT_EQ(ScriptErrorTextCount(), 186u);
    EXPECT_EQ(ComposeErrorText(200, 0), "Unknown Error # : 200");
    EXPECT_EQ(ComposeErrorText(5, 77), "Unknown Error # : 5 (Res:77)");
    // Leading blanks are skipped, and the word is cut to its first 31 characters.
    RememberCommandText("  averyveryveryverylongcommandwordindeed and more");
    EXPECT_EQ(RememberedWord(), "averyveryveryverylongcommandwor");
}

}  // namespace
