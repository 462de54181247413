// The clock, mouse and key-state functions through the engine, over the
// headless window system's injected input and a fixed clock.
#include "commands/clock_input_functions.h"

#include "command_test_support.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"

using namespace commands_test;

namespace {

// Checks the text that scripts get from the clock, mouse and key functions when their sources are
// under the test's control. Ticks come from a replaced source, keys and the button from events
// injected into the headless window system, and card window points from a table of callbacks. The
// tick source has to be installed after the window system starts, and a test that needs the
// callbacks installs them itself.
uint32_t FixedTicks() { return 123456; }
// Gives 2147483708, which a signed 32-bit value would show as -2147483588.
int64_t LateSeconds() { return 2147483648LL + 60; }

// The vertical coordinate comes first in a PortPoint, while scripts write the horizontal one
// first: {10, 30} reads as "30,10".
PortPoint MouseAt{10, 30};
PortPoint ClickAt{12, 34};
int Recorded = 0;

// The first three callbacks fill in the mouse point, the click point and the click window's name,
// and return true to say that they did. The last one counts the clicks reported to it.
const CardWindowInput kCardInput{
    [](PortPoint* p) {
        *p = MouseAt;
        return true;
    },
    [](PortPoint* p) {
        *p = ClickAt;
        return true;
    },
    [](std::string* name) {
        *name = "card window \"Home\"";
        return true;
    },
    [] { ++Recorded; },
};

class ClockInputFunctionsTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        ASSERT_TRUE(win::InitWindowSystem(640, 480));
        // After the window system, which brings its own clock.
        previousTicks_ = SetTickSource(&FixedTicks);
        win::WNDCLASS windowClass{};
        windowClass.lpfnWndProc = win::DefWindowProc;
        windowClass.lpszClassName = "ClockInputTest";
        win::RegisterClass(&windowClass);
        // The visible window covers the whole 640 by 480 screen, so the injected mouse events land
        // on it.
        window_ = win::CreateWindow("ClockInputTest", "test", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 640, 480,
                                    nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        SetTickSource(previousTicks_);
        win::DestroyWindow(window_);
        win::ShutdownWindowSystem();
        // Removes the callbacks a test may have installed, since PointsWithoutACardWindow relies
        // on there being none.
        SetCardWindowInput(nullptr);
        CommandTest::TearDown();
    }
    win::HWND window_ = nullptr;

private:
    TickSource previousTicks_ = nullptr;
};

TEST_F(ClockInputFunctionsTest, Clock) {
    // The bare form matches the short one for both time and date. The ticks and the seconds have
    // no forms, so a form word before them is error 68.
    const LineCase cases[] = {
        {"the ticks", "123456"},
        {"ticks()", "123456"},
        {"the seconds", "3793774830"},
        {"the secs", "3793774830"},
        {"the time", "10:20"},
        {"the long time", "10:20:30"},
        {"the short time", "10:20"},
        {"the global time", "10:20"},
        {"time()", "10:20"},
        {"the date", "3/20/24"},
        {"the short date", "3/20/24"},
        {"the long date", "Wednesday, March 20, 24"},
        {"the abbr date", "Wed, Mar 20, 24"},
        {"the abbreviated date", "Wed, Mar 20, 24"},
        {"date()", "3/20/24"},
        {"the long ticks", "error 68"},
        {"the short seconds", "error 68"},
    };
    CheckLines(cases);
}

TEST_F(ClockInputFunctionsTest, SecondsPastTwoToThe31AreNotNegative) {
    SecondsSource previous = SetSecondsSource(&LateSeconds);
    EXPECT_EQ(Line("the seconds"), "2147483708");
    // The fixture restores only the tick source, so the test puts the seconds source back itself.
    SetSecondsSource(previous);
}

TEST_F(ClockInputFunctionsTest, TheTimeFollowsWinIniChanges) {
    EXPECT_EQ(Line("the time"), "10:20");
    // In win.ini an iTime of 0 selects the 12-hour clock. The new format must show in the very
    // next call, so the settings cannot be read just once at the start.
    SetIntl({{"iTime", "0"}, {"sTime", "."}});
    EXPECT_EQ(Line("the time"), "10.20AM");
}

TEST_F(ClockInputFunctionsTest, KeysAndButton) {
    const LineCase up[] = {
        {"the shiftkey", "up"}, {"the optionkey", "up"}, {"the altkey", "up"}, {"the commandkey", "up"},
        {"the ctrlkey", "up"},  {"the mouse", "up"},     {"the controlkey", "false"},
    };
    CheckLines(up);
    win::InjectKeyDown(win::VK_SHIFT);
    win::InjectKeyDown(win::VK_CONTROL);
    win::InjectKeyDown(win::VK_MENU);
    win::InjectMouseDown(100, 100);
    // The controlkey stays "false" while Control is held and accepts a form word; the ctrlkey is
    // the one that follows the key. The shiftkey rejects the same form word with error 68.
    const LineCase down[] = {
        {"the shiftkey", "down"},  {"the optionkey", "down"},   {"the altkey", "down"},
        {"the commandkey", "down"}, {"the ctrlkey", "down"},    {"the mouse", "down"},
        {"the controlkey", "false"}, {"the long controlkey", "false"}, {"the long shiftkey", "error 68"},
    };
    CheckLines(down);
    win::InjectKeyUp(win::VK_SHIFT);
    win::InjectMouseUp(100, 100);
    EXPECT_EQ(Line("the shiftkey"), "up");
    EXPECT_EQ(Line("the mouse"), "up");
    // Control was never released, so letting go of Shift and the button must not change it.
    EXPECT_EQ(Line("the ctrlkey"), "down");
}

TEST_F(ClockInputFunctionsTest, MouseClickTakesOneWaitingClick) {
    EXPECT_EQ(Line("the mouseclick"), "false");
    win::InjectMouseDown(50, 60);
    EXPECT_EQ(Line("the mouseclick"), "false");   // no release yet
    win::InjectMouseUp(50, 60);
    // A press alone is no click, and asking too early does not use it up: once released, it
    // answers "true". That answer takes the click and reports it once, so the next question gives
    // "false".
    SetCardWindowInput(&kCardInput);
    Recorded = 0;
    EXPECT_EQ(Line("the mouseclick"), "true");
    EXPECT_EQ(Recorded, 1);
    EXPECT_EQ(Line("the mouseclick"), "false");
}

TEST_F(ClockInputFunctionsTest, PointsWithoutACardWindow) {
    // Without the callbacks the points read as zero and the window name as empty, not as errors. A
    // wrong form word is still refused.
    const LineCase cases[] = {
        {"the mouseloc", "0,0"}, {"the mouseh", "0"},   {"the mousev", "0"},        {"the clickloc", "0,0"},
        {"the clickh", "0"},     {"the clickv", "0"},   {"the clickwindow", ""},    {"the long mouseh", "error 68"},
    };
    CheckLines(cases);
}

TEST_F(ClockInputFunctionsTest, PointsOfTheCardWindow) {
    SetCardWindowInput(&kCardInput);
    const LineCase cases[] = {
        {"the mouseloc", "30,10"}, {"the mouseh", "30"},  {"the mousev", "10"},
        {"the clickloc", "34,12"}, {"the clickh", "34"},  {"the clickv", "12"},
        {"the clickwindow", "card window \"Home\""},
    };
    CheckLines(cases);
}

}  // namespace
