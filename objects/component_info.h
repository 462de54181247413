// The info records of card parts: what every part keeps (three colours, a
// style and the enable switch) and what the parts that show text add on top
// (font, size, style, alignment, line height and ascent).
//
//   ComponentInfo  CINF  an InfoRecord whose own stored part is 16 bytes:
//      0  u32  back colour
//      4  u32  fore colour
//      8  u32  text colour
//     12  u8   style
//     13  u8   0
//     14  u16  0
//
//   TextInfo  CTXI  a ComponentInfo whose own stored part is 12 bytes, 48 in
//   a portable write:
//      0  i16  text height
//      2  i16  font: its index in the stack's font table; -1 in a portable
//              write, and when there is no stack or it has no index to give
//      4  i16  text size
//      6  i16  text style
//      8  u8   text alignment
//      9  u8   0
//     10  i16  text ascent (0 reads back as height - height / 4)
//     12  36   portable write only: the font's stored description
//
// The enable switch is the disabled bit of the InfoRecord flags word, stored
// with the flags. Every setter that changes something marks the record
// modified and announces the change to its dependents (the part).
#pragma once
#include "objects/text_style.h"
#include <cstdint>

#include "objects/document_graphics.h"
#include "objects/info_colors.h"
#include "stackdb/contracts/info_record.h"

struct ClassRegistration;

// Class records, null until registered.
extern ClassRecord* ComponentInfoClass;
extern ClassRecord* TextInfoClass;
extern const ClassRegistration kComponentInfoRegistration;
extern const ClassRegistration kTextInfoRegistration;

// Bit of the InfoRecord flags word set while the part is disabled.
inline constexpr uint32_t kInfoDisabled = 0x00020000;

// A new part's colours (the back colour is kDefaultBackColor, palette entry 0).
inline constexpr uint32_t kDefaultForeColor = 0x010000FF;   // palette entry 255
inline constexpr uint32_t kDefaultTextColor = 0x010000FF;

// Sizes of the stored parts the two classes append.
inline constexpr uint32_t kComponentInfoPartSize = 16;
inline constexpr uint32_t kTextInfoPartSize = 12;
inline constexpr uint32_t kPortableTextInfoPartSize = kTextInfoPartSize + kFontDescriptionSize;
// The font index written when the stack's font table gives none.
inline constexpr int16_t kNoFontIndex = -1;

// TextInfo's class defaults.
inline constexpr int16_t kDefaultTextFont = 1;
inline constexpr int16_t kDefaultTextSize = 12;
inline constexpr int16_t kDefaultTextStyle = 0;
inline constexpr uint8_t kDefaultTextAlign = 0;

struct ComponentInfo {
    InfoRecord info;
    uint32_t backColor;
    uint32_t foreColor;
    uint32_t textColor;
    uint8_t style;
    uint8_t bound;     // set by the stack database while a directory entry refers to the record
};

struct TextInfo {
    ComponentInfo component;
    int16_t textHeight;
    int16_t textFont;
    int16_t textSize;
    int16_t textStyle;
    uint8_t textAlign;
    uint8_t reserved;  // always 0
    int16_t textAscent;
};

// Class variables after InfoRecord's.
struct ComponentInfoClassVariables {
    InfoRecordClassVariables info;
    uint8_t defaultStyle;      // 0; subclasses set their own
};
inline constexpr uint16_t kComponentInfoClassDataSize =
    uint16_t(kClassVariablesOffset + sizeof(ComponentInfoClassVariables));

struct TextInfoClassVariables {
    ComponentInfoClassVariables component;
    int16_t defaultTextFont;
    int16_t defaultTextSize;
    int16_t defaultTextStyle;
    uint16_t reserved;
    uint8_t defaultTextAlign;
};
inline constexpr uint16_t kTextInfoClassDataSize =
    uint16_t(kClassVariablesOffset + sizeof(TextInfoClassVariables));

ComponentInfoClassVariables& ComponentInfoClassVariablesOf(ClassRecord* infoClass);
TextInfoClassVariables& TextInfoClassVariablesOf(ClassRecord* infoClass);

// TextStyleSpec: objects/text_style.h.

