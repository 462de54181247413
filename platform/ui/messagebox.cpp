// MessageBox: a dialog built on the fly from the text, the icon and the
// buttons the style asks for.
#include <algorithm>
#include "platform/ui/ui_internal.h"

namespace win::ui {
namespace {

constexpr int kIconId = 20;
constexpr int kTextId = 21;
constexpr int kIconSize = 32;

struct ButtonSpec {
    int id;
    const char* text;
};

// The buttons of each MB_ type, in order.
const std::vector<ButtonSpec>& ButtonsFor(UINT type) {
    static const std::vector<ButtonSpec> kOk{{IDOK, "OK"}};
    static const std::vector<ButtonSpec> kOkCancel{{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    static const std::vector<ButtonSpec> kAbort{{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    static const std::vector<ButtonSpec> kYesNoCancel{{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    static const std::vector<ButtonSpec> kYesNo{{IDYES, "&Yes"}, {IDNO, "&No"}};
    static const std::vector<ButtonSpec> kRetryCancel{{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    // MB_TYPEMASK strips the icon and default-button bits. An unlisted type gets the single OK
    // button, so the list is never empty, and as the lists are static, BoxProc later gets the same
    // one that MessageBox laid out.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return kOkCancel;
    case MB_ABORTRETRYIGNORE: return kAbort;
    case MB_YESNOCANCEL: return kYesNoCancel;
    case MB_YESNO: return kYesNo;
    case MB_RETRYCANCEL: return kRetryCancel;
    default: return kOk;
    }
}

// The icon control keeps the MB_ICON value in its window text's place: the
// style's low byte.
LRESULT IconProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Mouse hits fall through to the dialog beneath, so the icon takes no clicks itself.
    if (m == WM_NCHITTEST) return HTTRANSPARENT;
    if (m == WM_GETDLGCODE) return DLGC_STATIC;
    if (m != WM_PAINT) return DefWindowProc(h, m, w, l);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (!dc) return 0;
    // MessageBox passes the icon bits as the control's style, and each paint reads them back from
    // there.
    UINT icon = UINT(GetWindowLong(h, GWL_STYLE) & 0xF0);
    RECT r{0, 0, kIconSize, kIconSize};
    FillSys(dc, r, COLOR_WINDOW);
    COLORREF fill = RGB(255, 255, 255), ink = RGB(0, 0, 0);
    const char* mark = "i";
    // An icon value other than the three tested falls to the last branch, a blue i on white. The
    // question mark keeps the black on white set above.
    if (icon == MB_ICONHAND) { fill = RGB(255, 0, 0); ink = RGB(255, 255, 255); mark = "X"; }
    else if (icon == MB_ICONQUESTION) { mark = "?"; }
    else if (icon == MB_ICONEXCLAMATION) { fill = RGB(255, 255, 0); mark = "!"; }
    else { fill = RGB(255, 255, 255); ink = RGB(0, 0, 255); }
    HBRUSH b = CreateSolidBrush(fill);
    HPEN pen = CreatePen(0, 1, RGB(0, 0, 0));
    // The previous brush and pen are kept so they can be selected back before the new ones are
    // deleted; a GDI object must not be deleted while a DC holds it.
    HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, pen);
    if (icon == MB_ICONEXCLAMATION) {
        POINT tri[3] = {{kIconSize / 2, 1}, {kIconSize - 2, kIconSize - 2}, {1, kIconSize - 2}};
        Polygon(dc, tri, 3);
    } else {
        Ellipse(dc, 1, 1, kIconSize - 1, kIconSize - 1);
    }
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(b);
    DeleteObject(pen);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ink);
    RECT tr{0, 4, kIconSize, kIconSize};
    DrawText(dc, mark, 1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(h, &ps);
    return 0;
}

struct BoxData {
    UINT type;
};

LRESULT BoxProc(HWND dlg, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) {
        // The pointer is to MessageBox's local BoxData, which outlives the box because the modal
        // call returns only after it ends. WM_COMMAND reads it back from this slot.
        SetWindowLongPtr(dlg, DWL_USER, l);
        auto* data = reinterpret_cast<BoxData*>(l);
        const auto& buttons = ButtonsFor(data->type);
        // The default button is a zero-based index from bit 8 up, cut to the last button:
        // MB_DEFBUTTON3 gives 2, which in a Yes/No box becomes 1, the No button.
        size_t def = std::min<size_t>((data->type & MB_DEFMASK) >> 8, buttons.size() - 1);
        HWND b = GetDlgItem(dlg, buttons[def].id);
        SendMessage(dlg, DM_SETDEFID, WPARAM(buttons[def].id), 0);
        SetFocus(b);
        // FALSE tells the dialog manager that the focus is already set, so it does not move it to
        // the first tab stop.
        return FALSE;
    }
    if (m == WM_COMMAND) {
        auto* data = reinterpret_cast<BoxData*>(GetWindowLongPtr(dlg, DWL_USER));
        int id = LOWORD(DWORD(w));
        const auto& buttons = ButtonsFor(data->type);
        // Only an id from this box's own list closes it as itself. Escape sends IDCANCEL even
        // where no Cancel button exists, so a Yes/No box stays open.
        bool known = std::any_of(buttons.begin(), buttons.end(), [&](const ButtonSpec& b) { return b.id == id; });
        if (id == IDCANCEL && !known) {
            // Escape answers OK when OK is the only choice, else nothing.
            if (buttons.size() == 1) EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (known) EndDialog(dlg, id);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

WNDPROC MessageIconProcedure() { return IconProc; }

}  // namespace win::ui

namespace win {
using namespace ui;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (!WindowSystemRunning()) return 0;
    RegisterControlClasses();
    std::string body = text ? text : "";
    HFONT font = DialogFont();
    int bx = std::max(1, AverageCharWidth(font)), by = std::max(1, FontHeight(font));
    // Pixels to dialog units, rounded up so that converting back does not cut the text: with bx 7,
    // 32 pixels give (128 + 6) / 7 = 19 units, which is 33 pixels again.
    auto du_x = [&](int px) { return (px * 4 + bx - 1) / bx; };
    auto du_y = [&](int px) { return (px * 8 + by - 1) / by; };
    int maxText = GetSystemMetrics(SM_CXSCREEN) * 3 / 5;
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, font);
    RECT tr{0, 0, maxText, 0};
    DrawText(dc, body.data(), int(body.size()), &tr, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    DeleteDC(dc);
    UINT icon = type & MB_ICONMASK;
    const auto& buttons = ButtonsFor(type);
    int margin = 8;
    int iconW = icon ? du_x(kIconSize) + margin : 0;
    int textW = du_x(tr.right - tr.left) + 2, textH = std::max(du_y(tr.bottom - tr.top), icon ? du_y(kIconSize) : 0);
    int buttonW = 40, buttonH = 14, gap = 6;
    // Three buttons take 3 * 40 + 2 * 6 = 132 units, so the box is at least 148 wide. A lone
    // button needs only 56 and is raised to the minimum of 80.
    int rowW = int(buttons.size()) * buttonW + (int(buttons.size()) - 1) * gap;
    int width = std::max(margin * 2 + iconW + textW, margin * 2 + rowW);
    width = std::max(width, 80);
    DialogTemplate t;
    t.name = "MessageBox";
    t.caption = caption ? caption : "Error";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.cx = width;
    t.cy = margin + textH + margin + buttonH + margin;
    if (icon) t.items.push_back({"LumbraMessageIcon", "", kIconId, margin, margin, du_x(kIconSize), du_y(kIconSize), DWORD(icon)});
    t.items.push_back({"STATIC", body, kTextId, margin + iconW, margin, textW, textH, SS_LEFT | SS_NOPREFIX});
    int x = (width - rowW) / 2;
    bool first = true;
    for (const ButtonSpec& b : buttons) {
        // Only the first button opens a group, so the arrow keys move among all the buttons as one
        // set.
        t.items.push_back({"BUTTON", b.text, b.id, x, margin + textH + margin, buttonW, buttonH,
                           BS_PUSHBUTTON | WS_TABSTOP | (first ? WS_GROUP : 0)});
        first = false;
        x += buttonW + gap;
    }
    if (icon) MessageBeep(icon);
    if (!owner) owner = GetActiveWindow();
    BoxData data{type};
    LRESULT r = DialogBoxIndirectParam(t, owner, BoxProc, reinterpret_cast<LPARAM>(&data));
    // A dialog that could not be made answers 0, the same as when the window system is not
    // running.
    return r < 0 ? 0 : int(r);
}

}  // namespace win
