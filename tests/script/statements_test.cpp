// The statement driver through message-box lines calling handlers of the
// card: if and else, every repeat form, return, exit, global and local.
#include "statement_test_support.h"

#include "script/script_constants.h"
#include "script/statements.h"

using namespace script_test;

namespace {

// Each string is one script line without its ending; CardScript adds that. The expected values in
// the tests below are worked out from these bodies, so a change to a handler changes its rows too.
// A message and a function may share a name: callsBoth runs the message form of both as a
// statement and the function form as a call, and shows message+function. The handlers quit and to
// bear words the language also uses, so that exit quit and exit to are seen to leave the handler
// of that name.
const char* const kCardScript[] = {
    "function sign n",
    "  if n > 0 then return \"plus\"",
    "  else if n < 0 then return \"minus\"",
    "  else return \"zero\"",
    "end sign",
    "function multi n",
    "  if n then",
    "    put \"yes\" into r",
    "  else",
    "    put \"no\" into r",
    "  end if",
    "  return r",
    "end multi",
    "function thenBelow n",
    "  if n",
    "  then return \"t\"",
    "  return \"f\"",
    "end thenBelow",
    "function oneLine n",
    "  put empty into r",
    "  repeat with i = 1 to 3",
    "    if i = n then put \"x\" after r else put \"o\" after r",
    "  end repeat",
    "  return r",
    "end oneLine",
    "function counted n",
    "  put 0 into c",
    "  repeat n times",
    "    put c + 1 into c",
    "  end repeat",
    "  repeat for 2",
    "    put c + 10 into c",
    "  end repeat",
    "  repeat 1",
    "    put c + 100 into c",
    "  end repeat",
    "  return c",
    "end counted",
    "function untilWhile",
    "  put 0 into c",
    "  repeat until c >= 3",
    "    put c + 1 into c",
    "  end repeat",
    "  repeat while c < 5",
    "    put c + 1 into c",
    "  end repeat",
    "  return c",
    "end untilWhile",
    "function withForm a, b, s",
    "  put empty into r",
    "  repeat with i = a to b step s",
    "    put i & \",\" after r",
    "  end repeat",
    "  return r",
    "end withForm",
    "function downForm a, b, s",
    "  put empty into r",
    "  repeat with i = a down to b step s",
    "    put i & \",\" after r",
    "  end repeat",
    "  return r",
    "end downForm",
    "function stepZero",
    "  put 0 into c",
    "  repeat with i = 1 to 3 step 0",
    "    put c + 1 into c",
    "    if c = 4 then exit repeat",
    "  end repeat",
    "  return c & \":\" & i",
    "end stepZero",
    "function forever",
    "  put 0 into c",
    "  repeat forever",
    "    put c + 1 into c",
    "    if c > 6 then exit repeat",
    "  end repeat",
    "  repeat",
    "    exit repeat",
    "  end repeat",
    "  return c",
    "end forever",
    "function odds",
    "  put empty into r",
    "  repeat with i = 1 to 7",
    "    if i mod 2 = 0 then next repeat",
    "    put i after r",
    "  end repeat",
    "  return r",
    "end odds",
    "function nextElse",
    "  put empty into r",
    "  repeat with i = 1 to 4",
    "    if i mod 2 = 0 then next repeat else put i after r",
    "  end repeat",
    "  return r",
    "end nextElse",
    "function counterKept",
    "  put empty into r",
    "  repeat with i = 1 to 3",
    "    put i after r",
    "    put 100 into i",
    "  end repeat",
    "  return r",
    "end counterKept",
    "function nested",
    "  put empty into r",
    "  repeat with i = 1 to 2",
    "    repeat with j = 1 to 2",
    "      if j = 2 then",
    "        put i & j & \" \" after r",
    "      end if",
    "    end repeat",
    "  end repeat",
    "  return r",
    "end nested",
    "function edge",
    "  put 0 into c",
    "  repeat with i = 2147483646 to 2147483647",
    "    put c + 1 into c",
    "  end repeat",
    "  repeat with i = -2147483647 down to -2147483648 step 1000",
    "    put c + 1 into c",
    "  end repeat",
    "  return c",
    "end edge",
    "function badCount",
    "  repeat 2.5 times",
    "  end repeat",
    "end badCount",
    "function badNext",
    "  repeat 2",
    "    next repeat now",
    "  end repeat",
    "end badNext",
    "function early n",
    "  repeat with i = 1 to 10",
    "    if i = n then return i * 10",
    "  end repeat",
    "  return \"none\"",
    "end early",
    "function noValue",
    "  put 1 into x",
    "end noValue",
    "function bare",
    "  return",
    "end bare",
    "on setGlobal v",
    "  global shared",
    "  put v into shared",
    "end setGlobal",
    "function readGlobal",
    "  global shared",
    "  return shared",
    "end readGlobal",
    "function readUndeclared",
    "  return shared",
    "end readUndeclared",
    "on setLocal",
    "  put 5 into mine",
    "end setLocal",
    "function readLocal",
    "  setLocal",
    "  return mine",
    "end readLocal",
    "on giveResult",
    "  return \"done\"",
    "end giveResult",
    "function resultOf",
    "  giveResult",
    "  return the result",
    "end resultOf",
    "on cancelIt",
    "  return \"cancel\"",
    "end cancelIt",
    "function params a, b (c)",
    "  return a & \"|\" & b & \"|\" & c & \"|\" & the paramcount",
    "end params",
    "function parens(a)",
    "  return a",
    "end parens",
    "on quit",
    "  put 1 into x",
    "  exit quit",
    "end quit",
    "on wrongExit",
    "  exit something",
    "end wrongExit",
    "on toNowhere",
    "  exit to nowhere",
    "end toNowhere",
    "on toIdle",
    "  exit to idle",
    "end toIdle",
    "on toTop",
    "  exit to tarn",
    "end toTop",
    "on to",
    "  exit to",
    "end to",
    "on wrongPass",
    "  pass other",
    "end wrongPass",
    "on recurse n",
    "  recurse n + 1",
    "end recurse",
    "function deep n",
    "  return deep(n + 1)",
    "end deep",
    "on stray",
    "  then",
    "end stray",
    "on both",
    "  return \"message\"",
    "end both",
    "function both",
    "  return \"function\"",
    "end both",
    "function callsBoth",
    "  both",
    "  return the result & \"+\" & both()",
    "end callsBoth",
};

// Ends every line with a carriage return, the last one included, as the tests that build their own
// scripts also do.
std::string CardScript() {
    std::string text;
    for (const char* line : kCardScript) {
        text += line;
        text += '\r';
    }
    return text;
}

class StatementsTest : public StatementTest {
protected:
    // The base SetUp has to run first, since it makes the world that World() dereferences. The
    // script is set anew for each test, and a test that needs another simply replaces it.
    void SetUp() override {
        StatementTest::SetUp();
        World().card.SetScript(CardScript());
    }
};

// The loop rows can be checked by hand. counted(3) adds 3 ones, 2 tens and 1 hundred, giving 123;
// a count of 0 or -4 skips the first loop and leaves 120. stepZero never moves i, so it leaves at
// c = 4 and shows 4:1. edge makes two passes up to 2147483647 and one pass down with a step of
// 1000, giving 3, so a loop has to end at the limit of the integers without wrapping. downForm
// gives 5,3,1 for a step of 2 and of -2 alike.
TEST_F(StatementsTest, LinesAgainstCardHandlers) {
    // The rows run in order in one world, and some lean on earlier ones: n + 1 gives 4 only
    // because the row before put 3 into n, and put 1 into w shows that the result left by
    // giveResult does not reach the next line. Keep such rows together when adding others.
    const struct {
        const char* line;
        // The message box's text after the line, or "error N" when the line was given up. Empty
        // means that the line ran and showed nothing.
        const char* expected;
    } cases[] = {
        {"sign(5)", "plus"},
        {"sign(-2)", "minus"},
        {"sign(0)", "zero"},
        {"multi(true)", "yes"},
        {"multi(false)", "no"},
        {"thenBelow(true)", "t"},
        {"thenBelow(false)", "f"},
        {"oneLine(2)", "oxo"},
        {"oneLine(7)", "ooo"},
        {"counted(3)", "123"},
        {"counted(0)", "120"},
        {"counted(-4)", "120"},
        {"untilWhile()", "5"},
        {"withForm(1, 3, 1)", "1,2,3,"},
        {"withForm(1, 7, 3)", "1,4,7,"},
        {"withForm(3, 1, 1)", ""},
        {"downForm(5, 1, -2)", "5,3,1,"},
        {"downForm(5, 1, 2)", "5,3,1,"},
        {"stepZero()", "4:1"},
        {"forever()", "7"},
        {"odds()", "1357"},
        {"nextElse()", "13"},
        {"counterKept()", "123"},
        {"nested()", "12 22 "},
        {"edge()", "3"},
        {"early(4)", "40"},
        {"early(11)", "none"},
        {"noValue()", ""},
        {"bare()", ""},
        {"resultOf()", "done"},
        {"params(1, 2, 3)", "1|2|c|3"},
        {"params(1)", "1||c|1"},
        {"params(, 2)", "|2|c|2"},
        {"parens(9)", "a"},
        {"callsBoth()", "message+function"},
        {"the sign of 3", "plus"},
        {"the sign of -3 && the sign of 0", "minus zero"},
        {"char 2 of the sign of 1", "l"},
        {"the length of \"abc\"", "3"},
        {"badCount()", "error 50"},
        {"badNext()", "error 88"},
        {"wrongExit", "error 83"},
        {"toNowhere", "error 213"},
        {"toIdle", "error 212"},
        {"toTop", "error 42"},
        {"wrongPass", "error 82"},
        {"stray", "error 85"},
        {"recurse 1", "error 81"},
        {"deep(1)", "error 81"},
        {"cancelIt", "error 43"},
        {"giveResult", "error 44"},
        {"put 1 into w", ""},   // the earlier line's result is gone
        {"quit", ""},
        {"to", ""},
        {"6 * 7", "42"},
        {"zork", "error 85"},
        {"zork 1, 2", "error 85"},
        {"sign(1) && \"x\"", "plus x"},
        {"put 3 into n", ""},
        {"n + 1", "4"},
        {"n 1", "error 88"},
    };
    for (const auto& c : cases) EXPECT_EQ(Line(c.line), c.expected) << c.line;
}

// The handlers see shared only where they declare it global. Each step is a line of its own, so
// the value 7 has to outlive the line that set it.
TEST_F(StatementsTest, GlobalsAreSharedAndLocalsStayInTheirHandler) {
    EXPECT_EQ(Line("setGlobal 7"), "");
    EXPECT_EQ(Line("readGlobal()"), "7");
    // Without the global declaration the name is an unset local here, and an unset variable reads
    // as its own name.
    EXPECT_EQ(Line("readUndeclared()"), "shared");
    EXPECT_EQ(Line("shared"), "7");   // the message box works on the globals
    // setLocal puts 5 into its own mine, which is gone when it returns, so the caller reads the
    // bare name.
    EXPECT_EQ(Line("readLocal()"), "mine");
    // No global of that name was made either, so the lone word fails as an unknown command does,
    // like zork in the table above.
    EXPECT_EQ(Line("mine"), "error 85");
}

// Uses ExecuteCommandLine because Line would clear the error before it could be looked at.
TEST_F(StatementsTest, TheResultOfAGivenUpLineIsTheErrorText) {
    ExecuteCommandLine("giveResult");
    ASSERT_TRUE(HasPendingError());
    EXPECT_EQ(GetPendingErrorId(), kErrResultIsMessage);
    // The text comes from what the handler returned, not from a fixed message for the error
    // number.
    EXPECT_EQ(ComposeErrorText(kErrResultIsMessage, 0), "done");
    ClearPendingError();
}

// The same handler that ends a message-box line with an error ends quietly when sent from the top
// level: the send reports true, no error is pending, and the nesting count is back at zero.
TEST_F(StatementsTest, AfterATopLevelSendMeTargetAndResultAreEmpty) {
    EXPECT_TRUE(SendTopLevelMessage(&World().card, "giveResult", kSendCommand));
    EXPECT_EQ(GetMeObject(), nullptr);
    EXPECT_EQ(GetTarget(), nullptr);
    EXPECT_EQ(GetResult(), "");
    EXPECT_EQ(TopLevelNesting(), 0);
    EXPECT_FALSE(HasPendingError());
}

// The hook lets two statements through and refuses the third. The run then ends with the same
// error 43 that cancelIt gives.
TEST_F(StatementsTest, AStatementHookThatRefusesStopsSilently) {
    // Static because a lambda passed as a plain function pointer cannot capture a local; it is set
    // to zero again in case the test runs more than once in a process.
    static int calls = 0;
    calls = 0;
    SetStatementHook([](const unsigned char*) { return ++calls < 3; });
    EXPECT_EQ(Line("counted(5)"), "error 43");
    // Taken out before the checks, so that the hook does not count or refuse statements of later
    // tests.
    SetStatementHook(nullptr);
    // Exactly 3 also shows that no further statement was offered to the hook after the refusal.
    EXPECT_EQ(calls, 3);
}

// The loop has no body and no exit, so only the poll can end it; if the driver polled only when
// running a statement inside the loop, this test would hang.
TEST_F(StatementsTest, AnEmptyLoopStillPollsTheUserBreak) {
    static int polls = 0;
    polls = 0;
    World().card.SetScript(Lines({"on spin", "  repeat", "  end repeat", "end spin"}));
    // Zero means go on; any other value is the error to stop with. The first 49 polls return zero
    // and the 50th gives up the run.
    SetUserBreakPoll([]() -> int32_t { return ++polls >= 50 ? kErrSilentAbort : 0; });
    EXPECT_EQ(Line("spin"), "error 43");
    SetUserBreakPoll(nullptr);
    EXPECT_EQ(polls, 50);
}

// The line ends with error 42, as exit to tarn does in the table, but here the close procedure
// must also have been called, and only once.
TEST_F(StatementsTest, ExitToSystemClosesTheMainWindowFirst) {
    static int closes = 0;
    closes = 0;
    World().card.SetScript(Lines({"on leave", "  exit to system", "end leave"}));
    // Stands in for closing a real window and only counts the calls.
    SetCloseMainWindowProc([] { ++closes; });
    EXPECT_EQ(Line("leave"), "error 42");
    SetCloseMainWindowProc(nullptr);
    EXPECT_EQ(closes, 1);
}

}  // namespace
