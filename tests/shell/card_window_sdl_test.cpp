// Under Xvfb with the SDL backend: the program started with a stack file
// shows the stack's first card in a card window inside its frame, and a
// click on a part reaches the part's script, which hides the part; the
// large view shows the card over the whole frame, at the full-screen place
// and back in its window; a minimised card window shows its icon.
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

// Clicks the middle of the part found at (x, y).
#define CLICK_PART(x, y)                                                                                   \
    ASSERT_TRUE(Tool("mousemove " + std::to_string((x) + kWidth / 2) + " " + std::to_string((y) + kHeight / 2) + \
                     " sleep 0.2 click 1"))

TEST_F(CardWindowSdlTest, TheLargeViewShowsTheCardOverTheFrameAndBackInItsWindow) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "LARGE.STA").string();
    real_stack::StackMaker maker;
    maker.Make(stack, [&](Card* card) {
        ObjectHandle part = maker.Part(card, CardPartClass, "target", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth});
        ASSERT_NE(part, nullptr);
        real_stack::SetScriptText(part, "on mouseup\rglobal clicks\radd 1 to clicks\r"
                                        "if clicks = 1 then set the fullscreen to true\r"
                                        "else if clicks = 2 then set the fullscreenpos to 100,80\r"
                                        "else set the fullscreen to false\rend mouseup\r");
    });
    StartProgram(LUMBRA_PROGRAM, stack);
    Xwd xwd;
    int x0 = -1, y0 = -1;
    ASSERT_TRUE(ShotUntil(&xwd, [&](const Xwd& shot) { return FindFrame(shot, &x0, &y0); }))
        << "the card's part is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    // Large view: the card window's frame and the menu bar give way, the
    // card moves up and left.
    CLICK_PART(x0, y0);
    int x1 = -1, y1 = -1;
    ASSERT_TRUE(ShotUntil(&xwd, [&](const Xwd& shot) { return FindFrame(shot, &x1, &y1) && x1 < x0 && y1 < y0; }, 50))
        << "the large view does not show the card: " << xvfb_test::ReadFile(dir_ / "out.txt");
    // The full-screen place: the card's corner at 100, 80 of the view.
    CLICK_PART(x1, y1);
    int x2 = -1, y2 = -1;
    ASSERT_TRUE(ShotUntil(&xwd, [&](const Xwd& shot) {
        return FindFrame(shot, &x2, &y2) && x2 == x1 + 100 && y2 == y1 + 80;
    }, 50)) << "the card is not at the full-screen place: " << xvfb_test::ReadFile(dir_ / "out.txt");
    // Off: back in its window where it was.
    CLICK_PART(x2, y2);
    int x3 = -1, y3 = -1;
    EXPECT_TRUE(ShotUntil(&xwd, [&](const Xwd& shot) { return FindFrame(shot, &x3, &y3) && x3 == x0 && y3 == y0; }, 50))
        << "the card is not back in its window: " << xvfb_test::ReadFile(dir_ / "out.txt");
}

// A 32 x 32 square of one colour other than the area around it, as a solid
// icon shows; its corner.
bool FindSolidSquare(const Xwd& xwd, uint32_t colour, int* fx, int* fy) {
    for (int y = 1; y + 32 <= xwd.height; ++y)
        for (int x = 1; x + 32 <= xwd.width; ++x) {
            if (xwd.at(x, y) != colour || xwd.at(x - 1, y) == colour || xwd.at(x, y - 1) == colour) continue;
            bool solid = true;
            for (int j = 0; j < 32 && solid; j += 3)
                for (int i = 0; i < 32 && solid; i += 3) solid = xwd.at(x + i, y + j) == colour;
            if (solid && xwd.at(x + 31, y + 31) == colour && xwd.at(x + 32, y + 16) != colour) {
                *fx = x;
                *fy = y;
                return true;
            }
        }
    return false;
}

TEST_F(CardWindowSdlTest, AMinimisedCardWindowShowsItsIcon) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "ICON.STA").string();
    real_stack::StackMaker maker;
    maker.Make(stack, [&](Card* card) {
        ASSERT_NE(real_stack::AddSolidIcon(card->base.owner, "square"), 0u);
        ObjectHandle part = maker.Part(card, CardPartClass, "target", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth});
        ASSERT_NE(part, nullptr);
        real_stack::SetScriptText(part, "on mouseup\rset the icon of card window 1 to \"square\"\r"
                                        "set the minimized of card window 1 to true\rend mouseup\r");
    });
    StartProgram(LUMBRA_PROGRAM, stack);
    Xwd xwd;
    int fx = -1, fy = -1;
    ASSERT_TRUE(ShotUntil(&xwd, [&](const Xwd& shot) { return FindFrame(shot, &fx, &fy); }))
        << "the card's part is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    int ix = -1, iy = -1;
    ASSERT_FALSE(FindSolidSquare(xwd, 0, &ix, &iy)) << "a black square before the window is an icon";
    CLICK_PART(fx, fy);
    // The window gone to an icon: the card no longer shows, the black
    // square of the stack's icon does.
    const bool iconic = ShotUntil(&xwd, [&](const Xwd& shot) {
        int px = -1, py = -1;
        return !FindFrame(shot, &px, &py) && FindSolidSquare(shot, 0, &ix, &iy);
    }, 50);
    EXPECT_TRUE(iconic) << "no icon for the minimised window: " << xvfb_test::ReadFile(dir_ / "out.txt");
}

}  // namespace
