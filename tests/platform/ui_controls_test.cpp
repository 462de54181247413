// The standard controls: buttons, statics, edits, list boxes, combo boxes
// and scroll bars, driven by messages and by injected input.
#include <cstring>
#include "platform/sys/clipboard.h"
#include "platform/sys/sys_constants.h"
#include "platform/sys/window_services.h"
#include "ui_test_support.h"

namespace uitest {
namespace {

// Exercises the built-in control classes as a program would, through their messages and through
// injected mouse and keyboard input. Injected input waits in a queue until PumpMessages runs,
// while SendMessage acts at once, so tests pump before they check the effect of input. Notices to
// the parent are counted by control id and code, which is why the controls get distinct ids within
// a test. Pixel checks read the screen and need a pump first, so that painting has taken place.
// The clipboard is reset before the window system goes down.
class UiControlsTest : public UiTest {
protected:
    void TearDown() override {
        ResetClipboard();   // the clipboard owns what the tests put there
        UiTest::TearDown();
    }
};

TEST_F(UiControlsTest, ControlClassesAreOrdinaryClasses) {
    for (const char* name : {"BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX", "SCROLLBAR"}) {
        WNDCLASS wc{};
        EXPECT_TRUE(GetClassInfo(nullptr, name, &wc)) << name;
        EXPECT_NE(wc.lpfnWndProc, nullptr) << name;
    }
    // Registering again keeps the first registration.
    RegisterControlClasses();
    // Class names are matched without regard to case, and GetClassName gives back the registered
    // spelling.
    HWND b = Child("button", "x", BS_PUSHBUTTON, 0, 0, 50, 20, 1);
    char cls[32];
    GetClassName(b, cls, sizeof cls);
    EXPECT_STREQ(cls, "BUTTON");
}

struct CheckCase {
    DWORD style;
    int clicks;
    WPARAM expected;
};

TEST_F(UiControlsTest, CheckBoxesFollowTheirStyle) {
    // A plain BS_CHECKBOX reports its click but leaves the state to the parent. The three-state
    // box goes from unchecked to checked, indeterminate and back, so 2 clicks give indeterminate
    // and 3 give unchecked.
    const CheckCase cases[] = {
        {BS_AUTOCHECKBOX, 1, BST_CHECKED}, {BS_AUTOCHECKBOX, 2, BST_UNCHECKED}, {BS_CHECKBOX, 1, BST_UNCHECKED},
        {BS_AUTO3STATE, 2, BST_INDETERMINATE}, {BS_AUTO3STATE, 3, BST_UNCHECKED},
    };
    int id = 100;
    for (const CheckCase& c : cases) {
        HWND b = Child("BUTTON", "&Check", c.style, 10, 10, 120, 20, id);
        Commands().clear();
        for (int i = 0; i < c.clicks; ++i) Click(b);
        EXPECT_EQ(WPARAM(SendMessage(b, BM_GETCHECK, 0, 0)), c.expected) << c.style << " x" << c.clicks;
        EXPECT_EQ(CountCommands(id, BN_CLICKED), c.clicks);
        DestroyWindow(b);
        // A new id for each case keeps the click counts apart.
        ++id;
    }
}

TEST_F(UiControlsTest, PushButtonClicksOnlyWhenReleasedInside) {
    HWND b = Child("BUTTON", "OK", BS_DEFPUSHBUTTON, 10, 10, 80, 24, IDOK);
    PumpMessages();
    POINT p = Centre(b);
    InjectMouseDown(p.x, p.y);
    PumpMessages();
    EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // 200 pixels right of the centre is well outside a button 80 wide. Releasing there must end
    // the pushed state without a click.
    InjectMouseMove(p.x + 200, p.y);
    InjectMouseUp(p.x + 200, p.y);
    PumpMessages();
    EXPECT_EQ(CountCommands(IDOK, BN_CLICKED), 0);
    EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    Click(b);
    EXPECT_EQ(CountCommands(IDOK, BN_CLICKED), 1);
    // The space bar clicks the focused button.
    SetFocus(b);
    InjectKey(VK_SPACE);
    PumpMessages();
    EXPECT_EQ(CountCommands(IDOK, BN_CLICKED), 2);
    // A disabled button takes no clicks.
    EnableWindow(b, FALSE);
    Click(b);
    EXPECT_EQ(CountCommands(IDOK, BN_CLICKED), 2);
}

TEST_F(UiControlsTest, AutoRadioButtonsCheckOneOfTheirGroup) {
    HWND a = Child("BUTTON", "A", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 80, 20, 1);
    HWND b = Child("BUTTON", "B", BS_AUTORADIOBUTTON, 10, 30, 80, 20, 2);
    HWND c = Child("BUTTON", "C", BS_AUTORADIOBUTTON, 10, 50, 80, 20, 3);
    HWND other = Child("BUTTON", "D", BS_AUTORADIOBUTTON | WS_GROUP, 10, 70, 80, 20, 4);
    // Checked beforehand so that the clicks on A and C have something to disturb if the group's
    // limits were ignored. WS_GROUP on this button starts a new group and ends the one before it.
    SendMessage(other, BM_SETCHECK, BST_CHECKED, 0);
    Click(a);
    Click(c);
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(SendMessage(other, BM_GETCHECK, 0, 0), 1);   // another group
    EXPECT_EQ(SendMessage(c, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_RADIOBUTTON);
}

TEST_F(UiControlsTest, PushButtonAndCheckBoxDrawTheFixedLook) {
    HWND b = Child("BUTTON", "OK", BS_PUSHBUTTON, 10, 10, 80, 24, 1);
    HWND c = Child("BUTTON", "Check", BS_AUTOCHECKBOX, 10, 50, 80, 20, 2);
    PumpMessages();
    RECT r;
    GetWindowRect(b, &r);
    EXPECT_EQ(ScreenPixel(r.left + 5, r.top), GetSysColor(COLOR_WINDOWFRAME));   // outline
    // One pixel inside the outline the left edge is light and the right edge dark, which gives the
    // button its raised look.
    EXPECT_EQ(ScreenPixel(r.left + 1, r.top + 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(ScreenPixel(r.right - 2, r.top + 5), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(ScreenPixel(r.left + 5, r.top + 5), GetSysColor(COLOR_BTNFACE));
    GetWindowRect(c, &r);
    // The box is 12 pixels high and centred in the control: with a height of 20 it starts 4 pixels
    // down. Its middle is then 6 pixels in from either side.
    int by = (r.top + r.bottom - 12) / 2;
    EXPECT_EQ(ScreenPixel(r.left + 6, by + 6), GetSysColor(COLOR_WINDOW));
    SendMessage(c, BM_SETCHECK, BST_CHECKED, 0);
    PumpMessages();
    EXPECT_EQ(ScreenPixel(r.left + 6, by + 6), GetSysColor(COLOR_WINDOWFRAME));   // the cross
}

TEST_F(UiControlsTest, StaticTextAndFrames) {
    HWND s = Child("STATIC", "&Name:", SS_LEFT, 10, 10, 100, 20, 5);
    HWND f = Child("STATIC", "", SS_BLACKRECT, 10, 40, 20, 20, 6);
    PumpMessages();
    EXPECT_EQ(SendMessage(s, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    RECT r;
    GetWindowRect(f, &r);
    EXPECT_EQ(ScreenPixel(r.left + 10, r.top + 10), GetSysColor(COLOR_WINDOWFRAME));
    // Some text pixels are drawn in the text colour.
    GetWindowRect(s, &r);
    int dark = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (ScreenPixel(x, y) == GetSysColor(COLOR_WINDOWTEXT)) ++dark;
    // A loose lower bound, since the exact number of pixels depends on the font.
    EXPECT_GT(dark, 10);
    // Statics let the mouse through to what lies under them.
    EXPECT_EQ(SendMessage(s, WM_NCHITTEST, 0, MAKELPARAM(r.left + 1, r.top + 1)), HTTRANSPARENT);
}

TEST_F(UiControlsTest, EditTypesSelectsAndNotifies) {
    HWND e = Child("EDIT", "", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 24, 7);
    SetFocus(e);
    PumpMessages();
    EXPECT_EQ(CountCommands(7, EN_SETFOCUS), 1);
    InjectText("Hello world");
    PumpMessages();
    EXPECT_EQ(Text(e), "Hello world");
    // Each typed character brings one update and one change notice, and "Hello world" has 11
    // characters.
    EXPECT_EQ(CountCommands(7, EN_CHANGE), 11);
    EXPECT_EQ(CountCommands(7, EN_UPDATE), 11);
    // Shift+Home selects back to the start; typing replaces the selection.
    InjectKeyDown(VK_SHIFT);
    // Five steps left with Shift held move the selection's moving end from 11 to 6, which covers
    // "world".
    for (int i = 0; i < 5; ++i) InjectKey(VK_LEFT);
    InjectKeyUp(VK_SHIFT);
    PumpMessages();
    DWORD a = 0, b = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 6u);
    EXPECT_EQ(b, 11u);
    InjectText("there");
    InjectKey(VK_HOME);
    InjectKey(VK_DELETE);
    InjectText("J");
    // By now the text is "Jello there": "there" replaced the selection, Delete took the H at the
    // start and J went in its place. End and Backspace then remove the last letter.
    InjectKey(VK_END);
    InjectKey(VK_BACK);
    PumpMessages();
    EXPECT_EQ(Text(e), "Jello ther");
    EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
    // One level of undo, which a second undo takes back.
    EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
    // Takes back the Backspace alone, not the typing before it.
    SendMessage(e, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(e), "Jello there");
    SendMessage(e, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(e), "Jello ther");
    // WM_SETTEXT replaces without notifying and forgets the undo.
    Commands().clear();
    SetWindowText(e, "abc");
    EXPECT_EQ(CountCommands(7, EN_CHANGE), 0);
    EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
    SetFocus(parent);
    PumpMessages();
    EXPECT_EQ(CountCommands(7, EN_KILLFOCUS), 1);
}

TEST_F(UiControlsTest, EditLimitRefusesWithMaxTextNotice) {
    HWND e = Child("EDIT", "", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 24, 8);
    SendMessage(e, EM_LIMITTEXT, 4, 0);
    SetFocus(e);
    int beeps = BeepCount();
    InjectText("abcdef");
    PumpMessages();
    EXPECT_EQ(Text(e), "abcd");
    // The letters e and f are the two that do not fit, and each brings its own notice and beep.
    EXPECT_EQ(CountCommands(8, EN_MAXTEXT), 2);
    EXPECT_EQ(BeepCount(), beeps + 2);
    // A replacement longer than the room is cut to fit.
    SendMessage(e, EM_SETSEL, 1, 3);
    SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("XYZ"));
    EXPECT_EQ(Text(e), "aXYd");
}

TEST_F(UiControlsTest, EditWithoutAutoScrollRefusesTextWiderThanItself) {
    HWND e = Child("EDIT", "", WS_BORDER, 10, 10, 40, 24, 9);
    SetFocus(e);
    InjectText("wwwwwwwwwwwwwwwwwwww");
    PumpMessages();
    std::string t = Text(e);
    // The number of letters that fit depends on the font, so the test asks for some but not all of
    // the 20.
    EXPECT_GT(t.size(), 0u);
    EXPECT_LT(t.size(), 20u);
}

TEST_F(UiControlsTest, EditCutCopyPasteThroughTheClipboard) {
    StartSystemServices();
    HWND e = Child("EDIT", "one two", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 24, 10);
    SendMessage(e, EM_SETSEL, 0, 3);
    SendMessage(e, WM_CUT, 0, 0);
    EXPECT_EQ(Text(e), " two");
    ASSERT_TRUE(OpenClipboard(parent));
    Handle h = GetClipboardData(CF_TEXT);
    ASSERT_NE(h, nullptr);
    // The comparison reads up to a zero byte, so the cut text must have been stored with one.
    EXPECT_STREQ(static_cast<const char*>(HandleData(h)), "one");
    CloseClipboard();
    SendMessage(e, EM_SETSEL, 4, 4);
    SendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(e), " twoone");
    // Ctrl+Insert copies, Shift+Insert pastes.
    SetFocus(e);
    // Selects "two" in " twoone". End then drops the selection before the paste, which would
    // otherwise replace it.
    SendMessage(e, EM_SETSEL, 1, 4);
    InjectKeyDown(VK_CONTROL);
    InjectKey(VK_INSERT);
    InjectKeyUp(VK_CONTROL);
    InjectKey(VK_END);
    InjectKeyDown(VK_SHIFT);
    InjectKey(VK_INSERT);
    InjectKeyUp(VK_SHIFT);
    PumpMessages();
    EXPECT_EQ(Text(e), " twoonetwo");
    // A single-line edit pastes only the first line.
    ASSERT_TRUE(OpenClipboard(parent));
    EmptyClipboard();
    Handle d = AllocHandle(12);
    // The 7 bytes are the two lines, the CR LF between them and the closing zero. After
    // SetClipboardData the handle belongs to the clipboard and must not be freed here.
    std::memcpy(HandleData(d), "ab\r\ncd", 7);
    SetClipboardData(CF_TEXT, d);
    CloseClipboard();
    SetWindowText(e, "");
    SendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(e), "ab");
}

TEST_F(UiControlsTest, PasswordEditHidesTextAndRefusesCopies) {
    StartSystemServices();
    HWND e = Child("EDIT", "", WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL, 10, 10, 200, 24, 11);
    SetFocus(e);
    InjectText("secret");
    PumpMessages();
    EXPECT_EQ(Text(e), "secret");
    EXPECT_EQ(SendMessage(e, EM_GETPASSWORDCHAR, 0, 0), '*');
    ASSERT_TRUE(OpenClipboard(parent));
    // Starts from an empty clipboard, so that finding no text later proves that neither the copy
    // nor the cut put any there.
    EmptyClipboard();
    CloseClipboard();
    // From 0 to -1 selects everything, so the refusal cannot come from an empty selection.
    SendMessage(e, EM_SETSEL, 0, -1);
    SendMessage(e, WM_COPY, 0, 0);
    SendMessage(e, WM_CUT, 0, 0);
    EXPECT_EQ(Text(e), "secret");
    ASSERT_TRUE(OpenClipboard(parent));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    CloseClipboard();
}

TEST_F(UiControlsTest, MultiLineEditKeepsLinesAndMovesBetweenThem) {
    HWND e = Child("EDIT", "", WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, 10, 10, 200, 80, 12);
    SetFocus(e);
    InjectText("first\rsecond\rthird");
    PumpMessages();
    EXPECT_EQ(Text(e), "first\r\nsecond\r\nthird");
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 3);
    // A Return is stored as CR LF, so the third line starts at (5 + 2) + (6 + 2) = 15.
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 2, 0), 15);
    InjectKey(VK_UP);
    InjectKey(VK_HOME);
    InjectText(">");
    PumpMessages();
    EXPECT_EQ(Text(e), "first\r\n>second\r\nthird");
    EXPECT_TRUE(SendMessage(e, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
    char line[16] = {};
    // EM_GETLINE expects the room in the buffer's first two bytes and overwrites them with text.
    // It adds no closing zero, so the string below is built from the returned length.
    WORD size = sizeof line - 1;
    std::memcpy(line, &size, sizeof size);
    LRESULT n = SendMessage(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(std::string(line, size_t(n)), ">second");
}

TEST_F(UiControlsTest, MultiLineEditWithoutAutoScrollWrapsAtSpaces) {
    HWND e = Child("EDIT", "", WS_BORDER | ES_MULTILINE, 10, 10, 80, 100, 14);
    SetWindowText(e, "one two three four five six seven");
    LRESULT lines = SendMessage(e, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(lines, 2);
    // The text keeps no breaks of its own; every wrapped line starts a word.
    EXPECT_EQ(Text(e), "one two three four five six seven");
    std::string t = Text(e);
    for (LRESULT i = 1; i < lines; ++i) {
        LRESULT at = SendMessage(e, EM_LINEINDEX, WPARAM(i), 0);
        ASSERT_GT(at, 0);
        // The character before a wrapped line must be the space at which the line was broken,
        // since the text itself holds no line breaks.
        EXPECT_EQ(t[size_t(at) - 1], ' ') << i;
    }
    // Down moves to the next shown line.
    SetFocus(e);
    // Starts from the beginning, so that Down must land on the first character of the second shown
    // line.
    SendMessage(e, EM_SETSEL, 0, 0);
    InjectKey(VK_DOWN);
    PumpMessages();
    DWORD a = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), 0);
    EXPECT_EQ(LRESULT(a), SendMessage(e, EM_LINEINDEX, 1, 0));
    // A word longer than the width is cut inside.
    SetWindowText(e, "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz");
    // There is no space to break at, so a count above 1 means that the word itself was split.
    EXPECT_GT(SendMessage(e, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(UiControlsTest, EditAlignsItsText) {
    const DWORD styles[] = {ES_LEFT, ES_CENTER, ES_RIGHT};
    int carets[3] = {};
    for (int i = 0; i < 3; ++i) {
        HWND e = Child("EDIT", "ab", WS_BORDER | styles[i], 10, 10 + i * 30, 200, 24, 70 + i);
        SetFocus(e);
        SendMessage(e, EM_SETSEL, 0, 0);
        POINT p{};
        GetCaretPos(&p);
        carets[i] = p.x;
        // A click where the caret is finds the start of the text.
        POINT c{p.x + 1, 12};
        ClientToScreen(e, &c);
        // Moves the caret to the end first, so that the click has something to change. The start
        // value 9 below likewise shows whether EM_GETSEL wrote its answer.
        SendMessage(e, EM_SETSEL, 2, 2);
        InjectClick(c.x, c.y);
        PumpMessages();
        DWORD a = 9;
        SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), 0);
        EXPECT_EQ(a, 0u) << i;
    }
    EXPECT_LT(carets[0], carets[1]);
    EXPECT_LT(carets[1], carets[2]);
    // Two letters set against the right edge of a control 200 pixels wide must start in its last
    // quarter.
    EXPECT_GT(carets[2], 150);
}

TEST_F(UiControlsTest, EditCaretFollowsTheFocus) {
    HWND e = Child("EDIT", "abc", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 24, 13);
    SetFocus(e);
    SendMessage(e, EM_SETSEL, 3, 3);
    POINT p{};
    EXPECT_TRUE(GetCaretPos(&p));
    EXPECT_GT(p.x, 2);
    POINT q{};
    // Moving the selection to the start must bring the caret left at once, without a pump.
    SendMessage(e, EM_SETSEL, 0, 0);
    GetCaretPos(&q);
    EXPECT_LT(q.x, p.x);
}

TEST_F(UiControlsTest, ListBoxSortsFindsAndSelects) {
    // LBS_STANDARD brings sorting, which ignores case here: Apple, banana, cherry, pear. The
    // indexes below refer to that order and not to the order of adding.
    HWND lb = Child("LISTBOX", "", LBS_STANDARD, 10, 10, 150, 100, 20);
    for (const char* s : {"pear", "Apple", "banana", "cherry"}) SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 4);
    char buf[32];
    SendMessage(lb, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "Apple");
    SendMessage(lb, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "pear");
    // Index -1 starts the search at the top. LB_FINDSTRING matches the start of an item without
    // regard to case, while the exact form needs the whole text, so "ban" is not found.
    EXPECT_EQ(SendMessage(lb, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("CH")), 2);
    EXPECT_EQ(SendMessage(lb, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("ban")), LB_ERR);
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(lb, LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("b")), 1);
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessage(lb, LB_GETTEXT, 9, reinterpret_cast<LPARAM>(buf)), LB_ERR);
    EXPECT_EQ(SendMessage(lb, LB_DELETESTRING, 9, 0), LB_ERR);
    // Keys move the selection and notify (LBS_NOTIFY).
    SetFocus(lb);
    Commands().clear();
    // Down goes from banana at 1 to cherry at 2, and the letter p then jumps to pear at 3: two
    // changes, two notices.
    InjectKey(VK_DOWN);
    InjectText("p");
    PumpMessages();
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(CountCommands(20, LBN_SELCHANGE), 2);
    // A click selects the item under the mouse.
    RECT ir;
    SendMessage(lb, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&ir));
    POINT p{ir.left + 5, (ir.top + ir.bottom) / 2};
    // Item rectangles are in the list box's client coordinates, but injected clicks take screen
    // coordinates.
    ClientToScreen(lb, &p);
    InjectClick(p.x, p.y);
    PumpMessages();
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 0);
    SendMessage(lb, LB_SETITEMDATA, 0, 77);
    EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 0, 0), 77);
}

