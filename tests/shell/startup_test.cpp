// Runs the built program as a user would and checks that it starts and
// shuts down cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(ProgramStartup, StartsAndShutsDownWithExitCodeZeroAndNoMessages) {
    ASSERT_TRUE(std::filesystem::exists(LUMBRA_PROGRAM)) << LUMBRA_PROGRAM;
    const std::filesystem::path output =
        std::filesystem::path(::testing::TempDir()) / "lumbra_startup_output.txt";
    const std::string command =
        std::string("\"") + LUMBRA_PROGRAM + "\" >\"" + output.string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    const std::string messages = ReadFile(output);
    std::filesystem::remove(output);
    // std::system answers the wait status; 0 only for a normal exit with code 0.
    EXPECT_EQ(status, 0);
    // A refused class registration would show its message on standard error.
    EXPECT_EQ(messages, "");
}
