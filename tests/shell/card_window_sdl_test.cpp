// Under Xvfb with the SDL backend: the program started with a stack file
// shows the stack's first card in a card window inside its frame, and a
// click on a part reaches the part's script, which hides the part.
#include <gtest/gtest.h>

#include "objects/card_part.h"
#include "platform/xvfb_fixture.h"
#include "support/real_stack_fixture.h"

namespace {

using xvfb_test::Xwd;

// The part on the stack's first card: framed black on white, 120 x 50 at (40, 40).
constexpr int kLeft = 40, kTop = 40, kWidth = 120, kHeight = 50;

class StackMaker : public real_stack::RealStackTest {
public:
    void TestBody() override {}
    void Make(const std::string& path) {
        SetUp();
        Card* card = NewStackCardAt(path);
        ASSERT_NE(card, nullptr);
        ObjectHandle stack = card->base.owner;
        using CreatePartMethod = intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t);
        ObjectHandle part = Hold(Send<CreatePartMethod>(card, kSelCreateSubObject, CardPartClass, intptr_t(0),
                                                        test_support::Counted("target").bytes, int32_t(-1), uint8_t(0)));
        ASSERT_NE(part, nullptr);
        const PortRect rect{kTop, kLeft, kTop + kHeight, kLeft + kWidth};
        Send<InfoSetRectMethod>(part, kSelSetRectangle, &rect);
        real_stack::SetScriptText(part, "on mouseup\rset the visible of me to false\rend mouseup\r");
        ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
        TearDown();
    }
};

// The top-left corner of a black frame of the part's size on the screen, or -1.
bool FindFrame(const Xwd& xwd, int* fx, int* fy) {
    for (int y = 0; y + kHeight <= xwd.height; ++y) {
        for (int x = 0; x + kWidth <= xwd.width; ++x) {
            if (xwd.at(x, y) != 0 || (x > 0 && xwd.at(x - 1, y) == 0)) continue;
            bool frame = true;
            for (int i = 0; i < kWidth && frame; i += 7) frame = xwd.at(x + i, y) == 0 && xwd.at(x + i, y + kHeight - 1) == 0;
            for (int j = 0; j < kHeight && frame; j += 7) frame = xwd.at(x, y + j) == 0 && xwd.at(x + kWidth - 1, y + j) == 0;
            if (frame && xwd.at(x + kWidth / 2, y + kHeight / 2) == 0xffffff) {
                *fx = x;
                *fy = y;
                return true;
            }
        }
    }
    return false;
}

class CardWindowSdlTest : public xvfb_test::XvfbFixture {
protected:
    CardWindowSdlTest() : XvfbFixture("card_window_sdl") {}
};

TEST_F(CardWindowSdlTest, TheFirstCardShowsAndAClickReachesThePartsScript) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "CLICK.STA").string();
    {
        StackMaker maker;
        maker.Make(stack);
    }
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
