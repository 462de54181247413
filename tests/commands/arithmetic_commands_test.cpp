// add, subtract, multiply, divide, wait, beep and export through the
// engine: each row runs its lines in a card handler and answers the value
// the handler returns, or the error.
#include "commands/arithmetic_commands.h"

#include "command_test_support.h"
#include "platform/util/ticks.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "script/user_break.h"

using namespace commands_test;
using script_test::Lines;

namespace {

// A clock that moves one tick each time it is read.
uint32_t Clock = 0;
// Returns the value before moving it: after SetUp the first read gives 1000 and the next 1001.
// Waits thus end after enough reads, without real time passing.
uint32_t SteppingTicks() { return Clock++; }

int Beeps = 0;
std::vector<uint32_t> BeepTicks;
int Pauses = 0;
// The first callback stands for the beep and the second for a pause inside a wait. The beep notes
// Clock directly, because reading it through SteppingTicks would move it and disturb the measured
// gaps.
const WaitBeepHost kHost{[] {
                             ++Beeps;
                             BeepTicks.push_back(Clock);
                         },
                         [] { ++Pauses; }};

struct ScriptCase {
    const char* lines;      // statements separated by ";"
    const char* expected;   // the returned expression's value, or "error N"
};

// Puts the stepping clock and the counting host in place for each test. The counters are globals
// that outlive the fixture, so SetUp resets them.
class ArithmeticCommandsTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        previousTicks_ = SetTickSource(&SteppingTicks);
        Clock = 1000;
        Beeps = 0;
        Pauses = 0;
        BeepTicks.clear();
        SetWaitBeepHost(&kHost);
    }
    // Undone in the reverse order of SetUp, while the base fixture is still up.
    void TearDown() override {
        SetWaitBeepHost(nullptr);
        SetTickSource(previousTicks_);
        CommandTest::TearDown();
    }
    // The statements in a function handler that returns `result`.
    std::string Run(const std::string& statements, const std::string& result) {
        // The result text goes into the script as an expression, not as a string: y returns the
        // variable, while "\"done\"" with its inner quotes returns a literal.
        std::string script = "function t\r";
        size_t start = 0;
        while (start <= statements.size()) {
            size_t end = statements.find(';', start);
            // Without this, npos + 1 would wrap to 0 and the loop would start over for ever. With
            // it, a 10-character statement sets start to 11, which ends the loop.
            if (end == std::string::npos) end = statements.size();
            script += "  " + statements.substr(start, end - start) + "\r";
            start = end + 1;
        }
        script += "  return " + result + "\rend t\r";
        World().card.SetScript(script);
        return Line("t()");
    }
    template <size_t N>
    void Check(const ScriptCase (&cases)[N], const char* result) {
        for (const ScriptCase& c : cases) EXPECT_EQ(Run(c.lines, result), c.expected) << c.lines;
    }

private:
    TickSource previousTicks_ = nullptr;
};

TEST_F(ArithmeticCommandsTest, AddAndSubtract) {
    // An unset y counts as 0 here, so subtracting 4 gives -4. A sum past the 32-bit range carries
    // on as a real: 2147483647 plus 1 gives 2147483648 rather than wrapping.
    const ScriptCase cases[] = {
        {"add 1 to y", "1"},
        {"put 2 into y;add 3 to y", "5"},
        {"put 2147483647 into y;add 1 to y", "2147483648"},
        {"put -2147483647 into y;subtract 1 from y", "-2147483648"},
        {"put 1.5 into y;add 1 to y", "2.5"},
        {"put 10 into y;subtract 4 from y", "6"},
        {"subtract 4 from y", "-4"},
        {"put \"a,2,c\" into y;add 5 to item 2 of y", "a,7,c"},
        {"put 1 into y;add \"x\" to y", "error 49"},
        {"put \"q\" into y;add 1 to y", "error 49"},
        {"put 1 into y;subtract 1 to y", "error 91"},
        {"put 1 into y;add 1 from y", "error 90"},
        {"add 1 to 5", "error 94"},
    };
    Check(cases, "y");
}

