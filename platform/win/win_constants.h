// Numbers of the window system: messages, styles, show and position codes,
// hit-test codes, system commands, metrics, colours, cursors and key codes.
// They keep the old values so that callers can quote them literally.
#pragma once
#include "platform/win/win_types.h"

namespace win {

// ---- Messages -------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
// The origin can be negative, so each half of lParam has to be read as a signed 16-bit number:
// 0xFFFF means -1, not 65535.
constexpr UINT WM_MOVE = 0x0003;            // lParam: client origin in parent client coordinates
// The width is in the low word and the height in the high word: a client area of 800 x 600 arrives
// as 0x02580320.
constexpr UINT WM_SIZE = 0x0005;            // wParam SIZE_*, lParam: client width, height
// wParam: WA_*, lParam: the other window (the one losing or gaining activation).
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;        // wParam: the window losing the focus
constexpr UINT WM_KILLFOCUS = 0x0008;       // wParam: the window getting the focus
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
// The queue gives this only when no posted message and no input waits, so a steady stream of posts
// holds painting back.
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
// GetMessage answers 0 for this one. A loop should test for an answer above 0 rather than for
// nonzero, because -1 is also a possible answer and would keep it turning.
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_QUERYOPEN = 0x0013;
// A nonzero answer says that the background has been dealt with, as DesktopProc does after drawing
// the desktop.
constexpr UINT WM_ERASEBKGND = 0x0014;      // wParam: the DC
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT WM_ACTIVATEAPP = 0x001C;     // wParam: TRUE when the application becomes active
constexpr UINT WM_FONTCHANGE = 0x001D;
constexpr UINT WM_TIMECHANGE = 0x001E;
constexpr UINT WM_CANCELMODE = 0x001F;
// The hit test is in the low word and the mouse message in the high word: a move over the client
// area gives 0x02000001, from HTCLIENT and WM_MOUSEMOVE.
constexpr UINT WM_SETCURSOR = 0x0020;       // wParam: window under the cursor, lParam: hit test, mouse message
constexpr UINT WM_MOUSEACTIVATE = 0x0021;   // wParam: top-level window, lParam: hit test, mouse message
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_QUEUESYNC = 0x0023;
constexpr UINT WM_GETMINMAXINFO = 0x0024;   // lParam: MINMAXINFO*
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_COMPAREITEM = 0x0039;
constexpr UINT WM_COMPACTING = 0x0041;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;   // lParam: WINDOWPOS*
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;    // lParam: WINDOWPOS*
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
// Look at wParam before casting lParam, since it decides the type pointed to. Answering 0 with the
// rectangle untouched gives a window whose client area covers all of it.
constexpr UINT WM_NCCALCSIZE = 0x0083;      // wParam TRUE: NCCALCSIZE_PARAMS*, FALSE: RECT*
constexpr UINT WM_NCHITTEST = 0x0084;       // lParam: screen point
constexpr UINT WM_NCPAINT = 0x0085;         // wParam: 1 (the whole frame)
constexpr UINT WM_NCACTIVATE = 0x0086;      // wParam: TRUE draws the caption active
constexpr UINT WM_GETDLGCODE = 0x0087;
// The non-client mouse messages run in the same order as the client ones, 0x0160 lower:
// WM_NCLBUTTONDOWN 0x00A1 + 0x0160 is WM_LBUTTONDOWN 0x0201. Keep both runs aligned if code
// converts between them.
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;     // wParam: hit test, lParam: screen point
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
// A bound for range tests and filters, not a message of its own; it equals WM_KEYDOWN, so the two
// cannot both be case labels in one switch.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;         // wParam: VK_*, lParam: repeat, scan code and flags (see below)
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;            // wParam: character (Windows character set)
constexpr UINT WM_DEADCHAR = 0x0103;
// Each of the four system key messages is its plain counterpart plus 4: WM_KEYDOWN 0x0100 becomes
// 0x0104 and WM_CHAR 0x0102 becomes 0x0106.
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_INITDIALOG = 0x0110;
// Control 100 sending notification 1 gives a wParam of 0x00010064, so the id must be taken from
// the low word and not from the whole value.
constexpr UINT WM_COMMAND = 0x0111;         // wParam: id, HIWORD notification; lParam: control window
constexpr UINT WM_SYSCOMMAND = 0x0112;      // wParam: SC_*, lParam: screen point
constexpr UINT WM_TIMER = 0x0113;           // wParam: timer id, lParam: TIMERPROC or 0
// wParam: SB_* code in the low word, the thumb position in the high word;
// lParam: the scroll-bar control, 0 for a window's own scroll bar.
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
// Stands out of numeric order here: its value lies between WM_SHOWWINDOW and WM_WININICHANGE, well
// below the scroll and menu messages around it.
constexpr UINT WM_CTLCOLOR = 0x0019;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;       // wParam: MK_*, lParam: client point
// Each button has three numbers in a row, for down, up and double click. Adding 3 moves from left
// to right and 6 from left to middle: 0x0201, 0x0204, 0x0207.
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
// The inclusive upper bound of the mouse range, equal to WM_MBUTTONDBLCLK. A mouse message added
// above it would be missed by range tests unless this moves too.
constexpr UINT WM_MOUSELAST = 0x0209;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_MDICREATE = 0x0220;       // lParam: MDICREATESTRUCT*; answers the child
constexpr UINT WM_MDIDESTROY = 0x0221;      // wParam: the child
// To the client: wParam the child to activate. To the children: wParam the
// child losing activation, lParam the child gaining it (either may be 0).
constexpr UINT WM_MDIACTIVATE = 0x0222;
constexpr UINT WM_MDIRESTORE = 0x0223;      // wParam: the child
constexpr UINT WM_MDINEXT = 0x0224;         // wParam: the child (0 the active one), lParam: nonzero for the previous
constexpr UINT WM_MDIMAXIMIZE = 0x0225;     // wParam: the child
constexpr UINT WM_MDITILE = 0x0226;         // wParam: MDITILE_*
constexpr UINT WM_MDICASCADE = 0x0227;
constexpr UINT WM_MDIICONARRANGE = 0x0228;
constexpr UINT WM_MDIGETACTIVE = 0x0229;    // lParam: BOOL* receiving whether it is maximised, may be 0
// The numbering jumps from 0x0229 to 0x0230, so the MDI messages are not one unbroken run.
constexpr UINT WM_MDISETMENU = 0x0230;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_DROPFILES = 0x0233;       // wParam: the drop handle made by the drop maker
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT WM_RENDERFORMAT = 0x0305;
constexpr UINT WM_RENDERALLFORMATS = 0x0306;
constexpr UINT WM_DESTROYCLIPBOARD = 0x0307;
constexpr UINT WM_DRAWCLIPBOARD = 0x0308;
constexpr UINT WM_PAINTCLIPBOARD = 0x0309;
constexpr UINT WM_VSCROLLCLIPBOARD = 0x030A;
constexpr UINT WM_SIZECLIPBOARD = 0x030B;
constexpr UINT WM_ASKCBFORMATNAME = 0x030C;
constexpr UINT WM_CHANGECBCHAIN = 0x030D;
constexpr UINT WM_HSCROLLCLIPBOARD = 0x030E;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTEISCHANGING = 0x0310;
constexpr UINT WM_PALETTECHANGED = 0x0311;
// The start of the numbers for a program's or class's private messages, used as WM_USER + n. The
// system messages named above all lie below it.
constexpr UINT WM_USER = 0x0400;

// WM_KEYDOWN lParam: bits 0-15 repeat count, 16-23 scan code, 24 extended
// key, 29 Alt held, 30 previous state, 31 transition (key-up). Bit 25 is the
// window system's own: the backend delivers the key's character separately
// as text, so TranslateMessage makes no WM_CHAR from it.
constexpr LPARAM KF_TEXT_SEPARATE = LPARAM(1) << 25;

// WM_ACTIVATE codes.
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
// Both active codes are nonzero, so a plain truth test of the code tells gaining activation from
// losing it; compare with this one only where the mouse click matters.
constexpr WORD WA_CLICKACTIVE = 2;

// WM_MOUSEACTIVATE answers.
constexpr LRESULT MA_ACTIVATE = 1;
// The even answers, 2 and 4, also discard the mouse message that caused the question; the odd
// ones, 1 and 3, let it through.
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// WM_SIZE codes.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SHOWWINDOW lParam.
constexpr LPARAM SW_PARENTCLOSING = 1;
constexpr LPARAM SW_PARENTOPENING = 3;

// ---- Window styles ------------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
// The two top bits tell the kinds of window apart. WS_OVERLAPPED is 0 and cannot be tested with &;
// a window is overlapped when neither WS_POPUP nor WS_CHILD is set.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, WS_BORDER | WS_DLGFRAME. Test with (style & WS_CAPTION) == WS_CAPTION, because a
// nonzero result alone is also true for a window with just a thin border.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
// Shares its bit with WS_MINIMIZEBOX, as WS_TABSTOP does with WS_MAXIMIZEBOX. The meaning depends
// on the window: grouping and tabbing for controls in a dialog, caption boxes for a framed window.
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// Comes to 0x00CF0000. WS_VISIBLE is not part of it, so a window made with this style alone starts
// hidden.
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;
constexpr DWORD WS_ICONIC = WS_MINIMIZE;
constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;

// Extended styles are a separate word, passed as exStyle, and must not be mixed into the style.
// The WS_ values above leave the low 16 bits of the style free for a class's own use.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_MDICHILD = 0x00000040;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;
constexpr UINT CS_GLOBALCLASS = 0x4000;

// The smallest int, -2147483648, a marker no real coordinate would use. The literal does not fit
// an int, hence the unsigned suffix and the cast.
constexpr int CW_USEDEFAULT = int(0x80000000u);

// ---- Window longs, class longs, GetWindow ----------------------------------------------
constexpr int GWL_WNDPROC = -4;
// The negative indices keep the built-in values apart from the window's extra bytes, which are
// addressed from 0 upwards.
constexpr int GWL_HINSTANCE = -6;
constexpr int GWL_HWNDPARENT = -8;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
// Only one below GWL_EXSTYLE, which shows that these numbers are labels to be matched exactly and
// not byte offsets.
constexpr int GWL_USERDATA = -21;

// Several class indices equal window indices with another meaning: -8 is also GWL_HWNDPARENT, -12
// GWL_ID, -16 GWL_STYLE and -20 GWL_EXSTYLE. Both sets are plain ints, so the compiler will not
// notice one passed to the wrong call.
constexpr int GCL_MENUNAME = -8;
// The value may be a colour index plus one instead of a brush handle, as with the desktop class;
// COLOR_WINDOW would be stored as 6.
constexpr int GCL_HBRBACKGROUND = -10;
constexpr int GCL_HCURSOR = -12;
constexpr int GCL_HICON = -14;
constexpr int GCL_HMODULE = -16;
constexpr int GCL_CBWNDEXTRA = -18;
constexpr int GCL_CBCLSEXTRA = -20;
constexpr int GCL_WNDPROC = -24;
constexpr int GCL_STYLE = -26;

constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
// The four relations before this walk the window's siblings; this and GW_CHILD leave that list,
// for the owner and for the topmost child.
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// ChildWindowFromPointEx flags.
constexpr UINT CWP_ALL = 0;
// These are bits and may be combined: 3 skips hidden and disabled windows alike. CWP_ALL is merely
// the absence of both.
constexpr UINT CWP_SKIPINVISIBLE = 1;
constexpr UINT CWP_SKIPDISABLED = 2;

// ---- ShowWindow and SetWindowPos ------------------------------------------------------
constexpr int SW_HIDE = 0;
// Show commands are single choices, not bits. Or-ing SW_SHOWNORMAL and SW_SHOWMINIMIZED gives 3,
// which is SW_SHOWMAXIMIZED.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// The NO flags switch off parts of the work, so flags of 0 ask for a move, a resize and a reorder
// together. Resizing the host window passes SWP_NOZORDER | SWP_NOACTIVATE, 0x0014, to move and
// size only.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
// A second name for the bit of SWP_FRAMECHANGED; the two cannot be told apart.
constexpr UINT SWP_DRAWFRAME = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;

// HWND_TOP is null, so a null insertAfter means the top of the order and not "leave it";
// SWP_NOZORDER is what keeps the place.
inline HWND const HWND_TOP = nullptr;
// This and the two below are markers, not windows, and must be compared before the handle is
// followed. They are inline const objects because a reinterpret_cast is not allowed in a
// constexpr.
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(intptr_t(1));
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t(-2));

