// Script records: the stored part, the handler index, structure errors at
// their positions and a script replaced while it runs.
#include "statement_test_support.h"

#include <cstring>
#include "script/registries.h"
#include "script/script_constants.h"

using namespace script_test;

namespace {

// Checks script records in two ways. The first tests use a record alone: they store its text, read
// it back and replace it between BeginRun and EndRun. The later ones need the fixture and, after a
// lookup test, put scripts on the card in World and call their handlers through Line, which
// returns a result or an error number as text. Where the position of an error matters,
// ExecuteCommandLine runs the handler again and leaves a pending error to inspect.
TEST(ScriptRecordStoredPart, KnownBytesAndRoundTrip) {
    ScriptRecord record("on a\rend a");   // no final return: one is added
    EXPECT_EQ(record.GetScript(), "on a\rend a\r");
    EXPECT_EQ(record.GetRecordSize(), 16u);
    std::vector<uint8_t> bytes = record.WriteRecord();
    const uint8_t expected[16] = {11, 0, 0, 0, 'o', 'n', ' ', 'a', '\r', 'e', 'n', 'd', ' ', 'a', '\r', 0};
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 16), 0);
    ScriptRecord back;
    EXPECT_TRUE(back.ReadRecord(bytes.data(), bytes.size()));
    EXPECT_EQ(back.GetScript(), record.GetScript());
}

TEST(ScriptRecordStoredPart, EmptyScriptsStoreNothingAndBadLengthsReadEmpty) {
    ScriptRecord empty("");
    EXPECT_EQ(empty.GetRecordSize(), 0u);
    EXPECT_TRUE(empty.WriteRecord().empty());
    const uint8_t negative[8] = {0xFF, 0xFF, 0xFF, 0xFF, 'x', 'y', 'z', '\r'};
    ScriptRecord read("old\r");
    // The length is -1, so the text after it is ignored and the read still succeeds.
    EXPECT_TRUE(read.ReadRecord(negative, sizeof negative));
    EXPECT_EQ(read.GetScript(), "");
    const uint8_t tooLong[8] = {100, 0, 0, 0, 'x', 'y', 'z', '\r'};
    // A length of 100 with 4 bytes left makes the read fail.
    EXPECT_FALSE(read.ReadRecord(tooLong, sizeof tooLong));
    EXPECT_EQ(read.GetScript(), "");
}

TEST(ScriptRecordRun, AScriptSetWhileRunningWaitsForTheEnd) {
    ScriptRecord record("on a\rend a\r");
    record.BeginRun();
    // The new text is held back while the run lasts, and GetScript keeps returning the old one
    // until EndRun installs it.
    record.SetScript("on b\rend b\r");
    EXPECT_EQ(record.GetScript(), "on a\rend a\r");
    record.EndRun();
    EXPECT_EQ(record.GetScript(), "on b\rend b\r");
}

class ScriptRecordTest : public StatementTest {};

TEST_F(ScriptRecordTest, HandlerIndexKeepsOnAndFunctionApart) {
    ScriptRecord record(Lines({"-- comment", "on both", "end both", "function both x", "end both",
                               "on Mixed", "end mixed", "on later", "  on inner", "end later"}));
    HandlerEntry entry;
    // The comment line takes 11 characters with its return, and "on both" adds 7, giving 18. The
    // function starts at 28, and its 13 characters give 41.
    EXPECT_EQ(record.FindHandler(Counted("both"), false, &entry), 18);
    EXPECT_EQ(record.FindHandler(Counted("both"), true, &entry), 41);
    EXPECT_GE(record.FindHandler(Counted("mixed"), false, &entry), 0);
    EXPECT_GE(record.FindHandler(Counted("later"), false, &entry), 0);
    EXPECT_LT(record.FindHandler(Counted("inner"), false, &entry), 0);   // inside another body
    EXPECT_LT(record.FindHandler(Counted("none"), false, &entry), 0);
}

struct StructureCase {
    std::vector<const char*> lines;
    int32_t error;
    const char* faultyLine;   // the error is reported on this line
};