TEST_F(UiControlsTest, ListBoxMultipleAndExtendedSelection) {
    HWND multi = Child("LISTBOX", "", LBS_MULTIPLESEL | LBS_NOTIFY | WS_BORDER, 10, 10, 150, 100, 21);
    HWND ext = Child("LISTBOX", "", LBS_EXTENDEDSEL | LBS_NOTIFY | WS_BORDER, 200, 10, 150, 100, 22);
    for (HWND lb : {multi, ext})
        for (const char* s : {"a", "b", "c", "d"}) SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    auto clickItem = [&](HWND lb, int i) {
        RECT ir;
        SendMessage(lb, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&ir));
        POINT p{ir.left + 5, (ir.top + ir.bottom) / 2};
        ClientToScreen(lb, &p);
        InjectClick(p.x, p.y);
        PumpMessages();
    };
    clickItem(multi, 0);
    clickItem(multi, 2);
    clickItem(multi, 0);
    // In a multiple-selection list a click toggles its item. Item 0 was clicked twice and is off
    // again, which leaves item 2.
    EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessage(multi, LB_GETSEL, 2, 0), 1);
    // LB_SETCURSEL belongs to single-selection lists and is refused here.
    EXPECT_EQ(SendMessage(multi, LB_SETCURSEL, 0, 0), LB_ERR);
    clickItem(ext, 1);
    InjectKeyDown(VK_SHIFT);
    // The plain click on 1 set the anchor, so the click with Shift held selects 1, 2 and 3.
    clickItem(ext, 3);
    InjectKeyUp(VK_SHIFT);
    PumpMessages();
    int items[4] = {};
    EXPECT_EQ(SendMessage(ext, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 3);
    EXPECT_EQ(items[0], 1);
    EXPECT_EQ(items[2], 3);
    // Shift has been released, so this click drops the earlier range and selects item 0 alone.
    clickItem(ext, 0);
    EXPECT_EQ(SendMessage(ext, LB_GETSELCOUNT, 0, 0), 1);
}

