// The text-edit view (TEHD): a view that shows and edits one text-edit
// record without being a card part; the base of the paint text tool's view.
// Almost every method hands its work to the edit operations with the view's
// record and the view itself; the view adds a scroll origin, a text colour,
// a status word, the link to the program's text attributes and the reading
// of the recalculation flags.
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"
#include "graphics/port_text.h"
#include "objects/info_colors.h"
#include "shell/views.h"
#include "text/text_edit_record.h"
#include "objects/card_part.h"
#include "shell/window_handler.h"

struct ClassRegistration;
struct GraphicsPort;

extern ClassRecord* TextEditViewClass;
extern const ClassRegistration kTextEditViewRegistration;

struct TextEditView {
    View view;
    TextEditRecord* record;
    PortPoint origin;          // scroll origin in pixels
    ColorValue textColor;      // initially entry 255 of the standard palette
    uint16_t status;           // bits of edit_operations.h (kStatus...)
    uint16_t topOffset;        // start of the first visible line, for relayouts
    uint8_t selectionVisible;  // at the last drawing
};

// Class variables after CommandHandler's.
struct TextEditViewClassData {
    int32_t objectVariable;
    int16_t restoreFocusPending;
    uint8_t styled;            // 0 for TEHD: its records are plain
    GraphicsPort* sharedPort;
};

inline TextEditView* AsTextEditView(ObjectHandle object) { return static_cast<TextEditView*>(object); }

// New operations in method-table order, with their signatures after the
// receiver.
inline constexpr Selector kSelUseAppTextStyle = SelectorOf("UseAppTextStyle");
inline constexpr Selector kSelChangeScrollInfo = SelectorOf("ChangeScrollInfo");
inline constexpr Selector kSelChangedTextAttributes = SelectorOf("ChangedTextAttributes");
inline constexpr Selector kSelDrawActive = SelectorOf("DrawActive");
inline constexpr Selector kSelGetHTE = SelectorOf("GetHTE");
inline constexpr Selector kSelGetSelectedLineRange = SelectorOf("GetSelectedLineRange");
inline constexpr Selector kSelGetLineText = SelectorOf("GetLineText");
inline constexpr Selector kSelGetSelectionText = SelectorOf("GetSelectionText");
inline constexpr Selector kSelGetText = SelectorOf("GetText");
// GetTextAttributes and SetTextAttributes, under names of their own here:
// the parts' headers give the same selectors with their text-attribute record.
inline constexpr Selector kSelViewGetTextAttributes = SelectorOf("GetTextAttributes");
inline constexpr Selector kSelViewSetTextAttributes = SelectorOf("SetTextAttributes");
// GetTextColor and SetTextColor: objects/info_colors.h.
inline constexpr Selector kSelGetTextFormat = SelectorOf("GetTextFormat");
inline constexpr Selector kSelInsert = SelectorOf("Insert");
inline constexpr Selector kSelMinimumRect = SelectorOf("MinimumRect");
inline constexpr Selector kSelSetHTE = SelectorOf("SetHTE");
inline constexpr Selector kSelSetStatus = SelectorOf("SetStatus");
inline constexpr Selector kSelSetText = SelectorOf("SetText");
inline constexpr Selector kSelCmdClear = SelectorOf("CmdClear");
inline constexpr Selector kSelCmdCopy = SelectorOf("CmdCopy");
inline constexpr Selector kSelCmdCut = SelectorOf("CmdCut");
inline constexpr Selector kSelCmdPaste = SelectorOf("CmdPaste");
inline constexpr Selector kSelCmdSelectAll = SelectorOf("CmdSelectAll");
inline constexpr Selector kSelCmdSetTextColor = SelectorOf("CmdSetTextColor");
inline constexpr Selector kSelCmdSetTextStyle = SelectorOf("CmdSetTextStyle");
inline constexpr Selector kSelCmdSetTextJust = SelectorOf("CmdSetTextJust");
inline constexpr Selector kSelCmdUndo = SelectorOf("CmdUndo");

using DrawTextViewMethod = intptr_t(const PortRect* rectangle);   // Draw: null draws the whole view
using DrawActiveMethod = intptr_t(const PortRect* rectangle, uint8_t active);
using SetStatusMethod = intptr_t(uint16_t bits, uint8_t on);
using SetViewTextMethod = intptr_t(const uint8_t* text, uint32_t count, uint16_t start, uint16_t end);
using InsertTextMethod = intptr_t(const uint8_t* text, uint16_t count);
using ViewTextAttributesMethod = intptr_t(uint16_t* mask, TextStyleSpec* spec);
using ViewSetTextAttributesMethod = intptr_t(uint16_t mask, TextStyleSpec* spec);
using ChangedTextAttributesMethod = intptr_t(uint16_t mask, const TextStyleSpec* spec);
using TextNumberMethod = intptr_t(int16_t value);   // SetTextFont, SetTextSize, SetTextStyle, SetTextAlign
using TextColorMethod = intptr_t(ColorValue color);
using TextBlockMethod = intptr_t(Handle block);      // GetSelectionText, GetLineText

// What a text attribute announcement carries as its value.
struct TextAttributeChange {
    uint16_t mask;
    TextStyleSpec spec;
};

// The program's current text attributes. Until the application object
// keeps them, the text views keep them here and announce a change to every
// text-edit view; the application installs its own pair when it starts.
struct TextAttributeServices {
    void (*get)(uint16_t* mask, TextStyleSpec* spec);
    void (*set)(uint16_t mask, const TextStyleSpec& spec);
};
void SetTextAttributeServices(const TextAttributeServices* services);
void GetAppTextAttributes(uint16_t* mask, TextStyleSpec* spec);
void SetAppTextAttributes(uint16_t mask, const TextStyleSpec& spec);
