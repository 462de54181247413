// The demo stack the build makes from demo/demo_stack.script: every card
// drawn as its golden image (the README shows the first), what it holds
// read back through the whole program, and the builder's refusals: a
// script error fails the build and leaves no stack behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/gfx/surface.h"
#include "support/temp_folder.h"

namespace {

// The golden images, the command line and the script all number cards from 1, so the loop below
// runs from 1 to 5. The expected output of the second test repeats this count and asks for card 5
// by number; both change together with the number of cards.
constexpr int kDemoCards = 5;

// Runs a command line; its exit status, standard output and error in `out`.
int RunCommand(const std::string& command, std::string* out = nullptr) {
    // std::system gives back only a status, so the output passes through a file; a new folder for
    // each call keeps one command's log apart from another's.
    TempFolder scratch;
    const std::string log = scratch.path() + "/out.txt";
    // The redirection to the file comes before 2>&1, which sends errors into the same file; the
    // other way round they would miss it. The variable in front applies to this command alone and
    // turns off leak reports, which would otherwise change its exit status and output.
    const int status = std::system(("ASAN_OPTIONS=detect_leaks=0 " + command + " >\"" + log + "\" 2>&1").c_str());
    if (out != nullptr) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        *out = text.str();
    }
    // If the shell could not be started or ended by a signal, the result is -1, which no test here
    // expects as a status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps a path with spaces as one word of the shell. Nothing inside is escaped, so the path must
// hold no double quote, dollar sign, backquote or backslash.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

TEST(DemoStackTest, EveryCardMatchesItsGoldenImage) {
    ASSERT_TRUE(std::filesystem::exists(DEMO_STACK)) << DEMO_STACK;
    TempFolder scratch;
    for (int card = 1; card <= kDemoCards; ++card) {
        SCOPED_TRACE("card " + std::to_string(card));
        const std::string out = scratch.path() + "/card" + std::to_string(card) + ".png";
        // A failed render ends the test here, before the picture it should have written is read or
        // copied over a golden image.
        ASSERT_EQ(RunCommand(Quoted(CARD_RENDER) + " --stack " + Quoted(DEMO_STACK) + " --card " + std::to_string(card) +
                      " " + Quoted(out)),
                  0);
        const std::string golden =
            std::string(LUMBRA_SOURCE_DIR) + "/tests/data/demo/card" + std::to_string(card) + ".png";
        // Only the presence of the variable counts, so an empty value turns this on too. The
        // golden image is replaced and the comparison skipped, so such a run checks no pixels.
        if (std::getenv("LUMBRA_UPDATE_GOLDEN") != nullptr) {
            std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
            continue;
        }
        auto actual = gfx::ReadPng(out);
        auto expected = gfx::ReadPng(golden);
        ASSERT_NE(actual, nullptr);
        ASSERT_NE(expected, nullptr) << "missing " << golden;
        // The loop below takes its bounds from the golden image and reads both pictures with them,
        // so the sizes must agree first.
        ASSERT_EQ(actual->width(), expected->width());
        ASSERT_EQ(actual->height(), expected->height());
        int differing = 0;
        // The top byte of a pixel is left out of the comparison. The count goes up only on a
        // mismatch, and the first five are reported: seven wrong pixels give five messages here,
        // then one with the total 7 below.
        for (int y = 0; y < expected->height(); ++y)
            for (int x = 0; x < expected->width(); ++x)
                if ((actual->pixel(x, y) & 0xffffff) != (expected->pixel(x, y) & 0xffffff) && ++differing <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << actual->pixel(x, y)
                                  << ", golden " << expected->pixel(x, y);
        EXPECT_EQ(differing, 0) << "the card as drawn now: " << out
                                << " (LUMBRA_UPDATE_GOLDEN=1 makes it the golden image)";
        // Kept outside the scratch folder, under a fixed name for each card, so that a later
        // failing run replaces the picture.
        if (differing != 0) std::filesystem::copy_file(out, std::filesystem::temp_directory_path() /
                                                                ("demo-card" + std::to_string(card) + ".png"),
                                                       std::filesystem::copy_options::overwrite_existing);
    }
}

// What the stack holds, asked through the whole program of a copy (the
// driver saves the stack it ran on).
TEST(DemoStackTest, HoldsItsCardsBackgroundsMenuAndScripts) {
    TempFolder scratch;
    const std::string copy = scratch.path() + "/Demo.sta";
    std::filesystem::copy_file(DEMO_STACK, copy);
    const std::string lines = scratch.Make(
        "lines.txt",
        "put the number of cards\n"
        "put the number of backgrounds\n"
        "put the short name of card 1 & \",\" & the short name of card 5\n"
        "put the short name of bkgnd 2\n"
        "put bkgnd field \"Title\"\n"
        "put factorial(12)\n"
        "put the style of button \"Small\" of card \"Buttons\" & \",\" & the hilite of button \"Small\" of card "
        "\"Buttons\"\n"
        "put the textstyle of word 5 of line 1 of field \"About\"\n");
    std::string out;
    ASSERT_EQ(RunCommand(Quoted(SCRIPT_DRIVER) + " --program --stack " + Quoted(copy) + " " + Quoted(lines), &out), 0) << out;
    // One line for each put, in the order asked. 12! is 479001600, the largest factorial that fits
    // a signed 32-bit integer.
    EXPECT_EQ(out,
              "5\n"
              "2\n"
              "Welcome,Paint\n"
              "Studio\n"
              "Welcome to Lumbra\n"
              "479001600\n"
              "radioButton,true\n"
              "bold\n");
}

// The Demo menu is stored with the stack and marked to insert itself: it
// joins the program's menu bar while the stack is open, its items run
// their messages, and it leaves the bar when another stack takes the
// window (the demo stack closes) and comes back when the demo opens again.
TEST(DemoStackTest, ItsMenuJoinsTheBarWhileTheStackIsOpen) {
    TempFolder scratch;
    const std::string copy = scratch.path() + "/Demo.sta";
    std::filesystem::copy_file(DEMO_STACK, copy);
    // Only a path at this point: the create stack line of the script makes the file.
    const std::string other = scratch.path() + "/Other.sta";
    const std::string lines = scratch.Make(
        "lines.txt",
        "put the menus\n"
        "put the number of menus of this stack & \",\" & the autoinsert of menu \"Demo\" of this stack\n"
        "put the number of menuitems of menu \"Demo\" of this stack & \",\" & the short name of menuitem 6 of menu "
        "\"Demo\" of this stack\n"
        "domenu \"Fields\"\n"
        "put the short name of this card\n"
        "create stack \"" + other + "\"\n"
        "put the short name of this stack\n"
        "put the menus\n"
        "go stack \"" + copy + "\"\n"
        "put the short name of this stack\n"
        "put the menus\n");
    std::string out;
    ASSERT_EQ(RunCommand(Quoted(SCRIPT_DRIVER) + " --program --stack " + Quoted(copy) + " " + Quoted(lines), &out), 0) << out;
    // The menus come separated by carriage returns. The three empty lines stand for the commands
    // that are not a put: domenu, create stack and go stack each give one.
    EXPECT_EQ(out,
              "File\rEdit\rNavigation\rObject\rText\rGraphic\rWindow\rHelp\rDemo\n"
              "1,true\n"
              "6,About this stack\n"
              "\n"
              "Fields\n"
              "\n"
              "Other.sta\n"
              "File\rEdit\rNavigation\rObject\rText\rGraphic\rWindow\rHelp\n"
              "\n"
              "Demo.sta\n"
              "File\rEdit\rNavigation\rObject\rText\rGraphic\rWindow\rHelp\rDemo\n");
}

TEST(DemoStackTest, AScriptErrorFailsTheBuildAndLeavesNoStack) {
    TempFolder scratch;
    // A file already stands at the stack's path, so its absence at the end shows that the failed
    // build removed it, not merely that it wrote nothing.
    const std::string stack = scratch.Make("Broken.sta", "an earlier build's stack");
    const std::string script = scratch.Make("broken.script",
                                            "-- a handler that cannot run\n"
                                            "on buildStack\n"
                                            "  create button with name \"Fine\"\n"
                                            "  put 1 into\n"
                                            "end buildStack\n");
    std::string out;
    EXPECT_EQ(RunCommand(Quoted(BUILD_STACK) + " " + Quoted(stack) + " " + Quoted(script), &out), 1);
    EXPECT_NE(out.find("error 94: container expected"), std::string::npos) << out;
    EXPECT_NE(out.find("(line 4 of "), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(stack));
}

TEST(DemoStackTest, TheBuilderRefusesWhatItCannotUse) {
    TempFolder scratch;
    // `what` names the case in a failure message; `says` need only occur somewhere in the joined
    // output and errors.
    struct Case {
        const char* what;
        std::string arguments;
        int status;
        const char* says;
    };
    // Status 2 goes with a wrong command line, status 1 with arguments that are well formed but
    // cannot be used.
    const Case cases[] = {
        {"no arguments", "", 2, "usage: build_stack"},
        {"a missing script", Quoted(scratch.path() + "/A.sta") + " " + Quoted(scratch.path() + "/none.script"), 1,
         "cannot read"},
        {"no buildStack handler", Quoted(scratch.path() + "/B.sta") + " " + Quoted(scratch.Make("empty.script", "-- nothing\n")),
         1, "failed: error"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(RunCommand(Quoted(BUILD_STACK) + " " + c.arguments, &out), c.status) << c.what;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.what << ": " << out;
    }
    // The last case is the one whose script can be read, so the builder gets furthest there; it
    // must still leave no stack.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() + "/B.sta"));
}

}  // namespace