struct OwnerDrawLog {
    int measures = 0;
    std::vector<UINT> drawn;
};
// Global because the window procedure has no other way to reach the test; the test clears it
// before use.
OwnerDrawLog g_owner;

// Plays the parent of an owner-drawn list. It gives each item its own height (10, 15, 20 for items
// 0 to 2) and paints items black, so that both answers can be checked from outside.
LRESULT OwnerParent(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_MEASUREITEM) {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
        ++g_owner.measures;
        mi->itemHeight = 10 + mi->itemID * 5;
        return TRUE;
    }
    if (m == WM_DRAWITEM) {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        g_owner.drawn.push_back(di->itemID);
        FillRect(di->hDC, &di->rcItem, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return TRUE;
    }
    return DefWindowProc(h, m, w, l);
}

TEST_F(UiControlsTest, OwnerDrawnListBoxAsksItsParent) {
    g_owner = {};
    wintest::RegisterSimple("OwnerParent", OwnerParent);
    HWND p = CreateWindow("OwnerParent", "", WS_POPUP | WS_VISIBLE, 300, 200, 200, 200, nullptr, nullptr, nullptr, nullptr);
    HWND lb = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE, 0, 0, 100, 150, p,
                           reinterpret_cast<HMENU>(uintptr_t(30)), nullptr, nullptr);
    // The list was made without LBS_HASSTRINGS, so the value passed is kept as the item's data and
    // is not read as a pointer to text.
    for (int i = 0; i < 3; ++i) SendMessage(lb, LB_ADDSTRING, 0, LPARAM(100 + i));
    EXPECT_EQ(g_owner.measures, 3);
    EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 1, 0), 101);
    EXPECT_EQ(SendMessage(lb, LB_GETITEMHEIGHT, 1, 0), 15);
    PumpMessages();
    // One paint must ask for each of the three items once and no more.
    EXPECT_EQ(g_owner.drawn.size(), 3u);
    RECT r2;
    SendMessage(lb, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r2));
    EXPECT_EQ(r2.top, 10 + 15);
    // The third item covers 25 to 45 below the window's top at 200, so the row at 230 falls inside
    // it and must show the parent's black.
    EXPECT_EQ(ScreenPixel(305, 200 + 30), RGB(0, 0, 0));
}