TEST_F(ArithmeticCommandsTest, MultiplyAndDivide) {
    // Unlike add and subtract, these refuse an unset variable with error 94. Dividing 0 by 0 gives
    // 0, and only a nonzero dividend over 0 is error 64.
    const ScriptCase cases[] = {
        {"multiply q by 2", "error 94"},
        {"put -3 into q;multiply q by 4", "-12"},
        {"put 0 into q;multiply q by 2.5", "0"},
        {"put 65536 into q;multiply q by 65536", "4294967296"},
        {"put -65536 into q;multiply q by 32768", "-2147483648"},
        {"put 3 into q;multiply q by 0.5", "1.5"},
        {"put 3 into q;multiply q with 2", "error 92"},
        {"put 3 into q;multiply q by \"z\"", "error 49"},
        {"put 0 into q;divide q by 0", "0"},
        {"put 5 into q;divide q by 0", "error 64"},
        {"put 5 into q;divide q by 2", "2.5"},
        {"put 6 into q;divide q by 3", "2"},
        {"divide q by 3", "error 94"},
    };
    Check(cases, "q");
}

// The operations keep integers while the exact result fits in 32 bits.
TEST_F(ArithmeticCommandsTest, ResultKinds) {
    struct KindCase {
        ArithmeticOperation operation;
        int32_t left, right;
        int16_t kind;
    };
    // 46341 squared is 2147488281, just above 2147483647, so it becomes real. Divide gives a real
    // even where the quotient is whole, as in 6 / 3.
    const KindCase cases[] = {
        {ArithmeticOperation::Add, 2147483646, 1, kValueInteger},
        {ArithmeticOperation::Add, 2147483647, 1, kValueReal},
        {ArithmeticOperation::Subtract, -2147483647, 1, kValueReal},   // -2^31 counts as an overflow
        {ArithmeticOperation::Multiply, -3, 4, kValueInteger},
        {ArithmeticOperation::Multiply, 46341, 46341, kValueReal},
        {ArithmeticOperation::Multiply, 0, 7, kValueInteger},
        {ArithmeticOperation::Divide, 6, 3, kValueReal},
    };
    for (const KindCase& c : cases) {
        // The result starts as kValueNone, so an operation that reported success without setting
        // it would fail the kind check.
        ScriptValue left{}, right{}, result{kValueNone, {}, nullptr};
        SetValueInteger(&left, c.left, false);
        SetValueInteger(&right, c.right, false);
        EXPECT_EQ(ApplyArithmetic(c.operation, left, right, &result), 0);
        EXPECT_EQ(result.kind, c.kind) << c.left << " " << c.right;
        DiscardValue(&result);
    }
}

TEST_F(ArithmeticCommandsTest, WaitCountsTicksAndSeconds) {
    struct WaitCase {
        const char* line;
        uint32_t atLeast;
    };
    // A number without a unit counts ticks, and a second is 60 of them, so 2 seconds must take at
    // least 120.
    const WaitCase cases[] = {
        {"wait 2", 2},        {"wait 2 ticks", 2},  {"wait for 3 tick", 3},
        {"wait 2 seconds", 120}, {"wait 1 sec", 60}, {"wait for 1 secs", 60},
        {"wait 1 second", 60}, {"wait 0", 0},
    };
    for (const WaitCase& c : cases) {
        uint32_t before = Clock;
        EXPECT_EQ(Run(c.line, "\"done\""), "done") << c.line;
        EXPECT_GE(Clock - before, c.atLeast) << c.line;
        // The 40 spare ticks allow for clock reads outside the wait itself. The bound is still
        // tight enough to catch a wrong unit: "wait 2" taken as seconds would need 120 ticks, over
        // the limit of 42.
        EXPECT_LT(Clock - before, c.atLeast + 40) << c.line;
    }
    EXPECT_EQ(Run("wait \"x\"", "1"), "error 50");
}

