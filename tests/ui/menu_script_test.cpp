// Menus from scripts: tables of message-box lines over the built-in bar and
// a menu of the temporary root (properties, contents, errors with their
// numbers, doMenu by name with the HyperCard translations), and the order in
// which a choice reaches "domenu", the item's message and its command.
#include <gtest/gtest.h>

#include <cstring>

#include "commands/command_layer.h"
#include "menu_test_support.h"
#include "script/message_box.h"
#include "shell/application.h"
#include "shell/main_loop.h"
#include "script/object_path.h"
#include "script/reference_resolution.h"
#include "script/script_runtime.h"
#include "ui/menu_names.h"
#include "objects/persistent_operations.h"
#include "script/registries.h"
#include "ui/menu_references.h"
#include "support/script_engine_setup.h"

// The key delivery of the keyboard commands (commands/key_delivery.h, whose
// modifier names the shell's headers also define).
void DeliverKeyToHandlers(Selector operation, uint8_t character, uint16_t keyCode, uint16_t modifiers);

namespace {

using test_support::MessageBoxText;


// The record passed along with a query, as the test's handler sees it. It is reached through a
// cast from void*, so its layout must match the one the command layer passes.
struct Query {
    int32_t first, second, state;
};
struct Ran {
    Selector selector;
    uint32_t argument;
};
// Commands that ran, in order. It is global because the command functions are plain functions with
// no test object at hand, and so each SetUp has to clear it.
std::vector<Ran> g_ran;
// While true, the handler answers 0 to queries and to real commands alike, as if nothing could
// carry them out.
bool g_refuses = false;

// The selector is a template argument because the function is not told which operation called it;
// each binding gets an instance that knows its own.
template <Selector S>
intptr_t Command(ObjectHandle, uint16_t mode, uint32_t argument, void* record) {
    if (g_refuses) return 0;
    // A query only asks whether the command could run, so it returns before anything is recorded.
    // Otherwise updating a menu would look like choosing its items.
    if (mode == kCommandQuery) {
        // The scale reports its setting, so 200% is checked.
        if (S == SelectorOf("CmdScale") && record != nullptr) static_cast<Query*>(record)->state = 2;
        return 1;
    }
    g_ran.push_back({S, argument});
    return 1;
}

class MenuScriptTest : public MenuWorldTest {
protected:
    void SetUp() override {
        MenuWorldTest::SetUp();
        // A derived fixture can ask for another application class here. The old object is released
        // and replaced before the command layer and the menus are set up, so that they meet the
        // final one.
        if (ClassRecord* kind = ApplicationKind()) {
            Release(TheApplication);
            TheApplication = NewObject(kind);
            ASSERT_NE(TheApplication, nullptr);
        }
        InstallCommandLayer();
        FillMenuReferences(&environment_);
        SetReferenceEnvironment(&environment_);
        // The array is static so that it stays valid after SetUp returns. Only these three
        // selectors have an answer from the test's handler.
        static MethodBinding operations[] = {
            Bind<&Command<SelectorOf("CmdScale")>>(SelectorOf("CmdScale")),
            Bind<&Command<SelectorOf("CmdOpenStack")>>(SelectorOf("CmdOpenStack")),
            Bind<&Command<SelectorOf("CmdMenuTest")>>(SelectorOf("CmdMenuTest")),
        };
        handlerClass_ = _GTN_NEWCLASS2(ClassIdOf("tMnu"), CommandHandlerClass, kCommandHandlerClassDataSize, 3, 0,
                                       sizeof(CommandHandler), 0, operations, nullptr);
        ASSERT_NE(handlerClass_, nullptr);
        handler_ = NewObject(handlerClass_);
        ActivateHandler(handler_);
        g_ran.clear();
        g_refuses = false;
        // The built-in bar is installed after the handler is active, and "Test" is then made as an
        // empty menu that the script lines reach by name.
        ASSERT_EQ(InstallStartupMenubar(0), 0);
        menu_ = TempMenu("Test", "");
    }
    void TearDown() override {
        // The handler leaves the handler chain before it is released, so the chain does not keep a
        // pointer to a freed object.
        DeactivateHandler(handler_);
        Release(handler_);
        // The environment is a member of the fixture and dies with it, so the global pointer to it
        // is cleared.
        SetReferenceEnvironment(nullptr);
        MenuWorldTest::TearDown();
    }
    // The message box after the line, or "error N".
    std::string Run(const std::string& line) { return test_support::MessageBoxLine(line); }
    // The lines run one after the other in the same world, so a later expectation can rest on what
    // earlier lines did; their order matters.
    void RunTable(const std::vector<std::pair<std::string, std::string>>& lines) {
        for (const auto& [line, expected] : lines) EXPECT_EQ(Run(line), expected) << line;
    }
    ObjectHandle ItemOf(uint32_t id) {
        // Finds an item of the built-in bar by its command id, which still works after a script
        // has renamed the item.
        return Hold(MenuViewItemByOSID(Bar(), id, nullptr));
    }
    // The application object's class when the base class is not enough.
    virtual ClassRecord* ApplicationKind() { return nullptr; }
    // Its address is given to the script engine in SetUp, so it has to live as long as the test
    // does.
    ReferenceEnvironment environment_{};
    ClassRecord* handlerClass_ = nullptr;
    ObjectHandle handler_ = nullptr;
    ObjectHandle menu_ = nullptr;
};

TEST_F(MenuScriptTest, ScriptsPutIntoMenusAndReadTheirItemsProperties) {
    // The lines build on each other. Four items become five with "after" and six with "before",
    // and "A,,B" then replaces them all with two, since the empty piece is dropped. A command
    // character is read back in upper case and also shows as the accelerator "Ctrl+O"; setting the
    // accelerator to empty removes it. Checkmark and hilite are two names for one state.
    RunTable({
        {"put \"Open,(Close,-,Quit\" into menu \"Test\"", ""},
        {"put the number of menuitems of menu \"Test\"", "4"},
        {"put the enabled of menuitem 2 of menu \"Test\"", "false"},
        {"put the menuitemtype of menuitem 3 of menu \"Test\"", "separator"},
        {"put the type of menuitem 1 of menu \"Test\"", "action"},
        {"put \"Last\" after menu \"Test\"", ""},
        {"put the number of menuitems of menu \"Test\"", "5"},
        {"put \"Zero\" before menu \"Test\"", ""},
        {"put the number of menuitems of menu \"Test\"", "6"},
        {"put \"A,,B\" into menu \"Test\"", ""},
        {"put the number of menuitems of menu \"Test\"", "2"},
        {"set the defaultitem of menu \"Test\" to 1", ""},
        {"put the defaultitem of menu \"Test\"", "1"},
        {"set the enabled of menu \"Test\" to false", ""},
        {"put the enabled of menu \"Test\"", "false"},
        {"set the menuchar of menu \"Test\" to \"T\"", ""},
        {"put the menuchar of menu \"Test\"", "T"},
        {"set the commandchar of menuitem 1 of menu \"Test\" to \"o\"", ""},
        {"put the commandchar of menuitem 1 of menu \"Test\"", "O"},
        {"put the accelerator of menuitem 1 of menu \"Test\"", "Ctrl+O"},
        {"set the accel of menuitem 1 of menu \"Test\" to \"F24\"", ""},
        {"put the accel of menuitem 1 of menu \"Test\"", "F24"},
        {"set the accel of menuitem 1 of menu \"Test\" to empty", ""},
        {"put the accel of menuitem 1 of menu \"Test\"", ""},
        {"set the checkmark of menuitem 2 of menu \"Test\" to true", ""},
        {"put the hilite of menuitem 2 of menu \"Test\"", "true"},
        {"set the menumessage of menuitem 2 of menu \"Test\" to \"beep\"", ""},
        {"put the menumsg of menuitem 2 of menu \"Test\"", "beep"},
        {"set the lockadjust of menuitem 2 of menu \"Test\" to true", ""},
        {"put the lockadjust of menuitem 2 of menu \"Test\"", "true"},
        {"set the icon of menuitem 2 of menu \"Test\" to 7", ""},
        {"put the icon of menuitem 2 of menu \"Test\"", "7"},
    });
}

TEST_F(MenuScriptTest, WrongValuesRaiseTheirErrors) {
    MenuCreateItems(menu_, "One,Two", -1);
    // The menu has two items, so menuitem 9 is missing from a menu that exists (100), while
    // "Nowhere" is a missing menu (101). With domenu, an unknown name gives 100, but "Audio", a
    // HyperCard name with nothing to run here, gives 197.
    RunTable({
        {"set the accel of menuitem 1 of menu \"Test\" to \"F99\"", "error 138"},
        {"set the userselectable of menuitem 1 of menu \"Test\" to true", "error 144"},
        {"set the menuchar of menu \"Test\" to \"&\"", "error 120"},
        {"set the menuchar of menuitem 1 of menu \"Test\" to \"&\"", "error 120"},
        {"set the type of menuitem 1 of menu \"Test\" to \"widget\"", "error 130"},
        {"set the submenu of menuitem 1 of menu \"Test\" to 5", "error 129"},
        {"put the long enabled of menuitem 1 of menu \"Test\"", "error 68"},
        {"put the enabled of menuitem 9 of menu \"Test\"", "error 100"},
        {"put the enabled of menu \"Nowhere\"", "error 101"},
        {"domenu \"Nothing\"", "error 100"},
        {"domenu \"Audio\"", "error 197"},
    });
}

TEST_F(MenuScriptTest, SubmenusAttachAndACycleIsRefused) {
    ObjectHandle other = TempMenu("Other", "Inner");
    (void)other;
    MenuCreateItems(menu_, "Sub", -1);
    // The item's name "Sub" serves as the name of its submenu in a path, which is how "Inner" is
    // reached. The line that would close the circle raises no error and still turns the item into
    // a submenu item, so the refusal has to be checked on the item itself.
    RunTable({
        {"set the submenu of menuitem 1 of menu \"Test\" to menu \"Other\"", ""},
        {"put the type of menuitem 1 of menu \"Test\"", "submenu"},
        {"put the enabled of menuitem \"Inner\" of menu \"Sub\" of menu \"Test\"", "true"},
        {"set the submenu of menuitem 1 of menu \"Other\" to menu \"Test\"", ""},
        {"put the type of menuitem 1 of menu \"Other\"", "submenu"},
    });
    // The cycle was refused: Other's item holds no submenu.
    ObjectHandle inner = Hold(MenuItemAt(TempMenu("Other2", ""), 0));
    (void)inner;
    ObjectHandle otherItem = Hold(MenuItemAt(other, 0));
    // The item's type is submenu by now, so a null here means that the link was refused and not
    // that the type hides it.
    EXPECT_EQ(MenuItemGetSubMenu(otherItem), nullptr);
}

TEST_F(MenuScriptTest, OnceTheItemIdsAreUsedUpScriptsMakeNoMoreItems) {
    // Making an item in a menu without a view takes no id; it is only refused when none is left.
    // The first line therefore succeeds and leaves the last id to be taken below.
    ResetMenuItemIds(kLastScriptItemId);
    RunTable({
        {"put \"One\" into menu \"Test\"", ""},   // the last id is still free
        {"put the number of menuitems of menu \"Test\"", "1"},
    });
    // A view shows an item and takes the last id.
    EXPECT_EQ(NextMenuItemId(), kLastScriptItemId);
    EXPECT_TRUE(MenuItemIdsUsedUp());
    // All three ways of making an item are refused with the same error, and the count shows that
    // no half-made item stayed behind.
    RunTable({
        {"put \"Two\" after menu \"Test\"", "error 183"},
        {"put \"Two\" after menuitem 1 of menu \"Test\"", "error 183"},
        {"create menuitem with name \"Two\" in menu \"Test\"", "error 183"},
        {"put the number of menuitems of menu \"Test\"", "1"},
        {"put empty into menu \"Test\"", ""},   // emptying makes nothing
        {"put the number of menuitems of menu \"Test\"", "0"},
    });
}

// The program's own application object, which answers the menu roots.
class MenuResetTest : public MenuScriptTest {
protected:
    // SetUp calls this virtual function once the object is fully constructed, so the override is
    // in effect.
    ClassRecord* ApplicationKind() override { return TarnApplicationClass; }
};

TEST_F(MenuResetTest, ResetMenubarRestoresTheBuiltInBar) {
    // The test changes the bar in two ways, an added menu and a renamed item, and the reset has to
    // undo both: the count goes from 9 back to 8 and "Quit" answers to its old name again.
    RunTable({
        {"put the number of menus", "8"},
        {"create menu \"Extra\"", ""},
        {"put the number of menus", "9"},
        {"set the name of menuitem \"Quit\" of menu \"File\" to \"Leave\"", ""},
        {"put the enabled of menuitem \"Leave\" of menu \"File\"", "true"},
        {"reset menubar", ""},
        {"put the number of menus", "8"},
        {"put the accel of menuitem \"Quit\" of menu \"File\"", "Ctrl+Q"},
        {"put the enabled of menuitem \"Leave\" of menu \"File\"", "error 100"},
    });
    // The count alone would not notice a changed order, so the names are compared as well.
    const std::vector<std::string> names = MenuBarMenuNames();
    EXPECT_EQ(names, (std::vector<std::string>{"File", "Edit", "Navigation", "Object", "Text", "Graphic", "Window",
                                               "Help"}));
}

// The user language's names come from "<language>.LGX" beside the program.
TEST_F(MenuResetTest, DoMenuReadsTheUserLanguagesLibrary) {
    // The application keeps the language as a counted string.
    auto setLanguage = [](const std::string& language) {
        // The first byte is the length and the text follows it, so a language name can have at
        // most 255 characters; the longest used here has 35.
        unsigned char counted[256] = {uint8_t(language.size())};
        std::memcpy(counted + 1, language.data(), language.size());
        Handle text = NewStringHandle(counted);
        Send<intptr_t(Handle)>(TheApplication, SelectorOf("SetUserLanguage"), text);
        FreeHandle(text);
    };
    EXPECT_EQ(Run("domenu \"Oeffnen\""), "error 100");   // English: no such item
    setLanguage("Testish");
    g_ran.clear();
    // "Oeffnen" is the second name in the library's table. The second English name is "Open...",
    // so that item is looked up in the bar and its command runs.
    EXPECT_EQ(Run("domenu \"Oeffnen\""), "");
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0].selector, SelectorOf("CmdOpenStack"));
    // The flag that marks a changed language reads 0 again once domenu has used the new one.
    EXPECT_EQ(Send<intptr_t()>(TheApplication, SelectorOf("GetUserLanguageChanged")), 0);
    // The names the library does not have, and the bar's own names, still work.
    EXPECT_EQ(Run("domenu \"Nothing\""), "error 100");
    g_ran.clear();
    // The English name still works while another language is set.
    EXPECT_EQ(Run("domenu \"Open...\""), "");
    EXPECT_EQ(g_ran.size(), 1u);
    // Languages that name no library beside the program translate nothing.
    for (const char* language : {"Nowhere", "../ui/Testish", "/tmp/Testish", ".Testish",
                                 "TestishTestishTestishTestishTestish"}) {
        // Two of these are paths that end in the name of the library. They must fail like a name
        // that does not exist, because the setting is a plain name and not a path.
        setLanguage(language);
        EXPECT_EQ(Run("domenu \"Oeffnen\""), "error 100") << language;
    }
    // Going back to the good name works again, so the failed lookups before it left nothing behind
    // that blocks it.
    setLanguage("Testish");
    EXPECT_EQ(Run("domenu \"Oeffnen\""), "");
}

