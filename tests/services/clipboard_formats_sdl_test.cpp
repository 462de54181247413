// The clipboard formats on the SDL backend under a virtual X server: text
// the program puts is read by another X client (xclip), and text that client
// puts comes back to the program in its own character set. Skips when Xvfb,
// xwd or xclip is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/xvfb_fixture.h"

namespace {

using namespace xvfb_test;

class ClipboardSdlTest : public XvfbFixture {
protected:
    ClipboardSdlTest() : XvfbFixture("clipboard_sdl") {}
};

TEST_F(ClipboardSdlTest, TextCrossesToAndFromAnotherXClient) {
    if (!HasTool("xclip")) GTEST_SKIP() << "xclip is not installed; the clipboard exchange needs it";
    const fs::path out = dir_ / "peer.txt";
    const std::string env = "DISPLAY=" + Display() + " LUMBRA_BACKEND=sdl SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ";
    ASSERT_EQ(std::system((env + LUMBRA_CLIPBOARD_PEER + std::string(" 30 >") + out.string() + " 2>&1 & echo $! >" +
                           (dir_ / "demo.pid").string())
                              .c_str()),
              0);
    ASSERT_TRUE(WaitForText(out, "put\n")) << ReadFile(out);

    // The program's text as another client pastes it: UTF-8 with line feeds.
    const fs::path pasted = dir_ / "pasted.txt";
    const std::string read = "DISPLAY=" + Display() + " timeout 20 xclip -o -selection clipboard >" + pasted.string();
    ASSERT_EQ(std::system(read.c_str()), 0);
    EXPECT_EQ(ReadFile(pasted), "Lumbra caf\xc3\xa9\nline 2");

    // Another client copies; the program reads its own characters and line ends.
    const std::string write = "printf 'from xclip \\303\\251\\nend' | DISPLAY=" + Display() +
                              " timeout 25 xclip -selection clipboard -i -loops 3 >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(write.c_str()), 0);
    EXPECT_TRUE(WaitForText(out, "got from xclip \\x8e\\x0dend")) << ReadFile(out);
}

}  // namespace
