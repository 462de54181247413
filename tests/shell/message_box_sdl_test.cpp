// Under Xvfb with the SDL backend: "put 6*7" and Return typed into the
// message box leave 42 in its edit line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/xvfb_fixture.h"

namespace {

using namespace xvfb_test;

class MessageBoxSdlTest : public XvfbFixture {
protected:
    MessageBoxSdlTest() : XvfbFixture("message_box_sdl") {}
};

TEST_F(MessageBoxSdlTest, TypedLineShowsItsResult) {
    fs::path out = dir_ / "demo.txt";
    std::string cmd = "DISPLAY=" + Display() + " LUMBRA_BACKEND=sdl SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
                      LUMBRA_MESSAGE_BOX_DEMO + " >" + out.string() + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadFile(out);
    const std::string text = ReadFile(out);
    EXPECT_NE(text.find("visible 1"), std::string::npos) << text;
    EXPECT_NE(text.find("text 42\n"), std::string::npos) << text;
}

}  // namespace