TEST_F(MenuScriptTest, TheMenusOfTheBarAndTheirCount) {
    // The last line goes through a submenu: "Card" is an item of "New", which is itself an item of
    // "Object".
    RunTable({
        {"put the number of menus", "8"},
        {"put the enabled of menuitem \"Quit\" of menu \"File\"", "true"},
        {"put the accel of menuitem \"Quit\" of menu \"File\"", "Ctrl+Q"},
        {"put the number of menuitems of menu \"Object\"", "7"},
        {"put the enabled of menuitem \"Card\" of menu \"New\" of menu \"Object\"", "true"},
    });
    const std::vector<std::string> names = MenuBarMenuNames();
    EXPECT_EQ(names, (std::vector<std::string>{"File", "Edit", "Navigation", "Object", "Text", "Graphic", "Window",
                                               "Help"}));
}

// DoMenuByName answers 1 when a command was run, -1 for a HyperCard name that has nothing to run
// here, and 0 for a name that is not known at all.
TEST_F(MenuScriptTest, DoMenuFindsItemsByTheirNamesAndTheHyperCardNames) {
    struct Case {
        const char* name;
        int32_t answer;
        Selector ran;
        uint32_t argument;
    };
    // HyperCard names lead to the same commands as the bar's own: "Open Stack..." runs what
    // "Open..." runs, and "FatBits" is the item "200%", whose argument is 2.
    const Case cases[] = {
        {"Open...", 1, SelectorOf("CmdOpenStack"), 0},
        {"Open Stack...", 1, SelectorOf("CmdOpenStack"), 0},
        {"FatBits", 1, SelectorOf("CmdScale"), 2},
        {"200%", 1, SelectorOf("CmdScale"), 2},
        {"Audio", -1, 0, 0},
        {"Nothing at all", 0, 0, 0},
    };
    for (const Case& c : cases) {
        g_ran.clear();
        EXPECT_EQ(DoMenuByName(c.name), c.answer) << c.name;
        // A selector of 0 marks the cases where nothing may run, so there is no entry to look at.
        if (c.ran == 0) {
            EXPECT_TRUE(g_ran.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(g_ran.size(), 1u) << c.name;
        EXPECT_EQ(g_ran[0].selector, c.ran) << c.name;
        EXPECT_EQ(g_ran[0].argument, c.argument) << c.name;
    }
    // A translation is the command id of a built-in item. Here 0 means that the name is known but
    // has no item, and -1 that the name is not in the table; DoMenuByName turns these into -1 and
    // 0.
    EXPECT_EQ(HyperCardMenuCommand("Open Stack..."), 1002);
    EXPECT_EQ(HyperCardMenuCommand("FatBits"), 1612);
    EXPECT_EQ(HyperCardMenuCommand("Audio"), 0);
    EXPECT_EQ(HyperCardMenuCommand("Zork"), -1);
    std::string renamed;
    // Some HyperCard names are translated to another item name instead of an id, which lets them
    // find items that a script has made.
    EXPECT_TRUE(HyperCardMenuRename("Stack Info...", &renamed));
    EXPECT_EQ(renamed, "Info of Stack");
}

TEST_F(MenuScriptTest, StackInfoRunsTheItemNamedInfoOfStack) {
    ObjectHandle info = Hold(CreateMenuIn(SystemMenuRoot(), "Info"));
    MenuCreateItems(info, "Info of Stack", -1);
    ObjectHandle item = Hold(MenuItemAt(info, 0));
    // The argument 41 is there to recognise this item's command in the record of what ran.
    MenuItemSetCommand(item, MenuItemCommand{SelectorOf("CmdMenuTest"), 41, 0});
    EXPECT_EQ(DoMenuByName("Stack Info..."), 1);
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0].argument, 41u);
    // The domenu command tries the name cut at its first blank.
    g_ran.clear();
    // No item has the whole name, so the part before the first blank, "Open...", is tried and
    // found.
    EXPECT_EQ(Run("domenu \"Open... and more\""), "");
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0].selector, SelectorOf("CmdOpenStack"));
}

