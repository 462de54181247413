// The content records of text fields:
//
//   TextFieldData  TFPD  a PartData that always holds a text handle (empty
//                        for no text) and hands out that handle itself, so
//                        that the field's edit record works on the stored
//                        characters in place
//   WPFieldData    WPAD  an AdditionalData whose value is a style value: the
//                        style runs of a styled field
//
// A style value is a small block (an additional-data value, objects/part_data.h):
//
//      0  u32      the class id "WPAD"
//      8  pointer  the style handle, or null
//     16  u8       1: the style handle is a plain handle holding a style
//                  scrap in its clipboard form ("styl"); 0: it is an engine
//                  StyleRecord
//
// WPFieldData's stored part, after the empty AdditionalData part:
//
//      0  4        the class id "WPAD"
//      4  n        the engine style record's stored style block (font numbers
//                  as indexes into the stack's font table; portable writes
//                  keep font descriptions instead)
//    4+n  0-3      filler to a multiple of 4
//
// A value without style runs is not stored at all (size 0).
#pragma once
#include <cstdint>

#include "objects/part_data.h"
#include "text/style_runs.h"

struct ClassRegistration;

extern ClassRecord* TextFieldDataClass;
extern ClassRecord* WPFieldDataClass;
extern const ClassRegistration kTextFieldDataRegistration;
extern const ClassRegistration kWPFieldDataRegistration;

// The style value's fields.
inline constexpr uint32_t kStyleValueHandleField = 8;
inline constexpr uint32_t kStyleValueFlagField = 16;
inline constexpr uint32_t kStyleValueSize = 17;
inline constexpr uint32_t kWPFieldDataIdSize = 4;

// WPFieldData's new operation: replaces the engine style record the value
// holds (the old one disposed of) with the given one, taken over.
inline constexpr Selector kSelSetStyleHandle = SelectorOf("SetStyleHandle");
using SetStyleHandleMethod = intptr_t(StyleRecord* styles);

// ---- Style values
// A new style value with no style handle; null when memory is short.
Handle NewStyleValue();
// Whether the value is a style value (of WPFieldData's class id and size).
bool IsStyleValue(Handle value);
// The engine style record the value holds, or null (none, or a plain scrap).
StyleRecord* StyleValueRecord(Handle value);
// The style scrap a value carries as a plain handle, into *scrap; false when
// the value holds none.
bool StyleValueScrap(Handle value, StyleScrap* scrap);
// A new style value owning a plain handle with the scrap; null when memory is short.
Handle NewStyleValueWithScrap(const StyleScrap& scrap);
// The value's style handle replaced (the old one freed) by an engine record, taken over.
void SetStyleValueRecord(Handle value, StyleRecord* styles);
