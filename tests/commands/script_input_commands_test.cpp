// lock and unlock, click, drag and select through the engine over a card
// view double and a virtual clock.
#include "commands/script_input_commands.h"

#include <string>
#include <vector>

#include "command_test_support.h"
#include "objects/component_base.h"
#include "platform/util/ticks.h"
#include "runtime/call.h"
#include "script/user_break.h"

using namespace commands_test;
using script_test::Lines;

namespace {

// The virtual clock, in ticks. It moves only when a test adds to it or when V_Still does, so click
// timing and drag steps don't depend on the machine's speed.
uint32_t Now = 0;
uint32_t VirtualTicks() { return Now; }

// One mouse message as the view double got it. The fields run h, then v, while a PortPoint is
// written v first, so the PortPoint {0, 100} is recorded as h 100, v 0.
struct MouseCall {
    std::string what;
    int h, v;
    // The click count of a down sits above bit 16 and the modifier keys in the low bits: (2u <<
    // 16) | 0x200 is a second click with shiftkey. Still and up carry the modifiers alone.
    uint32_t press;
    bool operator==(const MouseCall&) const = default;
};
std::vector<MouseCall> Calls;
// Ticks each still-down moves the clock on (a drag's steps).
uint32_t TicksPerStill = 0;

struct ViewDouble {
    ObjectHeader header;
};
intptr_t V_Down(ViewDouble*, PortPoint p, uint32_t press) {
    Calls.push_back({"down", p.h, p.v, press});
    return 0;
}
// Moving the clock here stands for the time a step takes; the drag finds its next point from the
// ticks gone by.
intptr_t V_Still(ViewDouble*, PortPoint p, uint32_t press) {
    Calls.push_back({"still", p.h, p.v, press});
    Now += TicksPerStill;
    return 0;
}
intptr_t V_Up(ViewDouble*, PortPoint p, uint32_t press) {
    Calls.push_back({"up", p.h, p.v, press});
    return 0;
}

// The fixture owns one reference to this view, and the host below retains it again for each
// caller.
ObjectHandle TheView = nullptr;
std::vector<std::string> Events;   // messages and flag changes in order
int32_t ScreenCount = 0;
int32_t DragSpeed = 0;
int QueuedEffects = 0, DroppedEffects = 0;
int Deselects = 0;
std::vector<ObjectHandle> Selected;

const char* LockName(LockProperty p) {
    switch (p) {
    case LockProperty::Screen: return "screen";
    case LockProperty::Recent: return "recent";
    case LockProperty::Messages: return "messages";
    case LockProperty::ErrorDialogs: return "errordialogs";
    }
    return "";
}

// The entries are positional and must keep the order of ScriptInputHost's fields. They capture
// nothing and work on the variables above, which SetUp resets. The fixed 30 is the longest gap in
// ticks that still joins two clicks.
const ScriptInputHost kHost{
    [](LockProperty p, bool lock) {
        Events.push_back(std::string(lock ? "set " : "clear ") + LockName(p));
        if (p == LockProperty::Screen) ScreenCount += lock ? 1 : -1;
    },
    [] { return ScreenCount; },
    [](const std::string& text) { Events.push_back("message " + text); },
    []() -> ObjectHandle {
        // Any word is an effect here.
        if (TheTokenState.tokenCode != kTokenWord) return nullptr;
        // Takes the effect's word, so that parsing goes on behind it.
        NextToken();
        // A made-up handle that is merely not null. The queue and drop entries count it and must
        // not follow it.
        return reinterpret_cast<ObjectHandle>(intptr_t(1));
    },
    [](ObjectHandle) { ++QueuedEffects; },
    [](ObjectHandle) { ++DroppedEffects; },
    []() -> ObjectHandle {
        Retain(TheView);
        return TheView;
    },
    [] { return DragSpeed; },
    []() -> uint32_t { return 30; },
    [] { ++Deselects; },
    [](ObjectHandle) { return true; },
    [](ObjectHandle part) { Selected.push_back(part); },
};

class ScriptInputCommandsTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        MethodBinding ops[] = {Bind<&V_Down>(kSelMouseDown), Bind<&V_Still>(kSelMouseStillDown),
                               Bind<&V_Up>(kSelMouseUp)};
        viewClass_ = _GTN_NEWCLASS2(ClassIdOf("tCVw"), _CTN_OBJECT, kObjectClassDataSize, 3, 0, sizeof(ViewDouble),
                                    0, ops, nullptr);
        ASSERT_NE(viewClass_, nullptr);
        TheView = NewObject<ViewDouble>(viewClass_);
        // The earlier tick source is kept so that TearDown can put it back for other tests.
        previousTicks_ = SetTickSource(&VirtualTicks);
        Now = 5000;
        TicksPerStill = 0;
        Calls.clear();
        Events.clear();
        ScreenCount = 0;
        DragSpeed = 0;
        QueuedEffects = DroppedEffects = Deselects = 0;
        Selected.clear();
        // The last click is remembered outside the fixture. As each test starts again at tick
        // 5000, a click left from an earlier test could otherwise raise the first count here.
        ForgetSyntheticClick();
        SetScriptInputHost(&kHost);
    }
    void TearDown() override {
        // The host goes first, so no command can ask for the view once it is released.
        SetScriptInputHost(nullptr);
        SetTickSource(previousTicks_);
        Release(TheView);
        TheView = nullptr;
        CommandTest::TearDown();
    }

