// ButtonView (VBut): draws a button in each of its fifteen styles and turns
// the card view's mouse calls into hilite changes, the family rule, the
// popup menu and the script messages "mousedown", "mousedoubleclick",
// "mousestilldown" and "mouseup".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "shell/component_view.h"
#include "text/text_edit_view.h"

extern ClassRecord* ButtonViewClass;
extern const ClassRegistration kButtonViewRegistration;

struct ButtonView {
    ComponentView component;
    uint8_t toggleTarget;   // the hilite a toggling style takes if the click ends inside
};

// The geometry of one drawing: R the view's rectangle, C the content
// (R inset by style), B the box of check boxes and radio buttons.
PortRect ButtonContentRect(int16_t style, const PortRect& r);
PortRect ButtonBoxRect(const PortRect& r);

// New operations, in method-table order: CmdSetTextStyle, CmdSetTextJust
// and CmdSetTextColor (their selectors are the text-edit view's,
// text/text_edit_view.h).

// The popup of a popup button: its lines, the point (view coordinates) at
// which it opens, the line checked as the current choice (-1 none), and
// the view it opens for. Answers the chosen line (0-based) or -1. The
// program shows a menu of the platform's; tests put their own in place.
using PopUpTextMenuProc = int32_t (*)(ObjectHandle view, const std::vector<std::string>& lines, PortPoint at,
                                      int32_t checked);
void SetPopUpTextMenuProc(PopUpTextMenuProc proc);   // null: the platform's menu
int32_t PopUpTextMenu(ObjectHandle view, const std::vector<std::string>& lines, PortPoint at, int32_t checked);

// The colour dialog of the Text Color command of buttons, fields and draw
// objects: (current colour) -> the new colour or -1 when cancelled.
// Installed by the program (the dialogs are above the parts); null: the
// command is not performed.
using TextColorDialogProc = int64_t (*)(uint32_t color);
void SetTextColorDialogProc(TextColorDialogProc proc);
TextColorDialogProc GetTextColorDialogProc();
