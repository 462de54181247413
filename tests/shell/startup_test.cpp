// Runs the built program as a user would and checks that it starts and
// shuts down cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_folder.h"

namespace {

struct ProgramRun {
    int status;
    std::string output;
};

// Each run writes its output into a folder of its own, so checkouts running
// their tests at the same time never share a file.
// `environment`: assignments the program runs with (an env(1) argument list).
ProgramRun RunProgram(const std::string& arguments, const std::string& environment = "") {
    TempFolder folder;
    EXPECT_FALSE(folder.path().empty());
    const std::string output = folder.Make("output.txt");
    const std::string command = (environment.empty() ? std::string() : "env " + environment + " ") + "\"" +
                                LUMBRA_PROGRAM + "\" " + arguments + " >\"" + output + "\" 2>&1";
    const int status = std::system(command.c_str());
    return ProgramRun{status, folder.Read("output.txt")};
}

}  // namespace

TEST(ProgramStartup, StartsAndShutsDownWithExitCodeZeroAndNoMessages) {
    const ProgramRun run = RunProgram("");
    // std::system answers the wait status; 0 only for a normal exit with code 0.
    EXPECT_EQ(run.status, 0);
    // A refused class registration would show its message on standard error.
    EXPECT_EQ(run.output, "");
}

// A display asked for that does not open is said on the terminal (a program
// that silently shows nothing looks hung), and the program still runs; also
// when the display library would settle on a driver that shows nothing. The
// display library keeps a message-bus allocation of its own, so leaks are
// not looked for here, as in the display tests.
TEST(ProgramStartup, ADisplayThatDoesNotOpenIsSaidAndTheProgramRunsWithoutAWindow) {
    const char* const environments[] = {
        "LUMBRA_BACKEND=sdl SDL_VIDEODRIVER=x11 DISPLAY=:lumbra-no-such-display",
        "LUMBRA_BACKEND=sdl DISPLAY=:lumbra-no-such-display",
    };
    for (const char* environment : environments) {
        SCOPED_TRACE(environment);
        const ProgramRun run =
            RunProgram("", std::string("-u SDL_VIDEODRIVER -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 ") + environment);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("lumbra: the display did not open: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("; running without a window\n"), std::string::npos) << run.output;
    }
}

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