TEST_F(UiControlsTest, ListBoxScrollsWithItsBar) {
    HWND lb = Child("LISTBOX", "", WS_VSCROLL | WS_BORDER, 10, 10, 150, 60, 23);
    for (int i = 0; i < 30; ++i) SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
    int mn = 0, mx = 0;
    GetScrollRange(lb, SB_VERT, &mn, &mx);
    EXPECT_GT(mx, 20);
    // Scrolls by a message, as the bar would send it. The bar's position must then match the first
    // shown item.
    SendMessage(lb, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_GT(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 0);
    EXPECT_EQ(GetScrollPos(lb, SB_VERT), SendMessage(lb, LB_GETTOPINDEX, 0, 0));
    SendMessage(lb, LB_SETCURSEL, 29, 0);
    // Selecting an item below the visible part has to scroll it into view.
    EXPECT_GT(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 20);
}

LRESULT g_seenChars = 0;
// The edit's former procedure, which must be set before CountingEdit receives a message.
WNDPROC g_oldEdit = nullptr;
// Counts characters and passes each message on to the former procedure, so the edit goes on
// working as before.
LRESULT CountingEdit(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_CHAR) ++g_seenChars;
    return CallWindowProc(g_oldEdit, h, m, w, l);
}

TEST_F(UiControlsTest, ComboBoxHasARealEditThatCanBeSubclassed) {
    HWND cb = Child("COMBOBOX", "", CBS_DROPDOWN | CBS_SORT, 10, 10, 150, 120, 40);
    for (const char* s : {"red", "green", "blue"}) SendMessage(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // The combo box's edit is an ordinary child window with the id 1001; its list has 1000.
    HWND edit = GetDlgItem(cb, 1001);
    ASSERT_NE(edit, nullptr);
    char cls[16];
    GetClassName(edit, cls, sizeof cls);
    EXPECT_STREQ(cls, "EDIT");
    g_seenChars = 0;
    g_oldEdit = reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingEdit)));
    SetFocus(cb);
    // The combo box hands the focus on to its edit, which is why the typed text passes through the
    // subclass.
    EXPECT_EQ(GetFocus(), edit);
    InjectText("teal");
    PumpMessages();
    EXPECT_EQ(g_seenChars, 4);
    EXPECT_EQ(Text(cb), "teal");
    EXPECT_EQ(CountCommands(40, CBN_EDITCHANGE), 4);
    // Down selects the next item; the edit shows it.
    InjectKey(VK_DOWN);
    PumpMessages();
    // "teal" matches no item and nothing was selected, so Down picks the first in sorted order:
    // blue, green, red.
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Text(cb), "blue");
    EXPECT_EQ(CountCommands(40, CBN_SELCHANGE), 1);
    // F4 drops the list; Return closes it keeping the choice.
    InjectKey(VK_F4);
    PumpMessages();
    EXPECT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(CountCommands(40, CBN_DROPDOWN), 1);
    InjectKey(VK_DOWN);
    InjectKey(VK_RETURN);
    PumpMessages();
    EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
    // From blue one more Down reaches green, and Return closes the list without losing it.
    EXPECT_EQ(Text(cb), "green");
    SendMessage(cb, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(cb, CB_GETCOUNT, 0, 0), 0);
}