TEST_F(MenuScriptTest, ATranslatedNameIsFoundThroughTheLanguageTables) {
    const std::vector<uint8_t> english = EnglishMenuTableBytes();
    // Each name has its length in front, 4 for "Neue" and 5 for "Offen", and a zero length ends
    // the table. The two tables are matched by place alone: "open..." is found second in the
    // English one, whatever its case, and gives the second name here.
    std::vector<uint8_t> other = {4, 'N', 'e', 'u', 'e', 5, 'O', 'f', 'f', 'e', 'n', 0};
    std::string out;
    EXPECT_TRUE(TranslateMenuName(english, other, "open...", &out));
    EXPECT_EQ(out, "Offen");
    // The result only says whether the English table has the name. "Close" stands third there, but
    // the other table has two names, so the answer is true with an empty translation; callers have
    // to check for that.
    EXPECT_TRUE(TranslateMenuName(english, other, "Close", &out));
    EXPECT_EQ(out, "");   // the other table ends first
    EXPECT_FALSE(TranslateMenuName(english, other, "Zork", &out));
    EXPECT_EQ(english.size(), 959u);
}

TEST_F(MenuScriptTest, AChoiceSendsDoMenuThenTheMessageThenTheCommand) {
    MenuCreateItems(menu_, "Run", -1);
    ObjectHandle item = Hold(MenuItemAt(menu_, 0));
    MenuItemSetCommand(item, MenuItemCommand{SelectorOf("CmdMenuTest"), 7, 0});
    MenuItemSetMessage(item, "itemMessage");
    // The handlers append to the message box, so its text shows the order in which they ran. The
    // domenu handler passes the message on except when the item's name is "Stop".
    const char* script =
        "on domenu what\r  put \"domenu \" & what & \";\" after msg\r"
        "  if what is \"Stop\" then exit domenu\r  pass domenu\rend domenu\r"
        "on itemMessage\r  put \"message;\" after msg\rend itemMessage\r";
    // The handle is given exactly the length of the text, without the ending zero of the C string.
    Handle text = AllocHandle(uint32_t(std::strlen(script)));
    std::memcpy(HandleData(text), script, std::strlen(script));
    Send<SetScriptMethod>(item, kSelSetScript, text);
    FreeHandle(text);
    ResetMessageBoxText();
    // The name is passed in by the caller, which lets the same item be tried as "Run" and as
    // "Stop" below.
    EXPECT_TRUE(MenuItemDoCommand(item, false, "Run"));
    EXPECT_EQ(MessageBoxText(), "domenu Run;message;");
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0].argument, 7u);
    // A domenu that a handler does not pass runs nothing else.
    g_ran.clear();
    ResetMessageBoxText();
    // The choice counts as handled although neither the message nor the command ran, because a
    // handler took the domenu.
    EXPECT_TRUE(MenuItemDoCommand(item, false, "Stop"));
    EXPECT_EQ(MessageBoxText(), "domenu Stop;");
    EXPECT_TRUE(g_ran.empty());
    // With update-enabled and no handler the item greys and nothing runs.
    g_refuses = true;
    ResetMessageBoxText();
    // With the second argument true, the item first asks whether its command can run. The handler
    // refuses, so the item is disabled, not even domenu is sent and the call returns false.
    EXPECT_FALSE(MenuItemDoCommand(item, true, "Run"));
    EXPECT_EQ(MenuItemGetEnabled(item), 0);
    EXPECT_EQ(MessageBoxText(), "");
}