TEST_F(ArithmeticCommandsTest, WaitForACondition) {
    // The condition is evaluated again until it becomes true, for both words.
    World().card.SetScript(Lines({"function t", "  global n", "  put 0 into n", "  wait until bump() > 3",
                                  "  wait while bump() > 5", "  return n", "end t", "function bump",
                                  "  global n", "  add 1 to n", "  return n", "end bump"}));
    // The first wait ends when n reaches 4. The second reads 5, which is not above 5, and ends at
    // 6, so "wait while" also stops once its condition is true.
    EXPECT_EQ(Line("t()"), "6");
    EXPECT_GT(Pauses, 0);
    EXPECT_EQ(Run("wait until 5", "1"), "error 63");
}

// A wait ends on a mouse press (the condition reads the button) or on a
// user break.
int PressAfter = 0;
// PressAfter counts pauses down and acts only on reaching 0, so a value of 3 presses once, at the
// third pause. Later pauses take it below 0. There is no beep callback, so scripts run with this
// host must not beep.
const WaitBeepHost kPressingHost{nullptr, [] {
                                     if (--PressAfter == 0) win::InjectMouseDown(5, 5);
                                 }};
const WaitBeepHost kBreakingHost{nullptr, [] {
                                     if (--PressAfter == 0) SetUserBreak();
                                 }};

TEST_F(ArithmeticCommandsTest, WaitUntilEndsOnAMousePressOrABreak) {
    // The injected press and the mouse function both need a window system, which the fixture does
    // not start.
    ASSERT_TRUE(win::InitWindowSystemWith("headless", 640, 480));
    PressAfter = 3;
    SetWaitBeepHost(&kPressingHost);
    EXPECT_EQ(Run("wait until the mouse is down", "the mouse"), "down");
    EXPECT_LE(PressAfter, 0);
    win::ShutdownWindowSystem();
    PressAfter = 3;
    SetWaitBeepHost(&kBreakingHost);
    EXPECT_EQ(Run("wait until false", "1"), "error 43");
    // Cleared so that this break cannot carry over into the next run.
    ClearUserBreak();
    PressAfter = 2;
    // 100 seconds are 6000 ticks, so the break at the second pause has to be what ends this wait.
    EXPECT_EQ(Run("wait 100 seconds", "1"), "error 43");
    ClearUserBreak();
}

TEST_F(ArithmeticCommandsTest, Beeps) {
    EXPECT_EQ(Run("beep", "1"), "1");
    EXPECT_EQ(Beeps, 1);
    Beeps = 0;
    BeepTicks.clear();
    EXPECT_EQ(Run("beep 3", "1"), "1");
    // An assertion rather than an expectation, because the lines below index BeepTicks up to 2.
    // Successive beeps must lie at least 12 ticks apart.
    ASSERT_EQ(Beeps, 3);
    EXPECT_GE(BeepTicks[1] - BeepTicks[0], 12u);
    EXPECT_GE(BeepTicks[2] - BeepTicks[1], 12u);
    Beeps = 0;
    // A count of zero or less is accepted and makes no sound.
    EXPECT_EQ(Run("beep 0", "1"), "1");
    EXPECT_EQ(Run("beep -2", "1"), "1");
    EXPECT_EQ(Beeps, 0);
    // The count is optional, so beep must not take the word else as its operand. One beep shows
    // that only the first branch ran.
    EXPECT_EQ(Run("if true then beep else beep 2", "1"), "1");
    EXPECT_EQ(Beeps, 1);
    EXPECT_EQ(Run("beep \"two\"", "1"), "error 50");
}

TEST_F(ArithmeticCommandsTest, ExportOnlyReadsItsOperands) {
    // Here "1" means that the statement was accepted and the handler ran on to its return. The
    // errors separate the three places that can be wrong: what is exported, the word to, and the
    // word file.
    const ScriptCase cases[] = {
        {"export paint to file \"pic.bmp\"", "1"},
        {"export card to file \"pic.bmp\"", "error 72"},
        {"export paint into file \"pic.bmp\"", "error 90"},
        {"export paint to \"pic.bmp\"", "error 119"},
    };
    Check(cases, "1");
}

}  // namespace
