// The command line: items kept whole, the read-only switch, and lines that
// are too long or too many refused rather than cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/startup_command_line.h"

namespace {

// Passes lists of items to SaveCommandLine as a program would receive them, with the program name
// in front, and checks what is kept. A saved line is then read back by item number, as raw text,
// as a name or as combined switches. Each save replaces the line before it, so the reads belong to
// the latest save. Refused lines, help and version come back as an outcome with a message.
CommandLineCheck Save(std::vector<std::string> items) {
    std::vector<const char*> argv{"lumbra"};
    for (const std::string& item : items) argv.push_back(item.c_str());
    return SaveCommandLine(int(argv.size()), argv.data());
}

// The counted result has its length in byte 0, so 256 bytes hold the longest item of 255
// characters.
std::string Arg(int n) {
    unsigned char counted[256];
    GetCommandLineArg(n, counted);
    return std::string(reinterpret_cast<char*>(counted + 1), counted[0]);
}

// Differs from Arg for switches, which give an empty name although they keep their item number.
std::string Name(int n) {
    unsigned char counted[256];
    GetCommandLineName(n, counted);
    return std::string(reinterpret_cast<char*>(counted + 1), counted[0]);
}

TEST(CommandLine, ItemsNamesAndSwitches) {
    ASSERT_EQ(Save({"-R", "/home/me/My Stacks/Home", "x.stk"}).outcome, CommandLineOutcome::kRun);
    // The program name is not counted; items are numbered from 1. Item 0, numbers past the last
    // item and 17, past the limit of 16, give an empty text.
    EXPECT_EQ(CountCommandLineArgs(), 3);
    EXPECT_EQ(Arg(1), "-R");
    EXPECT_EQ(Arg(2), "/home/me/My Stacks/Home");
    EXPECT_EQ(Name(1), "");
    EXPECT_EQ(Name(2), "/home/me/My Stacks/Home");
    EXPECT_EQ(Name(3), "x.stk");
    EXPECT_EQ(Arg(0), "");
    EXPECT_EQ(Arg(4), "");
    EXPECT_EQ(Arg(17), "");
    EXPECT_EQ(GetCommandLineSwitches(), kSwitchReadOnly);
}

// "/Reports/Home.stk" begins like the switch "/R", but its second "/" makes it a path.
TEST(CommandLine, PathsFromTheRootAreNamesNotSwitches) {
    ASSERT_EQ(Save({"/Reports/Home.stk", "/R", "/tmp"}).outcome, CommandLineOutcome::kRun);
    EXPECT_EQ(Name(1), "/Reports/Home.stk");
    EXPECT_EQ(Name(2), "");
    // An existing file or folder is a name even without a second "/".
    EXPECT_EQ(Name(3), "/tmp");
    // Saved again without "/R", because that item would set the read-only switch and hide a wrong
    // reading of the path.
    ASSERT_EQ(Save({"/Reports/Home.stk"}).outcome, CommandLineOutcome::kRun);
    EXPECT_EQ(GetCommandLineSwitches(), 0u);
}

// The letter right after a single "-" or "/" decides, in either case, and what follows it is
// ignored, as in "/Rx". In "--R" the second minus stands in the letter's place, and "Royal.stk"
// has no leading sign.
TEST(CommandLine, ReadOnlySwitchForms) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"-r", kSwitchReadOnly}, {"/R", kSwitchReadOnly}, {"/Rx", kSwitchReadOnly}, {"-R", kSwitchReadOnly},
        {"-x", 0},               {"Royal.stk", 0},        {"/x", 0},                {"--R", 0},
    };
    for (const auto& [item, expected] : cases) {
        ASSERT_EQ(Save({item}).outcome, CommandLineOutcome::kRun) << item;
        EXPECT_EQ(GetCommandLineSwitches(), expected) << item;
    }
}

TEST(CommandLine, NoItems) {
    ASSERT_EQ(Save({}).outcome, CommandLineOutcome::kRun);
    EXPECT_EQ(CountCommandLineArgs(), 0);
    EXPECT_EQ(GetCommandLineSwitches(), 0u);
    EXPECT_EQ(Arg(1), "");
}

// Sixteen one-letter items with their 15 spaces make only 31 characters, so that line tests the
// number of items; the long ones test the 255 characters.
TEST(CommandLine, AtTheLimitsIsKept) {
    std::vector<std::string> sixteen(16, "s");
    EXPECT_EQ(Save(sixteen).outcome, CommandLineOutcome::kRun);
    EXPECT_EQ(CountCommandLineArgs(), 16);
    EXPECT_EQ(Arg(16), "s");
    EXPECT_EQ(Save({std::string(255, 'a')}).outcome, CommandLineOutcome::kRun);
    EXPECT_EQ(Arg(1).size(), 255u);
    // Two items and the space between them make 255.
    EXPECT_EQ(Save({std::string(127, 'a'), std::string(127, 'b')}).outcome, CommandLineOutcome::kRun);
}

// Each limit is passed by the smallest step: one item of 256, two items with their space making
// 128 + 1 + 127 = 256, and 17 items of only 33 characters together. The longer cases check that
// the message gives the actual number.
TEST(CommandLine, TooLongOrTooManyIsRefusedWithAMessage) {
    struct Case {
        std::vector<std::string> items;
        const char* says;
    };
    const Case cases[] = {
        {{std::string(256, 'a')}, "at most 255"},
        {{std::string(128, 'a'), std::string(127, 'b')}, "at most 255"},
        {{std::string(300, 'a')}, "300 characters"},
        {std::vector<std::string>(17, "s"), "at most 16"},
        {std::vector<std::string>(20, "s"), "20 items"},
    };
    for (const Case& c : cases) {
        const CommandLineCheck check = Save(c.items);
        EXPECT_EQ(check.outcome, CommandLineOutcome::kRefused) << c.says;
        EXPECT_NE(check.message.find(c.says), std::string::npos) << check.message;
        EXPECT_NE(check.message.find("nothing was opened"), std::string::npos) << check.message;
        // Nothing of a refused line is kept.
        EXPECT_EQ(CountCommandLineArgs(), 0);
    }
}

// The request is found in any position: here it follows a stack name, and the outcome is still
// help and not a run.
TEST(CommandLine, HelpGivesTheUsage) {
    const CommandLineCheck check = Save({"x.stk", "--help"});
    EXPECT_EQ(check.outcome, CommandLineOutcome::kHelp);
    EXPECT_EQ(check.message, ProgramUsage());
    EXPECT_NE(check.message.find("usage: lumbra"), std::string::npos);
}

// The version request likewise wins over the stack name that follows it.
TEST(CommandLine, VersionGivesTheProductAndItsVersionLine) {
    const CommandLineCheck check = Save({"--version", "x.stk"});
    EXPECT_EQ(check.outcome, CommandLineOutcome::kVersion);
    EXPECT_EQ(check.message, "Lumbra Version 3.06.5\n");
    EXPECT_EQ(check.message, ProgramVersion());
}

}  // namespace
