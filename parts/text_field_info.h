// The info records of text fields:
//
//   TextFieldInfo  TxtI  a TextInfo with the field's sixteen switches, the
//                        display format and the text style of its label
//   WPFieldInfo    WPFI  a TextFieldInfo that is always multifont
//   DBFieldInfo    DBFI  a TextFieldInfo with the database field's defaults,
//                        reading the display format older records keep
//                        after their part
//
// TextFieldInfo's own stored part follows TextInfo's, little-endian:
//
//      0  u32  flag word (kFieldFlag... below)
//      4  u16  label line height
//      6  i16  label font: its index in the stack's font table; -1 portable
//      8  u16  label size
//     10  u16  label style bits
//     12  i8   label alignment
//     13  u8   24, the length of this block
//     14  u16  label ascent (0 reads back as height - height / 4)
//     16  u32  label text colour
//     20  u32  label back colour
//     24       with kFieldFlagFormat: the display format as a counted form,
//              padded to StoredStringSize
//   then  36   portable writes only: the label font's stored description
//
// Records written before the label existed hold only the flag word; they
// read with the label's defaults.
#pragma once
#include <cstdint>

#include "objects/component_info.h"
#include "platform/util/handles.h"
#include "text/edit_operations.h"      // kSelGetAutoScroll
#include "text/text_edit_view.h"       // kSelGetHTE, kSelSetHTE
#include "shell/message_window.h"      // kSelGetLockText, kSelSetLockText

struct ClassRegistration;

extern ClassRecord* TextFieldInfoClass;
extern ClassRecord* WPFieldInfoClass;
extern ClassRecord* DBFieldInfoClass;
extern const ClassRegistration kTextFieldInfoRegistration;
extern const ClassRegistration kWPFieldInfoRegistration;
extern const ClassRegistration kDBFieldInfoRegistration;

struct TextFieldInfo {
    TextInfo text;
    uint8_t showLines;
    uint8_t wideMargins;
    uint8_t lockText;
    uint8_t autoTab;
    uint8_t allowTabs;
    uint8_t withKeyPressed;
    uint8_t autoScroll;          // "autowindowscroll"
    uint8_t dontWrap;
    uint8_t withScrollChanged;
    uint8_t multiFont;
    uint8_t showName;
    int8_t labelAlign;
    uint32_t labelTextColor;
    uint32_t labelBackColor;
    int16_t labelHeight;
    int16_t labelFont;
    int16_t labelSize;
    int16_t labelStyle;
    int16_t labelAscent;
    uint8_t enable;
    uint8_t insertCR;
    Handle format;               // the display format's counted form, or null; owned
    uint8_t fixedLineHeight;
    uint8_t autoSelect;
    uint8_t multipleLines;
};

// Bits of the stored flag word.
inline constexpr uint32_t kFieldFlagShowLines = 1u << 0;
inline constexpr uint32_t kFieldFlagWideMargins = 1u << 1;
inline constexpr uint32_t kFieldFlagLockText = 1u << 2;
inline constexpr uint32_t kFieldFlagAutoTab = 1u << 3;
inline constexpr uint32_t kFieldFlagAllowTabs = 1u << 4;
inline constexpr uint32_t kFieldFlagWithKeyPressed = 1u << 5;
inline constexpr uint32_t kFieldFlagAutoScroll = 1u << 6;
inline constexpr uint32_t kFieldFlagDontWrap = 1u << 7;
inline constexpr uint32_t kFieldFlagWithScrollChanged = 1u << 8;
inline constexpr uint32_t kFieldFlagMultiFont = 1u << 9;
inline constexpr uint32_t kFieldFlagShowName = 1u << 10;
inline constexpr uint32_t kFieldFlagDisabled = 1u << 11;     // set when enable is false
inline constexpr uint32_t kFieldFlagNoInsertCR = 1u << 12;   // set when insert CR is false
inline constexpr uint32_t kFieldFlagFixedLineHeight = 1u << 13;
inline constexpr uint32_t kFieldFlagAutoSelect = 1u << 14;
inline constexpr uint32_t kFieldFlagMultipleLines = 1u << 15;
inline constexpr uint32_t kFieldFlagLabelFont = 1u << 29;    // always written
inline constexpr uint32_t kFieldFlagFormat = 1u << 30;
inline constexpr uint32_t kFieldFlagLabelBlock = 1u << 31;   // always written

// Sizes of the stored part.
inline constexpr uint32_t kFieldFlagWordSize = 4;
inline constexpr uint32_t kFieldLabelBlockSize = 24;   // the flag word included
inline constexpr uint32_t kFieldLabelFontDescriptionSize = 36;

// Class defaults.
inline constexpr int16_t kFieldDefaultWidth = 140;
inline constexpr int16_t kFieldDefaultHeight = 100;
inline constexpr int16_t kDBFieldDefaultHeight = 18;
inline constexpr uint8_t kFieldDefaultStyle = 2;       // "rectangle"
inline constexpr int8_t kFieldDefaultLabelAlign = 1;   // centred