TEST_F(UiControlsTest, DropDownListChoosesByMouseAndLetter) {
    HWND cb = Child("COMBOBOX", "", CBS_DROPDOWNLIST, 10, 10, 150, 120, 41);
    for (const char* s : {"one", "two", "three"}) SendMessage(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // A drop-down list has no edit child, since its text can only be chosen.
    EXPECT_EQ(GetDlgItem(cb, 1001), nullptr);
    RECT wr;
    GetWindowRect(cb, &wr);
    // The height of 120 given at creation includes the dropped list, so the closed window is much
    // lower.
    EXPECT_LT(wr.bottom - wr.top, 40);   // only the field; the list drops below
    Click(cb);
    EXPECT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
    // The second item of the dropped list.
    int ih = int(SendMessage(cb, CB_GETITEMHEIGHT, 0, 0));
    // The list begins just below the field. One item height and a half further down is the middle
    // of the second item.
    InjectClick(wr.left + 10, wr.bottom + 1 + ih + ih / 2);
    PumpMessages();
    EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Text(cb), "two");
    SetFocus(cb);
    // The search for a letter begins after the current item, so from "two" the t finds "three" and
    // not "two" again.
    InjectText("t");
    PumpMessages();
    EXPECT_EQ(Text(cb), "three");
    // Escape in a dropped list puts the old choice back.
    InjectKey(VK_F4);
    // Up moves the choice to "two" while the list is open, so that Escape has a change to undo.
    InjectKey(VK_UP);
    InjectKey(VK_ESCAPE);
    PumpMessages();
    EXPECT_EQ(Text(cb), "three");
}