// ---- Painting ---------------------------------------------------------------------------
constexpr UINT RDW_INVALIDATE = 0x0001;
// The flags come as requests and their opposites. The first three are undone by the bit three
// places higher: RDW_INVALIDATE 0x0001 by RDW_VALIDATE 0x0008, this one by 0x0010 and RDW_ERASE by
// 0x0020.
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// Flags for ScrollWindowEx, despite sharing a prefix with the show commands. The values overlap:
// SW_INVALIDATE is 2, the same as SW_SHOWMINIMIZED.
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;

// ---- Hit-test codes (WM_NCHITTEST) -----------------------------------------------------
constexpr LRESULT HTERROR = -2;
// WindowFromPoint passes over a window that gives this answer. Being negative it is still nonzero,
// so a truth test does not separate real hits from the special codes.
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTGROWBOX = 4;
// Another name for HTGROWBOX; HTREDUCE and HTZOOM likewise repeat the minimise and maximise codes,
// so a switch can list only one of each pair.
constexpr LRESULT HTSIZE = 4;
constexpr LRESULT HTMENU = 5;
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTREDUCE = 8;
constexpr LRESULT HTMAXBUTTON = 9;
constexpr LRESULT HTZOOM = 9;
// The eight codes from here to HTBOTTOMRIGHT follow the order of the WMSZ edges, so an edge is the
// hit code minus 9: HTLEFT 10 gives 1 and HTBOTTOMRIGHT 17 gives 8. Reordering either list breaks
// that relation.
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;

