// The record through which text attributes travel between parts, their
// views, the text editors and the drawing layer's measuring. `flags` tells
// the receiver which attributes it carries (the mask bits of
// component_info.h).
#pragma once
#include <cstdint>

struct TextStyleSpec {
    int16_t font;
    int16_t style;
    int16_t size;
    int16_t alignment;
    uint32_t textColor;
    int16_t lineHeight;
    int16_t ascent;
    uint16_t flags;
};
static_assert(sizeof(TextStyleSpec) == 20);
