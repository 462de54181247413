// Dialogs: creation from templates, the dialog procedure's defaults, the
// keyboard interface (IsDialogMessage), modal loops and the item calls.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include "platform/ui/ui_internal.h"

namespace win::ui {
namespace {

// Builds dialogs from templates and runs them. CreateDialogIndirectParam makes the window and its
// controls and attaches a DialogInfo, which the default procedure, the focus code and the modal
// loop share. Messages reach DefDlgProc, which asks the caller's procedure first and then applies
// the defaults. DialogBoxIndirectParam adds a loop that feeds IsDialogMessage until EndDialog
// marks the record or the window is destroyed. The item calls find a control by its id and talk to
// it through messages.
constexpr int kInfoOffset = 24;   // our record behind DWL_USER

// Allocated per dialog. For a modeless dialog WM_NCDESTROY deletes it; for a modal one that
// message only marks it, and DialogBoxIndirectParam deletes it after its loop.
struct DialogInfo {
    std::string name;
    HFONT font = nullptr;
    // Set only for a font made for this dialog; the shared DialogFont must outlive it.
    bool ownFont = false;
    // Font width and height in pixels: a dialog unit is a quarter of the first across and an
    // eighth of the second down.
    int baseX = 0, baseY = 0;
    int defId = 0;
    // Gets the focus back on activation; it may have been destroyed since, so readers test it with
    // IsWindow.
    HWND lastFocus = nullptr;
    bool modal = false;
    bool ended = false;
    bool destroyed = false;   // destroyed while a modal loop still runs
    LRESULT result = 0;
};

// The class is checked before the extra bytes are read, because the control classes have too few
// of them for this offset. The result is also null once WM_NCDESTROY has cleared the slot.
DialogInfo* InfoOf(HWND dlg) {
    if (!dlg || !IsWindow(dlg) || !IsClass(dlg, "#32770")) return nullptr;
    return reinterpret_cast<DialogInfo*>(GetWindowLongPtr(dlg, kInfoOffset));
}

DialogTestHook& Hook() {
    static DialogTestHook hook;
    return hook;
}
// Answers still waiting; RunDialogTestHook removes each one as it uses it.
std::vector<DialogAnswer>& Answers() {
    static std::vector<DialogAnswer> answers;
    return answers;
}

DLGPROC ProcOf(HWND dlg) { return reinterpret_cast<DLGPROC>(GetWindowLongPtr(dlg, DWL_DLGPROC)); }

// Messages whose answer the dialog procedure gives directly, not through
// DWL_MSGRESULT.
bool DirectAnswer(UINT m) {
    return m == WM_CTLCOLORMSGBOX || m == WM_CTLCOLOREDIT || m == WM_CTLCOLORLISTBOX || m == WM_CTLCOLORBTN ||
           m == WM_CTLCOLORDLG || m == WM_CTLCOLORSCROLLBAR || m == WM_CTLCOLORSTATIC || m == WM_COMPAREITEM ||
           m == WM_VKEYTOITEM || m == WM_CHARTOITEM || m == WM_QUERYDRAGICON || m == WM_INITDIALOG;
}

// With a message, the key and the message go along, so the control can claim that one key. A null
// handle wants nothing.
LRESULT DlgCode(HWND h, MSG* m = nullptr) {
    return h ? SendMessage(h, WM_GETDLGCODE, m ? m->wParam : 0, reinterpret_cast<LPARAM>(m)) : 0;
}

bool Usable(HWND c) { return IsWindowVisible(c) && IsWindowEnabled(c); }
LONG StyleOf(HWND c) { return GetWindowLong(c, GWL_STYLE); }

// Sibling order is the order that tabbing, groups and mnemonics follow.
std::vector<HWND> Children(HWND dlg) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

// The direct child of dlg that holds h (h itself, or a combo's edit's combo).
HWND DirectChild(HWND dlg, HWND h) {
    while (h && GetParent(h) != dlg) h = GetParent(h);
    // Null here means the walk ran out of parents without meeting dlg.
    return h;
}

// The range 0 to -1 selects the whole text, so typing replaces it.
void SelectAllIfEdit(HWND c) {
    if (DlgCode(c) & DLGC_HASSETSEL) SendMessage(c, EM_SETSEL, 0, -1);
}

// Records the control as lastFocus too, so a later activation returns to it. A null target leaves
// the focus where it is.
void FocusControl(HWND dlg, HWND c) {
    if (!c) return;
    SetFocus(c);
    if (DialogInfo* info = InfoOf(dlg)) info->lastFocus = c;
    SelectAllIfEdit(c);
}

// The first pass wants a real tab stop; the second accepts any usable control that is not static,
// for dialogs without tab stops.
HWND FirstTabStop(HWND dlg) {
    for (HWND c : Children(dlg))
        if (Usable(c) && (StyleOf(c) & WS_TABSTOP)) return c;
    for (HWND c : Children(dlg))
        if (Usable(c) && !(DlgCode(c) & DLGC_STATIC)) return c;
    return nullptr;
}

HWND ButtonWithId(HWND dlg, int id) {
    HWND b = GetDlgItem(dlg, id);
    return b;
}

// Presses the button with the id: disabled buttons refuse with a beep.
void PressId(HWND dlg, int id) {
    HWND b = ButtonWithId(dlg, id);
    // Only an existing, disabled button refuses. A missing one still sends its command with a null
    // handle, so Escape yields IDCANCEL in a dialog without a Cancel button.
    if (b && !IsWindowEnabled(b)) {
        MessageBeep(0);
        return;
    }
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b));
}

