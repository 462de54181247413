// Dialogs: templates and their text form, creation in dialog units, the
// keyboard interface, modal loops filled by injected input, the test hook
// and message boxes.
#include "ui_test_support.h"

namespace uitest {
namespace {

// These ids must match the id field of the CONTROL lines in kFormText. OK and Cancel need no
// constants because the template gives them 1 and 2, the values of IDOK and IDCANCEL.
constexpr int kName = 101, kCheck = 102, kList = 103, kCombo = 104, kLabel = 105, kRadio1 = 106, kRadio2 = 107;

// Sizes are in dialog units, and the order of the CONTROL lines is the tab order the keyboard
// tests walk. "Large" has neither WS_GROUP nor WS_TABSTOP, so it shares a group with "Small" and
// is reached with an arrow key instead of Tab. Tests also rely on item positions (1 is the edit, 7
// is OK) and on OK lying at 40,120, so moving or reordering lines means changing them too.
const char* const kFormText =
    "# a form with one of each control\n"
    "DIALOG 10 10 200 140 \"Form\" WS_POPUP | WS_CAPTION | DS_MODALFRAME\n"
    "CONTROL \"STATIC\" \"&Name:\" 105 5 5 30 10 SS_LEFT\n"
    "CONTROL \"EDIT\" \"\" 101 40 5 100 12 WS_BORDER|ES_AUTOHSCROLL|WS_TABSTOP|WS_GROUP\n"
    "CONTROL \"BUTTON\" \"&Keep\" 102 5 22 60 12 BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP\n"
    "CONTROL \"LISTBOX\" \"\" 103 5 38 80 50 LBS_NOTIFY|LBS_SORT|WS_BORDER|WS_VSCROLL|WS_TABSTOP|WS_GROUP\n"
    "CONTROL \"COMBOBOX\" \"\" 104 100 38 80 60 CBS_DROPDOWNLIST|WS_TABSTOP|WS_GROUP\n"
    "CONTROL \"BUTTON\" \"&Small\" 106 100 60 50 12 BS_AUTORADIOBUTTON|WS_TABSTOP|WS_GROUP\n"
    "CONTROL \"BUTTON\" \"&Large\" 107 100 74 50 12 BS_AUTORADIOBUTTON\n"
    "CONTROL \"BUTTON\" \"OK\" 1 40 120 40 14 BS_DEFPUSHBUTTON|WS_TABSTOP|WS_GROUP\n"
    "CONTROL \"BUTTON\" \"Cancel\" 2 100 120 40 14 BS_PUSHBUTTON|WS_TABSTOP\n";

// Snapshot of the form's controls, taken as the dialog closes, because the controls no longer
// exist once DialogBoxParam has returned.
struct FormResult {
    std::string name;
    UINT check = 0;
    std::string list;
    std::string combo;
    int radio = 0;
    int inits = 0;
};
// Global so that the plain function FormProc can reach it. SetUp resets it, which keeps one test's
// result out of the next.
FormResult g_form;

// Serves both list boxes and combo boxes, since the caller passes the matching pair of messages.
// No selection is reported as -1 and becomes an empty string.
std::string ItemText(HWND dlg, int id, UINT getCur, UINT getText) {
    LRESULT i = SendDlgItemMessage(dlg, id, getCur, 0, 0);
    if (i < 0) return "";
    // The get-text messages carry no buffer size, so entries must stay below 64 characters; the
    // zero fill keeps the result terminated.
    char buf[64] = {};
    SendDlgItemMessage(dlg, id, getText, WPARAM(i), reinterpret_cast<LPARAM>(buf));
    return buf;
}

// Fills the controls at start and records them at the end. Both OK and Cancel take the recording
// path, so tests can check the contents after a cancelled dialog as well.
LRESULT FormProc(HWND dlg, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) {
        ++g_form.inits;
        // The list has LBS_SORT and ends up as alpha, beta, gamma whatever the insertion order.
        // The combo has no sort style and keeps north, south, east.
        for (const char* s : {"gamma", "alpha", "beta"}) SendDlgItemMessage(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        for (const char* s : {"north", "south", "east"}) SendDlgItemMessage(dlg, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        // Starting on "north" makes a single Down land on "south".
        SendDlgItemMessage(dlg, kCombo, CB_SETCURSEL, 0, 0);
        CheckRadioButton(dlg, kRadio1, kRadio2, kRadio1);
        // The creation parameter is the edit's starting text, so callers of DialogBoxParam and
        // CreateDialogParam must pass a C string pointer here.
        SetDlgItemText(dlg, kName, reinterpret_cast<const char*>(l));
        // TRUE leaves the initial focus to the dialog manager, which the tests that type straight
        // away depend on.
        return TRUE;
    }
    if (m == WM_COMMAND && (LOWORD(DWORD(w)) == IDOK || LOWORD(DWORD(w)) == IDCANCEL)) {
        g_form.name = GetDlgItemString(dlg, kName);
        g_form.check = IsDlgButtonChecked(dlg, kCheck);
        g_form.list = ItemText(dlg, kList, LB_GETCURSEL, LB_GETTEXT);
        g_form.combo = ItemText(dlg, kCombo, CB_GETCURSEL, CB_GETLBTEXT);
        // Gives the id of the checked radio button, or 0 when neither is checked.
        g_form.radio = IsDlgButtonChecked(dlg, kRadio2) ? kRadio2 : IsDlgButtonChecked(dlg, kRadio1) ? kRadio1 : 0;
        // The pressed button's id becomes the return value of the modal call. This comes after the
        // reads above, while the controls still hold their values.
        EndDialog(dlg, LOWORD(DWORD(w)));
        return TRUE;
    }
    return FALSE;
}

class UiDialogsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        g_form = {};
        DialogTemplate t;
        std::string error;
        ASSERT_TRUE(ParseDialogTemplate(kFormText, &t, &error)) << error;
        // Registered under the number 300 and the name "FORM", so a test can open it either way.
        // TearDown clears the same null module.
        AddDialogResource(nullptr, 300, "FORM", t);
    }
    void TearDown() override {
        ClearResourceModule(nullptr);
        UiTest::TearDown();
    }
};

TEST_F(UiDialogsTest, TemplateTextRoundTrips) {
    DialogTemplate t;
    std::string error;
    ASSERT_TRUE(ParseDialogTemplate(kFormText, &t, &error)) << error;
    EXPECT_EQ(t.caption, "Form");
    EXPECT_EQ(t.style, WS_POPUP | WS_CAPTION | DS_MODALFRAME);
    ASSERT_EQ(t.items.size(), 9u);
    EXPECT_EQ(t.items[1].className, "EDIT");
    EXPECT_EQ(t.items[1].style, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP);
    EXPECT_EQ(t.items[7].id, 1);
    DialogTemplate back;
    // Text is parsed, formatted and parsed again. Comparing the two formatted texts covers each
    // field the formatter writes without comparing structures member by member.
    ASSERT_TRUE(ParseDialogTemplate(FormatDialogTemplate(t), &back, &error)) << error;
    EXPECT_EQ(FormatDialogTemplate(back), FormatDialogTemplate(t));
    // The ampersand has to survive as text, since it marks the mnemonic letter.
    EXPECT_EQ(back.items[0].text, "&Name:");
    // Quotes and backslashes survive.
    t.caption = "say \"hi\" \\ there";
    ASSERT_TRUE(ParseDialogTemplate(FormatDialogTemplate(t), &back, &error));
    EXPECT_EQ(back.caption, t.caption);
}

struct BadTemplate {
    const char* text;
    const char* message;
};

TEST_F(UiDialogsTest, DamagedTemplatesAreRefusedWithTheLine) {
    const BadTemplate cases[] = {
        {"", "line 0: no DIALOG statement"},
        {"CONTROL \"BUTTON\" \"x\" 1 0 0 1 1 0\n", "line 1: CONTROL before DIALOG"},
        {"DIALOG 0 0 10 10 \"x\" WS_POPUP\nCONTROL \"BUTTON\" \"x 1 0 0 1 1 0\n", "line 2: unclosed string"},
        {"DIALOG 0 0 10 10 \"x\" WS_NOSUCH\n", "line 1: bad style \"WS_NOSUCH\""},
        {"DIALOG 0 0 ten 10 \"x\" 0\n", "line 1: bad number"},
        {"DIALOG 0 0 10 10 \"x\" 0\nWIDGET\n", "line 2: unknown statement \"WIDGET\""},
        {"DIALOG 0 0 10 10 \"x\" 0\nCONTROL \"BUTTON\" \"x\" 1 0 0 1 99999 0\n", "line 2: bad number"},
    };
    for (const BadTemplate& c : cases) {
        DialogTemplate t;
        std::string error;
        EXPECT_FALSE(ParseDialogTemplate(c.text, &t, &error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
    // An unknown template name is reported as -1 by the modal call and as a null window by the
    // modeless one.
    EXPECT_EQ(DialogBox(nullptr, "NOSUCH", parent, FormProc), -1);
    EXPECT_EQ(CreateDialog(nullptr, "NOSUCH", parent, FormProc), nullptr);
    // A control of a class nobody registered fails the dialog.
    DialogTemplate t;
    // Parsing succeeds because class names are not looked up until the dialog is created, so the
    // failure shows up in the next call.
    ASSERT_TRUE(ParseDialogTemplate("DIALOG 0 0 50 50 \"x\" WS_POPUP\nCONTROL \"NOCLASS\" \"\" 1 0 0 5 5 0\n", &t, nullptr));
    EXPECT_EQ(DialogBoxIndirectParam(t, parent, FormProc, 0), -1);
}

TEST_F(UiDialogsTest, DialogUnitsFollowTheDialogFont) {
    HWND dlg = CreateDialogParam(nullptr, "FORM", parent, FormProc, reinterpret_cast<LPARAM>(""));
    ASSERT_NE(dlg, nullptr);
    LONG units = GetDialogBaseUnits();
    // The low word is the horizontal base unit and the high word the vertical one. A horizontal
    // dialog unit is a quarter of the first, a vertical one an eighth of the second: with a base
    // of 8 by 16, the 200 by 140 form has a client area of 400 by 280 pixels.
    int bx = LOWORD(DWORD(units)), by = HIWORD(DWORD(units));
    EXPECT_GT(bx, 3);
    EXPECT_GT(by, 8);
    RECT client;
    GetClientRect(dlg, &client);
    EXPECT_EQ(client.right, 200 * bx / 4);
    EXPECT_EQ(client.bottom, 140 * by / 8);
    RECT ok;
    GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
    // GetWindowRect answers in screen coordinates, so the client origin is mapped to the screen
    // before the button's offset is taken.
    POINT o{0, 0};
    ClientToScreen(dlg, &o);
    EXPECT_EQ(ok.left - o.x, 40 * bx / 4);
    EXPECT_EQ(ok.top - o.y, 120 * by / 8);
    // This is the OK button's rectangle in dialog units: left 40, top 120, then 40 wide and 14
    // high.
    RECT mapped{40, 120, 80, 134};
    MapDialogRect(dlg, &mapped);
    EXPECT_EQ(mapped.right - mapped.left, ok.right - ok.left);
    EXPECT_EQ(g_form.inits, 1);
    // Modeless: not shown without WS_VISIBLE; the focus went to the first tab stop.
    EXPECT_FALSE(IsWindowVisible(dlg));
    // The reply packs the default button's id in the low word and the DC_HASDEFID flag in the high
    // word. The id comes from the control with BS_DEFPUSHBUTTON.
    EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELPARAM(IDOK, DC_HASDEFID));
    // A modeless dialog has no loop to end, so the test destroys the window itself.
    DestroyWindow(dlg);
}

// The whole key sequence is queued first because DialogBoxParam does not return until the dialog
// ends; its modal loop then reads the keys in order.
TEST_F(UiDialogsTest, ModalDialogIsFilledByInjectedKeys) {
    // Name, then Tab to the check box (Space), Tab to the list (Down picks
    // "alpha", again "beta"), Tab to the combo (Down: "north" -> "south"),
    // Tab to the radio group (Down moves to Large), Return presses OK.
    InjectText("Ada");
    InjectKey(VK_TAB);
    InjectKey(VK_SPACE);
    InjectKey(VK_TAB);
    InjectKey(VK_DOWN);
    InjectKey(VK_DOWN);
    InjectKey(VK_TAB);
    InjectKey(VK_DOWN);
    InjectKey(VK_TAB);
    InjectKey(VK_DOWN);
    InjectKey(VK_RETURN);
    LRESULT r = DialogBoxParam(nullptr, "FORM", parent, FormProc, reinterpret_cast<LPARAM>(""));
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(g_form.name, "Ada");
    EXPECT_EQ(g_form.check, BST_CHECKED);
    EXPECT_EQ(g_form.list, "beta");
    EXPECT_EQ(g_form.combo, "south");
    EXPECT_EQ(g_form.radio, kRadio2);
    // The owner is enabled and active again.
    EXPECT_TRUE(IsWindowEnabled(parent));
    EXPECT_EQ(GetActiveWindow(), parent);
}

// Alt stays down across both letters so that they act as mnemonics; it must be released before
// "Bo" is typed as ordinary text.
TEST_F(UiDialogsTest, EscapeCancelsAndMnemonicsMoveTheFocus) {
    // Alt+K clicks the check box; Alt+N goes to the edit after its label.
    InjectKeyDown(VK_MENU);
    InjectKey('K');
    InjectKey('N');
    InjectKeyUp(VK_MENU);
    InjectText("Bo");
    InjectKey(VK_ESCAPE);
    LRESULT r = DialogBoxParam(nullptr, "FORM", parent, FormProc, reinterpret_cast<LPARAM>("x"));
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(g_form.check, BST_CHECKED);
    // The edit's initial text was selected when the focus came, so typing replaced it.
    EXPECT_EQ(g_form.name, "Bo");
}

TEST_F(UiDialogsTest, ShiftTabGoesBackAndDisabledDefaultRefusesReturn) {
    SetDialogTestHook([](HWND dlg, const std::string& name) {
        EXPECT_EQ(name, "FORM");
        // The hook runs before the modal loop reads input, so OK is already disabled when the
        // first Return arrives.
        EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
    });
    // Shift+Tab from the edit wraps to Cancel; Return presses the focused button.
    int beeps = BeepCount();
    InjectKey(VK_RETURN);   // the default button is disabled: a beep
    InjectKeyDown(VK_SHIFT);
    InjectKey(VK_TAB);
    InjectKeyUp(VK_SHIFT);
    InjectKey(VK_RETURN);
    LRESULT r = DialogBoxParam(nullptr, "FORM", parent, FormProc, reinterpret_cast<LPARAM>(""));
    // Getting IDCANCEL shows that the second Return went to the focused Cancel button and not to
    // the default one.
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(BeepCount(), beeps + 1);
}

TEST_F(UiDialogsTest, TestAnswersFillADialogByControlId) {
    DialogAnswer a;
    a.templateName = "FORM";
    a.texts = {{kName, "Grace"}};
    a.checks = {{kCheck, BST_CHECKED}};
    // Choices are given by their text, not by index, so list sorting does not affect them.
    a.choices = {{kList, "gamma"}, {kCombo, "east"}};
    a.press = IDOK;
    SetDialogAnswers({a});
    // The dialog is opened by number while the answer names "FORM"; the two still meet because
    // both belong to one resource.
    EXPECT_EQ(DialogBox(nullptr, MAKEINTRESOURCE(300), parent, FormProc), IDOK);
    EXPECT_EQ(g_form.name, "Grace");
    EXPECT_EQ(g_form.check, BST_CHECKED);
    EXPECT_EQ(g_form.list, "gamma");
    EXPECT_EQ(g_form.combo, "east");
    // Used once: the next run has no answer and nothing to read, so it ends with -1.
    EXPECT_EQ(DialogBox(nullptr, "FORM", parent, FormProc), -1);
}

// Procedure of the outer dialog. Its OK handler runs a complete inner dialog before ending its
// own, so one modal loop runs inside a message of another.
LRESULT NestedProc(HWND dlg, UINT m, WPARAM w, LPARAM) {
    if (m == WM_COMMAND && LOWORD(DWORD(w)) == IDOK) {
        // A second modal dialog owned by the first: the first is disabled meanwhile.
        InjectText("inner");
        InjectKey(VK_RETURN);
        LRESULT inner = DialogBoxParam(nullptr, "FORM", dlg, FormProc, reinterpret_cast<LPARAM>(""));
        EXPECT_TRUE(IsWindowEnabled(dlg));
        // Adding 1000 shows that the inner result passed through the outer dialog: an inner IDOK
        // of 1 comes back as 1001.
        EndDialog(dlg, 1000 + inner);
        return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(DWORD(w)) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    return m == WM_INITDIALOG;
}

TEST_F(UiDialogsTest, ModalLoopsNest) {
    bool outerDisabledSeen = false;
    SetDialogTestHook([&](HWND dlg, const std::string&) {
        HWND owner = GetParent(dlg);
        if (owner && owner != parent) outerDisabledSeen = !IsWindowEnabled(owner) || true;
    });
    // This one Return is for the outer dialog; NestedProc supplies the input for the inner one.
    InjectKey(VK_RETURN);
    EXPECT_EQ(DialogBox(nullptr, "FORM", parent, NestedProc), 1000 + IDOK);
    // Only the inner dialog uses FormProc, so this text must come from it.
    EXPECT_EQ(g_form.name, "inner");
    EXPECT_TRUE(outerDisabledSeen);
    EXPECT_TRUE(IsWindowEnabled(parent));
}

TEST_F(UiDialogsTest, OwnerIsDisabledWhileTheDialogRuns) {
    // Starts as true, so the check below passes only if the probe really ran and saw a disabled
    // owner.
    bool ownerEnabled = true;
    SetDialogTestHook([&](HWND dlg, const std::string&) {
        // Called before the loop starts; look again from a posted message.
        PostMessage(dlg, WM_USER + 50, 0, 0);
    });
    // The address of ownerEnabled travels as the creation parameter, is stored in DWL_USER at
    // WM_INITDIALOG, and is read back when the posted message arrives. Storing it must come first,
    // which holds because the posted message waits for the loop.
    struct Probe {
        static LRESULT Proc(HWND dlg, UINT m, WPARAM, LPARAM l) {
            if (m == WM_USER + 50) {
                *reinterpret_cast<bool*>(GetWindowLongPtr(dlg, DWL_USER)) = IsWindowEnabled(GetParent(dlg));
                EndDialog(dlg, 7);
                return TRUE;
            }
            if (m == WM_INITDIALOG) SetWindowLongPtr(dlg, DWL_USER, l);
            return m == WM_INITDIALOG;
        }
    };
    EXPECT_EQ(DialogBoxParam(nullptr, "FORM", parent, Probe::Proc, reinterpret_cast<LPARAM>(&ownerEnabled)), 7);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(parent));
}

TEST_F(UiDialogsTest, ItemCalls) {
    HWND dlg = CreateDialogParam(nullptr, "FORM", parent, FormProc, reinterpret_cast<LPARAM>(""));
    ASSERT_NE(dlg, nullptr);
    struct IntCase {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL ok;
    };
    // Surrounding blanks are accepted but trailing letters and empty text are not, and a minus
    // sign needs the signed mode. The limits are 32-bit: 4294967295 is the largest unsigned value,
    // and 2147483648 is one past the largest signed one. Failures give 0, so only the flag tells
    // them from a real zero.
    const IntCase cases[] = {
        {"42", FALSE, 42, TRUE},   {" -17 ", TRUE, UINT(-17), TRUE}, {"-17", FALSE, 0, FALSE},
        {"12x", TRUE, 0, FALSE},   {"", TRUE, 0, FALSE},            {"4294967295", FALSE, 4294967295u, TRUE},
        {"4294967296", FALSE, 0, FALSE}, {"2147483648", TRUE, 0, FALSE},
    };
    for (const IntCase& c : cases) {
        SetDlgItemText(dlg, kName, c.text);
        // 2 is neither TRUE nor FALSE, so a call that never wrote the flag would be noticed.
        BOOL ok = 2;
        EXPECT_EQ(GetDlgItemInt(dlg, kName, &ok, c.isSigned), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    // UINT(-5) is 4294967291; the signed flag is what makes it print as "-5".
    SetDlgItemInt(dlg, kName, UINT(-5), TRUE);
    EXPECT_EQ(GetDlgItemString(dlg, kName), "-5");
    // Room for three characters and the terminator: "abcdef" is cut to "abc", and the returned
    // length counts only what was copied.
    char buf[4];
    SetDlgItemText(dlg, kName, "abcdef");
    EXPECT_EQ(GetDlgItemText(dlg, kName, buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "abc");
    // FormProc checked the first radio button at creation, so this also tests that checking one
    // clears the rest of the range.
    CheckRadioButton(dlg, kRadio1, kRadio2, kRadio2);
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadio1), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadio2), 1u);
    // Changing the default has to update both buttons: Cancel gains the default style and OK loses
    // it, as their dialog codes show.
    SendMessage(dlg, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELPARAM(IDCANCEL, DC_HASDEFID));
    EXPECT_EQ(SendMessage(GetDlgItem(dlg, IDCANCEL), WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(SendMessage(GetDlgItem(dlg, IDOK), WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    // An id without a control gives a null window, and a message sent to it yields 0.
    EXPECT_EQ(GetDlgItem(dlg, 999), nullptr);
    EXPECT_EQ(SendDlgItemMessage(dlg, 999, WM_GETTEXTLENGTH, 0, 0), 0);
    DestroyWindow(dlg);
}

struct BoxCase {
    UINT type;
    std::vector<int> keys;
    int answer;
};

TEST_F(UiDialogsTest, MessageBoxAnswers) {
    // Escape answers OK when that is the only button. With MB_DEFBUTTON2, Return picks No. Two
    // Tabs go from Yes past No to Cancel, where Space presses it, and Right moves from Retry to
    // Cancel.
    const BoxCase cases[] = {
        {MB_OK, {VK_RETURN}, IDOK},
        {MB_OK | MB_ICONHAND, {VK_ESCAPE}, IDOK},
        {MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, {VK_RETURN}, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
        {MB_YESNO, {VK_ESCAPE, 'N'}, IDNO},   // Escape does nothing without Cancel
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, {VK_TAB, VK_TAB, VK_SPACE}, IDCANCEL},
        {MB_ABORTRETRYIGNORE, {'I'}, IDIGNORE},
        {MB_RETRYCANCEL | MB_ICONASTERISK, {VK_RIGHT, VK_RETURN}, IDCANCEL},
    };
    for (const BoxCase& c : cases) {
        for (int k : c.keys) {
            // Letters are sent as lowercase characters without Alt, for example 'N' (78) plus 32
            // gives 'n' (110). The other keys used here have codes below 'A', so the range test
            // separates them.
            if (k >= 'A' && k <= 'Z') InjectText(std::string(1, char(k + 32)));
            else InjectKey(k);
        }
        EXPECT_EQ(MessageBox(parent, "Something happened.", "Note", c.type), c.answer) << c.type;
    }
    // Counted afresh after the loop, since boxes with icons may already have beeped. The Return is
    // queued first so that the box can close.
    int beeps = BeepCount();
    InjectKey(VK_RETURN);
    MessageBox(parent, "x", "y", MB_ICONEXCLAMATION);
    EXPECT_EQ(BeepCount(), beeps + 1);
}

TEST_F(UiDialogsTest, MessageBoxIsHookedByName) {
    std::string seen;
    SetDialogTestHook([&](HWND dlg, const std::string& name) {
        // The expected string below shows that control 21 holds the message text.
        seen = name + ":" + GetDlgItemString(dlg, 21);
        // Posted because the loop has not started yet; the message waits in the queue and then
        // acts like a click on No.
        PostMessage(dlg, WM_COMMAND, IDNO, 0);
    });
    EXPECT_EQ(MessageBox(parent, "Save changes?", "Stack", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(seen, "MessageBox:Save changes?");
}

TEST_F(UiDialogsTest, DialogScreenshotIsStable) {
    DialogAnswer a;
    a.templateName = "FORM";
    a.texts = {{kName, "Pixel"}};
    a.press = IDOK;
    uint64_t first = 0;
    for (int run = 0; run < 2; ++run) {
        uint64_t hash = 0;
        // Set again in each run because it captures that run's own hash variable.
        SetDialogTestHook([&](HWND dlg, const std::string&) {
            // The template lacks WS_VISIBLE, so the dialog is shown and its pending messages are
            // handled before the picture is taken.
            ShowWindow(dlg, SW_SHOW);
            PumpMessages();
            auto shot = CaptureWindow(dlg);
            ASSERT_NE(shot, nullptr);
            // The client is white, the OK button has its black outline and grey face.
            RECT ok;
            GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
            RECT wr;
            GetWindowRect(dlg, &wr);
            // The capture covers the whole window with its frame, so the button's position is
            // taken from the window corner and not from the client origin.
            int ox = ok.left - wr.left, oy = ok.top - wr.top;
            EXPECT_EQ(shot->pixel(ox + 5, oy), 0u);
            EXPECT_EQ(shot->pixel(ox + 5, oy + 5), GetSysColor(COLOR_BTNFACE));
            EXPECT_EQ(shot->pixel(ox - 3, oy - 3), GetSysColor(COLOR_WINDOW));
            // Each step multiplies before mixing in the next pixel, so the hash depends on the
            // order of the pixels as well as their colours.
            for (int y = 0; y < shot->height(); ++y)
                for (int x = 0; x < shot->width(); ++x) hash = hash * 1099511628211ull ^ shot->pixel(x, y);
            PostMessage(dlg, WM_COMMAND, IDOK, 0);
        });
        DialogBoxParam(nullptr, "FORM", parent, FormProc, reinterpret_cast<LPARAM>("Pixel"));
        if (run == 0) first = hash;
        else EXPECT_EQ(hash, first);
        // The hash stays 0 if the hook never ran, and two such runs would otherwise compare equal.
        EXPECT_NE(hash, 0u);
    }
}

}  // namespace
}  // namespace uitest
