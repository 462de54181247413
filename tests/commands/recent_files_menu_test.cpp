// The recent-file items of the File menu in the running program (headless):
// twelve paths give ten items "1: ..." to "10: ..." after a separator, the
// first nine with their digit as menu character, each opening its line; a
// rebuild replaces them, and no paths leave the menu as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "commands/card_history.h"
#include "platform/sys/config_folder.h"
#include "platform/win/headless.h"
#include "script/native_variables.h"
#include "shell/startup.h"
#include "support/counted.h"
#include "support/temp_folder.h"
#include "ui/menu_objects.h"
#include "ui/menu_root.h"

namespace {

using test_support::Counted;

struct Item {
    std::string name;
    uint16_t type;
    uint8_t menuChar;
    uint32_t argument;
};

std::vector<Item> FileMenu() {
    std::vector<Item> items;
    ObjectHandle file = MenuRootMenuByOSID(SystemMenuRoot(), 1000);
    if (file == nullptr) return items;
    for (int32_t i = 0, n = MenuItemCount(file); i < n; ++i) {
        ObjectHandle item = MenuItemAt(file, i);
        if (item == nullptr) continue;
        items.push_back({ObjectName(item), MenuItemGetType(item), MenuItemGetMenuChar(item),
                         MenuItemGetCommand(item).argument});
        Release(item);
    }
    Release(file);
    return items;
}

struct Seen {
    bool ran = false;
    std::vector<Item> before, twelve, two, none;
};
Seen g_seen;

void SetRecentFiles(const std::string& text) {
    SetVariableText(Counted("recentfiles").bytes, Counted(text).bytes, true);
}

bool AtQuiet() {
    if (g_seen.ran) return false;
    g_seen.ran = true;
    SetRecentFiles("");
    BuildRecentFilesMenu();
    g_seen.before = FileMenu();
    std::string paths;
    for (int i = 1; i <= 12; ++i) paths += "/stacks/S" + std::to_string(i) + ".STA\r";
    SetRecentFiles(paths);
    EXPECT_TRUE(BuildRecentFilesMenu());
    g_seen.twelve = FileMenu();
    SetRecentFiles("/a.sta\r/b.sta");
    BuildRecentFilesMenu();
    g_seen.two = FileMenu();
    SetRecentFiles("");
    BuildRecentFilesMenu();
    g_seen.none = FileMenu();
    return false;
}

TEST(RecentFilesMenuTest, TwelvePathsGiveTenItemsWithDigitsOnTheFirstNine) {
    TempFolder folder;
    folder.Make("LUMBRA.INI", "[Init]\n");
    setenv("LUMBRA_BACKEND", "headless", 1);
    win::SetConfigurationFolder(folder.path());
    win::SetIdleHook(&AtQuiet);
    g_seen = Seen{};
    const char* arguments[] = {"lumbra", nullptr};
    EXPECT_EQ(LumbraMain(1, const_cast<char**>(arguments)), kExitNormal);
    win::SetIdleHook(nullptr);
    win::SetConfigurationFolder("");
    ASSERT_TRUE(g_seen.ran);
    ASSERT_FALSE(g_seen.before.empty());
    const size_t base = g_seen.before.size();
    // A separator and ten items, above the separator before the last item.
    ASSERT_EQ(g_seen.twelve.size(), base + 11);
    const size_t at = base - 2;
    EXPECT_EQ(g_seen.twelve[at].type, kMenuItemSeparator);
    for (int i = 1; i <= 10; ++i) {
        const Item& item = g_seen.twelve[at + size_t(i)];
        EXPECT_EQ(item.name, std::to_string(i) + ": /stacks/S" + std::to_string(i) + ".STA");
        EXPECT_EQ(item.type, kMenuItemCommand);
        EXPECT_EQ(item.argument, uint32_t(i));
        EXPECT_EQ(item.menuChar, i < 10 ? uint8_t('0' + i) : uint8_t(0)) << i;
    }
    EXPECT_EQ(g_seen.twelve.back().name, g_seen.before.back().name);
    EXPECT_EQ(g_seen.twelve[at + 11].type, kMenuItemSeparator);
    // A rebuild replaces the items.
    ASSERT_EQ(g_seen.two.size(), base + 3);
    EXPECT_EQ(g_seen.two[at + 1].name, "1: /a.sta");
    EXPECT_EQ(g_seen.two[at + 2].name, "2: /b.sta");
    // No paths: the menu as it was.
    ASSERT_EQ(g_seen.none.size(), base);
    for (size_t i = 0; i < base; ++i) EXPECT_EQ(g_seen.none[i].name, g_seen.before[i].name);
}

}  // namespace