TEST_F(ScriptRecordTest, StructureErrorsAtTheirPositions) {
    const StructureCase cases[] = {
        {{"on h", "  put 1 into x", "  end if", "end h"}, kErrTooManyEnds, "  end if"},
        {{"on h", "  if 1 then put 1 into x end repeat", "end h"}, kErrTooManyEnds,
         "  if 1 then put 1 into x end repeat"},
        {{"on h", "  repeat 3", "    put 1 into x", "end h"}, kErrEndRepeatExpected, "end h"},
        {{"on h", "  if 1 then", "    put 1 into x", "end h"}, kErrEndIfExpected, "end h"},
        {{"on h", "  if 1 = 1", "end h"}, kErrThenExpected, "end h"},
        {{"on h", "  if 1 then", "  then", "  end if", "end h"}, kErrUnexpectedThen, "  then"},
        {{"on h", "  if 1 then", "  else", "  else", "  end if", "end h"}, kErrUnexpectedElse, "  else"},
        {{"on h", "  put 1 into x"}, kErrEndOfHandlerExpected, nullptr},
        {{"on h", "  put 1 into x", "end other"}, kErrEndHandlerNameExpected, "end other"},
    };
    for (const StructureCase& c : cases) {
        std::string text;
        for (const char* line : c.lines) text += std::string(line) + "\r";
        World().card.SetScript(text);
        EXPECT_EQ(Line("h"), "error " + std::to_string(c.error)) << text;
        // Line has already turned the first error into text. This second call leaves the error
        // pending, so its offset and script can be read.
        ExecuteCommandLine("h");
        ASSERT_TRUE(HasPendingError()) << text;
        int32_t offset = GetPendingErrorOffset();
        if (c.faultyLine != nullptr) {
            // The last line so written (a repeated line names its later copy).
            size_t lineStart = text.rfind(std::string(c.faultyLine) + "\r");
            ASSERT_NE(lineStart, std::string::npos);
            // The error may lie anywhere on the faulty line. In the first case "  end if" starts
            // at 5 + 15 = 20 and is 8 long, so offsets 20 to 28 pass.
            EXPECT_GE(offset, int32_t(lineStart)) << text;
            EXPECT_LE(offset, int32_t(lineStart + std::strlen(c.faultyLine))) << text;
        } else {
            // A handler without its end line is reported at the very end of the text.
            EXPECT_EQ(offset, int32_t(text.size())) << text;
        }
        EXPECT_EQ(GetPendingErrorScript(), &World().card.Record());
        // Cleared so that the next case cannot find this error.
        ClearPendingError();
    }
}

TEST_F(ScriptRecordTest, AFaultyHandlerRaisesOnlyWhenCalledAndOthersKeepWorking) {
    World().card.SetScript(
        Lines({"function good", "  return 1", "end good", "on bad", "  end if", "end bad", "on named", "end wrong"}));
    // The first block-table build meets the faulty handler.
    EXPECT_EQ(Line("good()"), "error 73");
    // The same call now succeeds, so the order of these two checks matters: the first one used up
    // the error from bad.
    EXPECT_EQ(Line("good()"), "1");
    EXPECT_EQ(Line("bad"), "error 73");
    EXPECT_EQ(Line("named"), "error 80");
    EXPECT_EQ(Line("good()"), "1");
}

TEST_F(ScriptRecordTest, AScriptReplacedWhileItRunsTakesEffectAfterwards) {
    // Static, so the lambda can use it without a capture.
    static DoubleObject* card = nullptr;
    card = &World().card;
    RegisterCommand(Counted("swapscript"), [] {
        card->SetScript(Lines({"function which", "  return \"new\"", "end which"}));
    });
    World().card.SetScript(Lines({"function which", "  swapscript", "  put 1 into x", "  return \"old\"",
                                  "end which"}));
    // The old body runs on to its own return after swapscript has replaced the script.
    EXPECT_EQ(Line("which()"), "old");
    EXPECT_EQ(Line("which()"), "new");
}

// Each level of if and repeat is a native call when the structure is read
// and when the handler runs: nesting past the limit is refused with 81.
TEST_F(ScriptRecordTest, ControlStructuresNestedTooDeepAreRefused) {
    auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string text = "function h\r";
        for (int i = 0; i < depth; ++i) text += open + "\r";
        text += "return 5\r";
        for (int i = 0; i < depth; ++i) text += close + "\r";
        return text + "end h\r";
    };
    // The third form opens two levels per step, so 100 steps make 200 levels, which must still be
    // accepted.
    const std::pair<std::string, std::string> forms[] = {
        {"if true then", "end if"},
        {"repeat 1", "end repeat"},
        {"if true then\rrepeat 1", "end repeat\rend if"},
    };
    for (const auto& [open, close] : forms) {
        World().card.SetScript(nested(60000, open, close));
        EXPECT_EQ(Line("h()"), "error 81") << open;
        EXPECT_EQ(Line("h()"), "error 81") << open;   // the handler stays refused
        // Setting a new script lifts the refusal.
        World().card.SetScript(nested(100, open, close));
        EXPECT_EQ(Line("h()"), "5") << open;
    }
    // Single-line ifs nest the same way.
    std::string text = "function h\r";
    // Nothing closes these ifs: a single-line if ends with its line.
    for (int i = 0; i < 60000; ++i) text += "if true then ";
    World().card.SetScript(text + "return 5\rend h\r");
    EXPECT_EQ(Line("h()"), "error 81");
}

}  // namespace
