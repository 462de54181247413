// Dialog templates: the layout of a dialog and its controls in dialog units.
//
// A template is built from a C++ table or read from a text form kept as a
// resource of kind RT_DIALOG (5) in the resource registry. The text form has
// one statement a line; '#' starts a comment; strings are in double quotes
// (\" and \\ escape); numbers are decimal or 0x hexadecimal; a style is a
// number or style names joined by '|' (WS_*, DS_*, BS_*, ES_*, SS_*, LBS_*,
// CBS_*, SBS_*):
//
//     DIALOG x y width height "Caption" STYLE
//     FONT points "Face"                       (optional; default 8 "MS Sans Serif")
//     CONTROL "Class" "Text" id x y width height STYLE
//
// Controls get WS_CHILD | WS_VISIBLE added. Dialog units: a horizontal unit
// is a quarter of the font's average character width, a vertical unit an
// eighth of its height.
#pragma once
#include <string>
#include <vector>
#include "platform/util/handles.h"
#include "platform/util/resources.h"
#include "platform/win/win_types.h"

namespace win {

struct DialogItemTemplate {
    std::string className;
    std::string text;
    int id = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
};

struct DialogTemplate {
    std::string name;   // the hook's name for it (resource name, or the caller's)
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    DWORD style = 0;
    int pointSize = 8;
    std::string face = "MS Sans Serif";
    std::vector<DialogItemTemplate> items;
};

// False with a message naming the line when the text is not a template.
bool ParseDialogTemplate(const std::string& text, DialogTemplate* out, std::string* error);
std::string FormatDialogTemplate(const DialogTemplate& tmpl);
// A style expression ("WS_CHILD | BS_PUSHBUTTON" or "0x50000000"); false when
// a name is unknown.
bool ParseStyle(const std::string& text, DWORD* out);
// Stores the template's text form as resource (RT_DIALOG, id, name).
void AddDialogResource(ModuleHandle module, uint16_t id, const char* name, const DialogTemplate& tmpl);
// Reads a template resource; name may be "#n" or MAKEINTRESOURCE(n).
bool LoadDialogTemplate(ModuleHandle module, LPCSTR name, DialogTemplate* out, std::string* error);

}  // namespace win