TEST_F(UiControlsTest, SimpleComboShowsItsList) {
    HWND cb = Child("COMBOBOX", "", CBS_SIMPLE, 10, 10, 150, 120, 42);
    HWND list = GetDlgItem(cb, 1000);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(IsWindowVisible(list));
    SendMessage(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("alpha"));
    SendMessage(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("beta"));
    RECT ir;
    // The list child answers ordinary list box messages. Its rectangles are relative to the list
    // and not to the combo box.
    SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&ir));
    POINT p{ir.left + 5, (ir.top + ir.bottom) / 2};
    ClientToScreen(list, &p);
    InjectClick(p.x, p.y);
    PumpMessages();
    EXPECT_EQ(Text(cb), "beta");
    EXPECT_EQ(CountCommands(42, CBN_SELCHANGE), 1);
}

TEST_F(UiControlsTest, ScrollBarControlReportsToItsParent) {
    HWND sb = Child("SCROLLBAR", "", SBS_VERT, 10, 10, 16, 120, 50);
    SendMessage(sb, SBM_SETRANGE, 0, 10);
    // SBM_SETPOS answers with the position before the call. The later 40 lies outside the range 0
    // to 10 and is held at 10.
    EXPECT_EQ(SendMessage(sb, SBM_SETPOS, 4, TRUE), 0);
    EXPECT_EQ(SendMessage(sb, SBM_GETPOS, 0, 0), 4);
    EXPECT_EQ(SendMessage(sb, SBM_SETPOS, 40, TRUE), 4);
    EXPECT_EQ(SendMessage(sb, SBM_GETPOS, 0, 0), 10);
    // The window's own SB_CTL calls see the same values.
    EXPECT_EQ(GetScrollPos(sb, SB_CTL), 10);
    SetScrollPos(sb, SB_CTL, 3, TRUE);
    EXPECT_EQ(SendMessage(sb, SBM_GETPOS, 0, 0), 3);
    // Both start at -1, which lies outside the range, so a value left unwritten would show.
    int mn = -1, mx = -1;
    SendMessage(sb, SBM_GETRANGE, reinterpret_cast<WPARAM>(&mn), reinterpret_cast<LPARAM>(&mx));
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 10);
    // Drops what came before, so that only messages caused by the click are examined.
    Log().clear();
    RECT r;
    GetWindowRect(sb, &r);
    InjectClick(r.left + 8, r.bottom - 4);   // the down arrow
    PumpMessages();
    std::vector<WORD> codes;
    for (const Received& m : Log())
        if (m.hwnd == parent && m.msg == WM_VSCROLL) {
            // The low word of wParam holds the scroll code. For a scroll bar control lParam
            // carries its window handle, which tells the parent which bar moved.
            codes.push_back(LOWORD(DWORD(m.wParam)));
            EXPECT_EQ(reinterpret_cast<HWND>(m.lParam), sb);
        }
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0], SB_LINEDOWN);
    // The release of the mouse adds a closing notice after the step itself.
    EXPECT_EQ(codes[1], SB_ENDSCROLL);
}

