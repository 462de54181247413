// Numbers of the control, dialog and menu layer: control styles, messages
// and notifications, dialog codes, menu flags, accelerator flags, message-box
// styles and answers, and the flags of the common dialogs. They keep the old
// values so that callers can quote them literally.
#pragma once
#include "platform/win/win_constants.h"

namespace win {

// ---- Colour messages: wParam the DC, lParam the control; the answer is a brush
// (0: the control's own colours).
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
// The seven codes run without a gap from 0x0132 to 0x0138, one per kind of control, so the message
// itself tells the receiver which kind is asking. ControlBrush takes one of them as its msg.
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;

// ---- Buttons ------------------------------------------------------------------------
constexpr DWORD BS_PUSHBUTTON = 0x0;
// The button kinds are numbers, not bits: BS_AUTOCHECKBOX (3) contains the bits of
// BS_DEFPUSHBUTTON and BS_CHECKBOX. Mask with BS_TYPEMASK and compare the whole value. A style of
// 0x23 gives 0x23 & 0xF = 3, an automatic check box, with BS_LEFTTEXT left over as a separate
// flag.
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_3STATE = 0x5;
constexpr DWORD BS_AUTO3STATE = 0x6;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_USERBUTTON = 0x8;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_OWNERDRAW = 0xB;
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr DWORD BS_LEFTTEXT = 0x20;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;
constexpr WPARAM BST_INDETERMINATE = 2;
// These two are bits that BM_GETSTATE adds to the check state in its low two bits, so a checked
// button with the focus answers 1 | 8 = 9. Mask with 3 before comparing that answer with a BST_
// check value.
constexpr LRESULT BST_PUSHED = 4;
constexpr LRESULT BST_FOCUS = 8;
constexpr WORD BN_CLICKED = 0;
constexpr WORD BN_DOUBLECLICKED = 5;

// ---- Statics ------------------------------------------------------------------------
constexpr DWORD SS_LEFT = 0x0;
// Like the button kinds, these are numbers to be compared after masking with SS_TYPEMASK.
// SS_SIMPLE | SS_NOPREFIX is 0x8B, and 0x8B & 0x1F gives back 0xB.
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_BLACKRECT = 0x4;
constexpr DWORD SS_GRAYRECT = 0x5;
constexpr DWORD SS_WHITERECT = 0x6;
constexpr DWORD SS_BLACKFRAME = 0x7;
constexpr DWORD SS_GRAYFRAME = 0x8;
constexpr DWORD SS_WHITEFRAME = 0x9;
constexpr DWORD SS_SIMPLE = 0xB;
constexpr DWORD SS_LEFTNOWORDWRAP = 0xC;
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_NOPREFIX = 0x80;
constexpr UINT STM_SETICON = 0x0170;
constexpr UINT STM_GETICON = 0x0171;

// ---- Edit controls --------------------------------------------------------------------
constexpr DWORD ES_LEFT = 0x0000;
// ES_LEFT is 0, so left alignment can only be recognised by the absence of ES_CENTER and ES_RIGHT.
// The edit styles from here on are single bits and combine freely in the low word.
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
// The packed answer has 16 bits for each end, so positions above 65535 can only be read through
// the DWORD pointers.
constexpr UINT EM_GETSEL = 0x00B0;          // answers start low word, end high word; wParam/lParam DWORD* may receive them
constexpr UINT EM_SETSEL = 0x00B1;          // wParam start, lParam end (-1: the end); start -1 removes the selection
constexpr UINT EM_GETRECT = 0x00B2;
constexpr UINT EM_SCROLL = 0x00B5;
constexpr UINT EM_LINESCROLL = 0x00B6;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_LINEINDEX = 0x00BB;
// Takes a character index, not a line number. To measure a given line, first turn it into an index
// with EM_LINEINDEX, then pass that index here.
constexpr UINT EM_LINELENGTH = 0x00C1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_GETLINE = 0x00C4;         // wParam line, lParam buffer whose first WORD is its size
constexpr UINT EM_LIMITTEXT = 0x00C5;       // wParam: most characters (0: the default, 30000)
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_LINEFROMCHAR = 0x00C9;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
// EN_UPDATE comes before the changed text is drawn and EN_CHANGE after it, although the numbers
// run the other way.
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_ERRSPACE = 0x0500;
constexpr WORD EN_MAXTEXT = 0x0501;
constexpr WORD EN_HSCROLL = 0x0601;
constexpr WORD EN_VSCROLL = 0x0602;

// ---- List boxes ------------------------------------------------------------------------
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
// With the fixed form the owner is asked for one item height for the whole list; with the variable
// form it is asked for each item.
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
// An owner-drawn list without this style keeps the value passed as lParam as the item's data
// instead of copying a string, so that pointer must stay valid as long as the item does.
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_USETABSTOPS = 0x0080;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
// Mixes list styles in the low word with general window styles in the high word, so it must go in
// as a full DWORD; cutting it to 16 bits would lose the scroll bar and the border.
constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;
constexpr UINT LB_ADDSTRING = 0x0180;
// Puts the string at the given index even in a list with LBS_SORT, so mixing it with LB_ADDSTRING
// can leave a sorted list out of order.
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_SELITEMRANGEEX = 0x0183;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
// The buffer must hold the length from LB_GETTEXTLEN plus one byte for the closing zero, as the
// message carries no buffer size.
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;
constexpr UINT LB_DIR = 0x018D;
constexpr UINT LB_GETTOPINDEX = 0x018E;
// Matches the beginning of an item, while LB_FINDSTRINGEXACT needs the whole string. The search
// starts after the index in wParam and wraps round; -1 searches from the top.
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETSELITEMS = 0x0191;
constexpr UINT LB_SETTABSTOPS = 0x0192;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
// Packs the first and last index into the two words of lParam, which limits both to 65535.
// LB_SELITEMRANGEEX passes them in wParam and lParam instead.
constexpr UINT LB_SELITEMRANGE = 0x019B;
constexpr UINT LB_SETCARETINDEX = 0x019E;
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
// LB_DIR / CB_DIR: wParam the kinds to list, lParam the pattern (a host path,
// folder and pattern); answers the index of the last name added.
constexpr WPARAM DDL_READWRITE = 0x0000;
constexpr WPARAM DDL_DIRECTORY = 0x0010;
constexpr WPARAM DDL_DRIVES = 0x4000;
// Leaves ordinary files out, so that just the kinds named beside it are listed: DDL_EXCLUSIVE |
// DDL_DIRECTORY = 0x8010 lists folders alone.
constexpr WPARAM DDL_EXCLUSIVE = 0x8000;
constexpr LRESULT LB_OKAY = 0;
// Item indexes start at 0, which is also LB_OKAY, so test an answer for being negative rather than
// for being zero.
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;
// The cast gives 0xFFFE (65534) to fit the 16-bit notification code. It does not compare equal to
// LB_ERRSPACE, which stays -2 as an LRESULT.
constexpr WORD LBN_ERRSPACE = WORD(-2);
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SELCANCEL = 3;
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

// ---- Combo boxes -------------------------------------------------------------------------
constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_TYPEMASK = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;
constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;
// The combo messages mirror the list-box ones, but at no fixed distance: adding, inserting and
// deleting are 0x143, 0x14A and 0x144 here against 0x180, 0x181 and 0x182 there. Forwarding to an
// inner list needs a mapping, not an addition.
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_DIR = 0x0145;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
constexpr UINT CB_SETITEMHEIGHT = 0x0153;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;
// This is 0xFFFF, not the 0xFFFE of LBN_ERRSPACE, although the matching message answers are both
// -2.
constexpr WORD CBN_ERRSPACE = WORD(-1);
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
// Notification codes mean something only together with the kind of control: 4 is a lost focus
// here, but LBN_SETFOCUS for a list box.
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;

// ---- Scroll-bar controls -------------------------------------------------------------------
constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;
constexpr UINT SBM_SETPOS = 0x00E0;          // wParam pos, lParam redraw; answers the old position
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;        // wParam min, lParam max
// Takes the same parameters as SBM_SETRANGE and also redraws the bar. Its number comes after
// SBM_GETRANGE (0x00E3), so the range messages are not in numeric order.
constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
constexpr UINT SBM_GETRANGE = 0x00E3;        // wParam int* min, lParam int* max

// ---- Owner drawing ------------------------------------------------------------------------------
constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
// The ODT_ values above are plain numbers, while the ODA_ and ODS_ values are bits: a selected
// item with the focus has the state 0x0001 | 0x0010 = 0x0011.
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
constexpr UINT ODS_SELECTED = 0x0001;
// Not the same bit as MF_GRAYED (0x0001), which is ODS_SELECTED here. Menu flags have to be
// translated one by one when an item state is built from them.
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;

// ---- Dialogs -----------------------------------------------------------------------------------
constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_LOCALEDIT = 0x20;
// Says that the template carries a point size and a face name after the title. A reader that
// ignores the flag would take those bytes for the first control.
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_NOIDLEMSG = 0x100;
constexpr DWORD DS_CENTER = 0x0800;
// The dialog messages occupy the start of the WM_USER range, so a dialog window must not give
// WM_USER + 0 or + 1 a meaning of its own.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
// Stands in the high word of the DM_GETDEFID answer when there is a default button, with its id in
// the low word: 0x534B0001 for id 1. It tells a real id from an answer of 0.
constexpr WORD DC_HASDEFID = 0x534B;
// The DWL_ values are byte offsets into the window's extra bytes, 8 apart so that each slot holds
// a 64-bit pointer. Offset 0 is where StateOf keeps the state of a control, so StateOf must not be
// used on a dialog window.
constexpr int DWL_MSGRESULT = 0;
constexpr int DWL_DLGPROC = 8;
constexpr int DWL_USER = 16;
// The three slots end at 24, within these 32 bytes. A window class of one's own for dialogs must
// reserve at least this much and put its own data from offset 32 on.
constexpr int DLGWINDOWEXTRA = 32;
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// The same bit as DLGC_WANTALLKEYS under a second name; the two cannot be told apart in an answer.
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;
constexpr int IDOK = 1;
// Escape and closing a dialog also arrive as this id, so a dialog procedure should handle it even
// when the template has no Cancel button.
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// ---- Message boxes --------------------------------------------------------------------------------
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
// A style is made of separate fields, each with its own mask. MB_YESNO | MB_DEFBUTTON2 is 0x0104:
// the type field gives 4 and MB_DEFMASK gives 0x0100. The type values are numbers, so compare them
// after masking.
constexpr UINT MB_TYPEMASK = 0x000F;
// Second names for the same icon values. A switch that lists both MB_ICONSTOP and MB_ICONERROR
// does not compile, because the case labels are equal.
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x00F0;
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_DEFMASK = 0x0F00;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_NOFOCUS = 0x8000;

// ---- Menus -------------------------------------------------------------------------------------------
constexpr UINT MF_INSERT = 0x0000;
// The operation flags reuse bits of the item flags: MF_CHANGE equals MF_HILITE, MF_APPEND equals
// MF_OWNERDRAW and MF_DELETE equals MF_USECHECKBITMAPS. Which meaning holds depends on the call
// that receives them.
constexpr UINT MF_CHANGE = 0x0080;
constexpr UINT MF_APPEND = 0x0100;
constexpr UINT MF_DELETE = 0x0200;
constexpr UINT MF_REMOVE = 0x1000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
// MF_ENABLED, MF_UNCHECKED, MF_STRING, MF_UNHILITE and MF_BYCOMMAND are all 0, so a test with &
// never finds them. Check that the opposite flag is absent instead.
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_USECHECKBITMAPS = 0x0200;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_OWNERDRAW = 0x0100;
// With this flag the item's id parameter carries the handle of the submenu, so it needs the full
// width of a handle.
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_UNHILITE = 0x0000;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_SYSMENU = 0x2000;
constexpr UINT MF_HELP = 0x4000;
// The closing value 0xFFFF has this bit and all the others set, so a WM_MENUSELECT handler must
// check for the closed menu before it looks at single flags.
constexpr UINT MF_MOUSESELECT = 0x8000;
// WM_MENUSELECT: wParam item id (or the popup's position) in the low word and
// MF_* flags in the high word; lParam the menu (wide form: the handle itself).
// An lParam of 0 with flags 0xFFFF says the menu closed.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_RETURNCMD = 0x0100;   // answer the chosen id instead of sending WM_COMMAND
// WM_MENUCHAR answers: the high word says what to do, the low word the position.
constexpr WORD MNC_IGNORE = 0;
constexpr WORD MNC_CLOSE = 1;
// For example, position 3 with this code makes the answer (2 << 16) | 3 = 0x00020003.
constexpr WORD MNC_EXECUTE = 2;
constexpr WORD MNC_SELECT = 3;

// ---- Accelerators ------------------------------------------------------------------------------------
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
// The modifier bits add up with FVIRTKEY: Ctrl+Shift with a virtual key is 0x01 | 0x04 | 0x08 =
// 0x0D. Without FVIRTKEY the key is a character code.
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

// ---- Common dialogs ---------------------------------------------------------------------------------
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_SHAREAWARE = 0x00004000;
constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_PRINTERFONTS = 0x00000002;
// Equal to CF_SCREENFONTS | CF_PRINTERFONTS. The CF_ prefix is also used by the clipboard formats,
// whose numbers are unrelated.
constexpr DWORD CF_BOTH = 0x00000003;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_SHOWHELP = 0x00000004;
constexpr DWORD CF_ENABLEHOOK = 0x00000008;
constexpr DWORD CF_ENABLETEMPLATE = 0x00000010;
constexpr DWORD CF_EFFECTS = 0x00000100;
// In: leave the field empty; out: still set when the user chose nothing there.
constexpr DWORD CF_NOFACESEL = 0x00080000;
constexpr DWORD CF_NOSTYLESEL = 0x00100000;
constexpr DWORD CF_NOSIZESEL = 0x00200000;
constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
// Zero, so "all pages" means that neither PD_SELECTION nor PD_PAGENUMS is set.
constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
// The device context returned for this flag or PD_RETURNIC belongs to the caller, who must delete
// it.
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_RETURNIC = 0x00000200;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;   // no dialog: the default printer
// Error codes of CommDlgExtendedError.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
// The first hex digit groups the codes by dialog: 0 for general errors, 1 for printing, 3 for file
// names. A code of 0 means there was no error, as after the user cancels.
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD PDERR_DEFAULTDIFFERENT = 0x100C;

}  // namespace win
