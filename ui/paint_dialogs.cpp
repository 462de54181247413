// The line size, brush shape and polygon shape pickers and the colour dialog.
#include "ui/paint_dialogs.h"

#include <cstdio>

#include "graphics/color_model.h"
#include "resources/dialog_resource_ids.h"
#include "ui/color_select.h"
#include "ui/dialog_layer.h"
#include "ui/icon_select.h"

namespace {

// What a picker's icons stand for: icon i is the number numbers[i].
struct PickerKind {
    // Both ends are included, and the combo box lists the numbers without gaps, so the list index
    // of a number is the number less `first`.
    int first, last;        // the numbers the combo box holds
    const int* numbers;
    int icons;
};
constexpr int kLineSizes[] = {1, 2, 3, 4, 5, 6};
constexpr int kPolygonSides[] = {3, 4, 5, 6, 8};
constexpr PickerKind kLineSizePicker{0, 31, kLineSizes, 6};
constexpr PickerKind kPolygonPicker{3, 31, kPolygonSides, 5};

// Gives -1 for a number without an icon, which is normal as the list is longer than the icons:
// with the polygon picker 6 gives icon 3 and 7 gives -1.
int IconOfNumber(const PickerKind& kind, int number) {
    for (int i = 0; i < kind.icons; ++i)
        if (kind.numbers[i] == number) return i;
    return -1;
}

// A text that is not a number reads as 0, and 0 is also a line size, so only `ok` tells the two
// apart. The last argument lets a minus sign through.
int ComboNumber(win::HWND dialog, bool* ok) {
    win::BOOL read = win::FALSE;
    const int n = int(win::GetDlgItemInt(dialog, kPickerNumber, &read, win::TRUE));
    *ok = read != 0;
    return n;
}

// A listed number is selected by its index, any other is written as text. With the polygon picker
// 8 selects index 5, while 40 is past the end and goes into the edit field.
void ShowNumber(win::HWND dialog, const PickerKind& kind, int number) {
    if (number >= kind.first && number <= kind.last)
        win::SendDlgItemMessage(dialog, kPickerNumber, win::CB_SETCURSEL, win::WPARAM(number - kind.first), 0);
    else
        win::SetDlgItemInt(dialog, kPickerNumber, win::UINT(number), win::TRUE);
}

// Callers pass -1 when no icon stands for the number.
void SelectIcon(win::HWND dialog, int icon) {
    win::SendDlgItemMessage(dialog, kPickerIcons, kIconSelectSelectItem, win::WPARAM(icon), 0);
}

// The line size and polygon pickers share their handling; `failed` is what
// a cancel or a text that is not a number gives.
win::LRESULT NumberPicker(const PickerKind& kind, int failed, win::HWND dialog, win::UINT message, win::WPARAM wParam,
                          win::LPARAM lParam) {
    if (message == win::WM_INITDIALOG) {
        // The list is filled in rising order and before ShowNumber runs, because selecting by
        // index needs the entry to exist and to stand at number less `first`.
        for (int n = kind.first; n <= kind.last; ++n) {
            char text[8];
            std::snprintf(text, sizeof text, "%i", n);
            win::SendDlgItemMessage(dialog, kPickerNumber, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(text));
        }
        // RunPicker's `current` arrives here as the parameter of WM_INITDIALOG.
        const int current = int(lParam);
        ShowNumber(dialog, kind, current);
        SelectIcon(dialog, IconOfNumber(kind, current));
        return win::TRUE;
    }
    if (message != win::WM_COMMAND) return win::FALSE;
    const int id = win::LOWORD(win::DWORD(wParam));
    const int code = win::HIWORD(win::DWORD(wParam));
    // The answer is read from the combo box and not from the icons, since ShowNumber has already
    // put a clicked icon's number there. Text that cannot be read as a number ends the dialog like
    // a cancel.
    auto finish = [&]() {
        bool ok = false;
        const int n = ComboNumber(dialog, &ok);
        win::EndDialog(dialog, ok ? n : failed);
    };
    switch (id) {
    // The icon selector packs its item and notice into lParam, low word and high word; the `code`
    // taken from wParam serves the combo box only.
    case kPickerIcons: {
        const int icon = int(win::LOWORD(win::DWORD(lParam)));
        const int notice = int(win::HIWORD(win::DWORD(lParam)));
        // The range test keeps a notice without a valid item from indexing past the numbers table.
        if (notice == kIconSelectClicked && icon >= 0 && icon < kind.icons) ShowNumber(dialog, kind, kind.numbers[icon]);
        if (notice == kIconSelectDoubleClicked) finish();
        return win::TRUE;
    }
    case kPickerNumber:
        if (code == win::CBN_EDITCHANGE || code == win::CBN_SELCHANGE) {
            bool ok = false;
            int n = ComboNumber(dialog, &ok);
            // When CBN_SELCHANGE arrives the edit field still shows the old text, so the number is
            // worked out from the new index. In the polygon list index 5 gives 3 + 5 = 8, which
            // selects icon 4.
            if (code == win::CBN_SELCHANGE) {
                const win::LRESULT chosen = win::SendDlgItemMessage(dialog, kPickerNumber, win::CB_GETCURSEL, 0, 0);
                // CB_GETCURSEL answers -1 when nothing is selected; the icons then lose their
                // selection too.
                ok = chosen >= 0;
                n = kind.first + int(chosen);
            }
            SelectIcon(dialog, ok ? IconOfNumber(kind, n) : -1);
        }
        return win::TRUE;
    // The template's own button ids are taken beside IDOK and IDCANCEL, which Windows sends for
    // Enter and Escape.
    case kPickerOk:
    case win::IDOK: finish(); return win::TRUE;
    case kPickerCancel:
    case win::IDCANCEL: win::EndDialog(dialog, failed); return win::TRUE;
    default: return win::FALSE;
    }
}

// Gives back what the dialog procedure passed to EndDialog. The functions below turn a negative
// result into their own cancel value.
win::LRESULT RunPicker(win::HWND owner, uint16_t templateId, win::DLGPROC procedure, int current) {
    // The pickers' icon selector is one of the program's controls.
    RegisterDialogControlClasses();
    return ModalDialogBoxParam(nullptr, templateId, owner, procedure, win::LPARAM(current));
}

}  // namespace