// ---- System commands (WM_SYSCOMMAND; the low four bits are the system's) ----------------
constexpr WPARAM SC_SIZE = 0xF000;   // + WMSZ edge (1 left .. 8 bottom right) when started by the mouse
// Mask wParam with 0xFFF0 before comparing it with an SC_ value: a caption drag arrives as 0xF012
// and matches SC_MOVE only once the low four bits are gone.
constexpr WPARAM SC_MOVE = 0xF010;   // + 2 when started by the caption
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_PREVWINDOW = 0xF050;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_VSCROLL = 0xF070;
constexpr WPARAM SC_HSCROLL = 0xF080;
constexpr WPARAM SC_MOUSEMENU = 0xF090;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_ARRANGE = 0xF110;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_TASKLIST = 0xF130;
constexpr WPARAM SC_ICON = SC_MINIMIZE;
constexpr WPARAM SC_ZOOM = SC_MAXIMIZE;

// Added to SC_SIZE the edges give 0xF001 to 0xF008, which fits in the four low bits that the
// commands leave free.
constexpr int WMSZ_LEFT = 1;
constexpr int WMSZ_RIGHT = 2;
constexpr int WMSZ_TOP = 3;
constexpr int WMSZ_TOPLEFT = 4;
constexpr int WMSZ_TOPRIGHT = 5;
constexpr int WMSZ_BOTTOM = 6;
constexpr int WMSZ_BOTTOMLEFT = 7;
constexpr int WMSZ_BOTTOMRIGHT = 8;