// Bits of the mask of SetTextAttributes and GetTextAttributes and of the
// style record's flags.
inline constexpr uint16_t kTextAttrFont = 0x01;
inline constexpr uint16_t kTextAttrStyle = 0x02;
inline constexpr uint16_t kTextAttrSize = 0x04;
inline constexpr uint16_t kTextAttrColor = 0x08;
inline constexpr uint16_t kTextAttrAlign = 0x20;
inline constexpr uint16_t kTextAttrHeight = 0x40;
inline constexpr uint16_t kTextAttrToggleStyle = 0x100;   // with kTextAttrStyle: exclusive-or
inline constexpr uint16_t kTextAttrAscent = 0x200;        // reading only
// What GetTextAttributes fills: every attribute.
inline constexpr uint16_t kTextAttrAll = 0x26F;

// What a part's view gets from GetVisualInfo. The view field is the
// caller's; the record fills the rest.
struct VisualInfo {
    ObjectHandle view;
    uint8_t visible;
    uint8_t reserved;
    PortRect rectangle;
};

// Operations of ComponentInfo, in method-table order: GetBackColor, GetEnable,
// GetForeColor, GetStyle, GetTextColor, GetVisualInfo, SetBackColor,
// SetEnable, SetForeColor, SetStyle, SetTextColor (the colour selectors are
// in objects/info_colors.h), then the class operations SetDefaultStyle
// and GetDefaultStyle, sent to the class record.
inline constexpr Selector kSelGetEnable = SelectorOf("GetEnable");
inline constexpr Selector kSelGetStyle = SelectorOf("GetStyle");
inline constexpr Selector kSelGetVisualInfo = SelectorOf("GetVisualInfo");
inline constexpr Selector kSelSetEnable = SelectorOf("SetEnable");
inline constexpr Selector kSelSetStyle = SelectorOf("SetStyle");
inline constexpr Selector kSelSetDefaultStyle = SelectorOf("SetDefaultStyle");
inline constexpr Selector kSelGetDefaultStyle = SelectorOf("GetDefaultStyle");
// Operations of TextInfo, in method-table order.
inline constexpr Selector kSelSetTextAttributes = SelectorOf("SetTextAttributes");
inline constexpr Selector kSelGetTextAttributes = SelectorOf("GetTextAttributes");

// Signatures, after the receiver. Setters answer 1 when they changed
// something, 0 when given the stored value.
using GetEnableMethod = intptr_t();                    // 1 when enabled
using SetEnableMethod = intptr_t(uint8_t enable);
using GetStyleMethod = intptr_t();                     // sign-extended
using SetStyleMethod = intptr_t(uint8_t style);
using GetVisualInfoMethod = intptr_t(VisualInfo* info);
using SetDefaultStyleMethod = intptr_t(uint8_t style);   // class operation
using GetDefaultStyleMethod = intptr_t();                // class operation, sign-extended
using SetTextAttributesMethod = intptr_t(uint16_t mask, TextStyleSpec* spec);     // answers 0
using GetTextAttributesMethod = intptr_t(uint16_t* mask, TextStyleSpec* spec);    // answers 0

// Typed calls through the runtime.
inline uint32_t InfoBackColor(void* info) {
    return uint32_t(Send<GetColorMethod>(info, kSelGetBackColor));
}
inline uint32_t InfoForeColor(void* info) {
    return uint32_t(Send<GetColorMethod>(info, kSelGetForeColor));
}
inline uint32_t InfoTextColor(void* info) {
    return uint32_t(Send<GetColorMethod>(info, kSelGetTextColor));
}
inline int16_t InfoStyle(void* info) { return int16_t(Send<GetStyleMethod>(info, kSelGetStyle)); }
inline bool InfoEnabled(void* info) { return Send<GetEnableMethod>(info, kSelGetEnable) != 0; }
inline void SetInfoTextAttributes(void* info, uint16_t mask, TextStyleSpec* spec) {
    Send<SetTextAttributesMethod>(info, kSelSetTextAttributes, mask, spec);
}
inline uint16_t GetInfoTextAttributes(void* info, TextStyleSpec* spec) {
    uint16_t mask = 0;
    Send<GetTextAttributesMethod>(info, kSelGetTextAttributes, &mask, spec);
    return mask;
}

// ComponentInfo's Compare names the two styles with the words of the holding
// part's style-names table: the part's GetStyleNameTable answers a
// ValueTableEntry table (property_access.h) or 0 when it has none; an empty
// text stands for a value without a word.
inline constexpr Selector kSelGetStyleNameTable = SelectorOf("GetStyleNameTable");