TEST_F(MenuScriptTest, BeforeAPopupOpensItemsAskTheirCommandsAndAdjustmenu) {
    ObjectHandle owner = nullptr;
    // The search also gives back the view that shows the item, and that is the popup to be
    // updated.
    ObjectHandle scale = Hold(MenuViewItemByOSID(Bar(), 1612, &owner));
    ASSERT_NE(scale, nullptr);
    // The update queries each item's command. The handler reports 2 as the present scale, which
    // equals the argument of the item at position 1 and checks it, but not that of the item at
    // position 0.
    PopupMenuViewUpdateStates(owner);
    win::HMENU popup = AsMenuView(owner)->menu;
    // Scaling: 200% checked (the reported state equals its argument), 100% not.
    EXPECT_NE(win::GetMenuState(popup, 1, win::MF_BYPOSITION) & win::MF_CHECKED, 0u);
    EXPECT_EQ(win::GetMenuState(popup, 0, win::MF_BYPOSITION) & win::MF_CHECKED, 0u);
    EXPECT_EQ(win::GetMenuState(popup, 0, win::MF_BYPOSITION) & win::MF_GRAYED, 0u);
    g_refuses = true;
    // A refused query greys the item in the native menu and disables the item object as well, so
    // both have to agree.
    PopupMenuViewUpdateStates(owner);
    EXPECT_NE(win::GetMenuState(popup, 0, win::MF_BYPOSITION) & win::MF_GRAYED, 0u);
    EXPECT_EQ(MenuItemGetEnabled(scale), 0);
}

