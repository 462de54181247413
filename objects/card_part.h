// CardPart (TCmp): the component base of the parts that show text. It
// keeps a TextInfo as the info record and forwards the text attributes
// (font, size, style, alignment, line height, ascent) to it, as operations
// and as the script properties "textfont", "textsize", "textstyle",
// "textalign" and "textheight". It adds no class variables and no fields.
#pragma once
#include <cstdint>

#include "objects/component_base.h"

extern ClassRecord* CardPartClass;
extern const ClassRegistration kCardPartRegistration;

using CardPart = ComponentBase;

// Operations of CardPart, in method-table order (SetTextAttributes and
// GetTextAttributes: the info record's).
inline constexpr Selector kSelGetTextAscent = SelectorOf("GetTextAscent");
inline constexpr Selector kSelSetTextAlign = SelectorOf("SetTextAlign");
inline constexpr Selector kSelGetTextAlign = SelectorOf("GetTextAlign");
inline constexpr Selector kSelSetTextFont = SelectorOf("SetTextFont");
inline constexpr Selector kSelGetTextFont = SelectorOf("GetTextFont");
inline constexpr Selector kSelSetTextSize = SelectorOf("SetTextSize");
inline constexpr Selector kSelGetTextSize = SelectorOf("GetTextSize");
inline constexpr Selector kSelSetTextHeight = SelectorOf("SetTextHeight");
inline constexpr Selector kSelGetTextHeight = SelectorOf("GetTextHeight");
inline constexpr Selector kSelSetTextStyle = SelectorOf("SetTextStyle");
inline constexpr Selector kSelGetTextStyle = SelectorOf("GetTextStyle");

// Signatures after the receiver; getters answer the field sign-extended.
using TextAttributeGetMethod = intptr_t();
using TextAttributeSetMethod = intptr_t(int16_t value);   // font, style, size, height
using TextAlignSetMethod = intptr_t(uint8_t alignment);   // sign-extended into the field
