// Help requests: each goes to the help service with its command, files are
// remembered once, and each is told to quit once at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sys/help.h"
#include "platform/sys/sys_constants.h"
#include "script/help_files.h"

namespace {

// Starts each test with no remembered files and an empty request list, and swaps the viewer for a
// recorder, so the tests can compare exact request counts.
class HelpFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Closing comes before clearing, because closing sends quit requests of its own that would
        // otherwise be counted in the test.
        CloseHelpFiles();
        win::ClearHelpRequests();
        // Nothing is shown: the viewer's starts are recorded.
        win::SetHelpViewerLauncher([this](const std::vector<std::string>& argv) {
            viewed_.push_back(argv.back());
            return true;
        });
    }
    void TearDown() override {
        CloseHelpFiles();
        // The recorder captures this fixture, so it must be taken out before the fixture is
        // destroyed, but only after the last close.
        win::SetHelpViewerLauncher({});
        win::ClearHelpRequests();
    }
    std::vector<std::string> viewed_;
};

TEST_F(HelpFilesTest, EachCallAsksTheServiceWithItsCommand) {
    const unsigned char file[] = "\x08" "tour.hlp";
    // The first byte is the Pascal length. The literal is split because a hex escape runs on
    // through hex digits, and the c of "cards" is one.
    const unsigned char keyword[] = "\x05" "cards";
    ShowHelpContext(file, 42);
    ShowHelpKeyword(file, keyword);
    ShowHelpIndex(file);
    const std::vector<win::HelpRequest>& requests = win::GetHelpRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].file, "tour.hlp");
    EXPECT_EQ(requests[0].command, win::HELP_CONTEXT);
    EXPECT_EQ(requests[0].data, 42u);
    EXPECT_EQ(requests[1].command, win::HELP_KEY);
    EXPECT_EQ(requests[1].keyword, "cards");
    EXPECT_EQ(requests[2].command, win::HELP_INDEX);
}

TEST_F(HelpFilesTest, WithoutANameTheDefaultFileOpensItsContents) {
    ShowHelp(nullptr, 0, nullptr);
    // A length byte of zero is an empty name, which must act like a null one.
    const unsigned char empty[] = "\x00";
    ShowHelp(empty, 0, nullptr);
    const std::vector<win::HelpRequest>& requests = win::GetHelpRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].file, "lumbra.hlp");
    EXPECT_EQ(requests[0].command, win::HELP_INDEX);
    EXPECT_EQ(requests[1].file, "lumbra.hlp");
    // Two requests for the default file leave one remembered name.
    EXPECT_EQ(OpenedHelpFiles(), (std::vector<std::string>{"lumbra.hlp"}));
}

TEST_F(HelpFilesTest, AFileAskedForTwiceIsToldToQuitOnce) {
    const unsigned char file[] = "\x08" "tour.hlp";
    const unsigned char upper[] = "\x08" "TOUR.HLP";
    ShowHelpIndex(file);
    ShowHelpContext(upper, 7);
    ShowHelpIndex(nullptr);
    // "tour.hlp" and "TOUR.HLP" count as one file, so three requests leave two names.
    EXPECT_EQ(OpenedHelpFiles(), (std::vector<std::string>{"lumbra.hlp", "tour.hlp"}));
    // Drops the three show requests, so that only those sent by closing are counted: one quit for
    // each of the two files.
    win::ClearHelpRequests();
    CloseHelpFiles();
    const std::vector<win::HelpRequest>& requests = win::GetHelpRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (const win::HelpRequest& request : requests) EXPECT_EQ(request.command, win::HELP_QUIT);
    EXPECT_TRUE(OpenedHelpFiles().empty());
    // Nothing is left to close a second time.
    win::ClearHelpRequests();
    // The first close emptied the list, so this one must send nothing.
    CloseHelpFiles();
    EXPECT_TRUE(win::GetHelpRequests().empty());
}

}  // namespace