// Field styles.
inline constexpr int16_t kFieldStyleTransparent = 0;
inline constexpr int16_t kFieldStyleOpaque = 1;
inline constexpr int16_t kFieldStyleRectangle = 2;
inline constexpr int16_t kFieldStyleShadow = 3;
inline constexpr int16_t kFieldStyleScrolling = 4;
inline constexpr int16_t kFieldStyleSunk = 5;
inline constexpr int16_t kFieldStyleGray = 6;
inline constexpr int16_t kFieldStyleGrayScrolling = 7;
// Only these two styles scroll (and keep a scroll bar).
constexpr bool IsScrollingFieldStyle(int16_t style) {
    return style == kFieldStyleScrolling || style == kFieldStyleGrayScrolling;
}

// What GetTextStyleRecord sets in the style record's flags: font, face, size,
// colour, alignment, line height and ascent.
inline constexpr uint16_t kLabelStyleFlags = 623;

// ---- Operations of TextFieldInfo, in method-table order (the field's
// forwarding accessors share them). kSelGetAutoScroll: text/edit_operations.h;
// kSelGetLockText and kSelSetLockText: shell/message_window.h.
inline constexpr Selector kSelGetAutoSelect = SelectorOf("GetAutoSelect");
inline constexpr Selector kSelGetAutoTab = SelectorOf("GetAutoTab");
inline constexpr Selector kSelGetDontWrap = SelectorOf("GetDontWrap");
inline constexpr Selector kSelGetFixedLineHeight = SelectorOf("GetFixedLineHeight");
inline constexpr Selector kSelGetFormat = SelectorOf("GetFormat");
inline constexpr Selector kSelGetHasFormat = SelectorOf("GetHasFormat");
inline constexpr Selector kSelGetInsertCR = SelectorOf("GetInsertCR");
inline constexpr Selector kSelGetMultiFont = SelectorOf("GetMultiFont");
inline constexpr Selector kSelGetMultipleLines = SelectorOf("GetMultipleLines");
inline constexpr Selector kSelGetTextStyleRecord = SelectorOf("GetTextStyleRecord");
inline constexpr Selector kSelGetShowLines = SelectorOf("GetShowLines");
inline constexpr Selector kSelGetShowName = SelectorOf("GetShowName");
inline constexpr Selector kSelGetAllowTabs = SelectorOf("GetAllowTabs");
inline constexpr Selector kSelGetWideMargins = SelectorOf("GetWideMargins");
inline constexpr Selector kSelGetWithKeyPressed = SelectorOf("GetWithKeyPressed");
inline constexpr Selector kSelGetWithScrollChanged = SelectorOf("GetWithScrollChanged");
inline constexpr Selector kSelSetAutoScroll = SelectorOf("SetAutoScroll");
inline constexpr Selector kSelSetAutoSelect = SelectorOf("SetAutoSelect");
inline constexpr Selector kSelSetAutoTab = SelectorOf("SetAutoTab");
inline constexpr Selector kSelSetDontWrap = SelectorOf("SetDontWrap");
inline constexpr Selector kSelSetFixedLineHeight = SelectorOf("SetFixedLineHeight");
inline constexpr Selector kSelSetFormat = SelectorOf("SetFormat");
inline constexpr Selector kSelSetInsertCR = SelectorOf("SetInsertCR");
inline constexpr Selector kSelSetMultiFont = SelectorOf("SetMultiFont");
inline constexpr Selector kSelSetMultipleLines = SelectorOf("SetMultipleLines");
inline constexpr Selector kSelSetTextStyleRecord = SelectorOf("SetTextStyleRecord");
inline constexpr Selector kSelSetShowLines = SelectorOf("SetShowLines");
inline constexpr Selector kSelSetShowName = SelectorOf("SetShowName");
inline constexpr Selector kSelSetAllowTabs = SelectorOf("SetAllowTabs");
inline constexpr Selector kSelSetWideMargins = SelectorOf("SetWideMargins");
inline constexpr Selector kSelSetWithKeyPressed = SelectorOf("SetWithKeyPressed");
inline constexpr Selector kSelSetWithScrollChanged = SelectorOf("SetWithScrollChanged");

// Signatures after the receiver. Flag setters answer 1 when they changed the
// flag, 0 when it already had the value; getters answer 0 or 1.
using FieldFlagGetMethod = intptr_t();
using FieldFlagSetMethod = intptr_t(uint8_t value);
// The counted form into a 256-byte buffer (empty when none).
using FieldFormatGetMethod = intptr_t(unsigned char* counted);
// A counted form, or null (nothing happens); answers 1 when it was stored.
using FieldFormatSetMethod = intptr_t(const unsigned char* counted);
using TextStyleRecordGetMethod = intptr_t(TextStyleSpec* spec);
using TextStyleRecordSetMethod = intptr_t(const TextStyleSpec* spec);

// The record's stored display format as a counted form (empty when none).
void TextFieldInfoFormat(const TextFieldInfo* info, unsigned char* counted);
