// Under Xvfb with the SDL backend, through the real program: a click on a
// push button of a stack hilites it while held and runs its mouseUp
// handler, which hides it.
#include <gtest/gtest.h>

#include <vector>

#include "parts/button.h"
#include "platform/xvfb_fixture.h"
#include "support/stack_maker.h"

namespace {

using xvfb_test::Xwd;

// The push button on the first card, 120 x 50 at (40, 40).
constexpr int kLeft = 40, kTop = 40, kWidth = 120, kHeight = 50;

// The top-left corner of the push button's black outline on the screen
// (its corners may be cut, so they are not looked at).
bool FindButton(const Xwd& xwd, int* fx, int* fy) { return xvfb_test::FindOutline(xwd, kWidth, kHeight, fx, fy); }

class ButtonSdlTest : public xvfb_test::XvfbFixture {
protected:
    ButtonSdlTest() : XvfbFixture("button_sdl") {}
};

TEST_F(ButtonSdlTest, AClickOnAPushButtonHilitesItAndRunsItsMouseUp) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "BUTTONS.STA").string();
    real_stack::StackMaker maker;
    maker.Make(stack, [&](Card* card) {
        ASSERT_NE(maker.Button(card, "Next", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth}, kButtonGray,
                               "on mouseup\rglobal clicked\rput true into clicked\rset the visible of me to false\r"
                               "end mouseup\r"),
                  nullptr);
    });
    StartProgram(LUMBRA_PROGRAM, stack);
    Xwd xwd;
    int fx = -1, fy = -1;
    const bool found = ShotUntil(&xwd, [&](const Xwd& shot) { return FindButton(shot, &fx, &fy); });
    ASSERT_TRUE(found) << "the push button is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    std::vector<uint32_t> before;
    for (int y = fy; y < fy + kHeight; ++y)
        for (int x = fx; x < fx + kWidth; ++x) before.push_back(xwd.at(x, y));
    // Pressed and held: the push button shows pressed.
    ASSERT_TRUE(Tool("mousemove " + std::to_string(fx + kWidth / 2) + " " + std::to_string(fy + kHeight / 2) +
                     " sleep 0.2 mousedown 1"));
    const bool pressed = ShotUntil(
        &xwd,
        [&](const Xwd& shot) {
            size_t n = 0;
            for (int y = fy; y < fy + kHeight; ++y)
                for (int x = fx; x < fx + kWidth; ++x)
                    if (shot.at(x, y) != before[n++]) return true;
            return false;
        },
        25);
    EXPECT_TRUE(pressed) << "the held button does not show hilited";
    ASSERT_TRUE(Tool("mouseup 1"));
    // The mouseUp handler hides the button.
    const bool hidden =
        ShotUntil(&xwd, [&](const Xwd& shot) { return shot.at(fx + 3, fy) != 0 && shot.at(fx, fy + 3) != 0; }, 50);
    EXPECT_TRUE(hidden) << "the button's mouseUp did not run: " << xvfb_test::ReadFile(dir_ / "out.txt");
}

}  // namespace
