// Standard controls, dialogs, message boxes, menus and accelerators, with the
// old call names in namespace win, on top of the window system.
//
// - The controls are ordinary window classes ("BUTTON", "STATIC", "EDIT",
//   "LISTBOX", "COMBOBOX", "SCROLLBAR"), registered by RegisterControlClasses
//   (dialogs and menus register them when first needed), so they can be
//   subclassed with SetWindowLongPtr(GWL_WNDPROC). They draw one fixed flat
//   look and ask their parent for colours with WM_CTLCOLOR*.
// - Dialog templates are our own (see dialog_template.h): built from C++
//   tables or read from a small text form kept in the program's resources.
// - Modal dialogs and menu tracking run their own message loops on the
//   queue's calls; a headless GetMessage that answers -1 (nothing can ever
//   arrive) ends a modal dialog with -1 and a menu without a choice, so tests
//   never hang.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "platform/ui/dialog_template.h"
#include "platform/ui/ui_constants.h"
#include "platform/win/win.h"

namespace win {

using DLGPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);   // TRUE when it handled the message
struct AcceleratorTable;
using HACCEL = AcceleratorTable*;

// ---- Controls ----------------------------------------------------------------------------
// Registers the control classes and the dialog class; harmless when done.
void RegisterControlClasses();
// The face of dialogs and controls: "MS Sans Serif" 8.
HFONT DialogFont();

// WM_DRAWITEM's and WM_MEASUREITEM's records (lParam).
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    uintptr_t itemData;
};
struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    uintptr_t itemData;
};

// ---- Dialogs -------------------------------------------------------------------------------
// instance: a ModuleHandle of the resource registry (null: the program);
// name: a resource name, "#n" or MAKEINTRESOURCE(n), of kind RT_DIALOG.
HWND CreateDialog(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParam(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM param);
// Modal: disables the owner, runs the loop until EndDialog, answers its
// result; -1 when the template is missing or bad or the dialog cannot run.
LRESULT DialogBox(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc);
LRESULT DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
LRESULT DialogBoxIndirectParam(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dlg, LRESULT result);
LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessage(HWND dlg, MSG* msg);
BOOL MapDialogRect(HWND dlg, RECT* rect);
// Dialog base units of the dialog font: width low word, height high word.
LONG GetDialogBaseUnits();
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HWND dlg, int id, LPCSTR text);
UINT GetDlgItemText(HWND dlg, int id, char* buffer, int size);
std::string GetDlgItemString(HWND dlg, int id);
BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned);
// *ok (may be null) says whether the text was a number in range.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL isSigned);
BOOL CheckDlgButton(HWND dlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND dlg, int id);
BOOL CheckRadioButton(HWND dlg, int firstId, int lastId, int checkId);
HWND GetNextDlgTabItem(HWND dlg, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dlg, HWND control, BOOL previous);

// MB_* styles; answers IDOK, IDCANCEL, IDYES, ... (0 when it cannot be shown).
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ---- Test hook ---------------------------------------------------------------------------------
// Called when a dialog has been initialised (after WM_INITDIALOG, before it
// takes input) with the template's name ("MessageBox" for message boxes).
using DialogTestHook = std::function<void(HWND dlg, const std::string& templateName)>;
void SetDialogTestHook(DialogTestHook hook);   // empty removes it
// A data-driven answer: when a dialog of that template opens, set the texts,
// check states and list choices (by control id), then press the button.
struct DialogAnswer {
    std::string templateName;
    std::vector<std::pair<int, std::string>> texts;      // SetDlgItemText
    std::vector<std::pair<int, UINT>> checks;            // CheckDlgButton
    std::vector<std::pair<int, std::string>> choices;    // list or combo: select the item with this text
    int press = IDOK;                                     // WM_COMMAND(id, BN_CLICKED)
};
// Answers are used once each, first match first; they replace any hook.
void SetDialogAnswers(std::vector<DialogAnswer> answers);
// Applies one answer to an open dialog now (posts the press).
void ApplyDialogAnswer(HWND dlg, const DialogAnswer& answer);

// ---- Menus ----------------------------------------------------------------------------------------
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);   // with its popups
BOOL IsMenu(HMENU menu);
// For MF_POPUP the id is the popup menu (cast to UINT_PTR).
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);   // destroys a popup
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);   // keeps it
// Answer the previous state, -1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags);
// MF_* state bits; for a popup the item count in the high byte; -1 when absent.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuString(HMENU menu, UINT item, char* buffer, int size, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);   // -1 for a popup or out of range
HMENU GetSubMenu(HMENU menu, int position);
// revert: restores the standard one; answers the window's own copy.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// Shows the popup at the screen point and tracks it; sends WM_COMMAND to the
// owner for a choice (answers TRUE), or answers the id with TPM_RETURNCMD.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* unused);
// The menu bar's items' rectangles in screen coordinates (tests, hit tests).
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, RECT* rect);
// The popup windows of the menu being tracked, outermost first (tests).
std::vector<HWND> OpenMenuWindows();
// A menu from a resource of kind RT_MENU: a plain template (u16 version 0,
// u16 header size 0, then items of u16 flags, u16 id and a zero-terminated
// text; MF_END 0x80 marks the last, an id of 0 with an empty text is a
// separator); name may be "#n" or MAKEINTRESOURCE(n). Null when absent or
// damaged.
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
// Installs the menu bar into the window system; RegisterControlClasses does it.
void InstallMenuBar();

// ---- Accelerators -----------------------------------------------------------------------------------
struct ACCEL {
    BYTE fVirt;   // FVIRTKEY, FSHIFT, FCONTROL, FALT, FNOINVERT
    WORD key;     // a virtual key with FVIRTKEY, else a character
    WORD cmd;
};
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// A resource of kind RT_ACCELERATOR holding ACCEL records of 5 bytes each
// (fVirt, key little-endian, cmd little-endian); null when absent or damaged.
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
int CopyAcceleratorTable(HACCEL table, ACCEL* out, int count);
// A key message matching an entry sends WM_COMMAND(cmd, 1) to hwnd (or
// WM_SYSCOMMAND for a system-menu id) and answers TRUE.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);

// Resource kinds of the registry used here.
constexpr uint16_t RT_MENU = 4;
constexpr uint16_t RT_DIALOG = 5;
constexpr uint16_t RT_ACCELERATOR = 9;

}  // namespace win
