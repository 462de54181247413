// Menus: the calls on menu records, the bar in the frame, tracking by keys
// and mouse with its notifications, system menus, pop-ups and accelerators.
#include "ui_test_support.h"

namespace uitest {
namespace {

// Drives menus as a user would: keys and clicks are queued first, then a pump or a tracking call
// consumes them in the menu's own loop. The frame's window procedure logs its messages and
// commands in shared lists, which the tests read once the loop has ended. What must be looked at
// while a menu is open is done by idle hooks, which take no arguments and so share state with
// their tests through globals. Those globals, and the lists, have to be reset before a test counts
// on them.
constexpr UINT kOpen = 101, kSave = 102, kExit = 103, kCopy = 201, kPaste = 202, kHelp = 301;

// Position of the item to run when a mnemonic is unknown; a negative value leaves the message to
// DefWindowProc.
int g_menuCharAnswer = 0;
// Filled by FrameProc. An item can appear in drawn more than once, as an entry is added for every
// drawing request, and height is that of the latest one.
struct OwnerMenuLog {
    std::vector<uintptr_t> measured;
    std::vector<std::pair<UINT, UINT>> drawn;   // id, state
    int height = 0;
} g_ownerMenu;

// Logs before it handles anything, so messages answered early are still seen by Of().
LRESULT FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Log().push_back({h, m, w, l});
    if (m == WM_MEASUREITEM) {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
        if (mi->CtlType == ODT_MENU) {
            g_ownerMenu.measured.push_back(mi->itemData);
            // An arbitrary size for the test; the height must come back in the rectangle of
            // WM_DRAWITEM.
            mi->itemWidth = 60;
            mi->itemHeight = 30;
            return TRUE;
        }
    }
    if (m == WM_DRAWITEM) {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        if (di->CtlType == ODT_MENU) {
            g_ownerMenu.drawn.push_back({di->itemID, di->itemState});
            g_ownerMenu.height = di->rcItem.bottom - di->rcItem.top;
            return TRUE;
        }
    }
    // The high word tells the source: 0 for a menu, 1 for an accelerator. The message still goes
    // on to DefWindowProc.
    if (m == WM_COMMAND) Commands().push_back({LOWORD(DWORD(w)), HIWORD(DWORD(w)), reinterpret_cast<HWND>(l)});
    // The low word carries the item's position and the high word the action, so an answer of 2
    // runs the third item of the bar.
    if (m == WM_MENUCHAR && g_menuCharAnswer >= 0) return LRESULT(MAKELPARAM(g_menuCharAnswer, MNC_EXECUTE));
    return DefWindowProc(h, m, w, l);
}

class UiMenusTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Reset here because the global outlives a test that sets it.
        g_menuCharAnswer = -1;
        wintest::RegisterSimple("MenuFrame", FrameProc);
        bar = CreateMenu();
        file = CreatePopupMenu();
        edit = CreatePopupMenu();
        AppendMenu(file, MF_STRING, kOpen, "&Open...\tCtrl+O");
        AppendMenu(file, MF_STRING | MF_GRAYED, kSave, "&Save\tCtrl+S");
        AppendMenu(file, MF_SEPARATOR, 0, nullptr);
        AppendMenu(file, MF_STRING, kExit, "E&xit");
        AppendMenu(edit, MF_STRING | MF_CHECKED, kCopy, "&Copy");
        AppendMenu(edit, MF_STRING, kPaste, "&Paste");
        // From here the pop-up belongs to the bar: deleting this entry with DeleteMenu would
        // destroy it too.
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
        AppendMenu(bar, MF_STRING, kHelp, "&Help");
        frame = CreateWindow("MenuFrame", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 300, nullptr, bar,
                             nullptr, nullptr);
        SetActiveWindow(frame);
        SetFocus(frame);
        // Creating and activating the frame causes messages of its own. They are drained before
        // the lists are cleared, so the tests can expect exact counts.
        PumpMessages();
        Log().clear();
        Commands().clear();
    }
    // The key goes down and up while Alt is held, which makes it a mnemonic for the bar instead of
    // plain input.
    void AltKey(int vk) {
        InjectKeyDown(VK_MENU);
        InjectKey(vk);
        InjectKeyUp(VK_MENU);
    }
    // Returns copies in order of arrival, so the result stays valid when the log grows.
    std::vector<Received> Of(UINT msg) const {
        std::vector<Received> out;
        for (const Received& r : Log())
            if (r.hwnd == frame && r.msg == msg) out.push_back(r);
        return out;
    }
    HMENU bar = nullptr, file = nullptr, edit = nullptr;
    HWND frame = nullptr;
};

