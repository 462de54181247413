// Under Xvfb with the SDL backend: the program started with a stack file
// shows the stack's first card in a card window inside its frame, and a
// click on a part reaches the part's script, which hides the part.
#include <gtest/gtest.h>

#include "objects/card_part.h"
#include "platform/xvfb_fixture.h"
#include "support/stack_maker.h"

namespace {

using xvfb_test::Xwd;

// The part on the stack's first card: framed black on white, 120 x 50 at (40, 40).
constexpr int kLeft = 40, kTop = 40, kWidth = 120, kHeight = 50;

bool FindFrame(const Xwd& xwd, int* fx, int* fy) { return xvfb_test::FindFrame(xwd, kWidth, kHeight, fx, fy); }

class CardWindowSdlTest : public xvfb_test::XvfbFixture {
protected:
    CardWindowSdlTest() : XvfbFixture("card_window_sdl") {}
};

TEST_F(CardWindowSdlTest, TheFirstCardShowsAndAClickReachesThePartsScript) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "CLICK.STA").string();
    real_stack::StackMaker maker;
    maker.Make(stack, [&](Card* card) {
        ObjectHandle part = maker.Part(card, CardPartClass, "target", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth});
        ASSERT_NE(part, nullptr);
        real_stack::SetScriptText(part, "on mouseup\rset the visible of me to false\rend mouseup\r");
    });
    StartProgram(LUMBRA_PROGRAM, stack);
    Xwd xwd;
    int fx = -1, fy = -1;
    const bool found = ShotUntil(&xwd, [&](const Xwd& shot) { return FindFrame(shot, &fx, &fy); });
    ASSERT_TRUE(found) << "the card's part is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    ASSERT_TRUE(Tool("mousemove " + std::to_string(fx + kWidth / 2) + " " + std::to_string(fy + kHeight / 2) +
                     " sleep 0.2 click 1"));
    const bool hidden = ShotUntil(
        &xwd, [&](const Xwd& shot) { return shot.at(fx, fy) != 0 && shot.at(fx + kWidth - 1, fy + kHeight - 1) != 0; },
        50);
    EXPECT_TRUE(hidden) << "the part's mouseup did not hide it: " << xvfb_test::ReadFile(dir_ / "out.txt");
}

}  // namespace
