// The stack database's password dialogs as windows of the dialog layer.
#include "ui/database_dialogs.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/dialog_template.h"
#include "platform/ui/ui.h"
#include "stackdb/password_dialogs.h"
#include "ui/dialog_layer.h"

namespace {

// Lets a dialog procedure that knows only a set of control callbacks drive a real modal window.
// RunDatabaseDialog builds a Windows template from the database's own, then passes a Runner
// through the creation parameter. RunnerProc keeps that pointer in the window and forwards init,
// command and close to the procedure, which works on its items through DialogControls until it
// ends the dialog. The callbacks find their window in controls.window, so it is filled in before
// the init call. FillDatabaseDialogImports gives the database these entry points.
struct Runner {
    DialogControls controls;
    DialogProcedure procedure;
    intptr_t parameter;
};

win::HWND WindowOf(DialogControls* dialog) { return static_cast<win::HWND>(dialog->window); }

// The buffer relies on CountedToWindows writing no more than 255 characters and a closing zero.
void SetItemText(DialogControls* dialog, uint16_t item, const unsigned char* text) {
    char buffer[256];
    CountedToWindows(text, buffer);
    win::SetDlgItemText(WindowOf(dialog), item, buffer);
}

// The result is a length byte followed by the characters, with no closing zero, so the destination
// needs limit + 1 bytes. With 12 characters typed and a limit of 8, it receives the byte 8 and the
// first eight characters.
void GetItemText(DialogControls* dialog, uint16_t item, unsigned char* destination, uint16_t limit) {
    const std::string text = win::GetDlgItemString(WindowOf(dialog), item);
    unsigned char counted[256];
    WindowsToCounted(text.substr(0, 255).c_str(), counted);
    const uint16_t n = std::min<uint16_t>(counted[0], std::min<uint16_t>(limit, 255));
    destination[0] = uint8_t(n);
    std::memcpy(destination + 1, counted + 1, n);
}

// This restrains typing only; text placed by SetItemText is not cut.
void LimitItemText(DialogControls* dialog, uint16_t item, uint16_t limit) {
    win::SendDlgItemMessage(WindowOf(dialog), item, win::EM_LIMITTEXT, win::WPARAM(limit), 0);
}

void FocusItem(DialogControls* dialog, uint16_t item) { win::SetFocus(win::GetDlgItem(WindowOf(dialog), item)); }

// The result travels back through DialogBoxIndirectParam to RunDatabaseDialog's caller, where a
// negative one arrives as 0.
void EndItDialog(DialogControls* dialog, intptr_t result) { win::EndDialog(WindowOf(dialog), win::LRESULT(result)); }

win::LRESULT RunnerProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    auto* runner = reinterpret_cast<Runner*>(win::GetWindowLongPtr(window, win::DWL_USER));
    if (message == win::WM_INITDIALOG) {
        runner = reinterpret_cast<Runner*>(lParam);
        win::SetWindowLongPtr(window, win::DWL_USER, lParam);
        runner->controls.window = window;
        CenterDialogAt(window, kCentredOnScreen);
        // The procedure's answer to init is dropped; returning TRUE leaves the initial focus to
        // the dialog manager.
        runner->procedure(&runner->controls, kDialogMessageInit, 0, runner->parameter);
        return win::TRUE;
    }
    // A dialog receives some messages before WM_INITDIALOG, when no Runner is stored yet.
    if (runner == nullptr) return win::FALSE;
    switch (message) {
    case win::WM_COMMAND:
        return runner->procedure(&runner->controls, kDialogMessageCommand, win::LOWORD(win::DWORD(wParam)), lParam)
                   ? win::TRUE
                   : win::FALSE;
    // The window stays open unless the procedure ends it; FALSE passes the message on to the
    // default dialog handling.
    case win::WM_CLOSE: return runner->procedure(&runner->controls, kDialogMessageClose, 0, 0) ? win::TRUE : win::FALSE;
    default: return win::FALSE;
    }
}

