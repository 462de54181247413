// Under Xvfb with the SDL backend, through the real program: Ctrl+P over a
// card opens the print dialog, Return takes its choice (this card) and the
// page comes out on the PDF printer; Escape cancels it and nothing is
// printed. The PDF printer writes to lumbra.pdf in the home folder, which is
// the test's folder here.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "parts/button.h"
#include "platform/xvfb_fixture.h"
#include "support/pdf_reader.h"
#include "support/stack_maker.h"

namespace {

using xvfb_test::Xwd;

constexpr int kLeft = 40, kTop = 40, kWidth = 120, kHeight = 50;

class PrintDialogSdlTest : public xvfb_test::XvfbFixture {
protected:
    PrintDialogSdlTest() : XvfbFixture("print_dialog_sdl") {}
    bool WaitForFile(const std::filesystem::path& path, int tries) {
        for (int i = 0; i < tries; ++i) {
            std::error_code ec;
            if (std::filesystem::exists(path) && std::filesystem::file_size(path, ec) > 0 && !ec) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }
};

TEST_F(PrintDialogSdlTest, CtrlPOpensThePrintDialogAndReturnPrintsThisCard) {
    if (!xvfb_test::HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const std::string stack = (dir_ / "PRINT.STA").string();
    real_stack::StackMaker maker;
    maker.Make(stack, [&](Card* card) {
        ObjectHandle second = maker.NextCard(card);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(maker.NextCard(second), nullptr);
        ASSERT_NE(maker.Button(card, "b", PortRect{kTop, kLeft, kTop + kHeight, kLeft + kWidth}, kButtonGray, ""),
                  nullptr);
    });
    StartProgram(("HOME=" + dir_.string() + " " + LUMBRA_PROGRAM).c_str(), stack);
    Xwd xwd;
    int fx = -1, fy = -1;
    ASSERT_TRUE(ShotUntil(&xwd, [&](const Xwd& shot) { return xvfb_test::FindOutline(shot, kWidth, kHeight, &fx, &fy); }))
        << "the card is not on the screen: " << xvfb_test::ReadFile(dir_ / "out.txt");
    // A click on the card away from the button gives the window the keys.
    ASSERT_TRUE(Tool("mousemove " + std::to_string(fx + kWidth + 100) + " " + std::to_string(fy + kHeight + 100) +
                     " sleep 0.2 click 1 sleep 0.3"));
    const std::filesystem::path pdf = dir_ / "lumbra.pdf";
    // Escape leaves the dialog without printing.
    ASSERT_TRUE(Tool("key ctrl+p sleep 1.5 key Escape sleep 1"));
    EXPECT_FALSE(std::filesystem::exists(pdf)) << xvfb_test::ReadFile(dir_ / "out.txt");
    ASSERT_TRUE(Running()) << xvfb_test::ReadFile(dir_ / "out.txt");
    ASSERT_TRUE(Tool("key ctrl+p sleep 1.5 key Return"));
    ASSERT_TRUE(WaitForFile(pdf, 100)) << "nothing was printed: " << xvfb_test::ReadFile(dir_ / "out.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (pdf_reader::Have("pdfinfo")) {
        EXPECT_EQ(pdf_reader::Pages(pdf.string()), 1);
    }
    ASSERT_TRUE(Tool("key ctrl+q"));
    for (int i = 0; i < 100 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace
