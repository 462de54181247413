// Under Xvfb with the SDL backend, through the program itself: a click into
// a field of a stack's first card and typed keys put text into the field,
// which shows it; quitting saves the stack, and the text is there when the
// stack is opened again (shown by the program, and read back from the file).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "objects/card_part.h"
#include "parts/text_field_info.h"
#include "platform/xvfb_fixture.h"
#include "script/chunks.h"
#include "script/script_value.h"
#include "stackdb/contracts/class_ids.h"
#include "support/stack_maker.h"

namespace {

using xvfb_test::Xwd;

// The field on the stack's first card: a rectangle, 160 x 60 at (40, 40).
constexpr int kLeft = 40, kTop = 40, kWidth = 160, kHeight = 60;

class StackFiles : public real_stack::StackMaker {
public:
    void SetUpClasses() { SetUp(); }
    void TearDownClasses() { TearDown(); }
    std::string FieldText(const std::string& path) {
        SetUp();
        std::string text = "(not read)";
        Stack* stack = Hold<Stack>(
            SendClass<OpenRootMethod>(StackClass, kSelOpenRoot, 0u, kOpenReadWrite, test_support::Counted(path).bytes));
        if (stack != nullptr) {
            Card* card = Hold<Card>(Send<SubObjectByNumberMethod>(stack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), 0));
            ObjectHandle field = card != nullptr ? Hold(reinterpret_cast<intptr_t>(_GTN_GETCARDCCBYNUMBER(card, nullptr, 0)))
                                                 : nullptr;
            if (field != nullptr) {
                ScriptValue value{};
                SetValueEmpty(&value, false);
                Send<PartGetDataMethod>(field, kSelGetData, &value, static_cast<ChunkList*>(nullptr));
                text.clear();
                if (value.kind == kValueText && value.payload.text.handle != nullptr)
                    text.assign(static_cast<const char*>(HandleData(value.payload.text.handle)),
                                GetHandleSize(value.payload.text.handle));
                FreeValue(&value);
            }
        }
        TearDown();
        return text;
    }
};

// The top-left corner of the field's black frame with a white inside, or false.
bool FindField(const Xwd& xwd, int* fx, int* fy) {
    for (int y = 0; y + kHeight <= xwd.height; ++y) {
        for (int x = 0; x + kWidth <= xwd.width; ++x) {
            if (xwd.at(x, y) != 0 || (x > 0 && xwd.at(x - 1, y) == 0) || (y > 0 && xwd.at(x, y - 1) == 0)) continue;
            bool frame = true;
            for (int i = 0; i < kWidth && frame; i += 7) frame = xwd.at(x + i, y) == 0 && xwd.at(x + i, y + kHeight - 1) == 0;
            for (int j = 0; j < kHeight && frame; j += 7) frame = xwd.at(x, y + j) == 0 && xwd.at(x + kWidth - 1, y + j) == 0;
            if (frame && xwd.at(x + kWidth - 10, y + kHeight - 10) == 0xffffff) {
                *fx = x;
                *fy = y;
                return true;
            }
        }
    }
    return false;
}

// Black pixels in the field's first text line.
int TextPixels(const Xwd& xwd, int fx, int fy) {
    int n = 0;
    for (int y = fy + 2; y < fy + 18; ++y)
        for (int x = fx + 2; x < fx + kWidth / 2; ++x) n += xwd.at(x, y) == 0 ? 1 : 0;
    return n;
}

class TextFieldSdlTest : public xvfb_test::XvfbFixture {
protected:
    TextFieldSdlTest() : XvfbFixture("text_field_sdl") {}
    bool Find(Xwd* xwd, int* fx, int* fy) {
        return ShotUntil(xwd, [&](const Xwd& shot) { return FindField(shot, fx, fy); });
    }
    void X(const std::string& args) { ASSERT_TRUE(Tool(args)) << args; }
};

TEST_F(TextFieldSdlTest, TypedTextShowsAndSurvivesClosingAndReopening) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    {
        StackFiles probe;
        probe.SetUpClasses();
        const bool fields = _GTN_GETCLASSPTR(kClassIdField) != nullptr;
        probe.TearDownClasses();
        if (!fields) GTEST_SKIP() << "the field component is not registered yet";
    }
    const std::string stack = (dir_ / "TYPED.STA").string();
    StackFiles maker;
    maker.Make(stack, [&](Card* card) {
        ClassRecord* fieldClass = _GTN_GETCLASSPTR(kClassIdField);
        ASSERT_NE(fieldClass, nullptr);
        ASSERT_NE(maker.Part(card, fieldClass, "typed", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth},
                             int8_t(kFieldStyleRectangle)),
                  nullptr);
    });
    StartProgram(LUMBRA_PROGRAM, stack, "out.txt");
    Xwd xwd;
    int fx = -1, fy = -1;
    ASSERT_TRUE(Find(&xwd, &fx, &fy)) << "the field is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    EXPECT_EQ(TextPixels(xwd, fx, fy), 0) << "the field starts empty";
    X("mousemove " + std::to_string(fx + 20) + " " + std::to_string(fy + 10) + " sleep 0.2 click 1 sleep 0.3");
    X("type --delay 60 hello");
    const bool shown = ShotUntil(&xwd, [&](const Xwd& shot) { return TextPixels(shot, fx, fy) > 20; }, 50);
    EXPECT_TRUE(shown) << "the typed text is not shown: " << xvfb_test::ReadFile(dir_ / "out.txt");
    const int typedPixels = TextPixels(xwd, fx, fy);
    // Quitting closes the stack and saves it.
    X("key ctrl+q");
    for (int i = 0; i < 100 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(Running()) << "the program did not quit: " << xvfb_test::ReadFile(dir_ / "out.txt");
    // Opened again, the program shows the text.
    StartProgram(LUMBRA_PROGRAM, stack, "out2.txt");
    ASSERT_TRUE(Find(&xwd, &fx, &fy)) << xvfb_test::ReadFile(dir_ / "out2.txt");
    bool again = false;
    for (int i = 0; i < 20 && !again; ++i) {
        // The typed text was shot with the caret perhaps showing beside it.
        const int now = TextPixels(xwd, fx, fy);
        again = now > 20 && now >= typedPixels - kHeight && now <= typedPixels;
        if (!again) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            Shot(&xwd);
        }
    }
    EXPECT_TRUE(again) << "the reopened field does not show the text";
    X("key ctrl+q");
    for (int i = 0; i < 100 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // And the stack file holds it.
    StackFiles reader;
    EXPECT_EQ(reader.FieldText(stack), "hello");
}

}  // namespace
