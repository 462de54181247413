// The program's dialog templates, kept in the dialog layer's text form
// (platform/ui/dialog_template.h: DIALOG, FONT and CONTROL lines, dialog
// units) and added to the program's resources at start-up.
#include <cstring>
#include <iterator>

#include "platform/util/resources.h"
#include "resources/dialog_resource_ids.h"

namespace {

// Keeps the dialogs as plain text and hands each one to the program's resources under its id. A
// text is one DIALOG line with place, size, title and styles, followed by CONTROL lines giving
// class, text, id, x, y, width, height and styles. The compiler joins the pieces, so the shared
// body macros cost nothing at run time and are undefined again after the table.
// RegisterDialogTemplates then walks the table once; it has to run before the first of these
// dialogs is looked up. Control ids are the link to the code that runs a dialog, so they must
// change together with it.
struct DialogTemplateSource {
    // Becomes the resource id unchanged. The table's brace initialisation makes the compiler
    // reject a constant that does not fit in 16 bits, so an id above 65535 cannot be cut down
    // silently.
    uint16_t id;
    // Points to a string literal, which lives as long as the program, so nothing has to free it.
    // The length is found by searching for the terminating zero; a zero byte inside the text would
    // therefore cut off the controls after it.
    const char* text;
};

// The titled and the untitled answer, ask and password dialogs differ only in
// their first line, so each body is written once.
#define TITLED "WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME"
// Without WS_CAPTION and WS_SYSMENU the window has only a dialog frame: no title bar, and no
// system menu to close it from. Both style macros end without a line break, so an entry can add
// more styles, as " | DS_CENTER\n" does, before it ends the DIALOG line. An untitled answer's
// first line comes out as DIALOG 0 0 200 64 "" WS_POPUP | WS_DLGFRAME.
#define UNTITLED "WS_POPUP | WS_DLGFRAME"

// One button in the middle of a dialog 200 units wide: (200 - 56) / 2 = 72. It ends at 46 + 16 =
// 62, just inside the height of 64, so a taller message needs a taller DIALOG line in both the
// titled and the plain entry. SS_NOPREFIX shows an ampersand in the message as it is instead of
// underlining the next letter.
#define ANSWER1_BODY                                                                  \
    "CONTROL \"BUTTON\" \"\" 1000 72 46 56 16 BS_DEFPUSHBUTTON | WS_TABSTOP\n"        \
    "CONTROL \"STATIC\" \"\" 1005 5 6 189 32 SS_LEFT | SS_NOPREFIX\n"
// Two buttons, spanning 29 to 85 and 112 to 168. The second one has id 1004, not 1001, so code
// that handles the answer has to map ids to buttons instead of counting up from 1000. Button 1000
// is the default and is what Enter presses at first.
#define ANSWER2_BODY                                                                  \
    "CONTROL \"BUTTON\" \"\" 1000 29 46 56 16 BS_DEFPUSHBUTTON | WS_TABSTOP\n"        \
    "CONTROL \"BUTTON\" \"\" 1004 112 46 56 16 BS_PUSHBUTTON | WS_TABSTOP\n"          \
    "CONTROL \"STATIC\" \"\" 1005 5 6 189 32 SS_LEFT | SS_NOPREFIX\n"
// Three buttons 60 units apart, each 56 wide with a gap of 4: 10 to 66, 70 to 126 and 130 to 186.
// From left to right their ids are 1000, 1004 and 1003, and since tab order follows the order of
// the CONTROL lines, sorting the lines by id would make Tab jump from the first button to the
// third. The message starts at 8 and ends at 40, 6 units above the buttons.
#define ANSWER3_BODY                                                                  \
    "CONTROL \"BUTTON\" \"\" 1000 10 46 56 16 BS_DEFPUSHBUTTON | WS_TABSTOP\n"        \
    "CONTROL \"BUTTON\" \"\" 1004 70 46 56 16 BS_PUSHBUTTON | WS_TABSTOP\n"           \
    "CONTROL \"BUTTON\" \"\" 1003 130 46 56 16 BS_PUSHBUTTON | WS_TABSTOP\n"          \
    "CONTROL \"STATIC\" \"\" 1005 5 8 189 32 SS_LEFT | SS_NOPREFIX\n"
// The edit box has ES_MULTILINE without ES_AUTOHSCROLL, so long text wraps at the right edge, and
// ES_AUTOVSCROLL lets it go on past the visible lines. ES_WANTRETURN is absent, so in Win32 Enter
// presses the default button instead of starting a new line. The buttons use 1000 and 1002 instead
// of the system's IDOK and IDCANCEL; Win32 reports Escape as IDCANCEL, 2, an id that no control
// here has, so the dialog's code meets it apart from a click on Cancel.
#define ASK_BODY                                                                                        \
    "CONTROL \"STATIC\" \"\" 1005 2 3 212 16 SS_LEFT | SS_NOPREFIX\n"                                   \
    "CONTROL \"EDIT\" \"\" 1006 3 24 163 32 ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER | WS_TABSTOP\n"   \
    "CONTROL \"BUTTON\" \"&OK\" 1000 169 23 46 16 BS_DEFPUSHBUTTON | WS_TABSTOP\n"                      \
    "CONTROL \"BUTTON\" \"&Cancel\" 1002 169 41 46 16 BS_PUSHBUTTON | WS_TABSTOP\n"
// Uses the same four ids as the ask body, 1005 for the prompt, 1006 for the entry, 1000 and 1002
// for the buttons, so code written for one finds its controls in the other. The entry stays on a
// single line because ES_PASSWORD hides typing only in single-line edits; ES_AUTOHSCROLL lets a
// password run past the 93 units of the box.
#define PASSWORD_BODY                                                                                   \
    "CONTROL \"STATIC\" \"\" 1005 3 6 93 18 SS_LEFT | SS_NOPREFIX\n"                                    \
    "CONTROL \"EDIT\" \"\" 1006 3 27 93 14 ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP\n"     \
    "CONTROL \"BUTTON\" \"&OK\" 1000 99 8 43 16 BS_DEFPUSHBUTTON | WS_TABSTOP\n"                        \
    "CONTROL \"BUTTON\" \"&Cancel\" 1002 99 26 43 16 BS_PUSHBUTTON | WS_TABSTOP\n"

// Ids have meaning only within one dialog: 1006 is an entry in the find dialogs but a plain text
// in the warning. WS_GROUP on 1007 opens the Literal and Whole Word pair and the one on 1009
// closes it, which keeps the two radio buttons exclusive. A combo box's height includes its
// dropped list, hence 80 for a one-line box. The font and file dialogs carry the control ids of
// the Windows common dialogs, so those cannot be renumbered freely. When continuing without saving
// is offered, Cancel is the default button, so Enter alone does not choose it.
const DialogTemplateSource kTemplates[] = {
    {kDlgAnswer1, "DIALOG 0 0 200 64 \"Answer\" " TITLED "\n" ANSWER1_BODY},
    {kDlgAnswer2, "DIALOG 0 0 200 64 \"Answer\" " TITLED "\n" ANSWER2_BODY},
    {kDlgAnswer3, "DIALOG 0 0 200 64 \"Answer\" " TITLED "\n" ANSWER3_BODY},
    {kDlgAnswer1Plain, "DIALOG 0 0 200 64 \"\" " UNTITLED "\n" ANSWER1_BODY},
    {kDlgAnswer2Plain, "DIALOG 0 0 200 64 \"\" " UNTITLED "\n" ANSWER2_BODY},
    {kDlgAnswer3Plain, "DIALOG 0 0 200 64 \"\" " UNTITLED "\n" ANSWER3_BODY},
    {kDlgAsk, "DIALOG 0 0 218 60 \"Ask\" " TITLED "\n" ASK_BODY},
    {kDlgAskPlain, "DIALOG 0 0 218 60 \"\" " UNTITLED "\n" ASK_BODY},
    {kDlgAskPassword, "DIALOG 0 0 144 44 \"Password\" " TITLED "\n" PASSWORD_BODY},
    {kDlgAskPasswordPlain, "DIALOG 0 0 144 44 \"\" " UNTITLED "\n" PASSWORD_BODY},

    {kDlgFind,
     "DIALOG 0 0 182 58 \"\" " TITLED "\n"
     "CONTROL \"STATIC\" \"\" 1005 5 4 122 9 SS_LEFT\n"
     "CONTROL \"EDIT\" \"\" 1006 5 14 122 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"&Literal\" 1007 5 33 58 10 BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"&Whole Word\" 1008 5 45 58 10 BS_AUTORADIOBUTTON\n"
     "CONTROL \"BUTTON\" \"Case &Sensitive\" 1009 65 33 68 10 BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"Search &Backwards\" 1010 65 45 68 10 BS_AUTOCHECKBOX | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"&Find\" 1000 134 4 44 14 BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"&Cancel\" 1002 134 22 44 14 BS_PUSHBUTTON | WS_TABSTOP\n"},
    {kDlgFindIn,
     "DIALOG 0 0 182 85 \"\" " TITLED "\n"
     "CONTROL \"STATIC\" \"\" 1005 5 4 122 9 SS_LEFT\n"
     "CONTROL \"EDIT\" \"\" 1006 5 14 122 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP\n"
     "CONTROL \"STATIC\" \"\" 1014 5 32 122 9 SS_LEFT\n"
     "CONTROL \"EDIT\" \"\" 1015 5 42 122 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"&Literal\" 1007 5 58 58 10 BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"&Whole Word\" 1008 5 70 58 10 BS_AUTORADIOBUTTON\n"
     "CONTROL \"BUTTON\" \"Case &Sensitive\" 1009 65 58 68 10 BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"Search &Backwards\" 1010 65 70 68 10 BS_AUTOCHECKBOX | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"&Find\" 1000 134 4 44 14 BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"&Cancel\" 1002 134 22 44 14 BS_PUSHBUTTON | WS_TABSTOP\n"},
    {kDlgReplace,
     "DIALOG 0 0 182 85 \"\" " TITLED "\n"
     "CONTROL \"STATIC\" \"\" 1005 5 4 122 9 SS_LEFT\n"
     "CONTROL \"EDIT\" \"\" 1006 5 14 122 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP\n"
     "CONTROL \"STATIC\" \"\" 1012 5 32 122 9 SS_LEFT\n"
     "CONTROL \"EDIT\" \"\" 1013 5 42 123 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"&Literal\" 1007 11 58 66 10 BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"&Whole Word\" 1008 11 70 66 10 BS_AUTORADIOBUTTON\n"
     "CONTROL \"BUTTON\" \"Case &Sensitive\" 1009 84 58 68 10 BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"Search &Backwards\" 1010 84 70 68 10 BS_AUTOCHECKBOX | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"&Replace\" 1000 134 4 44 14 BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"Replace &All\" 1011 134 22 44 14 BS_PUSHBUTTON | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"&Cancel\" 1002 134 40 44 14 BS_PUSHBUTTON | WS_TABSTOP\n"},

    {kDlgWarning,
     "DIALOG 0 0 174 114 \"Warning\" " TITLED " | DS_CENTER\n"
     "CONTROL \"LumbraMessageIcon\" \"\" 1004 8 6 16 16 0x30\n"
     "CONTROL \"STATIC\" \"\" 1001 3 27 168 18 SS_CENTER | SS_NOPREFIX\n"
     "CONTROL \"STATIC\" \"\" 1006 2 47 170 18 SS_CENTER | SS_NOPREFIX\n"
     "CONTROL \"STATIC\" \"\" 1002 10 68 153 26 SS_CENTER | SS_NOPREFIX\n"
     "CONTROL \"BUTTON\" \"&OK\" 1 30 98 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"&Cancel\" 2 93 98 50 14 BS_PUSHBUTTON | WS_TABSTOP\n"},
    {kDlgError,
     "DIALOG 0 0 239 100 \"Error\" " TITLED " | DS_CENTER\n"
     "CONTROL \"LumbraMessageIcon\" \"\" 1004 14 10 16 16 0x10\n"
     "CONTROL \"STATIC\" \"\" 1001 55 10 161 63 SS_LEFT | SS_NOPREFIX\n"
     "CONTROL \"BUTTON\" \"&Edit Script\" 1003 112 82 60 14 BS_PUSHBUTTON | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"&OK\" 1 191 82 40 14 BS_DEFPUSHBUTTON | WS_TABSTOP\n"},
    {kDlgErrorWithInfo,
     "DIALOG 0 0 248 115 \"Error\" " TITLED " | DS_CENTER\n"
     "CONTROL \"LumbraMessageIcon\" \"\" 1004 10 5 16 16 0x10\n"
     "CONTROL \"STATIC\" \"\" 1001 45 5 197 38 SS_LEFT | SS_NOPREFIX\n"
     "CONTROL \"STATIC\" \"Additional Information:\" 201 33 50 120 9 SS_LEFT\n"
     "CONTROL \"STATIC\" \"\" 1002 45 62 197 31 SS_LEFT | SS_NOPREFIX\n"
     "CONTROL \"BUTTON\" \"&Edit Script\" 1003 130 98 60 14 BS_PUSHBUTTON | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"&OK\" 1 201 98 40 14 BS_DEFPUSHBUTTON | WS_TABSTOP\n"},
    {kDlgContinueWithoutSaving,
     "DIALOG 0 0 248 119 \"Error\" " TITLED " | DS_CENTER\n"
     "CONTROL \"LumbraMessageIcon\" \"\" 1004 10 6 16 16 0x10\n"
     "CONTROL \"STATIC\" \"\" 1001 46 6 196 40 SS_LEFT | SS_NOPREFIX\n"
     "CONTROL \"STATIC\" \"Additional Information:\" 201 33 54 120 9 SS_LEFT\n"
     "CONTROL \"STATIC\" \"\" 1002 46 66 196 30 SS_LEFT | SS_NOPREFIX\n"
     "CONTROL \"BUTTON\" \"&Cancel\" 2 131 102 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"Continue &Without Saving !\" 1 6 102 110 14 BS_PUSHBUTTON | WS_TABSTOP\n"},

    {kDlgLineSize,
     "DIALOG 0 0 153 41 \"Line Size\" " TITLED " | DS_CENTER\n"
     "CONTROL \"iconselect\" \"\" 1022 4 4 84 16 WS_BORDER | 0x81\n"
     "CONTROL \"STATIC\" \"Number of pixels:\" 205 4 26 62 9 SS_LEFT\n"
     "CONTROL \"COMBOBOX\" \"\" 1050 66 24 28 80 CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"&OK\" 1000 104 4 44 14 BS_DEFPUSHBUTTON | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"&Cancel\" 1002 104 22 44 14 BS_PUSHBUTTON | WS_TABSTOP\n"},
    {kDlgBrushShape,
     "DIALOG 0 0 178 73 \"Brush Shape\" " TITLED " | DS_CENTER\n"
     "CONTROL \"iconselect\" \"\" 1022 4 4 112 60 WS_BORDER | 0x82\n"
     "CONTROL \"BUTTON\" \"&OK\" 1000 128 4 44 14 BS_DEFPUSHBUTTON | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"&Cancel\" 1002 128 22 44 14 BS_PUSHBUTTON | WS_TABSTOP\n"},
    {kDlgPolygonShape,
     "DIALOG 0 0 138 40 \"Polygon Shape\" " TITLED " | DS_CENTER\n"
     "CONTROL \"iconselect\" \"\" 1022 4 4 70 16 WS_BORDER | 0x83\n"
     "CONTROL \"STATIC\" \"Number of sides:\" 405 4 26 58 9 SS_LEFT\n"
     "CONTROL \"COMBOBOX\" \"\" 1050 62 24 26 80 CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"&OK\" 1000 90 4 44 14 BS_DEFPUSHBUTTON | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"&Cancel\" 1002 90 22 44 14 BS_PUSHBUTTON | WS_TABSTOP\n"},
    // The font dialog: the system's controls; the hook hides Strikeout and the Effects frame.
    {kDlgFont,
     "DIALOG 13 54 264 147 \"Font\" " TITLED "\n"
     "CONTROL \"STATIC\" \"&Font:\" 1088 6 3 40 9 SS_LEFT\n"
     "CONTROL \"COMBOBOX\" \"\" 1136 6 13 94 54 CBS_SIMPLE | CBS_SORT | WS_VSCROLL | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"STATIC\" \"Font St&yle:\" 1089 108 3 44 9 SS_LEFT\n"
     "CONTROL \"COMBOBOX\" \"\" 1137 108 13 64 54 CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"STATIC\" \"&Size:\" 1090 179 3 30 9 SS_LEFT\n"
     "CONTROL \"COMBOBOX\" \"\" 1138 179 13 32 54 CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"OK\" 1 218 6 40 14 BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"Cancel\" 2 218 23 40 14 BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"&Help\" 1038 218 40 40 14 BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"Effects\" 1072 6 72 84 64 BS_GROUPBOX\n"
     "CONTROL \"BUTTON\" \"Stri&keout\" 1040 10 82 49 10 BS_AUTOCHECKBOX | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"&Underline\" 1041 10 94 51 10 BS_AUTOCHECKBOX\n"
     "CONTROL \"STATIC\" \"&Color:\" 1091 10 110 30 9 SS_LEFT\n"
     "CONTROL \"COMBOBOX\" \"\" 1139 10 120 74 100 CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP\n"
     "CONTROL \"STATIC\" \"AaBbYyZz\" 1092 98 82 160 40 SS_CENTER | SS_NOPREFIX\n"},
    {kDlgColor,
     "DIALOG 0 0 165 92 \"Color\" " TITLED " | DS_CENTER\n"
     "CONTROL \"colorselect\" \"\" 1007 7 6 89 80 WS_BORDER | WS_TABSTOP\n"
     "CONTROL \"iconselect\" \"\" 1008 109 40 16 16 WS_BORDER | 0x86\n"
     "CONTROL \"BUTTON\" \"OK\" 1 109 6 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP\n"
     "CONTROL \"BUTTON\" \"Cancel\" 2 109 72 50 14 BS_PUSHBUTTON | WS_TABSTOP\n"},

    // The open and save dialogs: the standard controls and Help, Read Only and New Window.
    {kDlgOpenFile,
     "DIALOG 20 20 264 154 \"Open\" " TITLED "\n"
     "CONTROL \"STATIC\" \"File &Name:\" 1090 6 6 76 9 SS_LEFT\n"
     "CONTROL \"EDIT\" \"\" 1152 6 16 90 12 WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"LISTBOX\" \"\" 1120 6 32 90 68 LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP\n"
     "CONTROL \"STATIC\" \"&Directories:\" 1091 110 6 92 9 SS_LEFT\n"
     "CONTROL \"STATIC\" \"\" 1088 110 18 92 9 SS_LEFT | SS_NOPREFIX\n"
     "CONTROL \"LISTBOX\" \"\" 1121 110 32 92 68 LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"STATIC\" \"List Files of &Type:\" 1089 6 104 90 9 SS_LEFT\n"
     "CONTROL \"COMBOBOX\" \"\" 1136 6 114 90 60 CBS_DROPDOWNLIST | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"STATIC\" \"Dri&ves:\" 1092 110 104 92 9 SS_LEFT\n"
     "CONTROL \"COMBOBOX\" \"\" 1137 110 114 92 68 CBS_DROPDOWNLIST | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"&OK\" 1 208 6 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"&Cancel\" 2 208 24 50 14 BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"&Help\" 1038 208 46 50 14 BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"&Read Only\" 1040 208 68 54 12 BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP\n"
     "CONTROL \"BUTTON\" \"New &Window\" 1041 208 82 54 12 BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP\n"},

    {kDlgRecent,
     "DIALOG 0 0 208 131 \"Recent\" " TITLED " | DS_CENTER\n"
     "CONTROL \"STATIC\" \"\" 1010 3 3 192 104 SS_BLACKFRAME\n"
     "CONTROL \"SCROLLBAR\" \"\" 1009 195 3 10 104 SBS_VERT\n"
     "CONTROL \"BUTTON\" \"Cancel\" 2 154 111 40 16 BS_DEFPUSHBUTTON | WS_TABSTOP\n"},
    {kDlgPrinting,
     "DIALOG 0 0 160 56 \"Printing\" WS_POPUP | WS_CAPTION | DS_MODALFRAME\n"
     "CONTROL \"STATIC\" \"Initializing ...\" 1001 6 10 148 9 SS_CENTER | SS_NOPREFIX\n"
     "CONTROL \"BUTTON\" \"Cancel\" 2 55 32 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP\n"},
    {kDlgConverting,
     "DIALOG 0 0 265 45 \"Converting\" WS_POPUP | WS_CAPTION | DS_MODALFRAME\n"
     "CONTROL \"STATIC\" \"Stack\" 1000 6 6 30 9 SS_LEFT\n"
     "CONTROL \"STATIC\" \"\" 1001 38 6 220 9 SS_LEFT | SS_NOPREFIX\n"
     "CONTROL \"STATIC\" \"\" 1002 6 24 60 9 SS_RIGHT\n"
     "CONTROL \"STATIC\" \"\" 1012 70 24 40 9 SS_RIGHT\n"
     "CONTROL \"STATIC\" \"of\" 1003 114 24 12 9 SS_LEFT\n"
     "CONTROL \"STATIC\" \"\" 1011 128 24 40 9 SS_LEFT\n"},
};

#undef ANSWER1_BODY
#undef ANSWER2_BODY
#undef ANSWER3_BODY
#undef ASK_BODY
#undef PASSWORD_BODY
#undef TITLED
#undef UNTITLED

}  // namespace

// Passes each template to AddModuleResource under kDialogTemplateKind, which keeps these ids apart
// from equal ids of other kinds. The text is not parsed here, so a misspelt style or a missing
// number does not show at this point. Nothing is returned, and a second call would pass the whole
// table on again.
void RegisterDialogTemplates() {
    // The loop takes its bounds from the array, so a new entry needs no count or end marker. The
    // size handed over is the number of characters without the terminating zero: a text of 300
    // characters is added as 300 bytes, and a reader has to go by that size.
    for (const DialogTemplateSource& source : kTemplates)
        AddModuleResource(nullptr, kDialogTemplateKind, source.id, nullptr, source.text,
                          uint32_t(std::strlen(source.text)));
}
