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

namespace {

struct ProgramRun {
    int status;
    std::string output;
};

ProgramRun RunProgram(const std::string& arguments) {
    const std::filesystem::path output =
        std::filesystem::path(::testing::TempDir()) /
        (std::string("lumbra_output_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    const std::string command =
        std::string("\"") + LUMBRA_PROGRAM + "\" " + arguments + " >\"" + output.string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    ProgramRun run{status, ReadFile(output)};
    std::filesystem::remove(output);
    return run;
}

}  // namespace

TEST(ProgramStartup, HelpPrintsTheUsageAndExitsWithZero) {
    const ProgramRun run = RunProgram("--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("usage: lumbra"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-R"), std::string::npos) << run.output;
}

TEST(ProgramStartup, ReadOnlySwitchAndOtherSwitchesStartNormally) {
    const ProgramRun run = RunProgram("-R /x -q");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
}

TEST(ProgramStartup, TooManyItemsAreRefusedWithAMessage) {
    std::string items;
    for (int i = 0; i < 17; ++i) items += " s" + std::to_string(i);
    const ProgramRun run = RunProgram(items);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("at most 16"), std::string::npos) << run.output;
}

TEST(ProgramStartup, TooLongALineIsRefusedWithAMessage) {
    const ProgramRun run = RunProgram(std::string(300, 'a'));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("at most 255"), std::string::npos) << run.output;
}
