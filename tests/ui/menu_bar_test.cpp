// The built-in menu bar built from the program's resources: its menus,
// items, commands, arguments, check modes and accelerators against the
// program's tables; the fallback bar; refusals of damaged resources; ids
// shared by a submenu and its first item; the frame's menu messages.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "menu_test_support.h"
#include "resources/menu_resource_ids.h"
#include "objects/persistent_operations.h"
#include "script/registries.h"
#include "services/char_translation.h"
#include "shell/main_loop.h"
#include "ui/menu_accelerators.h"

namespace {

// Names for the dump. CommandName computes the selector of each entry until one matches, so a
// command that is missing here prints as a question mark and a number, and the comparison of the
// bar fails.
const char* const kCommandNames[] = {
    "CmdOpenStack", "CmdClose", "CmdSave", "CmdSaveStackAs", "CmdSaveStackCopy", "CmdCompactStack", "CmdImport",
    "CmdPageSetup", "CmdPrintCard", "CmdPrint", "CmdPrintSelection", "CmdQuit", "CmdUndo", "CmdCut", "CmdCopy",
    "CmdPaste", "CmdClear", "CmdSelectAll", "CmdCutCard", "CmdCopyCard", "CmdPasteCard", "CmdFind", "CmdFindSame",
    "CmdFindSelection", "CmdReplace", "CmdReplaceSame", "CmdGoBack", "CmdGoHome", "CmdGoRecent", "CmdNavigate",
    "CmdToggleEditBackground", "CmdToggleEditTool", "CmdObjectCloser", "CmdObjectFront", "CmdObjectFarther",
    "CmdObjectBack", "CmdNewCard", "CmdNewBkgnd", "CmdNewStack", "CmdDeleteCard", "CmdDeleteBackground",
    "CmdDeleteStack", "CmdSetTextStyle", "CmdSetTextJust", "CmdSetTextColor", "CmdDoEffect", "CmdDrawCentered",
    "CmdDrawFilled", "CmdGrid", "CmdFillEffects", "CmdChoosePaintTool", "CmdShowMessageBox",
    "CmdShowColorPatternBox", "CmdShowMenubar", "CmdLargeView", "CmdMDITile", "CmdMDICascade", "CmdMDIIconArrange",
    "CmdMDICloseAll", "CmdScale", "CmdAbout",
};

// Turns a selector back into text for the dump. Four selectors are matched by value, the others by
// searching kCommandNames.
std::string CommandName(uint32_t selector) {
    if (selector == 0x57f389d8) return "CmdChooseFont";
    if (selector == 0x733906e2) return "CmdChooseLineSize";
    if (selector == 0x5ee837f4) return "CmdBrushShape";
    if (selector == 0x43d51694) return "CmdPolygonShape";
    for (const char* name : kCommandNames)
        if (SelectorOf(name) == selector) return name;
    // An unknown selector stays visible with its number, so a failed comparison shows which
    // command was not recognised.
    return "?" + std::to_string(selector);
}

// Class ids are printed as the class they belong to, so the expected text does not depend on their
// numeric values. Other arguments are printed as plain numbers.
std::string Argument(uint32_t a) {
    if (a == ClassIdOf("Card")) return "Card";
    if (a == ClassIdOf("Bkgd")) return "Bkgd";
    if (a == ClassIdOf("STAK")) return "STAK";
    return std::to_string(a);
}

// Searches the global accelerator table for the item. The answer is 0 both for an entry without
// the flag and for an item that has no entry.
uint8_t ModalFlag(ObjectHandle item) {
    for (const AcceleratorEntry& e : GlobalAccelerators()->entries)
        if (e.item == item) return e.flag;
    return 0;
}

// Recognises the items made for each class by their command. The dump skips them, because which
// ones exist depends on the registered classes and not on the menu resources.
bool IsClassItem(ObjectHandle item) {
    const Selector c = MenuItemGetCommand(item).selector;
    return c == SelectorOf("CmdNewCardComponent") || c == SelectorOf("CmdDeleteCardComponent");
}

// Writes one line per item and calls itself for submenus with two more spaces of indent. A command
// line reads: id, name, command, argument, check mode, then the accelerator if there is one.
void DumpPopup(ObjectHandle view, const std::string& indent, std::ostringstream& out) {
    for (const MenuViewEntry& e : MenuViewEntries(view)) {
        ObjectHandle item = e.model;
        // Separators are handled first; they print as a dash and have no command to look up.
        if (MenuItemGetType(item) == kMenuItemSeparator) {
            out << indent << "-\n";
            continue;
        }
        // The class items have a test of their own.
        if (e.subView == nullptr && IsClassItem(item)) continue;
        out << indent << MenuItemGetOSID(item) << " " << ObjectName(item);
        if (e.subView != nullptr) {
            out << " >\n";
            DumpPopup(e.subView, indent + "  ", out);
            continue;
        }
        const MenuItemCommand c = MenuItemGetCommand(item);
        // A key that stays 0 means the item has no accelerator, and nothing is printed for it.
        uint8_t key = 0, mods = 0;
        MenuItemGetAccelerator(item, &key, &mods);
        out << " | " << CommandName(c.selector) << " " << Argument(c.argument) << " " << c.checkMode;
        if (key != 0) out << " " << FormatAcceleratorText(key, mods) << (ModalFlag(item) ? " modal" : "");
        out << "\n";
    }
}

std::string DumpBar(ObjectHandle bar) {
    std::ostringstream out;
    for (const MenuViewEntry& e : MenuViewEntries(bar)) {
        // An entry of the bar takes its id and name from the menu behind its view, not from an
        // item as in DumpPopup.
        out << MenuGetOSID(AsView(e.subView)->model) << " " << ObjectName(AsView(e.subView)->model) << "\n";
        DumpPopup(e.subView, "  ", out);
    }
    return out.str();
}

// The program's tables, written out here apart from the resources.
const char kExpectedBar[] = R"(1000 File
  1002 Open... | CmdOpenStack 0 0 Ctrl+O
  1003 Close | CmdClose 0 0 Ctrl+W
  1004 Save | CmdSave 0 0 Ctrl+S
  1005 Save As... | CmdSaveStackAs 0 0
  1006 Save a Copy... | CmdSaveStackCopy 0 0
  -
  1008 Compact Stack | CmdCompactStack 0 0
  -
  1010 Import... | CmdImport 0 0
  -
  1011 Printer Setup... | CmdPageSetup 0 0
  1012 Print Card | CmdPrintCard 0 0
  1014 Print | CmdPrint 0 0 Ctrl+P
  1015 Print Selection | CmdPrintSelection 0 0
  -
  1016 Quit | CmdQuit 0 0 Ctrl+Q
1100 Edit
  1101 Undo | CmdUndo 0 0 Ctrl+Z modal
  -
  1102 Cut | CmdCut 0 0 Ctrl+X modal
  1103 Copy | CmdCopy 0 0 Ctrl+C modal
  1104 Paste | CmdPaste 0 0 Ctrl+V modal
  1105 Clear | CmdClear 0 0
  -
  1106 Select All | CmdSelectAll 0 0 Ctrl+A modal
  1113 Cut Card | CmdCutCard 0 0
  1107 Copy Card | CmdCopyCard 0 0
  1108 Paste Card | CmdPasteCard 0 0
  -
  1309 Find... | CmdFind 0 0 Ctrl+F
  1311 Find Same | CmdFindSame 0 0 Ctrl+G
  1312 Find Selection | CmdFindSelection 0 0 Ctrl+K
  -
  1313 Replace... | CmdReplace 0 0 Ctrl+R
  1314 Replace Same | CmdReplaceSame 0 0 Shift+F3
1300 Navigation
  1301 Back | CmdGoBack 0 0 Ctrl+5
  1302 Home | CmdGoHome 0 0 Ctrl+H
  1304 Recent | CmdGoRecent 0 0
  -
  1305 First | CmdNavigate 0 0 Ctrl+1
  1306 Previous | CmdNavigate 4 0 Ctrl+2
  1307 Next | CmdNavigate 5 0 Ctrl+3
  1308 Last | CmdNavigate 1 0 Ctrl+4
  -
  1111 Background | CmdToggleEditBackground 1 1 Ctrl+B
  1112 Browse | CmdToggleEditTool 0 1 F4
1400 Object
  1410 New >
    1411 Card | CmdNewCard Card 0 Ctrl+N
    1412 Background | CmdNewBkgnd Bkgd 0
    1413 Stack | CmdNewStack 0 0
    -
  1420 Delete >
    1421 Card | CmdDeleteCard Card 0
    1422 Background | CmdDeleteBackground Bkgd 0
    1423 Stack | CmdDeleteStack STAK 0
    -
  -
  1402 Bring Closer | CmdObjectCloser 0 0 Ctrl++
  1403 Bring to Front | CmdObjectFront 0 0
  1404 Send Farther | CmdObjectFarther 0 0 Ctrl+-
  1405 Send to Back | CmdObjectBack 0 0
1500 Text
  1501 Font... | CmdChooseFont 0 0
  -
  1503 Plain | CmdSetTextStyle 0 1
  1504 Bold | CmdSetTextStyle 1 1
  1505 Italic | CmdSetTextStyle 2 1
  1506 Underline | CmdSetTextStyle 3 1
  1508 Group | CmdSetTextStyle 8 1
  -
  1520 Justification >
    1521 Right Justified | CmdSetTextJust 0 1
    1523 Left Justified | CmdSetTextJust 1 1
    1522 Centered | CmdSetTextJust 2 1
    1524 Aligned | CmdSetTextJust 3 1
  1507 Color... | CmdSetTextColor 0 0
1600 Graphic
  1620 Settings >
    1621 Line Size... | CmdChooseLineSize 0 0
    1622 Brush Shape... | CmdBrushShape 0 0
    1623 Polygon Shape... | CmdPolygonShape 0 0
  1670 Fill Effects >
    1670 No Effect | CmdFillEffects 0 1
    1671 Top to Bottom | CmdFillEffects 1 1
    1672 Bottom to Top | CmdFillEffects 2 1
    1673 Left to Right | CmdFillEffects 3 1
    1674 Right to Left | CmdFillEffects 4 1
    1675 Sunburst Out | CmdFillEffects 5 1
    1676 Sunburst In | CmdFillEffects 6 1
  1630 Rotate >
    1631 90)" "\xB0" R"( Left | CmdDoEffect 6 0
    1632 90)" "\xB0" R"( Right | CmdDoEffect 7 0
    1633 180)" "\xB0" R"( | CmdDoEffect 4 0
  1640 Flip >
    1642 Horizontal | CmdDoEffect 2 0
    1643 Vertical | CmdDoEffect 3 0
  1601 Fill | CmdDoEffect 0 0
  1602 Invert | CmdDoEffect 1 0
  1603 Contour | CmdDoEffect 5 0
  1604 Colorize | CmdDoEffect 9 0
  1605 Opaque | CmdDoEffect 11 0
  1606 Transparent | CmdDoEffect 12 0
  -
  1607 Draw Centered | CmdDrawCentered 1 1
  1608 Draw Filled | CmdDrawFilled 1 1
  1609 Draw With Grid | CmdGrid 1 1
  -
  1650 Tool >
    1650 None | CmdChoosePaintTool 0 1
    1651 Select | CmdChoosePaintTool 1 1
    1652 Lasso | CmdChoosePaintTool 2 1
    1653 Pencil | CmdChoosePaintTool 3 1
    1654 Brush | CmdChoosePaintTool 4 1
    1655 Eraser | CmdChoosePaintTool 5 1
    1656 Line | CmdChoosePaintTool 6 1
    1657 Spray | CmdChoosePaintTool 7 1
    1658 Bucket | CmdChoosePaintTool 8 1
    1659 Text | CmdChoosePaintTool 9 1
    1660 Rectangle | CmdChoosePaintTool 10 1
    1661 RoundRectangle | CmdChoosePaintTool 11 1
    1662 Oval | CmdChoosePaintTool 12 1
    1663 Curve | CmdChoosePaintTool 13 1
    1664 RegularPolygon | CmdChoosePaintTool 14 1
    1665 Polygon | CmdChoosePaintTool 15 1
1200 Window
  1208 Message Box | CmdShowMessageBox 1 1 Ctrl+M
  1210 Color/Pattern Box | CmdShowColorPatternBox 1 1
  1205 Menubar | CmdShowMenubar 0 0 Ctrl+Space
  -
  1610 Scaling >
    1611 100% | CmdScale 1 1 Ctrl+0
    1612 200% | CmdScale 2 1
    1613 400% | CmdScale 4 1
    1614 800% | CmdScale 8 1 Ctrl+8
    1615 1600% | CmdScale 16 1
  1206 Large View | CmdLargeView 1 1 Ctrl+L
  1211 Copy StackWindow | CmdNavigate 6 0 Ctrl+Shift+W
  -
  1201 Tile | CmdMDITile 0 0
  1202 Cascade | CmdMDICascade 0 0
  1203 Arrange Icons | CmdMDIIconArrange 0 0
  1204 Close All | CmdMDICloseAll 0 0
1700 Help
  1708 About Lumbra... | CmdAbout 0 0
)";

