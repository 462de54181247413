// The common dialogs, built from the layer's own dialogs and controls:
// opening and saving files, fonts, colours and printing.
//
// Records keep the old fields where they mean something here; names and
// folders are host paths (UTF-8). Drive letters in typed names go through
// the drive folders of platform/util/paths.h, and the drive list shows them.
#pragma once
#include <string>
#include "platform/gfx/font.h"
#include "platform/ui/print_device.h"
#include "platform/ui/ui.h"

namespace win {

struct OPENFILENAME {
    DWORD lStructSize = sizeof(OPENFILENAME);
    HWND hwndOwner = nullptr;
    // Pairs of a description and patterns ("Text files\0*.txt;*.doc\0"),
    // ended by an empty description.
    const char* lpstrFilter = nullptr;
    DWORD nFilterIndex = 1;              // from 1; updated with the user's choice
    char* lpstrFile = nullptr;           // in: a first name; out: the chosen path
    DWORD nMaxFile = 0;
    char* lpstrFileTitle = nullptr;      // out: the name without its folder (may be null)
    DWORD nMaxFileTitle = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr;    // the caption; "Open" or "Save As" without
    DWORD Flags = 0;                     // OFN_*
    WORD nFileOffset = 0;                // out: where the name starts in lpstrFile
    WORD nFileExtension = 0;             // out: where the extension starts (0: none)
    const char* lpstrDefExt = nullptr;   // added to a typed name without an extension
    // With OFN_ENABLETEMPLATE: a dialog resource of the module that holds the
    // standard controls and the program's own (1038 Help, shown with
    // OFN_SHOWHELP; 1040 Read Only, hidden with OFN_HIDEREADONLY).
    HINSTANCE hInstance = nullptr;
    const char* lpTemplateName = nullptr;
    // With OFN_ENABLEHOOK: sees every message first (WM_INITDIALOG after the
    // dialog's own set-up, with this record as lParam); TRUE skips the rest.
    DLGPROC lpfnHook = nullptr;
    LPARAM lCustData = 0;
};

BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);

struct CHOOSECOLOR {
    DWORD lStructSize = sizeof(CHOOSECOLOR);
    HWND hwndOwner = nullptr;
    COLORREF rgbResult = 0;             // in with CC_RGBINIT; out: the choice
    COLORREF* lpCustColors = nullptr;   // 16 custom colours, kept between calls (may be null)
    DWORD Flags = 0;
};
BOOL ChooseColor(CHOOSECOLOR* cc);

struct CHOOSEFONT {
    DWORD lStructSize = sizeof(CHOOSEFONT);
    HWND hwndOwner = nullptr;
    HDC hDC = nullptr;              // a printer's, with CF_PRINTERFONTS (the faces are the same)
    LOGFONT* lpLogFont = nullptr;   // in with CF_INITTOLOGFONTSTRUCT; out: the choice
    int iPointSize = 0;             // out: tenths of a point
    DWORD Flags = 0;                // CF_*; CF_NO*SEL come back set for a field left empty
    COLORREF rgbColors = 0;         // with CF_EFFECTS: the colour box (1139), in and out
    // With CF_ENABLETEMPLATE: a dialog resource of the module holding the
    // standard controls (1136 face, 1137 style, 1138 size, 1040 Strikeout,
    // 1041 Underline, 1139 colour, 1072 Effects, 1092 sample, 1038 Help).
    HINSTANCE hInstance = nullptr;
    const char* lpTemplateName = nullptr;
    // With CF_ENABLEHOOK: sees every message first (WM_INITDIALOG after the
    // dialog's own set-up, with this record as lParam); TRUE skips the rest.
    DLGPROC lpfnHook = nullptr;
    LPARAM lCustData = 0;
};
BOOL ChooseFont(CHOOSEFONT* cf);

struct PRINTDLG {
    DWORD lStructSize = sizeof(PRINTDLG);
    HWND hwndOwner = nullptr;
    HDC hDC = nullptr;         // out with PD_RETURNDC: a page DC of the print device; PD_RETURNIC: its information context
    DWORD Flags = 0;           // PD_*
    WORD nFromPage = 1, nToPage = 1, nMinPage = 1, nMaxPage = 1;
    WORD nCopies = 1;
    std::string output;        // in/out: the file the PDF printer writes
    // In/out: the printer (print_device.h); empty in: the default printer.
    // With deviceIsDefault set in, a device that is no longer the default
    // fails with PDERR_DEFAULTDIFFERENT.
    std::string device;
    bool deviceIsDefault = false;
    DEVMODE devMode;           // in/out: handed to the DC it makes
};
BOOL PrintDlg(PRINTDLG* pd);

// Why the last common dialog answered FALSE: 0 when the user cancelled.
DWORD CommDlgExtendedError();

}  // namespace win