TEST_F(MenuScriptTest, DefineClassAddsAClassWithItsInfoClassAndItsSubmenuItems) {
    ClassRecord* base = _GTN_GETCLASSPTR(kClassIdDefaultPart);
    ASSERT_NE(base, nullptr);
    // The card component classes enter their names as they register; this
    // one stands in for them here.
    const std::string super = "widgetbase";
    // The first byte is the length of the name, 10. The escape ends after "0a" because the "w"
    // that follows is not a hexadecimal digit.
    const unsigned char counted[] = "\x0awidgetbase";
    RegisterClassName(counted, base);
    ObjectHandle newMenu = Hold(MenuRootMenuByOSID(SystemMenuRoot(), 1410));
    ObjectHandle deleteMenu = Hold(MenuRootMenuByOSID(SystemMenuRoot(), 1420));
    // The count is taken before the class exists; it is later the zero-based index of the item
    // that the definition appends.
    const int32_t before = MenuItemCount(newMenu);
    const std::string define = "define class \"Gadget\" as " + super +
                               " with script \"on newclass\" & return & \"put 42 into msg\" & return & "
                               "\"end newclass\"";
    // The script belongs to the new class and gets "newclass" as part of the definition, so its 42
    // is already in the message box when the line is done.
    EXPECT_EQ(Run(define), "42");
    EXPECT_EQ(Run("put the result"), "");
    // A class defined without an id takes the hash of its name, and its info class takes the id
    // that follows. One definition therefore uses up two ids.
    const ClassId id = _GTN_GETHASHCODE("Gadget");
    ClassRecord* made = _GTN_GETCLASSPTR(id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->superclass, base);
    ClassRecord* info = _GTN_GETCLASSPTR(id + 1);
    ASSERT_NE(info, nullptr);
    // The info classes mirror the parts: the new info class descends from the info class of the
    // base, and the new class points to it.
    EXPECT_EQ(info->superclass, PersistentClassDataOf(base)->parts.infoClass);
    EXPECT_EQ(PersistentClassDataOf(made)->parts.infoClass, info);
    ASSERT_EQ(MenuItemCount(newMenu), before + 1);
    ObjectHandle item = Hold(MenuItemAt(newMenu, before));
    EXPECT_EQ(ObjectName(item), "Gadget");
    EXPECT_EQ(MenuItemGetCommand(item).selector, SelectorOf("CmdNewCardComponent"));
    // The menu item carries the class id as its argument, so one command can serve all the defined
    // classes.
    EXPECT_EQ(MenuItemGetCommand(item).argument, id);
    ObjectHandle gone = Hold(MenuItemAt(deleteMenu, MenuItemCount(deleteMenu) - 1));
    EXPECT_EQ(ObjectName(gone), "Gadget");
    EXPECT_EQ(MenuItemGetCommand(gone).selector, SelectorOf("CmdDeleteCardComponent"));
    // The name, the id and the next id are each refused once taken.
    // From the message box a command's result shows as its message (44).
    EXPECT_EQ(Run("define class \"gadget\" as " + super), "error 44");
    EXPECT_EQ(GetResult(), "Class could not be created");
    // This id belongs to the info class of "Gadget", so it is taken although no script ever named
    // it.
    EXPECT_EQ(Run("define class id " + std::to_string(id + 1) + " as " + super), "error 44");
    EXPECT_EQ(GetResult(), "Class could not be created");
    // The four errors are, in turn, an id that is not a number, a missing "as", an unknown base
    // class and something that cannot be defined.
    RunTable({
        {"define class id \"abc\" as " + super, "error 156"},
        {"define class \"Other\" " + super, "error 152"},
        {"define class \"Other\" as zork", "error 147"},
        {"define widget", "error 220"},
    });
    // None of the refused definitions left an item in the menu.
    EXPECT_EQ(MenuItemCount(newMenu), before + 1);
}