// Builds the menu bar over the world of MenuWorldTest. Install must come first in a test that
// looks at the built-in bar; the tests of templates and damaged resources work on menu resources
// directly and do without it.
class MenuBarTest : public MenuWorldTest {
protected:
    // The ASSERT only leaves this helper, not the test that called it. With id 0 the built-in bar
    // 1005 is used.
    void Install(int id = 0) { ASSERT_EQ(InstallStartupMenubar(id), 0); }
    // Reads the text as the window system holds it, with the ampersand of the mnemonic and a tab
    // before the accelerator. Counting goes by position, so separators count too.
    std::string Label(win::HMENU menu, unsigned position) {
        char text[256] = {};
        win::GetMenuString(menu, position, text, sizeof text, win::MF_BYPOSITION);
        return text;
    }
};

// Item names are in the system's character set: the degree sign of the
// Rotate menu is translated from the Windows set.
std::string ExpectedBar() {
    std::string text = kExpectedBar;
    // The cast matters: where char is signed, the byte 0xB0 reads as -80 and would never equal
    // 176.
    for (char& c : text)
        if (uint8_t(c) == 0xB0) c = char(CharFromWindows(0xB0));
    return text;
}

TEST_F(MenuBarTest, TheBuiltInBarEqualsTheProgramsTables) {
    Install();
    // Compares the whole bar as one text, so a wrong order, name, command, argument, check mode or
    // accelerator anywhere in it shows up as a differing line.
    EXPECT_EQ(DumpBar(Global()), ExpectedBar());
    EXPECT_EQ(MenuRootResourceID(SystemMenuRoot()), 1005u);
}

