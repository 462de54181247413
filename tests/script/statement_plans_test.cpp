// Puts run from their plans give what running them from the tokens gives:
// each handler runs twice with its plans and once reading the text ("e off"
// reads the text and makes no plans), with the same values, the same errors
// at the same places; a plan gives way when the words change meaning, the
// variables it read are gone, or the values do not combine.
#include "statement_test_support.h"

#include "script/chunks.h"
#include "script/evaluator_services.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_runtime.h"
#include "script/statement_plans.h"
#include "script/synonyms.h"

using namespace script_test;

namespace {

struct PlanCase {
    std::vector<const char*> body;   // of function f
    const char* expected;            // what f() shows, or "error N"
    bool planned;                    // whether a plan runs some put of it
};

const PlanCase kCases[] = {
    {{"  put 0 into t", "  repeat with i = 1 to 10", "    put t + i into t", "  end repeat", "  return t"}, "55", true},
    {{"  put 2 + 3 * 4 - 6 / 3 into x", "  return x"}, "12", true},
    {{"  put 2 ^ 3 * 2 into x", "  put x mod 5 div 1 into y", "  return x & \",\" & y"}, "16,1", true},
    {{"  put 7 into a", "  put a - 10 - 2 into b", "  return b"}, "-5", true},
    {{"  put 2147483647 into a", "  put a + 1 into b", "  return b"}, "2147483648", true},
    // Sums and differences of integers: left to right, going on in reals
    // past the integer range, also from a step in the middle.
    {{"  put 1 into a", "  put a - 2 - 3 + 10 into b", "  return b"}, "6", true},
    {{"  put -2147483647 into a", "  put a - 1 into b", "  return b"}, "-2147483648", true},
    {{"  put 2147483647 into a", "  put a + 1 - 5 into b", "  put b + 0.5 into c", "  return b && c"},
     "2147483643 2147483643.5", true},
    {{"  put 1.25 into a", "  put a + 1 - 3 into b", "  return b"}, "-0.75", true},
    {{"  put 3 into a", "  put a + \"4\" - a into b", "  return b"}, "4", true},
    {{"  put \"false\" into z", "  put 1 < 2 and 3 > 4 into x", "  put 1 <= 1 or z into y", "  return x && y"},
     "false true", true},
    {{"  put 1 <= 1 or 0 into y", "  return y"}, "error 63", false},
    {{"  put \"ab\" into a", "  put a & \"c\" && a into x", "  return x"}, "abc ab", true},
    {{"  put \"3\" into a", "  put a + 4 into x", "  return x"}, "7", true},
    {{"  put \"bc\" into a", "  put \"abcd\" contains a into x", "  put a is in \"xy\" into y", "  return x && y"},
     "true false", true},
    {{"  put \"a\" into v", "  put \"b\" after v", "  put \"c\" before v", "  put v & v into v", "  return v"},
     "cabcab", true},
    {{"  put 1 into v", "  put v & \",\" after v", "  put 2 into v", "  return v"}, "2", true},
    // A variable that does not exist reads as its own name.
    {{"  put nothere & \"s\" into x", "  return x"}, "notheres", false},
    {{"  put nothere + 1 into x", "  return x"}, "error 49", false},
    // Values that do not combine raise where the tokens' run raises.
    {{"  put \"q\" into a", "  put 1 + a into x", "  return x"}, "error 49", true},
    {{"  put 0 into z", "  put 1 / z into x", "  return x"}, "error 64", true},
    {{"  put 0 into z", "  put 5 mod z into x", "  return x"}, "error 64", true},
    // Globals declared in the handler, and a long name cut to 31 characters.
    {{"  global gplan", "  put 4 into gplan", "  put gplan * gplan into gplan", "  return gplan"}, "16", true},
    {{"  put 3 into abcdefghijklmnopqrstuvwxyz0123456789", "  put abcdefghijklmnopqrstuvwxyz01234 + 1 into x",
      "  return x"},
     "4", true},
    // Forms the plans leave to the tokens.
    {{"  put 1 into x", "  if x = 1 then put 2 into x else put 3 into x", "  return x"}, "2", true},
    {{"  put 5 into x", "  put -x into y", "  return y"}, "-5", true},
    {{"  put 5 into x", "  put the length of x into y", "  return y"}, "1", true},
    {{"  put \"abc\" into x", "  put char 2 of x into y", "  put \"z\" into char 1 of y", "  return y"}, "z", true},
    {{"  put 1 into x", "  put x into line", "  return x"}, "error 62", true},
    {{"  put 1 into x", "  put x + 1 into card", "  return x"}, "1", true},
    {{"  put 1 into x", "  put x + 1", "  return x"}, "1", true},
    {{"  put 1 into x", "  put x + 1 into y z", "  return y"}, "error 88", true},
    {{"  put 2 into x", "  put x is a number into y", "  return y"}, "true", true},
};

class StatementPlansTest : public StatementTest {
protected:
    void TearDown() override {
        SetConstantEOff(false);
        SetFormatVariables(false);
        StatementTest::TearDown();
    }
    // f's value or "error N", and the error's offset (-1 without one).
    std::pair<std::string, int32_t> RunF() {
        ResetMessageBoxText();
        ExecuteCommandLine("f()");
        if (HasPendingError()) {
            std::pair<std::string, int32_t> r{"error " + std::to_string(GetPendingErrorId()), GetPendingErrorOffset()};
            ClearPendingError();
            return r;
        }
        return {MessageBox(), -1};
    }
    // Runs f twice with its plans and once reading the text, expecting the
    // same answers, the expected value, and plans run (by `count`) or not.
    void ExpectAsTheTokens(const std::string& where, const char* expected, bool planned, uint64_t (*count)()) {
        const uint64_t before = count();
        const auto first = RunF();
        const auto second = RunF();
        const bool ran = count() > before;
        SetConstantEOff(true);
        const uint64_t textBefore = count();
        const auto fromText = RunF();
        EXPECT_EQ(count(), textBefore) << where;
        SetConstantEOff(false);
        EXPECT_EQ(first.first, expected) << where;
        EXPECT_EQ(first, fromText) << where;
        EXPECT_EQ(second, fromText) << where;
        EXPECT_EQ(ran, planned) << where;
    }
    void SetF(const std::vector<const char*>& body) {
        std::string text = "function f\r";
        for (const char* line : body) text += std::string(line) + "\r";
        World().card.SetScript(text + "end f\r");
    }
};

TEST_F(StatementPlansTest, PlannedPutsGiveWhatTheTokensGive) {
    for (const PlanCase& c : kCases) {
        SetF(c.body);
        ExpectAsTheTokens(c.body.size() > 1 ? c.body[1] : c.body[0], c.expected, c.planned, &PlannedPutCount);
    }
}

struct CallCase {
    std::vector<const char*> lines;   // the card script, with function f
    const char* expected;
    bool planned;                     // whether a planned parameter list runs
};

const CallCase kCalls[] = {
    {{"on add a, b", "  global gsum", "  put gsum + a + b into gsum", "end add", "function f", "  global gsum",
      "  put 0 into gsum", "  repeat with i = 1 to 4", "    add i, 1", "  end repeat", "  return gsum", "end f"},
     "14", true},
    {{"function g a, b, c", "  return a & \"/\" & b & \"/\" & c", "end g", "function f", "  put 2 into x",
      "  return g(x * 3, \"s\" & x, x - 1 > 0)", "end f"},
     "6/s2/true", true},
    // Missing and extra parameters, and a missing variable read as its name.
    {{"function g a, b", "  return a & \"/\" & b", "end g", "function f", "  return g(nothere)", "end f"},
     "nothere/", false},
    {{"function g a", "  return a & \"/\" & param(2) & \"/\" & the paramcount", "end g", "function f",
      "  put 1 into x", "  return g(x, x + 1)", "end f"},
     "1/2/2", true},
    // Forms the plans leave to the tokens.
    {{"function g a, b, c", "  return a & \"/\" & b & \"/\" & c", "end g", "function f", "  put 1 into x",
      "  return g(x,, x)", "end f"},
     "1//1", false},
    {{"function g a, b", "  return a & \"/\" & b", "end g", "function f", "  put 1 into x",
      "  return g(x, the length of \"abc\")", "end f"},
     "1/3", false},
    // A parameter that does not combine raises where the tokens' run raises.
    {{"on g a", "  put a into y", "end g", "function f", "  put \"q\" into x", "  g x + 1", "  return 0", "end f"},
     "error 49", false},
    {{"function g a", "  return a", "end g", "function f", "  put 0 into z", "  return g(1 / z)", "end f"},
     "error 64", false},
};

TEST_F(StatementPlansTest, PlannedParametersGiveWhatTheTokensGive) {
    for (const CallCase& c : kCalls) {
        std::string text;
        for (const char* line : c.lines) text += std::string(line) + "\r";
        World().card.SetScript(text);
        ExpectAsTheTokens(text, c.expected, c.planned, &PlannedParameterListCount);
    }
}

// Handler heads read once bind what reading them binds; the message name
// and the parameters stay right across calls of handlers with other names.
const CallCase kHeads[] = {
    {{"function g a, b", "  return a & \"/\" & b & \"/\" & param(0)", "end g", "function f",
      "  return g(1) & \"|\" & g(1, 2, 3)", "end f"},
     "1//g|1/2/g", true},
    {{"function g a b", "  return a & \"/\" & b", "end g", "function f", "  return g(1, 2)", "end f"},
     "1/b", true},
    {{"function g a, a", "  return a", "end g", "function f", "  return g(1, 2)", "end f"}, "2", true},
    {{"function g a, b -- the two", "  return a + b", "end g", "function f", "  return g(1, 2)", "end f"}, "3",
     true},
    {{"function g", "  return the paramcount & \"/\" & param(2)", "end g", "function f", "  return g(1, 2)",
      "end f"},
     "2/2", true},
    {{"function g abcdefghijklmnopqrstuvwxyz0123456789", "  return abcdefghijklmnopqrstuvwxyz01234", "end g",
      "function f", "  return g(7)", "end f"},
     "7", true},
    {{"function g a,", "  return a", "end g", "function f", "  return g(1)", "end f"}, "error 0", true},
    {{"function longername x", "  return param(0) & x", "end longername", "function g y",
      "  return param(0) & y & longername(y + 1)", "end g", "function f",
      "  return g(1) & \",\" & longername(5) & \",\" & g(2)", "end f"},
     "g1longername2,longername5,g2longername3", true},
    // A level filled in another order at the next call: each name found where it now is.
    {{"function g c", "  if c then put 1 into p else put 2 into q", "  put p & q into r", "  return r", "end g",
      "function f", "  return g(true) & g(false) & g(true)", "end f"},
     "1qp21q", true},
    {{"on g a, b", "  global gheads", "  put a & b after gheads", "end g", "function f", "  global gheads",
      "  put empty into gheads", "  repeat with i = 1 to 3", "    g i, i * 2", "  end repeat", "  return gheads",
      "end f"},
     "122436", true},
};

TEST_F(StatementPlansTest, PlannedHeadsBindWhatTheTokensBind) {
    const std::string nameExpected = "error " + std::to_string(kErrVariableNameExpected);
    for (const CallCase& c : kHeads) {
        std::string text;
        for (const char* line : c.lines) text += std::string(line) + "\r";
        World().card.SetScript(text);
        const std::string expected = std::string(c.expected) == "error 0" ? nameExpected : c.expected;
        ExpectAsTheTokens(text, expected.c_str(), c.planned, &PlannedHeadCount);
    }
}

// A head read once goes with its script's text: a changed head binds as it
// now reads, at the very next call.
TEST_F(StatementPlansTest, AChangedHeadIsReadAgain) {
    const char* const body[] = {"  return a & \"/\" & b", "end g", "function f", "  return g(1, 2)", "end f"};
    auto script = [&](const char* head) {
        std::string text = std::string(head) + "\r";
        for (const char* line : body) text += std::string(line) + "\r";
        return text;
    };
    World().card.SetScript(script("function g a, b"));
    EXPECT_EQ(RunF().first, "1/2");
    EXPECT_EQ(RunF().first, "1/2");
    World().card.SetScript(script("function g b, a"));
    EXPECT_EQ(RunF().first, "2/1");
    World().card.SetScript(script("function g a"));
    EXPECT_EQ(RunF().first, "1/b");
}

TEST_F(StatementPlansTest, NumbersAreFormattedIntoVariablesWhenAsked) {
    // A real kept as a number gives 1 again; its formatted text does not.
    SetF({"  put 1 into a", "  put a / 3 into x", "  return x * 3"});
    EXPECT_EQ(RunF().first, "1");
    EXPECT_EQ(RunF().first, "1");
    SetFormatVariables(true);
    EXPECT_EQ(RunF().first, "0.999999");
    EXPECT_EQ(RunF().first, "0.999999");
}

// A word whose meaning changes after its plan was made: a chunk type as an
// operand, a synonym of card as a destination.
TEST_F(StatementPlansTest, AWordThatChangesMeaningIsReadAgain) {
    const struct {
        std::vector<const char*> body;
        void (*change)();
        bool changesTheValue;
    } cases[] = {
        {{"  put 1 into widget", "  put widget + 1 into x", "  return x"},
         [] { RegisterChunkType(Counted("widget"), kChunkNumberRange); }, true},
        {{"  put 1 into crdx", "  put crdx + 1 into crdx", "  return crdx"},
         [] { DefineSynonym(Counted("crdx"), Counted("card")); }, false},
    };
    for (const auto& c : cases) {
        SetF(c.body);
        EXPECT_EQ(RunF().first, "2") << c.body[1];
        EXPECT_EQ(RunF().first, "2") << c.body[1];
        c.change();
        const auto planned = RunF();
        SetConstantEOff(true);
        const auto fromText = RunF();
        SetConstantEOff(false);
        EXPECT_EQ(planned, fromText) << c.body[1];
        if (c.changesTheValue) {
            EXPECT_NE(planned.first, "2") << c.body[1];
        }
    }
}

TEST_F(StatementPlansTest, AVariableMadeLaterIsReadOnceItExists) {
    // The same put meets its operand missing, then present, then missing in
    // a new call.
    SetF({"  repeat with i = 1 to 2", "    put later & i into x", "    put x into later", "  end repeat",
          "  return later"});
    EXPECT_EQ(RunF().first, "later12");
    EXPECT_EQ(RunF().first, "later12");
}

TEST_F(StatementPlansTest, ACalledHandlerGetsItsOwnSlots) {
    World().card.SetScript(Lines({"function g a, b", "  put a + b into s", "  return s", "end g", "function f",
                                  "  put 0 into t", "  repeat with i = 1 to 5", "    put g(i, t) + t into t",
                                  "  end repeat", "  return t", "end f"}));
    // t doubles and adds i at each pass: 1, 4, 11, 26, 57.
    EXPECT_EQ(RunF().first, "57");
    EXPECT_EQ(RunF().first, "57");
}

// A command word remembers its built-in command only while the word tables
// stay as they are: one registered, or registered again, afterwards runs.
int TsCommandRuns = 0;
TEST_F(StatementPlansTest, ACommandRegisteredLaterIsTheOneThatRuns) {
    SetF({"  repeat 2", "    tsplancmd", "  end repeat", "  return 1"});
    EXPECT_EQ(RunF().first, "error " + std::to_string(kErrUnknownCommand));
    TsCommandRuns = 0;
    CommandBody before = RegisterCommand(Counted("tsplancmd"), [] { TsCommandRuns += 1; });
    EXPECT_EQ(RunF().first, "1");
    EXPECT_EQ(TsCommandRuns, 2);
    RegisterCommand(Counted("tsplancmd"), [] { TsCommandRuns += 10; });
    EXPECT_EQ(RunF().first, "1");
    EXPECT_EQ(TsCommandRuns, 22);
    RegisterCommand(Counted("tsplancmd"), before);
}

}  // namespace