// A cancel gives -1 here because 0 is a line size the list offers.
win::LRESULT LineSizeDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return NumberPicker(kLineSizePicker, -1, dialog, message, wParam, lParam);
}

// The list starts at 3, so 0 is free to mean a cancel.
win::LRESULT PolygonShapeDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return NumberPicker(kPolygonPicker, 0, dialog, message, wParam, lParam);
}

// Brushes count from 1 and icons from 0: brush 5 selects icon 4 on opening, and icon 4 is answered
// as 5. That leaves 0 for a cancel.
win::LRESULT BrushShapeDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_INITDIALOG) {
        SelectIcon(dialog, int(lParam) - 1);
        return win::TRUE;
    }
    if (message != win::WM_COMMAND) return win::FALSE;
    // Asks the icon selector when the dialog closes, so no choice has to be kept between messages.
    auto chosen = [&]() {
        return int(win::SendDlgItemMessage(dialog, kPickerIcons, kIconSelectGetSelection, 0, 0)) + 1;
    };
    switch (win::LOWORD(win::DWORD(wParam))) {
    case kPickerIcons:
        if (win::HIWORD(win::DWORD(lParam)) == kIconSelectDoubleClicked) win::EndDialog(dialog, chosen());
        return win::TRUE;
    case kPickerOk:
    case win::IDOK: win::EndDialog(dialog, chosen()); return win::TRUE;
    case kPickerCancel:
    case win::IDCANCEL: win::EndDialog(dialog, 0); return win::TRUE;
    default: return win::FALSE;
    }
}

int LineSizeDialog(win::HWND owner, int size) {
    const win::LRESULT result = RunPicker(owner, kDlgLineSize, &LineSizeDialogProc, size);
    PumpPaintMessages();
    return result < 0 ? -1 : int(result);
}
int AskLineSize(int size) { return LineSizeDialog(DialogOwnerWindow(), size); }

int BrushShapeDialog(win::HWND owner, int brush) {
    const win::LRESULT result = RunPicker(owner, kDlgBrushShape, &BrushShapeDialogProc, brush);
    PumpPaintMessages();
    return result < 0 ? 0 : int(result);
}
int AskBrushShape(int brush) { return BrushShapeDialog(DialogOwnerWindow(), brush); }

int PolygonShapeDialog(win::HWND owner, int sides) {
    const win::LRESULT result = RunPicker(owner, kDlgPolygonShape, &PolygonShapeDialogProc, sides);
    return result < 0 ? 0 : int(result);
}
// The pump stands here because PolygonShapeDialog, unlike the line size and brush dialogs, does
// not call it itself.
int AskPolygonSides(int sides) {
    const int chosen = PolygonShapeDialog(DialogOwnerWindow(), sides);
    PumpPaintMessages();
    return chosen;
}