TEST_F(UiMenusTest, MenuCallsKeepItemsAndStates) {
    EXPECT_TRUE(IsMenu(bar));
    EXPECT_EQ(GetMenu(frame), bar);
    EXPECT_EQ(GetMenuItemCount(bar), 3);
    EXPECT_EQ(GetSubMenu(bar, 0), file);
    // An item that opens a pop-up has no command id, which is answered as -1.
    EXPECT_EQ(GetMenuItemID(bar, 0), UINT(-1));
    EXPECT_EQ(GetMenuItemID(bar, 2), kHelp);
    // For a pop-up the high byte is its number of items, here Open, Save, the separator and Exit:
    // 4 << 8 is 0x400.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), MF_POPUP | (4u << 8));
    EXPECT_EQ(GetMenuState(bar, kSave, MF_BYCOMMAND), MF_GRAYED);   // found inside the pop-up
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), MF_SEPARATOR);
    EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), UINT(-1));
    char buf[32];
    // The ampersand and the tab count, the closing zero does not: 8 for &Open..., 1 for the tab
    // and 6 for Ctrl+O make 15.
    EXPECT_EQ(GetMenuString(bar, kOpen, buf, sizeof buf, MF_BYCOMMAND), 15);
    EXPECT_STREQ(buf, "&Open...\tCtrl+O");
    // The answer is the state before the call, so the next call reports the unchecked state set
    // here.
    EXPECT_EQ(CheckMenuItem(bar, kCopy, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(bar, kCopy, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(bar, 999, MF_CHECKED), DWORD(-1));
    // This too answers the earlier state; the new one is read back on the next line.
    EXPECT_EQ(EnableMenuItem(bar, kSave, MF_BYCOMMAND | MF_ENABLED), BOOL(MF_GRAYED));
    EXPECT_EQ(GetMenuState(file, kSave, MF_BYCOMMAND), MF_ENABLED);
    EXPECT_TRUE(InsertMenu(file, 0, MF_BYPOSITION | MF_STRING, 100, "&New"));
    EXPECT_TRUE(InsertMenu(file, kExit, MF_BYCOMMAND | MF_STRING, 104, "&Print"));
    EXPECT_EQ(GetMenuItemID(file, 0), 100u);
    // The order is now New, Open, Save, separator, Print, Exit, because an insertion goes before
    // the item it names.
    EXPECT_EQ(GetMenuItemID(file, 4), 104u);
    // The id changes along with the text, so the item is found as 105 from here on.
    EXPECT_TRUE(ModifyMenu(file, 104, MF_BYCOMMAND | MF_STRING, 105, "P&rint..."));
    EXPECT_EQ(GetMenuItemID(file, 4), 105u);
    EXPECT_TRUE(DeleteMenu(file, 105, MF_BYCOMMAND));
    EXPECT_FALSE(DeleteMenu(file, 105, MF_BYCOMMAND));
    // RemoveMenu keeps the pop-up; DeleteMenu destroys it.
    EXPECT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(edit));
    // Appending puts Edit behind Help, so it is at position 2 when it is deleted.
    EXPECT_TRUE(AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit"));
    EXPECT_TRUE(DeleteMenu(bar, 2, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(edit));
    // Bad handles are refused.
    HMENU bogus = reinterpret_cast<HMENU>(uintptr_t(0x1234));
    EXPECT_FALSE(AppendMenu(bogus, MF_STRING, 1, "x"));
    EXPECT_FALSE(AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(bogus), "x"));
    EXPECT_EQ(GetMenuItemCount(bogus), -1);
    EXPECT_FALSE(DestroyMenu(bogus));
}

TEST_F(UiMenusTest, AltAndAMnemonicOpenArrowsMoveReturnChooses) {
    RECT before;
    GetClientRect(frame, &before);
    // Opening by mnemonic selects the first item, so the arrows start from Open.
    AltKey('F');
    InjectKey(VK_DOWN);   // Save: greyed, may be passed over by the arrows
    InjectKey(VK_DOWN);   // the separator is skipped: Exit
    InjectKey(VK_RETURN);
    PumpMessages();
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].id, int(kExit));
    EXPECT_EQ(Commands()[0].code, 0);
    EXPECT_EQ(Of(WM_INITMENU).size(), 1u);
    ASSERT_EQ(Of(WM_INITMENUPOPUP).size(), 1u);
    EXPECT_EQ(reinterpret_cast<HMENU>(Of(WM_INITMENUPOPUP)[0].wParam), file);
    std::vector<WORD> selected;
    // For pop-up titles the low word is a position and not an id, so they are left out. The
    // closing message has 0xFFFF in its high word, which includes MF_POPUP, and drops out as well.
    for (const Received& r : Of(WM_MENUSELECT))
        if (!(HIWORD(DWORD(r.wParam)) & MF_POPUP)) selected.push_back(LOWORD(DWORD(r.wParam)));
    ASSERT_GE(selected.size(), 3u);
    EXPECT_EQ(selected[0], WORD(kOpen));
    EXPECT_EQ(selected[1], WORD(kSave));
    EXPECT_EQ(selected[2], WORD(kExit));
    EXPECT_EQ(HIWORD(DWORD(Of(WM_MENUSELECT).back().wParam)), 0xFFFF);   // closed
    EXPECT_EQ(Of(WM_EXITMENULOOP).size(), 1u);
    EXPECT_TRUE(OpenMenuWindows().empty());
}