// Whether the control's text has the mnemonic character.
bool HasMnemonic(HWND c, int ch) {
    // The class test is needed because this style bit has other meanings outside STATIC.
    if (StyleOf(c) & SS_NOPREFIX && IsClass(c, "STATIC")) return false;
    int n = GetWindowTextLength(c);
    std::string t(size_t(n) + 1, '\0');
    GetWindowText(c, t.data(), n + 1);
    t.resize(size_t(n));
    return Mnemonic(t) == std::tolower(ch);
}

// A mnemonic: a label hands on to the next control that takes input; a
// button is clicked.
bool ActivateMnemonic(HWND dlg, int ch) {
    std::vector<HWND> kids = Children(dlg);
    HWND focus = DirectChild(dlg, GetFocus());
    size_t start = 0;
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i] == focus) start = i + 1;
    // Starts after the focused control and wraps, so pressing a shared mnemonic again moves on to
    // the next match. With five children and the focus on index 3, the order is 4, 0, 1, 2, 3.
    for (size_t k = 0; k < kids.size(); ++k) {
        HWND c = kids[(start + k) % kids.size()];
        if (!IsWindowVisible(c) || !HasMnemonic(c, ch)) continue;
        LRESULT code = DlgCode(c);
        if (code & DLGC_STATIC) {
            // The control after the label.
            size_t idx = std::find(kids.begin(), kids.end(), c) - kids.begin();
            // This search does not wrap: a label with nothing usable after it uses up the key
            // without moving the focus.
            for (size_t j = idx + 1; j < kids.size(); ++j) {
                HWND t = kids[j];
                if (!Usable(t) || (DlgCode(t) & DLGC_STATIC)) continue;
                FocusControl(dlg, t);
                return true;
            }
            return true;
        }
        // A disabled match still uses up the key; later controls with the same mnemonic are not
        // tried.
        if (!IsWindowEnabled(c)) return true;
        if (code & DLGC_BUTTON) {
            // Push buttons are clicked without taking the focus; other buttons, such as check
            // boxes, take it first.
            if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) FocusControl(dlg, c);
            SendMessage(c, BM_CLICK, 0, 0);
            return true;
        }
        FocusControl(dlg, c);
        return true;
    }
    return false;
}