TEST_F(MenuBarTest, TheClassSubmenusHoldAnItemPerClassBehindTheBuiltInOnes) {
    Install();
    for (uint32_t id : {1410u, 1420u}) {
        ObjectHandle menu = MenuRootMenuByOSID(SystemMenuRoot(), id);
        ASSERT_NE(menu, nullptr);
        std::vector<std::string> names, expected;
        // Items 0 to 3 are the built-in Card, Background and Stack and the separator behind them.
        // The items for the classes start at 4.
        for (int32_t i = 4; i < MenuItemCount(menu); ++i) {
            ObjectHandle item = MenuItemAt(menu, i);
            EXPECT_TRUE(IsClassItem(item));
            names.push_back(ObjectName(item));
            // MenuItemAt hands out a reference that the caller has to release.
            Release(item);
        }
        for (int32_t i = 0; i < CountClasses(); ++i) {
            // The name comes as a Pascal string: the length in the first byte, then up to 255
            // characters, which is why 256 bytes are enough.
            unsigned char name[256] = {};
            SendClass<ClassTextMethod>(GetClassById(int16_t(i)), kSelGetClassName, name);
            // A class with an empty name gets no menu item. The rest are expected in the order of
            // their class ids.
            if (name[0] != 0) expected.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
        }
        EXPECT_EQ(names, expected) << id;
        Release(menu);
    }
}