TEST_F(UiMenusTest, AGreyedItemCannotBeChosen) {
    AltKey('F');
    InjectKey(VK_DOWN);
    InjectKey(VK_RETURN);
    InjectText("s");   // its mnemonic does nothing either
    // Return on the greyed item leaves the menu open, so one Escape closes the pop-up and the
    // other leaves the bar.
    InjectKey(VK_ESCAPE);
    InjectKey(VK_ESCAPE);
    PumpMessages();
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(OpenMenuWindows().empty());
}

TEST_F(UiMenusTest, AltAloneSelectsTheBarAndArrowsWalkIt) {
    InjectKey(VK_MENU);
    // Alt alone selects File without opening it, and the move to Edit keeps the pop-ups closed.
    InjectKey(VK_RIGHT);   // Edit, not yet open
    InjectKey(VK_DOWN);    // opens it on Copy
    InjectKey(VK_DOWN);
    InjectKey(VK_RETURN);
    PumpMessages();
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].id, int(kPaste));
    // Left and Right move between the open pop-ups of the bar.
    Commands().clear();
    AltKey('E');
    InjectKey(VK_LEFT);     // File opens on Open
    InjectKey(VK_RETURN);
    PumpMessages();
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].id, int(kOpen));
    // A command item of the bar is chosen by its mnemonic.
    Commands().clear();
    AltKey('H');
    PumpMessages();
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].id, int(kHelp));
}

TEST_F(UiMenusTest, UnknownMnemonicsAskTheOwner) {
    // The counter is not reset between tests, so the beep is checked as a difference.
    int beeps = BeepCount();
    AltKey('Q');
    PumpMessages();
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(BeepCount(), beeps + 1);
    ASSERT_EQ(Of(WM_MENUCHAR).size(), 1u);
    // The character follows the state of Shift, so the Q key arrives as a small q.
    EXPECT_EQ(LOWORD(DWORD(Of(WM_MENUCHAR)[0].wParam)), 'q');
    // Position 2 in the bar is Help, so the owner's answer runs it though q is not its mnemonic.
    g_menuCharAnswer = 2;
    AltKey('Q');
    PumpMessages();
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].id, int(kHelp));
}

int g_hookStep = 0;
HWND g_hookFrame = nullptr;
uint64_t g_menuHash = 0;
bool g_pixelsOk = false;