private:
    ClassRecord* viewClass_ = nullptr;
    TickSource previousTicks_ = nullptr;
};

TEST_F(ScriptInputCommandsTest, LockTellsTheCardWindowBeforeTheFlag) {
    // The whole event list is compared below, so the lines that give error 136 must leave neither
    // a message nor a flag change.
    const LineCase cases[] = {
        {"lock screen", ""},       {"unlock screen", ""},   {"lock recent", ""},      {"unlock messages", ""},
        {"lock errordialogs", ""}, {"lock error dialogs", ""}, {"lock cursor", "error 136"},
        {"lock error", "error 136"}, {"unlock 5", "error 136"},
    };
    CheckLines(cases);
    const std::vector<std::string> expected = {
        "message lock \"screen\"\r",       "set screen",          "message unlock \"screen\"\r", "clear screen",
        "message lock \"recent\"\r",       "set recent",          "message unlock \"messages\"\r",
        "clear messages",                  "message lock \"errordialogs\"\r", "set errordialogs",
        "message lock \"errordialogs\"\r", "set errordialogs",
    };
    EXPECT_EQ(Events, expected);
}

TEST_F(ScriptInputCommandsTest, LockEmptiesTheResultAndGoesOnAfterTheMessage) {
    // The result is empty after the lock, so joining it with x gives "1"; that also shows the
    // handler went on past the lock.
    World().card.SetScript(Lines({"function t", "  put 1 into x", "  lock screen", "  return the result & x",
                                  "end t"}));
    EXPECT_EQ(Line("t()"), "1");
}

TEST_F(ScriptInputCommandsTest, AnUnlockEffectIsQueuedOnlyAtLockCountOne) {
    ScreenCount = 2;
    EXPECT_EQ(Line("unlock screen with visual effect dissolve"), "");
    EXPECT_EQ(QueuedEffects, 0);
    EXPECT_EQ(DroppedEffects, 1);
    EXPECT_EQ(ScreenCount, 1);
    EXPECT_EQ(Line("unlock screen with dissolve"), "");
    EXPECT_EQ(QueuedEffects, 1);
    EXPECT_EQ(ScreenCount, 0);
    EXPECT_EQ(Line("unlock screen with visual 5"), "error 125");
}

TEST_F(ScriptInputCommandsTest, ClickCountsOnTheVirtualClock) {
    // The clicks fall at ticks 5000, 5005, 5010, 5015 and 5046. The third is 10 pixels off and
    // starts again at 1, the fourth is 2 pixels off each way and counts 2, and the fifth comes 31
    // ticks later, one too many.
    EXPECT_EQ(Line("click at 10,10"), "");
    Now += 5;
    EXPECT_EQ(Line("click at 10,10"), "");
    Now += 5;
    EXPECT_EQ(Line("click at 20,10"), "");
    Now += 5;
    EXPECT_EQ(Line("click at 22,12 with shiftkey"), "");   // within 3 pixels
    Now += 31;
    EXPECT_EQ(Line("click at 22,12"), "");                  // too late
    const std::vector<MouseCall> expected = {
        {"down", 10, 10, 1u << 16},          {"up", 10, 10, 0},     {"down", 10, 10, 2u << 16},
        {"up", 10, 10, 0},                   {"down", 20, 10, 1u << 16}, {"up", 20, 10, 0},
        {"down", 22, 12, (2u << 16) | 0x200}, {"up", 22, 12, 0x200}, {"down", 22, 12, 1u << 16},
        {"up", 22, 12, 0},
    };
    EXPECT_EQ(Calls, expected);
    const LineCase errors[] = {{"click 10,10", "error 137"}, {"click at \"x\"", "error 66"},
                               {"click at 1,1 with capslock", "error 138"}};
    CheckLines(errors);
}