TEST_F(MenuBarTest, AMissingMenubarIdFallsBackTo1005) {
    // No menu bar has this id. Install still expects success, since the fallback is not reported
    // as an error.
    Install(4321);
    // The eight menus from File to Help.
    EXPECT_EQ(MenuViewEntries(Global()).size(), 8u);
    EXPECT_EQ(MenuRootResourceID(SystemMenuRoot()), 1005u);
}

TEST_F(MenuBarTest, TheFrameShowsTheBarWithLabelsAndAcceleratorTexts) {
    Install();
    // The bar is made visible before the frame is asked for its menu.
    Send<intptr_t(uint8_t)>(Bar(), kSelBarSetVisible, uint8_t(1));
    win::HMENU bar = win::GetMenu(frame_);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(win::GetMenuItemCount(bar), 8);
    EXPECT_EQ(Label(bar, 0), "&File");
    EXPECT_EQ(Label(bar, 7), "&Help");
    win::HMENU file = win::GetSubMenu(bar, 0);
    // Position 15 is the last of the 16 entries of File, its four separators included.
    EXPECT_EQ(Label(file, 15), "&Quit\tCtrl+Q");
    EXPECT_EQ(Label(file, 3), "Save &As...");
    win::HMENU edit = win::GetSubMenu(bar, 1);
    // Position 17 is the last entry of Edit, again with the separators counted.
    EXPECT_EQ(Label(edit, 17), "Re&place Same\tShift+F3");
}