TEST_F(MenuScriptTest, KeysAScriptMakesReachTheAcceleratorsFirst) {
    // Ctrl+O, as the keyboard commands deliver it.
    DeliverKeyToHandlers(kSelKeyPressed, 'o', 'O', 0x100);
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0].selector, SelectorOf("CmdOpenStack"));
    g_ran.clear();
    DeliverKeyToHandlers(kSelKeyPressed, 'o', 'O', 0x200);   // Shift+O is typing
    EXPECT_TRUE(g_ran.empty());
}

// Items of the built-in bar by their command ids.
constexpr win::WPARAM kOpenItem = 1002, kSaveItem = 1004, kQuitItem = 1016, kNewCardItem = 1411;

// ---- The frame's menu messages through the program's bar ---------------------

// The test's handler stands in front of the application, which quits.
class MenuFrameTest : public MenuScriptTest {
protected:
    // The base SetUp has to run first, because it creates the handler that is linked here.
    void SetUp() override {
        MenuScriptTest::SetUp();
        // What the test's handler does not answer goes on to the application. That is how the
        // recorded commands and a real quit can both happen in one test.
        Send<HandlerLinkMethod>(handler_, kSelSetNextHandler, TheApplication);
    }
};

// A script on a built-in item that writes what domenu was given into the
// message box and passes it on or not.
void RecordDoMenu(ObjectHandle item, bool passes) {
    // The handler writes its two parameters with a bar between them: first what was chosen, then
    // the menu it came from. Using "into" replaces older text, so the box holds the last domenu
    // only.
    const std::string script = std::string("on domenu what, where\r  put what & \"|\" & where into msg\r") +
                               (passes ? "  pass domenu\r" : "") + "end domenu\r";
    Handle text = AllocHandle(uint32_t(script.size()));
    std::memcpy(HandleData(text), script.data(), script.size());
    Send<SetScriptMethod>(item, kSelSetScript, text);
    FreeHandle(text);
}