HBRUSH g_red = nullptr;
// The brush returned for a static paints the background behind its text. The transparent mode
// keeps the text from filling its own cells with another colour.
LRESULT ColourParent(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_CTLCOLORSTATIC) {
        SetBkMode(reinterpret_cast<HDC>(w), TRANSPARENT);
        return reinterpret_cast<LRESULT>(g_red);
    }
    return DefWindowProc(h, m, w, l);
}

TEST_F(UiControlsTest, ColourMessagesChooseTheBackground) {
    g_red = CreateSolidBrush(RGB(255, 0, 0));
    wintest::RegisterSimple("ColourParent", ColourParent);
    HWND p = CreateWindow("ColourParent", "", WS_POPUP | WS_VISIBLE, 300, 200, 200, 100, nullptr, nullptr, nullptr, nullptr);
    CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, p, nullptr, nullptr, nullptr);
    PumpMessages();
    // This pixel is 40 across and 10 down in the window, inside the empty static of 50 by 20, so
    // the red can only be its background.
    EXPECT_EQ(ScreenPixel(340, 210), RGB(255, 0, 0));
    // The window goes before the brush, because its procedure hands out g_red whenever the static
    // is painted.
    DestroyWindow(p);
    DeleteObject(g_red);
}

}  // namespace
}  // namespace uitest
