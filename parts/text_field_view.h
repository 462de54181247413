// TextFieldView (VTxt): shows one text field inside a card view and is where
// typing, clicking, scrolling and the edit menu meet the field. It holds no
// text of its own: the field (parts/text_field.h) owns the edit record and
// binds it to the view before each use. The view lays the text out in the
// field's rectangle by style, margins and label, draws frame, label, text
// and lines, turns keys into script messages and edit operations, handles
// clicks (with "hypertext"), and scrolls with its own scroll bar
// (parts/field_scroll_bar.h) in the scrolling styles.
//
// WPFieldView (VTnW) adds nothing; DBFieldView (VTnD) sends every typed key
// through the display format's filter and never scrolls sideways.
#pragma once
#include <cstdint>

#include "shell/component_view.h"
#include "text/edit_operations.h"
#include "text/text_edit_view.h"

struct ClassRegistration;

extern ClassRecord* TextFieldViewClass;
extern ClassRecord* WPFieldViewClass;
extern ClassRecord* DBFieldViewClass;
extern const ClassRegistration kTextFieldViewRegistration;
extern const ClassRegistration kWPFieldViewRegistration;
extern const ClassRegistration kDBFieldViewRegistration;

struct TextFieldView {
    ComponentView component;
    ObjectHandle scrollBar;    // retained; the view is its dependent
    PortPoint origin;          // the text's scroll offset
    uint16_t status;           // kStatus... of text/edit_operations.h
    int16_t pixelScroll;       // vertical scroll in pixels after the last scroll
    int16_t lineScroll;        // first visible line after the last scroll
    int16_t topOffset;         // where the first visible line starts
    int16_t lineTotal;         // the bar's range at its last update
    uint8_t inNotify;          // set while the field's other views are told of a relayout
    uint8_t redrawPosted;      // a locked screen postponed a relayout; one full redraw asked
    uint8_t keyMessages;       // the field's "withkeypressed"
    uint8_t showSelection;     // the selection lay in the visible lines at the last draw
    uint8_t labelShown;        // the field's "showname"
    uint8_t edited;            // typed into since the content was last committed
    uint8_t hasFormat;         // the field has a display format
    uint8_t foundText;         // the selection shown is found text (the secondary highlight)
    uint8_t laidOut;           // the first layout has run
    PortRect labelRect;        // the label line, empty when no label is shown
};

inline TextFieldView* AsTextFieldView(ObjectHandle object) { return static_cast<TextFieldView*>(object); }
// Whether the object is a field's view (any variant).
bool IsTextFieldView(ObjectHandle object);

inline constexpr uint16_t kFieldViewInitialStatus = 0x0A;
inline constexpr int16_t kFieldScrollBarInset = 15;

// Relayout flags (RecalcFieldView; also what the field's pending changes hold).
inline constexpr uint32_t kRelayoutNoLockTest = 0x01;
inline constexpr uint32_t kRelayoutRedraw = 0x02;
inline constexpr uint32_t kRelayoutRect = 0x04;
inline constexpr uint32_t kRelayoutRewrap = 0x08;
inline constexpr uint32_t kRelayoutShowSelection = 0x10;
inline constexpr uint32_t kRelayoutFrame = 0x40;
inline constexpr uint32_t kRelayoutTextStyle = 0x80;
inline constexpr uint32_t kRelayoutScrollBar = 0x100;
inline constexpr uint32_t kRelayoutPartial = 0x200;
inline constexpr uint32_t kRelayoutInvalidate = 0x400;
inline constexpr uint32_t kRelayoutKeepTop = 0x800;
inline constexpr uint32_t kRelayoutAll = 0xFFFFFFFF;

// New operations of VTxt, in method-table order; those that other views
// share keep their selectors there (text/edit_operations.h,
// text/text_edit_view.h, graphics/pixel_classes.h, parts/text_field*.h).
inline constexpr Selector kSelCanType = SelectorOf("CanType");
inline constexpr Selector kSelSetFoundSelection = SelectorOf("SetFoundSelection");
inline constexpr Selector kSelCmdImport = SelectorOf("CmdImport");

using FieldViewSelectionMethod = intptr_t(int32_t start, int32_t end);   // SetSelection, SetFoundSelection
using FieldViewFlagMethod = intptr_t(uint8_t flag);                       // SetDontWrap, SetFixedLineHeight
using FieldViewNumberMethod = intptr_t(int16_t value);                   // SetLineScroll, SetScroll
using FieldViewDrawMethod = intptr_t(const PortRect* update);            // null: the whole view

// The process-wide switch of the HyperCard field keys: every typed key is
// offered as "keydown", and background fields with shared text are read-only.
void SetAlwaysSendFieldKeys(bool on);
bool AlwaysSendFieldKeys();

// The text rectangle of a field view's layout (its rectangle less label,
// insets, frame, scroll bar and margins).
PortRect FieldTextRect(TextFieldView* view);