// File ▸ Quit and the system menu's Close both send the Quit item's domenu;
// a script that does not pass it keeps the program running.
TEST_F(MenuFrameTest, TheFramesQuitMessagesSendTheQuitItemsDoMenu) {
    const std::pair<win::UINT, win::WPARAM> messages[] = {{win::WM_COMMAND, kQuitItem},
                                                          {win::WM_SYSCOMMAND, win::SC_CLOSE}};
    RecordDoMenu(ItemOf(kQuitItem), false);
    for (const auto& [message, wParam] : messages) {
        // The box is emptied before each message, or the text of the first would make the second
        // seem to have worked.
        ResetMessageBoxText();
        win::SendMessage(frame_, message, wParam, 0);
        EXPECT_EQ(MessageBoxText(), "Quit|File") << message;
        // The script did not pass domenu, so the quit command never ran and the window must still
        // be there.
        EXPECT_TRUE(win::IsWindow(frame_)) << message;
    }
}

TEST_F(MenuFrameTest, FileQuitThenQuits) {
    RecordDoMenu(ItemOf(kQuitItem), true);
    ResetMessageBoxText();
    win::SendMessage(frame_, win::WM_COMMAND, kQuitItem, 0);
    EXPECT_EQ(MessageBoxText(), "Quit|File");
    // The window is gone because the script passed domenu on and the item's command went through
    // the handler to the application.
    EXPECT_FALSE(win::IsWindow(frame_));
}

