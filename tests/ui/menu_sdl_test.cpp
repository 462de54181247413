// Under Xvfb with the SDL backend: the program shows its menu bar, Alt+F
// opens the File menu, and a click on an item of a menu the stack stores
// runs the item's handler (which hides a part of the card).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "objects/card_part.h"
#include "platform/xvfb_fixture.h"
#include "support/stack_maker.h"
#include "ui/menu_objects.h"

namespace {

using xvfb_test::Xwd;

constexpr int kLeft = 40, kTop = 40, kWidth = 120, kHeight = 50;

bool FrameAt(const Xwd& xwd, int x, int y) {
    return xwd.at(x, y) == 0 && xwd.at(x + kWidth - 1, y + kHeight - 1) == 0 &&
           xwd.at(x + kWidth / 2, y + kHeight / 2) == 0xffffff;
}

bool FindFrame(const Xwd& xwd, int* fx, int* fy) {
    return xvfb_test::FindFrame(xwd, kWidth, kHeight, fx, fy, [&](int x, int y) { return FrameAt(xwd, x, y); });
}

// The box around every pixel that differs between two shots; false when none does.
bool Changed(const Xwd& a, const Xwd& b, int* left, int* top, int* right, int* bottom) {
    *left = *top = 1 << 20;
    *right = *bottom = -1;
    for (int y = 0; y < a.height && y < b.height; ++y)
        for (int x = 0; x < a.width && x < b.width; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                *left = std::min(*left, x);
                *top = std::min(*top, y);
                *right = std::max(*right, x);
                *bottom = std::max(*bottom, y);
            }
    return *right >= 0;
}

class MenuSdlTest : public xvfb_test::XvfbFixture {
protected:
    MenuSdlTest() : XvfbFixture("menu_sdl") {}
    // A shot that differs from `before`, waited for.
    bool ShotChanged(const Xwd& before, Xwd* after, int* l, int* t, int* r, int* b) {
        return ShotUntil(after, [&](const Xwd& shot) { return Changed(before, shot, l, t, r, b); }, 50);
    }
};

TEST_F(MenuSdlTest, AltFOpensFileAndAStoredMenusItemRunsItsHandler) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "MENUS.STA").string();
    real_stack::StackMaker maker;
    maker.Make(stack, [&](Card* card) {
        ObjectHandle owner = card->base.owner;
        ASSERT_NE(maker.Part(card, CardPartClass, "target", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth}),
                  nullptr);
        // The stack's own menu, inserted into the bar when the stack opens;
        // its item hides the part.
        ObjectHandle menu = maker.Hold(reinterpret_cast<intptr_t>(CreateMenuIn(owner, "Tests")));
        ASSERT_NE(menu, nullptr);
        MenuCreateItems(menu, "Hide Target,Other", -1);
        Send<intptr_t(uint8_t)>(menu, kSelSetAutoInsert, uint8_t(1));
        MenuSetMenuChar(menu, 's');
        ObjectHandle item = maker.Hold(reinterpret_cast<intptr_t>(MenuItemAt(menu, 0)));
        real_stack::SetScriptText(item, "on domenu\rset the visible of part 1 to false\rend domenu\r");
    });
    StartProgram(LUMBRA_PROGRAM, stack);
    Xwd idle;
    int fx = -1, fy = -1;
    const bool found = ShotUntil(&idle, [&](const Xwd& shot) { return FindFrame(shot, &fx, &fy); });
    ASSERT_TRUE(found) << "the card is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(Shot(&idle));

    // Alt+F drops the File menu below the bar.
    ASSERT_TRUE(Tool("key alt+f"));
    Xwd open;
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(ShotChanged(idle, &open, &l, &t, &r, &b)) << "Alt+F changed nothing";
    EXPECT_GT(b - t, 100) << "no File menu dropped down";
    ASSERT_TRUE(Tool("key Escape sleep 0.3 key Escape"));
    Xwd closed;
    ShotUntil(
        &closed,
        [&](const Xwd& shot) {
            int a, c, d, e;
            return !Changed(idle, shot, &a, &c, &d, &e);
        },
        30);

    // The stack's menu, by its mnemonic; then a real click on its first item.
    ASSERT_TRUE(Tool("key alt+s"));
    Xwd tests;
    ASSERT_TRUE(ShotChanged(closed, &tests, &l, &t, &r, &b)) << "the stack's menu did not open";
    // The box holds the highlighted title and the popup below it; the first
    // of the two items fills the popup's top half.
    const int title = 19;
    const int x = (l + r) / 2, y = t + title + (b - t - title) / 4;
    ASSERT_TRUE(Tool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.3 click 1"));
    Xwd after;
    const bool hidden = ShotUntil(&after, [&](const Xwd& shot) { return !FrameAt(shot, fx, fy); }, 50);
    EXPECT_TRUE(hidden) << "the item's handler did not hide the part: " << xvfb_test::ReadFile(dir_ / "out.txt");
}

}  // namespace
