// Menus a stack stores: made in a stack, saved, and read back from the file
// with their items, properties and submenus after the program starts again.
#include <gtest/gtest.h>

#include "support/real_stack_fixture.h"
#include "ui/menu_objects.h"

namespace {

// One test writes a stack and reads it back within a single run, with a class restart standing
// between the two halves. The first half builds two menus, links one beneath an item of the other,
// sets values on them and saves. The second half looks up only the outer menu by name and reaches
// everything else through it, so a lost link or property shows up as a failed check.
class MenuStackTest : public real_stack::RealStackTest {};

TEST_F(MenuStackTest, AStacksMenusAndItemsSurviveSavingAndReopening) {
    Stack* stack = NewStack("MENUS.STA");
    ASSERT_NE(stack, nullptr);
    {
        ObjectHandle menu = Hold(reinterpret_cast<intptr_t>(CreateMenuIn(stack, "Tools")));
        ObjectHandle sub = Hold(reinterpret_cast<intptr_t>(CreateMenuIn(stack, "More")));
        ASSERT_NE(menu, nullptr);
        // Commas split the text into items 0 to 3: Alpha, Beta disabled by its leading
        // parenthesis, a separator from the lone dash, and Deeper.
        MenuCreateItems(menu, "Alpha,(Beta,-,Deeper", -1);
        MenuCreateItems(sub, "Inner", -1);
        ObjectHandle alpha = Hold(reinterpret_cast<intptr_t>(MenuItemAt(menu, 0)));
        MenuItemSetAccelerator(alpha, 0x87, 1);
        MenuItemSetMessage(alpha, "alphaChosen");
        MenuItemSetHilite(alpha, true);
        ObjectHandle deeper = Hold(reinterpret_cast<intptr_t>(MenuItemAt(menu, 3)));
        MenuItemSetType(deeper, kMenuItemSubmenu);
        ASSERT_TRUE(MenuItemSetSubMenu(deeper, sub));
        Send<intptr_t(uint8_t)>(menu, kSelSetAutoInsert, uint8_t(1));
        MenuSetMenuChar(menu, 'T');
        ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    }
    // Nothing obtained before this call is used after it; each later handle comes from the
    // reopened stack.
    RestartClasses();
    Stack* again = OpenStack("MENUS.STA");
    ASSERT_NE(again, nullptr);
    ObjectHandle menu = Hold(Send<SubObjectByNameMethod>(again, kSelGetSubObjectByName, MenuClass, intptr_t(0),
                                                         test_support::Counted("Tools").bytes));
    ASSERT_NE(menu, nullptr);
    // The parenthesis is not part of Beta's name; its effect is checked below as an enabled state
    // of 0.
    EXPECT_EQ(MenuContents(menu), "Alpha\rBeta\r-\rDeeper");
    EXPECT_EQ(MenuGetMenuChar(menu), 'T');
    EXPECT_EQ(Send<intptr_t()>(menu, kSelGetAutoInsert), 1);
    ObjectHandle alpha = Hold(reinterpret_cast<intptr_t>(MenuItemAt(menu, 0)));
    // Starting from zero, neither expected value can pass unless the getter fills it in.
    uint8_t key = 0, mods = 0;
    MenuItemGetAccelerator(alpha, &key, &mods);
    EXPECT_EQ(key, 0x87);
    EXPECT_EQ(mods, 1);
    EXPECT_EQ(MenuItemGetMessage(alpha), "alphaChosen");
    EXPECT_EQ(MenuItemGetHilite(alpha), 1);
    ObjectHandle beta = Hold(reinterpret_cast<intptr_t>(MenuItemAt(menu, 1)));
    EXPECT_EQ(MenuItemGetEnabled(beta), 0);
    ObjectHandle separator = Hold(reinterpret_cast<intptr_t>(MenuItemAt(menu, 2)));
    EXPECT_EQ(MenuItemGetType(separator), kMenuItemSeparator);
    ObjectHandle deeper = Hold(reinterpret_cast<intptr_t>(MenuItemAt(menu, 3)));
    EXPECT_EQ(MenuItemGetType(deeper), kMenuItemSubmenu);
    ObjectHandle sub = Hold(reinterpret_cast<intptr_t>(MenuItemGetSubMenu(deeper)));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(ObjectName(sub), "More");
    EXPECT_EQ(MenuContents(sub), "Inner");
}

}  // namespace