// ---- MDI ------------------------------------------------------------------------------------
constexpr UINT MDITILE_VERTICAL = 0x0000;
// The tiling direction is this one bit; MDITILE_VERTICAL is 0 and so is what remains when the bit
// is clear.
constexpr UINT MDITILE_HORIZONTAL = 0x0001;
constexpr UINT MDITILE_SKIPDISABLED = 0x0002;
constexpr DWORD MDIS_ALLCHILDSTYLES = 0x0001;

// ---- Scroll bars --------------------------------------------------------------------------
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
// Not a combination of the two bars: SB_HORZ | SB_VERT would be 1, which is SB_VERT alone. Code
// handling both has to compare with 3.
constexpr int SB_BOTH = 3;

constexpr WORD SB_LINEUP = 0;
// The horizontal names repeat the vertical values. Only the message, WM_HSCROLL or WM_VSCROLL,
// tells which direction is meant.
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
// The position has just the 16 bits of the high word: a thumb dropped at 120 gives 0x00780004.
// Positions above 65535 do not survive the trip.
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;

// ---- Queue ------------------------------------------------------------------------------------
constexpr UINT PM_NOREMOVE = 0x0000;
// PM_NOREMOVE is 0, so peeking leaves the message in the queue unless this bit is given.
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// Mouse-message key flags.
constexpr WPARAM MK_LBUTTON = 0x0001;
// These are bits describing what is held during the mouse message: a drag with the left button and
// Shift gives 0x0005. They are not the VK_ codes of the same buttons.
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// ---- System metrics (GetSystemMetrics) ----------------------------------------------------------
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYKANJIWINDOW = 18;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_DEBUG = 22;
constexpr int SM_SWAPBUTTON = 23;
// The codes jump from 23 to 28, so a table indexed by metric has unnamed slots in between that
// need a harmless value.
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXICONSPACING = 38;
constexpr int SM_CYICONSPACING = 39;
constexpr int SM_MENUDROPALIGNMENT = 40;
constexpr int SM_PENWINDOWS = 41;
constexpr int SM_DBCSENABLED = 42;
constexpr int SM_CMOUSEBUTTONS = 43;
// One more than the highest metric above, 43, and therefore the size of a table indexed by these
// codes, not a metric to ask for.
constexpr int SM_CMETRICS = 44;