// Plays the user inside the menu loop: shoots the open pop-up, then clicks Open.
bool MouseHook() {
    std::vector<HWND> open = OpenMenuWindows();
    // The counter rises on every call, so the first call is the one that can act, and a single
    // pop-up must be open by then.
    if (g_hookStep++ > 0 || open.size() != 1) return false;
    auto shot = CaptureWindow(open[0]);
    if (!shot) return false;
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < shot->height(); ++y)
        for (int x = 0; x < shot->width(); ++x) h = (h ^ shot->pixel(x, y)) * 1099511628211ull;
    g_menuHash = h;
    // Black border, menu colour inside, no item highlighted (opened by the mouse).
    g_pixelsOk = shot->pixel(0, 0) == 0 && shot->pixel(3, 3) == GetSysColor(COLOR_MENU);
    RECT r;
    // The rectangle is in screen coordinates, as the injected click expects.
    if (!GetMenuItemRect(g_hookFrame, GetSubMenu(GetMenu(g_hookFrame), 0), 0, &r)) return false;
    InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return true;
}

TEST_F(UiMenusTest, TheMouseOpensAndChoosesAndTheOpenMenuLooksTheSame) {
    uint64_t first = 0;
    // The first run gives the reference hash and the second must match it, so drawing an open menu
    // may not depend on what was shown before.
    for (int run = 0; run < 2; ++run) {
        // Without this reset the hook would refuse to act in the second run.
        g_hookStep = 0;
        g_hookFrame = frame;
        g_menuHash = 0;
        g_pixelsOk = false;
        Commands().clear();
        SetIdleHook(MouseHook);
        RECT r;
        ASSERT_TRUE(GetMenuItemRect(frame, bar, 0, &r));
        InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PumpMessages();
        // Removed before the assertions, which may leave the test early and would otherwise keep
        // the hook in place.
        SetIdleHook(nullptr);
        ASSERT_EQ(Commands().size(), 1u);
        EXPECT_EQ(Commands()[0].id, int(kOpen));
        EXPECT_TRUE(g_pixelsOk);
        // Shows that the hook really took its picture; without it two untouched zeros would pass
        // as equal.
        EXPECT_NE(g_menuHash, 0u);
        if (run == 0) first = g_menuHash;
        else EXPECT_EQ(g_menuHash, first);
    }
    // A press outside every menu closes it without a choice.
    Commands().clear();
    RECT r;
    GetMenuItemRect(frame, bar, 1, &r);
    InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The frame reaches from 40,40 to 440,340, so this point lies outside it and its menus.
    InjectClick(600, 450);
    PumpMessages();
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(OpenMenuWindows().empty());
}

RECT g_barItem;
bool g_barHighlighted = false;
// Looks at the screen while the bar is tracked, then queues an Escape so that the menu loop ends
// and the pump in the test can return. Once the highlight has been seen it does nothing more.
bool HighlightHook() {
    if (g_barHighlighted) return false;
    // The device context of the whole screen fits the screen coordinates in g_barItem.
    HDC dc = GetDC(nullptr);
    // One pixel in from the corner is background, clear of the title's letters.
    g_barHighlighted = GetPixel(dc, g_barItem.left + 1, g_barItem.top + 1) == GetSysColor(COLOR_HIGHLIGHT);
    ReleaseDC(nullptr, dc);
    InjectKey(VK_ESCAPE);
    return g_barHighlighted;
}

TEST_F(UiMenusTest, TheBarIsDrawnInTheFrame) {
    RECT item;
    ASSERT_TRUE(GetMenuItemRect(frame, bar, 0, &item));
    RECT wr, client;
    GetWindowRect(frame, &wr);
    GetClientRect(frame, &client);
    POINT o{0, 0};
    ClientToScreen(frame, &o);
    EXPECT_GE(item.top, wr.top);
    // The item ends at or above the first row of the client area, so the bar lies wholly in the
    // frame.
    EXPECT_LT(item.bottom, o.y + 1);
    EXPECT_EQ(ScreenPixel(item.left + 1, item.top + 1), GetSysColor(COLOR_MENU));
    // The line under the bar.
    EXPECT_EQ(ScreenPixel(item.left + 1, item.bottom), GetSysColor(COLOR_WINDOWFRAME));
    // While the menu is tracked by Alt the first title is highlighted.
    g_barItem = item;
    g_barHighlighted = false;
    SetIdleHook(HighlightHook);
    InjectKey(VK_MENU);
    PumpMessages();
    SetIdleHook(nullptr);
    EXPECT_TRUE(g_barHighlighted);
    EXPECT_TRUE(Commands().empty());
    // The highlight must be gone again when tracking has ended.
    EXPECT_EQ(ScreenPixel(item.left + 1, item.top + 1), GetSysColor(COLOR_MENU));
}

