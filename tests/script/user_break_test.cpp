// The user break over a fake keyboard and clock: polled at most every 20
// ticks, Continue goes on, Break ends the run silently, cantabort ignores
// the keys, and the next line runs normally.
#include "statement_test_support.h"

#include "script/script_constants.h"
#include "script/user_break.h"

using namespace script_test;

namespace {

struct FakeKeyboard {
    uint32_t now = 0;
    bool keys = false;
    bool cantAbort = false;
    int asks = 0;
    uint32_t keyReads = 0;
    std::vector<int32_t> answers;   // one per ask, the last repeated
    bool offeredEditor = false;
    int pauses = 0;
};
FakeKeyboard Keyboard;

const UserBreakHost kHost{
    [] { return Keyboard.now++; },
    [] {
        ++Keyboard.keyReads;
        return Keyboard.keys;
    },
    [] { return !Keyboard.cantAbort; },
    [] { return true; },
    [](bool offerEditor) {
        Keyboard.offeredEditor = offerEditor;
        size_t i = size_t(Keyboard.asks++);
        return Keyboard.answers.empty() ? 0 : Keyboard.answers[std::min(i, Keyboard.answers.size() - 1)];
    },
    [](uint32_t ticks) { Keyboard.pauses += ticks == kBreakIdlePause ? 1 : 100; },
};

class UserBreakTest : public StatementTest {
protected:
    void SetUp() override {
        StatementTest::SetUp();
        Keyboard = FakeKeyboard{};
        SetUserBreakHost(&kHost);
        World().card.SetScript(Lines({"on spin", "  repeat forever", "    put 1 into x", "  end repeat",
                                      "end spin", "function counted n", "  put 0 into c", "  repeat n",
                                      "    put c + 1 into c", "  end repeat", "  return c", "end counted"}));
    }
    void TearDown() override {
        SetUserBreakHost(nullptr);
        ClearUserBreak();
        StatementTest::TearDown();
    }
};

TEST_F(UserBreakTest, BreakEndsTheRunSilentlyAndTheNextLineRuns) {
    Keyboard.keys = true;
    Keyboard.answers = {kErrSilentAbort};
    EXPECT_EQ(Line("spin"), "error 43");
    EXPECT_EQ(Keyboard.asks, 1);
    EXPECT_TRUE(Keyboard.offeredEditor);
    EXPECT_EQ(Keyboard.pauses, 1);
    Keyboard.keys = false;
    EXPECT_EQ(Line("counted(30)"), "30");
}

TEST_F(UserBreakTest, ContinueGoesOnAndTheKeysAreReadEveryTwentyTicks) {
    Keyboard.keys = true;
    Keyboard.answers = {0, 0, kErrSilentAbort};
    EXPECT_EQ(Line("spin"), "error 43");
    EXPECT_EQ(Keyboard.asks, 3);
    // Every statement asks the clock once; the keys only when 20 ticks passed.
    EXPECT_LE(Keyboard.keyReads, Keyboard.now / kBreakPollInterval + 1);
    EXPECT_GE(Keyboard.now, 2 * kBreakPollInterval);
}

TEST_F(UserBreakTest, ACantAbortStackIgnoresTheKeys) {
    Keyboard.keys = true;
    Keyboard.cantAbort = true;
    Keyboard.answers = {kErrSilentAbort};
    EXPECT_EQ(Line("counted(200)"), "200");
    EXPECT_EQ(Keyboard.asks, 0);
}

TEST_F(UserBreakTest, EditChoiceAndCommandChecks) {
    Keyboard.keys = true;
    Keyboard.answers = {kErrOpenEditorOnly};
    EXPECT_EQ(Line("spin"), "error 201");
    // A command's own check asks without the editor button and pends 43.
    Keyboard.now += 100;
    Keyboard.answers = {kErrSilentAbort};
    EXPECT_TRUE(CheckUserBreak());
    EXPECT_FALSE(Keyboard.offeredEditor);
    EXPECT_EQ(PollUserBreak(), kErrSilentAbort);
    ClearUserBreak();
    SetUserBreakDisabled(true);
    Keyboard.now += 100;
    EXPECT_EQ(PollUserBreak(), 0);
    SetUserBreakDisabled(false);
    SetUserBreak();
    EXPECT_EQ(PollUserBreak(), kErrSilentAbort);
}

}  // namespace