// ---- System colours (GetSysColor) ------------------------------------------------------------------
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
// One past the last index, 20. Valid colour indices satisfy 0 <= index < COLOR_COUNT, and a colour
// added at the end has to raise it.
constexpr int COLOR_COUNT = 21;

// ---- Standard cursors (LoadCursor with no instance) -------------------------------------------------
inline LPCSTR const IDC_ARROW = MAKEINTRESOURCE(32512);
// These names are numbers carried in a pointer, not text. Reading them as strings would follow an
// address such as 32513, so code taking a name must check for a number first.
inline LPCSTR const IDC_IBEAM = MAKEINTRESOURCE(32513);
inline LPCSTR const IDC_WAIT = MAKEINTRESOURCE(32514);
inline LPCSTR const IDC_CROSS = MAKEINTRESOURCE(32515);
inline LPCSTR const IDC_UPARROW = MAKEINTRESOURCE(32516);
inline LPCSTR const IDC_SIZE = MAKEINTRESOURCE(32640);
inline LPCSTR const IDC_ICON = MAKEINTRESOURCE(32641);
inline LPCSTR const IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline LPCSTR const IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline LPCSTR const IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline LPCSTR const IDC_SIZENS = MAKEINTRESOURCE(32645);
inline LPCSTR const IDC_SIZEALL = MAKEINTRESOURCE(32646);
inline LPCSTR const IDC_NO = MAKEINTRESOURCE(32648);

// The same number as IDC_ARROW. Only the call it is given to, LoadIcon or LoadCursor, decides
// which picture is meant.
inline LPCSTR const IDI_APPLICATION = MAKEINTRESOURCE(32512);

// ---- Virtual keys ---------------------------------------------------------------------------------
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
// The mouse buttons are 1, 2 and 4, but 3 is VK_CANCEL, so these are plain codes and must not be
// combined as bits.
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;   // Alt
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;   // Page Up
constexpr int VK_NEXT = 0x22;    // Page Down
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
// The arrow keys run left, up, right, down, so VK_LEFT + n steps clockwise through the four
// directions.
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SELECT = 0x29;
constexpr int VK_PRINT = 0x2A;
constexpr int VK_EXECUTE = 0x2B;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' 0x41..0x5A.
constexpr int VK_NUMPAD0 = 0x60;
// The keypad digits between the two names are consecutive: the digit is the code minus VK_NUMPAD0,
// so 0x65 is 5.
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
// The function keys are consecutive up to VK_F16, so key n is VK_F1 + n - 1: F10 is 0x70 + 9 =
// 0x79.
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_F13 = 0x7C;
constexpr int VK_F14 = 0x7D;
constexpr int VK_F15 = 0x7E;
constexpr int VK_F16 = 0x7F;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
// The punctuation keys form two runs, 0xBA to 0xC0 and 0xDB to 0xDE. A single range test across
// both would also take in the codes between them.
constexpr int VK_OEM_1 = 0xBA;        // ;:
constexpr int VK_OEM_PLUS = 0xBB;     // =+
constexpr int VK_OEM_COMMA = 0xBC;    // ,<
constexpr int VK_OEM_MINUS = 0xBD;    // -_
constexpr int VK_OEM_PERIOD = 0xBE;   // .>
constexpr int VK_OEM_2 = 0xBF;        // /?
constexpr int VK_OEM_3 = 0xC0;        // `~
constexpr int VK_OEM_4 = 0xDB;        // [{
constexpr int VK_OEM_5 = 0xDC;        // \|
constexpr int VK_OEM_6 = 0xDD;        // ]}
constexpr int VK_OEM_7 = 0xDE;        // '"

// ---- Message boxes (MessageBeep) ------------------------------------------------------------------
constexpr UINT MB_OK = 0x0000;
// The icon codes are values of one hexadecimal digit, not separate bits: MB_ICONHAND |
// MB_ICONQUESTION is 0x0030, which is MB_ICONEXCLAMATION. Mask with 0x00F0 and compare the whole
// digit.
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;

}  // namespace win
