// Help calls: the log, the in-memory record and the viewer, which the tests
// replace by a recorder so that no viewer starts.
#include "platform/sys/help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sys/config_folder.h"
#include "platform/sys/sys_constants.h"
#include "support/temp_folder.h"

namespace {

// Sends the log to a temporary folder and replaces the viewer by a recorder. viewerStarts is the
// recorder's answer, so a test can play a viewer that fails to start.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::SetConfigurationFolder(temp.MakeFolder("config"));
        win::ClearHelpRequests();
        win::SetHelpViewerLauncher([this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return viewerStarts;
        });
    }
    void TearDown() override {
        // The recorder holds a pointer to this fixture, so it has to be removed before the fixture
        // goes.
        win::SetHelpViewerLauncher({});
        win::SetHelpViewerProgram("");
        win::SetConfigurationFolder("");
    }
    TempFolder temp;
    std::vector<std::vector<std::string>> launched;
    bool viewerStarts = true;
};

TEST_F(HelpTest, RequestsAreLoggedAndRecorded) {
    std::string missing = temp.path() + "/absent.hlp";
    EXPECT_TRUE(win::WinHelp(nullptr, missing.c_str(), win::HELP_CONTEXT, 42));
    // For HELP_KEY the data is a pointer to the keyword. The record keeps the text and sets data
    // to 0, and the log writes the accented letter in UTF-8.
    EXPECT_TRUE(win::WinHelp(nullptr, missing.c_str(), win::HELP_KEY, reinterpret_cast<uintptr_t>("Caf\x8e")));
    // HELP_INDEX takes no data, so the 99 must show up neither in the record nor in the log.
    EXPECT_TRUE(win::WinHelp(nullptr, missing.c_str(), win::HELP_INDEX, 99));
    EXPECT_TRUE(win::WinHelp(nullptr, missing.c_str(), win::HELP_QUIT, 0));
    const auto& r = win::GetHelpRequests();
    ASSERT_EQ(r.size(), 4u);
    struct Expected {
        unsigned command;
        uintptr_t data;
        const char* keyword;
    } expected[] = {{win::HELP_CONTEXT, 42, ""}, {win::HELP_KEY, 0, "Caf\x8e"}, {win::HELP_INDEX, 0, ""},
                    {win::HELP_QUIT, 0, ""}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i].file, missing);
        EXPECT_EQ(r[i].command, expected[i].command);
        EXPECT_EQ(r[i].data, expected[i].data);
        EXPECT_EQ(r[i].keyword, expected[i].keyword);
        EXPECT_EQ(r[i].viewedPath, "");
    }
    EXPECT_TRUE(launched.empty());   // no file, no viewer
    EXPECT_EQ(temp.Read("config/lumbra-help.log"),
              "HELP_CONTEXT " + missing + " 42\nHELP_KEY " + missing + " Caf\xc3\xa9\nHELP_INDEX " + missing +
                  "\nHELP_QUIT " + missing + "\n");
}

TEST_F(HelpTest, AnExistingFileGoesToTheViewerAsOneArgument) {
    // The space and the semicolon would split this name in a shell; it must arrive as one element
    // of the argument list.
    std::string file = temp.Make("docs/my help; rm -rf x.hlp", "help");
    win::SetHelpViewerProgram("/opt/viewer");
    EXPECT_TRUE(win::WinHelp(nullptr, file.c_str(), win::HELP_INDEX, 0));
    EXPECT_TRUE(win::WinHelp(nullptr, file.c_str(), win::HELP_QUIT, 0));   // the viewer is not told to quit
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"/opt/viewer", file}));
    EXPECT_EQ(win::GetHelpRequests()[0].viewedPath, file);
    EXPECT_EQ(win::GetHelpRequests()[1].viewedPath, "");

    viewerStarts = false;
    // A viewer that does not start makes the call fail, but the request is still recorded, with an
    // empty viewedPath.
    EXPECT_FALSE(win::WinHelp(nullptr, file.c_str(), win::HELP_CONTEXT, 5));
    EXPECT_EQ(win::GetHelpRequests().size(), 3u);
    EXPECT_EQ(win::GetHelpRequests()[2].viewedPath, "");
}

TEST_F(HelpTest, AFileNameBeginningWithADashIsNoOptionOfTheViewer) {
    temp.Make("-h/guide.hlp", "help");
    std::string before = std::filesystem::current_path().string();
    std::filesystem::current_path(temp.path());
    win::BOOL shown = win::WinHelp(nullptr, "-h\\guide.hlp", win::HELP_INDEX, 0);
    // Restored before the first assertion, since a failed ASSERT leaves the test and later tests
    // would run in the wrong folder.
    std::filesystem::current_path(before);
    EXPECT_TRUE(shown);
    ASSERT_EQ(launched.size(), 1u);
    // The backslash has become a slash, and "./" keeps the viewer from reading "-h" as an option.
    // No program was set, so the default xdg-open is used.
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "./-h/guide.hlp"}));
}

// Refused are a missing or empty file name, an unknown command, and HELP_KEY without a keyword.
TEST_F(HelpTest, BadRequestsAreRefusedAndNotRecorded) {
    EXPECT_FALSE(win::WinHelp(nullptr, nullptr, win::HELP_INDEX, 0));
    EXPECT_FALSE(win::WinHelp(nullptr, "", win::HELP_INDEX, 0));
    EXPECT_FALSE(win::WinHelp(nullptr, "lumbra.hlp", 0x7777, 0));
    EXPECT_FALSE(win::WinHelp(nullptr, "lumbra.hlp", win::HELP_KEY, 0));
    EXPECT_TRUE(win::GetHelpRequests().empty());
    EXPECT_TRUE(launched.empty());
}

TEST_F(HelpTest, BareNamesLieBesideTheProgram) {
    // A name without a folder is looked for in the program's folder, whether or not the file
    // exists; an empty name stays empty.
    EXPECT_EQ(win::HelpFilePath("no-such-help-file.hlp"), win::GetProgramFolder() + "/no-such-help-file.hlp");
    EXPECT_EQ(win::HelpFilePath(""), "");
}

}  // namespace