// The database's table in dialog units: each control a row, buttons side by
// side along the bottom.
win::DialogTemplate BuildTemplate(const DialogTemplate& source) {
    win::DialogTemplate t;
    t.name = "#" + std::to_string(source.id);
    t.cx = source.width;
    t.cy = source.height;
    t.caption = source.caption;
    t.style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME;
    // Text rows advance y by 10 and edit rows by 16, so text, edit, text start at 6, 16 and 32.
    // The source height must leave these rows clear of the buttons, which start at height - 20.
    int y = 6, buttons = 0;
    int buttonCount = 0;
    for (uint16_t i = 0; i < source.itemCount; ++i)
        if (source.items[i].kind == DialogItemKind::DefaultButton || source.items[i].kind == DialogItemKind::Button)
            ++buttonCount;
    const int buttonWidth = 40, gap = 6;
    // Right-aligns the button row, which is why the buttons are counted first. A width of 160 with
    // two buttons gives 160 - 2 * 46 = 68, placing them at 68 and 114 with 6 units left over; the
    // maximum keeps a crowded row from starting off the left edge.
    int buttonX = std::max(6, int(source.width) - buttonCount * (buttonWidth + gap));
    for (uint16_t i = 0; i < source.itemCount; ++i) {
        const DialogItemTemplate& item = source.items[i];
        win::DialogItemTemplate control;
        control.id = item.id;
        control.text = item.text;
        switch (item.kind) {
        case DialogItemKind::StaticText:
            control.className = "STATIC";
            control.style = win::SS_LEFT;
            control.x = 6, control.y = y, control.cx = source.width - 12, control.cy = 9;
            y += 10;
            break;
        case DialogItemKind::PasswordEdit:
            control.className = "EDIT";
            // Without ES_AUTOHSCROLL the field would stop accepting characters once its visible
            // width was full.
            control.style = win::WS_BORDER | win::ES_PASSWORD | win::ES_AUTOHSCROLL | win::WS_TABSTOP | win::WS_GROUP;
            control.x = 6, control.y = y, control.cx = source.width - 12, control.cy = 12;
            y += 16;
            break;
        case DialogItemKind::DefaultButton:
        case DialogItemKind::Button:
            control.className = "BUTTON";
            control.style = (item.kind == DialogItemKind::DefaultButton ? win::BS_DEFPUSHBUTTON : win::BS_PUSHBUTTON) |
                            win::WS_TABSTOP;
            control.x = buttonX, control.y = source.height - 20, control.cx = buttonWidth, control.cy = 14;
            buttonX += buttonWidth + gap;
            ++buttons;
            break;
        }
        t.items.push_back(control);
    }
    return t;
}

}  // namespace

// The module is ignored, since templates are looked up by id alone. A missing template, a null
// procedure and a failed dialog all return 0, so a procedure needs a positive result to be told
// apart from them.
intptr_t RunDatabaseDialog(ModuleHandle, uint16_t templateId, KevaWindow owner, DialogProcedure procedure,
                           intptr_t parameter) {
    const DialogTemplate* source = FindKevaDialogTemplate(templateId);
    if (source == nullptr || procedure == nullptr) return 0;
    const win::DialogTemplate t = BuildTemplate(*source);
    Runner runner{DialogControls{nullptr, nullptr, 0, &SetItemText, &GetItemText, &LimitItemText, &FocusItem,
                                 &EndItDialog},
                  procedure, parameter};
    // Points into this very object, so a copied Runner would still refer to the original. It may
    // live on the stack because the modal call returns only after the dialog has ended.
    runner.controls.runner = &runner;
    win::HWND window = owner != nullptr ? static_cast<win::HWND>(owner) : DialogOwnerWindow();
    win::LRESULT result;
    {
        ModalScope modal;
        result = win::DialogBoxIndirectParam(t, window, &RunnerProc, reinterpret_cast<win::LPARAM>(&runner));
    }
    PumpPaintMessages();
    return result < 0 ? 0 : intptr_t(result);
}

int16_t DatabaseMessageBox(KevaWindow owner, const char* text, const char* caption, uint16_t style) {
    win::HWND window = owner != nullptr ? static_cast<win::HWND>(owner) : DialogOwnerWindow();
    char converted[256];
    unsigned char counted[256];
    // Capped before the cast to a byte: a 300-character text keeps its first 255, where a bare
    // cast would give a length of 44. Null text counts as empty and is never copied from.
    const size_t n = std::min<size_t>(std::strlen(text != nullptr ? text : ""), 255);
    counted[0] = uint8_t(n);
    if (n > 0) std::memcpy(counted + 1, text, n);
    CountedToWindows(counted, converted);
    // Style 0 is also the value of MB_OK, so a plain OK box goes to AlertBox; other styles pass on
    // as Windows flags.
    const int answer = style == 0 ? AlertBox(window, converted, caption)
                                  : ModalMessageBox(window, converted, caption, win::UINT(style));
    PumpPaintMessages();
    return int16_t(answer);
}

// Sets these entries and leaves the rest of the table as it was; a null table is ignored.
void FillDatabaseDialogImports(KevaImportTable* table) {
    if (table == nullptr) return;
    table->modalDialogBoxParam = &RunDatabaseDialog;
    table->modalMessageBox = &DatabaseMessageBox;
    table->scriptAlert = &ShowScriptAlert;
}
