// Under Xvfb with the SDL backend, through the real program: a button's
// "visual effect wipe left" and "go next" show the next card, whose button
// stands elsewhere, through the visual effect runner; a slow dissolve shows
// frames between the two cards on the way; and a button's "find" shows the
// match highlighted in its field.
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

// Two cards, each with a push button: the first card's runs the script.
void MakeGoStack(const std::string& path, const std::string& script) {
    real_stack::StackMaker maker;
    maker.Make(path, [&](Card* card) {
        ObjectHandle second = maker.NextCard(card);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(maker.Button(card, "b", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth}, kButtonGray, script),
                  nullptr);
        ASSERT_NE(maker.Button(second, "b",
                               PortRect{kTop + kShiftY, kLeft + kShiftX, kTop + kShiftY + kHeight,
                                        kLeft + kShiftX + kWidth},
                               kButtonGray, ""),
                  nullptr);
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
    MakeGoStack(stack, "on mouseup\rvisual effect wipe left\rgo next\rend mouseup\r");
    StartProgram(LUMBRA_PROGRAM, stack);
    Xwd xwd;
    int fx = -1, fy = -1;
    const bool found = ShotUntil(&xwd, [&](const Xwd& shot) { return FindButton(shot, &fx, &fy); });
    ASSERT_TRUE(found) << "the first card's button is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    ASSERT_TRUE(Tool("mousemove " + std::to_string(fx + kWidth / 2) + " " + std::to_string(fy + kHeight / 2) +
                     " sleep 0.2 click 1"));
    // The second card: its button where the first card has none, and (once
    // the wipe has passed it) the first card's button gone.
    int sx = -1, sy = -1;
    const bool shown = ShotUntil(
        &xwd,
        [&](const Xwd& shot) {
            return FindButton(shot, &sx, &sy) && sx == fx + kShiftX && sy == fy + kShiftY && shot.at(fx + 3, fy) != 0;
        },
        75);
    EXPECT_TRUE(shown) << "the next card is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    EXPECT_NE(xwd.at(fx + 3, fy), 0u) << "the first card's button is still there";
}

// The black pixels inside a rectangle of the shot.
int BlackPixels(const Xwd& shot, int left, int top, int width, int height) {
    int n = 0;
    for (int y = top; y < top + height && y < shot.height; ++y)
        for (int x = left; x < left + width && x < shot.width; ++x)
            if (shot.at(x, y) == 0) ++n;
    return n;
}

class GoEffectSdlTest : public GoSdlTest {
protected:
    // The screen while a slow dissolve runs from one card to the next: the
    // second card's button comes in a few pixels at a time, so shots taken
    // meanwhile hold some of its pixels but not all, unlike the first card
    // (none) and the second card once shown (all).
    void ExpectFramesBetweenTheCards(const std::string& script);
};

TEST_F(GoEffectSdlTest, ASlowDissolveShowsFramesBetweenTheTwoCards) {
    ExpectFramesBetweenTheCards("on mouseup\rvisual effect dissolve slowly\rgo next\rend mouseup\r");
}

// The card changes behind a locked screen; the unlock plays its effect as
// the window draws the new card.
TEST_F(GoEffectSdlTest, UnlockScreenWithADissolveShowsFramesBetweenTheTwoCards) {
    ExpectFramesBetweenTheCards("on mouseup\rlock screen\rgo next\runlock screen with dissolve slowly\rend mouseup\r");
}

void GoEffectSdlTest::ExpectFramesBetweenTheCards(const std::string& script) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "DISSOLVE.STA").string();
    MakeGoStack(stack, script);
    StartProgram(LUMBRA_PROGRAM, stack);
    Xwd xwd;
    int fx = -1, fy = -1;
    const bool found = ShotUntil(&xwd, [&](const Xwd& shot) { return FindButton(shot, &fx, &fy); });
    ASSERT_TRUE(found) << "the first card's button is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    const int sx = fx + kShiftX, sy = fy + kShiftY;
    ASSERT_EQ(BlackPixels(xwd, sx, sy, kWidth, kHeight), 0) << "the first card has something where the second's button goes";
    ASSERT_TRUE(Tool("mousemove " + std::to_string(fx + kWidth / 2) + " " + std::to_string(fy + kHeight / 2) +
                     " sleep 0.2 click 1"));
    // Shots as fast as they come until the second card stands still.
    std::vector<int> counts;
    bool shown = false;
    for (int i = 0; i < 400 && !shown; ++i) {
        if (!Shot(&xwd)) continue;
        counts.push_back(BlackPixels(xwd, sx, sy, kWidth, kHeight));
        int bx = -1, by = -1;
        shown = counts.size() >= 2 && counts.back() == counts[counts.size() - 2] && counts.back() > 0 &&
                FindButton(xwd, &bx, &by) && bx == sx && by == sy;
    }
    ASSERT_TRUE(shown) << "the next card is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    const int all = counts.back();
    std::vector<int> between;
    for (int c : counts)
        if (c > 0 && c < all && std::find(between.begin(), between.end(), c) == between.end()) between.push_back(c);
    EXPECT_GE(between.size(), 2u) << "frames between the cards seen: " << between.size() << " of " << counts.size()
                                  << " shots (the button has " << all << " black pixels)";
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