TEST_F(ScriptInputCommandsTest, ClickWithoutACardViewDoesNothing) {
    Release(TheView);
    // Cleared so that TearDown doesn't release the same view twice.
    TheView = nullptr;
    EXPECT_EQ(Line("click at 10,10"), "");
    EXPECT_TRUE(Calls.empty());
}

TEST_F(ScriptInputCommandsTest, DragAtSpeedZero) {
    // Speed 0 has no steps between: one still at the start, then the up at the end point.
    EXPECT_EQ(Line("drag from 0,0 to 100,0"), "");
    const std::vector<MouseCall> expected = {{"down", 0, 0, 1u << 16}, {"still", 0, 0, 0}, {"up", 100, 0, 0}};
    EXPECT_EQ(Calls, expected);
    const LineCase errors[] = {{"drag 0,0 to 1,1", "error 91"}, {"drag from 0,0 into 1,1", "error 90"}};
    CheckLines(errors);
}

TEST_F(ScriptInputCommandsTest, DragStepsAlongTheLineAndEndsAtTheEndPoint) {
    DragSpeed = 600;     // 10 pixels a tick
    TicksPerStill = 3;   // 30 pixels between steps
    // The stills come at h 0, 30, 60 and 90. The next step would be 120, past the end, so the up
    // at 100 follows.
    EXPECT_EQ(Line("drag from 0,0 to 100,0 with ctrlkey"), "");
    ASSERT_GE(Calls.size(), 3u);
    EXPECT_EQ(Calls.front(), (MouseCall{"down", 0, 0, (1u << 16) | 0x100}));
    EXPECT_EQ(Calls.back(), (MouseCall{"up", 100, 0, 0x100}));
    for (size_t i = 1; i + 1 < Calls.size(); ++i) {
        EXPECT_EQ(Calls[i].what, "still");
        EXPECT_LT(Calls[i].h, 100);
    }
    EXPECT_EQ(Calls[2].h, 30);
}

TEST_F(ScriptInputCommandsTest, InterpolationNeverPassesTheEnd) {
    EXPECT_EQ(InterpolatePoint({0, 0}, {0, 100}, 0).h, 0);
    EXPECT_EQ(InterpolatePoint({0, 0}, {0, 100}, 50).h, 50);
    // The last argument is the distance along the line. This line is under 8 pixels long, so 1000
    // stops at its end.
    PortPoint end = InterpolatePoint({0, 0}, {7, 3}, 1000);
    EXPECT_EQ(end.v, 7);
    EXPECT_EQ(end.h, 3);
    PortPoint almost = InterpolatePoint({0, 0}, {1, 1}, 1);
    EXPECT_LE(almost.h, 1);
    EXPECT_LE(almost.v, 1);
}

TEST_F(ScriptInputCommandsTest, ABreakEndsADrag) {
    // At one pixel a second the drag would need 6000 ticks, so it is the break that ends it. No up
    // is sent then.
    DragSpeed = 1;
    TicksPerStill = 1;
    SetUserBreak();
    EXPECT_EQ(Line("drag from 0,0 to 100,0"), "error 43");
    // Cleared before the ASSERT, which could leave the test with the break still set for later
    // ones.
    ClearUserBreak();
    ASSERT_GE(Calls.size(), 1u);
    EXPECT_EQ(Calls.back().what, "still");
}

TEST_F(ScriptInputCommandsTest, SelectEmptyAndEmptyValuesDeselect) {
    EXPECT_EQ(Line("select empty"), "");
    EXPECT_EQ(Deselects, 1);
    World().card.SetScript(Lines({"on t", "  put empty into nothing_here", "  select nothing_here", "end t"}));
    EXPECT_EQ(Line("t"), "");
    // The count adds up over both lines: a variable holding empty deselects just as the word does,
    // while text naming no object is an error.
    EXPECT_EQ(Deselects, 2);
    EXPECT_EQ(Line("select \"no such thing\""), "error 72");
}

}  // namespace
