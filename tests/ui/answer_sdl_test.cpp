// answer "Hello" with "OK" on the SDL backend under a virtual X server: the
// dialog shows and a real click on its OK button (XTest through xdotool)
// ends it. Skips when Xvfb, xwd or xdotool is missing.
#include <gtest/gtest.h>

#include "platform/xvfb_fixture.h"

namespace {

using namespace xvfb_test;

class AnswerSdlTest : public XvfbFixture {
protected:
    AnswerSdlTest() : XvfbFixture("answer_sdl") {}
};

TEST_F(AnswerSdlTest, AClickOnOkEndsTheAnswerDialog) {
    if (!HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed; the click cannot be made";
    fs::path out = dir_ / "demo.txt";
    ClickReportedButton(LUMBRA_ANSWER_DEMO, out);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForText(out, "answer 1 modal 0")) << ReadFile(out);
}

}  // namespace