TEST_F(MenuFrameTest, TheSystemCloseThenQuits) {
    RecordDoMenu(ItemOf(kQuitItem), true);
    ResetMessageBoxText();
    // Closing from the system menu takes the same path as the Quit item, so the script sees the
    // same two parameters and the window is gone afterwards.
    win::SendMessage(frame_, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    EXPECT_EQ(MessageBoxText(), "Quit|File");
    EXPECT_FALSE(win::IsWindow(frame_));
}

TEST_F(MenuFrameTest, CtrlQIsTheQuitItemExceptWhileTheMouseIsCaptured) {
    RecordDoMenu(ItemOf(kQuitItem), true);
    // Puts the keys into the input queue and then runs the messages through the program's own
    // dispatch, where accelerators are looked up; sending them straight to the window would miss
    // that step.
    auto pressCtrlQ = [&] {
        win::InjectKeyDown(win::VK_CONTROL);
        win::InjectKey('Q');
        win::InjectKeyUp(win::VK_CONTROL);
        win::MSG message;
        // Quitting destroys the frame in the middle of this loop, so the window is checked before
        // each message is fetched, and a quit message ends the loop without being dispatched.
        while (win::IsWindow(frame_) && win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE)) {
            if (message.message == win::WM_QUIT) break;
            DispatchAppMessage(&message);
        }
    };
    ResetMessageBoxText();
    // While the frame has the mouse captured, as during a drag, the key must not start a menu
    // command: the box stays empty and the window stays open.
    win::SetCapture(frame_);
    pressCtrlQ();
    win::ReleaseCapture();
    EXPECT_EQ(MessageBoxText(), "");
    ASSERT_TRUE(win::IsWindow(frame_));
    // The same keys work once the capture is released, which shows that the first press was held
    // back by the capture alone.
    pressCtrlQ();
    EXPECT_EQ(MessageBoxText(), "Quit|File");
    EXPECT_FALSE(win::IsWindow(frame_));
}

TEST_F(MenuFrameTest, ASubmenuItemsDoMenuNamesItsSubmenuAndTheTopMenu) {
    RecordDoMenu(ItemOf(kNewCardItem), false);
    ResetMessageBoxText();
    win::SendMessage(frame_, win::WM_COMMAND, kNewCardItem, 0);
    // For an item in a submenu, the first parameter joins the submenu's name and the item's, "New"
    // and "Card", and the second names the menu of the bar at the top, "Object".
    EXPECT_EQ(MessageBoxText(), "New Card|Object");
    // A number no item has is not taken.
    EXPECT_FALSE(DoMenuCommand(frame_, 4242));
}

TEST_F(MenuFrameTest, TheFramesPopupShowsOnlyWhatTheHandlersCanDo) {
    // The bar has to be shown first, because the test reads the native menu that is attached to
    // the frame.
    Send<intptr_t(uint8_t)>(Bar(), kSelBarSetVisible, uint8_t(1));
    win::HMENU file = win::GetSubMenu(win::GetMenu(frame_), 0);
    ASSERT_NE(file, nullptr);
    // Windows sends these two messages in this order when a menu is opened, and the test does the
    // same without opening one. The File popup's item states are brought up to date before they
    // are read.
    win::SendMessage(frame_, win::WM_INITMENU, reinterpret_cast<win::WPARAM>(win::GetMenu(frame_)), 0);
    win::SendMessage(frame_, win::WM_INITMENUPOPUP, reinterpret_cast<win::WPARAM>(file), 0);
    // Quit is enabled by the application behind the test's handler, Open by the handler itself.
    // Save finds nobody in the chain who answers and is greyed.
    EXPECT_EQ(win::GetMenuState(file, kQuitItem, win::MF_BYCOMMAND) & win::MF_GRAYED, 0u);
    EXPECT_EQ(win::GetMenuState(file, kOpenItem, win::MF_BYCOMMAND) & win::MF_GRAYED, 0u);   // the test's handler
    EXPECT_NE(win::GetMenuState(file, kSaveItem, win::MF_BYCOMMAND) & win::MF_GRAYED, 0u);   // nobody saves
}

}  // namespace