int BaseUnitsY(HFONT font) { return FontHeight(font); }

// An owner that was already disabled before the dialog ran stays disabled.
void EndModalCleanup(HWND owner, bool ownerWasEnabled) {
    if (owner && IsWindow(owner) && ownerWasEnabled) EnableWindow(owner, TRUE);
}

}  // namespace

void RunDialogTestHook(HWND dlg, const std::string& name) {
    std::vector<DialogAnswer>& answers = Answers();
    for (size_t i = 0; i < answers.size(); ++i) {
        if (answers[i].templateName != name) continue;
        // Copied and erased before use: applying it sends messages whose handlers can create
        // another dialog and reach this list again.
        DialogAnswer a = answers[i];
        answers.erase(answers.begin() + long(i));
        ApplyDialogAnswer(dlg, a);
        return;
    }
    if (Hook()) Hook()(dlg, name);
}

// The dialog class's procedure: the caller's dialog procedure first, then
// the defaults.
LRESULT DialogWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefDlgProc(h, m, w, l); }
WNDPROC DialogProcedure() { return DialogWindowProc; }

}  // namespace win::ui

namespace win {
using namespace ui;

// A non-zero answer from the caller's procedure ends the handling, with the result taken from the
// answer itself or from DWL_MSGRESULT; zero lets the defaults run.
LRESULT DefDlgProc(HWND dlg, UINT m, WPARAM w, LPARAM l) {
    if (!IsWindow(dlg)) return 0;
    DLGPROC proc = ProcOf(dlg);
    if (proc) {
        // Cleared so that a procedure answering TRUE without setting a result gives 0, not a value
        // left by an earlier message.
        SetWindowLongPtr(dlg, DWL_MSGRESULT, 0);
        LRESULT r = proc(dlg, m, w, l);
        // For WM_INITDIALOG even zero is returned, since it means the procedure has placed the
        // focus itself; the default below would turn it into TRUE.
        if (DirectAnswer(m) && (r || m == WM_INITDIALOG)) return r;
        // The procedure may have destroyed the dialog, so the handle is tested before its extra
        // bytes are read.
        if (r) return IsWindow(dlg) ? GetWindowLongPtr(dlg, DWL_MSGRESULT) : 0;
        if (!IsWindow(dlg)) return 0;
    }
    // Can be null, as CreateWindowEx may send messages before the record is stored; hence the
    // checks below.
    DialogInfo* info = reinterpret_cast<DialogInfo*>(GetWindowLongPtr(dlg, kInfoOffset));
    switch (m) {
    case WM_INITDIALOG: return TRUE;
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(w);
        // Sent to the dialog itself so the caller's procedure can supply a brush; the default
        // answer of 0 leads to the window colour.
        HBRUSH b = reinterpret_cast<HBRUSH>(SendMessage(dlg, WM_CTLCOLORDLG, w, reinterpret_cast<LPARAM>(dlg)));
        if (!b) b = GetSysColorBrush(COLOR_WINDOW);
        RECT rc;
        GetClientRect(dlg, &rc);
        FillRect(dc, &rc, b);
        return 1;
    }
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        return 0;
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dlg, IDCANCEL);
        // Closing acts as Cancel: a disabled Cancel button blocks it, a missing one does not.
        if (!cancel || IsWindowEnabled(cancel))
            PostMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_ACTIVATE:
        if (!info) return 0;
        if (LOWORD(DWORD(w)) == WA_INACTIVE) {
            HWND f = GetFocus();
            if (f && IsChild(dlg, f)) info->lastFocus = f;
        } else {
            HWND f = info->lastFocus && IsWindow(info->lastFocus) && IsChild(dlg, info->lastFocus) ? info->lastFocus
                                                                                                  : FirstTabStop(dlg);
            if (f) SetFocus(f);
        }
        return 0;
    case WM_SETFOCUS: {
        HWND f = info && info->lastFocus && IsWindow(info->lastFocus) ? info->lastFocus : FirstTabStop(dlg);
        if (f) SetFocus(f);
        return 0;
    }
    case WM_NEXTDLGCTL: {
        // lParam tells the two forms apart: non-zero makes wParam the control to focus, zero makes
        // it the direction (non-zero for backwards).
        HWND target = l ? reinterpret_cast<HWND>(w) : GetNextDlgTabItem(dlg, GetFocus(), BOOL(w != 0));
        FocusControl(dlg, target);
        return 0;
    }
    case DM_GETDEFID:
        if (info && info->defId) return LRESULT(MAKELPARAM(info->defId, DC_HASDEFID));
        return 0;
    case DM_SETDEFID: {
        if (!info) return FALSE;
        HWND old = info->defId ? GetDlgItem(dlg, info->defId) : nullptr;
        // The old default loses its look before the new one gains it, and controls that are not
        // push buttons keep their style.
        if (old && (DlgCode(old) & DLGC_DEFPUSHBUTTON)) SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        info->defId = int(w);
        HWND now = GetDlgItem(dlg, int(w));
        if (now && (DlgCode(now) & DLGC_UNDEFPUSHBUTTON)) SendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        return TRUE;
    }
    case WM_GETFONT: return info ? reinterpret_cast<LRESULT>(info->font) : 0;
    case WM_NCDESTROY:
        if (info) {
            if (info->ownFont && info->font) DeleteObject(info->font);
            info->font = nullptr;
            // Cleared before the record can be freed, so later lookups find null and not a dead
            // pointer.
            SetWindowLongPtr(dlg, kInfoOffset, 0);
            if (info->modal) info->destroyed = true;
            else delete info;
        }
        return DefWindowProc(dlg, m, w, l);
    default: return DefWindowProc(dlg, m, w, l);
    }
}