TEST_F(MenuBarTest, ASubmenuAndItsFirstItemShareAnIdButAreNeverConfused) {
    Install();
    // Under 1650 there are the submenu Tool and its item None, under 1670 the submenu Fill Effects
    // and its item No Effect.
    for (uint32_t id : {1650u, 1670u}) {
        ObjectHandle owner = nullptr;
        // The search for an item must pass over the submenu of the same id, although it comes to
        // that one first.
        ObjectHandle item = MenuViewItemByOSID(Bar(), id, &owner);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(MenuItemGetType(item), kMenuItemCommand) << id;
        EXPECT_EQ(ObjectName(item), id == 1650 ? "None" : "No Effect");
        Release(item);
        // The search for a menu must find the submenu and not the item. Both searches return a
        // reference that is released here.
        ObjectHandle view = MenuViewMenuByOSID(Bar(), id);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(ObjectName(AsView(view)->model), id == 1650 ? "Tool" : "Fill Effects");
        Release(view);
    }
}

TEST_F(MenuBarTest, ACommandTableShorterThanItsMenuIsRefused) {
    const char text[] = "MENU 3001\nITEM \"A\" 3002 CmdQuit 0 0 -\nITEM \"B\" 3003 CmdQuit 0 0 -\n";
    std::string error;
    ASSERT_TRUE(CompileMenuTemplates(text, GetResourceModule(0), &error)) << error;
    // Cut the table to one record.
    const uint8_t record[kMenuCommandRecordSize] = {};
    // Stored under the kind and id of the table that was just compiled, so it takes that table's
    // place. The template still has two items, which leaves the second without a record.
    AddModuleResource(GetResourceModule(0), kMenuCommandTableKind, 3001, nullptr, record, sizeof record);
    const char bar[] = "MENU 3000\nPOPUP \"&X\" 3001 3001\n";
    ASSERT_TRUE(CompileMenuTemplates(bar, GetResourceModule(0), &error)) << error;
    ObjectHandle part = Hold(NewObject(MenuBarViewClass));
    // The build must compare the number of records with the number of items before it relies on
    // the table. Otherwise item B would be read from beyond its end.
    EXPECT_EQ(BuildMenuBarFromResource(part, 3000, SystemMenuRoot()), nullptr);
    EXPECT_NE(LastMenuBuildError().find("holds 1 records for 2 items"), std::string::npos) << LastMenuBuildError();
    // A refused build leaves the bar as it was; no half-built menu stays in it.
    EXPECT_TRUE(MenuViewEntries(part).empty());
}

TEST_F(MenuBarTest, TemplatesThatAreNotWellFormedAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"ITEM \"A\" 1 CmdQuit 0 0 -\n", "line 1: item before MENU"},
        {"MENU 2\nITEM A 1 CmdQuit 0 0 -\n", "line 2: text expected"},
        {"MENU 2\nITEM \"A\" 1 CmdQuit 0 3 -\n", "line 2: bad argument"},
        {"MENU 2\n\nITEM \"A\" 1 CmdQuit 0 0 Ctrl+F99\n", "line 3: bad accelerator"},
        {"MENU 2\nWIDGET \"A\"\n", "line 2: unknown statement"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(CompileMenuTemplates(c.text, GetResourceModule(0), &error)) << c.text;
        // Only part of the message is compared, so text around it may change, but the line number
        // and the reason may not.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(MenuBarTest, LoadMenuReadsATemplateAndRefusesADamagedOne) {
    // The templates have to be registered before LoadMenu can find number 1000.
    RegisterMenuResources();
    win::HMENU file = win::LoadMenu(nullptr, win::MAKEINTRESOURCE(1000));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(win::GetMenuItemCount(file), 16);
    // Position 5 is the separator after Save a Copy, and a separator has the id 0.
    EXPECT_EQ(win::GetMenuItemID(file, 5), 0u);
    EXPECT_EQ(Label(file, 0), "&Open...");
    // This menu was never attached to a window, so no window destroys it along with itself.
    win::DestroyMenu(file);
    const uint8_t damaged[] = {0, 0, 0, 0, 0x80, 0, 1, 0, 'A'};   // no terminating zero
    AddModuleResource(GetResourceModule(0), kMenuTemplateKind, 3100, nullptr, damaged, sizeof damaged);
    EXPECT_EQ(win::LoadMenu(nullptr, win::MAKEINTRESOURCE(3100)), nullptr);
    // Nothing is stored under this number; a template that is absent gives null just like a
    // damaged one.
    EXPECT_EQ(win::LoadMenu(nullptr, win::MAKEINTRESOURCE(3999)), nullptr);
}

