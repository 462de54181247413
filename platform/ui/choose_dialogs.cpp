// The colour, font and print dialogs.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/ui/commdlg.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/print_device.h"
#include "platform/ui/ui_internal.h"

namespace win {
namespace {

using ui::g_commonDialogError;

// Shared start of the three dialogs. It clears the last error first, so that after a plain cancel
// the error reads 0. A null record is reported as a wrong size; callers pass size 0 for it so that
// nothing is read through the null pointer.
bool Ready(DWORD size, DWORD expected, const void* record) {
    g_commonDialogError = 0;
    if (!record || size != expected) {
        g_commonDialogError = CDERR_STRUCTSIZE;
        return false;
    }
    if (!WindowSystemRunning()) {
        g_commonDialogError = CDERR_INITIALIZATION;
        return false;
    }
    return true;
}

// Appends one control. The order of the calls matters: it sets the tab order, and a WS_GROUP
// control starts a group that lasts until the next one.
void Add(DialogTemplate& t, const char* cls, const std::string& text, int id, int x, int y, int cx, int cy, DWORD style) {
    t.items.push_back({cls, text, id, x, y, cx, cy, style});
}

DialogTemplate Base(const char* name, const char* caption, int cx, int cy) {
    DialogTemplate t;
    t.name = name;
    t.caption = caption;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.x = 20;
    t.y = 20;
    t.cx = cx;
    t.cy = cy;
    return t;
}

// ---- Colours ------------------------------------------------------------------------------------

constexpr int kSwatch = 720;      // the 16 basic colours, then 16 custom ones
constexpr int kRed = 706, kGreen = 707, kBlue = 708, kPreview = 709, kAddCustom = 712;

// The basic colours, as the old colour dialog's first rows held them.
constexpr COLORREF kBasic[16] = {
    RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0), RGB(0, 0, 128),   RGB(128, 0, 128),
    RGB(0, 128, 128), RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

// Lives on ChooseColor's stack for the length of the modal dialog; ColorProc reaches it through
// DWL_USER.
struct ColorState {
    CHOOSECOLOR* cc;
    // Working copy of the caller's list, written back when the dialog ends.
    COLORREF custom[16];
    // The last valid colour, which the preview shows and OK returns.
    COLORREF current;
    // The slot that the next added custom colour overwrites.
    int nextCustom = 0;
    // Owned here; replaced on each repaint of the preview and finally deleted by ChooseColor.
    HBRUSH preview = nullptr;
};

// i must be from 0 to 31: 0 to 15 are the basic colours, and 16 is custom[0].
COLORREF SwatchColor(ColorState* s, int i) { return i < 16 ? kBasic[i] : s->custom[i - 16]; }

// Setting a field can come back to ColorProc as EN_CHANGE, which for a moment reads new and old
// parts mixed; once blue is set all three agree with c. Taking c by value keeps it steady even
// when s->current is passed.
void ShowColor(HWND dlg, ColorState* s, COLORREF c) {
    s->current = c;
    SetDlgItemInt(dlg, kRed, GetRValue(c), FALSE);
    SetDlgItemInt(dlg, kGreen, GetGValue(c), FALSE);
    SetDlgItemInt(dlg, kBlue, GetBValue(c), FALSE);
    InvalidateRect(GetDlgItem(dlg, kPreview), nullptr, TRUE);
}

// The colour the three fields give; false when one is not 0..255.
bool ReadColor(HWND dlg, COLORREF* out) {
    BOOL ok[3];
    // Read as unsigned, so an empty field, a minus sign or letters leave ok false.
    UINT r = GetDlgItemInt(dlg, kRed, &ok[0], FALSE), g = GetDlgItemInt(dlg, kGreen, &ok[1], FALSE),
         b = GetDlgItemInt(dlg, kBlue, &ok[2], FALSE);
    if (!ok[0] || !ok[1] || !ok[2] || r > 255 || g > 255 || b > 255) return false;
    *out = RGB(BYTE(r), BYTE(g), BYTE(b));
    return true;
}

LRESULT ColorProc(HWND dlg, UINT m, WPARAM w, LPARAM l) {
    // Null until WM_INITDIALOG has stored the pointer, so the cases below check it before use.
    auto* s = reinterpret_cast<ColorState*>(GetWindowLongPtr(dlg, DWL_USER));
    switch (m) {
    case WM_INITDIALOG:
        SetWindowLongPtr(dlg, DWL_USER, l);
        s = reinterpret_cast<ColorState*>(l);
        // Three digits still allow 256 to 999, which ReadColor rejects.
        for (int id : {kRed, kGreen, kBlue}) SendDlgItemMessage(dlg, id, EM_LIMITTEXT, 3, 0);
        ShowColor(dlg, s, s->current);
        return TRUE;
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        // Ids 720 to 751 become 0 to 31; any other control is left to the default handling.
        int i = int(di->CtlID) - kSwatch;
        if (!s || i < 0 || i >= 32) return FALSE;
        ui::FillColor(di->hDC, di->rcItem, SwatchColor(s, i));
        ui::FrameColor(di->hDC, di->rcItem, GetSysColor((di->itemState & ODS_FOCUS) ? COLOR_HIGHLIGHT : COLOR_WINDOWFRAME));
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
        if (s && reinterpret_cast<HWND>(l) == GetDlgItem(dlg, kPreview)) {
            // The brush carries the colour, so a fresh one is made on each request. The last one
            // must stay alive after the return, because the system paints with it.
            if (s->preview) DeleteObject(s->preview);
            s->preview = CreateSolidBrush(s->current);
            return reinterpret_cast<LRESULT>(s->preview);
        }
        return FALSE;
    case WM_COMMAND: {
        if (!s) return FALSE;
        int id = LOWORD(DWORD(w));
        WORD code = HIWORD(DWORD(w));
        if (id >= kSwatch && id < kSwatch + 32 && code == BN_CLICKED) {
            ShowColor(dlg, s, SwatchColor(s, id - kSwatch));
            return TRUE;
        }
        if ((id == kRed || id == kGreen || id == kBlue) && code == EN_CHANGE) {
            COLORREF c;
            // A field that is empty or too large while the user types leaves the last good colour
            // and the preview as they were.
            if (ReadColor(dlg, &c)) {
                s->current = c;
                InvalidateRect(GetDlgItem(dlg, kPreview), nullptr, TRUE);
            }
            return TRUE;
        }
        if (id == kAddCustom) {
            COLORREF c;
            if (!ReadColor(dlg, &c)) return TRUE;
            s->custom[s->nextCustom] = c;
            InvalidateRect(GetDlgItem(dlg, kSwatch + 16 + s->nextCustom), nullptr, TRUE);
            // Goes round: after slot 15 comes (15 + 1) % 16 = 0, so the seventeenth colour
            // replaces the first.
            s->nextCustom = (s->nextCustom + 1) % 16;
            return TRUE;
        }
        if (id == IDOK) {
            COLORREF c;
            // A bad number keeps the dialog open with what was typed.
            if (!ReadColor(dlg, &c)) {
                MessageBox(dlg, "Red, green and blue must each be a number from 0 to 255.", "Color",
                           MB_OK | MB_ICONEXCLAMATION);
                return TRUE;
            }
            s->current = c;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}

// ---- Fonts ----------------------------------------------------------------------------------

constexpr int kFace = 1136, kStyle = 1137, kSize = 1138, kStrike = 1040, kUnderline = 1041, kSample = 1092,
              kFontColor = 1139, kEffects = 1072, kFontHelp = 1038;

// The faces the font map knows by their old names.
const char* const kFaces[] = {"Arial", "Courier", "Courier New", "Helvetica", "MS Sans Serif", "MS Serif",
                              "Small Fonts", "Symbol", "System", "Times New Roman"};
// The order is a code: 1 is added for italic and 2 for bold, so 3 is Bold Italic. ReadFont and
// FontProc compute and test these numbers, so entries must not be moved.
const char* const kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
// FontProc uses the list box index as an index here, so the size box must show these in this order
// and must not sort them.
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The colour box's sixteen colours.
const struct {
    const char* name;
    COLORREF rgb;
} kFontColors[] = {
    {"Black", RGB(0, 0, 0)},          {"Maroon", RGB(128, 0, 0)},     {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},      {"Navy", RGB(0, 0, 128)},       {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},       {"Gray", RGB(128, 128, 128)},   {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},          {"Lime", RGB(0, 255, 0)},       {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},         {"Fuchsia", RGB(255, 0, 255)},  {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
};

// Lives on ChooseFont's stack while the dialog runs. lf and points are the last accepted choice,
// and only OK changes them.
struct FontState {
    CHOOSEFONT* cf;
    LOGFONT lf{};
    int points = 10;
    // The font shown in the sample text, owned here.
    HFONT sample = nullptr;
};

// Points to pixels at 96 to the inch, with 36 added for rounding: 10 points give (960 + 36) / 72 =
// 13. ChooseFont does the reverse, and 13 pixels give 10 points again.
int PixelsForPoints(int pt) { return (pt * 96 + 36) / 72; }
bool FontHooked(const CHOOSEFONT* cf) { return (cf->Flags & CF_ENABLEHOOK) && cf->lpfnHook; }

// Picks the entry with the smallest sum of squared differences; on a tie the earlier one wins. For
// RGB(200, 0, 0), Maroon is 72 squared = 5184 away and Red 55 squared = 3025, so Red is chosen.
int NearestFontColor(COLORREF c) {
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < int(std::size(kFontColors)); ++i) {
        const COLORREF k = kFontColors[i].rgb;
        const int dr = int(GetRValue(k)) - int(GetRValue(c)), dg = int(GetGValue(k)) - int(GetGValue(c)),
                  db = int(GetBValue(k)) - int(GetBValue(c));
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

// The choice in the fields; false when a field that must be filled is not
// (the face, or a size that is not a number from 1 to 999). A field the
// caller asked to leave empty may stay empty: the record keeps its value.
bool ReadFont(HWND dlg, FontState* s, DWORD* emptyFields) {
    DWORD empty = 0;
    std::string face = GetDlgItemString(dlg, kFace);
    if (face.empty()) {
        if (!(s->cf->Flags & CF_NOFACESEL)) return false;
        empty |= CF_NOFACESEL;
    }
    BOOL ok = FALSE;
    UINT pt = GetDlgItemInt(dlg, kSize, &ok, FALSE);
    // Tested before ok, because an empty field also fails to read as a number. When the caller
    // allows it, the present size stands in.
    if (GetDlgItemString(dlg, kSize).empty() && (s->cf->Flags & CF_NOSIZESEL)) {
        empty |= CF_NOSIZESEL;
        pt = UINT(s->points);
    } else if (!ok || pt < 1 || pt > 999) {
        return false;
    }
    int style = int(SendDlgItemMessage(dlg, kStyle, CB_GETCURSEL, 0, 0));
    if (style < 0) {
        if (s->cf->Flags & CF_NOSTYLESEL) empty |= CF_NOSTYLESEL;
        // With no style picked, the record's own weight and slant decide: weight 700 with italic
        // gives 2 + 1 = 3, Bold Italic.
        style = (s->lf.lfWeight >= 600 ? 2 : 0) + (s->lf.lfItalic ? 1 : 0);
    }
    // s is left alone until each field has passed, so a failed read changes nothing.
    LOGFONT lf = s->lf;
    if (!face.empty()) {
        std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
        // The name was zeroed first and at most size - 1 bytes are copied, so a long name is cut
        // and still ends with a zero.
        std::memcpy(lf.lfFaceName, face.data(), std::min(face.size(), sizeof lf.lfFaceName - 1));
    }
    // A negative height asks for the character height and not the cell height, which is what a
    // point size measures.
    lf.lfHeight = -PixelsForPoints(int(pt));
    // Zero lets the font mapper choose the width that suits the height.
    lf.lfWidth = 0;
    lf.lfWeight = (style == 2 || style == 3) ? 700 : 400;
    lf.lfItalic = (style == 1 || style == 3) ? 1 : 0;
    lf.lfUnderline = IsDlgButtonChecked(dlg, kUnderline) ? 1 : 0;
    lf.lfStrikeOut = IsDlgButtonChecked(dlg, kStrike) ? 1 : 0;
    s->lf = lf;
    s->points = int(pt);
    if (emptyFields) *emptyFields = empty;
    return true;
}

void UpdateSample(HWND dlg, FontState* s) {
    // Reads into a copy, so trying out a choice does not commit it. Half-typed input leaves the
    // old sample showing.
    FontState probe = *s;
    if (!ReadFont(dlg, &probe, nullptr)) return;
    HFONT f = CreateFontIndirect(&probe.lf);
    if (!f) return;
    // The control gets the new font before the old one is deleted, so it never holds a deleted
    // font.
    SendDlgItemMessage(dlg, kSample, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
    if (s->sample) DeleteObject(s->sample);
    s->sample = f;
}

LRESULT FontProc(HWND dlg, UINT m, WPARAM w, LPARAM l) {
    auto* s = reinterpret_cast<FontState*>(GetWindowLongPtr(dlg, DWL_USER));
    // The caller's hook sees each message first and ends its handling by returning nonzero.
    // WM_INITDIALOG is held back here, and the hook gets it below once the fields are filled.
    if (m != WM_INITDIALOG && s && FontHooked(s->cf) && s->cf->lpfnHook(dlg, m, w, l)) return TRUE;
    switch (m) {
    case WM_INITDIALOG: {
        SetWindowLongPtr(dlg, DWL_USER, l);
        s = reinterpret_cast<FontState*>(l);
        const DWORD flags = s->cf->Flags;
        for (const char* f : kFaces) SendDlgItemMessage(dlg, kFace, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
        for (const char* st : kStyles) SendDlgItemMessage(dlg, kStyle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(st));
        for (int sz : kSizes)
            SendDlgItemMessage(dlg, kSize, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(sz).c_str()));
        if (!(flags & CF_NOFACESEL)) {
            std::string face = s->lf.lfFaceName[0] ? std::string(s->lf.lfFaceName) : "MS Sans Serif";
            // The search starts at the top of the list. If the face is not there, index 4 is
            // taken, which is MS Sans Serif in the sorted list.
            if (SendDlgItemMessage(dlg, kFace, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(face.c_str())) < 0)
                SendDlgItemMessage(dlg, kFace, CB_SETCURSEL, 4, 0);
        }
        if (!(flags & CF_NOSTYLESEL)) {
            int style = (s->lf.lfWeight >= 600 ? 2 : 0) + (s->lf.lfItalic ? 1 : 0);
            SendDlgItemMessage(dlg, kStyle, CB_SETCURSEL, WPARAM(style), 0);
        }
        if (!(flags & CF_NOSIZESEL)) SetDlgItemInt(dlg, kSize, UINT(s->points), FALSE);
        CheckDlgButton(dlg, kStrike, s->lf.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, kUnderline, s->lf.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
        // A dialog from the caller's own template may lack this box.
        if (HWND colour = GetDlgItem(dlg, kFontColor)) {
            for (const auto& c : kFontColors) SendMessage(colour, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name));
            SendMessage(colour, CB_SETCURSEL, WPARAM(NearestFontColor(s->cf->rgbColors)), 0);
            if (!(flags & CF_EFFECTS)) ShowWindow(colour, SW_HIDE);
        }
        if (!(flags & CF_EFFECTS))
            for (int id : {kStrike, kUnderline, kEffects}) ShowWindow(GetDlgItem(dlg, id), SW_HIDE);
        if (!(flags & CF_SHOWHELP)) ShowWindow(GetDlgItem(dlg, kFontHelp), SW_HIDE);
        // Comes after the fields are filled, since ReadFont works from them.
        UpdateSample(dlg, s);
        // The hook gets the CHOOSEFONT record as lParam, not the FontState, and can adjust the
        // finished controls. Its result is not used.
        if (FontHooked(s->cf)) s->cf->lpfnHook(dlg, m, w, reinterpret_cast<LPARAM>(s->cf));
        return TRUE;
    }
    case WM_DESTROY:
        if (s && s->sample) {
            // Takes the font away from the control before deleting it. Clearing the handle
            // afterwards keeps ChooseFont from deleting it a second time.
            SendDlgItemMessage(dlg, kSample, WM_SETFONT, 0, FALSE);
            DeleteObject(s->sample);
            s->sample = nullptr;
        }
        return FALSE;
    case WM_COMMAND: {
        if (!s) return FALSE;
        int id = LOWORD(DWORD(w));
        WORD code = HIWORD(DWORD(w));
        if ((id == kFace || id == kStyle || id == kSize) && (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) {
            if (id == kSize && code == CBN_SELCHANGE) {
                LRESULT i = SendDlgItemMessage(dlg, kSize, CB_GETCURSEL, 0, 0);
                // The edit part may not show the new choice yet when this notice comes, so the
                // number is written there for ReadFont to find.
                if (i >= 0) SetDlgItemInt(dlg, kSize, UINT(kSizes[i]), FALSE);
            }
            UpdateSample(dlg, s);
            return TRUE;
        }
        if ((id == kStrike || id == kUnderline) && code == BN_CLICKED) {
            UpdateSample(dlg, s);
            return TRUE;
        }
        if (id == IDOK) {
            DWORD empty = 0;
            if (!ReadFont(dlg, s, &empty)) {
                MessageBox(dlg, "Size must be between 1 and 999 points.", "Font", MB_OK | MB_ICONEXCLAMATION);
                return TRUE;
            }
            CHOOSEFONT* cf = s->cf;
            // On return each of these three flags tells that its field was left empty, so old
            // values are cleared before the new ones go in.
            cf->Flags = (cf->Flags & ~(CF_NOFACESEL | CF_NOSTYLESEL | CF_NOSIZESEL)) | empty;
            // The caller's colour stays as it was when the effects are hidden or the box is
            // missing.
            if ((cf->Flags & CF_EFFECTS) && GetDlgItem(dlg, kFontColor)) {
                LRESULT i = SendDlgItemMessage(dlg, kFontColor, CB_GETCURSEL, 0, 0);
                if (i >= 0 && i < LRESULT(std::size(kFontColors))) cf->rgbColors = kFontColors[i].rgb;
            }
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}

// ---- Printing ----------------------------------------------------------------------------------

constexpr int kAll = 1056, kSelection = 1057, kPages = 1058, kFrom = 1152, kTo = 1153, kCopies = 1154, kOutput = 1155,
              kPrinter = 1088, kPrinterList = 1139;

// Lives on PrintDlg's stack for the length of the modal dialog.
struct PrintState {
    PRINTDLG* pd;
    // In the same order as the list box, whose index is used to look up the name; the box must
    // therefore not be sorted.
    std::vector<std::string> printers;
};

LRESULT PrintProc(HWND dlg, UINT m, WPARAM w, LPARAM l) {
    auto* s = reinterpret_cast<PrintState*>(GetWindowLongPtr(dlg, DWL_USER));
    switch (m) {
    case WM_INITDIALOG: {
        SetWindowLongPtr(dlg, DWL_USER, l);
        s = reinterpret_cast<PrintState*>(l);
        PRINTDLG* pd = s->pd;
        SetDlgItemText(dlg, kOutput, pd->output.c_str());
        HWND list = GetDlgItem(dlg, kPrinterList);
        // The first printer is selected when the device named is not in the list.
        int chosen = 0;
        for (size_t i = 0; i < s->printers.size(); ++i) {
            SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s->printers[i].c_str()));
            if (s->printers[i] == pd->device) chosen = int(i);
        }
        SendMessage(list, CB_SETCURSEL, WPARAM(chosen), 0);
        // The setup form has no page range or copies controls, so both this block and the checks
        // on OK skip them.
        if (!(pd->Flags & PD_PRINTSETUP)) {
            // Pages wins when the caller sets both flags.
            int which = (pd->Flags & PD_PAGENUMS) ? kPages : (pd->Flags & PD_SELECTION) ? kSelection : kAll;
            CheckRadioButton(dlg, kAll, kPages, which);
            if (pd->Flags & PD_NOSELECTION) EnableWindow(GetDlgItem(dlg, kSelection), FALSE);
            if (pd->Flags & PD_NOPAGENUMS) {
                for (int id : {kPages, kFrom, kTo}) EnableWindow(GetDlgItem(dlg, id), FALSE);
            }
            SetDlgItemInt(dlg, kFrom, pd->nFromPage, FALSE);
            SetDlgItemInt(dlg, kTo, pd->nToPage, FALSE);
            // A count of 0 is shown as 1, the least that OK accepts.
            SetDlgItemInt(dlg, kCopies, std::max<WORD>(pd->nCopies, 1), FALSE);
        }
        return TRUE;
    }
    case WM_COMMAND: {
        if (!s) return FALSE;
        int id = LOWORD(DWORD(w));
        if (id == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        if (id != IDOK) return FALSE;
        PRINTDLG* pd = s->pd;
        std::string output = GetDlgItemString(dlg, kOutput);
        LRESULT at = SendMessage(GetDlgItem(dlg, kPrinterList), CB_GETCURSEL, 0, 0);
        std::string device = at >= 0 && size_t(at) < s->printers.size() ? s->printers[size_t(at)] : s->printers[0];
        // Only the PDF printer must have a file name; with another printer the field may stay
        // empty.
        if (output.empty() && device == kPdfPrinterName) {
            MessageBox(dlg, "Type the name of the file to print to.", "Print", MB_OK | MB_ICONEXCLAMATION);
            return TRUE;
        }
        if (!(pd->Flags & PD_PRINTSETUP)) {
            BOOL okFrom = FALSE, okTo = FALSE, okCopies = FALSE;
            UINT from = GetDlgItemInt(dlg, kFrom, &okFrom, FALSE), to = GetDlgItemInt(dlg, kTo, &okTo, FALSE);
            UINT copies = GetDlgItemInt(dlg, kCopies, &okCopies, FALSE);
            bool pages = IsDlgButtonChecked(dlg, kPages) != 0;
            // The range counts only when Pages is chosen. With limits 1 and 10, 3 to 5 passes,
            // while 0 to 4 and 5 to 3 are refused.
            if (pages && (!okFrom || !okTo || from < pd->nMinPage || to > pd->nMaxPage || from > to)) {
                std::string msg = "The page range must lie between " + std::to_string(pd->nMinPage) + " and " +
                                  std::to_string(pd->nMaxPage) + ".";
                MessageBox(dlg, msg.c_str(), "Print", MB_OK | MB_ICONEXCLAMATION);
                return TRUE;
            }
            if (!okCopies || copies < 1 || copies > 999) {
                MessageBox(dlg, "Copies must be a number from 1 to 999.", "Print", MB_OK | MB_ICONEXCLAMATION);
                return TRUE;
            }
            // Both flags go first, so at most one is set afterwards and none means all pages. The
            // page numbers in the record change only when Pages is chosen.
            pd->Flags &= ~(PD_PAGENUMS | PD_SELECTION);
            if (pages) {
                pd->Flags |= PD_PAGENUMS;
                pd->nFromPage = WORD(from);
                pd->nToPage = WORD(to);
            } else if (IsDlgButtonChecked(dlg, kSelection)) {
                pd->Flags |= PD_SELECTION;
            }
            pd->nCopies = WORD(copies);
        }
        // The record is written only after the checks have passed, so a refused OK leaves it as it
        // was.
        pd->output = output;
        pd->device = device;
        EndDialog(dlg, IDOK);
        return TRUE;
    }
    default: return FALSE;
    }
}

}  // namespace

BOOL ChooseColor(CHOOSECOLOR* cc) {
    if (!Ready(cc ? cc->lStructSize : 0, sizeof(CHOOSECOLOR), cc)) return FALSE;
    // Starts from the caller's colour only when CC_RGBINIT is set, else from black. The mask keeps
    // the three colour bytes.
    ColorState s{cc, {}, (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0xFFFFFF) : RGB(0, 0, 0)};
    for (int i = 0; i < 16; ++i) s.custom[i] = cc->lpCustColors ? cc->lpCustColors[i] & 0xFFFFFF : RGB(255, 255, 255);
    DialogTemplate t = Base("ChooseColor", "Color", 176, 140);
    Add(t, "STATIC", "&Basic Colors:", 700, 6, 4, 100, 9, SS_LEFT);
    for (int i = 0; i < 32; ++i) {
        int row = i / 8, col = i % 8;
        // Two blocks of two rows, with room for the second heading between them: rows 0 to 3 stand
        // at 14, 28, 54 and 68. Swatch 19 is row 2, column 3, so it lands at x = 48, y = 54.
        int y = row < 2 ? 14 + row * 14 : 54 + (row - 2) * 14;
        // The first swatch of each block starts a group and is its tab stop, so Tab visits a block
        // once and the arrow keys move inside it.
        Add(t, "BUTTON", "", kSwatch + i, 6 + col * 14, y, 12, 12,
            BS_OWNERDRAW | ((i == 0 || i == 16) ? (WS_TABSTOP | WS_GROUP) : 0));
    }
    Add(t, "STATIC", "&Custom Colors:", 701, 6, 44, 100, 9, SS_LEFT);
    Add(t, "STATIC", "", kPreview, 124, 14, 46, 40, SS_LEFT);
    Add(t, "STATIC", "&Red:", 702, 6, 88, 30, 9, SS_LEFT);
    Add(t, "EDIT", "", kRed, 40, 86, 24, 12, WS_BORDER | WS_TABSTOP | WS_GROUP);
    Add(t, "STATIC", "&Green:", 703, 6, 102, 30, 9, SS_LEFT);
    Add(t, "EDIT", "", kGreen, 40, 100, 24, 12, WS_BORDER | WS_TABSTOP | WS_GROUP);
    Add(t, "STATIC", "Bl&ue:", 704, 6, 116, 30, 9, SS_LEFT);
    Add(t, "EDIT", "", kBlue, 40, 114, 24, 12, WS_BORDER | WS_TABSTOP | WS_GROUP);
    Add(t, "BUTTON", "&Add to Custom Colors", kAddCustom, 72, 86, 98, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP);
    Add(t, "BUTTON", "OK", IDOK, 72, 120, 46, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP);
    Add(t, "BUTTON", "Cancel", IDCANCEL, 124, 120, 46, 14, BS_PUSHBUTTON | WS_TABSTOP);
    LRESULT r = DialogBoxIndirectParam(t, cc->hwndOwner, ColorProc, reinterpret_cast<LPARAM>(&s));
    if (s.preview) DeleteObject(s.preview);
    // Done before the result is looked at: added custom colours are kept even when the user
    // cancels.
    if (cc->lpCustColors)
        for (int i = 0; i < 16; ++i) cc->lpCustColors[i] = s.custom[i];
    if (r != IDOK) {
        // A negative result means the dialog could not run. A cancel leaves the error at 0, which
        // is how the caller tells the two apart.
        if (r < 0) g_commonDialogError = CDERR_INITIALIZATION;
        return FALSE;
    }
    cc->rgbResult = s.current;
    return TRUE;
}

BOOL ChooseFont(CHOOSEFONT* cf) {
    if (!Ready(cf ? cf->lStructSize : 0, sizeof(CHOOSEFONT), cf)) return FALSE;
    if (!cf->lpLogFont) {
        g_commonDialogError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // Unless the caller asks for its LOGFONT to be used, the dialog starts from an empty one at 10
    // points.
    FontState s{cf};
    if (cf->Flags & CF_INITTOLOGFONTSTRUCT) {
        s.lf = *cf->lpLogFont;
        // The height may be given with either sign; only its size counts here. A height of 0 keeps
        // the 10 points.
        int px = s.lf.lfHeight < 0 ? -s.lf.lfHeight : s.lf.lfHeight;
        if (px > 0) s.points = std::max(1, (px * 72 + 48) / 96);
    }
    DialogTemplate t = Base("ChooseFont", "Font", 220, 132);
    Add(t, "STATIC", "&Font:", 1088, 6, 4, 80, 9, SS_LEFT);
    Add(t, "COMBOBOX", "", kFace, 6, 14, 90, 70, CBS_SIMPLE | CBS_SORT | WS_TABSTOP | WS_GROUP);
    Add(t, "STATIC", "Font St&yle:", 1089, 102, 4, 60, 9, SS_LEFT);
    Add(t, "COMBOBOX", "", kStyle, 102, 14, 56, 60, CBS_DROPDOWNLIST | WS_TABSTOP | WS_GROUP);
    Add(t, "STATIC", "&Size:", 1090, 164, 4, 40, 9, SS_LEFT);
    Add(t, "COMBOBOX", "", kSize, 164, 14, 50, 70, CBS_DROPDOWN | WS_TABSTOP | WS_GROUP);
    Add(t, "BUTTON", "Effects", kEffects, 100, 30, 64, 62, BS_GROUPBOX);
    Add(t, "BUTTON", "Stri&keout", kStrike, 104, 40, 56, 12, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP);
    Add(t, "BUTTON", "&Underline", kUnderline, 104, 54, 56, 12, BS_AUTOCHECKBOX | WS_TABSTOP);
    Add(t, "COMBOBOX", "", kFontColor, 104, 70, 56, 60, CBS_DROPDOWNLIST | WS_TABSTOP | WS_GROUP);
    Add(t, "STATIC", "AaBbYyZz", kSample, 6, 96, 150, 24, SS_CENTER | SS_NOPREFIX);
    Add(t, "BUTTON", "OK", IDOK, 164, 80, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP);
    Add(t, "BUTTON", "Cancel", IDCANCEL, 164, 98, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
    Add(t, "BUTTON", "&Help", kFontHelp, 164, 116, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
    // The caller's template takes the place of the layout built above. FontProc finds controls by
    // id, so the template must use the same ids for those it wants to work.
    if ((cf->Flags & CF_ENABLETEMPLATE) && cf->lpTemplateName) {
        if (!LoadDialogTemplate(reinterpret_cast<ModuleHandle>(cf->hInstance), cf->lpTemplateName, &t, nullptr)) {
            g_commonDialogError = CDERR_FINDRESFAILURE;
            return FALSE;
        }
    }
    LRESULT r = DialogBoxIndirectParam(t, cf->hwndOwner, FontProc, reinterpret_cast<LPARAM>(&s));
    // Catches a sample font that WM_DESTROY has not already freed.
    if (s.sample) DeleteObject(s.sample);
    if (r != IDOK) {
        if (r < 0) g_commonDialogError = CDERR_INITIALIZATION;
        return FALSE;
    }
    *cf->lpLogFont = s.lf;
    // In tenths of a point, so 12 points return 120. Like the LOGFONT, it is written only after
    // OK.
    cf->iPointSize = s.points * 10;
    return TRUE;
}

// Settles the output and device names first, then either answers for the default printer without a
// dialog or shows one, and makes the device context last, from the names finally chosen.
BOOL PrintDlg(PRINTDLG* pd) {
    if (!Ready(pd ? pd->lStructSize : 0, sizeof(PRINTDLG), pd)) return FALSE;
    RegisterControlClasses();
    if (pd->output.empty()) pd->output = DefaultPrintOutput();
    const std::string defaultPrinter = DefaultPrinterName();
    // The caller says its device is the default printer, but the default is now another; it is
    // told so and no other printer is quietly used.
    if (pd->deviceIsDefault && !pd->device.empty() && pd->device != defaultPrinter) {
        g_commonDialogError = PDERR_DEFAULTDIFFERENT;
        return FALSE;
    }
    if (pd->device.empty() || (pd->Flags & PD_RETURNDEFAULT)) pd->device = defaultPrinter;
    // The device named must make a DC: a default printer that is not there
    // is no printer at all.
    auto makeDC = [pd]() -> bool {
        pd->hDC = nullptr;
        // A wanted device context comes before an information context, and the caller owns the one
        // it gets. If neither is wanted, one is made and dropped at once, just to find out whether
        // the printer answers.
        if (pd->Flags & PD_RETURNDC) pd->hDC = CreateDC(nullptr, pd->device.c_str(), pd->output.c_str(), &pd->devMode);
        else if (pd->Flags & PD_RETURNIC)
            pd->hDC = CreateIC(nullptr, pd->device.c_str(), pd->output.c_str(), &pd->devMode);
        else if (HDC probe = CreateIC(nullptr, pd->device.c_str(), pd->output.c_str(), &pd->devMode))
            DeleteDC(probe);
        else
            return false;
        // A null handle counts as failure only when the caller asked for one.
        return (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) == 0 || pd->hDC != nullptr;
    };
    if (pd->Flags & PD_RETURNDEFAULT) {
        if (!makeDC()) {
            g_commonDialogError = PDERR_NODEFAULTPRN;
            return FALSE;
        }
        return TRUE;
    }
    bool setup = (pd->Flags & PD_PRINTSETUP) != 0;
    PrintState s{pd, PrinterNames()};
    DialogTemplate t = Base(setup ? "PrintSetup" : "Print", setup ? "Print Setup" : "Print", 200, setup ? 74 : 126);
    Add(t, "STATIC", "&Printer:", kPrinter, 6, 6, 30, 9, SS_LEFT | SS_NOPREFIX);
    Add(t, "COMBOBOX", "", kPrinterList, 38, 4, 100, 60, CBS_DROPDOWNLIST | WS_TABSTOP | WS_GROUP);
    // Height of the output row, which moves down to 108 when the range and copies controls are
    // above it.
    int y = 34;
    if (!setup) {
        Add(t, "BUTTON", "Print Range", 1072, 6, 20, 130, 56, BS_GROUPBOX);
        // Starts the radio group, which ends at the next WS_GROUP control, the From field. Without
        // that end, a click's clearing of other radio buttons would run on to later controls.
        Add(t, "BUTTON", "&All", kAll, 12, 30, 60, 12, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP);
        Add(t, "BUTTON", "S&election", kSelection, 12, 44, 60, 12, BS_AUTORADIOBUTTON);
        Add(t, "BUTTON", "&Pages", kPages, 12, 58, 40, 12, BS_AUTORADIOBUTTON);
        Add(t, "STATIC", "&From:", 1089, 54, 60, 20, 9, SS_LEFT);
        Add(t, "EDIT", "", kFrom, 76, 58, 20, 12, WS_BORDER | WS_TABSTOP | WS_GROUP);
        Add(t, "STATIC", "&To:", 1090, 100, 60, 12, 9, SS_LEFT);
        Add(t, "EDIT", "", kTo, 112, 58, 20, 12, WS_BORDER | WS_TABSTOP | WS_GROUP);
        Add(t, "STATIC", "&Copies:", 1091, 6, 94, 30, 9, SS_LEFT);
        Add(t, "EDIT", "", kCopies, 40, 92, 24, 12, WS_BORDER | WS_TABSTOP | WS_GROUP);
        y = 108;
    }
    Add(t, "STATIC", "Print to &file:", 1092, 6, y + 2, 44, 9, SS_LEFT);
    Add(t, "EDIT", "", kOutput, 52, y, 142, 12, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP);
    Add(t, "BUTTON", "OK", IDOK, 144, 20, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP);
    Add(t, "BUTTON", "Cancel", IDCANCEL, 144, 38, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
    LRESULT r = DialogBoxIndirectParam(t, pd->hwndOwner, PrintProc, reinterpret_cast<LPARAM>(&s));
    if (r != IDOK) {
        if (r < 0) g_commonDialogError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // Runs only now because the dialog may have changed the device and the output.
    if (!makeDC()) {
        g_commonDialogError = PDERR_NODEFAULTPRN;
        return FALSE;
    }
    return TRUE;
}

}  // namespace win
