// Stored menus and items: their records byte for byte, items made from
// text, contents, the text rules of labels, the command ids of script-made
// items, and the accelerator tables with their text forms and dispatch.
#include <gtest/gtest.h>

#include <cstring>

#include "menu_test_support.h"
#include "ui/menu_accelerators.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Text rules ------------------------------------------------------------------

TEST(MenuText, MnemonicsComeOutOfTexts) {
    // The mnemonic is the character after a single ampersand, and only that ampersand is taken
    // out. A doubled one stays doubled, so "A&&B&C" gives "A&&BC" with 'C'. An ampersand with
    // nothing after it stays in the text and gives 0.
    struct Case {
        const char* text;
        const char* rest;
        char mnemonic;
    };
    const Case cases[] = {
        {"&File", "File", 'F'},         {"Save && Exit", "Save && Exit", 0}, {"A&&B&C", "A&&BC", 'C'},
        {"Trailing&", "Trailing&", 0},  {"Sa&ve a Copy...", "Save a Copy...", 'v'}, {"", "", 0},
    };
    for (const Case& c : cases) {
        // MenuMnemonicChar edits the string it is given, so each case works on its own copy and
        // both the returned character and the remaining text are checked.
        std::string text = c.text;
        EXPECT_EQ(MenuMnemonicChar(&text), uint8_t(c.mnemonic)) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(MenuText, LabelsMarkTheMenuCharacterAndDoubleAmpersands) {
    struct Case {
        const char* name;
        char menuChar;
        const char* label;
    };
    // Ampersands in the name are doubled so that they show as text, then a single one marks the
    // menu character: "a&b" with 'b' becomes "a&&&b". The match respects case, so 'e' finds
    // nothing to mark in "Exit" while 'E' does.
    const Case cases[] = {
        {"Save & Quit", 'Q', "Save && &Quit"}, {"Exit", 'e', "Exit"}, {"Exit", 'E', "&Exit"},
        {"File", 0, "File"},                  {"a&b", 'b', "a&&&b"},
    };
    for (const Case& c : cases) EXPECT_EQ(MenuTextWithMnemonic(c.name, uint8_t(c.menuChar)), c.label) << c.name;
    // A long name is cut so that the label holds at most 254 characters.
    EXPECT_EQ(MenuTextWithMnemonic(std::string(300, 'x'), 0).size(), 254u);
}

TEST(MenuText, ScriptItemIdsStartAt3200AndAreRefusedOnceUsedUp) {
    // The id counter is shared by the whole program, so the test sets it back at its start and
    // again at its end; ids left near the limit would be refused to whoever asks next.
    ResetMenuItemIds();
    EXPECT_EQ(NextMenuItemId(), 3200u);
    EXPECT_EQ(NextMenuItemId(), 3201u);
    // The argument is the next id to be handed out, which reaches the limit without counting up to
    // it.
    ResetMenuItemIds(kLastScriptItemId);
    EXPECT_EQ(NextMenuItemId(), kLastScriptItemId);
    // Past the Windows menu's 16-bit ids nothing wraps into the built-in range.
    EXPECT_EQ(NextMenuItemId(), 0u);
    // The refusal lasts: a second request past the end still gets 0, until the counter is reset.
    EXPECT_EQ(NextMenuItemId(), 0u);
    ResetMenuItemIds();
}

// ---- Accelerators -----------------------------------------------------------------

TEST(MenuAccelerators, TextFormsParseAndFormatAlike) {
    // The modifier bits add up: Ctrl is 1, Shift 2 and Alt 4, so "alt+shift+f2" gives 6. Function
    // keys count up from 0x70 for F1, which puts F2 at 0x71 and F24 at 0x87. In "Ctrl++" the last
    // plus is the key itself and not a separator. Input may be in any case; the formatted text has
    // one fixed spelling.
    struct Case {
        const char* text;
        uint8_t key;
        uint8_t mods;
        const char* formatted;
    };
    const Case cases[] = {
        {"Ctrl+Shift+W", 'W', 3, "Ctrl+Shift+W"}, {"alt+shift+f2", 0x71, 6, "Alt+Shift+F2"},
        {"Shift+Del", 0x2E, 2, "Shift+Del"},      {"Ctrl++", 0x6B, 1, "Ctrl++"},
        {"Ctrl+-", 0x6D, 1, "Ctrl+-"},            {"F4", 0x73, 0, "F4"},
        {"F24", 0x87, 0, "F24"},                   {"Ctrl+Space", 0x20, 1, "Ctrl+Space"},
        {"ctrl+num5", 0x65, 1, "Ctrl+NUM5"},       {"Ctrl+q", 'Q', 1, "Ctrl+Q"},
    };
    for (const Case& c : cases) {
        uint8_t key = 0, mods = 0;
        ASSERT_TRUE(ParseAcceleratorText(c.text, &key, &mods)) << c.text;
        EXPECT_EQ(key, c.key) << c.text;
        EXPECT_EQ(mods, c.mods) << c.text;
        EXPECT_EQ(FormatAcceleratorText(key, mods), c.formatted) << c.text;
    }
    uint8_t key = 0, mods = 0;
    // Only F1 to F24 exist, so the numbers just outside both ends are refused.
    EXPECT_FALSE(ParseAcceleratorText("F25", &key, &mods));
    EXPECT_FALSE(ParseAcceleratorText("Ctrl+F0", &key, &mods));
    // With key 0 the text is the modifier prefix alone.
    EXPECT_EQ(FormatAcceleratorText(0, 1), "Ctrl+");
}

TEST(MenuAccelerators, AKeyKeepsItsFirstOwnerAndAnItemHasOneEntry) {
    AcceleratorTable* table = NewAcceleratorTable();
    // These variables only lend distinct addresses that stand for views and items; the test never
    // looks at their values.
    int a = 0, b = 0, view = 0;
    EXPECT_TRUE(AddAcceleratorEntry(table, &view, &a, 'S', kAccelCtrl, 0));
    // Ctrl+S already belongs to a, so b is refused, while a itself may add the same key again.
    EXPECT_FALSE(AddAcceleratorEntry(table, &view, &b, 'S', kAccelCtrl, 0));
    EXPECT_TRUE(AddAcceleratorEntry(table, &view, &a, 'S', kAccelCtrl, 0));
    // A new key for a replaces its entry instead of adding a second one. This also frees Ctrl+S,
    // which is why b can take it below.
    EXPECT_TRUE(AddAcceleratorEntry(table, &view, &a, 'T', kAccelCtrl, 0));
    ASSERT_EQ(table->Count(), 1);
    EXPECT_EQ(table->entries[0].key, 'T');
    EXPECT_TRUE(AddAcceleratorEntry(table, &view, &b, 'S', kAccelCtrl, 0));
    EXPECT_TRUE(RemoveAccelerators(table, &view, &a));
    // The second removal finds nothing left for a and says so; the one entry still counted is b's.
    EXPECT_FALSE(RemoveAccelerators(table, &view, &a));
    EXPECT_EQ(table->Count(), 1);
    DisposeAcceleratorTable(table);
}

TEST(MenuAccelerators, TheTableGrowsAndShrinksInStepsOfTwenty) {
    AcceleratorTable* table = NewAcceleratorTable();
    EXPECT_EQ(table->capacity, 0);
    int items[41] = {};
    int view = 0, other = 0;
    // The keys run from 0x41 to 0x54 and must differ, because a key that is already taken would be
    // refused and the table would stay short of 20.
    for (int i = 0; i < 20; ++i) AddAcceleratorEntry(table, &view, &items[i], uint8_t(0x41 + i), kAccelCtrl, 0);
    EXPECT_EQ(table->capacity, 20);
    // The 21st entry makes the table grow from 20 to 40 places. It belongs to another view, so it
    // outlives the removal below.
    AddAcceleratorEntry(table, &other, &items[20], 0x70, 0, 0);
    EXPECT_EQ(table->capacity, 40);
    EXPECT_EQ(table->Count(), 21);
    // A null item removes all entries of the view, here 20 of the 21. The one left needs only a
    // single step, so the capacity falls back to 20.
    EXPECT_TRUE(RemoveAccelerators(table, &view, nullptr));
    EXPECT_EQ(table->Count(), 1);
    EXPECT_EQ(table->capacity, 20);
    DisposeAcceleratorTable(table);
}

std::vector<std::pair<void*, void*>> g_ran;
// Stands in for the code that would run the item and notes the calls in order, so the tests can
// tell which table's entry was chosen.
void Recorder(win::HWND, ObjectHandle view, ObjectHandle item) { g_ran.push_back({view, item}); }

TEST(MenuAccelerators, DispatchFollowsTheModalRulesAndTheGlobalTableFirst) {
    AcceleratorTable* global = NewAcceleratorTable();
    AcceleratorTable* local = NewAcceleratorTable();
    int save = 0, copy = 0, localSave = 0, localKey = 0, gv = 0, lv = 0;
    // The last argument is the flag that lets an entry work while a modal dialog is up. Ctrl+S is
    // in both tables, flagged only in the local one, so the two states below pick different
    // entries for the same key.
    AddAcceleratorEntry(global, &gv, &save, 'S', kAccelCtrl, 0);
    AddAcceleratorEntry(global, &gv, &copy, 'C', kAccelCtrl, 1);
    AddAcceleratorEntry(local, &lv, &localSave, 'S', kAccelCtrl, 1);
    AddAcceleratorEntry(local, &lv, &localKey, 'K', kAccelCtrl, 0);
    SetGlobalAccelerators(global);
    SetLocalAccelerators(local);
    SetAcceleratorRunner(&Recorder);
    // The modal count lives in these shared globals; a fresh record makes it 0 whatever ran
    // before.
    AppGlobals = AppGlobalsRecord{};
    g_ran.clear();
    EXPECT_TRUE(DispatchAccelerator('S', kAccelCtrl, nullptr, nullptr));
    EXPECT_TRUE(DispatchAccelerator('K', kAccelCtrl, nullptr, nullptr));
    EXPECT_FALSE(DispatchAccelerator('J', kAccelCtrl, nullptr, nullptr));
    ASSERT_EQ(g_ran.size(), 2u);
    EXPECT_EQ(g_ran[0].second, &save);   // the global entry runs
    EXPECT_EQ(g_ran[1].second, &localKey);
    g_ran.clear();
    // With a dialog up, entries without the flag are passed over. The global Ctrl+S is skipped and
    // the search goes on to the flagged local one, while Ctrl+K has only an unflagged entry and is
    // not taken.
    AppGlobals.modalCount = 1;
    EXPECT_TRUE(DispatchAccelerator('C', kAccelCtrl, nullptr, nullptr));   // flagged: works in a dialog
    EXPECT_TRUE(DispatchAccelerator('S', kAccelCtrl, nullptr, nullptr));   // the local flagged one
    EXPECT_FALSE(DispatchAccelerator('K', kAccelCtrl, nullptr, nullptr));
    ASSERT_EQ(g_ran.size(), 2u);
    EXPECT_EQ(g_ran[0].second, &copy);
    EXPECT_EQ(g_ran[1].second, &localSave);
    // Neither table holds Escape or Alt+F4, so dispatch answers them itself: Escape only while a
    // dialog is up, Alt+F4 here with none.
    EXPECT_TRUE(DispatchAccelerator(win::VK_ESCAPE, 0, nullptr, nullptr));
    AppGlobals.modalCount = 0;
    EXPECT_FALSE(DispatchAccelerator(win::VK_ESCAPE, 0, nullptr, nullptr));
    EXPECT_TRUE(DispatchAccelerator(win::VK_F4, kAccelAlt, nullptr, nullptr));
    // Script keys: Shift alone with a letter is typing.
    g_ran.clear();
    // The modifier masks differ from the table's bits: 0x200 is Shift and 0x100 is Ctrl. The
    // lower-case 's' still finds the entry made for 'S'.
    EXPECT_FALSE(DispatchAcceleratorChar('s', 0x200, 0));
    EXPECT_TRUE(DispatchAcceleratorChar('s', 0x100, 0));
    EXPECT_EQ(g_ran.size(), 1u);
    SetAcceleratorRunner(nullptr);
    DisposeAcceleratorTable(global);
    DisposeAcceleratorTable(local);
    // Disposing of the installed global table also uninstalls it, so no pointer to the freed table
    // stays behind.
    EXPECT_EQ(GlobalAccelerators(), nullptr);
}

// ---- Records ----------------------------------------------------------------------

class MenuRecordsTest : public MenuWorldTest {
protected:
    ObjectHandle NewRecord(ClassRecord* cls) { return Hold(NewObject(cls)); }
    Bytes Write(ObjectHandle record) {
        const uint32_t size = RecordGetSize(record, true);
        // The buffer starts as 0xEE so that a byte the writer leaves out shows up as a mismatch
        // where zero is expected. The size is asked with the same flag as the write, and the two
        // must agree.
        Bytes bytes(size, 0xEE);
        RecordBuffer buffer{bytes.data(), size};
        EXPECT_EQ(RecordWrite(record, &buffer, 0, true), size);
        return bytes;
    }
    // The bytes of this class's own part, after the info-record part.
    Bytes OwnPart(ObjectHandle record, const Bytes& all) {
        // The length of the info-record part is measured on a fresh base object. This holds as
        // long as the tested record's own base part has kept that default size.
        ObjectHandle base = NewObject(InfoRecordClass);
        const uint32_t start = RecordGetSize(base, true);
        Release(base);
        (void)record;
        return Bytes(all.begin() + start, all.end());
    }
};

TEST_F(MenuRecordsTest, MenuInfoHasItsKnownBytesAndReadsBack) {
    auto* info = static_cast<MenuInfo*>(NewRecord(MenuInfoClass));
    EXPECT_EQ(OwnPart(info, Write(info)), (Bytes{0, 0, 0, 0}));
    info->menuChar = 'F';
    info->autoInsert = 1;
    // A negative value shows the sign and the byte order: -2 is stored in two bytes, low byte
    // first, as FE FF.
    info->defaultItem = -2;
    const Bytes all = Write(info);
    EXPECT_EQ(OwnPart(info, all), (Bytes{'F', 1, 0xFE, 0xFF}));
    auto* copy = static_cast<MenuInfo*>(NewRecord(MenuInfoClass));
    RecordBuffer buffer{const_cast<uint8_t*>(all.data()), uint32_t(all.size())};
    EXPECT_EQ(RecordRead(copy, &buffer, 0, uint32_t(all.size()), true), all.size());
    EXPECT_EQ(copy->menuChar, 'F');
    EXPECT_EQ(copy->autoInsert, 1);
    EXPECT_EQ(copy->defaultItem, -2);
    // A part cut short is refused.
    EXPECT_EQ(RecordRead(copy, &buffer, 0, uint32_t(all.size() - 1), true), kRecordFailed);
}

TEST_F(MenuRecordsTest, MenuItemInfoHasItsKnownBytesWithAndWithoutAMessage) {
    auto* info = static_cast<MenuItemInfo*>(NewRecord(MenuItemInfoClass));
    // Without a message the own part is 40 bytes long, zero except for the bytes set here.
    Bytes defaults(40, 0);
    defaults[4] = 1;   // enabled
    defaults[7] = 1;   // version
    const uint32_t none = kNoBuiltInCommand;
    // The selector takes bytes 8 to 11, low byte first, so the constant is split by shifting.
    for (int i = 0; i < 4; ++i) defaults[size_t(8 + i)] = uint8_t(none >> (8 * i));
    defaults[18] = 1;   // a command item
    EXPECT_EQ(OwnPart(info, Write(info)), defaults);
    info->key = 'S';
    info->modifiers = 3;
    info->menuChar = 'a';
    info->markChar = '*';
    info->checkmark = 1;
    info->lockAdjust = 1;
    info->command = MenuItemCommand{0x01020304, 0x0A0B0C0D, 2};
    info->type = kMenuItemSubmenu;
    info->iconId = 0x11223344;
    info->submenuId = 0x55667788;
    info->textStyle = 0x0102;
    const unsigned char message[] = "\x05hello";
    info->message = NewStringHandle(message);
    const Bytes all = Write(info);
    // The 40 fixed bytes come first, with numbers low byte first: 0x01020304 is stored as 4, 3, 2,
    // 1. The message follows as its length byte 5, the five letters and two zero bytes, which
    // makes 48 in all.
    const Bytes expected = {'S', 3, 'a', '*', 1, 1, 1, 1, 4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A, 2, 0, 5, 0,
                            0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, 5, 'h', 'e', 'l', 'l', 'o', 0, 0};
    EXPECT_EQ(OwnPart(info, all), expected);
    auto* copy = static_cast<MenuItemInfo*>(NewRecord(MenuItemInfoClass));
    RecordBuffer buffer{const_cast<uint8_t*>(all.data()), uint32_t(all.size())};
    ASSERT_EQ(RecordRead(copy, &buffer, 0, uint32_t(all.size()), true), all.size());
    // Writing the copy again and comparing all bytes covers each stored field at once, the message
    // included.
    EXPECT_EQ(Write(copy), all);
    // Version 0 holds no text style.
    Bytes old = all;
    // The own part is the last 48 bytes, so its start is counted back from the end; the version
    // stands 7 bytes into it.
    const size_t at = all.size() - expected.size();
    old[at + 7] = 0;
    RecordBuffer oldBuffer{old.data(), uint32_t(old.size())};
    // The copy still has text style 0x0102 from the read above, so the 0 below shows that reading
    // an old record clears the field although the style bytes are still in the buffer.
    ASSERT_EQ(RecordRead(copy, &oldBuffer, 0, uint32_t(old.size()), true), old.size());
    EXPECT_EQ(copy->textStyle, 0);
    EXPECT_EQ(copy->version, 0);
}

// ---- Items from text ----------------------------------------------------------------

struct ItemView {
    std::string name;
    bool enabled;
    uint16_t type;
    // The generated comparison lets a whole menu be checked against a list in one expectation.
    bool operator==(const ItemView&) const = default;
};
std::vector<ItemView> Items(ObjectHandle menu) {
    std::vector<ItemView> out;
    for (int32_t i = 0; i < MenuItemCount(menu); ++i) {
        // MenuItemAt hands out a reference that the caller must release, so the item is let go
        // once its values are copied.
        ObjectHandle item = MenuItemAt(menu, i);
        out.push_back({ObjectName(item), MenuItemGetEnabled(item) != 0, MenuItemGetType(item)});
        Release(item);
    }
    return out;
}

TEST_F(MenuRecordsTest, ItemsComeFromCommaOrReturnSeparatedText) {
    // A leading "(" makes an item disabled and is not part of its name; a lone "-" becomes a
    // separator, type 6.
    ObjectHandle menu = TempMenu("Test", "Open,(Close,-,Quit");
    EXPECT_EQ(Items(menu), (std::vector<ItemView>{{"Open", true, 1}, {"Close", false, 1}, {"-", true, 6},
                                                  {"Quit", true, 1}}));
    EXPECT_EQ(MenuContents(menu), "Open\rClose\r-\rQuit");
    // Position -1 replaces the whole contents, and the empty piece between the two commas makes no
    // item.
    MenuCreateItems(menu, "A,,B", -1);
    EXPECT_EQ(MenuContents(menu), "A\rB");
    // As soon as the text holds a return, only returns separate items, so the comma in "x, y"
    // stays in the name.
    MenuCreateItems(menu, "x, y\rz", -1);
    EXPECT_EQ(MenuContents(menu), "x, y\rz");
    // Positions count from 0 here: 1 puts "C" before the old second item.
    MenuCreateItems(menu, "C", 1);
    EXPECT_EQ(MenuContents(menu), "x, y\rC\rz");
    MenuCreateItems(menu, "one,two,three,four", -1);
    EXPECT_EQ(MenuItemCount(menu), 4);
    // An item's name is cut to 255 characters, the longest a one-byte length can count.
    MenuCreateItems(menu, std::string(300, 'n'), -1);
    ASSERT_EQ(MenuItemCount(menu), 1);
    EXPECT_EQ(MenuContents(menu), std::string(255, 'n'));
}

TEST_F(MenuRecordsTest, ASubmenuCycleIsRefused) {
    ObjectHandle a = TempMenu("A", "to b");
    ObjectHandle b = TempMenu("B", "to a");
    ObjectHandle itemA = Hold(MenuItemAt(a, 0));
    ObjectHandle itemB = Hold(MenuItemAt(b, 0));
    // Both items become submenu items first, so a refusal below is owed to the cycle and not to
    // the item's type.
    MenuItemSetType(itemA, kMenuItemSubmenu);
    MenuItemSetType(itemB, kMenuItemSubmenu);
    EXPECT_TRUE(MenuItemSetSubMenu(itemA, b));
    EXPECT_FALSE(MenuItemSetSubMenu(itemB, a));   // b would hold a, which holds b
    EXPECT_FALSE(MenuItemSetSubMenu(itemA, a));   // itself
    ObjectHandle sub = MenuItemGetSubMenu(itemA);
    EXPECT_EQ(sub, b);
    // The getter returns a reference of its own, which has to be released.
    Release(sub);
    // Once the item is a command item again, it no longer reports a submenu.
    MenuItemSetType(itemA, kMenuItemCommand);
    EXPECT_EQ(MenuItemGetSubMenu(itemA), nullptr);
}

TEST_F(MenuRecordsTest, APopupViewFollowsItsMenu) {
    ObjectHandle menu = TempMenu("Test", "Open,Close");
    ObjectHandle view = Hold(NewPopupMenuView(menu, nullptr));
    win::HMENU popup = AsMenuView(view)->menu;
    ASSERT_EQ(win::GetMenuItemCount(popup), 2);
    // Script-made items take ids from 3200.
    EXPECT_EQ(win::GetMenuItemID(popup, 0), 3200u);
    EXPECT_EQ(win::GetMenuItemID(popup, 1), 3201u);
    // Adding an item leaves the ids already given alone; the new one takes the next, 3202.
    MenuCreateItems(menu, "Quit", 2);
    ASSERT_EQ(win::GetMenuItemCount(popup), 3);
    EXPECT_EQ(win::GetMenuItemID(popup, 2), 3202u);
    ObjectHandle close = Hold(MenuItemAt(menu, 1));
    MenuItemSetEnabled(close, false);
    MenuItemSetHilite(close, true);
    EXPECT_NE(win::GetMenuState(popup, 1, win::MF_BYPOSITION) & win::MF_GRAYED, 0u);
    // A moved item keeps its state and id.
    Send<SetNumberMethod>(close, kSelSetNumber, 0, uint8_t(1));
    EXPECT_EQ(win::GetMenuItemID(popup, 0), 3201u);
    const win::UINT state = win::GetMenuState(popup, 0, win::MF_BYPOSITION);
    EXPECT_NE(state & win::MF_GRAYED, 0u);
    EXPECT_NE(state & win::MF_CHECKED, 0u);
    char text[64] = {};
    win::GetMenuString(popup, 0, text, sizeof text, win::MF_BYPOSITION);
    EXPECT_STREQ(text, "Close");
    // Changes to the item reach the native menu at once, without rebuilding the view.
    SetObjectName(close, "Shut");
    win::GetMenuString(popup, 0, text, sizeof text, win::MF_BYPOSITION);
    EXPECT_STREQ(text, "Shut");
    // The accelerator's text goes into the same native string after a tab, which Windows uses to
    // set it in a column of its own.
    MenuItemSetAccelerator(close, 'W', kAccelCtrl);
    win::GetMenuString(popup, 0, text, sizeof text, win::MF_BYPOSITION);
    EXPECT_STREQ(text, "Shut\tCtrl+W");
    MenuCreateItems(menu, "Only", -1);
    EXPECT_EQ(win::GetMenuItemCount(popup), 1);
}

}  // namespace
