// The command layer's hosts in the program: synthetic clicks reach a part's
// script through the current card view, select selects a part as an object
// and deselects, the selected object reads back, and import goes to a part's
// filters, on a real stack with a card view.
#include "shell/application_script_hosts.h"

#include "card_fixture.h"
#include "commands/command_layer.h"
#include "commands/environment_functions.h"
#include "commands/script_input_commands.h"
#include "script/message_box.h"
#include "script/script_runtime.h"
#include "shell/card_navigation.h"
#include "support/value_text.h"
#include "support/script_engine_setup.h"

namespace {

class ApplicationScriptHostsTest : public card_fixture::CardFixture {
protected:
    void SetUp() override {
        InstallCommandLayer();
        card_fixture::CardFixture::SetUp();
        InstallApplicationScriptHosts();
        ForgetSyntheticClick();
        part_ = NewPart(false, card_fixture::g_solidPartClass, PortRect{0, 0, 40, 40}, "p");
        ASSERT_NE(part_, nullptr);
        view_ = ShowCardView();
        ASSERT_NE(view_, nullptr);
    }
    void TearDown() override {
        DropCardView(view_);
        SetScriptInputHost(nullptr);
        SetEnvironmentHost(nullptr);
        card_fixture::CardFixture::TearDown();
    }
    std::string Line(const std::string& line) { return test_support::MessageBoxLine(line); }
    ObjectHandle part_ = nullptr;
    CardView* view_ = nullptr;
};

TEST_F(ApplicationScriptHostsTest, AClickReachesThePartsScript) {
    ASSERT_EQ(Line("set the script of card part 1 to \"on mouseUp\" & return & \"put \" & quote & \"up\" & quote & \" into msg\" & "
                   "return & \"end mouseUp\""),
              "");
    EXPECT_EQ(Line("click at 12,20"), "up");
    EXPECT_EQ(Line("click at 100,100"), "");   // nothing there
}

TEST_F(ApplicationScriptHostsTest, SelectAPartAndDeselect) {
    // Parts are selected as objects with an editing tool on.
    Send<ChangedEditModeMethod>(view_, kSelChangedEditMode, kSelSetEditTool, intptr_t(2));
    EXPECT_EQ(Line("select card part 1"), "");
    EXPECT_NE(Line("the selectedfield"), "");
    EXPECT_EQ(Line("select empty"), "");
    EXPECT_EQ(Line("the selectedfield"), "");
}

TEST_F(ApplicationScriptHostsTest, ImportGoesToThePartsFilters) {
    // The filter's error is the result, which the message box shows as 44.
    ExecuteCommandLine("import paint from file \"picture.bmp\" into card part 1");
    EXPECT_EQ(GetPendingErrorId(), 44);
    EXPECT_EQ(GetResult(), "no import filter");
    ClearPendingError();
    EXPECT_EQ(Line("import paint from file \"picture.bmp\""), "error 99");   // no canvas on the card
    EXPECT_EQ(Line("import paint from file \"picture.bmp\" into card part 9"), "error 99");
}

}  // namespace