namespace {

constexpr int16_t kSixteenColours = 3;
constexpr int16_t kStandardColours = 1;

// Lives on ColorDialog's stack for the length of the modal call; the dialog procedure writes each
// pick straight into `color`.
struct ColorRequest {
    int32_t color;
    const char* caption;
};

// The mode is kept only as the button's alternate state, so it has to be asked for each time.
bool SixteenColourMode(win::HWND dialog) {
    return (win::SendDlgItemMessage(dialog, kColorModeButton, kIconSelectGetState, 0, 0) & kItemAlternate) == 0
               ? false
               : true;
}

win::LRESULT ColorDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_INITDIALOG) {
        auto* request = reinterpret_cast<ColorRequest*>(lParam);
        // Only WM_INITDIALOG carries the request, so its address is kept in the dialog for the
        // messages that follow.
        win::SetWindowLongPtr(dialog, win::DWL_USER, lParam);
        win::SetWindowText(dialog, request->caption);
        win::SetWindowPos(win::GetDlgItem(dialog, kColorModeButton), nullptr, 0, 0, 26, 26,
                          win::SWP_NOMOVE | win::SWP_NOZORDER);
        // The mode is set before the selection, because a selection is a number in the table of
        // the current mode.
        win::SendDlgItemMessage(dialog, kColorSwatches, kColorSelectSetMode, win::WPARAM(kStandardColours), 0);
        win::SendDlgItemMessage(dialog, kColorSwatches, kColorSelectSetSelection, win::WPARAM(request->color & 0xFFFF), 0);
        return win::TRUE;
    }
    auto* request = reinterpret_cast<ColorRequest*>(win::GetWindowLongPtr(dialog, win::DWL_USER));
    // Messages that come before WM_INITDIALOG find no request stored yet.
    if (request == nullptr || message != win::WM_COMMAND) return win::FALSE;
    switch (win::LOWORD(win::DWORD(wParam))) {
    case kColorSwatches: {
        const int notice = int(win::HIWORD(win::DWORD(lParam)));
        if (notice == kColorSelectPicked) {
            int entry = int(win::LOWORD(win::DWORD(lParam))) & 0xFF;
            // In the sixteen colours the swatch is a number of their table.
            if (SixteenColourMode(dialog)) entry = ColorMap16B[entry & 15];
            // The table entry goes into the low bits, so entry 5 is stored as 0x01000005, and
            // masking with 0xFFFF gives 5 back for the standard swatches.
            request->color = int32_t(0x01000000 | entry);
        } else if (notice == kColorSelectDoubleClicked) {
            win::EndDialog(dialog, 1);
        }
        return win::TRUE;
    }
    case kColorModeButton:
        // Switching modes only changes how the colour is shown: request->color stays as it is and
        // is selected again in the other table.
        if (win::HIWORD(win::DWORD(lParam)) == kIconSelectClicked) {
            if (SixteenColourMode(dialog)) {
                win::SendDlgItemMessage(dialog, kColorSwatches, kColorSelectSetMode, win::WPARAM(kSixteenColours), 0);
                // The sixteen colours number their swatches differently, so the stored colour is
                // converted to that table's number first.
                win::SendDlgItemMessage(dialog, kColorSwatches, kColorSelectSetSelection,
                                        win::WPARAM(ColorToPixelValue(ColorValue(request->color), kSixteenColours)), 0);
            } else {
                win::SendDlgItemMessage(dialog, kColorSwatches, kColorSelectSetMode, win::WPARAM(kStandardColours), 0);
                win::SendDlgItemMessage(dialog, kColorSwatches, kColorSelectSetSelection,
                                        win::WPARAM(request->color & 0xFFFF), 0);
            }
        }
        return win::TRUE;
    case win::IDOK: win::EndDialog(dialog, 1); return win::TRUE;
    // Picks already written to the request are dropped, since ColorDialog reads it only after a
    // result of 1.
    case win::IDCANCEL: win::EndDialog(dialog, 0); return win::TRUE;
    default: return win::FALSE;
    }
}

}  // namespace

int32_t ColorDialog(int32_t color, uint16_t captionId, const unsigned char* caption) {
    RegisterDialogControlClasses();
    // The request keeps a pointer to this buffer, so it has to outlive the dialog.
    char title[256];
    if (captionId != 0) ProgramString(captionId, title, sizeof title);
    else CountedToWindows(caption, title);
    ColorRequest request{color, title};
    const win::LRESULT result = ModalDialogBoxParam(nullptr, kDlgColor, DialogOwnerWindow(), &ColorDialogProc,
                                                    reinterpret_cast<win::LPARAM>(&request));
    PumpPaintMessages();
    // OK without a pick gives back the colour passed in; a cancel or any result other than 1 gives
    // -1.
    return result == 1 ? request.color : -1;
}
