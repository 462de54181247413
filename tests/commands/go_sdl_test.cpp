// Under Xvfb with the SDL backend, through the real program: a button's
// "visual effect wipe left" and "go next" show the next card, whose button
// stands elsewhere, through the visual effect runner; and a button's "find"
// shows the match highlighted in its field.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "parts/button.h"
#include "parts/field_variants.h"
#include "script/object_path.h"
#include "script/script_runtime.h"
#include "platform/xvfb_fixture.h"
#include "support/stack_maker.h"

namespace {

using xvfb_test::Xwd;

// Each card's push button, 120 x 50: at (40, 40) on the first card, at
// (300, 160) on the second.
constexpr int kLeft = 40, kTop = 40, kWidth = 120, kHeight = 50;
constexpr int kShiftX = 260, kShiftY = 120;

// One card: the button's script and a rectangle field at (120, 40) holding
// "apple pie".
constexpr int kFieldTop = 120;
void MakeFindStack(const std::string& path, const std::string& script) {
    real_stack::StackMaker maker;
    maker.Make(path, [&](Card* card) {
        ASSERT_NE(maker.Button(card, "b", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth}, kButtonGray, script),
                  nullptr);
        ObjectHandle field = maker.Part(card, FieldClass, "f", PortRect{kFieldTop, kLeft, kFieldTop + 40, kLeft + 200}, 2);
        ASSERT_NE(field, nullptr);
        SetThisCardObject(card);
        EXPECT_EQ(RunCommandText("put \"apple pie\" into card field 1"), 0);
        SetThisCardObject(nullptr);
    });
}

// The top-left corner of the push button's black outline on the screen
// (its corners may be cut, so they are not looked at).
bool FindButton(const Xwd& xwd, int* fx, int* fy) { return xvfb_test::FindOutline(xwd, kWidth, kHeight, fx, fy); }

class GoSdlTest : public xvfb_test::XvfbFixture {
protected:
    GoSdlTest() : XvfbFixture("go_sdl") {}
};

TEST_F(GoSdlTest, GoNextWithAVisualEffectShowsTheNextCard) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "GO.STA").string();
    real_stack::StackMaker maker;
    maker.Make(stack, [&](Card* card) {
        ObjectHandle second = maker.NextCard(card);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(maker.Button(card, "b", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth}, kButtonGray,
                               "on mouseup\rvisual effect wipe left\rgo next\rend mouseup\r"),
                  nullptr);
        ASSERT_NE(maker.Button(second, "b",
                               PortRect{kTop + kShiftY, kLeft + kShiftX, kTop + kShiftY + kHeight,
                                        kLeft + kShiftX + kWidth},
                               kButtonGray, ""),
                  nullptr);
    });
    StartProgram(LUMBRA_PROGRAM, stack);
    Xwd xwd;
    int fx = -1, fy = -1;
    const bool found = ShotUntil(&xwd, [&](const Xwd& shot) { return FindButton(shot, &fx, &fy); });
    ASSERT_TRUE(found) << "the first card's button is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    ASSERT_TRUE(Tool("mousemove " + std::to_string(fx + kWidth / 2) + " " + std::to_string(fy + kHeight / 2) +
                     " sleep 0.2 click 1"));
    // The second card: its button where the first card has none, and the
    // first card's button gone.
    int sx = -1, sy = -1;
    const bool shown = ShotUntil(
        &xwd,
        [&](const Xwd& shot) { return FindButton(shot, &sx, &sy) && sx == fx + kShiftX && sy == fy + kShiftY; }, 75);
    EXPECT_TRUE(shown) << "the next card is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    EXPECT_NE(xwd.at(fx + 3, fy), 0u) << "the first card's button is still there";
}

TEST_F(GoSdlTest, FindShowsTheMatchHighlightedInItsField) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "FIND.STA").string();
    MakeFindStack(stack, "on mouseup\rfind \"pie\"\rend mouseup\r");
    StartProgram(LUMBRA_PROGRAM, stack);
    Xwd xwd;
    int fx = -1, fy = -1;
    const bool found = ShotUntil(&xwd, [&](const Xwd& shot) { return FindButton(shot, &fx, &fy); });
    ASSERT_TRUE(found) << "the button is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    // The field's inside, as it shows the text alone.
    const int top = fy + (kFieldTop - kTop) + 2, left = fx + 2;
    auto inside = [&](const Xwd& shot) {
        std::vector<uint32_t> pixels;
        for (int y = top; y < top + 36; ++y)
            for (int x = left; x < left + 196; ++x) pixels.push_back(shot.at(x, y));
        return pixels;
    };
    const std::vector<uint32_t> before = inside(xwd);
    ASSERT_NE(std::count(before.begin(), before.end(), 0u), 0) << "the field's text is not on the screen";
    ASSERT_TRUE(Tool("mousemove " + std::to_string(fx + kWidth / 2) + " " + std::to_string(fy + kHeight / 2) +
                     " sleep 0.2 click 1"));
    // "pie" found: the field shows it marked.
    const bool highlighted = ShotUntil(&xwd, [&](const Xwd& shot) { return inside(shot) != before; }, 75);
    EXPECT_TRUE(highlighted) << "no highlighted match in the field: " << xvfb_test::ReadFile(dir_ / "out.txt");
}

}  // namespace