TEST_F(UiMenusTest, SystemMenuByAltSpace) {
    HMENU sys = GetSystemMenu(frame, FALSE);
    ASSERT_NE(sys, nullptr);
    // The frame keeps its own copy of the system menu, so asking again gives the same handle.
    EXPECT_EQ(GetSystemMenu(frame, FALSE), sys);
    EXPECT_EQ(GetMenuItemID(sys, 3), UINT(SC_MINIMIZE));
    AltKey(VK_SPACE);
    InjectText("n");
    PumpMessages();
    EXPECT_TRUE(IsIconic(frame));
    bool sawSys = false;
    // The low four bits of this command are used by the system, so they are masked off before
    // comparing.
    for (const Received& r : Of(WM_SYSCOMMAND))
        if ((r.wParam & 0xFFF0) == SC_MINIMIZE) sawSys = true;
    EXPECT_TRUE(sawSys);
    // Restore is enabled only now.
    ShowWindow(frame, SW_RESTORE);
    // TRUE restores the standard menu: the frame's copy is destroyed, nothing is returned and the
    // old handle becomes invalid.
    EXPECT_EQ(GetSystemMenu(frame, TRUE), nullptr);
    EXPECT_FALSE(IsMenu(sys));
}

TEST_F(UiMenusTest, TrackPopupMenuAnswersTheChoice) {
    HMENU pop = CreatePopupMenu();
    AppendMenu(pop, MF_STRING, 11, "&One");
    AppendMenu(pop, MF_STRING | MF_DISABLED, 12, "&Two");
    AppendMenu(pop, MF_STRING, 13, "T&hree");
    // A tracked pop-up opens with nothing selected, so Down goes to the first item. The keys are
    // queued beforehand because TrackPopupMenu does not return until the menu closes.
    InjectKey(VK_DOWN);   // One
    InjectKey(VK_UP);     // round to Three
    InjectKey(VK_RETURN);
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 100, 100, 0, frame, nullptr), 13);
    // Three has h as its mnemonic, so t can match nothing but the disabled item.
    InjectText("t");   // disabled: nothing
    InjectKey(VK_ESCAPE);
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 100, 100, 0, frame, nullptr), 0);
    InjectText("o");
    EXPECT_TRUE(TrackPopupMenu(pop, 0, 100, 100, 0, frame, nullptr));
    // Without TPM_RETURNCMD the choice arrives as a WM_COMMAND, which is pumped before it is
    // counted.
    PumpMessages();
    // A count of one also proves that the two calls with TPM_RETURNCMD sent no command.
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].id, 11);
    // This menu belongs to no window, so the test destroys it itself.
    DestroyMenu(pop);
}

TEST_F(UiMenusTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
    g_ownerMenu = {};
    HMENU pop = CreatePopupMenu();
    // For an owner-drawn item the text argument is a plain value handed back as itemData; it is
    // not read as a string.
    AppendMenu(pop, MF_OWNERDRAW, 21, reinterpret_cast<LPCSTR>(uintptr_t(0xAB)));
    AppendMenu(pop, MF_OWNERDRAW | MF_GRAYED, 22, reinterpret_cast<LPCSTR>(uintptr_t(0xCD)));
    InjectKey(VK_DOWN);
    InjectKey(VK_RETURN);
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 100, 100, 0, frame, nullptr), 21);
    // Every item is measured exactly once, in menu order.
    EXPECT_EQ(g_ownerMenu.measured, (std::vector<uintptr_t>{0xAB, 0xCD}));
    EXPECT_EQ(g_ownerMenu.height, 30);
    bool selected = false, grey = false;
    // Items are redrawn as the selection moves, so it is enough that one drawing carried the
    // state.
    for (const auto& [id, state] : g_ownerMenu.drawn) {
        if (id == 21 && (state & ODS_SELECTED)) selected = true;
        if (id == 22 && (state & ODS_GRAYED)) grey = true;
    }
    EXPECT_TRUE(selected);
    EXPECT_TRUE(grey);
    DestroyMenu(pop);
}

