// Under Xvfb with the SDL backend, through the real program: a button's
// "visual effect wipe left" and "go next" show the next card, whose button
// stands elsewhere, through the visual effect runner; and a button's "find"
// shows the match highlighted in its field.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "parts/button.h"
#include "parts/field_variants.h"
#include "script/object_path.h"
#include "script/script_runtime.h"
#include "platform/xvfb_fixture.h"
#include "support/real_stack_fixture.h"

namespace {

using xvfb_test::Xwd;

// Each card's push button, 120 x 50: at (40, 40) on the first card, at
// (300, 160) on the second.
constexpr int kLeft = 40, kTop = 40, kWidth = 120, kHeight = 50;
constexpr int kShiftX = 260, kShiftY = 120;

using CreatePartMethod = intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t);

class StackMaker : public real_stack::RealStackTest {
public:
    void TestBody() override {}
    ObjectHandle Button(ObjectHandle card, PortRect rect, const std::string& script) {
        ObjectHandle part = Hold(Send<CreatePartMethod>(card, kSelCreateSubObject, ButtonClass, intptr_t(0),
                                                        test_support::Counted("b").bytes, int32_t(-1), uint8_t(0)));
        EXPECT_NE(part, nullptr);
        if (part == nullptr) return nullptr;
        Send<InfoSetRectMethod>(part, kSelSetRectangle, &rect);
        Send<PartStyleSetMethod>(part, kSelSetStyle, int8_t(kButtonGray));
        Send<ButtonFlagSetMethod>(part, kSelSetShowName, uint8_t(0));
        Handle text = AllocHandle(uint32_t(script.size()));
        std::memcpy(HandleData(text), script.data(), script.size());
        Send<SetScriptMethod>(part, kSelSetScript, text);
        FreeHandle(text);
        return part;
    }
    void Make(const std::string& path) {
        SetUp();
        auto* card = reinterpret_cast<ObjectHandle>(
            SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u, test_support::Counted(path).bytes));
        ASSERT_NE(card, nullptr);
        ObjectHandle stack = static_cast<Card*>(card)->base.owner;
        Retain(stack);
        Hold(reinterpret_cast<intptr_t>(stack));
        Hold(reinterpret_cast<intptr_t>(card));
        ObjectHandle background = Hold(Send<intptr_t()>(card, kSelGetBkgndObject));
        ObjectHandle second = Hold(Send<CreateSubObjectMethod>(stack, kSelCreateSubObject, CardClass,
                                                               reinterpret_cast<intptr_t>(background),
                                                               static_cast<const unsigned char*>(nullptr), -1));
        ASSERT_NE(second, nullptr);
        ASSERT_NE(Button(card, PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth},
                         "on mouseup\rvisual effect wipe left\rgo next\rend mouseup\r"),
                  nullptr);
        ASSERT_NE(Button(second, PortRect{kTop + kShiftY, kLeft + kShiftX, kTop + kShiftY + kHeight,
                                          kLeft + kShiftX + kWidth}, ""),
                  nullptr);
        ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
        TearDown();
    }
    // One card: the button's script and a rectangle field at (120, 40)
    // holding "apple pie".
    void MakeFind(const std::string& path, const std::string& script) {
        SetUp();
        auto* card = reinterpret_cast<ObjectHandle>(
            SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u, test_support::Counted(path).bytes));
        ASSERT_NE(card, nullptr);
        ObjectHandle stack = static_cast<Card*>(card)->base.owner;
        Retain(stack);
        Hold(reinterpret_cast<intptr_t>(stack));
        Hold(reinterpret_cast<intptr_t>(card));
        ASSERT_NE(Button(card, PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth}, script), nullptr);
        ObjectHandle field = Hold(Send<CreateSubObjectMethod>(card, kSelCreateSubObject, FieldClass, intptr_t(0),
                                                              test_support::Counted("f").bytes, int32_t(-1)));
        ASSERT_NE(field, nullptr);
        const PortRect rect{kFieldTop, kLeft, kFieldTop + 40, kLeft + 200};
        Send<InfoSetRectMethod>(field, kSelSetRectangle, &rect);
        Send<PartStyleSetMethod>(field, kSelSetStyle, int8_t(2));
        SetThisCardObject(card);
        EXPECT_EQ(RunCommandText("put \"apple pie\" into card field 1"), 0);
        SetThisCardObject(nullptr);
        ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
        TearDown();
    }
    static constexpr int kFieldTop = 120;
};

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
    {
        StackMaker maker;
        maker.Make(stack);
    }
    StartProgram(LUMBRA_PROGRAM, stack);
    Xwd xwd;
    int fx = -1, fy = -1;
    const bool found = ShotUntil(&xwd, [&](const Xwd& shot) { return FindButton(shot, &fx, &fy); });
    ASSERT_TRUE(found) << "the first card's button is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    ASSERT_TRUE(Tool("mousemove " + std::to_string(fx + kWidth / 2) + " " + std::to_string(fy + kHeight / 2) +
                     " sleep 0.2 click 1"));
    // The second card: its button where the first card has none, and the
    // first card's button gone.
    bool shown = false;
    int sx = -1, sy = -1;
    for (int i = 0; i < 75 && !shown; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        shown = Shot(&xwd) && FindButton(xwd, &sx, &sy) && sx == fx + kShiftX && sy == fy + kShiftY;
    }
    EXPECT_TRUE(shown) << "the next card is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    EXPECT_NE(xwd.at(fx + 3, fy), 0u) << "the first card's button is still there";
}

TEST_F(GoSdlTest, FindShowsTheMatchHighlightedInItsField) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "FIND.STA").string();
    {
        StackMaker maker;
        maker.MakeFind(stack, "on mouseup\rfind \"pie\"\rend mouseup\r");
    }
    StartProgram(LUMBRA_PROGRAM, stack);
    Xwd xwd;
    int fx = -1, fy = -1;
    const bool found = ShotUntil(&xwd, [&](const Xwd& shot) { return FindButton(shot, &fx, &fy); });
    ASSERT_TRUE(found) << "the button is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    // The field's inside, as it shows the text alone.
    const int top = fy + (StackMaker::kFieldTop - kTop) + 2, left = fx + 2;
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
    bool highlighted = false;
    for (int i = 0; i < 75 && !highlighted; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        highlighted = Shot(&xwd) && inside(xwd) != before;
    }
    EXPECT_TRUE(highlighted) << "no highlighted match in the field: " << xvfb_test::ReadFile(dir_ / "out.txt");
}

}  // namespace
