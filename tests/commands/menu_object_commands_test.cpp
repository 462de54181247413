// The menu side of create, insert, remove, enable and disable over the
// application's real menu bar: a new menu joins the global bar, items go in
// by position, insert's four placements, and menus taken off the bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ui/menu_test_support.h"
#include "commands/command_layer.h"
#include "script/message_box.h"
#include "script/reference_resolution.h"
#include "script/script_runtime.h"
#include "support/value_text.h"
#include "ui/menu_references.h"
#include "support/script_engine_setup.h"

namespace {

// The tests type command lines and then read the bar's own view entries back, so a command's
// answer and its effect are checked by separate routes.
class MenuObjectCommandsTest : public MenuWorldTest {
protected:
    void SetUp() override {
        MenuWorldTest::SetUp();
        InstallCommandLayer();
        // The environment is filled before it is installed, so no lookup can meet it half set. The
        // startup menubar goes in last, and the tests add their menus behind it.
        FillMenuReferences(&environment_);
        SetReferenceEnvironment(&environment_);
        ASSERT_EQ(InstallStartupMenubar(0), 0);
    }
    void TearDown() override {
        // Drops the global pointer while environment_ still exists; left in place, it would point
        // into a destroyed fixture.
        SetReferenceEnvironment(nullptr);
        MenuWorldTest::TearDown();
    }
    std::string Line(const std::string& line) { return test_support::MessageBoxLine(line); }
    // The names of the global bar's menus from the given one on.
    std::vector<std::string> BarMenus() {
        std::vector<std::string> names;
        for (const MenuViewEntry& entry : MenuViewEntries(Global())) {
            // Entries without a sub view carry no menu and are skipped, so the list counts menus
            // alone.
            if (entry.subView == nullptr) continue;
            ObjectHandle menu = AsView(entry.subView)->model;
            // Names are length-prefixed: byte 0 holds the length and the text starts at byte 1.
            // Zeroing the buffer makes an entry without a model yield an empty name.
            unsigned char name[256] = {0};
            if (menu != nullptr) Send<GetTextMethod>(menu, kSelGetName, name);
            names.emplace_back(reinterpret_cast<char*>(name + 1), name[0]);
        }
        return names;
    }
    std::vector<std::string> Tail(size_t n) {
        std::vector<std::string> all = BarMenus();
        // The clamp keeps the start from stepping before begin() when n exceeds the list. With
        // five menus and n = 2 it yields the last two.
        return std::vector<std::string>(all.end() - std::min(n, all.size()), all.end());
    }
    ReferenceEnvironment environment_{};
};

TEST_F(MenuObjectCommandsTest, ANewMenuJoinsTheGlobalBarAndItsItemsGoInByPosition) {
    EXPECT_EQ(Line("create menu \"Tools\""), "");
    EXPECT_EQ(Tail(1), (std::vector<std::string>{"Tools"}));
    // Each line builds on the ones before. P and Q go in first, then "First" takes position 1,
    // which gives three items with "First" at the front.
    test_support::ExpectLines({
        {"create menuitem with name \"P\" of menu \"Tools\"", ""},
        {"create menuitem with name \"Q\" in menu \"Tools\"", ""},
        {"create menuitem 1 with name \"First\" of menu \"Tools\"", ""},
        {"put the number of menuitems of menu \"Tools\"", "3"},
        {"put the name of menuitem 1 of menu \"Tools\"", "menuitem \"First\""},
        {"create menuitem with name \"P\"", "error 129"},
        {"create menuitem with name \"P\" of menu \"Nope\"", "error 129"},
        {"create menu \"Other\" for nothing", "error 128"},
        {"create menu \"Other\" in nothing", "error 128"},
        {"disable menuitem 2 of menu \"Tools\"", ""},
        {"put the enabled of menuitem 2 of menu \"Tools\"", "false"},
        {"enable menuitem 2 of menu \"Tools\"", ""},
        {"put the enabled of menuitem 2 of menu \"Tools\"", "true"},
        {"disable menu \"Tools\"", ""},
        {"put the enabled of menu \"Tools\"", "false"},
    });
}

TEST_F(MenuObjectCommandsTest, InsertPlacesAMenuInEachOfItsFourWays) {
    // The four menus exist by name before any is on the bar, so each insert below lengthens the
    // tail by one.
    TempMenu("A", "a");
    TempMenu("B", "b");
    TempMenu("C", "c");
    TempMenu("D", "d");
    EXPECT_EQ(Line("insert menu \"A\""), "");                     // at the end
    EXPECT_EQ(Tail(1), (std::vector<std::string>{"A"}));
    EXPECT_EQ(Line("insert menu \"B\" before menu \"A\""), "");
    EXPECT_EQ(Tail(2), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(Line("insert menu \"C\" after menu \"B\""), "");
    EXPECT_EQ(Tail(3), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(Line("insert menu \"D\" into global menubar"), "");
    EXPECT_EQ(Tail(4), (std::vector<std::string>{"B", "C", "A", "D"}));
    EXPECT_EQ(Line("remove menu \"C\""), "");
    EXPECT_EQ(Tail(3), (std::vector<std::string>{"B", "A", "D"}));
    // Inserting C again shows that remove took it off the bar but left it findable by name. With
    // no target after "into" it goes to the end, behind D.
    EXPECT_EQ(Line("insert menu \"C\" into"), "");
    EXPECT_EQ(Tail(4), (std::vector<std::string>{"B", "A", "D", "C"}));
    EXPECT_EQ(Line("remove menu \"D\" from global menubar"), "");
    EXPECT_EQ(Tail(3), (std::vector<std::string>{"B", "A", "C"}));
    // An unknown placement word gives 45, and an insert that names a missing menu gives 129, while
    // removing a missing menu has its own number, 101.
    test_support::ExpectLines({
        {"insert menu \"D\" sideways menu \"A\"", "error 45"},
        {"insert menu \"Nope\"", "error 129"},
        {"insert menu \"D\" after menu \"Nope\"", "error 129"},
        {"remove menu \"Nope\"", "error 101"},
    });
}

}  // namespace
