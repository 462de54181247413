// Registration of the control classes, the dialog and pop-up menu classes and the menu bar.
#include "platform/ui/print_device.h"
#include "platform/ui/ui_internal.h"

namespace win::ui {
// Registers the layer's window classes from one table, then sets up the menu bar and the print
// device. Each row pairs a class name with a getter for its window procedure, and
// RegisterControlClasses turns the rows into WNDCLASS records. Dialog creation calls it again for
// every dialog, so names already registered are passed over.
WNDPROC ButtonProcedure();
WNDPROC StaticProcedure();
WNDPROC EditProcedure();
WNDPROC ListBoxProcedure();
WNDPROC ComboBoxProcedure();
WNDPROC ScrollBarProcedure();
WNDPROC DialogProcedure();
WNDPROC MessageIconProcedure();
WNDPROC MenuWindowProcedure();
}  // namespace win::ui

namespace win {
namespace {

struct ClassEntry {
    const char* name;
    // A getter, called only when the class is about to be registered.
    WNDPROC (*proc)();
    UINT style;
    int extra;
    LPCSTR cursor;
};

// Every class the layer owns; dialogs need DLGWINDOWEXTRA bytes.
const ClassEntry kClasses[] = {
    {"BUTTON", ui::ButtonProcedure, CS_DBLCLKS | CS_GLOBALCLASS, 8, IDC_ARROW},
    {"STATIC", ui::StaticProcedure, CS_GLOBALCLASS, 8, IDC_ARROW},
    {"EDIT", ui::EditProcedure, CS_DBLCLKS | CS_GLOBALCLASS, 8, IDC_IBEAM},
    {"LISTBOX", ui::ListBoxProcedure, CS_DBLCLKS | CS_GLOBALCLASS, 8, IDC_ARROW},
    {"COMBOBOX", ui::ComboBoxProcedure, CS_DBLCLKS | CS_GLOBALCLASS, 8, IDC_ARROW},
    {"SCROLLBAR", ui::ScrollBarProcedure, CS_DBLCLKS | CS_GLOBALCLASS, 8, IDC_ARROW},
    {"#32770", ui::DialogProcedure, CS_GLOBALCLASS | CS_SAVEBITS, DLGWINDOWEXTRA, IDC_ARROW},
    {"#32768", ui::MenuWindowProcedure, CS_GLOBALCLASS | CS_SAVEBITS, 8, IDC_ARROW},
    {"LumbraMessageIcon", ui::MessageIconProcedure, CS_GLOBALCLASS, 8, IDC_ARROW},
};

}  // namespace

void RegisterControlClasses() {
    if (!WindowSystemRunning()) return;
    for (const ClassEntry& e : kClasses) {
        WNDCLASS existing{};
        if (GetClassInfo(nullptr, e.name, &existing)) continue;
        WNDCLASS wc{};
        wc.style = e.style;
        wc.lpfnWndProc = e.proc();
        wc.cbWndExtra = e.extra;
        wc.hCursor = LoadCursor(nullptr, e.cursor);
        // No class brush, so the window procedures paint their own background; the dialog's does
        // so in WM_ERASEBKGND.
        wc.hbrBackground = nullptr;
        wc.lpszClassName = e.name;
        RegisterClass(&wc);
    }
    // Both installers run on each call that gets this far, even when no class was new.
    InstallMenuBar();
    InstallPrintDevice();
}

}  // namespace win
