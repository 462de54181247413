// A dialog on the SDL backend under a virtual X server answers a real
// click on its OK button (XTest through xdotool). The X server's screenshot
// (xwd) finds where the layer's screen lies on the X screen. Skips when
// Xvfb, xwd or xdotool is missing.
#include <gtest/gtest.h>
#include "platform/xvfb_fixture.h"
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace xvfb_test;

class UiSdlTest : public XvfbFixture {
protected:
    UiSdlTest() : XvfbFixture("ui_sdl") {}
};

TEST_F(UiSdlTest, ADialogAnswersAClickOnItsOkButton) {
    if (!HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed; the click cannot be made";
    fs::path out = dir_ / "demo.txt";
    ClickReportedButton(LUMBRA_UI_DEMO, out);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForText(out, "answer 1")) << ReadFile(out);
}

}  // namespace
