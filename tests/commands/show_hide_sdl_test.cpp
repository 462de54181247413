// Under Xvfb with the SDL backend, through the real program: push buttons
// whose mouseUp handlers run "hide" and "show" on another button of the
// card, so the other button's pixels leave the window and come back.
#include <gtest/gtest.h>

#include "parts/button.h"
#include "platform/xvfb_fixture.h"
#include "support/stack_maker.h"

namespace {

using xvfb_test::Xwd;

// The switch (found on the screen by its outline) and the target beside it.
constexpr int kLeft = 40, kTop = 40, kWidth = 120, kHeight = 50;
constexpr int kTargetOffset = 200, kTargetWidth = 90, kTargetHeight = 40;
constexpr int kBelow = 100;   // the second switch's distance under the first

// The switch's black outline: its top-left corner on the screen.
bool FindSwitch(const Xwd& xwd, int* fx, int* fy) { return xvfb_test::FindOutline(xwd, kWidth, kHeight, fx, fy); }

// The target's frame is drawn: black along its top edge.
bool TargetShown(const Xwd& xwd, int fx, int fy) {
    int black = 0;
    for (int i = 5; i < kTargetWidth - 5; ++i) black += xwd.at(fx + kTargetOffset + i, fy) == 0 ? 1 : 0;
    return black > (kTargetWidth - 10) / 2;
}

class ShowHideSdlTest : public xvfb_test::XvfbFixture {
protected:
    ShowHideSdlTest() : XvfbFixture("show_hide_sdl") {}
    void Click(int x, int y) {
        ASSERT_TRUE(Tool("mousemove " + std::to_string(x) + " " + std::to_string(y) +
                         " sleep 0.2 mousedown 1 sleep 0.3 mouseup 1"));
    }
    // Waits until the target shows as wanted.
    bool Await(bool shown, int fx, int fy, int tries = 50) {
        Xwd xwd;
        return ShotUntil(&xwd, [&](const Xwd& shot) { return TargetShown(shot, fx, fy) == shown; }, tries);
    }
    // Clicks a switch until the target shows as wanted: on a loaded machine
    // the first click may only bring the window to the front, and a second
    // click of the same switch changes nothing more.
    bool Flip(bool shown, int fx, int fy) {
        const int y = fy + (shown ? kBelow : 0) + kHeight / 2;
        for (int attempt = 0; attempt < 4; ++attempt) {
            Click(fx + kWidth / 2, y);
            if (Await(shown, fx, fy, 60)) return true;
        }
        return false;
    }
};

TEST_F(ShowHideSdlTest, HideAndShowTakeAButtonOffTheWindowAndBringItBack) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "SWITCH.STA").string();
    real_stack::StackMaker maker;
    maker.Make(stack, [&](Card* card) {
        // Two switches, one above the other: the upper one hides, the lower one shows.
        ASSERT_NE(maker.Button(card, "Hide", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth}, kButtonGray,
                               "on mouseup\rhide card button \"Target\"\rend mouseup\r"),
                  nullptr);
        ASSERT_NE(maker.Button(card, "Show", PortRect{kTop + kBelow, kLeft, kTop + kBelow + kHeight, kLeft + kWidth},
                               kButtonGray, "on mouseup\rshow card button \"Target\"\rend mouseup\r"),
                  nullptr);
        const PortRect target{kTop, int16_t(kLeft + kTargetOffset), int16_t(kTop + kTargetHeight),
                              int16_t(kLeft + kTargetOffset + kTargetWidth)};
        ASSERT_NE(maker.Button(card, "Target", target, kButtonShadow, ""), nullptr);
    });
    StartProgram(LUMBRA_PROGRAM, stack);
    Xwd xwd;
    int fx = -1, fy = -1;
    const bool found = ShotUntil(&xwd, [&](const Xwd& shot) { return FindSwitch(shot, &fx, &fy); });
    ASSERT_TRUE(found) << "the switch is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    ASSERT_TRUE(Await(true, fx, fy)) << "the target is not drawn";
    EXPECT_TRUE(Flip(false, fx, fy)) << "hide left the target on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    EXPECT_TRUE(Flip(true, fx, fy)) << "show did not bring the target back: " << xvfb_test::ReadFile(dir_ / "out.txt");
}

}  // namespace