// Empties the queue as an application's message loop would and returns how many messages the table
// took.
LRESULT AccelPump(HWND frame, HACCEL table) {
    MSG m;
    LRESULT n = 0;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (TranslateAccelerator(frame, table, &m)) {
            ++n;
            // A key that was taken is not translated or dispatched, or it would also reach the
            // window as ordinary input.
            continue;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return n;
}

TEST_F(UiMenusTest, AcceleratorsFireWithoutTheMenu) {
    const ACCEL table[] = {
        {FVIRTKEY | FCONTROL, 'O', WORD(kOpen)},
        {FVIRTKEY | FCONTROL, 'S', WORD(kSave)},
        {FVIRTKEY, VK_F5, WORD(kPaste)},
        {0, 'x', WORD(kExit)},
    };
    HACCEL accel = CreateAcceleratorTable(table, 4);
    ASSERT_NE(accel, nullptr);
    // Without a buffer the call answers the number of entries.
    EXPECT_EQ(CopyAcceleratorTable(accel, nullptr, 0), 4);
    InjectKeyDown(VK_CONTROL);
    InjectKey('O');
    InjectKey('S');   // Save is greyed: taken, no command
    InjectKeyUp(VK_CONTROL);
    InjectKey(VK_F5);
    InjectKey('O');   // no Ctrl: not an accelerator
    // The last entry has no FVIRTKEY, so it matches the typed character and not the key.
    InjectText("x");
    AccelPump(frame, accel);
    ASSERT_EQ(Commands().size(), 3u);
    EXPECT_EQ(Commands()[0].id, int(kOpen));
    // Code 1 marks an accelerator, where a choice from the menu gives 0.
    EXPECT_EQ(Commands()[0].code, 1);
    EXPECT_EQ(Commands()[1].id, int(kPaste));
    EXPECT_EQ(Commands()[2].id, int(kExit));
    EXPECT_TRUE(OpenMenuWindows().empty());
    EXPECT_TRUE(Of(WM_INITMENUPOPUP).empty());
    EXPECT_TRUE(DestroyAcceleratorTable(accel));
    EXPECT_FALSE(DestroyAcceleratorTable(accel));
}

TEST_F(UiMenusTest, AcceleratorsFromResources) {
    const unsigned char records[] = {FVIRTKEY | FCONTROL, 'P', 0, 0xCA, 0x00, FVIRTKEY, VK_F2, 0, 0x2D, 0x01};
    AddModuleResource(nullptr, RT_ACCELERATOR, 7, "KEYS", records, sizeof records);
    // The ten bytes above yield two entries, five bytes apiece, so three bytes cannot hold a whole
    // one and loading must fail.
    const unsigned char damaged[] = {1, 2, 3};
    AddModuleResource(nullptr, RT_ACCELERATOR, 8, "BAD", damaged, sizeof damaged);
    HACCEL a = LoadAccelerators(nullptr, "KEYS");
    ASSERT_NE(a, nullptr);
    ACCEL out[2];
    ASSERT_EQ(CopyAcceleratorTable(a, out, 2), 2);
    EXPECT_EQ(out[0].key, 'P');
    EXPECT_EQ(out[0].cmd, kPaste);
    EXPECT_EQ(out[1].cmd, kHelp);
    EXPECT_EQ(LoadAccelerators(nullptr, "BAD"), nullptr);
    EXPECT_EQ(LoadAccelerators(nullptr, "NONE"), nullptr);
    InjectKey(VK_F2);
    AccelPump(frame, a);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].id, int(kHelp));
    DestroyAcceleratorTable(a);
    // Removes the resources registered under the null module, so later tests do not find them.
    ClearResourceModule(nullptr);
}

}  // namespace
}  // namespace uitest
