// The Printing dialog on the SDL backend under a virtual X server: a real
// click on its Cancel (XTest through xdotool) while a page is printed stops
// the job; the page printed before is in the PDF. Skips when Xvfb, xwd or
// xdotool is missing.
#include <gtest/gtest.h>

#include "platform/xvfb_fixture.h"
#include "support/pdf_reader.h"

namespace {

using namespace xvfb_test;

class PrintSdlTest : public XvfbFixture {
protected:
    PrintSdlTest() : XvfbFixture("print_sdl") {}
};

TEST_F(PrintSdlTest, AClickOnCancelStopsTheJobAndTheFinishedPageIsPrinted) {
    if (!HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed; the click cannot be made";
    fs::path out = dir_ / "demo.txt";
    ClickReportedButton((std::string(LUMBRA_PRINT_DEMO) + " " + dir_.string()).c_str(), out);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForText(out, "cancelled 1 abort 128 dialog 0")) << ReadFile(out);
    const std::string pdf = (dir_ / "demo.pdf").string();
    ASSERT_TRUE(fs::exists(pdf));
    if (!pdf_reader::Have("pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed: the PDF is not read back";
    EXPECT_EQ(pdf_reader::Pages(pdf), 1);
}

}  // namespace
