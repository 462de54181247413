// Under Xvfb with the SDL backend, through the program itself: the Text
// menu's Font... and Color... open the font and colour dialogs for the field
// being typed into, and Escape closes them; a stack with a user password is
// shown only after the stack database's password dialog took the password.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "objects/card_part.h"
#include "parts/text_field_info.h"
#include "platform/xvfb_fixture.h"
#include "stackdb/contracts/class_ids.h"
#include "stackdb/keva_constants.h"
#include "support/stack_maker.h"

namespace {

using xvfb_test::Xwd;

// The field (or plain part) on the stack's first card: 160 x 60 at (40, 40).
constexpr int kLeft = 40, kTop = 40, kWidth = 160, kHeight = 60;

// The box round every pixel outside `skip` that differs between two shots.
struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};
Box Changed(const Xwd& a, const Xwd& b, int skipX, int skipY) {
    Box box;
    for (int y = 0; y < std::min(a.height, b.height); ++y)
        for (int x = 0; x < std::min(a.width, b.width); ++x) {
            // The field's caret blinks: its inside is left out.
            if (x > skipX && x < skipX + kWidth - 1 && y > skipY && y < skipY + kHeight - 1) continue;
            if (a.at(x, y) == b.at(x, y)) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

// Whether the screen holds anything but black (the program has drawn).
bool AnythingDrawn(const Xwd& xwd) {
    for (int y = 0; y < xwd.height; y += 4)
        for (int x = 0; x < xwd.width; x += 4)
            if (xwd.at(x, y) != 0) return true;
    return false;
}

class DialogsSdlTest : public xvfb_test::XvfbFixture {
protected:
    DialogsSdlTest() : XvfbFixture("dialogs_sdl") {}
    void X(const std::string& args) { ASSERT_TRUE(Tool(args)) << args; }
    std::string Out() { return xvfb_test::ReadFile(dir_ / "out.txt"); }
    bool FindPart(Xwd* xwd, int* fx, int* fy, int tries = 100) {
        return ShotUntil(xwd, [&](const Xwd& shot) { return xvfb_test::FindFrame(shot, kWidth, kHeight, fx, fy); },
                         tries);
    }
    // A stack whose first card holds an empty rectangle field.
    std::string FieldStack() {
        const std::string stack = (dir_ / "FIELD.STA").string();
        real_stack::StackMaker maker;
        maker.Make(stack, [&](Card* card) {
            ClassRecord* fieldClass = _GTN_GETCLASSPTR(kClassIdField);
            ASSERT_NE(fieldClass, nullptr);
            ASSERT_NE(maker.Part(card, fieldClass, "typed", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth},
                                 int8_t(kFieldStyleRectangle)),
                      nullptr);
        });
        return stack;
    }
    // With the field found and typed into: Alt+T then the item's mnemonic
    // shows a dialog well beyond the Text menu, and Escape takes it away.
    void OpensAndClosesFromTheTextMenu(const char* mnemonic, const char* what) {
        if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        StartProgram(LUMBRA_PROGRAM, FieldStack());
        Xwd idle;
        int fx = -1, fy = -1;
        ASSERT_TRUE(FindPart(&idle, &fx, &fy)) << "the field is not on the screen: " << Out();
        X("mousemove " + std::to_string(fx + 20) + " " + std::to_string(fy + 10) + " sleep 0.2 click 1 sleep 0.5");
        ASSERT_TRUE(Shot(&idle));
        X("key alt+t");
        Xwd menu;
        ASSERT_TRUE(ShotUntil(&menu, [&](const Xwd& shot) { return Changed(idle, shot, fx, fy).right >= 0; }, 50))
            << "Alt+T opened no menu";
        const Box menuBox = Changed(idle, menu, fx, fy);
        X(std::string("key ") + mnemonic);
        Xwd dialog;
        const bool shown = ShotUntil(
            &dialog,
            [&](const Xwd& shot) {
                const Box box = Changed(idle, shot, fx, fy);
                return box.right >= 0 && box.Width() >= 200 && box.Height() >= 120 &&
                       (box.right > menuBox.right + 20 || box.bottom > menuBox.bottom + 20);
            },
            50);
        ASSERT_TRUE(shown) << "no " << what << " dialog on the screen: " << Out();
        X("key Escape");
        Xwd after;
        const bool gone = ShotUntil(
            &after, [&](const Xwd& shot) { return Changed(idle, shot, fx, fy).right < 0; }, 50);
        EXPECT_TRUE(gone) << "the " << what << " dialog did not go: " << Out();
        EXPECT_TRUE(Running()) << Out();
    }
};

TEST_F(DialogsSdlTest, TheFontDialogOpensFromTheTextMenu) { OpensAndClosesFromTheTextMenu("f", "font"); }

TEST_F(DialogsSdlTest, TheTextColorDialogOpensFromTheTextMenu) { OpensAndClosesFromTheTextMenu("l", "colour"); }

TEST_F(DialogsSdlTest, AStackWithAPasswordShowsOnlyAfterThePasswordDialog) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "SECRET.STA").string();
    real_stack::StackMaker maker;
    maker.Make(stack, [&](Card* card) {
        ASSERT_NE(maker.Part(card, CardPartClass, "target", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth}),
                  nullptr);
        ASSERT_TRUE(_GTN_CHANGESTACKPASSWORD(card->base.owner, kPasswordUser, test_support::Counted("usr").bytes));
    });
    StartProgram(LUMBRA_PROGRAM, stack);
    // The program settles with its password dialog up and the card not shown.
    Xwd before, now;
    bool settled = false;
    for (int i = 0; i < 100 && !settled; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!Shot(&now)) continue;
        settled = before.height > 0 && Changed(before, now, -kWidth, -kHeight).right < 0 &&
                  AnythingDrawn(now);
        before = now;
    }
    ASSERT_TRUE(settled) << "the screen never settled: " << Out();
    int fx = -1, fy = -1;
    ASSERT_FALSE(xvfb_test::FindFrame(now, kWidth, kHeight, &fx, &fy)) << "the card showed without the password";
    X("type --delay 80 usr");
    X("sleep 0.3 key Return");
    Xwd shown;
    EXPECT_TRUE(FindPart(&shown, &fx, &fy, 60)) << "the card is not shown after the password: " << Out();
}

}  // namespace