// Returns null if a control cannot be made or the dialog is destroyed during set-up. It is shown
// last, once WM_INITDIALOG and the test hook have filled it in.
HWND CreateDialogIndirectParam(const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param) {
    if (!WindowSystemRunning()) return nullptr;
    RegisterControlClasses();
    auto* info = new DialogInfo;
    info->name = t.name;
    if (t.face == "MS Sans Serif" && t.pointSize == 8) {
        info->font = DialogFont();
    } else {
        // Points to pixels at 96 per inch, rounded by adding half of 72: 10 points give (960 + 36)
        // / 72 = 13. The negative height below asks for character height, not cell height.
        int px = (t.pointSize * 96 + 36) / 72;
        info->font = CreateFont(-px, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, t.face.c_str());
        // Recorded before the fallback, or the shared font would be deleted with this dialog.
        info->ownFont = info->font != nullptr;
        if (!info->font) info->font = DialogFont();
    }
    info->baseX = std::max(1, AverageCharWidth(info->font));
    info->baseY = std::max(1, BaseUnitsY(info->font));
    // Multiplying before dividing keeps the fraction: with a baseX of 6, 7 units give 42 / 4 = 10,
    // where 7 / 4 * 6 would give 6.
    auto px = [&](int du) { return du * info->baseX / 4; };
    auto py = [&](int du) { return du * info->baseY / 8; };

    DWORD style = t.style & ~WS_VISIBLE;
    if (!(style & WS_CHILD)) style |= WS_POPUP;
    DWORD ex = (t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
    if ((t.style & DS_MODALFRAME) && !(style & WS_CAPTION)) style |= WS_DLGFRAME;
    // The template gives the client size. The adjusted rectangle can start below zero, so the
    // outer size is taken from the differences.
    RECT r{0, 0, px(t.cx), py(t.cy)};
    AdjustWindowRectEx(&r, style, FALSE, ex);
    int w = r.right - r.left, hgt = r.bottom - r.top;
    int x, y;
    // Centred over the owner, or the screen without one: an owner from 100 to 500 and a width of
    // 200 give x = (100 + 500 - 200) / 2 = 200.
    if (t.style & DS_CENTER) {
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (owner) GetWindowRect(owner, &area);
        x = (area.left + area.right - w) / 2;
        y = (area.top + area.bottom - hgt) / 2;
    } else {
        POINT o{0, 0};
        if (owner && !(t.style & DS_ABSALIGN) && !(style & WS_CHILD)) ClientToScreen(owner, &o);
        x = o.x + px(t.x);
        y = o.y + py(t.y);
    }
    HWND dlg = CreateWindowEx(ex, "#32770", t.caption.c_str(), style, x, y, w, hgt, owner, nullptr, nullptr, nullptr);
    if (!dlg) {
        // No window holds the record yet, so it must be freed here.
        if (info->ownFont) DeleteObject(info->font);
        delete info;
        return nullptr;
    }
    // From here on WM_NCDESTROY frees the record, so the failure paths below only destroy the
    // window.
    SetWindowLongPtr(dlg, kInfoOffset, reinterpret_cast<LONG_PTR>(info));
    SetWindowLongPtr(dlg, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    for (const DialogItemTemplate& it : t.items) {
        DWORD cs = it.style | WS_CHILD | WS_VISIBLE;
        // For a child window the menu argument carries the control id, cut to 16 bits.
        HWND c = CreateWindowEx(0, it.className.c_str(), it.text.c_str(), cs, px(it.x), py(it.y), px(it.cx), py(it.cy), dlg,
                                reinterpret_cast<HMENU>(uintptr_t(WORD(it.id))), nullptr, nullptr);
        if (!c) {
            // A control that cannot be made (unknown class) fails the dialog.
            DestroyWindow(dlg);
            return nullptr;
        }
        SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), FALSE);
        // The first default push button in template order wins.
        if (!info->defId && (DlgCode(c) & DLGC_DEFPUSHBUTTON)) info->defId = it.id;
    }
    HWND first = FirstTabStop(dlg);
    if (SendMessage(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dlg)) {
        // Looked up again, because the handler may have hidden, disabled or added controls.
        HWND f = FirstTabStop(dlg);
        if (f) {
            SetFocus(f);
            info->lastFocus = f;
            SelectAllIfEdit(f);
        }
    }
    // The handler and the hook can each destroy the dialog, and info with it, so the handle is
    // tested after both.
    if (!IsWindow(dlg)) return nullptr;
    RunDialogTestHook(dlg, t.name);
    if (!IsWindow(dlg)) return nullptr;
    if (t.style & WS_VISIBLE) ShowWindow(dlg, SW_SHOW);
    return dlg;
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    DialogTemplate t;
    if (!LoadDialogTemplate(reinterpret_cast<ModuleHandle>(instance), name, &t, nullptr)) return nullptr;
    return CreateDialogIndirectParam(t, owner, proc, param);
}