// The first parameter is the item's name with the name of its submenu in front, the second the
// menu on the bar. Card under New in the Object menu gives "New Card" and "Object", while Open,
// directly in File, has no prefix.
TEST_F(MenuBarTest, DoMenuParametersNameTheSubmenusAndTheMenu) {
    Install();
    struct Case {
        uint32_t id;
        const char* parameters;
    };
    const Case cases[] = {
        {1002, "\"Open...\",\"File\""},
        {1411, "\"New Card\",\"Object\""},
        {1521, "\"Justification Right Justified\",\"Text\""},
    };
    for (const Case& c : cases) {
        ObjectHandle owner = nullptr;
        ObjectHandle item = MenuViewItemByOSID(Bar(), c.id, &owner);
        ASSERT_NE(item, nullptr) << c.id;
        // DoMenuParameters is given just the item, so the view in which the item was found is made
        // the active one beforehand.
        SetActiveMenuViewObject(owner);
        EXPECT_EQ(DoMenuParameters(item), c.parameters);
        // Cleared before the next case, so that no view of this one stays active.
        SetActiveMenuViewObject(nullptr);
        Release(item);
    }
}

TEST_F(MenuBarTest, QuitFromTheMenuAndTheSystemCloseEndTheProgram) {
    Install();
    Send<intptr_t(uint8_t)>(Bar(), kSelBarSetVisible, uint8_t(1));
    // Sends the command message that choosing Quit in the frame's menu produces; 1016 is the id of
    // that item.
    win::SendMessage(frame_, win::WM_COMMAND, 1016, 0);
    // The message is sent and not posted, so the command has run and the frame is gone by the time
    // it returns.
    EXPECT_FALSE(win::IsWindow(frame_));
}

TEST_F(MenuBarTest, CtrlQRunsQuitThroughTheAccelerators) {
    Install();
    Send<intptr_t(uint8_t)>(Bar(), kSelBarSetVisible, uint8_t(1));
    // Control must be down while Q is pressed, and is let go afterwards so that it does not stay
    // held for later input.
    win::InjectKeyDown(win::VK_CONTROL);
    win::InjectKey('Q');
    win::InjectKeyUp(win::VK_CONTROL);
    win::MSG message;
    // PeekMessage does not wait, so the loop ends when the queue is empty even if Quit never ran,
    // and the check below then fails instead of hanging. It also ends once the frame is gone.
    while (win::IsWindow(frame_) && win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE)) {
        if (message.message == win::WM_QUIT) break;
        // Goes through the program's own dispatch, because that is where a key press is matched
        // against the accelerators.
        DispatchAppMessage(&message);
    }
    EXPECT_FALSE(win::IsWindow(frame_));
}

TEST_F(MenuBarTest, ResetBuildsTheBarAgainAndDropsStackMenus) {
    Install();
    // Created under the temporary root and not the system one, so it stands for a menu added by a
    // stack.
    ObjectHandle extra = Hold(CreateMenuIn(TemporaryMenuRoot(), "Extra"));
    // The message send takes its argument types from the signature written out here, so 0 and null
    // are converted to exactly those types.
    Send<intptr_t(ObjectHandle, int16_t, ObjectHandle)>(Bar(), kSelBarInsert, extra, int16_t(0),
                                                         static_cast<ObjectHandle>(nullptr));
    EXPECT_EQ(MenuViewEntries(Global()).size(), 9u);
    // Resetting the system root alone must also remove the extra menu from the bar, which brings
    // it from 9 entries back to 8.
    MenuRootReset(SystemMenuRoot());
    EXPECT_EQ(MenuViewEntries(Global()).size(), 8u);
    // The same count could hide a changed menu, so the contents are compared in full as well.
    EXPECT_EQ(DumpBar(Global()), ExpectedBar());
}

}  // namespace
