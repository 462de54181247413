// The icon list on the SDL backend under a virtual X server: a real click
// on the control (XTest through xdotool) selects the icon under it and
// tells the parent. Skips when Xvfb, xwd or xdotool is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/xvfb_fixture.h"

namespace {

using namespace xvfb_test;

class IconListSdlTest : public XvfbFixture {
protected:
    IconListSdlTest() : XvfbFixture("icon_list_sdl") {}
};

TEST_F(IconListSdlTest, AClickSelectsTheIconUnderTheMouse) {
    if (!HasTool("xdotool")) GTEST_SKIP() << "xdotool is not installed; the click cannot be made";
    fs::path out = dir_ / "demo.txt";
    ClickReportedButton(LUMBRA_ICON_LIST_DEMO, out);
    if (HasFatalFailure()) return;
    // A click (code 1) on one of the six cells of its 3 x 2 grid, and the
    // icon library's icon at that place is the selection.
    ASSERT_TRUE(WaitForText(out, "clicked ")) << ReadFile(out);
    int index = -1, code = -1;
    unsigned icon = 0;
    const std::string text = ReadFile(out);
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("clicked "), "clicked %d code %d icon %u", &index, &code, &icon), 3)
        << text;
    EXPECT_GE(index, 0);
    EXPECT_LT(index, 6);
    EXPECT_EQ(code, 1);
    EXPECT_GT(icon, 0u);
}

}  // namespace
