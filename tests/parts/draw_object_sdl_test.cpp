// Under Xvfb with the SDL backend, through the real program: a filled
// draw object is drawn on the card, a click inverts it while held and runs
// its mouseUp handler, which takes its fill away.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "parts/draw_object.h"
#include "platform/xvfb_fixture.h"
#include "support/real_stack_fixture.h"

namespace {

using xvfb_test::Xwd;

// The draw object on the first card, 120 x 50 at (40, 40).
constexpr int kLeft = 40, kTop = 40, kWidth = 120, kHeight = 50;

using CreatePartMethod = intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t);

class StackMaker : public real_stack::RealStackTest {
public:
    void TestBody() override {}
    ObjectHandle Shape(ObjectHandle card, const char* name, PortRect rect, int8_t style) {
        ObjectHandle part = Hold(Send<CreatePartMethod>(card, kSelCreateSubObject, DrawObjectClass, intptr_t(0),
                                                        test_support::Counted(name).bytes, int32_t(-1), uint8_t(0)));
        EXPECT_NE(part, nullptr);
        if (part == nullptr) return nullptr;
        Send<InfoSetRectMethod>(part, kSelSetRectangle, &rect);
        Send<PartStyleSetMethod>(part, kSelSetStyle, style);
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
        ObjectHandle push = Shape(card, "Box", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth}, kDrawRectangle);
        ASSERT_NE(push, nullptr);
        Send<DrawFlagSetMethod>(push, kSelSetFilled, uint8_t(1));
        const std::string script = "on mouseup\rset the filled of me to false\rend mouseup\r";
        Handle text = AllocHandle(uint32_t(script.size()));
        std::memcpy(HandleData(text), script.data(), script.size());
        Send<SetScriptMethod>(push, kSelSetScript, text);
        FreeHandle(text);
        ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
        TearDown();
    }
};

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
    bool Shot(Xwd* xwd) {
        const auto shot = dir_ / "screen.xwd";
        if (std::system(("xwd -root -silent -display " + Display() + " -out " + shot.string()).c_str()) != 0) return false;
        return xwd->load(shot);
    }
};

TEST_F(DrawObjectSdlTest, AFilledDrawObjectShowsHilitesWhileHeldAndRunsItsMouseUp) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "SHAPES.STA").string();
    {
        StackMaker maker;
        maker.Make(stack);
    }
    const std::string run = "cd " + dir_.string() + " && DISPLAY=" + Display() +
                            " LUMBRA_BACKEND=sdl SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " LUMBRA_PROGRAM " " +
                            stack + " >" + (dir_ / "out.txt").string() + " 2>&1 & echo $! >" + (dir_ / "demo.pid").string();
    ASSERT_EQ(std::system(run.c_str()), 0);
    Xwd xwd;
    int fx = -1, fy = -1;
    bool found = false;
    for (int i = 0; i < 100 && !found; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        found = Shot(&xwd) && FindBox(xwd, &fx, &fy);
    }
    ASSERT_TRUE(found) << "the draw object is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    // Pressed and held: autohilite inverts the whole box, frame and all.
    ASSERT_EQ(std::system(("DISPLAY=" + Display() + " xdotool mousemove " + std::to_string(fx + kWidth / 2) + " " +
                           std::to_string(fy + kHeight / 2) + " sleep 0.2 mousedown 1")
                              .c_str()),
              0);
    bool inverted = false;
    for (int i = 0; i < 25 && !inverted; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        inverted = Shot(&xwd) && xwd.at(fx, fy) != 0 && xwd.at(fx + kWidth / 2, fy + kHeight / 2) != 0;
    }
    EXPECT_TRUE(inverted) << "the held draw object does not show hilited";
    ASSERT_EQ(std::system(("DISPLAY=" + Display() + " xdotool mouseup 1").c_str()), 0);
    // Released: the hilite goes and the mouseUp handler takes the fill away,
    // leaving the black frame round a white inside.
    bool framed = false;
    for (int i = 0; i < 50 && !framed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        framed = Shot(&xwd) && xwd.at(fx + 5, fy) == 0 && xwd.at(fx, fy + 5) == 0 &&
                 xwd.at(fx + kWidth / 2, fy + kHeight / 2) != 0;
    }
    EXPECT_TRUE(framed) << "the draw object's mouseUp did not run: " << xvfb_test::ReadFile(dir_ / "out.txt");
}

}  // namespace
