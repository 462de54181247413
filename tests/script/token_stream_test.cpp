// The token stream kept with a script: every kept token is what reading the
// text gives; a script changed after a run, or edited while it runs, runs the
// text it should; errors keep their line and character.
#include "statement_test_support.h"

#include <cstring>
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/token_stream.h"

using namespace script_test;

namespace {

// What a read leaves in the token state, as comparable text.
std::string Snapshot(const unsigned char* base) {
    const TokenState& t = TheTokenState;
    // Pointers become offsets from the start of the text, so that a failure shows readable places;
    // a null pointer becomes -1, which no real offset can be.
    auto at = [base](const unsigned char* p) { return p == nullptr ? -1L : long(p - base); };
    // The word is stored with its length in the first byte, so its characters start at word + 1
    // and are not taken to end at a zero.
    return std::to_string(t.tokenCode) + "/" + std::to_string(at(t.tokenStart)) + "/" +
           std::to_string(at(t.scanPosition)) + "/" + std::to_string(t.tokenLength) + "/" +
           std::to_string(t.keywordValue) + "/" + std::to_string(t.keywordFlag) + "/" +
           std::string(reinterpret_cast<const char*>(t.word + 1), t.word[0]);
}

// Checks the stream in two ways: from every byte offset, including the middle of words and
// strings, and then in order from the start, as a running script reads it.
TEST(TokenStream, EveryPositionReadsAsTheText) {
    const std::string text =
        "on h a, b -- note\r  put \"say \"\"hi\" & 3.5 into x\r  if x is not in \"abc\" then ¬\r"
        "    go to next repeat\r  else put there is a field 2 into y\r\t\n  end if\r"
        "  put pi + e + the first word of \"q\" <> 5 >= 1 into z -- --\r  put \"open\r"
        "  put 1 + ¬ \"open¬\r 2\rend h\r";
    std::vector<unsigned char> bytes(text.begin(), text.end());
    // The terminating zero goes in before any pointer is taken, because push_back may move the
    // bytes. The stream is built over this buffer and read by addresses in it, so it must not
    // change afterwards.
    bytes.push_back(0);
    TokenStream stream;
    stream.Build(bytes.data());
    ScannerPlace place;
    int known = 0;
    for (size_t offset = 0; offset < bytes.size(); ++offset) {
        TheTokenState.scanPosition = bytes.data() + offset;
        NextTokenUncached();
        // Taken before the kept token is copied over the global state, which is the only state
        // Snapshot looks at.
        const std::string read = Snapshot(bytes.data());
        TokenState kept{};
        // The stream need not know every offset; where it has nothing to give, there is nothing to
        // compare.
        if (!stream.Read(bytes.data() + offset, &kept)) continue;
        ++known;
        TheTokenState = kept;
        EXPECT_EQ(Snapshot(bytes.data()), read) << "at " << offset;
    }
    // Without this a stream that kept no tokens at all would pass, since every offset would be
    // skipped.
    EXPECT_GT(known, 60);
    // Read in order, the stream gives the whole text's tokens.
    TheTokenState.scanPosition = bytes.data();
    std::vector<std::string> fromText;
    // The limit of 200 keeps a read that does not advance from looping forever; the loop below has
    // the same limit, so the two lists stay comparable.
    for (int i = 0; i < 200 && *TheTokenState.scanPosition != 0; ++i) {
        NextTokenUncached();
        fromText.push_back(Snapshot(bytes.data()));
    }
    // Made only after the text has been read, so that NextToken below has this stream to draw on.
    ActiveTokenStream active(&stream);
    TheTokenState.scanPosition = bytes.data();
    std::vector<std::string> fromStream;
    for (int i = 0; i < 200 && *TheTokenState.scanPosition != 0; ++i) {
        NextToken();
        fromStream.push_back(Snapshot(bytes.data()));
    }
    EXPECT_EQ(fromStream, fromText);
}

class TokenStreamRunTest : public StatementTest {
protected:
    // A failed ASSERT leaves a test at once, perhaps with "e off" still set; resetting it here
    // keeps later tests from reading the text instead of the tokens.
    void TearDown() override {
        SetConstantEOff(false);
        StatementTest::TearDown();
    }
};

TEST_F(TokenStreamRunTest, AScriptChangedAfterARunRunsItsNewText) {
    World().card.SetScript(Lines({"function f", "  return 1 + 1", "end f"}));
    EXPECT_EQ(Line("f()"), "2");
    EXPECT_EQ(Line("f()"), "2");
    // The same length, other tokens at the same places.
    World().card.SetScript(Lines({"function f", "  return 3 * 4", "end f"}));
    // Tokens left from the old text would still give 2 here, and comparing lengths would not
    // notice the change.
    EXPECT_EQ(Line("f()"), "12");
    World().card.SetScript(Lines({"function g", "  return 0", "end g", "function f", "  put 2 into x",
                                  "  repeat 3", "    put x * x into x", "  end repeat", "  return x", "end f"}));
    // f now starts further into the script, and x is squared three times: 4, 16, 256.
    EXPECT_EQ(Line("f()"), "256");
    World().card.SetScript("");
    EXPECT_EQ(Line("f()"), "error 54");
}

TEST_F(TokenStreamRunTest, AHandlerEditedWhileItRunsKeepsItsTextUntilTheRunEnds) {
    // Static so that the command bodies, which cannot capture, can reach them; they are set at
    // each run because every test gets a new world.
    static DoubleObject* card = nullptr;
    static DoubleObject* stack = nullptr;
    card = &World().card;
    stack = &World().stack;
    RegisterCommand(Counted("editcard"), [] {
        card->SetScript(Lines({"function which", "  return \"new\" && other()", "end which", "function other",
                               "  return \"new other\"", "end other"}));
    });
    RegisterCommand(Counted("editstack"), [] {
        stack->SetScript(Lines({"function fromstack", "  return \"new stack\"", "end fromstack"}));
    });
    World().stack.SetScript(Lines({"function fromstack", "  return \"old stack\"", "end fromstack"}));
    World().card.SetScript(Lines({"function which", "  editcard", "  editstack",
                                  "  return other() && fromstack()", "end which", "function other",
                                  "  return \"old other\"", "end other"}));
    // The running script keeps its text; a script not running changes at once.
    EXPECT_EQ(Line("which()"), "old other new stack");
    // The card's edit takes hold once the first line is over, so which now returns "new" and the
    // new other.
    EXPECT_EQ(Line("which()"), "new new other");
}

struct FaultCase {
    std::vector<const char*> lines;
    // Must equal one of the lines exactly, indentation included, as it is searched for in the
    // joined script.
    const char* faultyLine;
};

TEST_F(TokenStreamRunTest, ErrorsPointAtTheLineAndCharacterTheTextGives) {
    const FaultCase cases[] = {
        {{"on h", "  put 1 into x", "  put x +  into y", "end h"}, "  put x +  into y"},
        {{"on h", "  repeat with i = 1 to 5", "    if i = 3 then put 1 / 0 into y", "  end repeat", "end h"},
         "    if i = 3 then put 1 / 0 into y"},
        {{"on h", "  put 1 + \xC2\r    (2 * ) into y", "end h"}, "    (2 * ) into y"},
        {{"on h", "  if 1 = 2 then", "    put 1 into y", "  else", "    put 2 + \"a\" into y", "  end if", "end h"},
         "    put 2 + \"a\" into y"},
        {{"on h", "  g 1", "end h", "on g a", "  put 1 into y", "  put a + \"q\" into y", "end g"},
         "  put a + \"q\" into y"},
        {{"on h", "  put 1 into y", "  nosuchcommand 1, 2", "end h"}, "  nosuchcommand 1, 2"},
    };
    for (const FaultCase& c : cases) {
        std::string text;
        for (const char* line : c.lines) text += std::string(line) + "\r";
        World().card.SetScript(text);
        // The carriage return in the search keeps a line from matching where it is only the
        // beginning of a longer one.
        size_t lineStart = text.find(std::string(c.faultyLine) + "\r");
        ASSERT_NE(lineStart, std::string::npos);
        std::vector<std::pair<int32_t, int32_t>> seen;
        // Twice from the kept tokens, then reading the text ("e off" reads it).
        for (bool fromText : {false, false, true}) {
            SetConstantEOff(fromText);
            ExecuteCommandLine("h");
            ASSERT_TRUE(HasPendingError()) << text;
            EXPECT_EQ(GetPendingErrorScript(), &World().card.Record()) << text;
            seen.emplace_back(GetPendingErrorId(), GetPendingErrorOffset());
            ClearPendingError();
        }
        SetConstantEOff(false);
        EXPECT_EQ(seen[0], seen[2]) << text;
        EXPECT_EQ(seen[1], seen[2]) << text;
        // Offsets count from the start of the whole script, so the error must lie between the
        // first character of the faulty line and the place just past its last. For the continued
        // line this means the second half, and for h calling g the line inside g.
        EXPECT_GE(seen[0].second, int32_t(lineStart)) << text;
        EXPECT_LE(seen[0].second, int32_t(lineStart + std::strlen(c.faultyLine))) << text;
    }
}

}  // namespace
