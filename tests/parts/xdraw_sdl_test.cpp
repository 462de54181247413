// Under Xvfb with the SDL backend, through the real program started with a
// drawing-procedure library in its extension folder: an external draw
// object shows what its procedure draws inside its frame, and a click runs
// its mouseUp handler, which names another procedure, whose drawing then
// shows instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "parts/xdraw.h"
#include "platform/xvfb_fixture.h"
#include "shell/class_table.h"
#include "shell/extension_registry.h"
#include "support/stack_maker.h"

namespace {

using xvfb_test::Xwd;

// The external draw object on the first card, 120 x 50 at (40, 40).
constexpr int kLeft = 40, kTop = 40, kWidth = 120, kHeight = 50;
constexpr uint32_t kWhite = 0xffffff;

// The frame's top-left corner: black frame, a white ring inside it, and
// the procedure's black fill 4 pixels in.
bool FindFilled(const Xwd& xwd, int* fx, int* fy) {
    for (int y = 1; y + kHeight < xwd.height; ++y)
        for (int x = 1; x + kWidth < xwd.width; ++x) {
            if (xwd.at(x, y) != 0 || xwd.at(x - 1, y - 1) == 0 || xwd.at(x + 2, y + 2) != kWhite) continue;
            if (xwd.at(x + kWidth - 1, y + kHeight - 1) != 0 || xwd.at(x + kWidth - 3, y + kHeight - 3) != kWhite) continue;
            bool filled = true;
            for (int j = 5; j < kHeight - 5 && filled; j += 6)
                for (int i = 5; i < kWidth - 5 && filled; i += 6) filled = xwd.at(x + i, y + j) == 0;
            if (filled) {
                *fx = x;
                *fy = y;
                return true;
            }
        }
    return false;
}

class XDrawSdlTest : public xvfb_test::XvfbFixture {
protected:
    XDrawSdlTest() : XvfbFixture("xdraw_sdl") {}
    // The program under a name of its own in the test's folder, with the
    // test drawing library in the extension folder beside it.
    std::string ProgramWithLibrary() {
        const std::filesystem::path program = dir_ / "lumbra";
        std::error_code error;
        std::filesystem::create_hard_link(LUMBRA_PROGRAM, program, error);
        if (error) std::filesystem::copy_file(LUMBRA_PROGRAM, program, error);
        if (error) return {};
        std::filesystem::create_directories(dir_ / "TARNDLL");
        std::filesystem::copy_file(EXT_TEST_XDRAW_FILL, dir_ / "TARNDLL" / "fill.xdt", error);
        return error ? std::string() : program.string();
    }
};

TEST_F(XDrawSdlTest, TheProcedureDrawsInsideTheFrameAndAClickChangesIt) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string program = ProgramWithLibrary();
    ASSERT_FALSE(program.empty());
    const std::string stack = (dir_ / "XDRAW.STA").string();
    real_stack::StackMaker maker;
    maker.Make(stack, [&](Card* card) {
        // The classes exist only with a drawing library loaded.
        ASSERT_EQ(CreateExtensionRegistry(), 0);
        ASSERT_EQ(LoadXDrawLibrary(EXT_TEST_XDRAW_FILL), kExtensionOk);
        ASSERT_EQ(InitExtensions(), 0);
        ASSERT_NE(RegisterExtensionDrawClasses(), nullptr);
        ObjectHandle part =
            maker.Part(card, XDrawClass, "Gauge", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth}, kXDrawRectangle);
        ASSERT_NE(part, nullptr);
        Send<XDrawNameSetMethod>(part, kSelSetXDrawProcName, test_support::Counted("FillInset").bytes);
        Send<intptr_t(uint8_t)>(part, kSelSetNoEvents, uint8_t(0));
        Send<intptr_t(uint8_t)>(part, kSelSetAutoHilite, uint8_t(1));
        real_stack::SetScriptText(part, "on mouseup\rset the displayfunction of me to \"Cross\"\rend mouseup\r");
        FreeExtensions();
    });
    ASSERT_FALSE(HasFatalFailure());
    StartProgram(program.c_str(), stack);
    Xwd xwd;
    int fx = -1, fy = -1;
    ASSERT_TRUE(ShotUntil(&xwd, [&](const Xwd& shot) { return FindFilled(shot, &fx, &fy); }))
        << "the procedure's drawing is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    // Pressed and held: autohilite inverts the whole part.
    ASSERT_TRUE(Tool("mousemove " + std::to_string(fx + kWidth / 4) + " " + std::to_string(fy + kHeight / 2) +
                     " sleep 0.2 mousedown 1"));
    const bool inverted = ShotUntil(
        &xwd, [&](const Xwd& shot) { return shot.at(fx, fy) == kWhite && shot.at(fx + 30, fy + 25) == kWhite; }, 25);
    EXPECT_TRUE(inverted) << "the held part does not show hilited";
    ASSERT_TRUE(Tool("mouseup 1"));
    // Released: the handler names the other procedure, which draws a line
    // corner to corner instead of the fill.
    const bool crossed = ShotUntil(
        &xwd,
        [&](const Xwd& shot) {
            if (shot.at(fx, fy) != 0 || shot.at(fx + 30, fy + 25) != kWhite) return false;
            for (int i = 55; i <= 65; ++i)
                if (shot.at(fx + i, fy + 25) == 0) return true;   // the line through the middle
            return false;
        },
        50);
    EXPECT_TRUE(crossed) << "the other procedure's drawing is not on the screen: "
                         << xvfb_test::ReadFile(dir_ / "out.txt");
}

}  // namespace