HWND CreateDialog(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc) {
    return CreateDialogParam(instance, name, owner, proc, 0);
}

// Returns the value given to EndDialog, 0 if the window was destroyed without it, or -1 when the
// dialog cannot be made or the message loop stops early.
LRESULT DialogBoxIndirectParam(const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param) {
    if (!WindowSystemRunning()) return -1;
    DialogTemplate modal = t;
    // Kept hidden so that a dialog ended during WM_INITDIALOG is never shown.
    modal.style &= ~WS_VISIBLE;
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    HWND dlg = CreateDialogIndirectParam(modal, owner, proc, param);
    if (!dlg) return -1;
    DialogInfo* info = InfoOf(dlg);
    // Set only now: a dialog destroyed during creation was still modeless and freed its own
    // record, and the null handle above has ended the call.
    info->modal = true;
    if (owner) EnableWindow(owner, FALSE);
    if (!info->ended) {
        ShowWindow(dlg, SW_SHOW);
        SetActiveWindow(dlg);
        if (info->lastFocus && IsWindow(info->lastFocus)) SetFocus(info->lastFocus);
    }
    bool quit = false;
    int quitCode = 0;
    while (!info->ended && !info->destroyed) {
        MSG msg;
        // Takes messages for the thread's other windows as well, so they keep working;
        // IsDialogMessage turns those down and they are dispatched below.
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            quitCode = int(msg.wParam);
            info->result = -1;
            break;
        }
        if (got < 0) {
            // Nothing can ever arrive: end rather than wait for ever.
            info->result = -1;
            break;
        }
        if (!IsDialogMessage(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    LRESULT result = info->result;
    // Enabled before the dialog goes, because activation cannot pass to a disabled owner.
    EndModalCleanup(owner, ownerWasEnabled);
    // The record is still marked modal, so this only flags it and the delete below is the only
    // one.
    if (!info->destroyed) DestroyWindow(dlg);
    delete info;
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    // The loop swallowed the quit message, so it is posted again with its code for the loop
    // outside.
    if (quit) PostQuitMessage(quitCode);
    return result;
}

LRESULT DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    DialogTemplate t;
    if (!LoadDialogTemplate(reinterpret_cast<ModuleHandle>(instance), name, &t, nullptr)) return -1;
    return DialogBoxIndirectParam(t, owner, proc, param);
}

LRESULT DialogBox(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc) {
    return DialogBoxParam(instance, name, owner, proc, 0);
}

// Only marks the record and hides the window; the modal loop notices once the current message has
// been handled.
BOOL EndDialog(HWND dlg, LRESULT result) {
    DialogInfo* info = InfoOf(dlg);
    if (!info) return FALSE;
    info->result = result;
    info->ended = true;
    // A modeless dialog is only hidden; its owner destroys it.
    ShowWindow(dlg, SW_HIDE);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dlg, HWND control, BOOL previous) {
    std::vector<HWND> kids = Children(dlg);
    if (kids.empty()) return nullptr;
    HWND from = DirectChild(dlg, control);
    long n = long(kids.size());
    long at = -1;
    for (long i = 0; i < n; ++i)
        if (kids[size_t(i)] == from) at = i;
    // For a control outside the dialog, the first step then lands on child 0 going forward or on
    // the last child going back.
    if (at < 0) at = previous ? 0 : n - 1;
    for (long k = 1; k <= n; ++k) {
        // The second modulo keeps the index from being negative: with n = 4, one step back from 0
        // is (-1 + 4) % 4 = 3. The starting control itself is tried last.
        long i = ((at + (previous ? -k : k)) % n + n) % n;
        HWND c = kids[size_t(i)];
        if (Usable(c) && (StyleOf(c) & WS_TABSTOP)) return c;
    }
    return from;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND control, BOOL previous) {
    std::vector<HWND> kids = Children(dlg);
    HWND from = DirectChild(dlg, control);
    long at = long(std::find(kids.begin(), kids.end(), from) - kids.begin());
    if (at >= long(kids.size())) return nullptr;
    // A group starts at a control with WS_GROUP and ends before the next one that has it.
    long first = at;
    while (first > 0 && !(StyleOf(kids[size_t(first)]) & WS_GROUP)) --first;
    long last = at;
    while (last + 1 < long(kids.size()) && !(StyleOf(kids[size_t(last + 1)]) & WS_GROUP)) ++last;
    long n = last - first + 1;
    for (long k = 1; k <= n; ++k) {
        // Wraps inside the group: for children 2 to 4, one step forward from 4 is 2 + (4 - 2 + 1)
        // % 3 = 2.
        long i = first + ((at - first + (previous ? -k : k)) % n + n) % n;
        HWND c = kids[size_t(i)];
        if (Usable(c) && !(DlgCode(c) & DLGC_STATIC)) return c;
    }
    return from;
}

// TRUE means the message is finished, often because it was dispatched here, so the caller must not
// dispatch it again.
BOOL IsDialogMessage(HWND dlg, MSG* msg) {
    if (!msg || !IsWindow(dlg)) return FALSE;
    if (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd)) return FALSE;
    auto pass = [&]() {
        TranslateMessage(msg);
        DispatchMessage(msg);
        return TRUE;
    };
    HWND focus = msg->hwnd;
    switch (msg->message) {
    case WM_KEYDOWN: {
        LRESULT code = DlgCode(focus, msg);
        // Comes before the key switch, so such a control also receives Tab, Enter and Escape.
        if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return pass();
        int vk = int(msg->wParam);
        switch (vk) {
        case VK_TAB: {
            if (code & DLGC_WANTTAB) return pass();
            HWND next = GetNextDlgTabItem(dlg, focus, GetKeyState(VK_SHIFT) < 0);
            FocusControl(dlg, next);
            return TRUE;
        }
        case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: {
            if (code & DLGC_WANTARROWS) return pass();
            HWND next = GetNextDlgGroupItem(dlg, focus, vk == VK_LEFT || vk == VK_UP);
            // The search gives back the same child when the group has no other usable one; then
            // nothing is focused or clicked.
            if (next && next != DirectChild(dlg, focus)) {
                FocusControl(dlg, next);
                if ((DlgCode(next) & DLGC_RADIOBUTTON) &&
                    (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    SendMessage(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            HWND f = DirectChild(dlg, focus);
            LRESULT fc = DlgCode(f);
            // Enter presses a focused push button in preference to the default one.
            if (f && (fc & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(f)) {
                PressId(dlg, GetDlgCtrlID(f));
                return TRUE;
            }
            LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
            int id = HIWORD(DWORD(def)) == DC_HASDEFID ? int(LOWORD(DWORD(def))) : IDOK;
            PressId(dlg, id);
            return TRUE;
        }
        case VK_ESCAPE: PressId(dlg, IDCANCEL); return TRUE;
        default: return pass();
        }
    }
    case WM_CHAR: {
        LRESULT code = DlgCode(focus, msg);
        if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return pass();
        int ch = int(msg->wParam & 0xFF);
        // Space and control characters are never tried as mnemonics and go on to the control.
        if (ch > ' ' && ActivateMnemonic(dlg, ch)) return TRUE;
        return pass();
    }
    // The control's wishes are not asked for here, so Alt with a mnemonic works even from an edit
    // field.
    case WM_SYSCHAR: {
        int ch = int(msg->wParam & 0xFF);
        if (ActivateMnemonic(dlg, ch)) return TRUE;
        return pass();
    }
    default: return pass();
    }
}

// Measures the shared dialog font; a dialog with its own font has other units, which MapDialogRect
// uses.
LONG GetDialogBaseUnits() {
    HFONT f = DialogFont();
    return LONG(MAKELPARAM(AverageCharWidth(f), FontHeight(f)));
}

BOOL MapDialogRect(HWND dlg, RECT* r) {
    DialogInfo* info = InfoOf(dlg);
    if (!info || !r) return FALSE;
    r->left = r->left * info->baseX / 4;
    r->right = r->right * info->baseX / 4;
    r->top = r->top * info->baseY / 8;
    r->bottom = r->bottom * info->baseY / 8;
    return TRUE;
}

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dlg, id);
    return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemText(HWND dlg, int id, LPCSTR text) {
    HWND c = GetDlgItem(dlg, id);
    return c ? SetWindowText(c, text) : FALSE;
}

UINT GetDlgItemText(HWND dlg, int id, char* buffer, int size) {
    HWND c = GetDlgItem(dlg, id);
    if (!c || !buffer || size <= 0) return 0;
    return UINT(GetWindowText(c, buffer, size));
}

std::string GetDlgItemString(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return "";
    int n = GetWindowTextLength(c);
    std::string s(size_t(n) + 1, '\0');
    GetWindowText(c, s.data(), n + 1);
    // Cut at the first zero, in case fewer characters were copied than the length promised.
    s.resize(std::strlen(s.c_str()));
    return s;
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
    // The same bits read two ways: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when not.
    std::string t = isSigned ? std::to_string(int(value)) : std::to_string(value);
    return SetDlgItemText(dlg, id, t.c_str());
}

// ok tells a real 0 from a failure: it starts FALSE and turns TRUE only when the whole text, apart
// from outer spaces, is a number in range.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL isSigned) {
    if (ok) *ok = FALSE;
    if (!GetDlgItem(dlg, id)) return 0;
    std::string t = GetDlgItemString(dlg, id);
    size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos) return 0;
    size_t b = t.find_last_not_of(' ');
    t = t.substr(a, b - a + 1);
    bool neg = false;
    size_t i = 0;
    if (isSigned && !t.empty() && (t[0] == '-' || t[0] == '+')) {
        neg = t[0] == '-';
        i = 1;
    }
    if (i >= t.size()) return 0;
    unsigned long long v = 0;
    for (; i < t.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return 0;
        v = v * 10 + unsigned(t[i] - '0');
        // Tested after each digit, so v cannot overflow its 64 bits however long the text is.
        if (v > 0xFFFFFFFFull) return 0;
    }
    if (isSigned) {
        // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
        if ((!neg && v > 0x7FFFFFFFull) || (neg && v > 0x80000000ull)) return 0;
        if (ok) *ok = TRUE;
        return neg ? UINT(-static_cast<long long>(v)) : UINT(v);
    }
    if (ok) *ok = TRUE;
    return UINT(v);
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return FALSE;
    SendMessage(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    return c ? UINT(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

// Missing ids in the range are skipped, and a checkId outside it clears every button. FALSE means
// none of the ids exists.
BOOL CheckRadioButton(HWND dlg, int firstId, int lastId, int checkId) {
    bool any = false;
    for (int id = firstId; id <= lastId; ++id) {
        HWND c = GetDlgItem(dlg, id);
        if (!c) continue;
        any = true;
        SendMessage(c, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return any;
}

void SetDialogTestHook(DialogTestHook hook) { Hook() = std::move(hook); }

void SetDialogAnswers(std::vector<DialogAnswer> answers) {
    Answers() = std::move(answers);
    // Dropping the hook leaves dialogs without a matching answer untouched.
    Hook() = nullptr;
}

void ApplyDialogAnswer(HWND dlg, const DialogAnswer& a) {
    for (const auto& [id, text] : a.texts) SetDlgItemText(dlg, id, text.c_str());
    for (const auto& [id, check] : a.checks) CheckDlgButton(dlg, id, check);
    for (const auto& [id, text] : a.choices) {
        HWND c = GetDlgItem(dlg, id);
        if (!c) continue;
        bool combo = IsClass(c, "COMBOBOX");
        LRESULT i = SendMessage(c, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, WPARAM(-1),
                                reinterpret_cast<LPARAM>(text.c_str()));
        if (i < 0) continue;
        if (combo) {
            SendMessage(c, CB_SETCURSEL, WPARAM(i), 0);
        } else if (GetWindowLong(c, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
            SendMessage(c, LB_SETSEL, TRUE, i);
        } else {
            SendMessage(c, LB_SETCURSEL, WPARAM(i), 0);
        }
        // Setting a selection by message sends no notification, so the dialog procedure is told
        // here.
        NotifyParent(c, combo ? CBN_SELCHANGE : LBN_SELCHANGE);
    }
    HWND b = GetDlgItem(dlg, a.press);
    // Posted, so the press is handled by the message loop after creation has finished, and after
    // the fields above are filled in.
    PostMessage(dlg, WM_COMMAND, MAKEWPARAM(a.press, BN_CLICKED), reinterpret_cast<LPARAM>(b));
}

}  // namespace win
