// Buttons: the card part scripts click, its info record and its per-card
// hilite.
//
//   Button      Butt  a CardPart; keeps its icon object once looked up
//   ButtonInfo  ButI  a TextInfo with the button's properties and its
//                     contents (the lines of a popup's menu)
//   ButtonData  ButA  an AdditionalData holding the hilite of a background
//                     button on one card, when its hilite is not shared
//
// ButtonInfo's stored part, after the TextInfo part (little-endian):
//    0  u8   hilite           1  u8  autohilite      2  u8  showname
//    3  u8   version, 2       4  u32 icon id
//    8  u8   family           9  3 bytes zero
//   12  u32  contents length n (0: no contents)
//   16  i16  titlewidth      18  i16 selectedline (-1: none)
//   20  n    contents, zero-padded to a multiple of 4
// Version 1 parts end at 16 (contents from there); parts of any other
// version hold only the first 8 bytes.
//
// ButtonData's stored part: u32 class id 'ButA', u8 hilite, 3 bytes; nothing
// at all while the hilite is false.
#pragma once
#include <cstdint>

#include "objects/card_part.h"
#include "objects/component_info.h"
#include "objects/part_data.h"
#include "objects/property_access.h"   // kSelGetHilite, kSelSetHilite
#include "parts/text_field_info.h"   // kSelGetShowName, kSelSetShowName
#include "shell/shell_errors.h"        // kErrIconNameExpected

struct ClassRegistration;

extern ClassRecord* ButtonClass;
extern ClassRecord* ButtonInfoClass;
extern ClassRecord* ButtonDataClass;
extern const ClassRegistration kButtonRegistration;
extern const ClassRegistration kButtonInfoRegistration;
extern const ClassRegistration kButtonDataRegistration;

struct Button {
    CardPart part;
    ObjectHandle icon;   // the cached Icon, retained, or null
};

struct ButtonInfo {
    TextInfo text;
    uint8_t hilite;
    uint8_t autoHilite;
    uint8_t showName;
    uint8_t family;
    uint32_t iconId;
    Handle contents;     // lines separated by returns; null until asked for
    int16_t titleWidth;
    int16_t selectedLine;
};

// Button styles (the part's style value).
enum ButtonStyle : int16_t {
    kButtonTransparent = 0,
    kButtonOpaque = 1,
    kButtonRectangle = 2,
    kButtonRoundRect = 3,
    kButtonShadow = 4,
    kButtonCheckBox = 5,
    kButtonRadio = 6,
    kButtonGray = 7,
    kButtonRaised = 8,
    kButtonGrayDefault = 9,
    kButtonCheckBox3D = 10,
    kButtonRadio3D = 11,
    kButtonPopup = 12,
    kButtonStandard = 13,
    kButtonOval = 14,
};
inline bool IsToggleStyle(int16_t style) {
    return style == kButtonCheckBox || style == kButtonRadio || style == kButtonCheckBox3D ||
           style == kButtonRadio3D;
}

// Class values.
inline constexpr int32_t kButtonClassCode = 1003;
inline constexpr uint32_t kButtonToolId = 1200;
inline constexpr int16_t kButtonDefaultWidth = 100;
inline constexpr int16_t kButtonDefaultHeight = 22;
inline constexpr uint8_t kButtonDefaultStyle = kButtonGray;

// The stored parts.
inline constexpr uint8_t kButtonInfoVersion = 2;
inline constexpr uint32_t kButtonInfoShortPart = 8;    // any other version
inline constexpr uint32_t kButtonInfoVersion1Part = 16;
inline constexpr uint32_t kButtonInfoPart = 20;
inline constexpr uint32_t kButtonDataPart = 8;
// The info flags bit set while a background button keeps its hilite per card.
inline constexpr uint16_t kHiliteNotSharedHigh = 0x0001;   // bit 16
inline constexpr uint32_t kHiliteNotShared = 0x00010000;

// Operations of Button, in method-table order (GetShowName and SetShowName
// are the fields' selectors, parts/text_field_info.h; GetHilite and
// SetHilite the hilite property's, objects/property_access.h).
inline constexpr Selector kSelGetAutoHilite = SelectorOf("GetAutoHilite");
inline constexpr Selector kSelGetFamily = SelectorOf("GetFamily");
inline constexpr Selector kSelGetIcon = SelectorOf("GetIcon");
inline constexpr Selector kSelGetIconID = SelectorOf("GetIconID");
inline constexpr Selector kSelGetSelectedLine = SelectorOf("GetSelectedLine");
inline constexpr Selector kSelGetSharedHilite = SelectorOf("GetSharedHilite");
inline constexpr Selector kSelGetTitleWidth = SelectorOf("GetTitleWidth");
inline constexpr Selector kSelGetLineData = SelectorOf("GetLineData");
inline constexpr Selector kSelSetAutoHilite = SelectorOf("SetAutoHilite");
inline constexpr Selector kSelSetFamily = SelectorOf("SetFamily");
inline constexpr Selector kSelSetIcon = SelectorOf("SetIcon");
inline constexpr Selector kSelSetIconID = SelectorOf("SetIconID");
inline constexpr Selector kSelSetSelectedLine = SelectorOf("SetSelectedLine");
inline constexpr Selector kSelSetSharedHilite = SelectorOf("SetSharedHilite");
inline constexpr Selector kSelSetTitleWidth = SelectorOf("SetTitleWidth");
inline constexpr Selector kSelUpdateFamilyHilite = SelectorOf("UpdateFamilyHilite");
// ButtonInfo's own: GetData answers the contents handle.
inline constexpr Selector kSelGetContents = SelectorOf("GetData");

// Signatures after the receiver.
using ButtonFlagGetMethod = intptr_t();                 // 0 or 1, a byte, a number
using ButtonFlagSetMethod = intptr_t(uint8_t value);    // 1 when it changed
using ButtonWordSetMethod = intptr_t(int16_t value);
using ButtonIdSetMethod = intptr_t(uint32_t id);
using ButtonIconSetMethod = intptr_t(ObjectHandle icon);
using ButtonLineDataMethod = intptr_t(int16_t line);    // a new Handle, or 0
using ButtonFamilyMethod = intptr_t(uint8_t family);

// The size of a handle that may be null.
inline uint32_t HandleSizeOf(Handle h) { return h != nullptr ? GetHandleSize(h) : 0; }

// Typed calls.
inline bool ButtonHilite(ObjectHandle button) { return Send<ButtonFlagGetMethod>(button, kSelGetHilite) != 0; }
inline void SetButtonHilite(ObjectHandle button, bool hilite) {
    Send<ButtonFlagSetMethod>(button, kSelSetHilite, uint8_t(hilite ? 1 : 0));
}
inline int16_t ButtonSelectedLine(ObjectHandle button) {
    return int16_t(Send<ButtonFlagGetMethod>(button, kSelGetSelectedLine));
}

// The style words: those a script may set and those a style reads as.
extern const ValueTableEntry kButtonStyleWords[];
extern const ValueTableEntry kButtonStyleNames[];
