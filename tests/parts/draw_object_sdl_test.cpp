// Under Xvfb with the SDL backend, through the real program: a filled
// draw object is drawn on the card, a click inverts it while held and runs
// its mouseUp handler, which takes its fill away.
#include <gtest/gtest.h>

#include <string>

#include "parts/draw_object.h"
#include "platform/xvfb_fixture.h"
#include "support/stack_maker.h"

namespace {

using xvfb_test::Xwd;

// The draw object on the first card, 120 x 50 at (40, 40).
constexpr int kLeft = 40, kTop = 40, kWidth = 120, kHeight = 50;

// The top-left corner of the filled black box on the screen, with white
// just outside it.
bool FindBox(const Xwd& xwd, int* fx, int* fy) {
    for (int y = 1; y + kHeight < xwd.height; ++y) {
        for (int x = 1; x + kWidth < xwd.width; ++x) {
            if (xwd.at(x, y) != 0 || xwd.at(x - 1, y) == 0 || xwd.at(x, y - 1) == 0) continue;
            bool box = xwd.at(x + kWidth, y + 3) != 0 && xwd.at(x + 3, y + kHeight) != 0;
            for (int j = 0; j < kHeight && box; j += 5)
                for (int i = 0; i < kWidth && box; i += 5) box = xwd.at(x + i, y + j) == 0;
            if (box) {
                *fx = x;
                *fy = y;
                return true;
            }
        }
    }
    return false;
}

class DrawObjectSdlTest : public xvfb_test::XvfbFixture {
protected:
    DrawObjectSdlTest() : XvfbFixture("draw_object_sdl") {}
};

TEST_F(DrawObjectSdlTest, AFilledDrawObjectShowsHilitesWhileHeldAndRunsItsMouseUp) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "SHAPES.STA").string();
    real_stack::StackMaker maker;
    maker.Make(stack, [&](Card* card) {
        ObjectHandle box =
            maker.Part(card, DrawObjectClass, "Box", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth}, kDrawRectangle);
        ASSERT_NE(box, nullptr);
        Send<DrawFlagSetMethod>(box, kSelSetFilled, uint8_t(1));
        real_stack::SetScriptText(box, "on mouseup\rset the filled of me to false\rend mouseup\r");
    });
    StartProgram(LUMBRA_PROGRAM, stack);
    Xwd xwd;
    int fx = -1, fy = -1;
    ASSERT_TRUE(ShotUntil(&xwd, [&](const Xwd& shot) { return FindBox(shot, &fx, &fy); })) << "the draw object is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    // Pressed and held: autohilite inverts the whole box, frame and all.
    ASSERT_TRUE(Tool("mousemove " + std::to_string(fx + kWidth / 2) + " " + std::to_string(fy + kHeight / 2) +
                     " sleep 0.2 mousedown 1"));
    const bool inverted = ShotUntil(
        &xwd, [&](const Xwd& shot) { return shot.at(fx, fy) != 0 && shot.at(fx + kWidth / 2, fy + kHeight / 2) != 0; },
        25);
    EXPECT_TRUE(inverted) << "the held draw object does not show hilited";
    ASSERT_TRUE(Tool("mouseup 1"));
    // Released: the hilite goes and the mouseUp handler takes the fill away,
    // leaving the black frame round a white inside.
    const bool framed = ShotUntil(
        &xwd,
        [&](const Xwd& shot) {
            return shot.at(fx + 5, fy) == 0 && shot.at(fx, fy + 5) == 0 && shot.at(fx + kWidth / 2, fy + kHeight / 2) != 0;
        },
        50);
    EXPECT_TRUE(framed) << "the draw object's mouseUp did not run: " << xvfb_test::ReadFile(dir_ / "out.txt");
}

}  // namespace
